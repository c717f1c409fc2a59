// The month dialog `dates` in its three modes and the doctor dialog `frmselectdoctor`.
#include "forms/dates.h"
#include "forms/frmselectdoctor.h"
#include "formsfixture.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

namespace formstest {
namespace {

// Moves the shown month as a person does, with the arrows of the calendar's top bar.
void stepMonths(QCalendarWidget *calendar, int months)
{
    // These are the object names Qt gives to the arrow buttons in the calendar's navigation bar.
    const QString name = months < 0 ? QStringLiteral("qt_calendar_prevmonth") : QStringLiteral("qt_calendar_nextmonth");
    auto *arrow = calendar->findChild<QToolButton *>(name);
    // In a helper ASSERT leaves just the helper: the failure is recorded, but the calling test
    // goes on.
    ASSERT_NE(arrow, nullptr);
    for (int i = 0; i < std::abs(months); ++i)
        QTest::mouseClick(arrow, Qt::LeftButton);
}

class PickersTest : public FormsTest
{
};

// ---- dates ---------------------------------------------------------------------------------------------

struct PeriodCase
{
    const char *name;
    QDate today;
    int months; // arrow clicks, back when negative
    // Year times 100 plus month, so October 2012 is 201210.
    int period;
};

void PrintTo(const PeriodCase &c, std::ostream *os)
{
    *os << c.name;
}

class PeriodTest : public PickersTest, public ::testing::WithParamInterface<PeriodCase>
{
};

TEST_P(PeriodTest, OkWritesYearTimesHundredPlusMonth)
{
    const PeriodCase &c = GetParam();
    // -7 is no possible period, so a value that was not written cannot be mistaken for a result.
    int period = -7;
    int untouched = -7;
    forms::dates dialog(QStringLiteral("period"), nullptr, c.today);
    dialog.period = forms::Binding<int>::variable(period);
    // Bound although the "period" mode has no use for it: the -7 checked at the end shows that the
    // mode writes nothing but its own target.
    dialog.period0 = forms::Binding<int>::variable(untouched);
    // Bound to an expression that yields an empty date, so there is no variable behind it for the
    // dialog to write to.
    dialog.mydate = forms::Binding<QDate>::expression([] { return QDate(); });
    expectDialog([&](QDialog &d) {
        auto &dd = static_cast<forms::dates &>(d);
        EXPECT_EQ(dd.calendar1->selectedDate(), c.today); // today is selected at start
        stepMonths(dd.calendar1, c.months);
        // The arrows change the shown month; the selection has to follow, or OK would have no day
        // to take the month from.
        EXPECT_TRUE(dd.calendar1->selectedDate().isValid());
        QTest::mouseClick(dd.cmdOk, Qt::LeftButton);
        return d.result();
    });
    EXPECT_EQ(dialog.openModal(), int(QDialog::Accepted));
    EXPECT_EQ(period, c.period);
    EXPECT_EQ(untouched, -7);
}

// 31 March back two months ends in January although February has no 31st, giving 201301. November
// 2012 plus three crosses the year and gives 201302.
INSTANTIATE_TEST_SUITE_P(Months, PeriodTest,
    ::testing::Values(PeriodCase {"October2012", QDate(2012, 12, 15), -2, 201210},
        PeriodCase {"January", QDate(2013, 3, 31), -2, 201301},
        PeriodCase {"TodaysMonth", QDate(2012, 10, 1), 0, 201210},
        PeriodCase {"IntoTheNextYear", QDate(2012, 11, 30), 3, 201302}),
    [](const ::testing::TestParamInfo<PeriodCase> &info) { return std::string(info.param.name); });

// A day that the new month lacks is cut to its last day: 31 March becomes 29 February in the leap
// year 2012. The lost days do not return, so the next step gives 29 January and not the 31st.
TEST_F(PickersTest, AnotherMonthShownKeepsADaySelectedInIt)
{
    forms::dates dialog(QStringLiteral("mydate"), nullptr, QDate(2012, 3, 31));
    activate(&dialog);
    stepMonths(dialog.calendar1, -1);
    EXPECT_EQ(dialog.calendar1->selectedDate(), QDate(2012, 2, 29));
    stepMonths(dialog.calendar1, -1);
    EXPECT_EQ(dialog.calendar1->selectedDate(), QDate(2012, 1, 29));
}

TEST_F(PickersTest, EachModeHasItsCaptionAndItsCalendars)
{
    struct Case
    {
        QString mode;
        QString caption;
        // "Full" means the calendar shows its day grid; otherwise it is reduced to a height of 25,
        // as the check below measures.
        bool firstFull;
        bool secondShown;
        bool secondFull;
    };
    const QList<Case> cases = {
        {QStringLiteral("period"), QStringLiteral("Введите период"), false, false, false},
        {QStringLiteral("periods"), QStringLiteral("Введите начальный и конечный периоды"), false, true, false},
        {QStringLiteral("mydate"), QStringLiteral("Введите, на какую дату выдать информацию"), true, false, false},
        {QStringLiteral("other"), QStringLiteral("Заголовок"), true, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode.toStdString());
        forms::dates dialog(c.mode, nullptr, QDate(2012, 10, 10));
        // A mode that is none of the three known ones gets no caption, so the `caption` of that
        // case is not compared.
        if (c.mode == QLatin1String("other"))
            EXPECT_TRUE(dialog.windowTitle().isEmpty());
        else
            EXPECT_EQ(dialog.windowTitle(), c.caption);
        EXPECT_EQ(dialog.cmdOk->text(), QStringLiteral("ОК"));
        // The dialog must be shown before the checks below, since `isVisible` is false for a child
        // of a hidden window.
        activate(&dialog);
        EXPECT_TRUE(dialog.calendar1->isVisible());
        EXPECT_EQ(dialog.calendar1->height() == 25, !c.firstFull);
        EXPECT_EQ(dialog.calendar2->isVisible(), c.secondShown);
        // The height is compared just for a calendar that is shown.
        if (c.secondShown) {
            EXPECT_EQ(dialog.calendar2->height() == 25, !c.secondFull);
        }
        EXPECT_EQ(dialog.calendar2->selectedDate(), QDate(2012, 10, 10));
        dialog.hide();
    }
}

TEST_F(PickersTest, PeriodsWritesTheFirstAndTheLastMonth)
{
    int first = 0;
    int last = 0;
    forms::dates dialog(QStringLiteral("periods"), nullptr, QDate(2012, 6, 10));
    dialog.period0 = forms::Binding<int>::variable(first);
    dialog.period1 = forms::Binding<int>::variable(last);
    expectDialog([&](QDialog &d) {
        auto &dd = static_cast<forms::dates &>(d);
        // The two calendars move independently: June 2012 minus six months is December 2011,
        // 201112, and plus one month is July, 201207.
        stepMonths(dd.calendar1, -6);
        stepMonths(dd.calendar2, 1);
        QTest::mouseClick(dd.cmdOk, Qt::LeftButton);
        return d.result();
    });
    dialog.openModal();
    EXPECT_EQ(first, 201112);
    EXPECT_EQ(last, 201207);
}

TEST_F(PickersTest, MydateWritesTheDayPickedOnTheFullCalendar)
{
    QDate picked;
    forms::dates dialog(QStringLiteral("mydate"), nullptr, QDate(2012, 3, 5));
    dialog.mydate = forms::Binding<QDate>::variable(picked);
    expectDialog([&](QDialog &d) {
        auto &dd = static_cast<forms::dates &>(d);
        auto *grid = dd.calendar1->findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"));
        // Down moves one week, from 5 to 12 March, and Right one day more, to 13 March.
        QTest::keyClick(grid, Qt::Key_Down);
        QTest::keyClick(grid, Qt::Key_Right);
        QTest::mouseClick(dd.cmdOk, Qt::LeftButton);
        return d.result();
    });
    dialog.openModal();
    EXPECT_EQ(picked, QDate(2012, 3, 13));
}

TEST_F(PickersTest, ClosingWithoutOkWritesNothing)
{
    int period = 199901;
    forms::dates dialog(QStringLiteral("period"), nullptr, QDate(2012, 3, 5));
    dialog.period = forms::Binding<int>::variable(period);
    expectDialog([&](QDialog &d) {
        // The calendar is moved to May first, so an untouched variable shows that closing discards
        // a real change.
        stepMonths(static_cast<forms::dates &>(d).calendar1, 2);
        d.close();
        return d.result();
    });
    EXPECT_EQ(dialog.openModal(), int(QDialog::Rejected));
    EXPECT_EQ(period, 199901);
}

// ---- frmselectdoctor -----------------------------------------------------------------------------------

class SelectDoctorTest : public PickersTest
{
protected:
    void SetUp() override
    {
        PickersTest::SetUp();
        codes = addRows(clinic::table::doctors,
            {{QStringLiteral("Сидоров С.С.")}, {QStringLiteral("Алексеева А.А.")}, {QStringLiteral("Петров П.П.")}});
    }
    // In the order of insertion: `codes[0]` is Сидоров, who comes last in the alphabetical list,
    // so selecting by position instead of by code would show the wrong name.
    QList<qint64> codes;
};

TEST_F(SelectDoctorTest, ShowsTheDoctorOfTheCodeAmongNamesInAlphabeticalOrder)
{
    qint64 doctorcode = codes[0];
    forms::frmselectdoctor dialog(*db, forms::Binding<qint64>::variable(doctorcode));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Выберите доктора"));
    EXPECT_EQ(dialog.cmdOk->text(), QStringLiteral("ОК"));
    EXPECT_FALSE(dialog.cboDoctor->isEditable());
    QStringList names;
    for (int i = 0; i < dialog.cboDoctor->count(); ++i)
        names << dialog.cboDoctor->itemText(i);
    EXPECT_EQ(names,
        (QStringList {
            QStringLiteral("Алексеева А.А."), QStringLiteral("Петров П.П."), QStringLiteral("Сидоров С.С.")}));
    EXPECT_EQ(dialog.cboDoctor->currentText(), QStringLiteral("Сидоров С.С."));
}

TEST_F(SelectDoctorTest, NoDoctorOfTheCodeShowsNoName)
{
    // Matches none of the three doctors, so the list must stay without a selection and not fall
    // back to its first name.
    qint64 doctorcode = 999;
    forms::frmselectdoctor dialog(*db, forms::Binding<qint64>::variable(doctorcode));
    EXPECT_EQ(dialog.cboDoctor->currentIndex(), -1);
    EXPECT_TRUE(dialog.cboDoctor->currentText().isEmpty());
    expectDialog([](QDialog &d) {
        QTest::mouseClick(static_cast<forms::frmselectdoctor &>(d).cmdOk, Qt::LeftButton);
        return d.result();
    });
    dialog.openModal();
    // OK without a selection must keep the old code and not overwrite it with an empty one.
    EXPECT_EQ(doctorcode, 999);
}

TEST_F(SelectDoctorTest, PickingADoctorStoresItsCodeAndClosingWithoutAPickLeavesTheCode)
{
    qint64 doctorcode = codes[0];
    {
        forms::frmselectdoctor dialog(*db, forms::Binding<qint64>::variable(doctorcode));
        expectDialog([](QDialog &d) {
            auto &s = static_cast<forms::frmselectdoctor &>(d);
            s.cboDoctor->setFocus();
            // Home selects the first item of the sorted list; that doctor was inserted second,
            // hence `codes[1]` below.
            QTest::keyClick(s.cboDoctor, Qt::Key_Home); // the first name: Алексеева
            QTest::mouseClick(s.cmdOk, Qt::LeftButton);
            return d.result();
        });
        dialog.openModal();
    }
    EXPECT_EQ(doctorcode, codes[1]);

    // A second dialog on the same variable shows that the stored code leads back to the name just
    // picked.
    forms::frmselectdoctor again(*db, forms::Binding<qint64>::variable(doctorcode));
    EXPECT_EQ(again.cboDoctor->currentText(), QStringLiteral("Алексеева А.А."));
    expectDialog([](QDialog &d) {
        d.close();
        return d.result();
    });
    again.openModal();
    EXPECT_EQ(doctorcode, codes[1]);
}

} // namespace
} // namespace formstest
