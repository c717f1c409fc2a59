// The delete marks of the patients form's prescriptions, ticked with the mouse as a person does: a ticked row
// stays shown in its place, greyed and struck out, until the save deletes it or the revert brings it back; a tick
// can be taken back; the rows under the pointer never move; another workstation's changes between the ticks
// never turn one row into another.
#include "forms/frmpatients.h"
#include "forms/patientbtns.h"
#include "formsfixture.h"
#include "framework/cursortablemodel.h"
#include "framework/recordgrid.h"
#include "support/rawsql.h"

#include <QBrush>
#include <QFont>
#include <QSpinBox>
#include <QSqlQuery>
#include <QStyledItemDelegate>
#include <QToolButton>

namespace formstest {
namespace {

using forms::frmpatients;
using framework::CursorTableModel;

const QString kAny = QStringLiteral("неважно");
const QStringList kAll {QStringLiteral("Ванна 1"), QStringLiteral("Массаж 2"), QStringLiteral("Грязи 3")};

class MarksFixture : public FormsTest
{
protected:
    void TearDown() override
    {
        form.reset();
        FormsTest::TearDown();
    }

    // Иванов Иван with three prescriptions, Петров Петр with one; the form opened on Иванов, editing.
    void openEditing(bool filtered)
    {
        bath = procedure(QStringLiteral("Ванна"));
        massage = procedure(QStringLiteral("Массаж"));
        mud = procedure(QStringLiteral("Грязи"));
        petrov = patient(QStringLiteral("Петров Петр"), {{bath, 4, kAny}});
        ivanov = patient(QStringLiteral("Иванов Иван"), {{bath, 1, kAny}, {massage, 2, kAny}, {mud, 3, kAny}});
        form = std::make_unique<frmpatients>();
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        form->load();
        activate(form.get());
        if (filtered) {
            expectSearch(QStringLiteral("name"), QStringLiteral("равно"), QStringLiteral("Иван"));
            expectList([](framework::ListWindow &list) { EXPECT_EQ(list.grid()->model()->rowCount(), 1); });
            click(form->Picbtns1->cmdFind);
        } else {
            click(form->Picbtns1->cmdNext);
        }
        ASSERT_EQ(form->txtName->text(), QStringLiteral("Иванов Иван"));
        click(form->Picbtns1->cmdEdit);
        ASSERT_TRUE(grid()->isDeleteMarkShown());
        ASSERT_EQ(rows(), kAll);
    }

    qint64 procedure(const QString &name)
    {
        return addRows(clinic::table::procedures, {{name, kAny, 1, -1}}).constFirst();
    }
    qint64 patient(const QString &name, const QList<QVariantList> &rx)
    {
        const QDateTime begin(QDate(2012, 3, 1), QTime(0, 0));
        const QDateTime end(QDate(2012, 3, 31), QTime(23, 59));
        const qint64 code
            = addRows(clinic::table::patients, {{name, begin, end, QStringLiteral("коммерческая")}}).constFirst();
        QList<QVariantList> values;
        for (const QVariantList &r : rx)
            values.append(QVariantList {code} + r);
        addRows(clinic::table::patients_procedures, values);
        return code;
    }

    framework::RecordGrid *grid() const { return form->grdProcedures; }
    QAbstractItemModel *model() const { return grid()->model(); }
    store::Cursor &prescriptions() const { return form->session().cursor(clinic::table::patients_procedures); }

    QPoint markAt(int row) const
    {
        return grid()->visualRect(model()->index(row, CursorTableModel::DeleteMarkColumn)).center();
    }
    void clickMark(const QPoint &at) { QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, at); }
    QString shown(int row, int gridColumn) const
    {
        const QModelIndex i = model()->index(row, CursorTableModel::viewColumn(gridColumn));
        auto *d = qobject_cast<QStyledItemDelegate *>(grid()->itemDelegateForIndex(i));
        return d ? d->displayText(i.data(), QLocale()) : i.data().toString();
    }
    // The grid's rows as shown: procedure and count.
    QStringList rows() const
    {
        QStringList out;
        for (int r = 0; r < model()->rowCount(); ++r)
            out << shown(r, 0) + " " + shown(r, 1);
        return out;
    }
    // Per row "x" when its mark is ticked, "-" when not.
    QString ticks() const
    {
        QString out;
        for (int r = 0; r < model()->rowCount(); ++r) {
            const QModelIndex mark = model()->index(r, CursorTableModel::DeleteMarkColumn);
            out += mark.data(Qt::CheckStateRole).toInt() == Qt::Checked ? 'x' : '-';
        }
        return out;
    }
    // Per row "x" when every cell of it is shown greyed and struck out, "-" when none is.
    QString struck() const
    {
        QString out;
        for (int r = 0; r < model()->rowCount(); ++r) {
            int marked = 0;
            for (int c = 0; c < 3; ++c) {
                const QModelIndex i = model()->index(r, CursorTableModel::viewColumn(c));
                marked += i.data(Qt::FontRole).value<QFont>().strikeOut()
                    && i.data(Qt::ForegroundRole).value<QBrush>().color() == QColor(Qt::gray);
            }
            out += marked == 3 ? 'x' : marked == 0 ? '-' : '?';
        }
        return out;
    }
    // A patient's prescriptions as stored, read through another workstation's connection.
    QStringList stored(qint64 patcode) const
    {
        const auto other = otherWorkstation();
        support::SqlRows q = support::tryRun(*other,
            QStringLiteral("SELECT p.name, pp.proccount FROM patients_procedures pp JOIN procedures p "
                           "ON p.code = pp.proccode WHERE pp.patcode = ? ORDER BY pp.rowid"),
            {patcode});
        EXPECT_TRUE(q.ok());
        QStringList out;
        while (q.next())
            out << q.value(0).toString().trimmed() + " " + q.value(1).toString();
        return out;
    }

    std::unique_ptr<frmpatients> form;
    qint64 bath = 0, massage = 0, mud = 0, ivanov = 0, petrov = 0;
};

// Marks clicked in turn (a second click on a row takes its tick back), then the save or the revert.
struct MarkCase
{
    const char *name;
    QList<int> clicks;
    bool save;
    QStringList kept; // Иванов's prescriptions stored and shown afterwards
};

void PrintTo(const MarkCase &c, std::ostream *os)
{
    *os << c.name;
}

class TickedRows : public MarksFixture, public ::testing::WithParamInterface<std::tuple<MarkCase, bool>>
{
};

TEST_P(TickedRows, StayShownMarkedUntilTheSaveDeletesThemOrTheRevertBringsThemBack)
{
    const auto &[c, filtered] = GetParam();
    openEditing(filtered);
    QString expected = QStringLiteral("---");
    for (const int row : c.clicks) {
        clickMark(markAt(row));
        expected[row] = expected.at(row) == 'x' ? '-' : 'x';
        ASSERT_EQ(rows(), kAll) << "the rows stay in their places";
        EXPECT_EQ(ticks(), expected);
        EXPECT_EQ(struck(), expected);
    }
    EXPECT_EQ(prescriptions().recordCount(), int(expected.count('-')));

    click(c.save ? form->Picbtns1->cmdAdd : form->Picbtns1->cmdEdit);
    EXPECT_FALSE(form->Picbtns1->EditMode);
    EXPECT_EQ(rows(), c.kept);
    EXPECT_EQ(ticks(), QString(c.kept.size(), '-'));
    EXPECT_EQ(struck(), QString(c.kept.size(), '-'));
    EXPECT_EQ(stored(ivanov), c.kept);
    EXPECT_EQ(stored(petrov), QStringList {QStringLiteral("Ванна 4")});
    EXPECT_FALSE(prescriptions().hasPendingChanges());
    EXPECT_TRUE(prompts.messages().empty()) << prompts.texts().join('|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Patients, TickedRows,
    ::testing::Combine(::testing::Values(MarkCase {"first_and_second_saved", {0, 1}, true, {"Грязи 3"}},
                           MarkCase {"first_and_third_saved", {0, 2}, true, {"Массаж 2"}},
                           MarkCase {"tick_taken_back_before_the_save", {0, 1, 0}, true, {"Ванна 1", "Грязи 3"}},
                           MarkCase {"all_three_reverted", {0, 1, 2}, false, kAll}),
        ::testing::Bool()),
    [](const auto &info) {
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "_under_a_filter" : "");
    });

TEST_F(MarksFixture, TheRowUnderThePointerAfterATickIsTheOneThatWasThere)
{
    openEditing(false);
    const QPoint second = markAt(1);
    clickMark(markAt(0));
    // The pointer has not moved: what is under it is still the second row.
    EXPECT_EQ(grid()->indexAt(second).row(), 1);
    EXPECT_EQ(shown(1, 0), QStringLiteral("Массаж"));
    ASSERT_TRUE(prescriptions().isCurrentDeleted());
    EXPECT_EQ(prescriptions().value(QStringLiteral("proccode")).toLongLong(), bath);
    clickMark(second);
    EXPECT_EQ(ticks(), QStringLiteral("xx-"));
    EXPECT_EQ(prescriptions().value(QStringLiteral("proccode")).toLongLong(), massage);

    // A ticked row can be gone to; it is current, deleted, and takes no edits.
    QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {},
        grid()->visualRect(model()->index(0, CursorTableModel::viewColumn(0))).center());
    EXPECT_EQ(grid()->currentIndex().row(), 0);
    EXPECT_TRUE(prescriptions().isCurrentDeleted());
    EXPECT_EQ(prescriptions().value(QStringLiteral("proccode")).toLongLong(), bath);
    EXPECT_FALSE(model()->flags(model()->index(0, CursorTableModel::viewColumn(1))) & Qt::ItemIsEditable);
    click(form->Picbtns1->cmdAdd);
    EXPECT_EQ(stored(ivanov), QStringList {QStringLiteral("Грязи 3")});
    EXPECT_TRUE(prompts.messages().empty()) << prompts.texts().join('|').toStdString();
}

TEST_F(MarksFixture, ATickTakenBackReturnsTheRowWithItsPendingEdit)
{
    openEditing(false);
    const QRect count = grid()->visualRect(model()->index(1, CursorTableModel::viewColumn(1)));
    QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, count.center());
    QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, {}, count.center());
    QSpinBox *spin = nullptr;
    for (QSpinBox *s : grid()->viewport()->findChildren<QSpinBox *>())
        spin = s->isVisible() ? s : spin;
    ASSERT_NE(spin, nullptr);
    spin->selectAll();
    QTest::keyClick(spin, Qt::Key_5);
    QTest::keyClick(spin, Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_EQ(rows().value(1), QStringLiteral("Массаж 5"));

    clickMark(markAt(1));
    EXPECT_EQ(rows().value(1), QStringLiteral("Массаж 5")) << "a ticked row shows what it holds";
    EXPECT_EQ(struck(), QStringLiteral("-x-"));
    clickMark(markAt(1));
    EXPECT_EQ(rows(), (QStringList {"Ванна 1", "Массаж 5", "Грязи 3"}));
    EXPECT_EQ(ticks(), QStringLiteral("---"));
    EXPECT_EQ(struck(), QStringLiteral("---"));
    EXPECT_FALSE(prescriptions().isCurrentDeleted());
    EXPECT_EQ(prescriptions().value(QStringLiteral("proccount")).toInt(), 5);
    click(form->Picbtns1->cmdAdd);
    EXPECT_EQ(stored(ivanov), (QStringList {"Ванна 1", "Массаж 5", "Грязи 3"}));
    EXPECT_TRUE(prompts.messages().empty()) << prompts.texts().join('|').toStdString();
}

// Another workstation changes or deletes a row between the first tick and the second, which goes to the row
// that was under the pointer, the second, or to none when that row is gone.
struct OtherCase
{
    const char *name;
    const char *sql; // with the codes of the procedures and the patient in place of their names in braces
    QStringList shown; // after the second click
    QString ticks;
    QStringList messages;
    QStringList kept; // stored after the save
};

void PrintTo(const OtherCase &c, std::ostream *os)
{
    *os << c.name;
}

class BetweenTheTicks : public MarksFixture, public ::testing::WithParamInterface<OtherCase>
{
};

TEST_P(BetweenTheTicks, AnotherWorkstationsChangeNeverTurnsOneRowIntoAnother)
{
    const OtherCase &c = GetParam();
    openEditing(false);
    const QPoint second = markAt(1);
    clickMark(markAt(0));
    const auto other = otherWorkstation();
    QString sql = QString::fromUtf8(c.sql);
    const QList<std::pair<const char *, qint64>> codes {
        {"{bath}", bath}, {"{massage}", massage}, {"{mud}", mud}, {"{ivanov}", ivanov}};
    for (const auto &[name, code] : codes)
        sql.replace(QLatin1String(name), QString::number(code));
    ASSERT_TRUE(support::run(*other, sql)) << sql.toStdString();
    clickMark(second);
    EXPECT_EQ(rows(), c.shown);
    EXPECT_EQ(ticks(), c.ticks);
    EXPECT_EQ(struck(), c.ticks);
    EXPECT_EQ(prompts.texts(), c.messages);
    prompts.clear();
    click(form->Picbtns1->cmdAdd);
    EXPECT_EQ(stored(ivanov), c.kept);
    EXPECT_TRUE(prompts.messages().empty()) << prompts.texts().join('|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Patients, BetweenTheTicks,
    ::testing::Values(OtherCase {"deletes_a_row_not_ticked",
                          "DELETE FROM patients_procedures WHERE proccode = {mud} AND patcode = {ivanov}",
                          {"Ванна 1", "Массаж 2"}, "xx", {}, {}},
        OtherCase {"changes_the_row_under_the_pointer",
            "UPDATE patients_procedures SET proccount = 7 WHERE proccode = {massage} AND patcode = {ivanov}",
            {"Ванна 1", "Массаж 7", "Грязи 3"}, "xx-", {}, {"Грязи 3"}},
        OtherCase {"changes_the_row_ticked_first",
            "UPDATE patients_procedures SET proccount = 9 WHERE proccode = {bath} AND patcode = {ivanov}",
            {"Ванна 1", "Массаж 2", "Грязи 3"}, "xx-", {}, {"Грязи 3"}},
        OtherCase {"deletes_the_row_under_the_pointer",
            "DELETE FROM patients_procedures WHERE proccode = {massage} AND patcode = {ivanov}", {"Ванна 1", "Грязи 3"},
            "x-", {"Запись удалена другим пользователем."}, {"Грязи 3"}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace formstest
