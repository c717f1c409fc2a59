// Fixture of the board's tests: a fresh database with the board's tables, rows made in one call each, the
// global period, scripted prompts, and a board driven by clicks at the pixels the hit-test computes.
#pragma once

#include "board/boarddays.h"
#include "board/boardgeometry.h"
#include "board/countmodel.h"
#include "board/frmschedule.h"
#include "board/mysbcontmain.h"
#include "board/myshape.h"
#include "board/pageframe.h"
#include "clinic/globals.h"
#include "clinic/tables.h"
#include "framework/appcontext.h"
#include "framework/prompter.h"
#include "store/database.h"
#include "store/datasession.h"
#include "store/sql.h"

#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <deque>
#include <memory>

namespace boardtest {

struct Shown
{
    QString text;
    QString title;
    framework::Buttons buttons;
    bool operator==(const Shown &) const = default;
};

inline void PrintTo(const Shown &s, std::ostream *os)
{
    *os << '{' << s.text.toStdString() << " | " << s.title.toStdString() << " | " << int(s.buttons) << '}';
}

// Records every message and answers from a script; OK once the script has run out.
class Prompts : public framework::Prompter
{
public:
    framework::Answer ask(
        const QString &text, const QString &title, framework::Buttons buttons, framework::Icon) override
    {
        shown.push_back({text, title, buttons});
        if (answers.empty())
            return buttons == framework::Buttons::YesNo ? framework::Answer::Yes : framework::Answer::Ok;
        const framework::Answer a = answers.front();
        answers.pop_front();
        return a;
    }
    std::vector<Shown> shown;
    std::deque<framework::Answer> answers;
};

inline const QString Warn = QStringLiteral("Внимание!");

// Days used throughout: March 2012 starts on a Thursday.
inline QDate day(int d, int month = 3)
{
    return QDate(2012, month, d);
}

class BoardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        store::DatabaseOptions options;
        options.busyTimeoutMs = 50;
        db = std::make_unique<store::Database>(dir.filePath(QStringLiteral("virando.db")), options);
        clinic::defineTables(*db);
        framework::app().database = db.get();
        framework::setPrompter(&prompts);
        clinic::Globals &g = clinic::globals();
        g.reset(day(1));
        g.statdate0 = day(1);
        g.statdate1 = day(31);
        g.defaulttab.clear();
    }

    void TearDown() override
    {
        boards.clear();
        framework::setPrompter(nullptr);
        framework::app().database = nullptr;
    }

    QSqlQuery run(const QString &sql, const QVariantList &params = {})
    {
        return store::sql::exec(db->connection(), sql, params);
    }
    QVariant scalar(const QString &sql, const QVariantList &params = {})
    {
        QSqlQuery q = run(sql, params);
        return q.next() ? q.value(0) : QVariant();
    }
    int nextCode(const QString &table)
    {
        return scalar(QStringLiteral("SELECT coalesce(max(code), 0) + 1 FROM %1").arg(table)).toInt();
    }

    int executor(const QString &name)
    {
        const int code = nextCode(QStringLiteral("executors"));
        run(QStringLiteral("INSERT INTO executors (code, name) VALUES (?, ?)"), {code, name});
        return code;
    }
    int procedure(
        const QString &name, int peoples = 1, int nomoney = -1, const QString &frequency = QStringLiteral("неважно"))
    {
        const int code = nextCode(QStringLiteral("procedures"));
        run(QStringLiteral("INSERT INTO procedures (code, name, frequency, peoples, nomoney) VALUES (?, ?, ?, ?, ?)"),
            {code, name, frequency, peoples, nomoney});
        return code;
    }
    void pair(int exec, int proc) { run("INSERT INTO executors_procedures VALUES (?, ?)", {exec, proc}); }
    void slot(int exec, int proc, const QString &time, int length, const QDate &from)
    {
        run("INSERT INTO graphics VALUES (?, ?, ?, ?, ?)",
            {exec, proc, time, length, board::BoardDays::storedDay(from)});
    }
    int patient(const QString &name, const QDateTime &begin = QDateTime(day(1, 1), QTime(0, 0)),
        const QDateTime &end = QDateTime(day(31, 12), QTime(23, 59)),
        const QString &passtype = QStringLiteral("коммерческая"))
    {
        const int code = nextCode(QStringLiteral("patients"));
        run(QStringLiteral("INSERT INTO patients VALUES (?, ?, ?, ?, ?)"),
            {code, name, begin.toString("yyyy-MM-dd HH:mm:ss"), end.toString("yyyy-MM-dd HH:mm:ss"), passtype});
        return code;
    }
    void prescribe(int pat, int proc, int count = 0, const QString &frequency = QStringLiteral("неважно"))
    {
        run("INSERT INTO patients_procedures VALUES (?, ?, ?, ?)", {pat, proc, count, frequency});
    }
    void book(const QDate &d, const QString &time, int proc, int exec, int pat, int length = 30, bool money = false)
    {
        run("INSERT INTO schedule VALUES (?, ?, ?, ?, ?, ?)",
            {board::BoardDays::storedAt(d, time), proc, exec, pat, length, money ? 1 : 0});
    }
    int bookings(const QString &where = QStringLiteral("1"), const QVariantList &params = {})
    {
        return scalar(QStringLiteral("SELECT count(*) FROM schedule WHERE ") + where, params).toInt();
    }
    QStringList bookedDays(int pat, int proc)
    {
        QStringList out;
        QSqlQuery q = run("SELECT dt FROM schedule WHERE patcode = ? AND proccode = ? ORDER BY dt", {pat, proc});
        while (q.next())
            out << q.value(0).toString();
        return out;
    }

    board::frmschedule *open(std::optional<int> patcode = std::nullopt, QSize size = {1000, 600})
    {
        auto form = std::make_unique<board::frmschedule>(patcode);
        form->resize(size);
        form->load();
        form->show();
        form->buildAllPages();
        boards.push_back(std::move(form));
        return boards.back().get();
    }

    // The point of the form at the middle of a cell, by the hit-test's own numbers.
    static QPoint cellPoint(board::frmschedule *b, int column, int row)
    {
        board::mysbcontmain *grid = b->setka(b->pgfexecproc()->activePage());
        const int x = board::Geometry::GridLeftInForm + grid->clientLeft() + 40 * (column - 1) + 20;
        const int y = board::Geometry::HeaderHeight + b->pgfexecproc()->Height() - b->pgfexecproc()->PageHeight()
            + grid->clientTop() + 20 * (row - 1) + 10;
        return {x, y};
    }

    // Presses a mouse button on whatever lies at the cell's point of the form, as a person would.
    static void click(board::frmschedule *b, int column, int row, Qt::MouseButton button = Qt::LeftButton,
        Qt::KeyboardModifiers keys = Qt::NoModifier)
    {
        const QPoint at = cellPoint(b, column, row);
        QWidget *target = b->childAt(at);
        ASSERT_NE(target, nullptr);
        ASSERT_EQ(target->objectName(), QStringLiteral("myshape")) << "the overlay lies under every cell";
        QTest::mouseClick(target, button, keys, target->mapFrom(b, at));
    }

    static int count(board::frmschedule *b, int page, int column, int row)
    {
        const QModelIndex i = b->setka(page)->model()->index(row - 1, column - 1);
        return i.data().toInt();
    }
    static QColor colour(board::frmschedule *b, int page, int column, int row)
    {
        return b->setka(page)->model()->index(row - 1, column - 1).data(Qt::BackgroundRole).value<QColor>();
    }

    QTemporaryDir dir;
    std::unique_ptr<store::Database> db;
    Prompts prompts;
    std::vector<std::unique_ptr<board::frmschedule>> boards;
};

} // namespace boardtest
