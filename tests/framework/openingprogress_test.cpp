// The progress dialog of a long opening: hidden while the work is quick, up and painted once it lasts, gone after.
#include "framework/openingprogress.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QThread>

namespace {

// Checks when the progress dialog appears, how it counts and when it goes. The tests look for it
// from outside, scanning the visible top-level windows, because OpeningProgress gives them no
// pointer. Its lifetime is a scope: once the object is destroyed, no dialog may be left. The delay
// set by one test would carry over to the next, so the fixture puts 500 ms back.
QProgressDialog *shownProgress()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *d = qobject_cast<QProgressDialog *>(w); d && d->isVisible())
            return d;
    }
    return nullptr;
}

class OpeningProgressTest : public ::testing::Test
{
protected:
    void TearDown() override { framework::OpeningProgress::setDelayMs(500); }
};

} // namespace

TEST_F(OpeningProgressTest, AQuickOpeningNeverShowsTheDialog)
{
    bool seen = false;
    {
        framework::OpeningProgress progress(QStringLiteral("Открытие..."), 20);
        for (int i = 0; i < 20; ++i) {
            progress.advance();
            seen = seen || shownProgress();
        }
    }
    EXPECT_FALSE(seen);
    EXPECT_EQ(shownProgress(), nullptr);
}

TEST_F(OpeningProgressTest, ALongOpeningShowsItsLabelAndStepsWithoutCancelAndClosesAtTheEnd)
{
    QProgressDialog *seen = nullptr;
    int valueWhenSeen = -1;
    {
        framework::OpeningProgress progress(QStringLiteral("Построение..."), 12);
        for (int i = 0; i < 12; ++i) {
            // Twelve steps of 100 ms pass the half-second delay at about the fifth, leaving
            // several steps to watch the visible dialog.
            QThread::msleep(100);
            progress.advance();
            // Searches until the dialog is first found, and notes the value it had at that moment.
            if (!seen && (seen = shownProgress()))
                valueWhenSeen = seen->value();
            if (seen) {
                EXPECT_EQ(seen->value(), i + 1);
                EXPECT_EQ(seen->maximum(), 12);
            }
        }
        ASSERT_NE(seen, nullptr) << "1.2 s of work shows the dialog";
        EXPECT_LE(valueWhenSeen, 5) << "at the latest once half a second has passed";
        EXPECT_EQ(seen->findChild<QLabel *>()->text(), QStringLiteral("Построение..."));
        EXPECT_EQ(seen->findChild<QPushButton *>(), nullptr) << "an opening is not cancelled half-way";
        EXPECT_TRUE(seen->isModal());
    }
    EXPECT_EQ(shownProgress(), nullptr);
}

TEST_F(OpeningProgressTest, AGrownTotalKeepsTheBarBelowItsEnd)
{
    framework::OpeningProgress::setDelayMs(0);
    framework::OpeningProgress progress(QStringLiteral("Открытие..."), 2);
    progress.advance();
    // The total grows after one of two steps; three more then give 1 + 3 = 4 of 10.
    progress.setSteps(10);
    progress.advance(3);
    QProgressDialog *d = shownProgress();
    ASSERT_NE(d, nullptr) << "with no delay the first step shows it";
    EXPECT_EQ(d->value(), 4);
    EXPECT_EQ(d->maximum(), 10);
    // 4 + 20 would be 24, so the value has to stop at 10.
    progress.advance(20);
    EXPECT_EQ(d->value(), 10) << "no step past the end";
    EXPECT_TRUE(d->isVisible()) << "the dialog stays until the opening is over";
}
