// The calendar of the patient's doctors form: it starts at the working date, waits for a date in the box, and
// what it writes is an edit of the form like any other, saved or reverted by the toolbar and dropped when the
// form closes; a calendar closed without a day chosen changes nothing.
#include "patdoctfixture.h"

#include <QItemSelectionModel>

namespace formstest {
namespace {

// ---- opening ------------------------------------------------------------------------------------------------

TEST_F(PatdoctTest, TheCalendarDoesNothingWhileTheBoxIsEmptyInEitherMode)
{
    addDoctorRows({{ivanov(), doctors.at(1), QDate()}});
    auto form = open(ivanov());
    click(form->cmdCalendar);
    click(form->Picbtns1->cmdEdit);
    click(form->cmdCalendar);
    EXPECT_EQ(dialogsShown, 0);
    EXPECT_FALSE(form->doctorRows().value(QStringLiteral("doctdate")).toDate().isValid());
    EXPECT_TRUE(prompts.messages().empty());
}

TEST_F(PatdoctTest, WhileEditingTheCalendarStartsAtTheWorkingDateAndWritesTheDayIntoTheRow)
{
    addDoctorRows({{ivanov(), doctors.at(1), QDate(2012, 3, 5)}});
    auto form = open(ivanov());
    click(form->Picbtns1->cmdEdit);
    expectCalendar([](const QDate &start) { EXPECT_EQ(start, Workday); }, 2);
    click(form->cmdCalendar);
    EXPECT_EQ(dialogsShown, 1);
    EXPECT_EQ(form->txtDate->text(), QStringLiteral("22.06.2012"));
    // Buffered until the save, as every edit is.
    EXPECT_EQ(stored(), (QList<DoctorRow> {{ivanov(), doctors.at(1), QDate(2012, 3, 5)}}));
    click(form->Picbtns1->cmdAdd);
    EXPECT_FALSE(form->Picbtns1->EditMode);
    EXPECT_EQ(stored(), (QList<DoctorRow> {{ivanov(), doctors.at(1), QDate(2012, 6, 22)}}));
    EXPECT_TRUE(prompts.messages().empty());
}

// ---- closed without a day chosen ------------------------------------------------------------------------

struct UnchosenCase
{
    const char *name;
    bool editing; // the form was editing when the calendar opened
    bool nextMonth; // the next month shown with the calendar's button first: no day chosen by that
    PatdoctTest::CloseBy by;
};

void PrintTo(const UnchosenCase &c, std::ostream *os)
{
    *os << c.name;
}

class UnchosenDayTest : public PatdoctTest, public ::testing::WithParamInterface<UnchosenCase>
{
};

// The calendar opens at the working date, not at the row's: closing it at once must not put that date in.
TEST_P(UnchosenDayTest, ACalendarClosedWithoutADayChosenChangesNothing)
{
    const UnchosenCase &c = GetParam();
    const QList<DoctorRow> before = {{ivanov(), doctors.at(1), QDate(2012, 2, 10)}};
    addDoctorRows(before);
    auto form = open(ivanov());
    if (c.editing)
        click(form->Picbtns1->cmdEdit);
    if (c.nextMonth) {
        expectDialog([](QDialog &d) {
            auto *next = d.findChild<QToolButton *>(QStringLiteral("qt_calendar_nextmonth"));
            EXPECT_NE(next, nullptr);
            if (next)
                click(next);
            EXPECT_EQ(static_cast<forms::calendar &>(d).monthCalendar()->monthShown(), 7);
            d.close();
            return d.result();
        });
    } else {
        expectCalendar([](const QDate &start) { EXPECT_EQ(start, Workday); }, 0, c.by);
    }
    click(form->cmdCalendar);
    EXPECT_EQ(dialogsShown, 1);
    EXPECT_EQ(form->txtDate->text(), QStringLiteral("10.02.2012"));
    EXPECT_EQ(form->Picbtns1->EditMode, c.editing);
    EXPECT_FALSE(form->doctorRows().hasPendingChanges());
    EXPECT_EQ(stored(), before);
    form->close();
    EXPECT_EQ(stored(), before);
    EXPECT_TRUE(prompts.messages().empty());
}

INSTANTIATE_TEST_SUITE_P(Ways, UnchosenDayTest,
    ::testing::Values(UnchosenCase {"ViewingCloseBox", false, false, PatdoctTest::CloseBy::Box},
        UnchosenCase {"ViewingEscape", false, false, PatdoctTest::CloseBy::Escape},
        UnchosenCase {"ViewingNextMonthCloseBox", false, true, PatdoctTest::CloseBy::Box},
        UnchosenCase {"EditingCloseBox", true, false, PatdoctTest::CloseBy::Box},
        UnchosenCase {"EditingEscape", true, false, PatdoctTest::CloseBy::Escape}),
    [](const ::testing::TestParamInfo<UnchosenCase> &info) { return std::string(info.param.name); });

// ---- a day picked while viewing -------------------------------------------------------------------------

// What the user does after picking a day while viewing.
enum class Then
{
    Save, // the toolbar's "Добавить / сохранить запись"
    Revert, // the toolbar's "Изменить / отменить изменения"
    CloseForm // the form's window closed
};

// Clicks the day selected in the day grid, as a person does with the mouse: that changes no selection.
void clickSelectedDay(const forms::calendar &c)
{
    QTableView *grid = PatdoctTest::dayGrid(c);
    ASSERT_NE(grid, nullptr);
    const QModelIndexList selected = grid->selectionModel()->selectedIndexes();
    ASSERT_EQ(selected.size(), 1);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(selected.constFirst()).center());
}

struct PickedCase
{
    const char *name;
    bool byMouse; // the working date, selected at the start, clicked; else the day before it chosen with the keys
    Then then;
    QDate stored; // the row's date stored afterwards
};

void PrintTo(const PickedCase &c, std::ostream *os)
{
    *os << c.name;
}

// Does what the user does after picking the day; returns the question that closing the form asks.
class PickedTest : public PatdoctTest
{
protected:
    QString finish(forms::frmpatdoct &form, Then then)
    {
        const QString asked = QStringLiteral("Не сохранены изменения в окне «%1». Сохранить их перед закрытием окна?")
                                  .arg(form.Caption());
        switch (then) {
        case Then::Save:
            click(form.Picbtns1->cmdAdd);
            break;
        case Then::Revert:
            click(form.Picbtns1->cmdEdit);
            break;
        case Then::CloseForm:
            // The edit is not dropped without a question: "Не сохранять" drops it.
            prompts.script({framework::Answer::Discard});
            form.close();
            break;
        }
        return asked;
    }
};

class PickedWhileViewingTest : public PickedTest, public ::testing::WithParamInterface<PickedCase>
{
};

TEST_P(PickedWhileViewingTest, ADayPickedWhileViewingBeginsEditingAndWaitsForTheSave)
{
    const PickedCase &c = GetParam();
    const QDate was(2012, 2, 10);
    addDoctorRows({{ivanov(), doctors.at(1), was}, {kuznetsova(), doctors.at(1), QDate(2012, 6, 4)}});
    auto form = open(ivanov());
    ASSERT_FALSE(form->Picbtns1->EditMode);
    if (c.byMouse) {
        expectDialog([](QDialog &d) {
            clickSelectedDay(static_cast<forms::calendar &>(d));
            d.close();
            return d.result();
        });
    } else {
        expectCalendar([](const QDate &start) { EXPECT_EQ(start, Workday); }, -1);
    }
    click(form->cmdCalendar);
    const QDate picked = c.byMouse ? Workday : Workday.addDays(-1);

    // The form edits the row as after the edit button: save and revert are the toolbar's to press.
    EXPECT_EQ(form->txtDate->text(), picked.toString(QStringLiteral("dd.MM.yyyy")));
    EXPECT_TRUE(form->Picbtns1->EditMode);
    EXPECT_FALSE(form->Picbtns1->AddMode);
    EXPECT_TRUE(form->Picbtns1->cmdAdd->isEnabled());
    EXPECT_TRUE(form->Picbtns1->cmdEdit->isEnabled());
    EXPECT_FALSE(form->Picbtns1->cmdNext->isEnabled());
    EXPECT_FALSE(form->Picbtns1->cmdFind->isEnabled());
    EXPECT_FALSE(form->Picbtns1->cmdExit->isEnabled());
    EXPECT_FALSE(form->txtDate->isReadOnly());
    EXPECT_TRUE(form->cboDoctor->isEnabled());
    EXPECT_EQ(stored().constFirst().doctdate, was) << "nothing stored before the save";

    const QString asked = finish(*form, c.then);
    EXPECT_EQ(stored(),
        (QList<DoctorRow> {{ivanov(), doctors.at(1), c.stored}, {kuznetsova(), doctors.at(1), QDate(2012, 6, 4)}}));
    if (c.then != Then::CloseForm) {
        EXPECT_FALSE(form->Picbtns1->EditMode);
        EXPECT_FALSE(form->doctorRows().hasPendingChanges());
        EXPECT_EQ(form->txtDate->text(), c.stored.toString(QStringLiteral("dd.MM.yyyy")));
    }
    EXPECT_EQ(prompts.texts(), c.then == Then::CloseForm ? QStringList {asked} : QStringList {});
}

INSTANTIATE_TEST_SUITE_P(Then, PickedWhileViewingTest,
    ::testing::Values(PickedCase {"KeysThenSaved", false, Then::Save, QDate(2012, 6, 19)},
        PickedCase {"KeysThenReverted", false, Then::Revert, QDate(2012, 2, 10)},
        PickedCase {"KeysThenFormClosed", false, Then::CloseForm, QDate(2012, 2, 10)},
        PickedCase {"ClickedThenSaved", true, Then::Save, QDate(2012, 6, 20)},
        PickedCase {"ClickedThenFormClosed", true, Then::CloseForm, QDate(2012, 2, 10)}),
    [](const ::testing::TestParamInfo<PickedCase> &info) { return std::string(info.param.name); });

// ---- another workstation changed the row meanwhile --------------------------------------------------------

struct ConflictCase
{
    const char *name;
    framework::Answer answer;
    QDate stored; // the row's date stored afterwards
};

void PrintTo(const ConflictCase &c, std::ostream *os)
{
    *os << c.name;
}

class PickedConflictTest : public PatdoctTest, public ::testing::WithParamInterface<ConflictCase>
{
};

TEST_P(PickedConflictTest, SavingADayPickedWhileViewingAsksBeforeOverwritingAnotherWorkstationsDate)
{
    const ConflictCase &c = GetParam();
    addDoctorRows({{ivanov(), doctors.at(1), QDate(2012, 2, 10)}});
    auto form = open(ivanov());
    expectCalendar([](const QDate &) {}, -1);
    click(form->cmdCalendar);
    ASSERT_TRUE(form->Picbtns1->EditMode);
    {
        const auto otherFile = otherWorkstation();
        store::DataSession other(*otherFile);
        store::Cursor &rows = other.open(clinic::table::patients_doctors);
        rows.setBuffering(store::Buffering::OptimisticTable);
        rows.goTop();
        rows.setValue(QStringLiteral("doctdate"), QDate(2012, 2, 15));
        ASSERT_TRUE(rows.commit().ok());
    }
    prompts.script({c.answer});
    click(form->Picbtns1->cmdAdd);
    ASSERT_EQ(prompts.messages().size(), 1u);
    EXPECT_EQ(prompts.last().text,
        QStringLiteral("Данные были изменены другим пользователем. Перезаписать эти изменения вашими?"));
    EXPECT_EQ(prompts.last().title, QStringLiteral("Внимание!"));
    EXPECT_EQ(stored(), (QList<DoctorRow> {{ivanov(), doctors.at(1), c.stored}}));
    EXPECT_FALSE(form->Picbtns1->EditMode);
    // Closing the form afterwards stores nothing more.
    form->close();
    EXPECT_EQ(stored(), (QList<DoctorRow> {{ivanov(), doctors.at(1), c.stored}}));
}

INSTANTIATE_TEST_SUITE_P(Answers, PickedConflictTest,
    ::testing::Values(ConflictCase {"Yes", framework::Answer::Yes, QDate(2012, 6, 19)},
        ConflictCase {"No", framework::Answer::No, QDate(2012, 2, 15)}),
    [](const ::testing::TestParamInfo<ConflictCase> &info) { return std::string(info.param.name); });

// ---- after the toolbar's find ---------------------------------------------------------------------------

struct FoundCase
{
    const char *name;
    Then then;
    QDate stored; // the date of the other patient's row picked on, stored afterwards
    QStringList rows; // what the form moves through afterwards, the find's rows still
};

void PrintTo(const FoundCase &c, std::ostream *os)
{
    *os << c.name;
}

class PickedAfterFindTest : public PickedTest, public ::testing::WithParamInterface<FoundCase>
{
};

TEST_P(PickedAfterFindTest, ADayPickedOnAFoundRowIsSavedOrDroppedInThatRowAlone)
{
    const FoundCase &c = GetParam();
    addDoctorRows({{ivanov(), doctors.at(2), QDate(2012, 6, 3)}, {kuznetsova(), doctors.at(0), QDate(2012, 6, 4)},
        {ivanov(), doctors.at(1), QDate(2012, 6, 2)}, {kuznetsova(), doctors.at(1), QDate(2012, 6, 5)}});
    auto form = open(ivanov());
    expectSearch(QStringLiteral("DOCTCODE"), QStringLiteral("равно"), QString::number(doctors.at(1)));
    click(form->Picbtns1->cmdFind);
    click(form->Picbtns1->cmdEnd); // the other patient's row of the doctor found
    ASSERT_EQ(form->txtDate->text(), QStringLiteral("05.06.2012"));

    expectCalendar([](const QDate &start) { EXPECT_EQ(start, Workday); }, 2);
    click(form->cmdCalendar);
    EXPECT_TRUE(form->Picbtns1->EditMode);
    EXPECT_EQ(form->txtDate->text(), QStringLiteral("22.06.2012"));

    const QString asked = finish(*form, c.then);
    EXPECT_EQ(stored(),
        (QList<DoctorRow> {{ivanov(), doctors.at(2), QDate(2012, 6, 3)},
            {kuznetsova(), doctors.at(0), QDate(2012, 6, 4)}, {ivanov(), doctors.at(1), QDate(2012, 6, 2)},
            {kuznetsova(), doctors.at(1), c.stored}}));
    if (c.then != Then::CloseForm) {
        // Still on the row picked on, among the rows found.
        EXPECT_EQ(form->txtDate->text(), c.stored.toString(QStringLiteral("dd.MM.yyyy")));
        EXPECT_EQ(walk(*form), c.rows);
    }
    EXPECT_EQ(prompts.texts(), c.then == Then::CloseForm ? QStringList {asked} : QStringList {});
}

INSTANTIATE_TEST_SUITE_P(Then, PickedAfterFindTest,
    ::testing::Values(FoundCase {"Saved", Then::Save, QDate(2012, 6, 22),
                          {QStringLiteral("Андреев Антон/02.06.2012"), QStringLiteral("Андреев Антон/22.06.2012")}},
        FoundCase {"Reverted", Then::Revert, QDate(2012, 6, 5),
            {QStringLiteral("Андреев Антон/02.06.2012"), QStringLiteral("Андреев Антон/05.06.2012")}},
        FoundCase {"FormClosed", Then::CloseForm, QDate(2012, 6, 5), {}}),
    [](const ::testing::TestParamInfo<FoundCase> &info) { return std::string(info.param.name); });

} // namespace
} // namespace formstest
