// The record search dialog: the conditions of the search cases as one table, and the dialog's buttons.
#include "formfixture.h"
#include "framework/searchclass.h"
#include "framework/searchform.h"

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

using fixture::TestForm;
using fixture::typeText;
using support::ScriptedPrompter;

namespace {

// Adds to the form fixture a table with one field of each kind and a session of its own, so the
// conditions can be tried on a cursor without opening a form.
class SearchTest : public fixture::FormTest
{
protected:
    void SetUp() override
    {
        // The base comes first because db is used right after it.
        FormTest::SetUp();
        using store::FieldDef;
        store::TableDef items;
        items.name = "items";
        items.fields = {FieldDef::text("name", 20), FieldDef::real("num"), FieldDef::date("day"),
            FieldDef::logical("flag"), FieldDef::dateTime("at")};
        db->defineTable(items);
        session = std::make_unique<store::DataSession>(*db);
        store::Cursor &c = session->open("items");
        c.setBuffering(store::Buffering::OptimisticTable);
        const QDateTime at(QDate(2012, 3, 1), QTime(9, 30));
        // The rows are picked to tell near matches apart: the same name with and without a leading
        // blank, three spellings that begin with "иван" in different case, and numbers that hold
        // the digits 12 in different places. Only the first row has a time, and only the first two
        // have a date.
        c.appendRow({"Иванов", 10, QDate(2012, 3, 1), true, at});
        c.appendRow({"ИВАНОВА", 20, QDate(2012, 3, 15), false});
        c.appendRow({" Петров", 12, QDate(), true});
        c.appendRow({"Петров", 112, QDate(), false});
        c.appendRow({"Сидоров", 0, QDate(), false});
        // 11.6 becomes 12 when rounded, which is how this row gets into the result of "number
        // contains rounds".
        c.appendRow({"Кузнецов", 11.6, QDate(), true});
        // "12,5" is expected to find this row: the comma is dropped and the value read as 125, not
        // as twelve and a half. With "равно" the comma is no list separator, unlike with "в" and
        // "между".
        c.appendRow({"иванюк", 125, QDate(), false});
        c.appendRow({"Ершов", 1.5, QDate(), true});
        ASSERT_TRUE(c.commit().ok());
        cursor = &c;
    }

    void TearDown() override
    {
        // The session was opened on db, so it has to go before the base takes its part down;
        // cursor points into the session and is invalid from here on.
        session.reset();
        FormTest::TearDown();
    }

    std::unique_ptr<store::DataSession> session;
    store::Cursor *cursor = nullptr;
};

// One line of the dialog: a field, an operator by its Russian caption and the value as typed. The
// field is written in small letters and turned to capitals by setRow, as the dialog lists it.
struct Row
{
    QString field;
    QString op;
    QString value;
};

// The names in found stand in the order the rows were appended, since the lists are compared with
// their order. noCondition comes last so that the other cases can leave it out.
struct SearchCase
{
    const char *name;
    Row first;
    Row second;
    bool orJoin;
    bool caseSensitive;
    QStringList found; // empty with noCondition: the search states no condition
    bool noCondition = false;
};

// A row without a field leaves that line of the dialog as it was created. The operator is set
// before the value because choosing "пусто" or "есть NULL" empties the value box. A caption that
// is not in the list gives index -1 and clears the choice.
void setRow(QComboBox *fields, QComboBox *ops, QLineEdit *value, const Row &row)
{
    if (row.field.isEmpty())
        return;
    fields->setCurrentIndex(fields->findText(row.field.toUpper()));
    ops->setCurrentIndex(ops->findText(row.op));
    value->setText(row.value);
}

TEST_F(SearchTest, ConditionsOfTheSearchCases)
{
    // Text is matched from its beginning: "Иван" finds "Иванов" but also "ИВАНОВА" and "иванюк"
    // while case is ignored. In "Иванов, Петров" the second item keeps its blank, so it finds "
    // Петров" and not "Петров". "между" includes both ends: "10,20" takes 10, 11.6, 12 and 20. For
    // the logical field "не равно" with "y" finds the false rows, but with "да" the true ones, so
    // "да" is not read as "y" is.
    const QList<SearchCase> cases {
        {"text equal ignores case", {"name", "равно", "Иван"}, {}, false, false, {"Иванов", "ИВАНОВА", "иванюк"}},
        {"text equal with case", {"name", "равно", "Иван"}, {}, false, true, {"Иванов"}},
        {"text not equal", {"name", "не равно", "Иван"}, {}, false, false,
            {" Петров", "Петров", "Сидоров", "Кузнецов", "Ершов"}},
        {"text greater over the value's length", {"name", "больше чем", "Р"}, {}, false, false, {"Сидоров"}},
        {"text in keeps the blank after the comma", {"name", "в", "Иванов, Петров"}, {}, false, false,
            {"Иванов", "ИВАНОВА", " Петров"}},
        {"text contains", {"name", "содержит", "ОВ"}, {}, false, false,
            {"Иванов", "ИВАНОВА", " Петров", "Петров", "Сидоров", "Кузнецов", "Ершов"}},
        {"text is blank finds none", {"name", "пусто", ""}, {}, false, false, {}},
        {"value is literal text", {"name", "равно", "' OR 1=1 --"}, {}, false, false, {}},
        {"number between", {"num", "между", "10,20"}, {}, false, false, {"Иванов", "ИВАНОВА", " Петров", "Кузнецов"}},
        {"number between one item", {"num", "между", "10"}, {}, false, false, {"Иванов"}},
        {"number with a comma", {"num", "равно", "12,5"}, {}, false, false, {"иванюк"}},
        {"number with a point", {"num", "равно", "1.5"}, {}, false, false, {"Ершов"}},
        {"number contains rounds", {"num", "содержит", "12"}, {}, false, false,
            {" Петров", "Петров", "Кузнецов", "иванюк"}},
        {"number blank is zero", {"num", "пусто", ""}, {}, false, false, {"Сидоров"}},
        {"number less", {"num", "меньше чем", "10"}, {}, false, false, {"Сидоров", "Ершов"}},
        {"number in", {"num", "в", "0,112"}, {}, false, false, {"Петров", "Сидоров"}},
        {"logical n", {"flag", "равно", "n"}, {}, false, false, {"ИВАНОВА", "Петров", "Сидоров", "иванюк"}},
        {"logical not y", {"flag", "не равно", "y"}, {}, false, false, {"ИВАНОВА", "Петров", "Сидоров", "иванюк"}},
        {"logical .T.", {"flag", "больше чем", ".t."}, {}, false, false, {"Иванов", " Петров", "Кузнецов", "Ершов"}},
        {"logical other text is true", {"flag", "не равно", "да"}, {}, false, false,
            {"Иванов", " Петров", "Кузнецов", "Ершов"}},
        {"date equal", {"day", "равно", "15.03.2012"}, {}, false, false, {"ИВАНОВА"}},
        {"date in braces greater", {"day", "больше чем", "{01.03.2012}"}, {}, false, false, {"ИВАНОВА"}},
        {"date contains", {"day", "содержит", ".03."}, {}, false, false, {"Иванов", "ИВАНОВА"}},
        {"date is null", {"day", "есть NULL", ""}, {}, false, false,
            {" Петров", "Петров", "Сидоров", "Кузнецов", "иванюк", "Ершов"}},
        {"date and time contains the time", {"at", "содержит", "09:30:00"}, {}, false, false, {"Иванов"}},
        {"two rows with И", {"name", "равно", "иван"}, {"num", "больше чем", "15"}, false, false,
            {"ИВАНОВА", "иванюк"}},
        {"two rows with Или", {"name", "равно", "Ерш"}, {"num", "равно", "10"}, true, false, {"Иванов", "Ершов"}},
        {"empty second row is ignored", {"name", "равно", "Сид"}, {"num", "равно", ""}, false, false, {"Сидоров"}},
        {"both rows empty", {"name", "равно", ""}, {"num", "равно", ""}, false, false, {}, true},
    };
    for (const SearchCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A new search panel for each case, so no choice is carried over from the case before.
        framework::searchclass s(*cursor);
        setRow(s.cboFields1, s.cboOperators1, s.txtExpr1, c.first);
        setRow(s.cboFields2, s.cboOperators2, s.txtExpr2, c.second);
        if (c.orJoin)
            s.optOr->setChecked(true);
        s.chkCaseSensitive->setChecked(c.caseSensitive);
        const store::RowPredicate condition = s.SearchExpr();
        // With nothing to search for, the predicate itself is empty; that is a different outcome
        // from a condition that matches no row.
        if (c.noCondition) {
            EXPECT_FALSE(bool(condition));
            continue;
        }
        ASSERT_TRUE(bool(condition));
        cursor->setFilter(condition);
        QStringList found;
        // Only trailing blanks are cut. The leading one has to stay, or " Петров" and "Петров"
        // could not be told apart in the result.
        for (const QVariantList &row : cursor->visibleRows())
            found << row.at(0).toString().remove(QRegularExpression(" +$"));
        // The cursor is shared by the cases, so the filter is taken off before the next one.
        cursor->setFilter({});
        EXPECT_EQ(found, c.found);
    }
}

TEST_F(SearchTest, DialogStartsWithItsDefaults)
{
    framework::searchclass s(*cursor);
    QStringList fields;
    for (int i = 0; i < s.cboFields1->count(); ++i)
        fields << s.cboFields1->itemText(i);
    EXPECT_EQ(fields, QStringList({"NAME", "NUM", "DAY", "FLAG", "AT"}));
    EXPECT_EQ(s.cboFields1->currentIndex(), 0);
    QStringList ops;
    for (int i = 0; i < s.cboOperators1->count(); ++i)
        ops << s.cboOperators1->itemText(i);
    EXPECT_EQ(ops,
        QStringList({"равно", "не равно", "больше чем", "меньше чем", "пусто", "есть NULL", "содержит", "в", "между"}));
    EXPECT_EQ(s.cboOperators2->currentText(), "равно");
    EXPECT_TRUE(s.optAnd->isChecked());
    EXPECT_EQ(s.chkCaseSensitive->text(), "Учитывать регистр букв");
    EXPECT_FALSE(s.chkCaseSensitive->isChecked());

    // "пусто" and "есть NULL" empty the value box and disable it.
    s.txtExpr1->setText("abc");
    // Index 4 is "пусто" and index 6 "содержит" in the list checked above; leaving the blank
    // operator enables the box again.
    s.cboOperators1->setCurrentIndex(4);
    EXPECT_EQ(s.txtExpr1->text(), "");
    EXPECT_FALSE(s.txtExpr1->isEnabled());
    s.cboOperators1->setCurrentIndex(6);
    EXPECT_TRUE(s.txtExpr1->isEnabled());
}

TEST_F(SearchTest, FindButtonFiltersAndNothingFoundKeepsTheDialogOpen)
{
    // Two names begin with "Б" and a further record follows them, so the second search can show
    // that navigation stops at the last match and not at the end of the table.
    storeOwners({"Аа", "Бб", "Ба", "Вв"});
    ScriptedPrompter prompts;
    TestForm &f = open();
    // The form's own filter is replaced by any use of the dialog.
    owners().setFilter([](const store::RowView &r) { return r.value("qty").toInt() > 1; });

    bool stayedOpen = false;
    framework::DialogRunner::setHandler([&](QDialog &d) {
        auto &dialog = dynamic_cast<framework::searchform &>(d);
        EXPECT_EQ(d.windowTitle(), "Поиск");
        dialog.Searchclass1->cboFields1->setCurrentIndex(1); // NAME
        typeText(dialog.Searchclass1->txtExpr1, "Яя");
        QTest::mouseClick(dialog.cmdSearch, Qt::LeftButton);
        // The result is still 0 after the search button, so the dialog has not been accepted;
        // Cancel is pressed only afterwards.
        stayedOpen = d.result() == 0;
        EXPECT_EQ(owners().recordCount(), 0); // filtered to nothing meanwhile
        QTest::mouseClick(dialog.cmdCancel, Qt::LeftButton);
        return int(d.result());
    });
    click(bar().cmdFind);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(prompts.texts(), QStringList({"Никакие записи по вашему запросу не найдены. Попробуйте другой запрос."}));
    EXPECT_TRUE(prompts.last().title.isEmpty());
    // Cancel removes the search's filter and does not bring back the one the form had before: all
    // four records are visible again.
    EXPECT_FALSE(owners().hasFilter());
    EXPECT_EQ(owners().recordCount(), 4);
    EXPECT_EQ(currentName(), "Аа");

    // A search that finds records leaves its filter: the toolbar moves over the matches only.
    framework::DialogRunner::setHandler([&](QDialog &d) {
        auto &dialog = dynamic_cast<framework::searchform &>(d);
        dialog.Searchclass1->cboFields1->setCurrentIndex(1);
        EXPECT_EQ(dialog.Searchclass1->cboFields1->currentText(), "NAME");
        typeText(dialog.Searchclass1->txtExpr1, "б");
        QTest::mouseClick(dialog.cmdSearch, Qt::LeftButton);
        return int(d.result());
    });
    click(bar().cmdFind);
    EXPECT_EQ(owners().recordCount(), 2);
    EXPECT_EQ(currentName(), "Бб");
    EXPECT_EQ(f.txtName->text(), "Бб");
    click(bar().cmdNext);
    EXPECT_EQ(currentName(), "Ба");
    // "Вв" still follows in the table, but the filter hides it, so "Ба" counts as the last record.
    EXPECT_FALSE(bar().cmdNext->isEnabled());

    // Escape removes the filter again.
    framework::DialogRunner::setHandler([](QDialog &d) {
        QTest::keyClick(&d, Qt::Key_Escape);
        return int(d.result());
    });
    click(bar().cmdFind);
    EXPECT_FALSE(owners().hasFilter());
    EXPECT_EQ(currentName(), "Аа");
    // Still the one message from the first search: neither the successful search nor Escape added
    // another.
    EXPECT_EQ(prompts.messages().size(), 1u);
}

} // namespace
