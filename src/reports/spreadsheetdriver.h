// The contract between the program and the module that drives the spreadsheet application: the settings of
// a connection and the driver's operations. The module is loaded at run time and hands out a driver from
// its entry function; nothing of the application's own interface crosses this line.
#pragma once

#include "reports/officepipe.h"

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

namespace reports {

class SpreadsheetDriver;

struct SpreadsheetSettings
{
    QString program; // the application's start program; empty: the usual place
    QStringList arguments; // further start arguments (a private profile, headless runs)
    QString pipeName = runPipeName(); // the channel our program and the application meet on, this run's own
    int startTimeoutMs = 45000; // how long a freshly started application is waited for
    int startPollMs = 150; // how often it is tried meanwhile
    QStringList moduleDirs; // where the module is looked for; empty: beside the program only
    QString reportTemplate; // the monthly report's template; empty: the one beside the program
    // A driver of the program's own making instead of the module's (an office the tests play); empty: the module.
    std::function<std::unique_ptr<SpreadsheetDriver>()> driver;
};

// How the active sheet prints, as read back: the paper of its page style and the ranges it prints. In a
// range, x and y are the first column and row, counted from 1; a null range means none.
struct PrintSetup
{
    int paperWidth = 0; // 1/100 mm, as the page lies
    int paperHeight = 0;
    bool landscape = false;
    QList<QRect> areas; // the print ranges; none: the sheet prints its used area
    QRect titleRows; // the rows repeated at the top of every page
    QRect titleColumns; // the columns repeated at the left of every page
};

// One connection to the spreadsheet application. Every operation but setCell returns false on failure and
// leaves the reason, in the user's language, in errorText(). Rows and columns count from 1 and address the
// active sheet of the workbook in hand.
class SpreadsheetDriver
{
public:
    virtual ~SpreadsheetDriver() = default;

    virtual bool connect(const SpreadsheetSettings &settings) = 0; // a running instance only
    // Whether an instance can be started here at all: its program is there and the automation runtime comes up.
    virtual bool check(const SpreadsheetSettings &settings) = 0;
    // Starts one and returns at once; connect() reaches it once it answers.
    virtual bool launch(const SpreadsheetSettings &settings) = 0;
    // The last connect() met a pipe that another user holds: not worth waiting on.
    virtual bool pipeTaken() const = 0;
    virtual bool addWorkbook(const QString &templatePath) = 0; // empty path: an empty workbook
    virtual bool useCurrentWorkbook() = 0; // the workbook in front of the user; false when there is none
    virtual void setCell(int row, int column, const QVariant &value) = 0; // buffered until flush()
    virtual bool flush() = 0;
    virtual bool boldRow(int row) = 0;
    virtual bool fitColumns() = 0;
    virtual bool freezePanes(int row, int column) = 0; // the cell below and right of the frozen part
    virtual bool show() = 0;
    virtual void release() = 0;

    // Reading back what the workbook holds.
    virtual bool cell(int row, int column, QVariant *value) = 0; // typed: text, number, date, date-time, logical
    virtual bool rowBold(int row, bool *bold) = 0;
    virtual bool frozenAt(int *row, int *column) = 0; // the cell freezePanes() was given; 0, 0 when none
    virtual bool column(int column, bool *fitted, int *width) = 0; // width in 1/100 mm
    virtual bool workbookCount(int *count) = 0;
    virtual bool printSetup(PrintSetup *setup) = 0;
    virtual bool exportPdf(const QString &path) = 0; // the workbook in hand as it prints, into a PDF file

    // Discards every workbook without saving; the application goes on.
    virtual bool discardWorkbooks() = 0;
    // Discards every workbook without saving and ends the application.
    virtual bool quit() = 0;
    // The process this driver started, 0 when it only attached.
    virtual qint64 startedProcess() const = 0;

    virtual QString errorText() const = 0;
};

using SpreadsheetDriverFactory = SpreadsheetDriver *(*)();
inline constexpr const char *spreadsheetDriverEntry = "virando_spreadsheet_driver";
inline constexpr const char *spreadsheetModuleName = "virando_calc";

} // namespace reports
