// The daily path from the keyboard alone: a guest added in "Пациенты" with two prescriptions, the board
// opened for the guest, a series, a removal and a booking made with keys; and the form's tab order.
#include "board/countgrid.h"
#include "board/countmodel.h"
#include "board/frmschedule.h"
#include "board/mysbcontmain.h"
#include "forms/frmpatients.h"
#include "forms/patientbtns.h"
#include "formsfixture.h"
#include "framework/addoptionform.h"
#include "framework/recordgrid.h"
#include "support/rawsql.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QSqlRecord>

namespace formstest {
namespace {

using forms::frmpatients;

// Executor "Петрова Анна" gives "Массаж" at 09:00 and 09:30; the period is Monday 5 to Sunday 11 March 2012.
class KeyboardTest : public FormsTest
{
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        clinic::Globals &g = clinic::globals();
        g.statdate0 = QDate(2012, 3, 5);
        g.statdate1 = QDate(2012, 3, 11);
        g.defaulttab.clear();
        g.isgraph = true;
        exec = addRows(clinic::table::executors, {{QStringLiteral("Петрова Анна")}}).constFirst();
        massage = addRows(clinic::table::procedures,
            {{QStringLiteral("Массаж"), QStringLiteral("каждый день"), 2,
                -1}}).constFirst();
        bath = addRows(clinic::table::procedures, {{QStringLiteral("Ванна"), QStringLiteral("через день"), 1, -1}})
                   .constFirst();
        addRows(clinic::table::executors_procedures, {{exec, massage}});
        addRows(clinic::table::graphics,
            {{exec, massage, QStringLiteral("09:00"), 30, QDate(2012, 1, 1)},
                {exec, massage, QStringLiteral("09:30"), 30, QDate(2012, 1, 1)}});
    }
    void TearDown() override
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (qobject_cast<board::frmschedule *>(w))
                delete w;
        }
        form.reset();
        FormsTest::TearDown();
    }

    frmpatients &open()
    {
        form = std::make_unique<frmpatients>();
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        form->load();
        activate(form.get());
        return *form;
    }
    // Keys pressed where the focus is, as a person presses them.
    static void press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier, int times = 1)
    {
        for (int i = 0; i < times; ++i) {
            QWidget *focus = QApplication::focusWidget();
            ASSERT_NE(focus, nullptr);
            QTest::keyClick(focus, key, mods);
        }
        // A grid takes what its cell editor holds once the event loop gets to it.
        QCoreApplication::processEvents();
    }
    static void type(const QString &text) { typeText(QApplication::focusWidget(), text); }
    static QString focusName()
    {
        QWidget *w = QApplication::focusWidget();
        return w ? w->objectName() : QStringLiteral("(none)");
    }
    // The add dialog answered from the keyboard: the arrows choose the option, Enter adds.
    void expectAddOptionByKeys(int option)
    {
        expectDialog([option](QDialog &d) {
            EXPECT_NE(qobject_cast<framework::addoptionform *>(&d), nullptr) << "the add dialog";
            QApplication::setActiveWindow(&d);
            EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
            auto *options = static_cast<framework::addoptionform *>(&d);
            EXPECT_EQ(QApplication::focusWidget(), options->opt1) << "the first option has the focus";
            if (option == 2)
                press(Qt::Key_Down);
            EXPECT_TRUE((option == 1 ? options->opt1 : options->opt2)->isChecked());
            press(Qt::Key_Return);
            return d.result();
        });
    }
    // The form active again once the dialog over it has gone, as the window system makes it.
    void backFromTheDialog()
    {
        QApplication::setActiveWindow(form.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    // Rows as another workstation reads them.
    QStringList storedRows(const QString &sql, const QVariantList &params = {})
    {
        std::unique_ptr<store::Database> other = otherWorkstation();
        support::SqlRows q = support::tryRun(*other, sql, params);
        EXPECT_TRUE(q.ok()) << sql.toStdString();
        QStringList out;
        while (q.next()) {
            QStringList fields;
            for (int i = 0; i < q.columns(); ++i)
                fields << q.value(i).toString().trimmed();
            out << fields.join(QLatin1Char('|'));
        }
        return out;
    }

    std::unique_ptr<frmpatients> form;
    qint64 exec = 0, massage = 0, bath = 0;
};

TEST_F(KeyboardTest, AGuestIsAddedPrescribedAndBookedWithKeysAlone)
{
    frmpatients &f = open();
    EXPECT_EQ(focusName(), QStringLiteral("txtName")) << "the form opens in the name";

    // The guest: Insert, the first option, the name and the voucher typed field by field.
    expectAddOptionByKeys(1);
    press(Qt::Key_Insert);
    backFromTheDialog();
    ASSERT_TRUE(f.Picbtns1->AddMode);
    ASSERT_EQ(focusName(), QStringLiteral("txtName"));
    type(QStringLiteral("Новикова Анна"));
    press(Qt::Key_Tab);
    ASSERT_EQ(focusName(), QStringLiteral("txtBegintime"));
    type(QStringLiteral("05032012000000")); // the box's mask puts in the points and colons
    press(Qt::Key_Tab, Qt::NoModifier, 2);
    ASSERT_EQ(focusName(), QStringLiteral("txtEndtime"));
    type(QStringLiteral("11032012235900"));
    press(Qt::Key_Tab, Qt::NoModifier, 2);
    ASSERT_EQ(focusName(), QStringLiteral("cboPasstype"));
    press(Qt::Key_Down, Qt::NoModifier, 2);
    EXPECT_EQ(f.cboPasstype->currentText(), QStringLiteral("коммерческая"));
    press(Qt::Key_S, Qt::ControlModifier);
    ASSERT_FALSE(f.Picbtns1->EditMode);
    const QStringList guest = storedRows("SELECT code, name, begintime, endtime, passtype FROM patients");
    ASSERT_EQ(guest.size(), 1);
    const qint64 pat = guest.constFirst().section(QLatin1Char('|'), 0, 0).toLongLong();
    EXPECT_EQ(guest.constFirst().section(QLatin1Char('|'), 1),
        QStringLiteral("Новикова Анна|2012-03-05 00:00:00|2012-03-11 23:59:00|коммерческая"));

    // Two prescriptions: the list of the cell stepped with the arrows (names in order: Ванна, Массаж) and
    // picked with Enter; the count typed into the spinner.
    for (const auto &[downs, count] : {std::pair {2, 3}, std::pair {1, 0}}) {
        expectAddOptionByKeys(2);
        press(Qt::Key_Insert);
        backFromTheDialog();
        ASSERT_TRUE(f.Picbtns1->EditMode);
        ASSERT_EQ(QApplication::focusWidget(), f.grdProcedures);
        press(Qt::Key_F2);
        auto *list = qobject_cast<QComboBox *>(QApplication::focusWidget());
        ASSERT_NE(list, nullptr) << "the list of the cell is open";
        press(Qt::Key_Down, Qt::NoModifier, downs);
        ASSERT_EQ(QApplication::focusWidget(), list) << "the arrows do not close the list";
        press(Qt::Key_Return);
        ASSERT_EQ(QApplication::focusWidget(), f.grdProcedures);
        if (count > 0) {
            press(Qt::Key_Right);
            press(Qt::Key_F2);
            ASSERT_NE(qobject_cast<QSpinBox *>(QApplication::focusWidget()), nullptr) << "the spinner of the cell";
            QApplication::focusWidget()->findChild<QLineEdit *>()->selectAll();
            type(QString::number(count));
            press(Qt::Key_Return);
        }
        press(Qt::Key_S, Qt::ControlModifier);
        ASSERT_FALSE(f.Picbtns1->EditMode);
    }
    EXPECT_EQ(storedRows("SELECT proccode, proccount, frequency FROM patients_procedures WHERE patcode = ? "
                         "ORDER BY proccode",
                  {pat}),
        (QStringList {QStringLiteral("%1|3|каждый день").arg(massage), QStringLiteral("%1|0|через день").arg(bath)}));

    // The board for the guest: its button is the first stop after the grid, and Space presses it.
    f.grdProcedures->setFocus();
    press(Qt::Key_Tab);
    ASSERT_EQ(focusName(), QStringLiteral("cmdSchedule"));
    press(Qt::Key_Space);
    board::frmschedule *b = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        b = b ? b : qobject_cast<board::frmschedule *>(w);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Tag, QString::number(pat));
    activate(b);
    board::CountGrid *grid = b->setka(b->activePage())->grid();
    ASSERT_EQ(QApplication::focusWidget(), grid) << "the board opens in its grid";

    // A series from Tuesday 6 March at 09:00: three days, as prescribed.
    press(Qt::Key_Right);
    press(Qt::Key_Return, Qt::ControlModifier);
    const QString booked = QStringLiteral("SELECT dt, execcode, proccode FROM schedule WHERE patcode = ? ORDER BY dt");
    const auto row = [&](const char *dt) { return QStringLiteral("%1|%2|%3").arg(dt).arg(exec).arg(massage); };
    EXPECT_EQ(storedRows(booked, {pat}),
        (QStringList {row("2012-03-06 09:00:00"), row("2012-03-07 09:00:00"), row("2012-03-08 09:00:00")}));
    // Wednesday removed, with Delete.
    press(Qt::Key_Right);
    press(Qt::Key_Delete);
    EXPECT_EQ(storedRows(booked, {pat}), (QStringList {row("2012-03-06 09:00:00"), row("2012-03-08 09:00:00")}));
    // One booking: Wednesday at 09:30, with Enter.
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    EXPECT_EQ(storedRows(booked, {pat}),
        (QStringList {row("2012-03-06 09:00:00"), row("2012-03-07 09:30:00"), row("2012-03-08 09:00:00")}));
    EXPECT_EQ(b->setka(1)->model()->index(1, 2).data().toInt(), 1) << "the grid follows";
    EXPECT_TRUE(prompts.messages().empty());
}

TEST_F(KeyboardTest, TabWalksTheFieldsThenTheGridAsOneStopThenTheButtons)
{
    addRows(clinic::table::patients,
        {{QStringLiteral("Сидорова Мария"), QDateTime(QDate(2012, 3, 5), QTime(0, 0)),
            QDateTime(QDate(2012, 3, 11), QTime(23, 59)), QStringLiteral("коммерческая")}});
    const qint64 pat = scalar("SELECT code FROM patients").toLongLong();
    addRows(clinic::table::patients_procedures,
        {{pat, massage, 1, QStringLiteral("каждый день")}, {pat, bath, 2, QStringLiteral("через день")},
            {pat, massage, 3, QStringLiteral("каждый день")}, {pat, bath, 4, QStringLiteral("через день")}});
    open();
    ASSERT_EQ(focusName(), QStringLiteral("txtName"));
    QStringList reached;
    for (int i = 0; i < 20 && (reached.isEmpty() || reached.constLast() != QStringLiteral("txtName")); ++i) {
        press(Qt::Key_Tab);
        reached << focusName();
    }
    // Viewing the only patient: the type list is disabled, first, previous, next and last have nowhere to go.
    EXPECT_EQ(reached,
        QStringList({"txtBegintime", "cmdBeginCalendar", "txtEndtime", "cmdEndCalendar", "grdProcedures", "cmdSchedule",
            "cmdPatientSchedule", "cmdLoad", "cmdDoctors", "cmdHistory", "cmdFind", "cmdPrint", "cmdAdd", "cmdEdit",
            "cmdDelete", "cmdExit", "txtName"}));
    // Backwards the same way.
    QStringList back;
    for (int i = 0; i < 3; ++i) {
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        back << focusName();
    }
    EXPECT_EQ(back, QStringList({"cmdExit", "cmdDelete", "cmdEdit"}));
}

} // namespace
} // namespace formstest
