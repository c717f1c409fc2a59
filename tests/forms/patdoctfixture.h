// Fixture of the patient's doctors form's tests: two patients, three doctors whose codes and names go in
// different orders, the working date, the stored rows read as another workstation would, and the toolbar's
// walk and the calendar driven as a person drives them.
#pragma once

#include "forms/calendar.h"
#include "forms/frmpatdoct.h"
#include "formsfixture.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>

#include <cstdlib>
#include <functional>
#include <memory>

namespace formstest {

using forms::frmpatdoct;

inline const QDate Workday(2012, 6, 20);

// One stored row of `patients_doctors`.
struct DoctorRow
{
    qint64 patcode;
    qint64 doctcode; // 0: none chosen
    QDate doctdate;
    bool operator==(const DoctorRow &) const = default;
};

inline void PrintTo(const DoctorRow &r, std::ostream *os)
{
    *os << "{patient " << r.patcode << ", doctor " << r.doctcode << ", ";
    PrintTo(r.doctdate, os);
    *os << '}';
}

class PatdoctTest : public FormsTest
{
public:
    // How a person closes the calendar, which has no buttons of its own.
    enum class CloseBy
    {
        Box, // the window's close box
        Escape
    };

    static QTableView *dayGrid(const forms::calendar &c)
    {
        return c.monthCalendar()->findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"));
    }

protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        clinic::globals().fromdate = Workday;
        // Codes in one order, names in another: the list goes by name, the rows by code.
        doctors = addRows(clinic::table::doctors,
            {{QStringLiteral("Сидоров Семен")}, {QStringLiteral("Андреев Антон")}, {QStringLiteral("Петров Павел")}});
        const QDateTime begin(QDate(2012, 6, 1), QTime(0, 0));
        const QDateTime end(QDate(2012, 6, 30), QTime(23, 59));
        patients = addRows(clinic::table::patients,
            {{QStringLiteral("  Иванов Иван  "), begin, end, QStringLiteral("социальная")},
                {QStringLiteral("Кузнецова Анна"), begin, end, QStringLiteral("коммерческая")}});
    }

    qint64 ivanov() const { return patients.at(0); }
    qint64 kuznetsova() const { return patients.at(1); }

    // Stored in this order: the patient's rows are not in the doctors' order in storage.
    void addDoctorRows(const QList<DoctorRow> &rows)
    {
        QList<QVariantList> values;
        for (const DoctorRow &r : rows)
            values.append({r.patcode, r.doctcode ? QVariant(r.doctcode) : QVariant(), r.doctdate});
        addRows(clinic::table::patients_doctors, values);
    }

    std::unique_ptr<frmpatdoct> open(qint64 patcode)
    {
        auto form = std::make_unique<frmpatdoct>(patcode);
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        form->load();
        activate(form.get());
        return form;
    }

    // What is stored now, in storage order, read as another workstation would.
    QList<DoctorRow> stored() const
    {
        store::DataSession session(*db);
        store::Cursor &c = session.open(clinic::table::patients_doctors);
        QList<DoctorRow> out;
        for (int i = 0; i < c.recordCount(); ++i)
            out.append({c.valueAt(i, 0).toLongLong(), c.valueAt(i, 1).toLongLong(), c.valueAt(i, 2).toDate()});
        return out;
    }

    // The rows the form moves through, as a person sees them: the doctor's name and the date, from the first
    // record to the last with the toolbar's buttons.
    static QStringList walk(frmpatdoct &form)
    {
        QStringList seen;
        click(form.Picbtns1->cmdTop);
        for (int guard = 0; guard < 20; ++guard) {
            seen << form.cboDoctor->currentText() + QLatin1Char('/') + form.txtDate->text();
            if (!form.Picbtns1->cmdNext->isEnabled())
                break;
            click(form.Picbtns1->cmdNext);
        }
        return seen;
    }

    static void clickInto(QWidget *box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2)); }

    // The calendar: the day it opens on is handed to `check`, the day grid is stepped by `days` with the arrow
    // keys, then the dialog is closed through its window or with Esc.
    void expectCalendar(std::function<void(const QDate &)> check, int days = 0, CloseBy by = CloseBy::Box)
    {
        expectDialog([=](QDialog &d) {
            auto *c = qobject_cast<forms::calendar *>(&d);
            EXPECT_NE(c, nullptr) << "the day picker";
            if (!c)
                return int(QDialog::Rejected);
            EXPECT_EQ(c->windowTitle(), QStringLiteral("Календарь"));
            EXPECT_EQ(c->monthCalendar()->firstDayOfWeek(), Qt::Monday);
            check(c->monthCalendar()->selectedDate());
            QTableView *grid = dayGrid(*c);
            for (int i = 0; i < std::abs(days); ++i)
                QTest::keyClick(grid, days < 0 ? Qt::Key_Left : Qt::Key_Right);
            if (by == CloseBy::Escape)
                QTest::keyClick(&d, Qt::Key_Escape);
            else
                d.close();
            return d.result();
        });
    }

    QList<qint64> doctors;
    QList<qint64> patients;
};

} // namespace formstest
