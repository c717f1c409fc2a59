// The wait for a freshly started spreadsheet application: its outcomes, its view and its tries, one body over a
// table of cases.
#include "reports/startwait.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

namespace {

using reports::StartWait;

struct WaitCase
{
    const char *name;
    int answerAt; // the try that answers; 0: none
    int failAt; // the try that fails for good; 0: none
    int cancelAt; // the try after which the view cancels; 0: never; -1: before the first try
    int timeoutMs;
    StartWait::Outcome outcome;
    int tries;
};

void PrintTo(const WaitCase &c, std::ostream *os)
{
    *os << c.name;
}

class StartWaitCases : public ::testing::TestWithParam<WaitCase>
{
protected:
    void TearDown() override { StartWait::setView({}); }
};

TEST_P(StartWaitCases, EndsAsItsTriesAndItsViewSay)
{
    const WaitCase &c = GetParam();
    int tries = 0;
    StartWait *current = nullptr;
    StartWait wait(
        [&] {
            ++tries;
            if (c.cancelAt == tries)
                QTimer::singleShot(0, current, &StartWait::cancel); // as the view's button does, from the loop
            if (c.answerAt == tries)
                return StartWait::Try::Answered;
            if (c.failAt == tries)
                return StartWait::Try::Failed;
            return StartWait::Try::NotYet;
        },
        c.timeoutMs, 0);
    current = &wait;
    int views = 0;
    bool finished = false;
    StartWait::setView([&](StartWait &w) {
        ++views;
        EXPECT_EQ(&w, &wait);
        QObject::connect(&w, &StartWait::finished, [&finished] { finished = true; });
        if (c.cancelAt == -1)
            w.cancel();
    });
    EXPECT_EQ(wait.run(), c.outcome);
    EXPECT_EQ(tries, c.tries);
    EXPECT_EQ(views, 1) << "the view is shown once for the wait";
    EXPECT_TRUE(finished) << "the view is told that the wait is over";
}

INSTANTIATE_TEST_SUITE_P(Outcomes, StartWaitCases,
    ::testing::Values(WaitCase {"AnswersAtOnce", 1, 0, 0, 60000, StartWait::Outcome::Answered, 1},
        WaitCase {"AnswersAtTheThirdTry", 3, 0, 0, 60000, StartWait::Outcome::Answered, 3},
        WaitCase {"FailsForGood", 0, 2, 0, 60000, StartWait::Outcome::Failed, 2},
        WaitCase {"CanceledBetweenTries", 0, 0, 2, 60000, StartWait::Outcome::Canceled, 2},
        WaitCase {"CanceledBeforeAnyTry", 0, 0, -1, 60000, StartWait::Outcome::Canceled, 0},
        WaitCase {"NoTimeLeft", 0, 0, 0, 0, StartWait::Outcome::TimedOut, 0}),
    [](const ::testing::TestParamInfo<WaitCase> &info) { return std::string(info.param.name); });

} // namespace
