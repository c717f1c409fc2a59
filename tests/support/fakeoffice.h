// An office played by the tests instead of LibreOffice Calc: installed as the spreadsheet settings' driver, it
// counts what is asked of it and answers as the test sets, so that the report's road (the check before the
// dialogs, the start and its wait, the workbook) is tried on a machine without any office.
#pragma once

#include "reports/spreadsheet.h"

#include <QFile>
#include <QMap>
#include <QPair>
#include <QTemporaryDir>
#include <QVariant>

#include <functional>
#include <memory>

namespace support {

struct FakeOfficeState
{
    QString checkFailure; // not empty: check() fails with it as the driver's reason
    bool running = false; // connect() succeeds at once
    QString workbookFailure; // not empty: addWorkbook() fails with it
    int answerAfterTries = 0; // once started: connect() succeeds at this try within the wait (0: never)
    std::function<void(int)> onTry; // called at each try within the wait, with its number from 1
    int launches = 0;
    int tries = 0; // connect() calls after the launch
    int workbooks = 0;
    bool shown = false;
    bool released = false;
    QMap<QPair<int, int>, QVariant> cells;
};

class FakeOffice : public reports::SpreadsheetDriver
{
public:
    explicit FakeOffice(std::shared_ptr<FakeOfficeState> state) : m_state(std::move(state)) { }

    bool connect(const reports::SpreadsheetSettings &) override
    {
        if (m_state->running)
            return true;
        if (m_state->launches == 0) {
            m_error = QStringLiteral("не запущен");
            return false;
        }
        const int attempt = ++m_state->tries;
        if (m_state->onTry)
            m_state->onTry(attempt);
        if (m_state->answerAfterTries > 0 && attempt >= m_state->answerAfterTries) {
            m_state->running = true;
            return true;
        }
        m_error = QStringLiteral("ещё не отвечает");
        return false;
    }
    bool check(const reports::SpreadsheetSettings &) override
    {
        m_error = m_state->checkFailure;
        return m_error.isEmpty();
    }
    bool launch(const reports::SpreadsheetSettings &) override
    {
        ++m_state->launches;
        return true;
    }
    bool pipeTaken() const override { return false; }
    bool addWorkbook(const QString &) override
    {
        m_error = m_state->workbookFailure;
        if (!m_error.isEmpty())
            return false;
        ++m_state->workbooks;
        return true;
    }
    bool useCurrentWorkbook() override { return m_state->workbooks > 0; }
    void setCell(int row, int column, const QVariant &value) override { m_state->cells.insert({row, column}, value); }
    bool flush() override { return true; }
    bool boldRow(int) override { return true; }
    bool fitColumns() override { return true; }
    bool freezePanes(int, int) override { return true; }
    bool show() override
    {
        m_state->shown = true;
        return true;
    }
    void release() override { m_state->released = true; }
    bool cell(int row, int column, QVariant *value) override
    {
        *value = m_state->cells.value({row, column});
        return true;
    }
    bool rowBold(int, bool *bold) override
    {
        *bold = false;
        return true;
    }
    bool frozenAt(int *row, int *column) override
    {
        *row = *column = 0;
        return true;
    }
    bool column(int, bool *fitted, int *width) override
    {
        *fitted = true;
        *width = 0;
        return true;
    }
    bool workbookCount(int *count) override
    {
        *count = m_state->workbooks;
        return true;
    }
    bool printSetup(reports::PrintSetup *) override { return true; }
    bool exportPdf(const QString &) override { return false; }
    bool discardWorkbooks() override { return true; }
    bool quit() override { return true; }
    qint64 startedProcess() const override { return 0; }
    QString errorText() const override { return m_error; }

private:
    std::shared_ptr<FakeOfficeState> m_state;
    QString m_error;
};

// Puts the fake office in place of the module while it lives; the settings of the run come back afterwards.
struct FakeOfficeInPlace
{
    std::shared_ptr<FakeOfficeState> state = std::make_shared<FakeOfficeState>();
    const reports::SpreadsheetSettings saved = reports::Spreadsheet::settings();
    QTemporaryDir templateDir; // a template of its own: the fake office never reads it
    FakeOfficeInPlace()
    {
        reports::SpreadsheetSettings &s = reports::Spreadsheet::settings();
        s.startPollMs = 1;
        s.reportTemplate = templateDir.filePath(QStringLiteral("tup.xlt"));
        QFile file(s.reportTemplate);
        if (file.open(QIODevice::WriteOnly))
            file.write("template");
        s.driver = [state = state] { return std::make_unique<FakeOffice>(state); };
    }
    ~FakeOfficeInPlace() { reports::Spreadsheet::settings() = saved; }
};

} // namespace support
