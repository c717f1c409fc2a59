// The spreadsheet application as the user meets it: said plainly when it is missing or broken, before the
// user is asked anything, and a progress window, which can stop the wait, while it starts.
#pragma once

#include "reports/startwait.h"

#include <QString>

namespace forms {

// What the user is told when the application cannot be used; `purpose` begins it ("Для отчета").
QString officeMissingText(const QString &purpose);

// True when the application can be used. Otherwise the user is told so in plain words, with what to install,
// and the technical reason (the module, the loader's error, the statement) goes to the error log under
// `routine`.
bool officeReady(const QString &purpose, const QString &routine);

// While it lives, every start of the application shows a progress window with "Запуск LibreOffice Calc…" and
// "Отмена", which stops the wait; the event loop runs on meanwhile.
class OfficeStartProgress
{
public:
    OfficeStartProgress();
    ~OfficeStartProgress();
    OfficeStartProgress(const OfficeStartProgress &) = delete;
    OfficeStartProgress &operator=(const OfficeStartProgress &) = delete;

    static QString labelText();

private:
    reports::StartWait::View m_previous;
};

} // namespace forms
