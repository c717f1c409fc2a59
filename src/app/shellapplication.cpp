// The program's QApplication, whose event dispatch hands escaped errors to the error handler.
#include "app/shellapplication.h"

#include "framework/errlog.h"
#include "store/error.h"

#include <QEvent>
#include <QMetaEnum>

#include <exception>

namespace {

// Where an error without a routine of its own happened: the object that was handling the event.
QString whereHandled(const QObject *receiver)
{
    if (!receiver)
        return QStringLiteral("?");
    // An app::MainWindow whose object name is virando gives "app::MainWindow.virando"; an object
    // without a name gives the class alone.
    QString where = QString::fromLatin1(receiver->metaObject()->className());
    if (!receiver->objectName().isEmpty())
        where += QLatin1Char('.') + receiver->objectName();
    return where;
}

QString eventName(const QEvent *event)
{
    if (!event)
        return {};
    const QMetaEnum types = QMetaEnum::fromType<QEvent::Type>();
    // valueToKey returns null for a type that is no key of the enum, such as a custom event 1001,
    // which is then reported as the digits "1001".
    const char *name = types.valueToKey(event->type());
    return name ? QString::fromLatin1(name) : QString::number(int(event->type()));
}

} // namespace

ShellApplication::ShellApplication(int &argc, char **argv) : QApplication(argc, argv)
{
}

bool ShellApplication::notify(QObject *receiver, QEvent *event)
{
    return deliver(receiver, event, [&] { return QApplication::notify(receiver, event); });
}

bool ShellApplication::deliver(QObject *receiver, QEvent *event, const std::function<bool()> &send)
{
    try {
        return send();
    } catch (const store::Error &error) {
        // The error's own routine and statement win; the receiver and the event's type only fill
        // in what it left empty.
        const QString routine = error.routine().isEmpty() ? whereHandled(receiver) : error.routine();
        const QString statement = error.statement().isEmpty() ? eventName(event) : error.statement();
        // The bare throw passes on the same exception object, so the caller can still catch it by
        // its real type.
        if (!framework::handleError(error.number(), error.message(), statement, error.line(), routine))
            throw;
    } catch (const std::exception &error) {
        // A standard exception carries only its text, so the number is the general one, the line
        // is 0 and the event's name stands in for the statement.
        if (!framework::handleError(store::GeneralFailure, QString::fromLocal8Bit(error.what()), eventName(event), 0,
                whereHandled(receiver)))
            throw;
    }
    return false;
}
