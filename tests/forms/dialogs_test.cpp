// The day pickers `calendar` and `timecalendar`, and the working period dialog `frminput` that opens them.
#include "forms/calendar.h"
#include "forms/frminput.h"
#include "forms/registration.h"
#include "forms/timecalendar.h"
#include "formsfixture.h"
#include "framework/errlog.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTableView>

namespace formstest {
namespace {

// Reaches into Qt's own widget by the object name Qt gives the day table. The arrow keys have to
// go to that inner view, not to the calendar around it. Null when no child bears the name.
QTableView *dayGrid(QCalendarWidget *calendar)
{
    return calendar->findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"));
}

// Types into a spinner as a person does: select what it shows, type, leave with Enter.
void typeInto(QSpinBox *box, const QString &text)
{
    box->setFocus();
    // Without the selection the typed digits would be inserted into the number already shown
    // instead of replacing it.
    box->selectAll();
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Return);
}

// Gives each test the same working period, 05.03.2012 to 04.04.2012, in the globals that
// `frminput` edits by default. Tests read those globals back to see what a box or a picker has
// written.
class DialogsTest : public FormsTest
{
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        clinic::globals().statdate0 = QDate(2012, 3, 5);
        clinic::globals().statdate1 = QDate(2012, 4, 4);
    }

    std::unique_ptr<forms::frminput> openInput()
    {
        auto form = std::make_unique<forms::frminput>();
        // The unique_ptr owns the form. If Qt also deleted it on close, it would be destroyed
        // twice.
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        form->load();
        activate(form.get());
        return form;
    }
};

// ---- calendar ------------------------------------------------------------------------------------------

TEST_F(DialogsTest, CalendarOpensOnTheStartOfThePeriodAndClosedAtOnceWritesItBack)
{
    auto form = openInput();
    QColor formBackground = form->palette().color(QPalette::Window);
    // The answer is registered before the click, because the click returns only after the dialog
    // has been closed. The lambda runs while the dialog is open and does what the user would do.
    expectDialog([&](QDialog &dialog) {
        auto *c = qobject_cast<forms::calendar *>(&dialog);
        // ASSERT_NE cannot be used here: it leaves with a bare `return`, and this lambda returns
        // an int. Hence the soft check, followed by a return by hand.
        EXPECT_NE(c, nullptr);
        if (!c)
            return int(QDialog::Rejected);
        QCalendarWidget *month = c->monthCalendar();
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Календарь"));
        EXPECT_EQ(month->yearShown(), 2012);
        EXPECT_EQ(month->monthShown(), 3);
        EXPECT_EQ(month->selectedDate(), QDate(2012, 3, 5));
        EXPECT_EQ(month->firstDayOfWeek(), Qt::Monday);
        EXPECT_EQ(month->palette().color(QPalette::Window), formBackground);
        EXPECT_TRUE(month->isVisibleTo(&dialog));
        EXPECT_FALSE(dialog.windowFlags() & Qt::WindowMaximizeButtonHint);
        EXPECT_FALSE(dialog.windowFlags() & Qt::WindowMinimizeButtonHint);
        EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize()); // a fixed border
        const QPoint screenCentre = dialog.screen()->availableGeometry().center();
        // Centred on the screen, give or take the window's frame.
        EXPECT_NEAR(dialog.geometry().center().x(), screenCentre.x(), 4);
        EXPECT_NEAR(dialog.geometry().center().y(), screenCentre.y(), 4);
        // Someone changed the value meanwhile: closing must write what the calendar shows.
        clinic::globals().statdate0 = QDate(2000, 1, 1);
        dialog.close();
        return dialog.result();
    });
    QTest::mouseClick(form->cmdCalendar0, Qt::LeftButton);
    EXPECT_EQ(dialogsShown, 1);
    // No day was picked, so the 5th can only come from the close itself, which overwrote the date
    // of 2000 put there while the dialog was open.
    EXPECT_EQ(clinic::globals().statdate0, QDate(2012, 3, 5));
    EXPECT_EQ(form->txtDate0->text(), QStringLiteral("05.03.2012"));
}

// Right moves one day and Down one week: 05.03 becomes 06.03, then 13.03. Esc normally rejects a
// QDialog, so the test makes sure that the picked day is written on that way out as well.
TEST_F(DialogsTest, CalendarWritesTheDayPickedWithTheKeysWhateverWayItIsClosed)
{
    auto form = openInput();
    expectDialog([&](QDialog &dialog) {
        auto *c = static_cast<forms::calendar *>(&dialog);
        QTableView *grid = dayGrid(c->monthCalendar());
        EXPECT_NE(grid, nullptr);
        QTest::keyClick(grid, Qt::Key_Right); // 06.03.2012
        QTest::keyClick(grid, Qt::Key_Down); // 13.03.2012
        QTest::keyClick(&dialog, Qt::Key_Escape); // no cancel: Esc closes and writes too
        return dialog.result();
    });
    QTest::mouseClick(form->cmdCalendar0, Qt::LeftButton);
    EXPECT_EQ(clinic::globals().statdate0, QDate(2012, 3, 13));
    EXPECT_EQ(form->txtDate0->text(), QStringLiteral("13.03.2012"));
    EXPECT_EQ(clinic::globals().statdate1, QDate(2012, 4, 4)); // the other end is left alone
}

// One picked day goes to three targets of different kinds: a table field, a date-time variable and
// a date variable. The start comes from a fixed text, so it is a source only.
TEST_F(DialogsTest, CalendarWritesAFieldOfTheCurrentRowAndAVariableAtTheEndOfTheDay)
{
    addRows(clinic::table::patients_doctors, {{1, 7, QDate(2012, 1, 1)}, {2, 7, QDate(2012, 2, 2)}});
    store::DataSession session(*db);
    store::Cursor &rows = session.open(clinic::table::patients_doctors);
    rows.setBuffering(store::Buffering::OptimisticTable);
    rows.goTop();
    // Stands on the second row, so that a write to the current row can be told from a write to the
    // first.
    rows.skip(1);
    QDateTime endOfDay;
    // Both variables are declared before the dialog and so outlive it; the bindings made below
    // write straight into them.
    QDate day;

    forms::calendar dialog(forms::Binding<QString>::value(QStringLiteral("29.02.2012")));
    dialog.myd_column = forms::Binding<QDate>::field(rows, QStringLiteral("doctdate"));
    dialog.mydt_var = forms::Binding<QDateTime>::variable(endOfDay);
    dialog.myd_var = forms::Binding<QDate>::variable(day);
    expectDialog([](QDialog &d) {
        EXPECT_EQ(static_cast<forms::calendar &>(d).selectedDay(), QDate(2012, 2, 29)); // a text read as a day
        // 2012 is a leap year: one day after 29.02.2012 is 01.03.2012, so the step also crosses
        // the end of a month.
        QTest::keyClick(dayGrid(static_cast<forms::calendar &>(d).monthCalendar()), Qt::Key_Right);
        d.close();
        return d.result();
    });
    dialog.openFrom(nullptr);

    EXPECT_EQ(rows.value(QStringLiteral("doctdate")).toDate(), QDate(2012, 3, 1));
    // A day put into a date-time target gets the time 23:59:00, with the seconds at zero, not
    // 23:59:59.
    EXPECT_EQ(endOfDay, QDateTime(QDate(2012, 3, 1), QTime(23, 59, 0)));
    EXPECT_EQ(day, QDate(2012, 3, 1));
    rows.goTop();
    EXPECT_EQ(rows.value(QStringLiteral("doctdate")).toDate(), QDate(2012, 1, 1)); // only the current row
}

using BindingTest = support::NineTablesTest;

// The field's type and its name are both checked while the binding is made, so a mistake shows
// there and not at the first write. `begintime` holds a date-time: asking for it as a plain date
// throws, as does an unknown field, while the matching type passes.
TEST_F(BindingTest, AFieldOfAnotherTypeIsRefusedWhenTheBindingIsMade)
{
    store::DataSession session(*db);
    store::Cursor &patients = session.open(clinic::table::patients);
    EXPECT_THROW(forms::Binding<QDate>::field(patients, QStringLiteral("begintime")), store::Error);
    EXPECT_THROW(forms::Binding<QDate>::field(patients, QStringLiteral("nosuchfield")), store::Error);
    EXPECT_NO_THROW(forms::Binding<QDateTime>::field(patients, QStringLiteral("begintime")));
}

// ---- timecalendar --------------------------------------------------------------------------------------

TEST_F(DialogsTest, TimecalendarOnTheEndOfTodaySetToFiveMinutesPastNine)
{
    // Read once and used for the row and for the expected values, so a run across midnight still
    // compares the same day.
    const QDate today = QDate::currentDate();
    addRows(clinic::table::patients,
        {{QStringLiteral("Иванов"), QDateTime(today, QTime(0, 0)), QDateTime(today, QTime(23, 59, 0)),
            QStringLiteral("неважно")}});
    store::DataSession session(*db);
    store::Cursor &patients = session.open(clinic::table::patients);
    patients.setBuffering(store::Buffering::OptimisticTable);
    patients.goTop();

    QDateTime chosen;
    QDate day;
    // A text that no time could produce: if the dialog failed to write the variable, the checks
    // below would show it.
    QString time = QStringLiteral("untouched");
    QStringList order;
    // The start is read from `endtime` but the result goes to `begintime`. Source and targets are
    // independent of each other.
    forms::timecalendar dialog(forms::Binding<QDateTime>::field(patients, QStringLiteral("endtime")));
    dialog.mydt_column = forms::Binding<QDateTime>::field(patients, QStringLiteral("begintime"));
    dialog.mydt_var = forms::Binding<QDateTime>::variable(chosen);
    dialog.myd_var = forms::Binding<QDate>::variable(day);
    dialog.myt_var = forms::Binding<QString>::variable(time);
    // Reads `time` when it is run, not when it is set. The recorded text therefore proves that the
    // targets are written before the action is called.
    dialog.actionwithexit = [&] { order << QStringLiteral("action after ") + time; };

    expectDialog([&](QDialog &d) {
        auto &t = static_cast<forms::timecalendar &>(d);
        EXPECT_EQ(t.windowTitle(), QStringLiteral("Календарь"));
        EXPECT_EQ(t.selectedDay(), today);
        // The spinners start from the time part of `endtime`, 23:59:00.
        EXPECT_EQ(t.spnHours->value(), 23);
        EXPECT_EQ(t.spnMinutes->value(), 59);
        EXPECT_EQ(t.spnSeconds->value(), 0);
        typeInto(t.spnHours, QStringLiteral("9"));
        typeInto(t.spnMinutes, QStringLiteral("5"));
        typeInto(t.spnSeconds, QStringLiteral("0"));
        d.close();
        return d.result();
    });
    dialog.openFrom(nullptr);

    const QDateTime expected(today, QTime(9, 5, 0));
    // The day comes from the calendar and the time from the spinners: 00:00:00 in the row has
    // become 09:05:00 of the same day.
    EXPECT_EQ(patients.value(QStringLiteral("begintime")).toDateTime(), expected);
    EXPECT_EQ(chosen, expected);
    EXPECT_EQ(day, today);
    EXPECT_EQ(time, QStringLiteral(" 9: 5: 0"));
    // Blanks stand in for leading zeros, so the text stays eight characters wide whatever the
    // time.
    EXPECT_EQ(time.size(), 8);
    EXPECT_EQ(order, QStringList {QStringLiteral("action after  9: 5: 0")});
}

TEST_F(DialogsTest, TimecalendarSpinnersKeepTheirLimitsForTypingAndArrows)
{
    struct Case
    {
        const char *spinner;
        int maximum;
    };
    for (const Case &c : {Case {"spnHours", 23}, Case {"spnMinutes", 59}, Case {"spnSeconds", 59}}) {
        SCOPED_TRACE(c.spinner);
        // A fresh dialog for each spinner, starting at 10:20:30, so that none of the three stands
        // at a limit beforehand.
        forms::timecalendar dialog(forms::Binding<QString>::value(QStringLiteral("01.02.2012 10:20:30")));
        auto *box = dialog.findChild<QSpinBox *>(QString::fromLatin1(c.spinner));
        ASSERT_NE(box, nullptr);
        activate(&dialog);
        // One above the limit, 24 or 60. Only the bound is checked, not which of the typed digits
        // the spinner kept.
        typeInto(box, QString::number(c.maximum + 1));
        EXPECT_LE(box->value(), c.maximum);
        typeInto(box, QString::number(c.maximum));
        EXPECT_EQ(box->value(), c.maximum);
        // At the limit the arrow stays put: 23 does not wrap round to 0, and further down 0 does
        // not wrap round to the maximum.
        QTest::keyClick(box, Qt::Key_Up);
        EXPECT_EQ(box->value(), c.maximum);
        typeInto(box, QStringLiteral("0"));
        QTest::keyClick(box, Qt::Key_Down);
        EXPECT_EQ(box->value(), 0);
        typeInto(box, QStringLiteral("-1"));
        EXPECT_EQ(box->value(), 1); // the minus is refused
        dialog.hide();
    }
}

TEST(TimeTextTest, EachPartRightAlignedInTwoWithABlankBeforeASingleDigit)
{
    EXPECT_EQ(forms::timecalendar::timeText(9, 5, 0), QStringLiteral(" 9: 5: 0"));
    EXPECT_EQ(forms::timecalendar::timeText(23, 59, 10), QStringLiteral("23:59:10"));
    // Midnight's hour is a blank and a zero, and the two-digit minutes between two single digits
    // keep their width.
    EXPECT_EQ(forms::timecalendar::timeText(0, 10, 7), QStringLiteral(" 0:10: 7"));
}

// ---- frminput ------------------------------------------------------------------------------------------

TEST_F(DialogsTest, WorkingPeriodShowsItsCaptionLabelsAndThePeriod)
{
    auto form = openInput();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Введите начальную и конечную дату"));
    EXPECT_EQ(form->objectName(), QStringLiteral("frminput"));
    EXPECT_EQ(form->txtDate0->text(), QStringLiteral("05.03.2012"));
    EXPECT_EQ(form->txtDate1->text(), QStringLiteral("04.04.2012"));
    EXPECT_EQ(form->cmdCalendar0->text(), QStringLiteral("Календарь..."));
    EXPECT_EQ(form->cmdCalendar1->text(), QStringLiteral("Календарь..."));
    EXPECT_EQ(form->cmdOk->text(), QStringLiteral("OK"));
    // The captions are gathered from all the labels and looked up by text, so neither their order
    // nor further labels matter.
    QStringList labels;
    for (QLabel *l : form->findChildren<QLabel *>())
        labels << l->text();
    EXPECT_TRUE(labels.contains(QStringLiteral("Начальная дата:")));
    EXPECT_TRUE(labels.contains(QStringLiteral("Конечная дата:")));
}

TEST_F(DialogsTest, ADateBoxWritesItsValueWhenLeft)
{
    auto form = openInput();
    form->txtDate1->setFocus();
    form->txtDate1->selectAll();
    // The box's mask supplies the points: these eight digits read as 01.02.2012, the first of
    // February.
    QTest::keyClicks(form->txtDate1, QStringLiteral("01022012"));
    EXPECT_EQ(clinic::globals().statdate1, QDate(2012, 4, 4)); // not while typing
    QTest::keyClick(form->txtDate1, Qt::Key_Tab);
    EXPECT_FALSE(form->txtDate1->hasFocus());
    EXPECT_EQ(clinic::globals().statdate1, QDate(2012, 2, 1)); // an end before the start is accepted

    // Emptied and left: the end of the period is empty.
    form->txtDate1->setFocus();
    form->txtDate1->selectAll();
    QTest::keyClick(form->txtDate1, Qt::Key_Delete);
    QTest::keyClick(form->txtDate1, Qt::Key_Tab);
    // An emptied box writes a null QDate, not the former value; the start of the period is not
    // touched by it.
    EXPECT_FALSE(clinic::globals().statdate1.isValid());
    EXPECT_EQ(clinic::globals().statdate0, QDate(2012, 3, 5));
}

TEST_F(DialogsTest, ALetterOverADateIsRefusedAndThePeriodKept)
{
    // Pointers to members let one body run over both boxes, each time with a new form and an
    // emptied list of messages.
    for (QLineEdit *forms::frminput::*box : {&forms::frminput::txtDate0, &forms::frminput::txtDate1}) {
        prompts.clear();
        auto form = openInput();
        QLineEdit *date = form.get()->*box;
        const QString was = date->text();
        date->setFocus();
        date->selectAll();
        typeText(date, QStringLiteral("д"));
        // The refusal comes with the key itself, before the box is left, and the selected date is
        // not erased by the letter.
        EXPECT_EQ(prompts.texts(), QStringList {"Неверная дата. Введите ее как ДД.ММ.ГГГГ."});
        EXPECT_EQ(date->text(), was);
        QTest::keyClick(date, Qt::Key_Tab);
        EXPECT_EQ(clinic::globals().statdate0, QDate(2012, 3, 5));
        EXPECT_EQ(clinic::globals().statdate1, QDate(2012, 4, 4));
        // Leaving the box afterwards adds no second message, since it shows a valid date again.
        EXPECT_EQ(prompts.texts().size(), 1);
    }
}

TEST_F(DialogsTest, ClosingWithABoxStillBeingTypedInWritesNothing)
{
    // The boxes lose their focus while the dialog is being destroyed: nothing may answer that.
    for (QLineEdit *forms::frminput::*box : {&forms::frminput::txtDate0, &forms::frminput::txtDate1}) {
        auto form = openInput();
        (form.get()->*box)->setFocus();
        (form.get()->*box)->selectAll();
        // 31.02 without a year is no date. Had the box answered its loss of focus, there would be
        // a message to catch even if nothing was written.
        QTest::keyClicks(form.get()->*box, QStringLiteral("3102"));
        // Without the focus in the box its destruction would raise no loss of focus, and the test
        // would prove nothing.
        ASSERT_TRUE((form.get()->*box)->hasFocus());
        form.reset();
        EXPECT_EQ(clinic::globals().statdate0, QDate(2012, 3, 5));
        EXPECT_EQ(clinic::globals().statdate1, QDate(2012, 4, 4));
        EXPECT_TRUE(prompts.messages().empty()) << prompts.texts().join("\n").toStdString();
    }
}

TEST_F(DialogsTest, AValueThatCannotBeWrittenGoesToTheErrorHandlerFromTheBoxItself)
{
    // Bound to a field of a table without rows: there is no record to write the date into.
    store::DataSession session(*db);
    store::Cursor &timetable = session.open(QStringLiteral("graphics"));
    QDate end = QDate(2012, 4, 4);
    // The bindings given here replace the default ones to the globals. `end` is declared before
    // the form, so it is still there when the form goes.
    forms::frminput form(
        forms::Binding<QDate>::field(timetable, QStringLiteral("fromdate")), forms::Binding<QDate>::variable(end));
    form.setAttribute(Qt::WA_DeleteOnClose, false);
    form.load();
    activate(&form);
    // The handler is global to the process. The former one is put back before the first ASSERT,
    // which could otherwise leave the test with ErrLog still installed.
    framework::ErrorHandler previous = framework::setErrorHandler(&framework::ErrLog);
    form.txtDate0->setFocus();
    form.txtDate0->selectAll();
    QTest::keyClicks(form.txtDate0, QStringLiteral("01022012"));
    // Under the tests' plain application an error that left the handler would come out of the key here.
    QTest::keyClick(form.txtDate0, Qt::Key_Tab);
    framework::setErrorHandler(std::move(previous));
    ASSERT_EQ(prompts.messages().size(), 1u);
    // The text must name the table and the place of the failure: form, box and event, here
    // `frminput.txtDate0.LostFocus`.
    EXPECT_EQ(prompts.last().text,
        framework::errLogText(store::NoCurrentRecord, QStringLiteral("Нет текущей записи в таблице graphics."),
            QStringLiteral("graphics"), 0, QStringLiteral("frminput.txtDate0.LostFocus")));
    EXPECT_EQ(end, QDate(2012, 4, 4));
}

TEST_F(DialogsTest, ATextThatIsNoDayLeavesTheValueAndTheBoxShowsItAgain)
{
    auto form = openInput();
    // Three ways to be no date: a day that February lacks, a date without its year, and zeros for
    // day and month.
    for (const char *typed : {"31022012", "1203", "00002012"}) {
        SCOPED_TRACE(typed);
        form->txtDate1->setFocus();
        form->txtDate1->selectAll();
        QTest::keyClicks(form->txtDate1, QString::fromLatin1(typed));
        QTest::keyClick(form->txtDate1, Qt::Key_Tab);
        EXPECT_EQ(clinic::globals().statdate1, QDate(2012, 4, 4));
        EXPECT_EQ(form->txtDate1->text(), QStringLiteral("04.04.2012"));
        EXPECT_EQ(prompts.last(),
            (support::Message {QStringLiteral("Неверная дата. Введите ее как ДД.ММ.ГГГГ."), QStringLiteral("Внимание!"),
                framework::Buttons::Ok, framework::Icon::Warning}));
    }
    EXPECT_EQ(prompts.messages().size(), 3u);

    // With an empty end the box empties again, and its calendar does nothing.
    clinic::globals().statdate1 = QDate();
    // Changing the global alone does not alter the box; the form has to read its values again.
    form->refresh();
    form->txtDate1->setFocus();
    form->txtDate1->selectAll();
    QTest::keyClicks(form->txtDate1, QStringLiteral("3102"));
    EXPECT_EQ(form->txtDate1->text(), QStringLiteral("31.02."));
    // The press first takes the focus from the box, which refuses 31.02. with the fourth message
    // and returns to its empty value. The button then finds no date to start from and opens
    // nothing.
    QTest::mouseClick(form->cmdCalendar1, Qt::LeftButton);
    EXPECT_EQ(dialogsShown, 0);
    EXPECT_FALSE(clinic::globals().statdate1.isValid());
    // An empty date shows as the mask's two points, not as an empty text.
    EXPECT_EQ(form->txtDate1->text(), QStringLiteral(".."));
    EXPECT_EQ(prompts.messages().size(), 4u);
}

TEST_F(DialogsTest, TheEndCalendarDoesNothingWithAnEmptyEndAndTheStartCalendarStillWorks)
{
    clinic::globals().statdate1 = QDate();
    auto form = openInput();
    EXPECT_EQ(form->txtDate1->text(), QStringLiteral(".."));
    QTest::mouseClick(form->cmdCalendar1, Qt::LeftButton);
    EXPECT_EQ(dialogsShown, 0);
    EXPECT_FALSE(clinic::globals().statdate1.isValid());

    // Registered only now, so the one dialog counted below belongs to the start's button.
    expectDialog([](QDialog &d) {
        QTest::keyClick(dayGrid(static_cast<forms::calendar &>(d).monthCalendar()), Qt::Key_Left);
        d.close();
        return d.result();
    });
    QTest::mouseClick(form->cmdCalendar0, Qt::LeftButton);
    EXPECT_EQ(dialogsShown, 1);
    EXPECT_EQ(clinic::globals().statdate0, QDate(2012, 3, 4));
    EXPECT_FALSE(clinic::globals().statdate1.isValid());
}

TEST_F(DialogsTest, TheCalendarTakesWhatWasTypedInItsBoxBeforeTheButtonWasPressed)
{
    auto form = openInput();
    form->txtDate1->setFocus();
    form->txtDate1->selectAll();
    // The date is still uncommitted when the button is pressed. The box loses its focus first and
    // writes 15.05.2012, and only then does the calendar read its starting day; in the other order
    // it would open on 04.04.2012.
    QTest::keyClicks(form->txtDate1, QStringLiteral("15052012"));
    expectDialog([](QDialog &d) {
        EXPECT_EQ(static_cast<forms::calendar &>(d).selectedDay(), QDate(2012, 5, 15));
        d.close();
        return d.result();
    });
    QTest::mouseClick(form->cmdCalendar1, Qt::LeftButton);
    EXPECT_EQ(clinic::globals().statdate1, QDate(2012, 5, 15));
}

TEST_F(DialogsTest, OkClosesTheDialogAndLeavesThePeriodAsWritten)
{
    framework::FormRegistry registry;
    forms::registerForms(registry);
    // A QPointer turns null when the form is destroyed, so the test can watch a form it does not
    // own.
    QPointer<framework::kurform> form = registry.open(QStringLiteral("frminput"));
    ASSERT_FALSE(form.isNull());
    EXPECT_TRUE(framework::isFormOpen(QStringLiteral("frminput")));
    auto *input = static_cast<forms::frminput *>(form.data());
    QTest::mouseClick(input->cmdOk, Qt::LeftButton);
    // A form that deletes itself on close does so through a deferred event. No event loop runs
    // here to deliver it, so it is sent by hand before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
    EXPECT_FALSE(framework::isFormOpen(QStringLiteral("frminput")));
    EXPECT_EQ(clinic::globals().statdate0, QDate(2012, 3, 5));
    EXPECT_EQ(clinic::globals().statdate1, QDate(2012, 4, 4));
}

} // namespace
} // namespace formstest
