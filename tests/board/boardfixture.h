// Fixture of the board's tests: a fresh database with the nine tables, rows made in one call each, the
// global period, scripted prompts, and a board driven by clicks at the pixels the hit-test computes.
#pragma once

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
#include "store/codec.h"
#include "store/database.h"
#include "store/datasession.h"
#include "support/modeltesters.h"
#include "support/ninetables.h"
#include "support/rawsql.h"
#include "support/scriptedprompter.h"

#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QTest>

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

inline const QString Warn = QStringLiteral("Внимание!");

// Days used throughout: March 2012 starts on a Thursday.
inline QDate day(int d, int month = 3)
{
    return QDate(2012, month, d);
}

// The point of the form at the middle of a cell of the active page, by the hit-test's own numbers.
inline QPoint cellPoint(board::frmschedule *b, int column, int row)
{
    board::mysbcontmain *grid = b->setka(b->pgfexecproc()->activePage());
    const int x = board::Geometry::GridLeftInForm + grid->clientLeft() + 40 * (column - 1) + 20;
    const int y = board::Geometry::HeaderHeight + b->pgfexecproc()->Height() - b->pgfexecproc()->PageHeight()
        + grid->clientTop() + 20 * (row - 1) + 10;
    return {x, y};
}

class BoardTest : public support::NineTablesTest
{
protected:
    // The board's questions are answered OK unless a test scripts otherwise.
    BoardTest() : BoardTest(support::sqlite()) { }
    explicit BoardTest(const support::Engine &engine) : NineTablesTest(engine, QStringLiteral("virando.db"), 50)
    {
        prompts.acceptBeyondScript();
    }

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        framework::app().database = db.get();
        clinic::Globals &g = clinic::globals();
        g.reset(day(1));
        g.statdate0 = day(1);
        g.statdate1 = day(31);
        g.defaulttab.clear();
    }

    void TearDown() override
    {
        boards.clear();
        framework::app().database = nullptr;
    }

    // The messages shown, by text, title and buttons.
    std::vector<Shown> shown() const
    {
        std::vector<Shown> out;
        for (const support::Message &m : prompts.messages())
            out.push_back({m.text, m.title, m.buttons});
        return out;
    }

    int bookings(const QString &where = QStringLiteral("1 = 1"), const QVariantList &params = {})
    {
        return scalar(QStringLiteral("SELECT count(*) FROM schedule WHERE ") + where, params).toInt();
    }
    QStringList bookedDays(int pat, int proc)
    {
        QStringList out;
        support::SqlRows q = run("SELECT dt FROM schedule WHERE patcode = ? AND proccode = ? ORDER BY dt", {pat, proc});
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
        support::testEveryModel(form.get());
        boards.push_back(std::move(form));
        return boards.back().get();
    }

    static QPoint cellPoint(board::frmschedule *b, int column, int row) { return boardtest::cellPoint(b, column, row); }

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

    support::ScriptedPrompter prompts;
    std::vector<std::unique_ptr<board::frmschedule>> boards;
};

} // namespace boardtest
