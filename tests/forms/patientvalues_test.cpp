// The patients form over values it did not write: prescribed counts that another program stored in a form
// that is no integer, and letters typed into the voucher's date boxes.
#include "forms/frmpatients.h"
#include "formsfixture.h"
#include "framework/cursortablemodel.h"
#include "framework/picbtns.h"
#include "framework/recordgrid.h"
#include "support/rawsql.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QSqlQuery>
#include <QStyledItemDelegate>
#include <QToolButton>

namespace formstest {
namespace {

using forms::frmpatients;
using framework::CursorTableModel;

const QString kCommercial = QStringLiteral("коммерческая");
const QString kEveryDay = QStringLiteral("каждый день");
const QString kEveryOtherDay = QStringLiteral("через день");

QDateTime at(int day, int hour = 0, int minute = 0)
{
    return QDateTime(QDate(2012, 3, day), QTime(hour, minute));
}

support::Message told(const QString &caption, const QString &table, const QString &stored, const QString &what)
{
    return support::Message {QStringLiteral("В поле «%1» таблицы %2 записано «%3» — это не %4. Поле показано "
                                            "пустым; записанное останется, если поле не менять.")
                                 .arg(caption, table, stored, what),
        QStringLiteral("Внимание!"), framework::Buttons::Ok, framework::Icon::Warning};
}

class PatientValuesTest : public FormsTest
{
protected:
    void TearDown() override
    {
        form.reset();
        FormsTest::TearDown();
    }

    frmpatients &open()
    {
        form = std::make_unique<frmpatients>();
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        form->load();
        activate(form.get());
        QCoreApplication::processEvents(); // what is told is told once the form is up
        return *form;
    }

    // Иванов with a massage (row 0) and a bath, Петров with a bath.
    void patients()
    {
        massage = addRows(clinic::table::procedures, {{QStringLiteral("Массаж"), kEveryDay, 1, -1}}).constFirst();
        const qint64 bath
            = addRows(clinic::table::procedures, {{QStringLiteral("Ванна"), kEveryDay, 1, -1}}).constFirst();
        ivanov = addRows(clinic::table::patients, {{QStringLiteral("Иванов Иван"), at(1), at(31, 23, 59), kCommercial}})
                     .constFirst();
        const qint64 petrov = addRows(clinic::table::patients,
            {{QStringLiteral("Петров Петр"), at(2), at(30, 23, 59),
                kCommercial}}).constFirst();
        addRows(clinic::table::patients_procedures,
            {{ivanov, massage, 1, kEveryDay}, {ivanov, bath, 3, kEveryDay}, {petrov, bath, 5, kEveryDay}});
    }

    framework::picbtns &bar() const { return *reinterpret_cast<framework::picbtns *>(form->Picbtns1); }
    framework::RecordGrid *grid() const { return form->grdProcedures; }
    QString shown(int row, int gridColumn) const
    {
        const QModelIndex i = grid()->model()->index(row, CursorTableModel::viewColumn(gridColumn));
        auto *d = qobject_cast<QStyledItemDelegate *>(grid()->itemDelegateForIndex(i));
        return d ? d->displayText(i.data(), QLocale()) : i.data().toString();
    }
    // Opens the list of a cell and clicks the named entry in it.
    void pick(int row, int gridColumn, const QString &name)
    {
        const QRect cell = grid()->visualRect(grid()->model()->index(row, CursorTableModel::viewColumn(gridColumn)));
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, {}, cell.center());
        QComboBox *box = nullptr;
        for (QComboBox *b : grid()->viewport()->findChildren<QComboBox *>()) {
            if (b->isVisible())
                box = b;
        }
        ASSERT_NE(box, nullptr) << "the list of the cell";
        const int i = box->findText(name);
        ASSERT_GE(i, 0);
        box->showPopup();
        QAbstractItemView *view = box->view();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(i, 0)).center());
    }
    QString storedCount() const
    {
        return db
            .scalar("SELECT typeof(proccount) || ' ' || quote(proccount) FROM patients_procedures "
                    "WHERE patcode = ? AND proccode = ?",
                {ivanov, massage})
            .toString();
    }

    std::unique_ptr<frmpatients> form;
    qint64 ivanov = 0, massage = 0;
};

struct CountCase
{
    const char *name;
    const char *literal; // SQL, as the other program wrote it
    const char *shown; // in the grid's "Количество"
    const char *told; // the stored text the user is told of; empty: nothing is told
};

void PrintTo(const CountCase &c, std::ostream *os)
{
    *os << c.name;
}

class StoredCount : public PatientValuesTest, public ::testing::WithParamInterface<CountCase>
{
};

// The grid shows the count empty and tells once per row and field; an edit of the patient and of the
// prescription's frequency, saved, leaves the stored count exactly as it was.
TEST_P(StoredCount, IsShownEmptyToldOnceAndKeptThroughASave)
{
    const CountCase &c = GetParam();
    patients();
    const auto other = otherWorkstation();
    ASSERT_TRUE(support::run(*other,
        QStringLiteral("UPDATE patients_procedures SET proccount = %1 WHERE patcode = %2 AND "
                       "proccode = %3")
            .arg(c.literal)
            .arg(ivanov)
            .arg(massage)));
    const QString before = storedCount();

    frmpatients &f = open();
    const std::vector<support::Message> expected = *c.told
        ? std::vector {told(
            QStringLiteral("Количество"), QStringLiteral("patients_procedures"), c.told, QStringLiteral("целое число"))}
        : std::vector<support::Message> {};
    EXPECT_EQ(prompts.messages(), expected);
    EXPECT_EQ(shown(0, 1), QString::fromUtf8(c.shown));
    EXPECT_EQ(shown(1, 1), QStringLiteral("3"));

    // A second look at the row tells nothing again.
    prompts.clear();
    click(bar().cmdNext);
    click(bar().cmdPrev);
    QCoreApplication::processEvents();
    EXPECT_EQ(prompts.texts(), QStringList());
    EXPECT_EQ(shown(0, 1), QString::fromUtf8(c.shown));

    click(bar().cmdEdit);
    f.txtName->setFocus();
    f.txtName->selectAll();
    typeText(f.txtName, QStringLiteral("Иванов Илья"));
    pick(0, 2, kEveryOtherDay);
    click(bar().cmdAdd);
    QCoreApplication::processEvents();
    ASSERT_FALSE(bar().EditMode);
    EXPECT_EQ(prompts.texts(), QStringList());
    EXPECT_EQ(db.scalar("SELECT name FROM patients WHERE code = ?", {ivanov}).toString().trimmed(),
        QStringLiteral("Иванов Илья"));
    EXPECT_EQ(
        db.scalar("SELECT frequency FROM patients_procedures WHERE patcode = ? AND proccode = ?", {ivanov, massage})
            .toString()
            .trimmed(),
        kEveryOtherDay);
    EXPECT_EQ(storedCount(), before);
    EXPECT_EQ(shown(0, 1), QString::fromUtf8(c.shown));
    EXPECT_EQ(prompts.texts(), QStringList()) << "the save told nothing again";
}

INSTANTIATE_TEST_SUITE_P(Counts, StoredCount,
    ::testing::Values(CountCase {"WithAUnit", "'7 шт'", "", "7 шт"}, CountCase {"InWords", "'пять'", "", "пять"},
        CountCase {"WithAFraction", "2.5", "", "2.5"},
        CountCase {"WithABlankBefore", "' 7'", "7", ""}, // the engine stores the number 7
        CountCase {"EmptyText", "''", "", ""}),
    [](const ::testing::TestParamInfo<CountCase> &info) { return std::string(info.param.name); });

struct LetterCase
{
    const char *name;
    bool end; // "Конец путевки", else "Начало путевки"
    const char *keys; // a letter typed over the whole date; empty: `pasted` is pasted over it
    const char *pasted;
};

void PrintTo(const LetterCase &c, std::ostream *os)
{
    *os << c.name;
}

class LettersInADate : public PatientValuesTest, public ::testing::WithParamInterface<LetterCase>
{
};

// Letters in a voucher date are refused with the box's message; the box keeps its date, and the save stores
// the date it had, never an empty one.
TEST_P(LettersInADate, AreRefusedAndTheDateIsKept)
{
    const LetterCase &c = GetParam();
    patients();
    frmpatients &f = open();
    QLineEdit *box = c.end ? f.txtEndtime : f.txtBegintime;
    const QString was = box->text();
    ASSERT_EQ(was, c.end ? QStringLiteral("31.03.2012 23:59:00") : QStringLiteral("01.03.2012 00:00:00"));

    click(bar().cmdEdit);
    box->setFocus();
    box->selectAll();
    if (*c.keys) {
        typeText(box, QString::fromUtf8(c.keys));
    } else {
        QGuiApplication::clipboard()->setText(QString::fromUtf8(c.pasted));
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    }
    EXPECT_EQ(prompts.texts(), QStringList {"Неверные дата и время. Введите их как ДД.ММ.ГГГГ ЧЧ:ММ:СС."});
    EXPECT_EQ(box->text(), was);

    prompts.clear();
    f.txtName->setFocus(); // the box is left
    click(bar().cmdAdd);
    QCoreApplication::processEvents();
    ASSERT_FALSE(bar().EditMode);
    EXPECT_EQ(prompts.texts(), QStringList());
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT quote(begintime) || ' ' || quote(endtime) FROM patients WHERE code = ?"),
                    {ivanov})
                  .toString(),
        QStringLiteral("'2012-03-01 00:00:00' '2012-03-31 23:59:00'"));
    EXPECT_EQ(box->text(), was);
}

INSTANTIATE_TEST_SUITE_P(Boxes, LettersInADate,
    ::testing::Values(LetterCase {"StartCyrillic", false, "ж", ""}, LetterCase {"EndLatin", true, "x", ""},
        LetterCase {"EndPastedWord", true, "", "завтра"},
        LetterCase {"StartPastedDateWithALetter", false, "", "1.03.2012г"}),
    [](const ::testing::TestParamInfo<LetterCase> &info) { return std::string(info.param.name); });

} // namespace
} // namespace formstest
