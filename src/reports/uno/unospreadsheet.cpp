// LibreOffice Calc driven through UNO: the bridge on our pipe, starting soffice, workbooks, cells sent in
// blocks with one number format per run of a column, row and column formats, frozen panes, the window.
#include "reports/uno/unospreadsheet.h"

#include "reports/officepipe.h"
#include "reports/uno/socketconnection.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>

#include <cmath>
#include <com/sun/star/awt/FontWeight.hpp>
#include <com/sun/star/awt/XTopWindow.hpp>
#include <com/sun/star/awt/XWindow.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/bridge/BridgeFactory.hpp>
#include <com/sun/star/bridge/XBridge.hpp>
#include <com/sun/star/bridge/XBridgeFactory2.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/Locale.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/sheet/XPrintAreas.hpp>
#include <com/sun/star/sheet/XSheetCellCursor.hpp>
#include <com/sun/star/sheet/XSpreadsheetView.hpp>
#include <com/sun/star/sheet/XSpreadsheets.hpp>
#include <com/sun/star/sheet/XUsedAreaCursor.hpp>
#include <com/sun/star/sheet/XViewFreezable.hpp>
#include <com/sun/star/sheet/XViewSplitable.hpp>
#include <com/sun/star/style/XStyleFamiliesSupplier.hpp>
#include <com/sun/star/table/CellContentType.hpp>
#include <com/sun/star/table/CellRangeAddress.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>
#include <com/sun/star/table/XTableColumns.hpp>
#include <com/sun/star/table/XTableRows.hpp>
#include <com/sun/star/text/XTextRange.hpp>
#include <com/sun/star/uno/RuntimeException.hpp>
#include <com/sun/star/util/Date.hpp>
#include <com/sun/star/util/NumberFormat.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/util/XNumberFormatTypes.hpp>
#include <com/sun/star/util/XNumberFormatsSupplier.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <csignal>
#include <exception>
#include <unistd.h>

using namespace css;
using css::uno::Any;
using css::uno::Reference;
using css::uno::Sequence;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
using rtl::OUString;

namespace reports {

namespace {

// Which number format a cell needs besides its value. The kinds from 0 up are indexes into
// m_formatKeys, so a new kind needs a slot there; PlainCell is -1 and must never reach
// formatKey().
enum CellKind
{
    PlainCell = -1,
    DateCell = 0,
    DateTimeCell = 1,
    LogicalCell = 2,
};

// Both string types hold UTF-16, so the code units are copied as they are. The length is passed
// explicitly, so a null character inside the text does not cut it short.
OUString toOU(const QString &text)
{
    return OUString(reinterpret_cast<const sal_Unicode *>(text.utf16()), sal_Int32(text.size()));
}

QString toQ(const OUString &text)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(text.getStr()), text.getLength());
}

// One named argument for a UNO call. The name goes through createFromAscii(), so it must be plain
// ASCII.
beans::PropertyValue property(const char *name, const Any &value)
{
    beans::PropertyValue p;
    p.Name = OUString::createFromAscii(name);
    p.Value = value;
    return p;
}

// The configured directory wins over the search path. When neither has the program the bare name
// is returned instead of an empty string, so that startProgram() has a name to put in its message.
QString defaultProgram()
{
    const QString installed = QStringLiteral(VIRANDO_OFFICE_PROGRAM_DIR "/soffice");
    if (QFileInfo(installed).isExecutable())
        return installed;
    const QString found = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    return found.isEmpty() ? QStringLiteral("soffice") : found;
}

// Our own component context, made once per run; it only serves to reach the application's.
Reference<uno::XComponentContext> localContext(QString *failure)
{
    // The pointer is set only after the bootstrap has succeeded, so a failed attempt is made again
    // on the next call. The reference lives on the heap and is not deleted, which keeps it from
    // being released among the static destructors at exit.
    static Reference<uno::XComponentContext> *context = nullptr;
    if (context)
        return *context;
    // Without it the bootstrap cannot find the runtime's own settings and ends the process.
    if (qEnvironmentVariableIsEmpty("URE_BOOTSTRAP"))
        qputenv("URE_BOOTSTRAP", "vnd.sun.star.pathname:" VIRANDO_OFFICE_PROGRAM_DIR "/fundamentalrc");
    try {
        context = new Reference<uno::XComponentContext>(cppu::defaultBootstrap_InitialComponentContext());
        return *context;
    } catch (const uno::Exception &e) {
        *failure = toQ(e.Message);
    } catch (const std::exception &e) {
        *failure = QString::fromLocal8Bit(e.what());
    }
    return {};
}

// A range of the sheet with its first column and row counted from 1.
QRect rangeRect(const table::CellRangeAddress &a)
{
    // UNO counts from 0 and includes the end cell, and QRect built from two corners includes both
    // as well. A1:C5 arrives as columns 0 to 2 and rows 0 to 4 and becomes (1, 1) to (3, 5), with
    // a width of 3 and a height of 5; x is the column and y the row.
    return QRect(QPoint(a.StartColumn + 1, a.StartRow + 1), QPoint(a.EndColumn + 1, a.EndRow + 1));
}

} // namespace

// Only lets go of the application, without asking it to end or closing its workbooks; quit() is
// the call for that. release() swallows exceptions, so none leaves the destructor.
UnoSpreadsheet::~UnoSpreadsheet()
{
    release();
}

// Runs a step that talks to the application and turns an exception into false and a message in
// m_error. DisposedException is itself a uno::Exception, so its handler has to stand first to give
// the message about the lost connection. What the step did before it threw is not undone, and
// success leaves an older m_error in place.
bool UnoSpreadsheet::guarded(const QString &what, const std::function<void()> &step)
{
    try {
        step();
        return true;
    } catch (const lang::DisposedException &e) {
        m_error = QStringLiteral("%1: связь с LibreOffice Calc прервана (%2).").arg(what, toQ(e.Message));
    } catch (const uno::Exception &e) {
        m_error = QStringLiteral("%1: %2").arg(what, toQ(e.Message));
    } catch (const std::exception &e) {
        m_error = QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(e.what()));
    }
    return false;
}

// Fills m_bridge, m_context and m_desktop together, and returns true only when all three are
// there. On failure it leaves all three empty, even if an earlier connection was held, and failure
// tells the reason of the last attempt. The pauses between attempts block the calling thread.
bool UnoSpreadsheet::resolve(const QString &pipeName, QString *failure, bool *foreign)
{
    *foreign = false;
    QString bootFailure;
    const Reference<uno::XComponentContext> local = localContext(&bootFailure);
    // Without a local context no bridge factory can be had, so the pipe is not even tried.
    if (!local.is()) {
        *failure = QStringLiteral("не запускается среда UNO из %1 (%2)")
                       .arg(QStringLiteral(VIRANDO_OFFICE_PROGRAM_DIR), bootFailure);
        return false;
    }
    // A bridge can go down in its first call while the application is still taking down the one this process
    // dropped just before; such a connection is made again. Only a pipe nobody listens on means "not running",
    // and a pipe of another user is never tried again.
    for (int attempt = 0;; ++attempt) {
        // Each attempt needs a socket of its own: the SocketConnection of the previous one owned
        // its descriptor and closes it when it is destroyed.
        const OfficePipe pipe = connectOfficePipe(pipeName);
        if (pipe.socket < 0) {
            *failure = pipe.reason;
            *foreign = pipe.foreign;
            break;
        }
        // The descriptor belongs to the SocketConnection once that is built, so the failure path
        // below has no close() of its own.
        try {
            // The bridge runs over the socket checked above, never over a new look-up of the name.
            const Reference<connection::XConnection> connection(
                new SocketConnection(pipe.socket, toOU(QStringLiteral("pipe,name=%1").arg(pipeName))));
            const Reference<bridge::XBridgeFactory2> factory = bridge::BridgeFactory::create(local);
            // The empty name makes an unnamed bridge, so a new attempt cannot clash with one still
            // going down. The null argument is the instance provider: this side offers the
            // application no objects by name.
            m_bridge = factory->createBridge(OUString(), "urp", connection, nullptr);
            // The object name must be the one launch() puts at the end of its --accept argument.
            // UNO_QUERY_THROW turns an empty answer into an exception, so it counts as a failed
            // attempt like the others.
            m_context.set(m_bridge->getInstance("StarOffice.ComponentContext"), UNO_QUERY_THROW);
            m_desktop = frame::Desktop::create(m_context);
            return true;
        } catch (const uno::Exception &e) {
            *failure = toQ(e.Message);
        }
        // The half-made bridge has to go before the next attempt; otherwise its references would
        // keep the old connection alive beside the new one.
        dropBridge();
        if (attempt == 4)
            break;
        // The pause doubles: 50, 100, 200 and 400 ms after attempts 0 to 3, so 750 ms of sleep at
        // most. Attempt 4 is the last and leaves the loop before sleeping.
        QThread::msleep(50 << attempt);
    }
    dropBridge();
    return false;
}

// Ends this side's hold on the connection. References to a workbook, its sheet or its formats keep
// the bridge alive too, which is why release() clears those before calling this.
void UnoSpreadsheet::dropBridge()
{
    m_context.clear();
    m_desktop.clear();
    // The bridge ends, and closes its socket, once nothing of the application is held any more. It is not
    // disposed here: closing the connection under an office that is just ending can keep it from ending.
    m_bridge.clear();
}

// One round of resolve(), without starting anything. The flag m_pipeTaken is reset first, so it
// describes this call alone: it is set when the pipe belongs to another user, where waiting or
// starting an office would not help. In that case the reason is passed on unwrapped.
bool UnoSpreadsheet::connect(const SpreadsheetSettings &settings)
{
    QString failure;
    bool foreign = false;
    m_pipeTaken = false;
    if (resolve(settings.pipeName, &failure, &foreign))
        return true;
    m_pipeTaken = foreign;
    m_error = foreign ? failure
                      : QStringLiteral("LibreOffice Calc не отвечает на канале %1: %2").arg(settings.pipeName, failure);
    return false;
}

// Despite the name nothing is started here: it finds the full path of the program to start. An
// absolute path is taken as it is, another name is looked up in the search path. An empty result
// means m_error has been set.
QString UnoSpreadsheet::startProgram(const SpreadsheetSettings &settings)
{
    const QString program = settings.program.isEmpty() ? defaultProgram() : settings.program;
    const QString path = QFileInfo(program).isAbsolute() ? program : QStandardPaths::findExecutable(program);
    if (path.isEmpty() || !QFileInfo(path).isExecutable()) {
        m_error = QStringLiteral("Табличный процессор LibreOffice Calc не найден: нет программы %1.").arg(program);
        return {};
    }
    return path;
}

// Tests what launch() and connect() will need, the program and the UNO runtime, without starting
// the program or touching the pipe. The local context made here stays and is used again by
// resolve().
bool UnoSpreadsheet::check(const SpreadsheetSettings &settings)
{
    if (startProgram(settings).isEmpty())
        return false;
    QString bootFailure;
    if (!localContext(&bootFailure).is()) {
        m_error = QStringLiteral("Не запускается среда UNO из %1 (%2).")
                      .arg(QStringLiteral(VIRANDO_OFFICE_PROGRAM_DIR), bootFailure);
        return false;
    }
    return true;
}

// True means only that the process was started, not that it listens on the pipe yet; the caller
// still has to try connect() until it succeeds.
bool UnoSpreadsheet::launch(const SpreadsheetSettings &settings)
{
    const QString path = startProgram(settings);
    if (path.isEmpty())
        return false;
    // A pipe another user holds would keep our office from listening on it: nothing is started then.
    const OfficePipe taken = connectOfficePipe(settings.pipeName);
    // The probe was only to learn who holds the pipe, so a connection that came about is closed at
    // once. If the pipe is not foreign the start goes ahead, whether or not something listens
    // already.
    if (taken.socket >= 0)
        ::close(taken.socket);
    if (taken.foreign) {
        m_error = taken.reason;
        return false;
    }
    QProcess process;
    process.setProgram(path);
    // The pipe name must be the one connect() is given later, and the object name the one
    // resolve() asks the bridge for. The options of the settings come last, after the fixed ones.
    process.setArguments(
        QStringList {QStringLiteral("--accept=pipe,name=%1;urp;StarOffice.ComponentContext").arg(settings.pipeName),
            QStringLiteral("--norestore"), QStringLiteral("--nologo"), QStringLiteral("--nolockcheck"),
            QStringLiteral("--nodefault")}
        + settings.arguments);
    // Its output is none of our business, and it must not hold our terminal or pipes.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    qint64 pid = 0;
    // A detached process outlives both this QProcess object and the program. The process number is
    // stored only after a successful start, so a failed one leaves m_started as it was.
    if (!process.startDetached(&pid)) {
        m_error = QStringLiteral("Табличный процессор LibreOffice Calc не запускается: %1 (%2).")
                      .arg(path, process.errorString());
        return false;
    }
    m_started = pid;
    return true;
}

// Makes a document the one being written and resets what depended on the previous one. It throws
// on failure, so it has to be called from within guarded(), as addWorkbook() and
// useCurrentWorkbook() do.
void UnoSpreadsheet::takeWorkbook(const Reference<sheet::XSpreadsheetDocument> &document)
{
    m_document = document;
    // Cells still waiting were meant for the previous workbook and would otherwise land in this
    // one. So flush() must come before a change of workbook, and setCell() after it.
    m_cells.clear();
    // Format keys are valid only within one document's number formats. -1 marks a key not looked
    // up yet, and formatKey() fills it on first use.
    for (sal_Int32 &key : m_formatKeys)
        key = -1;
    const Reference<util::XNumberFormatsSupplier> supplier(document, UNO_QUERY_THROW);
    m_formats = supplier->getNumberFormats();
    // The null date is the day a document counts as number 0, and documents may differ in it.
    // Dates are converted with it both ways, in serial() and in cell(). If the document does not
    // give it, the previous m_nullDate stays.
    util::Date nullDate;
    const Reference<beans::XPropertySet> settings(document, UNO_QUERY);
    if (settings.is() && (settings->getPropertyValue("NullDate") >>= nullDate))
        m_nullDate = QDate(nullDate.Year, nullDate.Month, nullDate.Day);
    m_sheet.clear();
    const Reference<frame::XModel> model(document, UNO_QUERY_THROW);
    // The sheet the user would see is preferred, which matters for a template saved with another
    // sheet active. Without a spreadsheet view the first sheet is taken.
    const Reference<sheet::XSpreadsheetView> view(model->getCurrentController(), UNO_QUERY);
    if (view.is())
        m_sheet = view->getActiveSheet();
    if (!m_sheet.is()) {
        const Reference<container::XIndexAccess> sheets(document->getSheets(), UNO_QUERY_THROW);
        m_sheet.set(sheets->getByIndex(0), UNO_QUERY_THROW);
    }
}

// The common precondition of the calls that work on a workbook. It looks only at the references
// held here and asks the application nothing, so a workbook closed by the user passes this test
// and shows up as an exception inside guarded().
bool UnoSpreadsheet::needWorkbook()
{
    if (m_document.is() && m_sheet.is())
        return true;
    m_error = m_desktop.is() ? QStringLiteral("В LibreOffice Calc нет книги для записи.")
                             : QStringLiteral("Нет связи с LibreOffice Calc.");
    return false;
}

// Creates an empty workbook, or one from a template, and makes it the current one through
// takeWorkbook(). If loading fails the previous workbook stays current.
bool UnoSpreadsheet::addWorkbook(const QString &templatePath)
{
    if (!m_desktop.is()) {
        m_error = QStringLiteral("Нет связи с LibreOffice Calc.");
        return false;
    }
    const QString what = templatePath.isEmpty()
        ? QStringLiteral("LibreOffice Calc не создал книгу")
        : QStringLiteral("LibreOffice Calc не создал книгу по шаблону %1").arg(templatePath);
    return guarded(what, [&] {
        QString url = QStringLiteral("private:factory/scalc");
        Sequence<beans::PropertyValue> arguments(1);
        // Shown from the start: a hidden document ignores frozen panes.
        arguments[0] = property("Hidden", Any(false));
        if (!templatePath.isEmpty()) {
            // The loader takes a URL, not a path, so the path is made absolute and its spaces and
            // non-ASCII letters are percent-encoded. With AsTemplate the file opens as a new
            // untitled document, so a later save does not go to the template itself.
            url = QUrl::fromLocalFile(QFileInfo(templatePath).absoluteFilePath()).toString(QUrl::FullyEncoded);
            arguments.realloc(2);
            arguments[1] = property("AsTemplate", Any(true));
        }
        const Reference<frame::XComponentLoader> loader(m_desktop, UNO_QUERY_THROW);
        const Reference<lang::XComponent> component = loader->loadComponentFromURL(toOU(url), "_blank", 0, arguments);
        // The loader also opens files that are not spreadsheets, and then this query comes back
        // empty. The exception thrown for it is caught by guarded() and so gets the same message
        // prefix as the other failures.
        const Reference<sheet::XSpreadsheetDocument> document(component, UNO_QUERY);
        if (!document.is())
            throw uno::RuntimeException(toOU(QStringLiteral("документ не является книгой")));
        takeWorkbook(document);
    });
}

// Takes over the workbook that is current in the application. False without a new m_error means
// there is no connection or the current document is not a workbook; only an exception on the way
// sets the message.
bool UnoSpreadsheet::useCurrentWorkbook()
{
    if (!m_desktop.is())
        return false;
    bool found = false;
    guarded(QStringLiteral("LibreOffice Calc не дал текущую книгу"), [&] {
        const Reference<sheet::XSpreadsheetDocument> document(m_desktop->getCurrentComponent(), UNO_QUERY);
        if (document.is()) {
            takeWorkbook(document);
            // Set last, so that an exception in takeWorkbook() also gives false.
            found = true;
        }
    });
    return found;
}

// Only stores the value, so it needs no connection and reports no error; flush() does the sending
// and the reporting. Rows and columns count from 1.
void UnoSpreadsheet::setCell(int row, int column, const QVariant &value)
{
    m_cells.set(row, column, value);
}

// Days from the document's null date, negative before it. With a null date of 30.12.1899,
// 01.01.2024 gives 45292.
double UnoSpreadsheet::serial(const QDate &date) const
{
    return double(m_nullDate.daysTo(date));
}

// The key of the number format for a kind, looked up once per workbook. Only kinds from 0 up are
// allowed, as the kind is the array index. It throws on failure and is therefore called inside
// guarded().
sal_Int32 UnoSpreadsheet::formatKey(int kind)
{
    // A reference, so that the assignments below also fill the cache.
    sal_Int32 &key = m_formatKeys[kind];
    if (key >= 0)
        return key;
    if (kind == LogicalCell) {
        const Reference<util::XNumberFormatTypes> types(m_formats, UNO_QUERY_THROW);
        key = types->getStandardFormat(util::NumberFormat::LOGICAL, lang::Locale("ru", "RU", ""));
        return key;
    }
    // Dates as the program writes them everywhere: day, month and year with points.
    const OUString code = kind == DateCell ? OUString("DD.MM.YYYY") : OUString("DD.MM.YYYY HH:MM:SS");
    // The letters of a format code are read by the rules of a locale, so the D, M, Y, H and S
    // above go with the English one. The points are part of the code and do not depend on it.
    const lang::Locale locale("en", "US", "");
    // The document may already have the format, from a template for example; then its key is used
    // and nothing is added.
    key = m_formats->queryKey(code, locale, false);
    if (key < 0)
        key = m_formats->addNew(code, locale);
    return key;
}

// Sends the buffered cells block by block. The buffer is emptied whatever the result, so a failed
// write is not repeated by the next call, and blocks sent before the failure stay in the sheet.
// With nothing buffered it succeeds even without a connection.
bool UnoSpreadsheet::flush()
{
    if (m_cells.isEmpty())
        return true;
    if (!needWorkbook()) {
        m_cells.clear();
        return false;
    }
    // The blocks are taken out before the buffer is cleared; the writing below works on this copy
    // alone.
    const QList<CellBuffer::Block> blocks = m_cells.blocks();
    m_cells.clear();
    return guarded(QStringLiteral("LibreOffice Calc не записал ячейки"), [&] {
        for (const CellBuffer::Block &block : blocks) {
            // The whole block goes over in one call, since a call per cell would cost a round trip
            // through the pipe each. The array must have exactly the rows and columns of the
            // target range, or setDataArray() refuses it.
            Sequence<Sequence<Any>> data(block.rows);
            QVector<QVector<int>> kinds(block.rows, QVector<int>(block.columns, PlainCell));
            for (int r = 0; r < block.rows; ++r) {
                Sequence<Any> line(block.columns);
                Any *cells = line.getArray();
                for (int c = 0; c < block.columns; ++c) {
                    const QVariant &value = block.values[r][c];
                    int kind = PlainCell;
                    switch (value.typeId()) {
                    case QMetaType::Bool:
                        // A data array carries only numbers and strings, so a logical value goes
                        // as 1 or 0. The logical format set afterwards makes it show as one and
                        // lets cell() read it back as a bool.
                        cells[c] <<= value.toBool() ? 1.0 : 0.0;
                        kind = LogicalCell;
                        break;
                    case QMetaType::QDate:
                        if (value.toDate().isValid()) {
                            cells[c] <<= serial(value.toDate());
                            kind = DateCell;
                        } else {
                            // An invalid date becomes an empty text and keeps the plain kind, so
                            // no date format is set for it.
                            cells[c] <<= OUString();
                        }
                        break;
                    case QMetaType::QDateTime: {
                        const QDateTime at = value.toDateTime();
                        if (at.isValid()) {
                            // The time is the fraction of the day: 12:00 is 43200000 / 86400000 =
                            // 0.5, so 01.01.2024 12:00 becomes 45292.5. Date and time are taken as
                            // the value holds them, without a change of time zone.
                            cells[c] <<= serial(at.date()) + at.time().msecsSinceStartOfDay() / 86400000.0;
                            kind = DateTimeCell;
                        } else {
                            cells[c] <<= OUString();
                        }
                        break;
                    }
                    case QMetaType::Int:
                    case QMetaType::UInt:
                    case QMetaType::LongLong:
                    case QMetaType::ULongLong:
                    case QMetaType::Short:
                    case QMetaType::UShort:
                    case QMetaType::Long:
                    case QMetaType::ULong:
                    case QMetaType::Double:
                    case QMetaType::Float:
                        // Numbers of all these types travel as double, which holds whole numbers
                        // exactly up to 2^53.
                        cells[c] <<= value.toDouble();
                        break;
                    default:
                        // Texts stay texts: nothing in them is read as a formula or a number.
                        cells[c] <<= value.isNull() ? OUString() : toOU(value.toString());
                        break;
                    }
                    kinds[r][c] = kind;
                }
                data.getArray()[r] = line;
            }
            // Converts to positions counted from 0 with the end included, hence -2 at the far
            // corner. A block at row 3, column 2 with 4 rows and 3 columns becomes columns 1 to 3
            // and rows 2 to 5, which is B3:D6.
            const Reference<table::XCellRange> range = m_sheet->getCellRangeByPosition(
                block.left - 1, block.top - 1, block.left + block.columns - 2, block.top + block.rows - 2);
            const Reference<sheet::XCellRangeData> target(range, UNO_QUERY_THROW);
            target->setDataArray(data);
            // One number format per run of equal kinds down a column.
            for (int c = 0; c < block.columns; ++c) {
                // Kinds of date, date, plain, date give two calls: one for rows 0 to 1 and one for
                // row 3. A column of one kind needs a single call however long it is.
                int r = 0;
                while (r < block.rows) {
                    const int kind = kinds[r][c];
                    int end = r;
                    while (end + 1 < block.rows && kinds[end + 1][c] == kind)
                        ++end;
                    // Plain cells keep the format they have, for instance from a template. The
                    // test also keeps PlainCell, which is -1, from being used as an index.
                    if (kind != PlainCell) {
                        const Reference<beans::XPropertySet> part(
                            m_sheet->getCellRangeByPosition(
                                block.left - 1 + c, block.top - 1 + r, block.left - 1 + c, block.top - 1 + end),
                            UNO_QUERY_THROW);
                        part->setPropertyValue("NumberFormat", Any(formatKey(kind)));
                    }
                    r = end + 1;
                }
            }
        }
    });
}

// Sets the weight on the row as a whole, so it also holds for cells written later by flush(). It
// acts at once, unlike setCell(), and the row counts from 1.
bool UnoSpreadsheet::boldRow(int row)
{
    if (!needWorkbook())
        return false;
    return guarded(QStringLiteral("LibreOffice Calc не выделил строку %1").arg(row), [&] {
        const Reference<table::XColumnRowRange> lines(m_sheet, UNO_QUERY_THROW);
        const Reference<beans::XPropertySet> target(lines->getRows()->getByIndex(row - 1), UNO_QUERY_THROW);
        target->setPropertyValue("CharWeight", Any(float(awt::FontWeight::BOLD)));
    });
}

// Fits the widths to what is in the sheet at this moment, so flush() has to come first: cells
// still in the buffer do not count.
bool UnoSpreadsheet::fitColumns()
{
    if (!needWorkbook())
        return false;
    return guarded(QStringLiteral("LibreOffice Calc не подобрал ширину столбцов"), [&] {
        const Reference<sheet::XSheetCellCursor> cursor = m_sheet->createCursor();
        const Reference<sheet::XUsedAreaCursor> used(cursor, UNO_QUERY_THROW);
        // The first call moves the cursor to the start of the used area, the second widens it to
        // the end because of its true argument; together the cursor covers the whole area.
        used->gotoStartOfUsedArea(false);
        used->gotoEndOfUsedArea(true);
        const table::CellRangeAddress area
            = Reference<sheet::XCellRangeAddressable>(cursor, UNO_QUERY_THROW)->getRangeAddress();
        // Runs from the first column of the sheet to the last used one. A used area of C3:F20 has
        // EndColumn 5 and gives A1:F1; one row is enough, as getColumns() stands for the whole
        // columns.
        const Reference<table::XColumnRowRange> span(
            m_sheet->getCellRangeByPosition(0, 0, area.EndColumn, 0), UNO_QUERY_THROW);
        const Reference<beans::XPropertySet> columns(span->getColumns(), UNO_QUERY_THROW);
        columns->setPropertyValue("OptimalWidth", Any(true));
    });
}

// Row and column name the first cell that scrolls, counted from 1. The view takes the column first
// and counts from 0, so (2, 1) becomes freezeAtPosition(0, 1) and holds just the top row.
bool UnoSpreadsheet::freezePanes(int row, int column)
{
    if (!needWorkbook())
        return false;
    return guarded(QStringLiteral("LibreOffice Calc не закрепил области"), [&] {
        const Reference<frame::XModel> model(m_document, UNO_QUERY_THROW);
        const Reference<sheet::XViewFreezable> view(model->getCurrentController(), UNO_QUERY_THROW);
        view->freezeAtPosition(column - 1, row - 1);
    });
}

// Brings the workbook's window to the user. Making it visible does not raise it above other
// windows, so it is also moved to the front, where it is a top-level window, and its frame is made
// the active one.
bool UnoSpreadsheet::show()
{
    if (!needWorkbook())
        return false;
    return guarded(QStringLiteral("LibreOffice Calc не показал окно"), [&] {
        const Reference<frame::XModel> model(m_document, UNO_QUERY_THROW);
        const Reference<frame::XFrame> frame = model->getCurrentController()->getFrame();
        const Reference<awt::XWindow> window = frame->getContainerWindow();
        window->setVisible(true);
        const Reference<awt::XTopWindow> top(window, UNO_QUERY);
        if (top.is())
            top->toFront();
        frame->activate();
    });
}

// Lets go of the application without closing anything in it; cells not yet flushed are lost. The
// workbook's references go before the bridge, since they would keep it alive. It may be called
// repeatedly, and m_error is left as it was.
void UnoSpreadsheet::release()
{
    m_cells.clear();
    try {
        m_sheet.clear();
        m_formats.clear();
        m_document.clear();
        dropBridge();
    } catch (...) {
        // Dropping a reference over a dead connection has nothing left to tell.
    }
}

// Reads from the application, so a value still in the buffer is not seen before flush(). The
// content type decides how the value comes back, and for numbers the number format decides as
// well.
bool UnoSpreadsheet::cell(int row, int column, QVariant *value)
{
    if (!needWorkbook())
        return false;
    return guarded(QStringLiteral("LibreOffice Calc не дал ячейку (%1, %2)").arg(row).arg(column), [&] {
        const Reference<table::XCell> cell = m_sheet->getCellByPosition(column - 1, row - 1);
        switch (cell->getType()) {
        case table::CellContentType_EMPTY:
            *value = QVariant();
            break;
        case table::CellContentType_TEXT:
            *value = toQ(Reference<text::XTextRange>(cell, UNO_QUERY_THROW)->getString());
            break;
        case table::CellContentType_VALUE: {
            // The sheet stores dates, logical values and numbers alike as a double, so the type of
            // the cell's format has to tell them apart. A number without a fraction and below
            // 9e15, just under 2^53, comes back as a whole number, others as double.
            const double number = cell->getValue();
            sal_Int32 key = 0;
            Reference<beans::XPropertySet>(cell, UNO_QUERY_THROW)->getPropertyValue("NumberFormat") >>= key;
            sal_Int16 type = 0;
            m_formats->getByKey(key)->getPropertyValue("Type") >>= type;
            // Rounds down, also below zero, so that the rest is always a time forward from
            // midnight: -0.25 is day -1 and 0.75 of it, 18:00.
            const double day = std::floor(number);
            // DATETIME is the bits of DATE and TIME together, so the full mask is compared, and
            // before the test for DATE alone, which a date with time would pass too.
            if ((type & util::NumberFormat::DATETIME) == util::NumberFormat::DATETIME) {
                // Rounded to whole seconds, because the fraction is rarely exact in a double. For
                // 45292.5 the rest 0.5 gives 43200 s, hence 43200000 ms and 12:00.
                const qint64 ms = std::llround((number - day) * 86400.0) * 1000;
                *value = QDateTime(m_nullDate.addDays(qint64(day)), QTime(0, 0).addMSecs(int(ms)));
            } else if (type & util::NumberFormat::DATE) {
                *value = m_nullDate.addDays(qint64(day));
            } else if (type & util::NumberFormat::LOGICAL) {
                *value = number != 0.0;
            } else if (day == number && std::fabs(number) < 9e15) {
                *value = qint64(number);
            } else {
                *value = number;
            }
            break;
        }
        // What is left is a formula cell: it gives the text of the formula, not its result.
        default:
            *value = toQ(cell->getFormula());
            break;
        }
    });
}

bool UnoSpreadsheet::rowBold(int row, bool *bold)
{
    if (!needWorkbook())
        return false;
    return guarded(QStringLiteral("LibreOffice Calc не дал строку %1").arg(row), [&] {
        const Reference<table::XColumnRowRange> lines(m_sheet, UNO_QUERY_THROW);
        const Reference<beans::XPropertySet> target(lines->getRows()->getByIndex(row - 1), UNO_QUERY_THROW);
        // Stays 0 if the answer holds no number, so such a row counts as not bold.
        float weight = 0;
        target->getPropertyValue("CharWeight") >>= weight;
        *bold = weight >= float(awt::FontWeight::BOLD);
    });
}

// The counterpart of freezePanes(), in the same counting from 1. Both results are 0 when no panes
// are frozen, which no frozen position gives.
bool UnoSpreadsheet::frozenAt(int *row, int *column)
{
    if (!needWorkbook())
        return false;
    return guarded(QStringLiteral("LibreOffice Calc не дал закреплённые области"), [&] {
        const Reference<frame::XModel> model(m_document, UNO_QUERY_THROW);
        const Reference<sheet::XViewFreezable> view(model->getCurrentController(), UNO_QUERY_THROW);
        *row = 0;
        *column = 0;
        if (!view->hasFrozenPanes())
            return;
        const Reference<sheet::XViewSplitable> split(view, UNO_QUERY_THROW);
        // The only way the view tells where its panes are frozen; it reports frozen panes as a split.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        *row = split->getSplitRow() + 1;
        *column = split->getSplitColumn() + 1;
#pragma GCC diagnostic pop
    });
}

// The width is in hundredths of a millimetre, as UNO gives it. If the answer for OptimalWidth is
// not a bool, fitted keeps the caller's value.
bool UnoSpreadsheet::column(int column, bool *fitted, int *width)
{
    if (!needWorkbook())
        return false;
    return guarded(QStringLiteral("LibreOffice Calc не дал столбец %1").arg(column), [&] {
        const Reference<table::XColumnRowRange> lines(m_sheet, UNO_QUERY_THROW);
        const Reference<beans::XPropertySet> target(lines->getColumns()->getByIndex(column - 1), UNO_QUERY_THROW);
        sal_Int32 w = 0;
        target->getPropertyValue("OptimalWidth") >>= *fitted;
        target->getPropertyValue("Width") >>= w;
        *width = int(w);
    });
}

// Counts the workbooks open in the whole application, including those this driver did not create.
// Other documents fail the query and are passed over.
bool UnoSpreadsheet::workbookCount(int *count)
{
    if (!m_desktop.is()) {
        m_error = QStringLiteral("Нет связи с LibreOffice Calc.");
        return false;
    }
    return guarded(QStringLiteral("LibreOffice Calc не дал список книг"), [&] {
        *count = 0;
        const Reference<container::XEnumeration> all = m_desktop->getComponents()->createEnumeration();
        while (all->hasMoreElements()) {
            const Reference<sheet::XSpreadsheetDocument> document(all->nextElement(), UNO_QUERY);
            if (document.is())
                ++*count;
        }
    });
}

// Reads the print settings from two places: paper size and orientation belong to the page style
// the sheet names, print areas and repeated titles to the sheet itself. The result is reset first,
// so nothing of an earlier call remains in it. Sizes are in hundredths of a millimetre.
bool UnoSpreadsheet::printSetup(PrintSetup *setup)
{
    if (!needWorkbook())
        return false;
    return guarded(QStringLiteral("LibreOffice Calc не дал параметры печати"), [&] {
        *setup = PrintSetup();
        OUString styleName;
        Reference<beans::XPropertySet>(m_sheet, UNO_QUERY_THROW)->getPropertyValue("PageStyle") >>= styleName;
        const Reference<style::XStyleFamiliesSupplier> families(m_document, UNO_QUERY_THROW);
        const Reference<container::XNameAccess> pageStyles(
            families->getStyleFamilies()->getByName("PageStyles"), UNO_QUERY_THROW);
        const Reference<beans::XPropertySet> page(pageStyles->getByName(styleName), UNO_QUERY_THROW);
        sal_Int32 width = 0;
        sal_Int32 height = 0;
        page->getPropertyValue("Width") >>= width;
        page->getPropertyValue("Height") >>= height;
        page->getPropertyValue("IsLandscape") >>= setup->landscape;
        setup->paperWidth = int(width);
        setup->paperHeight = int(height);
        const Reference<sheet::XPrintAreas> print(m_sheet, UNO_QUERY_THROW);
        for (const table::CellRangeAddress &area : print->getPrintAreas())
            setup->areas.append(rangeRect(area));
        // The title range is read only when repeating is switched on; otherwise the rectangle
        // stays as PrintSetup makes it.
        if (print->getPrintTitleRows())
            setup->titleRows = rangeRect(print->getTitleRows());
        if (print->getPrintTitleColumns())
            setup->titleColumns = rangeRect(print->getTitleColumns());
    });
}

// Writes a copy through the export filter; the workbook keeps its own location. Cells still in the
// buffer are not in the PDF, so flush() comes first.
bool UnoSpreadsheet::exportPdf(const QString &path)
{
    if (!needWorkbook())
        return false;
    return guarded(QStringLiteral("LibreOffice Calc не вывел книгу в PDF %1").arg(path), [&] {
        Sequence<beans::PropertyValue> arguments(1);
        arguments[0] = property("FilterName", Any(OUString("calc_pdf_Export")));
        const Reference<frame::XStorable> storable(m_document, UNO_QUERY_THROW);
        storable->storeToURL(
            toOU(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded)), arguments);
    });
}

// Closes the documents open in the application, also those the driver did not create, without
// asking about unsaved changes. Its own references go first, so needWorkbook() fails from here on.
// The result is true once the list was obtained; a document that refuses to close only leaves its
// message in m_error.
bool UnoSpreadsheet::discardWorkbooks()
{
    if (!m_desktop.is()) {
        m_error = QStringLiteral("Нет связи с LibreOffice Calc.");
        return false;
    }
    m_cells.clear();
    m_sheet.clear();
    m_formats.clear();
    m_document.clear();
    // The documents are collected before the first one is closed, since closing changes the very
    // collection being enumerated.
    QList<Reference<util::XCloseable>> documents;
    if (!guarded(QStringLiteral("LibreOffice Calc не дал список книг"), [&] {
            const Reference<container::XEnumeration> all = m_desktop->getComponents()->createEnumeration();
            while (all->hasMoreElements()) {
                const Reference<util::XCloseable> document(all->nextElement(), UNO_QUERY);
                if (document.is())
                    documents.append(document);
            }
        }))
        return false;
    // Each workbook on its own: one that refuses must not keep the others open.
    for (const Reference<util::XCloseable> &document : documents)
        guarded(QStringLiteral("LibreOffice Calc не закрыл книгу"), [&] { document->close(true); });
    documents.clear();
    return true;
}

// Ends the application, and for that closes its documents first. If their list cannot be had,
// nothing is ended and the connection stays.
bool UnoSpreadsheet::quit()
{
    if (!discardWorkbooks())
        return false;
    bool ended = false;
    // The office refuses to end while it is still busy with a workbook just closed; it is asked again.
    for (int attempt = 0; attempt < 10 && !ended; ++attempt) {
        try {
            // Returns false when something in the application objects to the end. With ten
            // attempts and 200 ms after each refusal the pauses come to about 2 s.
            ended = m_desktop->terminate();
        } catch (const uno::RuntimeException &) {
            // The connection goes down with the application; that is the expected end.
            ended = true;
        }
        if (!ended)
            QThread::msleep(200);
    }
    // Only after the loop, which needs m_desktop. It runs on failure too, so after an unsuccessful
    // quit() a new connect() is needed to reach the application.
    release();
    if (!ended)
        m_error = QStringLiteral("LibreOffice Calc не завершился.");
    return ended;
}

} // namespace reports

// The entry point that SpreadsheetModule looks up by name, so C linkage keeps the name unmangled.
// The caller owns the returned driver; createDriver() puts it into a unique_ptr at once. The
// signal setting below holds for the whole process, not just for this module.
extern "C" Q_DECL_EXPORT reports::SpreadsheetDriver *virando_spreadsheet_driver()
{
    // A connection the application closes while we write to it must fail the call, not end the program.
    ::signal(SIGPIPE, SIG_IGN);
    return new reports::UnoSpreadsheet;
}
