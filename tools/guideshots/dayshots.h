// The guide's walk through a receptionist's day, pictured step by step: a new guest typed in, two
// prescriptions, the executors' load, a booking and a series made from the board's keys, the guest's bookings
// and sheet, the search by surname, and the question "Выход" asks while an edit is held.
#pragma once

#include <QDate>
#include <QImage>
#include <QString>

#include <functional>

class QMdiSubWindow;
class QWidget;

namespace app {
class Startup;
}

namespace guide {

class ModalWatcher;

// What the walk borrows from the picture maker: its program, its watcher and its ways to picture and fail.
struct Shots
{
    app::Startup &startup;
    ModalWatcher &watcher;
    QDate workingDate;
    std::function<void(const QString &name, QImage image)> save;
    std::function<void(const QString &what)> fail;
    std::function<QImage(QWidget &window)> framed;
    std::function<void(const QString &pad)> clickPad;
    std::function<QMdiSubWindow *(const QString &formName)> subWindow;
    // Waits until every handler given to the watcher has had its window.
    std::function<bool()> handled;
};

// The walk books the guest on `procedure` (one with free bookings and room for two at a time).
void walkTheDay(Shots &shots, const QString &procedure);

} // namespace guide
