// The program's QApplication: every exception that escapes an event handler goes to the error handler in
// place, and the program goes on with the next event.
#pragma once

#include <QApplication>

#include <functional>

class ShellApplication : public QApplication
{
    Q_OBJECT
public:
    ShellApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // Delivers one event through `send`; an exception that escapes it goes to the error handler and the
    // event counts as not handled. With no handler in place the exception goes on to the caller.
    static bool deliver(QObject *receiver, QEvent *event, const std::function<bool()> &send);
};
