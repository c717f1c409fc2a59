// The voucher expiry step: the patients whose `endtime` falls on `fromdate`, in order of name, the question,
// and their deletion, with their bookings after that day, committed in one transaction.
#include "forms/frmpatout.h"

#include "clinic/globals.h"
#include "clinic/tables.h"
#include "forms/patientform.h"
#include "forms/picklist.h"
#include "forms/tablecommit.h"
#include "framework/prompter.h"
#include "store/datasession.h"

#include <QSet>

#include <memory>

namespace forms {

frmpatout::frmpatout(QWidget *parent) : kurform(QStringLiteral("frmpatout"), parent)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    declareTable(clinic::table::patients);
}

void frmpatout::run()
{
    auto form = std::make_unique<frmpatout>();
    form->load();
}

QString frmpatout::questionText(const QDate &fromdate, const NameList &patients)
{
    QString text = QStringLiteral("Удаление отдыхающих, у которых ") + fromdate.toString(QStringLiteral("dd.MM.yyyy"))
        + QStringLiteral(" истекает срок путевки:") + QLatin1Char('\r');
    for (const auto &[name, code] : patients)
        text += QStringLiteral("ФИО: ") + name.trimmed() + QStringLiteral(" Код: ") + QString::number(code.toLongLong())
            + QLatin1Char('\r');
    return text;
}

void frmpatout::Load()
{
    kurform::Load();
    const QDate fromdate = clinic::globals().fromdate;
    store::Cursor &patients = session().cursor(clinic::table::patients);
    const int codeField = patients.fieldIndex(QStringLiteral("code"));
    const int nameField = patients.fieldIndex(QStringLiteral("name"));
    const int endField = patients.fieldIndex(QStringLiteral("endtime"));
    // The day of the voucher's end, whatever its time: 00:00:00 and 23:59:00 of the working date alike.
    patients.setFilter([endField, fromdate](const store::RowView &row) {
        const QDateTime end = row.value(endField).toDateTime();
        return end.isValid() && end.date() == fromdate;
    });

    NameList ending;
    for (int i = 0; i < patients.recordCount(); ++i)
        ending.append(
            {patients.valueAt(i, nameField).toString().trimmed(), patients.valueAt(i, codeField).toLongLong()});
    sortByName(ending);

    const framework::Answer answer = framework::prompter().ask(questionText(fromdate, ending),
        QStringLiteral("Внимание!"), framework::Buttons::OkCancel, framework::Icon::Question);
    if (answer != framework::Answer::Ok)
        return;

    // Who goes and which bookings go with them are read under the commit's write lock: a booking another
    // workstation made after the read and before the commit would stay behind, holding a place of nobody's.
    store::Transaction transaction(session());
    if (!transaction.result())
        return; // the file is held elsewhere: nothing is deleted, as when the commit fails

    // The user agreed to the patients named, as they are stored now: one whose voucher another workstation
    // extended meanwhile stays, and one whose voucher came to end today meanwhile was never named and stays too.
    QSet<qint64> named;
    for (const auto &patient : ending)
        named.insert(patient.second.toLongLong());
    patients.setFilter([endField, codeField, fromdate, named](const store::RowView &row) {
        const QDateTime end = row.value(endField).toDateTime();
        return end.isValid() && end.date() == fromdate && named.contains(row.value(codeField).toLongLong());
    });
    patients.refresh();
    patients.goTop();
    QList<qint64> deleted;
    while (!patients.eof()) {
        deleted.append(patients.value(QStringLiteral("code")).toLongLong());
        patients.deleteCurrent();
        patients.goTop();
    }

    // Their bookings after the working date go with them; those up to it stay as the record of what was given
    // and paid.
    const QList<store::Cursor *> tables
        = QList<store::Cursor *> {&patients} + markLaterBookings(session(), deleted, fromdate);
    // A failure deletes nothing and says nothing.
    if (!commitTables(session(), tables) || !transaction.end()) {
        transaction.rollback();
        for (store::Cursor *table : tables)
            table->revert();
    }
}

} // namespace forms
