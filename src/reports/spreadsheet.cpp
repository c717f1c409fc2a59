// The spreadsheet operations over the driver of the loaded module, failures turned into store::Error.
#include "reports/spreadsheet.h"

#include "reports/spreadsheetmodule.h"
#include "reports/startwait.h"
#include "store/error.h"

#include <QFileInfo>

namespace reports {

// One object for the whole program, handed out for changing. The constructor copies it, so a
// change reaches only the Spreadsheet objects made afterwards.
SpreadsheetSettings &Spreadsheet::settings()
{
    static SpreadsheetSettings current;
    return current;
}

namespace {

// A driver function in the settings goes before the module, which is then not asked for.
std::unique_ptr<SpreadsheetDriver> makeDriver(const SpreadsheetSettings &settings)
{
    return settings.driver ? settings.driver() : SpreadsheetModule::createDriver(settings);
}

} // namespace

// m_settings is declared before m_driver and so is filled first; the driver is made from this
// object's own copy.
Spreadsheet::Spreadsheet() : m_settings(settings()), m_driver(makeDriver(m_settings))
{
}

// Tries things out on a driver of its own, which is gone on return. A store::Error thrown while
// making it is handed back as a value, so the caller has one form of answer for all these
// failures.
std::optional<store::Error> Spreadsheet::unavailable()
{
    const SpreadsheetSettings &s = settings();
    try {
        const std::unique_ptr<SpreadsheetDriver> driver = makeDriver(s);
        if (!driver)
            return store::Error(
                SpreadsheetUnavailable, QStringLiteral("Нет связи с LibreOffice Calc."), QStringLiteral("check"));
        if (!driver->check(s))
            return store::Error(SpreadsheetUnavailable, driver->errorText(), QStringLiteral("check"));
    } catch (const store::Error &e) {
        return e;
    }
    return std::nullopt;
}

// Does not flush: flush() can throw, which a destructor must not do. Cells still waiting should be
// sent by an earlier call, such as show() or release().
Spreadsheet::~Spreadsheet()
{
    if (m_attached)
        m_driver->release();
}

// Turns a driver's false into a store::Error. The reason is read right after the failed call;
// `statement` names the operation with its arguments, and a general text stands in when the driver
// gives no reason.
void Spreadsheet::need(bool ok, const QString &statement)
{
    if (ok)
        return;
    const QString reason = m_driver->errorText();
    throw store::Error(SpreadsheetFailed,
        reason.isEmpty() ? QStringLiteral("LibreOffice Calc не выполнил операцию.") : reason, statement);
}

// Tries a running instance first, then launches one and polls connect() through StartWait.
// m_attached is set only once connect() has succeeded, so after a cancel or an error the
// destructor has nothing to release.
AttachOutcome Spreadsheet::attach()
{
    if (m_driver->connect(m_settings)) {
        m_attached = true;
        return AttachOutcome::Attached;
    }
    // Not running: the failed attempt is not an error of its own.
    if (m_driver->pipeTaken() || !m_driver->launch(m_settings))
        throw store::Error(SpreadsheetUnavailable, m_driver->errorText(), QStringLiteral("attach"));
    // The application needs a few seconds to come up: the program is not frozen meanwhile, and the user may
    // stop the wait.
    StartWait wait(
        [this] {
            // Another user may take the pipe during the wait as well; that ends it at once instead
            // of running to the timeout.
            if (m_driver->connect(m_settings))
                return StartWait::Try::Answered;
            return m_driver->pipeTaken() ? StartWait::Try::Failed : StartWait::Try::NotYet;
        },
        m_settings.startTimeoutMs, m_settings.startPollMs);
    switch (wait.run()) {
    case StartWait::Outcome::Answered:
        m_attached = true;
        return AttachOutcome::Started;
    case StartWait::Outcome::Canceled:
        return AttachOutcome::Canceled;
    case StartWait::Outcome::Failed:
        throw store::Error(SpreadsheetUnavailable, m_driver->errorText(), QStringLiteral("attach"));
    // Leaves the switch for the throw below, which names the pipe and the time waited: 45000 ms is
    // shown as 45, 1500 ms as 1.5.
    case StartWait::Outcome::TimedOut:
        break;
    }
    throw store::Error(SpreadsheetUnavailable,
        QStringLiteral("Табличный процессор LibreOffice Calc запущен, но не ответил на канале %1 за %2 с.")
            .arg(m_settings.pipeName)
            .arg(m_settings.startTimeoutMs / 1000.0),
        QStringLiteral("attach"));
}

void Spreadsheet::addWorkbook(const QString &templatePath)
{
    const QString statement = templatePath.isEmpty() ? QStringLiteral("addWorkbook()")
                                                     : QStringLiteral("addWorkbook(%1)").arg(templatePath);
    // Checked here so that the message names the missing template; a folder of that name is turned
    // down too. An empty path skips the check and asks for an empty workbook.
    if (!templatePath.isEmpty() && !QFileInfo(templatePath).isFile()) {
        throw store::Error(SpreadsheetFailed, QStringLiteral("Нет шаблона %1.").arg(templatePath), statement);
    }
    need(m_driver->addWorkbook(templatePath), statement);
}

void Spreadsheet::setCell(int row, int column, const QVariant &value)
{
    if (row < 1 || column < 1) {
        throw store::Error(SpreadsheetFailed, QStringLiteral("Нет ячейки (%1, %2) на листе.").arg(row).arg(column),
            QStringLiteral("setCell(%1, %2)").arg(row).arg(column));
    }
    // The driver returns nothing for a cell, so a failed write shows only at the next flush(),
    // whose error says setCell without a row or column.
    m_driver->setCell(row, column, value);
    m_pending = true;
}

void Spreadsheet::flush()
{
    if (!m_pending)
        return;
    // Cleared before the attempt, so a failed flush is reported once and the next operation does
    // not run into it again.
    m_pending = false;
    need(m_driver->flush(), QStringLiteral("setCell"));
}

void Spreadsheet::boldRow(int row)
{
    flush();
    need(m_driver->boldRow(row), QStringLiteral("boldRow(%1)").arg(row));
}

void Spreadsheet::fitColumns()
{
    // The widths depend on the contents, so the waiting cells have to be on the sheet first.
    flush();
    need(m_driver->fitColumns(), QStringLiteral("fitColumns()"));
}

void Spreadsheet::freezePanes(int row, int column)
{
    flush();
    need(m_driver->freezePanes(row, column), QStringLiteral("freezePanes(%1, %2)").arg(row).arg(column));
}

void Spreadsheet::show()
{
    flush();
    need(m_driver->show(), QStringLiteral("show()"));
}

void Spreadsheet::release()
{
    // Should this throw, m_attached is still true and the destructor releases the application.
    flush();
    m_driver->release();
    m_attached = false;
}

// False is an answer here, not an error, so it does not go through need(). The flush comes first
// because the waiting cells belong to the workbook in hand before the switch.
bool Spreadsheet::useCurrentWorkbook()
{
    flush();
    return m_driver->useCurrentWorkbook();
}

QVariant Spreadsheet::cell(int row, int column)
{
    // Sends the waiting cells first, so a value just set can be read back.
    flush();
    QVariant value;
    need(m_driver->cell(row, column, &value), QStringLiteral("cell(%1, %2)").arg(row).arg(column));
    return value;
}

bool Spreadsheet::rowBold(int row)
{
    flush();
    bool bold = false;
    need(m_driver->rowBold(row, &bold), QStringLiteral("rowBold(%1)").arg(row));
    return bold;
}

std::pair<int, int> Spreadsheet::frozenAt()
{
    flush();
    int row = 0;
    int column = 0;
    need(m_driver->frozenAt(&row, &column), QStringLiteral("frozenAt()"));
    return {row, column};
}

// The driver reports fit and width in one call; this method and columnWidth() each keep one half.
bool Spreadsheet::columnFitted(int column)
{
    flush();
    bool fitted = false;
    int width = 0;
    need(m_driver->column(column, &fitted, &width), QStringLiteral("column(%1)").arg(column));
    return fitted;
}

int Spreadsheet::columnWidth(int column)
{
    flush();
    bool fitted = false;
    int width = 0;
    need(m_driver->column(column, &fitted, &width), QStringLiteral("column(%1)").arg(column));
    return width;
}

int Spreadsheet::workbookCount()
{
    int count = 0;
    need(m_driver->workbookCount(&count), QStringLiteral("workbookCount()"));
    return count;
}

PrintSetup Spreadsheet::printSetup()
{
    flush();
    PrintSetup setup;
    need(m_driver->printSetup(&setup), QStringLiteral("printSetup()"));
    return setup;
}

void Spreadsheet::exportPdf(const QString &path)
{
    flush();
    need(m_driver->exportPdf(path), QStringLiteral("exportPdf(%1)").arg(path));
}

void Spreadsheet::discardWorkbooks()
{
    // The waiting cells are dropped, not sent, as their workbook is about to be closed unsaved.
    m_pending = false;
    need(m_driver->discardWorkbooks(), QStringLiteral("discardWorkbooks()"));
}

void Spreadsheet::quit()
{
    m_pending = false;
    need(m_driver->quit(), QStringLiteral("quit()"));
    // Reached only when quit() succeeded; after a failure the application still counts as held and
    // the destructor releases it.
    m_attached = false;
}

qint64 Spreadsheet::startedProcess() const
{
    return m_driver->startedProcess();
}

} // namespace reports
