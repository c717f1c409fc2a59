// A long opening of the board is shown by Qt's progress dialog, and the board comes out whole all the same.
#include "boardfixture.h"
#include "framework/openingprogress.h"

#include <QLabel>
#include <QProgressDialog>
#include <QTimer>

using namespace boardtest;

namespace {

class Opening : public BoardTest
{
protected:
    explicit Opening(const support::Engine &engine = support::sqlite()) : BoardTest(engine) { }
    void SetUp() override
    {
        BoardTest::SetUp();
        const int massage = procedure("Массаж", 3);
        for (const char *name : {"Петрова Анна", "Иванов Пётр"}) {
            const int e = executor(name);
            pair(e, massage);
            slot(e, massage, "09:00", 30, day(1, 1));
            slot(e, massage, "10:00", 30, day(1, 1));
        }
        clinic::Globals &g = clinic::globals();
        g.statdate1 = g.statdate0.addDays(729); // two years
    }
    void TearDown() override
    {
        framework::OpeningProgress::setDelayMs(500);
        BoardTest::TearDown();
    }

    // The visible progress dialog, if any, with its label.
    static QString progressShown()
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *d = qobject_cast<QProgressDialog *>(w); d && d->isVisible())
                return d->findChild<QLabel *>()->text();
        }
        return {};
    }
};

// On every engine of the store: what the board reads from the database and writes to it.
class OpeningOnEngines : public Opening, public ::testing::WithParamInterface<support::Engine>
{
protected:
    OpeningOnEngines() : Opening(GetParam()) { }
};

INSTANTIATE_TEST_SUITE_P(Board, OpeningOnEngines, ::testing::ValuesIn(support::storeEngines()), support::engineName);

} // namespace

TEST_P(OpeningOnEngines, ALongOpeningShowsItsProgressWhileLoadingAndNothingAfter)
{
    framework::OpeningProgress::setDelayMs(0); // every opening counts as long
    QStringList seen;
    // The events that the dialog lets through while the board loads come here.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] { seen << progressShown(); });
    watch.start(0);
    board::frmschedule *b = open();
    watch.stop();
    EXPECT_TRUE(seen.contains(QStringLiteral("Построение расписания процедур..."))) << seen.join('|').toStdString();
    EXPECT_EQ(progressShown(), QString()) << "gone once the board is open";
    ASSERT_EQ(b->pageCount(), 2);
    EXPECT_EQ(b->setka(1)->model()->columnCount(), 730 + 1) << "every day of the period and the slot's time";
    EXPECT_EQ(b->setka(2)->model()->rowCount(), 2);
}

TEST_P(OpeningOnEngines, AQuickOpeningShowsNoProgress)
{
    clinic::globals().statdate1 = clinic::globals().statdate0.addDays(6);
    QStringList seen;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] { seen << progressShown(); });
    watch.start(0);
    open();
    watch.stop();
    seen.removeAll(QString());
    EXPECT_TRUE(seen.isEmpty()) << seen.join('|').toStdString();
}
