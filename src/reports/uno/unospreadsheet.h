// The spreadsheet driver over LibreOffice Calc's automation interface (UNO), reached on a named pipe.
#pragma once

#include "reports/cellbuffer.h"
#include "reports/spreadsheetdriver.h"

#include <QDate>

#include <com/sun/star/bridge/XBridge.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <com/sun/star/util/XNumberFormats.hpp>
#include <functional>

namespace reports {

class UnoSpreadsheet : public SpreadsheetDriver
{
public:
    UnoSpreadsheet() = default;
    ~UnoSpreadsheet() override;

    bool connect(const SpreadsheetSettings &settings) override;
    bool check(const SpreadsheetSettings &settings) override;
    bool launch(const SpreadsheetSettings &settings) override;
    bool pipeTaken() const override { return m_pipeTaken; }
    bool addWorkbook(const QString &templatePath) override;
    bool useCurrentWorkbook() override;
    void setCell(int row, int column, const QVariant &value) override;
    bool flush() override;
    bool boldRow(int row) override;
    bool fitColumns() override;
    bool freezePanes(int row, int column) override;
    bool show() override;
    void release() override;

    bool cell(int row, int column, QVariant *value) override;
    bool rowBold(int row, bool *bold) override;
    bool frozenAt(int *row, int *column) override;
    bool column(int column, bool *fitted, int *width) override;
    bool workbookCount(int *count) override;
    bool printSetup(PrintSetup *setup) override;
    bool exportPdf(const QString &path) override;
    bool discardWorkbooks() override;
    bool quit() override;
    qint64 startedProcess() const override { return m_started; }

    QString errorText() const override { return m_error; }

private:
    // Runs one step against the application; its failure becomes errorText() and false.
    bool guarded(const QString &what, const std::function<void()> &step);
    // Connects over a checked socket of this user; *foreign: the pipe is another user's, so not worth waiting on.
    bool resolve(const QString &pipeName, QString *failure, bool *foreign);
    void dropBridge();
    // The start program of the settings, found; empty (with errorText()) when there is none.
    QString startProgram(const SpreadsheetSettings &settings);
    bool needWorkbook();
    void takeWorkbook(const css::uno::Reference<css::sheet::XSpreadsheetDocument> &document);
    sal_Int32 formatKey(int kind);
    double serial(const QDate &date) const;

    css::uno::Reference<css::bridge::XBridge> m_bridge; // over our own checked socket
    css::uno::Reference<css::uno::XComponentContext> m_context; // the application's own
    css::uno::Reference<css::frame::XDesktop2> m_desktop;
    css::uno::Reference<css::sheet::XSpreadsheetDocument> m_document;
    css::uno::Reference<css::sheet::XSpreadsheet> m_sheet;
    css::uno::Reference<css::util::XNumberFormats> m_formats;
    sal_Int32 m_formatKeys[3] = {-1, -1, -1}; // date, date-time, logical
    QDate m_nullDate {1899, 12, 30};
    CellBuffer m_cells;
    qint64 m_started = 0;
    bool m_pipeTaken = false;
    QString m_error;
};

} // namespace reports
