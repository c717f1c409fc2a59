// The guest's itinerary sheet and the day picker that the board's printed day list asks with.
#include "board/daylist.h"
#include "board/frmschedule.h"
#include "board/pageframe.h"
#include "forms/calendar.h"
#include "forms/frmgrdprc.h"
#include "forms/itinerary.h"
#include "forms/registration.h"
#include "formsfixture.h"
#include "framework/appcontext.h"
#include "framework/printsheet.h"
#include "support/sheettext.h"

#include <QCalendarWidget>
#include <QFile>
#include <QPushButton>
#include <QTableView>
#include <QTextDocument>

using namespace formstest;

namespace {

// Checks the itinerary sheet built from the schedule table, first by calling itinerarySheet
// directly and then through the windows that print it. The shared SetUp fills executors,
// procedures and patients, and each test adds its own rows with book before building a sheet or
// loading a form. The direct tests pass a fixed start day, while the window tests book around the
// real current date. In those, dialog handlers are queued with expectDialog before the key press
// or click that opens the dialogs, and they copy the preview's text out for the checks that
// follow.
class ItineraryTest : public FormsTest
{
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        run("INSERT INTO executors VALUES (1, 'Петрова А. В.'), (2, 'Сидоров К. К.')");
        run("INSERT INTO procedures VALUES (1, 'Массаж', 'неважно', 2, -1), (2, 'Ванна', 'неважно', 0, -1)");
        // Patient 1 has both voucher dates and patient 2 has NULL in their place, so the heading
        // test can cover a sheet with the voucher line and one without it.
        run("INSERT INTO patients VALUES (1, 'Иванов Иван Иванович', '2026-12-20 00:00:00', '2027-01-09 23:59:00', "
            "'коммерческая'), (2, 'Петров П. П.', NULL, NULL, 'социальная')");
    }
    // The INSERT names no columns, so the bound values must stay in the table's column order. The
    // paid flag goes in as 1 or 0 in the last place.
    void book(const QString &at, int proc, int exec, int pat, int length, bool paid = false)
    {
        run("INSERT INTO schedule VALUES (?, ?, ?, ?, ?, ?)", {at, proc, exec, pat, length, paid ? 1 : 0});
    }
    // Fixed so that the weekday names in the expected texts hold: 22 December 2026 is a Tuesday,
    // 24 December a Thursday and 28 December a Monday.
    const QDate today {2026, 12, 22};
};

} // namespace

TEST_F(ItineraryTest, BookingsFromTodayOnGroupedByDayInTimeOrder)
{
    struct Case
    {
        const char *name;
        QList<std::tuple<QString, int, int, int, int, bool>>
            bookings; // at, procedure, executor, patient, minutes, paid
        QList<framework::SheetGroup> expected;
    };
    // In the second case the 10:00 booking goes in ahead of the 09:00 one, so insertion order
    // can't pass for time order. Patient 2's booking at the same 09:00 must not show up, and 25 to
    // 27 December yield no group.
    const QList<Case> cases = {
        {"bookings before today left out, today's from midnight kept",
            {{"2026-12-21 23:30:00", 1, 1, 1, 30, false}, {"2026-12-22 00:00:00", 2, 2, 1, 20, false},
                {"2026-12-22 08:00:00", 1, 1, 1, 30, true}},
            {{"Вторник, 22 декабря 2026",
                {{"00:00", "Ванна", "Сидоров К. К.", "20", ""}, {"08:00", "Массаж", "Петрова А. В.", "30", "да"}}}}},
        {"days grouped, a day with several procedures and executors, days without bookings left out",
            {{"2026-12-24 10:00:00", 2, 2, 1, 20, false}, {"2026-12-24 09:00:00", 1, 1, 1, 30, false},
                {"2026-12-28 11:30:00", 1, 1, 1, 45, true}, {"2026-12-24 09:00:00", 1, 1, 2, 30, false}},
            {{"Четверг, 24 декабря 2026",
                 {{"09:00", "Массаж", "Петрова А. В.", "30", ""}, {"10:00", "Ванна", "Сидоров К. К.", "20", ""}}},
                {"Понедельник, 28 декабря 2026", {{"11:30", "Массаж", "Петрова А. В.", "45", "да"}}}}},
        {"another guest's bookings only", {{"2026-12-23 09:00:00", 1, 1, 2, 30, false}}, {}},
        {"bookings only in the past", {{"2026-12-01 09:00:00", 1, 1, 1, 30, false}}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one database within the test, so rows left from the previous case would
        // appear in this one's sheet.
        run("DELETE FROM schedule");
        for (const auto &[at, proc, executor, pat, minutes, paid] : c.bookings)
            book(at, proc, executor, pat, minutes, paid);
        store::DataSession session(*db);
        const framework::Sheet sheet = forms::itinerarySheet(session, 1, today);
        EXPECT_EQ(support::describeGroups(sheet.groups), support::describeGroups(c.expected));
        EXPECT_EQ(sheet.isEmpty(), c.expected.isEmpty());
    }
}

TEST_F(ItineraryTest, HeadingNamesTheResortTheGuestAndTheVoucher)
{
    store::DataSession session(*db);
    framework::Sheet sheet = forms::itinerarySheet(session, 1, today);
    EXPECT_EQ(sheet.title, QStringLiteral("Медицинский отдел"));
    EXPECT_EQ(sheet.heading,
        QStringList({"Расписание процедур", "Пациент: Иванов Иван Иванович", "Путевка: с 20.12.2026 по 09.01.2027"}));
    EXPECT_EQ(sheet.pageSize, QPageSize::A5);

    // The sheet above was built before this file was written, so it shows the default title. The
    // same session then picks up the new one, taken from the first line only, with the surrounding
    // spaces trimmed.
    QFile heading(dir.filePath(QStringLiteral("heading.txt")));
    ASSERT_TRUE(heading.open(QIODevice::WriteOnly));
    heading.write("  Санаторий «Лесная поляна», медицинский отдел  \nвторая строка\n");
    heading.close();
    sheet = forms::itinerarySheet(session, 2, today);
    EXPECT_EQ(sheet.title, QStringLiteral("Санаторий «Лесная поляна», медицинский отдел"));
    EXPECT_EQ(sheet.heading, QStringList({"Расписание процедур", "Пациент: Петров П. П."})) << "no voucher stored";
}

TEST_F(ItineraryTest, GuestWithoutBookingsGetsASheetThatSaysSo)
{
    // A past booking rather than none at all: the guest has a row in the schedule, yet nothing
    // from today on.
    book("2026-12-01 09:00:00", 1, 1, 1, 30);
    store::DataSession session(*db);
    const QString text = framework::sheetDocument(forms::itinerarySheet(session, 1, today))->toPlainText();
    EXPECT_TRUE(text.contains("С сегодняшнего дня записей на процедуры нет.")) << text.toStdString();
    EXPECT_TRUE(text.contains("Пациент: Иванов Иван Иванович")) << text.toStdString();
    // The match is case-sensitive, so the lowercase word in the heading and in the notice doesn't
    // count; only a table's column caption would.
    EXPECT_FALSE(text.contains("Процедура")) << text.toStdString();
}

TEST_F(ItineraryTest, BoardDayListAsksForTheDayWithTheCalendarStartingToday)
{
    framework::FormRegistry registry;
    forms::registerForms(registry);
    clinic::Globals &g = clinic::globals();
    g.reset(QDate::currentDate());
    g.statdate0 = QDate::currentDate();
    // Today plus 13 makes a range of 14 days, which takes in tomorrow's booking.
    g.statdate1 = QDate::currentDate().addDays(13);
    const QDate tomorrow = QDate::currentDate().addDays(1);
    run("INSERT INTO executors_procedures VALUES (1, 1)");
    run("INSERT INTO graphics VALUES (1, 1, '09:00', 30, ?)",
        {QDate::currentDate().addDays(-30).toString(Qt::ISODate)});
    book(tomorrow.toString(Qt::ISODate) + " 09:00:00", 1, 1, 1, 30);

    board::frmschedule b;
    b.resize(1000, 600);
    b.load();
    activate(&b);
    ASSERT_EQ(b.pageCount(), 1);

    // Handlers are taken in the order they are queued: the day picker comes first, then the
    // preview.
    expectDialog([&](QDialog &d) {
        auto *c = qobject_cast<forms::calendar *>(&d);
        EXPECT_NE(c, nullptr);
        // EXPECT_NE doesn't leave the lambda, and ASSERT_NE can't be used where a value is
        // returned, so the null pointer is turned away by hand.
        if (!c)
            return int(QDialog::Rejected);
        EXPECT_EQ(c->monthCalendar()->selectedDate(), QDate::currentDate());
        // The key goes to the calendar's inner table, found by the object name Qt gives it. One
        // step right moves the selection from today to tomorrow.
        QTest::keyClick(
            c->monthCalendar()->findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview")), Qt::Key_Right);
        // The dialog is closed, not accepted, and its own result is passed on. The preview
        // expected for tomorrow shows that closing counts as choosing the selected day.
        d.close();
        return d.result();
    });
    QString previewed;
    expectDialog([&](QDialog &d) {
        auto *preview = qobject_cast<framework::SheetPreview *>(&d);
        EXPECT_NE(preview, nullptr);
        if (preview)
            previewed = preview->document().toPlainText();
        return int(QDialog::Rejected);
    });
    QTest::keyClick(&b, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(dialogsShown, 2);
    EXPECT_TRUE(previewed.contains(QStringLiteral("День: ") + framework::sheetDayText(tomorrow)))
        << previewed.toStdString();
    EXPECT_TRUE(previewed.contains("Иванов Иван Иванович")) << previewed.toStdString();
    // The picker is held outside this test's objects, so it is cleared here to keep it from
    // reaching later tests.
    board::setDayPicker({});
}

TEST_F(ItineraryTest, PrintInThePatientsBookingsListPreviewsTheItineraryByButtonAndByCtrlP)
{
    // Hides the fixture's fixed day, because the form is given only the patient's number and no
    // start date.
    const QDate today = QDate::currentDate();
    book(today.addDays(1).toString(Qt::ISODate) + " 09:00:00", 1, 1, 1, 30, true);
    // Yesterday's row uses the other procedure, so finding its name in the preview would mean a
    // past booking got in.
    book(today.addDays(-1).toString(Qt::ISODate) + " 09:00:00", 2, 2, 1, 20);
    forms::frmgrdprc form(1);
    form.load();
    activate(&form);
    for (int way = 0; way < 2; ++way) {
        SCOPED_TRACE(way == 0 ? "button" : "Ctrl+P");
        // Declared inside the loop so that the second way can't pass on text left by the first.
        QString previewed;
        QString title;
        expectDialog([&](QDialog &d) {
            auto *preview = qobject_cast<framework::SheetPreview *>(&d);
            EXPECT_NE(preview, nullptr);
            if (preview) {
                previewed = preview->document().toPlainText();
                title = preview->windowTitle();
            }
            return int(QDialog::Rejected);
        });
        if (way == 0)
            QTest::mouseClick(form.cmdPrint, Qt::LeftButton);
        else
            QTest::keyClick(form.grdSchedule, Qt::Key_P, Qt::ControlModifier);
        EXPECT_EQ(title, QStringLiteral("Расписание процедур пациента"));
        EXPECT_TRUE(previewed.contains("Пациент: Иванов Иван Иванович")) << previewed.toStdString();
        EXPECT_TRUE(previewed.contains(framework::sheetDayText(today.addDays(1)))) << previewed.toStdString();
        EXPECT_TRUE(previewed.contains("Массаж")) << previewed.toStdString();
        EXPECT_FALSE(previewed.contains("Ванна")) << "yesterday's booking is left out";
    }
    EXPECT_EQ(form.cmdPrint->text(), QStringLiteral("Печать"));
}

// Ticks changed in the list and not stored yet are printed as the window shows them, from the keyboard alone;
// what is stored stays as it was until the window closes.
TEST_F(ItineraryTest, PrintFromTheBookingsListShowsTheTicksNotSavedYet)
{
    const QDate tomorrow = QDate::currentDate().addDays(1);
    const QString day = tomorrow.toString(Qt::ISODate);
    book(day + " 09:00:00", 1, 1, 1, 30, false);
    book(day + " 10:00:00", 2, 2, 1, 20, true);
    forms::frmgrdprc form(1);
    // The form is a local variable; deleting itself on close would free memory that the scope
    // destroys anyway.
    form.setAttribute(Qt::WA_DeleteOnClose, false);
    form.load();
    activate(&form);
    QTableView *view = form.grdSchedule;
    view->setFocus(Qt::TabFocusReason);
    const int paid = forms::frmgrdprc::viewColumn(4);
    for (int row = 0; row < 2; ++row) {
        // Space acts on the current cell, so each row's paid cell is made current first. Row 0 is
        // the 09:00 massage and row 1 the 10:00 bath, which turns the flags shown from 0,1 into
        // 1,0.
        view->setCurrentIndex(view->model()->index(row, paid));
        QTest::keyClick(view, Qt::Key_Space); // the massage ticked, the bath cleared
    }

    QString previewed;
    expectDialog([&](QDialog &d) {
        if (auto *preview = qobject_cast<framework::SheetPreview *>(&d))
            previewed = preview->document().toPlainText();
        return int(QDialog::Rejected);
    });
    QTest::keyClick(view, Qt::Key_P, Qt::ControlModifier);
    // Stops here if no preview came up, since the check for absent text below would pass on an
    // empty string.
    ASSERT_EQ(dialogsShown, 1);
    // The sheet's table reads cell by cell: time, procedure, executor, minutes, the flag.
    const QString massage = QStringLiteral("09:00\nМассаж\nПетрова А. В.\n30\n");
    const QString bath = QStringLiteral("10:00\nВанна\nСидоров К. К.\n20\n");
    EXPECT_TRUE(previewed.contains(massage + QStringLiteral("да\n"))) << previewed.toStdString();
    EXPECT_TRUE(previewed.contains(bath)) << previewed.toStdString();
    // The check above would hold with or without the flag after the minutes, so its absence is
    // tested separately.
    EXPECT_FALSE(previewed.contains(bath + QStringLiteral("да"))) << previewed.toStdString();
    // Ordered by time, the stored flags still read 0,1 as booked; had the ticks been saved they
    // would read 1,0.
    EXPECT_EQ(scalar("SELECT group_concat(money, ',') FROM (SELECT money FROM schedule ORDER BY dt)").toString(),
        QStringLiteral("0,1"))
        << "nothing is stored before the window closes";
    EXPECT_TRUE(prompts.messages().empty());
}
