// The place of a form inside its area, and its memory between runs in the user's settings, one key per form.
#include "framework/formplacement.h"

#include <QCoreApplication>
#include <QSettings>

#include <algorithm>

namespace framework {

namespace {

QString placeKey(const QString &formName)
{
    return QStringLiteral("forms/%1/geometry").arg(formName);
}

} // namespace

QRect fitInside(const QRect &wanted, const QRect &area)
{
    if (!area.isValid())
        return wanted;
    QRect out(
        wanted.topLeft(), QSize(std::min(wanted.width(), area.width()), std::min(wanted.height(), area.height())));
    if (out.right() > area.right())
        out.moveRight(area.right());
    if (out.bottom() > area.bottom())
        out.moveBottom(area.bottom());
    if (out.left() < area.left())
        out.moveLeft(area.left());
    if (out.top() < area.top())
        out.moveTop(area.top());
    return out;
}

bool remembersPlaces()
{
    return !QCoreApplication::organizationName().isEmpty();
}

std::optional<QRect> rememberedPlace(const QString &formName, const QRect &area)
{
    if (!remembersPlaces() || formName.isEmpty())
        return std::nullopt;
    const QSettings settings;
    const QVariant stored = settings.value(placeKey(formName));
    if (!stored.isValid())
        return std::nullopt;
    const QRect place = stored.toRect();
    // A place kept on a larger screen, or at another scale, would put the form out of reach.
    if (!place.isValid() || !area.contains(place))
        return std::nullopt;
    return place;
}

void rememberPlace(const QString &formName, const QRect &place)
{
    if (!remembersPlaces() || formName.isEmpty() || !place.isValid())
        return;
    QSettings settings;
    settings.setValue(placeKey(formName), place);
}

} // namespace framework
