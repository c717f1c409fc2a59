// A patient's save in the journal of changes, on each engine: the new patient and her prescriptions of one save
// at one moment, her doctors attached in their form, and an edit that changes her voucher's end and takes a
// prescription away, each row with who saved it and its values before and after.
#include "forms/frmpatdoct.h"
#include "forms/frmpatients.h"
#include "forms/patientbtns.h"
#include "formsfixture.h"
#include "store/changejournal.h"
#include "store/workstation.h"
#include "support/engines.h"

#include <QToolButton>

using store::ChangeJournal;
using store::JournalAction;
using store::JournalEntry;

namespace formstest {
namespace {

// Drives three stages of saving through the forms and compares the journal entries each one adds.
// Every stage notes the journal's size first and then looks only at the entries past that mark, as
// text for the values and as entries for the writer and the moment. The stages build on each
// other: the doctors are attached to the code made in the first, and the edit removes a
// prescription stored there. The dates are all counted from this one day.
const QDate Workday(2012, 6, 20);

class PatientJournal : public FormsTest, public ::testing::WithParamInterface<support::Engine>
{
protected:
    // GetParam() is static, so it can be called here although the FormsTest base is constructed
    // before the parameter interface.
    PatientJournal() : FormsTest(GetParam()) { }

    void SetUp() override
    {
        FormsTest::SetUp();
        clinic::globals().fromdate = Workday;
        bath = procedure(QStringLiteral("Ванна"));
        massage = procedure(QStringLiteral("Массаж"));
        first = doctor(QStringLiteral("Андреев Антон"));
        second = doctor(QStringLiteral("Петров Павел"));
    }

    // The entries written since `from`, each as "table action field=before>after ..." over the fields the case
    // names (the code and the patient's code are checked apart), sorted.
    QStringList said(qsizetype from, const QStringList &fields)
    {
        QStringList out;
        for (const JournalEntry &e : ChangeJournal::entries(db->engine()).mid(from)) {
            QString line = e.table + QLatin1Char(' ') + ChangeJournal::actionName(e.action);
            // Fields print in the order the entry holds them, not in the order of the list passed
            // in. An insert has nothing before the ">", as in "proccount=>10", and a delete has
            // nothing after it, as in "proccount=5>".
            for (const store::JournalField &f : e.fields) {
                if (fields.contains(f.field))
                    line += QStringLiteral(" %1=%2>%3").arg(f.field, f.before.toString(), f.after.toString());
            }
            out << line;
        }
        // Sorting frees the expected lists from the order in which one save writes its entries. A
        // "patients" line comes before a "patients_procedures" line because a space sorts before
        // an underscore.
        out.sort();
        return out;
    }
    // Gives an invalid QVariant when the entry has no such field, which toLongLong() turns into 0.
    static QVariant after(const JournalEntry &e, const char *field)
    {
        for (const store::JournalField &f : e.fields) {
            if (f.field == QLatin1String(field))
                return f.after;
        }
        return {};
    }
    QVector<JournalEntry> since(qsizetype from) { return ChangeJournal::entries(db->engine()).mid(from); }

    void expectWriter(const QVector<JournalEntry> &entries)
    {
        // SQLite has no database users, so the expected login comes from the store's own function;
        // on another engine the database itself is asked.
        const QString login = GetParam().kind == support::Engine::Kind::Sqlite
            ? store::loginName()
            : scalar("SELECT current_user").toString();
        const QString workstation
            = GetParam().kind == support::Engine::Kind::Sqlite ? store::hostName() : store::workstationName();
        for (const JournalEntry &e : entries) {
            EXPECT_EQ(e.writer.login, login) << e.table.toStdString();
            EXPECT_EQ(e.writer.workstation, workstation) << e.table.toStdString();
            // Each entry is compared with the first of the list, so pass the entries of one save
            // only. With a single entry this check always holds.
            EXPECT_EQ(e.at, entries.first().at) << "one save, one moment";
        }
    }

    int bath = 0, massage = 0, first = 0, second = 0;
};

TEST_P(PatientJournal, APatientSavedWithPrescriptionsAndDoctorsIsJournalledWithWhoAndTheValues)
{
    forms::frmpatients form;
    // The form lives on the stack, so Qt must not delete it when it closes.
    form.setAttribute(Qt::WA_DeleteOnClose, false);
    form.load();
    activate(&form);
    // Taken after the setup's rows are stored and the form is loaded, so anything journalled up to
    // here is left out of the counts below.
    const qsizetype start = ChangeJournal::entries(db->engine()).size();

    // A new guest with two prescriptions, in one save.
    expectAddOption(1);
    click(form.Picbtns1->cmdAdd);
    ASSERT_TRUE(form.Picbtns1->AddMode);
    typeText(form.txtName, QStringLiteral("Сидорова Мария"));
    // This cursor and the prescriptions' one belong to the form's own session, so values set
    // through them go into the record the form is editing. Both references are used again for the
    // later edit.
    store::Cursor &patients = form.session().cursor(clinic::table::patients);
    patients.setValue(QStringLiteral("begintime"), QDateTime(Workday, QTime(0, 0)));
    patients.setValue(QStringLiteral("endtime"), QDateTime(Workday.addDays(20), QTime(23, 59)));
    patients.setValue(QStringLiteral("passtype"), QStringLiteral("коммерческая"));
    // The new patient has her code before she is saved, which lets the prescriptions below refer
    // to her within the same save.
    const qint64 code = patients.value(QStringLiteral("code")).toLongLong();
    store::Cursor &rx = form.session().cursor(clinic::table::patients_procedures);
    for (const auto &[proc, count] : {std::pair {bath, 10}, std::pair {massage, 5}}) {
        rx.append();
        rx.setValue(QStringLiteral("patcode"), code);
        rx.setValue(QStringLiteral("proccode"), proc);
        rx.setValue(QStringLiteral("proccount"), count);
        rx.setValue(QStringLiteral("frequency"), QStringLiteral("каждый день"));
    }
    // The button that began the new record now saves it, and EditMode turns false once that has
    // succeeded.
    click(form.Picbtns1->cmdAdd);
    ASSERT_FALSE(form.Picbtns1->EditMode);
    EXPECT_TRUE(prompts.messages().empty());

    const QVector<JournalEntry> saved = since(start);
    // One entry for the patient and one for each of the two prescriptions.
    ASSERT_EQ(saved.size(), 3);
    expectWriter(saved);
    // Each entry names its stored row: the patient by her code, a prescription by her code and its procedure.
    for (const JournalEntry &e : saved) {
        const bool patient = e.table == clinic::table::patients;
        EXPECT_EQ(after(e, patient ? "code" : "patcode").toLongLong(), code) << e.table.toStdString();
        const QVariant row = patient
            ? scalar("SELECT rowid FROM patients WHERE code = ?", {code})
            : scalar("SELECT rowid FROM patients_procedures WHERE patcode = ? AND proccode = ?",
                {code, after(e, "proccode")});
        EXPECT_EQ(e.row, row.toLongLong()) << e.table.toStdString();
    }
    // One list serves all three tables, since a field that an entry lacks adds nothing to its
    // line: a doctor's row prints just doctcode and doctdate.
    const QStringList fields
        = {"name", "begintime", "endtime", "passtype", "proccode", "proccount", "frequency", "doctcode", "doctdate"};
    // The end is twenty days after 20 June, hence 10 July.
    EXPECT_EQ(said(start, fields),
        (QStringList {QStringLiteral("patients insert name=>Сидорова Мария begintime=>2012-06-20 00:00:00 "
                                     "endtime=>2012-07-10 23:59:00 passtype=>коммерческая"),
            QStringLiteral("patients_procedures insert proccode=>%1 proccount=>10 frequency=>каждый день").arg(bath),
            QStringLiteral("patients_procedures insert proccode=>%1 proccount=>5 frequency=>каждый день")
                .arg(massage)}));

    // Her two doctors, attached in their form.
    const qsizetype beforeDoctors = ChangeJournal::entries(db->engine()).size();
    {
        forms::frmpatdoct doctors(code);
        doctors.setAttribute(Qt::WA_DeleteOnClose, false);
        doctors.load();
        activate(&doctors);
        for (const auto &[doctor, day] : {std::pair {first, Workday}, std::pair {second, Workday.addDays(3)}}) {
            click(doctors.Picbtns1->cmdAdd);
            ASSERT_TRUE(doctors.Picbtns1->EditMode);
            doctors.doctorRows().setValue(QStringLiteral("doctcode"), doctor);
            doctors.doctorRows().setValue(QStringLiteral("doctdate"), day);
            click(doctors.Picbtns1->cmdAdd);
            ASSERT_FALSE(doctors.Picbtns1->EditMode);
        }
    }
    const QVector<JournalEntry> attached = since(beforeDoctors);
    ASSERT_EQ(attached.size(), 2);
    // Each doctor was saved by a separate click, so the entries are checked one at a time and
    // their moments are not compared with each other.
    for (const JournalEntry &e : attached)
        expectWriter({e});
    EXPECT_EQ(said(beforeDoctors, fields),
        (QStringList {QStringLiteral("patients_doctors insert doctcode=>%1 doctdate=>2012-06-20").arg(first),
            QStringLiteral("patients_doctors insert doctcode=>%1 doctdate=>2012-06-23").arg(second)}));

    // An edit: the voucher ends a day later and the massage is taken away, in one save.
    const qsizetype beforeEdit = ChangeJournal::entries(db->engine()).size();
    click(form.Picbtns1->cmdEdit);
    patients.setValue(QStringLiteral("endtime"), QDateTime(Workday.addDays(21), QTime(23, 59)));
    // The empty loop stops on the massage row or at the end of the rows; the assertion after it
    // keeps the delete from running with no row found.
    for (rx.goTop(); !rx.eof() && rx.value(QStringLiteral("proccode")).toInt() != massage; rx.skip())
        ;
    ASSERT_FALSE(rx.eof());
    rx.deleteCurrent();
    click(form.Picbtns1->cmdAdd);
    ASSERT_FALSE(form.Picbtns1->EditMode);
    const QVector<JournalEntry> edited = since(beforeEdit);
    ASSERT_EQ(edited.size(), 2);
    expectWriter(edited);
    // The update line holds the end date alone, 10 July before and 11 July after: the name, start
    // and voucher type are in the list too, so they would show here if the entry carried them. The
    // deleted prescription keeps its old values on the left of the ">".
    EXPECT_EQ(said(beforeEdit, fields),
        (QStringList {QStringLiteral("patients update endtime=2012-07-10 23:59:00>2012-07-11 23:59:00"),
            QStringLiteral("patients_procedures delete proccode=%1> proccount=5> frequency=каждый день>")
                .arg(massage)}));
    EXPECT_TRUE(prompts.messages().empty());
}

INSTANTIATE_TEST_SUITE_P(Forms, PatientJournal, ::testing::ValuesIn(support::storeEngines()), support::engineName);

} // namespace
} // namespace formstest
