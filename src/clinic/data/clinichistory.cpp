// The journal's entries of one guest and of one board cell: ranges of the journal's key indexes, through the
// store, newest first.
#include "clinic/data/clinicdata.h"
#include "clinic/data/storedforms.h"
#include "clinic/tables.h"
#include "store/changejournal.h"
#include "store/datasession.h"

#include <algorithm>

namespace clinic {

namespace {

// The nine tables' fields by table, for decoding what the journal holds in stored forms.
const store::FieldDef *fieldOf(const QString &table, const QString &field)
{
    // Built on the first call and kept for the run, so the pointers returned into its fields stay
    // valid after the call.
    static const QList<store::TableDef> defs = tableDefs();
    for (const store::TableDef &def : defs) {
        if (def.name == table) {
            const int i = def.fieldIndex(field);
            return i < 0 ? nullptr : &def.fields.at(i);
        }
    }
    return nullptr;
}

QVariant decoded(const store::FieldDef *def, const QVariant &stored)
{
    // An empty value, or one whose table or field has no definition, goes on exactly as the
    // journal holds it.
    if (stored.isNull() || !def)
        return stored;
    return store::fromStored(*def, stored);
}

HistoryEntry entryOf(const store::JournalEntry &e)
{
    HistoryEntry out;
    out.id = e.id;
    out.at = e.at;
    out.login = e.writer.login;
    out.workstation = e.writer.workstation;
    out.table = e.table;
    out.row = e.row;
    // Whatever is neither an insertion nor an update counts as a deletion, and value() then reads
    // `before`.
    out.action = e.action == store::JournalAction::Insert ? HistoryEntry::Inserted
        : e.action == store::JournalAction::Update        ? HistoryEntry::Updated
                                                          : HistoryEntry::Deleted;
    for (const store::JournalField &f : e.fields) {
        const store::FieldDef *def = fieldOf(e.table, f.field);
        out.fields.append({f.field, decoded(def, f.before), decoded(def, f.after)});
    }
    return out;
}

// Sorts by id over the whole list, since patientHistory() joins the entries table by table: ids 3
// and 9 of one table and 5 of another come out as 9, 5, 3.
QList<HistoryEntry> newestFirst(const QVector<store::JournalEntry> &entries)
{
    QList<HistoryEntry> out;
    out.reserve(entries.size());
    for (const store::JournalEntry &e : entries)
        out.append(entryOf(e));
    std::sort(out.begin(), out.end(), [](const HistoryEntry &a, const HistoryEntry &b) { return a.id > b.id; });
    return out;
}

} // namespace

QVariant HistoryEntry::value(const QString &field) const
{
    for (const HistoryField &f : fields) {
        if (f.field == field)
            return action == Deleted ? f.before : f.after;
    }
    return {};
}

// Reads each field through value(), so a deleted booking is described by what it was before. A
// field the entry lacks converts to 0, false or an invalid date-time.
std::optional<StoredBooking> HistoryEntry::booking() const
{
    if (table != table::schedule)
        return std::nullopt;
    StoredBooking b;
    b.dt = value(QStringLiteral("dt")).toDateTime();
    b.proccode = value(QStringLiteral("proccode")).toInt();
    b.execcode = value(QStringLiteral("execcode")).toInt();
    b.patcode = value(QStringLiteral("patcode")).toInt();
    b.length = value(QStringLiteral("length")).toInt();
    b.money = value(QStringLiteral("money")).toBool();
    return b;
}

// One key text, the patient's code alone, serves all four tables, so key 0 of each must stay the
// one by patient code. The code is widened to qint64 before the text is made.
QList<HistoryEntry> ClinicData::patientHistory(int patcode) const
{
    store::Engine &engine = session().engine();
    const QString key = store::ChangeJournal::keyText({qint64(patcode)});
    QVector<store::JournalEntry> all;
    for (const QString &t : {table::patients, table::schedule, table::patients_procedures, table::patients_doctors})
        all += store::ChangeJournal::entriesOfKey(engine, t, 0, key);
    return newestFirst(all);
}

QList<HistoryEntry> ClinicData::cellHistory(int execcode, int proccode, const QDate &day, const QString &slot) const
{
    // The parts stand in the order executor, procedure, start. The start is given whole, with zero
    // seconds: slot "09:30" on 5 March 2024 becomes "2024-03-05 09:30:00".
    const QString key = store::ChangeJournal::keyText({qint64(execcode), qint64(proccode), stored::at(day, slot, 0)});
    return newestFirst(store::ChangeJournal::entriesOfKey(session().engine(), table::schedule, 1, key));
}

} // namespace clinic
