// The drop-down lists of the prescriptions grid from the keyboard alone: in the closed list and in the open
// one the arrows move, Enter picks, Esc leaves the cell as it was, and typing jumps to the names that begin
// so without closing the list; the same in "Процедура" and in "Частота".
#include "forms/frmpatients.h"
#include "formsfixture.h"
#include "framework/cursortablemodel.h"
#include "framework/picbtns.h"
#include "framework/recordgrid.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QStyledItemDelegate>

namespace formstest {
namespace {

using forms::frmpatients;
using framework::CursorTableModel;

struct ListCase
{
    const char *name;
    int column; // of the grid: 0 "Процедура", 2 "Частота"
    std::vector<const char *> keys; // key names, or "=text" typed key by key
    const char *shown; // the cell's text afterwards
    bool stillEditing; // the list still open in its cell afterwards
};

void PrintTo(const ListCase &c, std::ostream *os)
{
    *os << c.name;
}

class ListCells : public FormsTest, public ::testing::WithParamInterface<ListCase>
{
protected:
    void TearDown() override
    {
        form.reset();
        FormsTest::TearDown();
    }

    // Where a person's key goes: the open list when one is open, else the focus.
    static QWidget *keyTarget()
    {
        if (QWidget *popup = QApplication::activePopupWidget())
            return popup->focusWidget() ? popup->focusWidget() : popup;
        return QApplication::focusWidget();
    }

    static void press(const char *name)
    {
        const QString key = QString::fromUtf8(name);
        if (key.startsWith(QLatin1Char('='))) {
            for (const QChar ch : key.mid(1)) {
                QTest::sendKeyEvent(QTest::Press, keyTarget(), Qt::Key_unknown, QString(ch), Qt::NoModifier);
                QTest::sendKeyEvent(QTest::Release, keyTarget(), Qt::Key_unknown, QString(ch), Qt::NoModifier);
            }
        } else {
            const QKeySequence sequence(key);
            ASSERT_EQ(sequence.count(), 1) << name;
            const QKeyCombination k = sequence[0];
            QWidget *target = keyTarget();
            ASSERT_NE(target, nullptr) << "no focus for " << name;
            QTest::keyClick(target, k.key(), k.keyboardModifiers());
        }
        QCoreApplication::processEvents();
    }

    QString shown(int row, int gridColumn) const
    {
        framework::RecordGrid *grid = form->grdProcedures;
        const QModelIndex i = grid->model()->index(row, CursorTableModel::viewColumn(gridColumn));
        auto *d = qobject_cast<QStyledItemDelegate *>(grid->itemDelegateForIndex(i));
        return d ? d->displayText(i.data(), QLocale()) : i.data().toString();
    }

    std::unique_ptr<frmpatients> form;
};

TEST_P(ListCells, StepPickAndCancelFromTheKeyboard)
{
    const ListCase &c = GetParam();
    const QString everyDay = QStringLiteral("каждый день");
    QList<qint64> procedures;
    for (const char *name : {"Массаж", "Ванна", "Магнит", "Грязи"})
        procedures << addRows(clinic::table::procedures, {{QString::fromUtf8(name), everyDay, 1, -1}}).constFirst();
    const qint64 guest = addRows(clinic::table::patients,
        {{QStringLiteral("Иванов Иван"), QDateTime(QDate(2012, 3, 1), QTime(0, 0)),
            QDateTime(QDate(2012, 3, 31), QTime(23, 59)), QStringLiteral("коммерческая")}})
                             .constFirst();
    addRows(clinic::table::patients_procedures, {{guest, procedures.at(1), 1, everyDay}}); // Ванна

    form = std::make_unique<frmpatients>();
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    form->load();
    activate(form.get());
    QTest::keyClick(form.get(), Qt::Key_E, Qt::ControlModifier);
    ASSERT_TRUE(reinterpret_cast<framework::picbtns *>(form->Picbtns1)->EditMode);
    framework::RecordGrid *grid = form->grdProcedures;
    grid->setFocus(Qt::TabFocusReason);
    grid->setCurrentIndex(grid->model()->index(0, CursorTableModel::viewColumn(c.column)));
    ASSERT_EQ(shown(0, 0), QStringLiteral("Ванна"));

    for (const char *key : c.keys)
        press(key);

    auto *editor = grid->viewport()->findChild<QComboBox *>(QStringLiteral("cboCell"));
    EXPECT_EQ(editor != nullptr && editor->isVisible(), c.stillEditing);
    if (c.stillEditing) {
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->currentText(), QString::fromUtf8(c.shown)) << "the name the list stands on";
        EXPECT_TRUE(QApplication::focusWidget() == editor || editor->view()->isVisible())
            << "the keys still go to the list";
    } else {
        EXPECT_EQ(QApplication::focusWidget(), grid) << "the focus back on the grid";
        EXPECT_EQ(shown(0, c.column), QString::fromUtf8(c.shown));
    }
    EXPECT_TRUE(prompts.messages().empty());
}

INSTANTIATE_TEST_SUITE_P(Keys, ListCells,
    ::testing::Values(
        // The closed list: the names in order are Ванна, Грязи, Магнит, Массаж.
        ListCase {"ClosedArrowsThenEnterPick", 0, {"F2", "Down", "Down", "Return"}, "Магнит", false},
        ListCase {"ClosedArrowsStayOpen", 0, {"F2", "Down", "Down", "Up"}, "Грязи", true},
        ListCase {"ClosedEscLeavesTheCell", 0, {"F2", "Down", "Escape"}, "Ванна", false},
        // The open list.
        ListCase {"OpenArrowsThenEnterPick", 0, {"F2", "Alt+Down", "Down", "Down", "Down", "Return"}, "Массаж", false},
        ListCase {"OpenArrowsStayOpen", 0, {"F2", "F4", "Down", "Down"}, "Ванна", true},
        ListCase {"OpenEscClosesTheListOnly", 0, {"F2", "F4", "Down", "Escape"}, "Ванна", true},
        ListCase {"OpenEscThenEscLeavesTheCell", 0, {"F2", "F4", "Down", "Escape", "Escape"}, "Ванна", false},
        // Typing jumps to the first name that begins with what was typed, in the closed list and the open one.
        ListCase {"TypedOnTheCellJumps", 0, {"=Ма"}, "Магнит", true},
        ListCase {"TypedFurtherJumpsOn", 0, {"=Мас"}, "Массаж", true},
        ListCase {"TypedThenEnterPicks", 0, {"=Гр", "Return"}, "Грязи", false},
        ListCase {"TypedInTheOpenListThenEnterPicks", 0, {"F2", "F4", "=М", "Return"}, "Магнит", false},
        // "Частота": каждый день, через день, неважно.
        ListCase {"FrequencyClosedArrowThenEnter", 2, {"F2", "Down", "Return"}, "через день", false},
        ListCase {"FrequencyOpenArrowsThenEnter", 2, {"F2", "Alt+Down", "Down", "Down", "Return"}, "неважно", false},
        ListCase {"FrequencyTypedThenEnter", 2, {"=н", "Return"}, "неважно", false},
        ListCase {"FrequencyEscLeavesTheCell", 2, {"F2", "Down", "Down", "Escape"}, "каждый день", false}),
    [](const ::testing::TestParamInfo<ListCase> &info) { return std::string(info.param.name); });

} // namespace
} // namespace formstest
