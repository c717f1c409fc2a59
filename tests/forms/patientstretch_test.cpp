// The patients form over stretches of its table, driven as a person drives it: it opens having read one stretch
// of the guests, the toolbar's moves carry on past the stretch's edges in the order of the codes, a search finds
// guests beyond the first stretch and its filter holds across the table, a new patient comes after every other,
// and another workstation adds, changes and deletes guests under the form. On every engine of the store.
#include "forms/frmpatients.h"
#include "forms/patientbtns.h"
#include "formsfixture.h"
#include "framework/cursortablemodel.h"
#include "framework/listwindow.h"
#include "framework/recordgrid.h"
#include "support/engines.h"
#include "support/rawsql.h"

#include <QLineEdit>
#include <QToolButton>

#include <vector>

namespace formstest {
namespace {

using forms::frmpatients;
using framework::Answer;

constexpr int kGuests = 10;
constexpr int kStretch = 3;

// "Гость 01" to "Гость 10".
QString guestName(int i)
{
    return QStringLiteral("Гость %1").arg(i, 2, 10, QLatin1Char('0'));
}

// Ten guests stored, the form reading three at a time; on the engine of the parameter.
template<typename Param> class Stretches : public FormsTest, public ::testing::WithParamInterface<Param>
{
protected:
    Stretches() : FormsTest(support::engineOf(this->GetParam())) { }

    void SetUp() override
    {
        FormsTest::SetUp();
        bath = procedure(QStringLiteral("Ванна"));
        // Each guest is prescribed as many baths as the guest's number: the grid tells whose rows it shows.
        for (int i = 1; i <= kGuests; ++i) {
            codes.push_back(patient(guestName(i)));
            prescribe(codes.back(), bath, i);
        }
    }

    void TearDown() override
    {
        form.reset();
        FormsTest::TearDown();
    }

    frmpatients &open()
    {
        form = std::make_unique<frmpatients>(nullptr, kStretch);
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        form->load();
        activate(form.get());
        return *form;
    }

    store::Cursor &patients() const { return form->session().cursor(clinic::table::patients); }
    store::Cursor &prescriptions() const { return form->session().cursor(clinic::table::patients_procedures); }
    QString name() const { return form->txtName->text(); }

    // The grid shows the current guest's prescription, read with the guest's stretch.
    void expectPrescriptionOf(int guest) const
    {
        const QAbstractItemModel *m = form->grdProcedures->model();
        ASSERT_EQ(m->rowCount(), 1) << "the prescription of " << guestName(guest).toStdString();
        EXPECT_EQ(m->index(0, framework::CursorTableModel::viewColumn(1)).data().toInt(), guest);
    }

    // The guests as the user meets them clicking the button until it is disabled.
    QStringList walk(QToolButton *button)
    {
        QStringList met {name()};
        for (int guard = 0; button->isEnabled() && guard < 3 * kGuests; ++guard) {
            click(button);
            met << name();
        }
        return met;
    }

    int bath = 0;
    std::vector<int> codes;
    std::unique_ptr<frmpatients> form;
};

class StretchTest : public Stretches<support::Engine>
{
};

TEST_P(StretchTest, OpensHavingReadOneStretchOfTheGuestsAndTheirPrescriptions)
{
    frmpatients &f = open();
    EXPECT_EQ(name(), guestName(1));
    // Read: the first three guests, in order; the rest of the table is not in the form.
    EXPECT_EQ(patients().recordCount(), kStretch);
    ASSERT_TRUE(patients().storedRange().has_value());
    EXPECT_EQ(patients().storedRange()->to.toLongLong(), codes.at(kStretch));
    ASSERT_TRUE(prescriptions().storedRange().has_value());
    EXPECT_EQ(prescriptions().storedRange()->to.toLongLong(), codes.at(kStretch));
    expectPrescriptionOf(1);
    EXPECT_FALSE(f.Picbtns1->cmdPrev->isEnabled());
    // The stretch's last guest is not the last of the table.
    click(f.Picbtns1->cmdNext);
    click(f.Picbtns1->cmdNext);
    EXPECT_EQ(name(), guestName(kStretch));
    EXPECT_TRUE(f.Picbtns1->cmdNext->isEnabled());
    EXPECT_TRUE(f.Picbtns1->cmdEnd->isEnabled());
    EXPECT_EQ(patients().recordCount(), kStretch);
}

TEST_P(StretchTest, NextAndPreviousMeetEveryGuestOnceInOrderAcrossTheStretches)
{
    frmpatients &f = open();
    QStringList all;
    for (int i = 1; i <= kGuests; ++i)
        all << guestName(i);
    EXPECT_EQ(walk(f.Picbtns1->cmdNext), all);
    EXPECT_FALSE(f.Picbtns1->cmdEnd->isEnabled());
    expectPrescriptionOf(kGuests);
    std::reverse(all.begin(), all.end());
    EXPECT_EQ(walk(f.Picbtns1->cmdPrev), all);
    EXPECT_FALSE(f.Picbtns1->cmdTop->isEnabled());
    expectPrescriptionOf(1);
    // No more than a stretch is held at any time.
    EXPECT_LE(patients().recordCount(), kStretch);
}

// The moves across the edges of the stretches: the buttons clicked in turn, then the guest shown and the
// navigation's state.
enum Move
{
    Top,
    Prev,
    Next,
    End
};

struct Walk
{
    const char *name;
    std::vector<Move> moves;
    int guest; // shown afterwards
    bool first; // at the first guest of all: first and previous disabled
    bool last; // at the last guest of all: next and last disabled
};

const std::vector<Walk> walks = {
    {"NextPastTheFirstStretch", {Next, Next, Next}, 4, false, false},
    {"BackOverTheEdge", {Next, Next, Next, Prev}, 3, false, false},
    {"LastOfAll", {End}, 10, false, true},
    {"BackFromTheLastStretch", {End, Prev, Prev, Prev}, 7, false, false},
    {"FirstFromTheLastStretch", {End, Top}, 1, true, false},
    {"ForwardAgainAfterTheLast", {End, Prev, Prev, Prev, Next}, 8, false, false},
    {"LastThenFirstThenOn", {End, Top, Next, Next, Next, Next}, 5, false, false},
};

class StretchWalkTest : public Stretches<support::OnEngine<Walk>>
{
};

TEST_P(StretchWalkTest, EndsOnItsGuestWithTheNavigationOfItsPlace)
{
    const Walk &w = GetParam().value;
    frmpatients &f = open();
    for (const Move m : w.moves) {
        QToolButton *b = m == Top ? f.Picbtns1->cmdTop
            : m == Prev           ? f.Picbtns1->cmdPrev
            : m == Next           ? f.Picbtns1->cmdNext
                                  : f.Picbtns1->cmdEnd;
        ASSERT_TRUE(b->isEnabled());
        click(b);
    }
    EXPECT_EQ(name(), guestName(w.guest));
    EXPECT_EQ(f.txtCode->text().toInt(), codes.at(w.guest - 1));
    expectPrescriptionOf(w.guest);
    EXPECT_EQ(f.Picbtns1->cmdTop->isEnabled(), !w.first);
    EXPECT_EQ(f.Picbtns1->cmdPrev->isEnabled(), !w.first);
    EXPECT_EQ(f.Picbtns1->cmdNext->isEnabled(), !w.last);
    EXPECT_EQ(f.Picbtns1->cmdEnd->isEnabled(), !w.last);
    EXPECT_LE(patients().recordCount(), kStretch);
}

INSTANTIATE_TEST_SUITE_P(
    Walks, StretchWalkTest, ::testing::ValuesIn(support::onEngines(walks)), support::namedOnEngine<Walk>());

TEST_P(StretchTest, ASearchFindsAGuestBeyondTheFirstStretchAndAllComesBackToAStretch)
{
    frmpatients &f = open();
    expectSearch(QStringLiteral("name"), QStringLiteral("равно"), guestName(9));
    expectList([](framework::ListWindow &list) { EXPECT_EQ(list.grid()->model()->rowCount(), 1); });
    click(f.Picbtns1->cmdFind);
    EXPECT_EQ(name(), guestName(9));
    expectPrescriptionOf(9);
    EXPECT_FALSE(f.Picbtns1->cmdPrev->isEnabled());
    EXPECT_FALSE(f.Picbtns1->cmdNext->isEnabled());

    // "Все": the list shows every guest; the one picked there stays current, in a stretch around it.
    expectSearch();
    expectList([](framework::ListWindow &list) { EXPECT_EQ(list.grid()->model()->rowCount(), kGuests); }, 6);
    click(f.Picbtns1->cmdFind);
    EXPECT_EQ(name(), guestName(7));
    EXPECT_EQ(patients().recordCount(), kStretch);
    EXPECT_TRUE(f.Picbtns1->cmdPrev->isEnabled());
    click(f.Picbtns1->cmdNext);
    click(f.Picbtns1->cmdNext);
    EXPECT_EQ(name(), guestName(9));
    expectPrescriptionOf(9);
    EXPECT_TRUE(prompts.messages().empty());
}

TEST_P(StretchTest, UnderAFilterTheMovesGoFromMatchToMatchAcrossTheTable)
{
    run(QStringLiteral("UPDATE patients SET name = 'Петров Петр' WHERE code IN (?, ?)"), {codes.at(1), codes.at(8)});
    frmpatients &f = open();
    expectSearch(QStringLiteral("name"), QStringLiteral("равно"), QStringLiteral("Петров"));
    expectList([](framework::ListWindow &list) { EXPECT_EQ(list.grid()->model()->rowCount(), 2); });
    click(f.Picbtns1->cmdFind);
    EXPECT_EQ(f.txtCode->text().toInt(), codes.at(1));
    EXPECT_FALSE(f.Picbtns1->cmdPrev->isEnabled());
    ASSERT_TRUE(f.Picbtns1->cmdNext->isEnabled());
    click(f.Picbtns1->cmdNext);
    EXPECT_EQ(f.txtCode->text().toInt(), codes.at(8));
    expectPrescriptionOf(9);
    EXPECT_FALSE(f.Picbtns1->cmdNext->isEnabled());
    click(f.Picbtns1->cmdTop);
    EXPECT_EQ(f.txtCode->text().toInt(), codes.at(1));
    expectPrescriptionOf(2);
}

TEST_P(StretchTest, AnotherWorkstationAddsChangesAndDeletesGuestsUnderTheForm)
{
    frmpatients &f = open();
    const auto other = otherWorkstation();
    // In the stretch read: the second guest goes. Beyond it: the whole second stretch goes, the seventh guest is
    // renamed, and a guest comes after every other.
    ASSERT_TRUE(support::run(*other, QStringLiteral("DELETE FROM patients WHERE code = ?"), {codes.at(1)}));
    ASSERT_TRUE(support::run(*other, QStringLiteral("DELETE FROM patients WHERE code IN (?, ?, ?)"),
        {codes.at(3), codes.at(4), codes.at(5)}));
    ASSERT_TRUE(support::run(
        *other, QStringLiteral("UPDATE patients SET name = 'Седьмой Гость' WHERE code = ?"), {codes.at(6)}));
    ASSERT_TRUE(support::run(*other,
        QStringLiteral("INSERT INTO patients (code, name, passtype) VALUES (?, 'Новый Гость', 'социальная')"),
        {codes.back() + 1}));

    click(f.Picbtns1->cmdNext);
    EXPECT_EQ(name(), guestName(3));
    click(f.Picbtns1->cmdNext);
    EXPECT_EQ(name(), QStringLiteral("Седьмой Гость"));
    expectPrescriptionOf(7);
    click(f.Picbtns1->cmdEnd);
    EXPECT_EQ(name(), QStringLiteral("Новый Гость"));
    EXPECT_FALSE(f.Picbtns1->cmdNext->isEnabled());
    EXPECT_EQ(form->grdProcedures->model()->rowCount(), 0);
    click(f.Picbtns1->cmdPrev);
    EXPECT_EQ(name(), guestName(10));
    QStringList back = walk(f.Picbtns1->cmdPrev);
    EXPECT_EQ(back,
        QStringList(
            {guestName(10), guestName(9), guestName(8), QStringLiteral("Седьмой Гость"), guestName(3), guestName(1)}));

    // While the form stands in the last stretch, a guest added elsewhere is met there.
    click(f.Picbtns1->cmdEnd);
    ASSERT_TRUE(support::run(*other,
        QStringLiteral("INSERT INTO patients (code, name, passtype) VALUES (?, 'Последний Гость', 'социальная')"),
        {codes.back() + 2}));
    ASSERT_TRUE(support::run(
        *other, QStringLiteral("UPDATE patients SET name = 'Новый Гость Иванов' WHERE code = ?"), {codes.back() + 1}));
    click(f.Picbtns1->cmdPrev);
    click(f.Picbtns1->cmdNext);
    EXPECT_EQ(name(), QStringLiteral("Новый Гость Иванов"));
    ASSERT_TRUE(f.Picbtns1->cmdNext->isEnabled());
    click(f.Picbtns1->cmdNext);
    EXPECT_EQ(name(), QStringLiteral("Последний Гость"));
    EXPECT_TRUE(prompts.messages().empty());
}

TEST_P(StretchTest, ANewPatientComesAfterEveryOtherAndARevertReturnsToTheGuestBefore)
{
    frmpatients &f = open();
    click(f.Picbtns1->cmdNext);
    ASSERT_EQ(name(), guestName(2));
    expectAddOption(1);
    click(f.Picbtns1->cmdAdd);
    ASSERT_TRUE(f.Picbtns1->EditMode);
    EXPECT_EQ(name(), QString());
    EXPECT_GT(f.txtCode->text().toInt(), codes.back());
    click(f.Picbtns1->cmdEdit);
    EXPECT_FALSE(f.Picbtns1->EditMode);
    EXPECT_EQ(name(), guestName(2));
    expectPrescriptionOf(2);
    EXPECT_EQ(patients().recordCount(), kStretch);

    expectAddOption(1);
    click(f.Picbtns1->cmdAdd);
    typeText(f.txtName, QStringLiteral("Новый Гость"));
    click(f.Picbtns1->cmdAdd);
    EXPECT_FALSE(f.Picbtns1->EditMode);
    EXPECT_EQ(scalar("SELECT count(*) FROM patients").toInt(), kGuests + 1);
    EXPECT_EQ(name(), QStringLiteral("Новый Гость"));
    EXPECT_FALSE(f.Picbtns1->cmdNext->isEnabled());
    click(f.Picbtns1->cmdPrev);
    EXPECT_EQ(name(), guestName(kGuests));
    EXPECT_TRUE(prompts.messages().empty());
}

TEST_P(StretchTest, DeletingTheLastGuestOfAStretchShowsTheNextGuest)
{
    frmpatients &f = open();
    click(f.Picbtns1->cmdNext);
    click(f.Picbtns1->cmdNext);
    ASSERT_EQ(name(), guestName(3));
    prompts.script({Answer::Yes});
    click(f.Picbtns1->cmdDelete);
    EXPECT_EQ(prompts.texts(), QStringList {QStringLiteral("Вы хотите удалить эту запись?")});
    EXPECT_EQ(scalar("SELECT count(*) FROM patients WHERE code = ?", {codes.at(2)}).toInt(), 0);
    EXPECT_EQ(name(), guestName(4));
    expectPrescriptionOf(4);
    click(f.Picbtns1->cmdPrev);
    EXPECT_EQ(name(), guestName(2));
}

INSTANTIATE_TEST_SUITE_P(Engines, StretchTest, ::testing::ValuesIn(support::storeEngines()), support::engineName);

} // namespace
} // namespace formstest
