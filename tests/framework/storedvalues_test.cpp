// Bound controls over values another program stored in forms their fields' types do not allow: each kind of
// control shows the field empty, the user is told once per row and field however many controls show it,
// and a save of another field leaves the stored form as it was.
#include "formfixture.h"
#include "framework/cursortablemodel.h"
#include "support/rawsql.h"

using fixture::TestForm;
using fixture::typeText;
using support::ScriptedPrompter;

namespace {

struct OddValue
{
    const char *name;
    const char *update; // what the other program runs
    const char *storedQuery; // the stored form afterwards, as typeof and quote
    const char *told; // the whole message
    std::function<bool(TestForm &)> shownEmpty;
};

void PrintTo(const OddValue &c, std::ostream *os)
{
    *os << c.name;
}

QString tail()
{
    return QStringLiteral(" Поле показано пустым; записанное останется, если поле не менять.");
}

class StoredValues : public fixture::FormTest, public ::testing::WithParamInterface<OddValue>
{
};

TEST_P(StoredValues, AreShownEmptyToldOnceAndKeptThroughASaveOfAnotherField)
{
    const OddValue &c = GetParam();
    storeOwners({"Аа", "Бб"});
    storePets({{1, "Барсик", 4}});
    const auto other = otherWorkstation();
    ASSERT_TRUE(support::run(*other, c.update));
    const QString before = scalar(c.storedQuery).toString();

    ScriptedPrompter prompts;
    TestForm &f = open(true);
    QCoreApplication::processEvents();
    const support::Message told {
        QString::fromUtf8(c.told) + tail(), "Внимание!", framework::Buttons::Ok, framework::Icon::Warning};
    EXPECT_EQ(prompts.messages(), std::vector {told});
    EXPECT_TRUE(c.shownEmpty(f));

    prompts.clear();
    click(bar().cmdNext);
    click(bar().cmdPrev);
    QCoreApplication::processEvents();
    EXPECT_EQ(prompts.texts(), QStringList()) << "told once per row and field";
    EXPECT_TRUE(c.shownEmpty(f));

    // Going through the spinner without changing it writes nothing.
    click(bar().cmdEdit);
    QApplication::setActiveWindow(&f);
    f.spnQty->setFocus();
    f.txtName->setFocus();
    f.txtName->selectAll();
    typeText(f.txtName, "Вв");
    click(bar().cmdAdd);
    QCoreApplication::processEvents();
    ASSERT_FALSE(bar().EditMode);
    EXPECT_EQ(prompts.texts(), QStringList());
    EXPECT_EQ(storedNames(), (QStringList {"Вв", "Бб"}));
    EXPECT_EQ(scalar(c.storedQuery).toString(), before);
    EXPECT_TRUE(c.shownEmpty(f));
}

INSTANTIATE_TEST_SUITE_P(Types, StoredValues,
    ::testing::Values(
        // The spinner and the list both show qty: one message.
        OddValue {"IntegerWithAUnit", "UPDATE owners SET qty = '7 шт' WHERE name = 'Аа'",
            "SELECT typeof(qty) || ' ' || quote(qty) FROM owners WHERE code = 1",
            "В поле «QTY» таблицы owners записано «7 шт» — это не целое число.",
            [](TestForm &f) { return f.spnQty->text().isEmpty() && f.cboQty->currentIndex() == -1; }},
        OddValue {"IntegerWithAFraction", "UPDATE owners SET qty = 2.5 WHERE name = 'Аа'",
            "SELECT typeof(qty) || ' ' || quote(qty) FROM owners WHERE code = 1",
            "В поле «QTY» таблицы owners записано «2.5» — это не целое число.",
            [](TestForm &f) { return f.spnQty->text().isEmpty() && f.cboQty->currentIndex() == -1; }},
        OddValue {"LogicalInWords", "UPDATE owners SET active = 'да' WHERE name = 'Аа'",
            "SELECT typeof(active) || ' ' || quote(active) FROM owners WHERE code = 1",
            "В поле «ACTIVE» таблицы owners записано «да» — это не логическое значение.",
            [](TestForm &f) { return !f.chkActive->isChecked(); }},
        OddValue {"NumberWithAComma", "UPDATE pets SET weight = '4,5'",
            "SELECT typeof(weight) || ' ' || quote(weight) FROM pets",
            "В поле «Вес» таблицы pets записано «4,5» — это не число.",
            [](TestForm &f) {
                framework::CursorTableModel *m = f.grdPets->cursorModel();
                return m->rowCount() == 1 && m->data(m->index(0, 3)).toString().isEmpty();
            }}),
    [](const ::testing::TestParamInfo<OddValue> &info) { return std::string(info.param.name); });

} // namespace
