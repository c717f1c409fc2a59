// The list of one patient's bookings `frmgrdprc`: the patient's bookings in stored order with their names, the
// paid flag the only thing that changes, stored when the window closes; and a close whose commit fails because
// another workstation changed a booking meanwhile.
#include "forms/frmgrdprc.h"
#include "formsfixture.h"
#include "framework/cursortablemodel.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QPointer>
#include <QScrollBar>
#include <QTableView>

namespace formstest {
namespace {

using forms::frmgrdprc;

// Drives the bookings window with mouse and key events and checks the outcome in the grid and in
// storage. The fixture adds procedures, executors and patients; addBookings() then stores four
// bookings, open() loads the window for one patient, shownRows() reads its grid and stored() reads
// the table through a separate session. A test must add its bookings before it opens the window.
// OtherWorkstationTest uses the same steps but commits a foreign change between the clicks and the
// close. The column numbers count the data columns, and frmgrdprc::viewColumn() turns them into
// positions in the grid.
enum Column
{
    Start,
    Procedure,
    Executor,
    Minutes,
    Paid
};

// One stored booking.
struct Booking
{
    // The members follow the order of the schedule table's columns as this test writes and reads
    // them, from 0 for the start to 5 for the flag. Changing that order means changing
    // addBookings() and stored() too.
    QDateTime dt;
    qint64 proccode;
    qint64 execcode;
    qint64 patcode;
    int length;
    bool money;
    // Compares every member, so a check of stored() against the expected rows also notices a
    // change to a time, code or length, not just to the flag.
    bool operator==(const Booking &) const = default;
};

void PrintTo(const Booking &b, std::ostream *os)
{
    PrintTo(b.dt, os);
    *os << " proc " << b.proccode << " exec " << b.execcode << " patient " << b.patcode << ' ' << b.length << " min "
        << (b.money ? "paid" : "free");
}

class BookingsTest : public FormsTest
{
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        // The codes come back in the order of the rows, and the bookings rely on that: at(0) is
        // "Массаж" and at(1) is "Душ Шарко".
        procedures = addRows(clinic::table::procedures,
            {{QStringLiteral("Массаж"), QStringLiteral("каждый день"), 1, -1},
                {QStringLiteral("Душ Шарко"), QStringLiteral("через день"), 2, 0}});
        executors = addRows(
            clinic::table::executors, {{QStringLiteral("Иванова Ирина")}, {QStringLiteral("Петрова Полина")}});
        const QDateTime begin(QDate(2012, 6, 1), QTime(0, 0));
        const QDateTime end(QDate(2012, 6, 30), QTime(23, 59));
        // The first name has a blank at each end on purpose; the window title is expected to show
        // it without them. The third patient gets no booking and serves the test of the empty
        // list.
        patients = addRows(clinic::table::patients,
            {{QStringLiteral(" Сергеев Сергей "), begin, end, QStringLiteral("социальная")},
                {QStringLiteral("Кузнецова Анна"), begin, end, QStringLiteral("коммерческая")},
                {QStringLiteral("Новиков Никита"), begin, end, QStringLiteral("социальная")}});
    }

    qint64 sergeev() const { return patients.at(0); }
    qint64 kuznetsova() const { return patients.at(1); }

    // Stored in this order: the patient's bookings are not in time order in storage.
    QList<Booking> addBookings()
    {
        // The second and third rows differ only in patient and flag, so the list has to select by
        // patient and not by time, procedure or executor. For the first patient, grid rows 0, 1
        // and 2 are storage positions 0, 1 and 3, which the expected results below depend on.
        const QList<Booking> rows = {
            {QDateTime(QDate(2012, 6, 12), QTime(10, 30)), procedures.at(0), executors.at(0), sergeev(), 30, false},
            {QDateTime(QDate(2012, 6, 11), QTime(9, 0)), procedures.at(1), executors.at(1), sergeev(), 15, true},
            {QDateTime(QDate(2012, 6, 11), QTime(9, 0)), procedures.at(1), executors.at(1), kuznetsova(), 15, false},
            {QDateTime(QDate(2012, 6, 13), QTime(8, 45)), procedures.at(1), executors.at(0), sergeev(), 45, false},
        };
        QList<QVariantList> values;
        for (const Booking &b : rows)
            values.append({b.dt, b.proccode, b.execcode, b.patcode, b.length, b.money});
        addRows(clinic::table::schedule, values);
        return rows;
    }

    std::unique_ptr<frmgrdprc> open(qint64 patcode)
    {
        auto form = std::make_unique<frmgrdprc>(patcode);
        // The unique_ptr owns the window here. If close() deleted it as well, the object would be
        // destroyed twice, and the tests could not ask for isVisible() or the session after
        // closing.
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        form->load();
        // Attached once the rows are loaded, it checks the model's consistency from then on,
        // through the clicks too. In Fatal mode a breach stops the program instead of being
        // logged.
        tester = std::make_unique<QAbstractItemModelTester>(
            form->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        activate(form.get());
        return form;
    }

    // What is stored now, in storage order, read as another workstation would.
    QList<Booking> stored() const
    {
        // A session apart from the window's own, so flags that are ticked but not yet committed do
        // not appear in the result. The check that nothing is stored before the close rests on
        // this.
        store::DataSession session(*db);
        store::Cursor &c = session.open(clinic::table::schedule);
        QList<Booking> out;
        for (int i = 0; i < c.recordCount(); ++i)
            out.append({c.valueAt(i, 0).toDateTime(), c.valueAt(i, 1).toLongLong(), c.valueAt(i, 2).toLongLong(),
                c.valueAt(i, 3).toLongLong(), c.valueAt(i, 4).toInt(), c.valueAt(i, 5).toBool()});
        return out;
    }

    // The grid as a person reads it: every shown column of every row, the flag as "x" or "-".
    static QStringList shownRows(const frmgrdprc &form)
    {
        QStringList out;
        const QAbstractItemModel *m = form.grdSchedule->model();
        for (int r = 0; r < m->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < m->columnCount(); ++c) {
                // Hidden columns, such as the one for delete marks, are left out, so the text
                // holds five cells per row.
                if (form.grdSchedule->isColumnHidden(c))
                    continue;
                const QModelIndex i = m->index(r, c);
                // A cell that answers this role with a valid value is a check box and is written
                // as "x" or "-"; other cells give their display text. A row thus reads "12.06.2012
                // 10:30:00|Массаж|Иванова Ирина|30|-".
                const QVariant check = m->data(i, Qt::CheckStateRole);
                cells << (check.isValid() ? (check.toInt() == Qt::Checked ? QStringLiteral("x") : QStringLiteral("-"))
                                          : m->data(i, Qt::DisplayRole).toString());
            }
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }

    // A click on the paid flag's box of a row, where a person sees it.
    static void clickPaid(frmgrdprc &form, int row)
    {
        QTableView *view = form.grdSchedule;
        const QModelIndex index = view->model()->index(row, frmgrdprc::viewColumn(Paid));
        QStyleOptionViewItem option;
        option.initFrom(view);
        option.rect = view->visualRect(index);
        // The style reserves room for a check box only when the option says that the item has one.
        // Without this feature there would be no proper rectangle to aim at.
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
        const QRect box = view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view);
        // The standard item delegate toggles only on a click inside the box, so the middle of the
        // cell would not do. visualRect() gives viewport coordinates, which is why the click goes
        // to the viewport and not to the view.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, box.center());
    }

    QList<qint64> procedures;
    QList<qint64> executors;
    QList<qint64> patients;
    // Held by the fixture so that it goes on watching after open() returns. Another call of open()
    // replaces it.
    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST_F(BookingsTest, ShowsThePatientsBookingsInStoredOrderWithNames)
{
    addBookings();
    auto form = open(sergeev());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Назначенные процедуры - пациент Сергеев Сергей"));
    EXPECT_EQ(form->Tag, QString::number(sergeev()));
    EXPECT_FALSE(form->isModal);

    QStringList headers;
    const QAbstractItemModel *m = form->grdSchedule->model();
    for (int c = 0; c < m->columnCount(); ++c) {
        if (!form->grdSchedule->isColumnHidden(c))
            headers << m->headerData(c, Qt::Horizontal).toString();
    }
    EXPECT_EQ(headers,
        (QStringList {QStringLiteral("Начало"), QStringLiteral("Процедура"), QStringLiteral("Исполнитель"),
            QStringLiteral("Минут"), QStringLiteral("Платная")}));
    // The booking of 12.06 stands before that of 11.06, which shows that the list is not sorted by
    // time. Names stand in place of codes, and the other patient's booking at 09:00 is absent.
    EXPECT_EQ(shownRows(*form),
        (QStringList {QStringLiteral("12.06.2012 10:30:00|Массаж|Иванова Ирина|30|-"),
            QStringLiteral("11.06.2012 09:00:00|Душ Шарко|Петрова Полина|15|x"),
            QStringLiteral("13.06.2012 08:45:00|Душ Шарко|Иванова Ирина|45|-")}));
    // No record marks, no delete marks, a vertical scroll bar.
    EXPECT_FALSE(form->grdSchedule->verticalHeader()->isVisible());
    EXPECT_TRUE(form->grdSchedule->isColumnHidden(framework::CursorTableModel::DeleteMarkColumn));
    EXPECT_EQ(form->grdSchedule->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_TRUE(form->grdSchedule->verticalScrollBar()->isVisible());
    EXPECT_TRUE(prompts.messages().empty());
}

TEST_F(BookingsTest, APatientWithoutBookingsGetsAnEmptyListAndClosesInSilence)
{
    const QList<Booking> before = addBookings();
    // The third patient has no bookings although the table has four, so the empty grid comes from
    // the selection and not from an empty table.
    auto form = open(patients.at(2));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Назначенные процедуры - пациент Новиков Никита"));
    EXPECT_EQ(form->grdSchedule->model()->rowCount(), 0);
    form->close();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(stored(), before);
    EXPECT_TRUE(prompts.messages().empty());
}

TEST_F(BookingsTest, OnlyThePaidFlagCanBeChanged)
{
    const QList<Booking> before = addBookings();
    auto form = open(sergeev());
    QTableView *view = form->grdSchedule;
    const QAbstractItemModel *m = view->model();
    for (int c = Start; c <= Paid; ++c) {
        SCOPED_TRACE(c);
        const Qt::ItemFlags flags = m->flags(m->index(0, frmgrdprc::viewColumn(c)));
        // Holds for the paid column too: its flag is switched through the check box, never through
        // an editor, so checkable and editable are tested apart.
        EXPECT_FALSE(flags & Qt::ItemIsEditable);
        EXPECT_EQ(bool(flags & Qt::ItemIsUserCheckable), c == Paid);
    }
    EXPECT_EQ(m->flags(m->index(0, framework::CursorTableModel::DeleteMarkColumn)), Qt::NoItemFlags);

    // Typing into a cell, double-clicking one or pressing F2 opens nothing and changes nothing.
    for (int c = Start; c < Paid; ++c) {
        // Uses row 1 and stops before the paid column. Had an editor opened, the typed "77"
        // followed by Return would have left its mark in this row, which the comparison of the
        // grid below would show.
        const QModelIndex index = m->index(1, frmgrdprc::viewColumn(c));
        view->setCurrentIndex(index);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
        QTest::keyClick(view, Qt::Key_F2);
        QTest::keyClicks(view, "77");
        QTest::keyClick(view, Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), view) << "no editor took the keys";
    }
    EXPECT_EQ(shownRows(*form),
        (QStringList {QStringLiteral("12.06.2012 10:30:00|Массаж|Иванова Ирина|30|-"),
            QStringLiteral("11.06.2012 09:00:00|Душ Шарко|Петрова Полина|15|x"),
            QStringLiteral("13.06.2012 08:45:00|Душ Шарко|Иванова Ирина|45|-")}));
    form->close();
    EXPECT_EQ(stored(), before);
    EXPECT_TRUE(prompts.messages().empty());
}

TEST_F(BookingsTest, FlagsTickedAndClearedAreStoredWhenTheWindowCloses)
{
    // Starts as the rows that were added and is later edited by hand into the state wanted after
    // the close.
    QList<Booking> expected = addBookings();
    auto form = open(sergeev());
    clickPaid(*form, 0); // ticked
    clickPaid(*form, 1); // cleared
    // The space bar ticks the current row's flag as well.
    QTableView *view = form->grdSchedule;
    // The keyboard path needs a current cell, so the third row's flag is made current before the
    // space bar is pressed.
    view->setCurrentIndex(view->model()->index(2, frmgrdprc::viewColumn(Paid)));
    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_EQ(shownRows(*form),
        (QStringList {QStringLiteral("12.06.2012 10:30:00|Массаж|Иванова Ирина|30|x"),
            QStringLiteral("11.06.2012 09:00:00|Душ Шарко|Петрова Полина|15|-"),
            QStringLiteral("13.06.2012 08:45:00|Душ Шарко|Иванова Ирина|45|x")}));
    EXPECT_EQ(stored(), expected) << "nothing is stored before the window closes";

    form->close();
    EXPECT_FALSE(form->isVisible());
    expected[0].money = true;
    expected[1].money = false;
    // The third grid row is storage position 3, because position 2 belongs to the other patient.
    // Comparing all four rows also proves that this other booking stayed as it was.
    expected[3].money = true;
    EXPECT_EQ(stored(), expected);
    EXPECT_TRUE(prompts.messages().empty());
}

TEST_F(BookingsTest, ClosingThroughTheMainWindowAreaStoresTheFlagsAndTheFormGoes)
{
    QList<Booking> expected = addBookings();
    // Does not go through open(), which switches deletion on close off; that deletion is what this
    // test is about.
    auto form = std::make_unique<frmgrdprc>(sergeev());
    form->load();
    // Ownership is given up here, since the window deletes itself when it closes. The QPointer
    // turns null at that moment, which makes the deletion visible without touching a dead object.
    QPointer<frmgrdprc> shown = form.release();
    framework::showForm(shown);
    clickPaid(*shown, 0);
    shown->close();
    // Closing only posts the deletion, and no event loop runs here to carry it out. Sending the
    // DeferredDelete events by hand makes it happen before the next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(shown.isNull()) << "the form goes when its window closes";
    expected[0].money = true;
    EXPECT_EQ(stored(), expected);
}

// ---- another workstation ---------------------------------------------------------------------------------

struct OtherCase
{
    const char *name;
    // What the other workstation does to the stored rows (by storage position) while the list is open.
    std::function<void(store::Cursor &)> change;
    bool stores; // whether the close stores the list's flags
};

void PrintTo(const OtherCase &c, std::ostream *os)
{
    *os << c.name;
}

// BookingsTest already derives from the GoogleTest base class, so only the parameter interface is
// added. TestWithParam would bring in that base a second time.
class OtherWorkstationTest : public BookingsTest, public ::testing::WithParamInterface<OtherCase>
{
};

// The order matters: the window loads and is clicked first, then the other session commits, and
// only then does the window close. That way its commit meets rows that have changed since it read
// them.
TEST_P(OtherWorkstationTest, ACloseWhoseCommitFailsKeepsTheStoredFlagsAndSaysSo)
{
    const OtherCase &c = GetParam();
    addBookings();
    auto form = open(sergeev());
    clickPaid(*form, 0); // ticked: the first stored booking
    clickPaid(*form, 1); // cleared: the second
    QList<Booking> expected;
    {
        // The inner block ends the other session, and after it the file, before the window closes.
        // The foreign change is then complete and nothing of that workstation is still open.
        const auto otherFile = otherWorkstation();
        store::DataSession other(*otherFile);
        store::Cursor &rows = other.open(clinic::table::schedule);
        rows.setBuffering(store::Buffering::OptimisticTable);
        c.change(rows);
        ASSERT_TRUE(rows.commit().ok());
    }
    // Read after the foreign commit, so the expected rows already contain its change and only the
    // window's own flags remain to be added.
    expected = stored();

    form->close();
    EXPECT_FALSE(form->isVisible()) << "the window closes in both cases";
    if (c.stores) {
        EXPECT_TRUE(prompts.messages().empty());
        // Positions 0 and 1 still fit after the foreign change, because in the case that stores,
        // the deleted booking came after them.
        expected[0].money = true;
        expected[1].money = false;
    } else {
        // An assertion that ends the test, because last() below needs a message to exist.
        ASSERT_EQ(prompts.messages().size(), 1u);
        EXPECT_EQ(prompts.last().text, QStringLiteral("Не удалось обновить флажки платности"));
        EXPECT_EQ(prompts.last().title, QStringLiteral("Внимание!"));
        EXPECT_EQ(prompts.last().buttons, framework::Buttons::Ok);
        EXPECT_FALSE(form->session().cursor(clinic::table::schedule).hasPendingChanges()) << "reverted";
    }
    // When the commit fails, neither flag is stored, not even the one on a booking nobody else
    // touched. After the ticked booking is removed, for instance, the cleared one must still be
    // stored as paid.
    EXPECT_EQ(stored(), expected);
}

INSTANTIATE_TEST_SUITE_P(Changes, OtherWorkstationTest,
    ::testing::Values(OtherCase {"RemovedTheTickedBooking",
                          [](store::Cursor &rows) {
                              rows.goToVisible(0);
                              rows.deleteCurrent();
                          },
                          false},
        OtherCase {"ChangedTheClearedBooking",
            [](store::Cursor &rows) {
                // Only the length changes, from 15 to 20, while the window changes the flag of the
                // same booking. That still has to count as a conflict, so it is judged by the row
                // and not by the single column.
                rows.goToVisible(1);
                rows.setValue(QStringLiteral("length"), 20);
            },
            false},
        // A booking of the patient that the list did not change, and another patient's: not overwritten, no conflict.
        OtherCase {"ChangedAnotherBooking",
            [](store::Cursor &rows) {
                // Position 3 is visited before position 2 is deleted, so the deletion cannot shift
                // it. It is the patient's third booking, shown in the window but not clicked
                // there.
                rows.goToVisible(3);
                rows.setValue(QStringLiteral("money"), true);
                rows.goToVisible(2);
                rows.deleteCurrent();
            },
            true}),
    [](const ::testing::TestParamInfo<OtherCase> &info) { return std::string(info.param.name); });

} // namespace
} // namespace formstest
