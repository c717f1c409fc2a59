// The spreadsheet operations the program relies on: attach or start the application, add a workbook, write
// cells, bold a row, fit the columns, freeze panes, show, release; and the reading back of a workbook.
#pragma once

#include "reports/spreadsheetdriver.h"
#include "store/error.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>
#include <utility>

namespace reports {

// Error numbers of the spreadsheet operations, as the error handler shows them.
enum SpreadsheetError : int
{
    SpreadsheetUnavailable = 1426, // the application can be neither reached nor started
    SpreadsheetFailed = 1429, // the application refused an operation
};

enum class AttachOutcome
{
    Attached, // an instance was running already
    Started, // a new instance was started
    Canceled, // the user stopped the wait for a new instance; nothing is held
};

// One use of the spreadsheet application. Every operation throws store::Error with a message that names
// what is missing or what failed. Cells are buffered and sent in blocks before any other operation.
class Spreadsheet
{
public:
    Spreadsheet(); // loads the module; throws when there is none

    // What keeps the application from being used here, before anything is asked of the user: no module, a
    // module that does not load, no program to start, an automation runtime that does not come up. Nothing
    // when it can be used.
    static std::optional<store::Error> unavailable();
    ~Spreadsheet(); // releases the application when still held
    Spreadsheet(const Spreadsheet &) = delete;
    Spreadsheet &operator=(const Spreadsheet &) = delete;

    // The settings every new Spreadsheet uses.
    static SpreadsheetSettings &settings();

    // Attaches to the running application; failing that (the failure only leaves the reference empty),
    // starts one and waits for it within the settings' time, with the event loop running and the wait's view
    // (StartWait) shown, which may cancel it.
    AttachOutcome attach();
    bool isAttached() const { return m_attached; }

    void addWorkbook(const QString &templatePath = {});
    // Texts, whole and fractional numbers, dates, date-times and logical values; an empty value empties the cell.
    void setCell(int row, int column, const QVariant &value);
    void boldRow(int row);
    void fitColumns();
    void freezePanes(int row, int column); // (2, 1): A2, the first row stays in view
    void show();
    void release(); // drops the reference; the application and its workbooks stay open

    // Reading back, on the workbook just added or, after useCurrentWorkbook(), the one in front of the user.
    bool useCurrentWorkbook();
    QVariant cell(int row, int column);
    bool rowBold(int row);
    std::pair<int, int> frozenAt(); // (0, 0) when no panes are frozen
    bool columnFitted(int column);
    int columnWidth(int column); // 1/100 mm
    int workbookCount();
    PrintSetup printSetup();
    void exportPdf(const QString &path);
    void discardWorkbooks(); // closes every workbook without saving; the application goes on
    void quit(); // discards every workbook without saving and ends the application
    qint64 startedProcess() const;

private:
    void need(bool ok, const QString &statement);
    void flush();

    SpreadsheetSettings m_settings;
    std::unique_ptr<SpreadsheetDriver> m_driver;
    bool m_attached = false;
    bool m_pending = false;
};

} // namespace reports
