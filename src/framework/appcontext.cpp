// What every form reaches of the running program: the registry of forms, the area that holds them, and
// whether a form is open.
#include "framework/appcontext.h"

#include "framework/formplacement.h"
#include "framework/kurform.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMetaObject>
#include <QScreen>

#include <memory>

namespace framework {

namespace {

// Queued, so that a window being destroyed has gone from every list by the time anyone looks.
void announceChange()
{
    if (!app().formsChanged)
        return;
    QMetaObject::invokeMethod(
        qApp,
        [] {
            if (app().formsChanged)
                app().formsChanged();
        },
        Qt::QueuedConnection);
}

} // namespace

void FormRegistry::add(const QString &formName, Factory factory)
{
    m_factories[formName] = std::move(factory);
}

QStringList FormRegistry::names() const
{
    QStringList out;
    for (const auto &entry : m_factories)
        out << entry.first;
    return out;
}

bool FormRegistry::has(const QString &formName) const
{
    return m_factories.count(formName) > 0;
}

kurform *FormRegistry::open(const QString &formName) const
{
    const auto found = m_factories.find(formName);
    if (found == m_factories.end() || !found->second)
        return nullptr;
    // Owned here until it is shown, so that a form whose tables fail to open goes away again.
    std::unique_ptr<kurform> form(found->second());
    if (!form)
        return nullptr;
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->load();
    kurform *shown = form.release();
    showForm(shown);
    return shown;
}

AppContext &app()
{
    static AppContext context;
    return context;
}

void showForm(kurform *form)
{
    if (!form)
        return;
    QMdiArea *area = app().mdiArea;
    if (area && !form->isModal) {
        // The form's own size, which the frame would otherwise shrink to the form's size hint.
        QSize wanted = form->testAttribute(Qt::WA_Resized) ? form->size() : form->sizeHint();
        if (form->fillsArea && !area->size().isEmpty())
            wanted = area->size();
        QMdiSubWindow *sub = area->addSubWindow(form);
        sub->setWindowIcon(area->window()->windowIcon());
        // A form that closes itself leaves its frame empty: the frame goes with it.
        QObject::connect(form, &QObject::destroyed, sub, [sub] { sub->deleteLater(); });
        QObject::connect(sub, &QObject::destroyed, [] { announceChange(); });
        sub->show();
        if (wanted.isValid()) {
            const QSize frame = sub->size() - form->size();
            sub->resize(form->fillsArea ? wanted : wanted + frame);
            if (form->fillsArea)
                sub->move(0, 0);
        }
        if (!form->fillsArea) {
            // Inside the area's visible part, however large the form would be at this screen's size and scale.
            const QRect bounds(QPoint(0, 0), area->viewport()->size());
            const std::optional<QRect> kept = rememberedPlace(form->objectName(), bounds);
            sub->setGeometry(kept ? *kept : fitInside(sub->geometry(), bounds));
        }
    } else {
        if (form->isModal)
            form->setWindowModality(Qt::ApplicationModal);
        QObject::connect(form, &QObject::destroyed, [] { announceChange(); });
        form->show();
        if (const QScreen *screen = form->screen()) {
            const QRect bounds = screen->availableGeometry();
            const QRect frame = form->frameGeometry();
            const QRect inner = form->geometry();
            const QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(),
                frame.right() - inner.right(), frame.bottom() - inner.bottom());
            const std::optional<QRect> kept = rememberedPlace(form->objectName(), bounds);
            form->setGeometry((kept ? *kept : fitInside(frame, bounds)).marginsRemoved(margins));
        }
    }
    announceChange();
}

bool isFormOpen(const QString &formName)
{
    if (QMdiArea *area = app().mdiArea) {
        for (QMdiSubWindow *sub : area->subWindowList()) {
            const QWidget *form = sub->widget();
            if (form && !sub->isHidden() && form->objectName() == formName)
                return true;
        }
    }
    for (const QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->objectName() == formName)
            return true;
    }
    return false;
}

} // namespace framework
