// Where a form opens: inside the area it may take (the main window's area, or the screen's available part for
// a form shown alone), shrunk when it is larger, and where it was when it last closed if that still fits.
#pragma once

#include <QRect>
#include <QString>

#include <optional>

namespace framework {

// The wanted rectangle, made no larger than the area and moved inside it.
QRect fitInside(const QRect &wanted, const QRect &area);

// The place of a form is remembered in the user's settings only once the program has named its organisation
// (start-up does): a program or a test that has not stores nothing.
bool remembersPlaces();
// The rectangle the form had when it last closed, when it lies wholly inside the area.
std::optional<QRect> rememberedPlace(const QString &formName, const QRect &area);
void rememberPlace(const QString &formName, const QRect &place);

} // namespace framework
