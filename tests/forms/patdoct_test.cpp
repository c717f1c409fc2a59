// The patient's doctors form `frmpatdoct`: the patient's rows in the doctors' order, the date that the working
// date fills, the new row of the form's patient, find that replaces the patient's filter, and another
// workstation changing the rows underneath. Its calendar is tried in patdoct_calendar_test.cpp.
#include "framework/searchclass.h"
#include "framework/searchform.h"
#include "patdoctfixture.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace formstest {
namespace {

// The rows are stored with the doctors at indexes 2, 0, 1 and a row of the other patient in
// between, so neither storage order nor a missing filter could give the expected walk of 0, 1, 2.
// The names would sort differently again, with Андреев Антон first, which tells order by code from
// order by name.
TEST_F(PatdoctTest, ShowsOnlyThePatientsRowsInTheOrderOfTheDoctorsCodes)
{
    addDoctorRows({{ivanov(), doctors.at(2), QDate(2012, 6, 3)}, {kuznetsova(), doctors.at(0), QDate(2012, 6, 4)},
        {ivanov(), doctors.at(0), QDate(2012, 6, 1)}, {ivanov(), doctors.at(1), QDate(2012, 6, 2)}});
    auto form = open(ivanov());

    // The fixture stores this name with two spaces at each end; the caption must show it trimmed.
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Доктора для пациентов * Иванов Иван"));
    EXPECT_TRUE(form->isModal);
    EXPECT_EQ(form->Tag, QString::number(ivanov()));
    EXPECT_EQ(form->lblDoctor->text(), QStringLiteral("Доктор"));
    EXPECT_EQ(form->lblDate->text(), QStringLiteral("С даты"));
    EXPECT_EQ(form->cmdCalendar->text(), QStringLiteral("Календарь..."));
    EXPECT_TRUE(form->Picbtns1->usercontrolmode);

    // The list: names in alphabetical order, each with its code; no text of one's own.
    QStringList names;
    for (int i = 0; i < form->cboDoctor->count(); ++i) {
        names << form->cboDoctor->itemText(i);
        // The inner list repeats the order in which the fixture adds the doctors, so a name's
        // position there is also its index in `doctors`: Андреев Антон is at 1 and must carry
        // doctors.at(1). If the fixture's order changes, this list must change with it. A name not
        // in the list would give -1, which is no valid index for at().
        EXPECT_EQ(form->cboDoctor->itemData(i).toLongLong(),
            doctors.at(QStringList(
                {QStringLiteral("Сидоров Семен"), QStringLiteral("Андреев Антон"), QStringLiteral("Петров Павел")})
                           .indexOf(form->cboDoctor->itemText(i))));
    }
    EXPECT_EQ(names,
        (QStringList {
            QStringLiteral("Андреев Антон"), QStringLiteral("Петров Павел"), QStringLiteral("Сидоров Семен")}));
    EXPECT_FALSE(form->cboDoctor->isEditable());

    // The first of the patient's rows is current; the rows follow the doctors' codes.
    EXPECT_EQ(form->cboDoctor->currentText(), QStringLiteral("Сидоров Семен"));
    EXPECT_EQ(walk(*form),
        (QStringList {QStringLiteral("Сидоров Семен/01.06.2012"), QStringLiteral("Андреев Антон/02.06.2012"),
            QStringLiteral("Петров Павел/03.06.2012")}));

    // Viewing: nothing can be changed; editing: the list and the box can.
    EXPECT_FALSE(form->cboDoctor->isEnabled());
    EXPECT_TRUE(form->txtDate->isReadOnly());
    click(form->Picbtns1->cmdEdit);
    EXPECT_TRUE(form->cboDoctor->isEnabled());
    EXPECT_FALSE(form->txtDate->isReadOnly());
    EXPECT_TRUE(prompts.messages().empty());
}

// A full name of fifty letters still leaves the caption whole in a title bar, not cut in its middle.
TEST_F(PatdoctTest, TheWindowIsWideEnoughForTheCaptionOfALongName)
{
    // The literal has 52 characters, so left(50) drops the last two and leaves a name of exactly
    // fifty.
    const QString name = QStringLiteral("Константинопольская Александра Вячеславовна-Ивановна").left(50);
    const qint64 code = addRows(clinic::table::patients,
        {{name, QDateTime(QDate(2012, 6, 1), QTime(0, 0)), QDateTime(QDate(2012, 6, 20), QTime(23, 59)),
            QStringLiteral("социальная")}})
                            .constFirst();
    QWidget opener;
    opener.resize(700, 500);
    opener.show();
    // This goes through the form's own static open() with an opener window, not through the
    // fixture's helper, which turns WA_DeleteOnClose off. The QPointer becomes null if the form is
    // deleted, so it can't dangle.
    QPointer<frmpatdoct> form = frmpatdoct::open(code, &opener);
    ASSERT_FALSE(form.isNull());
    QFont bold = form->font();
    bold.setBold(true);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Доктора для пациентов * ") + name);
    // The text is measured in bold, which asks for at least as much room as the form's regular
    // font normally would; the 100 pixels come on top of the text itself.
    EXPECT_GT(form->width(), QFontMetrics(bold).horizontalAdvance(form->windowTitle()) + 100);
    form->close();
    // A deferred deletion waits for an event loop, and none runs here after close(). Sending the
    // events by hand carries out a deletion that closing has scheduled while `opener` still
    // exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The table isn't empty: it holds a row of the other patient. An empty form therefore shows that
// the filter works, not just that there was nothing to read.
TEST_F(PatdoctTest, APatientWithoutDoctorsShowsNothingAndCanOnlyAdd)
{
    addDoctorRows({{kuznetsova(), doctors.at(0), QDate(2012, 6, 4)}});
    auto form = open(ivanov());
    EXPECT_EQ(form->cboDoctor->currentIndex(), -1);
    // An empty date box still holds the two separating dots, so they are removed before the text
    // is tested for being empty.
    EXPECT_TRUE(form->txtDate->text().remove(QLatin1Char('.')).trimmed().isEmpty());
    EXPECT_FALSE(form->Picbtns1->cmdNext->isEnabled());
    EXPECT_FALSE(form->Picbtns1->cmdEdit->isEnabled());
    EXPECT_FALSE(form->Picbtns1->cmdDelete->isEnabled());
    EXPECT_TRUE(form->Picbtns1->cmdAdd->isEnabled());
    // Entering the box or pressing the calendar with no row does nothing.
    clickInto(form->txtDate);
    click(form->cmdCalendar);
    EXPECT_EQ(dialogsShown, 0);
    EXPECT_TRUE(prompts.messages().empty());
}

// ---- entering "С даты" ----------------------------------------------------------------------------------

struct EnterCase
{
    const char *name;
    // When adding, the box shows the new row and not this one: the case stores 2 June, yet the box
    // must end up with 20 June, the working date.
    QDate stored; // the row's date before the box is entered
    enum Mode
    {
        Viewing,
        Editing,
        Adding
    } mode;
    // An empty date reads as ".." here, the separators alone.
    QString shown; // what the box holds after it was entered
};

// GoogleTest finds this overload by the argument's type and uses it in failure messages; without
// it the parameter would be printed as raw bytes.
void PrintTo(const EnterCase &c, std::ostream *os)
{
    *os << c.name;
}

class EnterDateTest : public PatdoctTest, public ::testing::WithParamInterface<EnterCase>
{
};

TEST_P(EnterDateTest, TheWorkingDateFillsOnlyAnEmptyBoxAndOnlyWhileEditing)
{
    const EnterCase &c = GetParam();
    addDoctorRows({{ivanov(), doctors.at(1), c.stored}});
    auto form = open(ivanov());
    if (c.mode == EnterCase::Editing)
        click(form->Picbtns1->cmdEdit);
    if (c.mode == EnterCase::Adding)
        click(form->Picbtns1->cmdAdd);
    // EditMode is one flag for both changing a row and adding one, so just the viewing case
    // expects false.
    ASSERT_EQ(form->Picbtns1->EditMode, c.mode != EnterCase::Viewing);
    // If the box already had the focus, the click wouldn't count as entering it and the check
    // below would prove nothing.
    ASSERT_FALSE(form->txtDate->hasFocus());

    clickInto(form->txtDate);
    ASSERT_TRUE(form->txtDate->hasFocus());
    EXPECT_EQ(form->txtDate->text(), c.shown);
    // The box shows what the row holds.
    const QDate expected = c.shown == QStringLiteral("..") ? QDate() : QDate::fromString(c.shown, "dd.MM.yyyy");
    // Nothing has been saved at this point, so this reads the form's own cursor: the date must
    // have reached the row's field and not just the box. For ".." the expected value is a null
    // QDate, which is also what an empty field converts to.
    EXPECT_EQ(form->doctorRows().value(QStringLiteral("doctdate")).toDate(), expected);

    EXPECT_TRUE(prompts.messages().empty());
}

// The lambda turns each case's name into the test's suffix. GoogleTest needs these suffixes to be
// unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, EnterDateTest,
    ::testing::Values(EnterCase {"NewRowWhileAdding", QDate(2012, 6, 2), EnterCase::Adding, "20.06.2012"},
        EnterCase {"EmptyRowWhileEditing", QDate(), EnterCase::Editing, "20.06.2012"},
        EnterCase {"FilledRowWhileEditing", QDate(2012, 6, 2), EnterCase::Editing, "02.06.2012"},
        EnterCase {"EmptyRowWhileViewing", QDate(), EnterCase::Viewing, ".."}),
    [](const ::testing::TestParamInfo<EnterCase> &info) { return std::string(info.param.name); });

// The patient has no rows at all here, and the date box must come right after the doctors' list in
// the tab order for the single Tab to reach it.
TEST_F(PatdoctTest, TabbingFromTheDoctorIntoTheEmptyBoxFillsItToo)
{
    auto form = open(ivanov());
    click(form->Picbtns1->cmdAdd);
    ASSERT_TRUE(form->Picbtns1->EditMode);
    form->cboDoctor->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(form->cboDoctor, Qt::Key_Tab);
    ASSERT_TRUE(form->txtDate->hasFocus());
    EXPECT_EQ(form->txtDate->text(), QStringLiteral("20.06.2012"));
}

// ---- adding -------------------------------------------------------------------------------------------------

TEST_F(PatdoctTest, ANewRowBelongsToTheFormsPatientEvenWithNoDoctorChosen)
{
    addDoctorRows({{kuznetsova(), doctors.at(0), QDate(2012, 6, 4)}, {ivanov(), doctors.at(2), QDate(2012, 6, 3)}});
    auto form = open(ivanov());
    click(form->Picbtns1->cmdAdd);
    ASSERT_TRUE(form->Picbtns1->EditMode);
    EXPECT_EQ(dialogsShown, 0) << "no key is asked for";
    // The reference is kept across the save: the same cursor is counted again once the row is
    // stored.
    store::Cursor &rows = form->doctorRows();
    EXPECT_EQ(rows.value(QStringLiteral("patcode")).toLongLong(), ivanov());
    // toLongLong() gives 0 for a null value as well as for a stored 0, so this check accepts both.
    EXPECT_EQ(rows.value(QStringLiteral("doctcode")).toLongLong(), 0) << "no doctor: the blank code";
    EXPECT_EQ(form->cboDoctor->currentIndex(), -1);
    EXPECT_EQ(form->txtDate->text(), QStringLiteral(".."));

    // cmdAdd has two roles: outside edit mode it starts a new row, and in edit mode it saves the
    // current one. The test relies on the second click being a save.
    click(form->Picbtns1->cmdAdd); // saved as it is
    EXPECT_FALSE(form->Picbtns1->EditMode);
    // stored() opens a session of its own, so it sees what was committed and not what the form
    // still holds. The new row comes last, in storage order, with neither doctor nor date.
    EXPECT_EQ(stored(),
        (QList<DoctorRow> {{kuznetsova(), doctors.at(0), QDate(2012, 6, 4)},
            {ivanov(), doctors.at(2), QDate(2012, 6, 3)}, {ivanov(), 0, QDate()}}));
    // Three rows are stored, one of them the other patient's, so 2 also shows that the new row
    // passes the form's filter.
    EXPECT_EQ(rows.recordCount(), 2) << "the new row is one of the patient's";
    EXPECT_TRUE(prompts.messages().empty());
}

TEST_F(PatdoctTest, ADoctorPickedAndTheBoxEnteredAreSavedWithTheNewRow)
{
    auto form = open(kuznetsova());
    click(form->Picbtns1->cmdAdd);
    ASSERT_TRUE(form->Picbtns1->EditMode);
    form->cboDoctor->setFocus(Qt::MouseFocusReason);
    // The list is alphabetical, so this index is 1. The first Down moves from no selection (-1) to
    // 0, and the loop then presses Down once more to reach 1.
    const int petrov = form->cboDoctor->findText(QStringLiteral("Петров Павел"));
    QTest::keyClick(form->cboDoctor, Qt::Key_Down); // the first name
    for (int i = 0; i < petrov; ++i)
        QTest::keyClick(form->cboDoctor, Qt::Key_Down);
    EXPECT_EQ(form->cboDoctor->currentText(), QStringLiteral("Петров Павел"));
    clickInto(form->txtDate);
    click(form->Picbtns1->cmdAdd);
    // The code must be that of the name picked, doctors.at(2), although the name stands at
    // position 1 in the list. Workday comes from entering the empty box, as no date was typed.
    EXPECT_EQ(stored(), (QList<DoctorRow> {{kuznetsova(), doctors.at(2), Workday}}));
    EXPECT_EQ(form->cboDoctor->currentText(), QStringLiteral("Петров Павел"));
    EXPECT_TRUE(prompts.messages().empty());
}

// ---- find ---------------------------------------------------------------------------------------------------

struct FindCase
{
    const char *name;
    enum Button
    {
        Search,
        All,
        Cancel,
        CloseBox
    } button;
    // Each entry has the form "name/dd.MM.yyyy", as the fixture's walk() builds it.
    QStringList rows; // what the form moves through afterwards
};

void PrintTo(const FindCase &c, std::ostream *os)
{
    *os << c.name;
}

class FindTest : public PatdoctTest, public ::testing::WithParamInterface<FindCase>
{
};

TEST_P(FindTest, TheSearchReplacesThePatientsFilter)
{
    const FindCase &c = GetParam();
    addDoctorRows({{ivanov(), doctors.at(2), QDate(2012, 6, 3)}, {kuznetsova(), doctors.at(0), QDate(2012, 6, 4)},
        {ivanov(), doctors.at(1), QDate(2012, 6, 2)}, {kuznetsova(), doctors.at(1), QDate(2012, 6, 5)}});
    auto form = open(ivanov());
    // Two of the four stored rows: the patient's filter is on before the search, so the later
    // change in the rows is due to Find.
    ASSERT_EQ(form->doctorRows().recordCount(), 2);

    const qint64 andreev = doctors.at(1);
    // The handler is set before the click because the dialog runs inside it: by the time click()
    // returns, the dialog has been shown and closed.
    expectDialog([&](QDialog &d) {
        auto *s = qobject_cast<framework::searchform *>(&d);
        EXPECT_NE(s, nullptr) << "the record search dialog";
        // EXPECT_NE doesn't stop the lambda, and ASSERT_NE can't be used in a function that
        // returns a value, so the null pointer needs its own return before it is used below.
        if (!s)
            return int(QDialog::Rejected);
        switch (c.button) {
        case FindCase::Search: {
            framework::searchclass *sc = s->Searchclass1;
            // MatchFixedString ignores case, so the field is found however the list spells it.
            sc->cboFields1->setCurrentIndex(sc->cboFields1->findText(QStringLiteral("DOCTCODE"), Qt::MatchFixedString));
            sc->cboOperators1->setCurrentIndex(sc->cboOperators1->findText(QStringLiteral("равно")));
            sc->txtExpr1->setFocus();
            typeText(sc->txtExpr1, QString::number(andreev));
            click(s->cmdSearch);
            break;
        }
        case FindCase::All:
            click(s->cmdAll);
            break;
        case FindCase::Cancel:
            click(s->cmdCancel);
            break;
        case FindCase::CloseBox:
            d.close();
            break;
        }
        return d.result();
    });
    click(form->Picbtns1->cmdFind);
    EXPECT_EQ(dialogsShown, 1);
    EXPECT_EQ(walk(*form), c.rows);
    EXPECT_TRUE(prompts.messages().empty());

    // A row added now is still the form's patient's.
    click(form->Picbtns1->cmdAdd);
    // The rows on show may now belong to both patients, so the new row's patient must come from
    // the form and not from the current row or the filter.
    EXPECT_EQ(form->doctorRows().value(QStringLiteral("patcode")).toLongLong(), ivanov());
    click(form->Picbtns1->cmdEdit);
}

// Ordered by doctors' codes across both patients: index 0, then 1 twice, then 2.
const QStringList everyRow = {QStringLiteral("Сидоров Семен/04.06.2012"), QStringLiteral("Андреев Антон/02.06.2012"),
    QStringLiteral("Андреев Антон/05.06.2012"), QStringLiteral("Петров Павел/03.06.2012")};

// Searching for the doctor at index 1 finds a row of each patient, 2 June and 5 June. Cancel and
// the close box give the same rows as All: once Find was pressed, the patient's filter is gone
// whatever the answer.
INSTANTIATE_TEST_SUITE_P(Buttons, FindTest,
    ::testing::Values(FindCase {"Search", FindCase::Search,
                          {QStringLiteral("Андреев Антон/02.06.2012"), QStringLiteral("Андреев Антон/05.06.2012")}},
        FindCase {"All", FindCase::All, everyRow}, FindCase {"Cancel", FindCase::Cancel, everyRow},
        FindCase {"CloseBox", FindCase::CloseBox, everyRow}),
    [](const ::testing::TestParamInfo<FindCase> &info) { return std::string(info.param.name); });

// ---- another workstation ---------------------------------------------------------------------------------

TEST_F(PatdoctTest, RowsAddedAndDeletedByAnotherWorkstationShowAtTheNextMove)
{
    addDoctorRows({{ivanov(), doctors.at(0), QDate(2012, 6, 1)}, {ivanov(), doctors.at(2), QDate(2012, 6, 3)}});
    auto form = open(ivanov());
    {
        // Declared before the session that uses it, so that the session is destroyed first.
        const auto otherFile = otherWorkstation();
        store::DataSession other(*otherFile);
        store::Cursor &c = other.open(clinic::table::patients_doctors);
        c.setBuffering(store::Buffering::OptimisticTable);
        // Positions count from 0, so this is the second row, that of 3 June, which is missing from
        // the walk below.
        c.goToVisible(1);
        c.deleteCurrent();
        c.appendRow({ivanov(), doctors.at(1), QDate(2012, 6, 2)});
        c.appendRow({kuznetsova(), doctors.at(1), QDate(2012, 6, 5)});
        ASSERT_TRUE(c.commit().ok());
    }
    // walk() starts with cmdTop, and this first move must bring in the changes; the form isn't
    // told to reread. The row added for the other patient must stay out.
    EXPECT_EQ(walk(*form),
        (QStringList {QStringLiteral("Сидоров Семен/01.06.2012"), QStringLiteral("Андреев Антон/02.06.2012")}));
    EXPECT_TRUE(prompts.messages().empty());
}

struct OverwriteCase
{
    const char *name;
    framework::Answer answer;
    bool storedAgain; // the row comes back with the date picked
};

void PrintTo(const OverwriteCase &c, std::ostream *os)
{
    *os << c.name;
}

class OverwriteTest : public PatdoctTest, public ::testing::WithParamInterface<OverwriteCase>
{
};

TEST_P(OverwriteTest, SavingARowAnotherWorkstationDeletedAsksBeforeOverwriting)
{
    const OverwriteCase &c = GetParam();
    addDoctorRows({{ivanov(), doctors.at(0), QDate(2012, 6, 1)}});
    auto form = open(ivanov());
    click(form->Picbtns1->cmdEdit);
    // The calendar is stepped one day to the right and closed with its close box, so that the row
    // has a change to save.
    expectCalendar([](const QDate &) {}, 1);
    click(form->cmdCalendar);
    {
        store::DataSession other(*db);
        store::Cursor &rows = other.open(clinic::table::patients_doctors);
        rows.setBuffering(store::Buffering::OptimisticTable);
        // The table has a single row, so no move is needed before deleting it. The form still
        // holds its edited copy.
        rows.deleteCurrent();
        ASSERT_TRUE(rows.commit().ok());
    }
    prompts.script({c.answer});
    click(form->Picbtns1->cmdAdd);
    ASSERT_EQ(prompts.messages().size(), 1u);
    EXPECT_EQ(prompts.last().text,
        QStringLiteral("Данные были изменены другим пользователем. Перезаписать эти изменения вашими?"));
    // 21 June is the working date, 20 June, plus the one step, and not the day after the row's own
    // 1 June. With No the other workstation's deletion stands and the table stays empty.
    const QList<DoctorRow> again = {{ivanov(), doctors.at(0), QDate(2012, 6, 21)}};
    EXPECT_EQ(stored(), c.storedAgain ? again : QList<DoctorRow>());
}

INSTANTIATE_TEST_SUITE_P(Answers, OverwriteTest,
    ::testing::Values(
        OverwriteCase {"Yes", framework::Answer::Yes, true}, OverwriteCase {"No", framework::Answer::No, false}),
    [](const ::testing::TestParamInfo<OverwriteCase> &info) { return std::string(info.param.name); });

} // namespace
} // namespace formstest
