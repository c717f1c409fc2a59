// The nine tables' definitions, their index tags and the pair key.
#include "clinic/tables.h"

#include "store/cursor.h"

#include <QDate>

namespace clinic {

namespace {

using store::FieldDef;

// Builds one definition from its parts. With assignsCode set, the code index goes in front of the
// indexes passed in, so a register needs no entry of its own for it: "doctors" gets "doctors_code"
// on the field code.
store::TableDef make(
    const QString &name, QList<FieldDef> fields, bool assignsCode = false, QList<store::IndexDef> indexes = {})
{
    store::TableDef def;
    def.name = name;
    def.fields = std::move(fields);
    def.assignsCode = assignsCode;
    def.indexes = std::move(indexes);
    // A register's code names one row: looked up by it everywhere, and never given twice.
    if (assignsCode)
        def.indexes.prepend({name + QStringLiteral("_code"), {QStringLiteral("code")}, true});
    return def;
}

// An empty field and a stored 0 both come out as 0, so rows with either one share the same key
// text.
qint64 codeOf(const QVariant &value)
{
    return value.isNull() ? 0 : value.toLongLong();
}

} // namespace

// Works in two passes: the list gives fields and indexes, then the loop adds journal keys by table
// name. Tables not named in the loop keep the default journalKeys.
QList<store::TableDef> tableDefs()
{
    // Field order inside an index matters: a search by proccode alone gains nothing from an index
    // that starts with execcode, hence the separate proccode indexes beside the pair ones.
    QList<store::TableDef> defs {
        make(table::doctors, {FieldDef::integer("code"), FieldDef::text("name", kDoctorNameWidth)}, true),
        make(table::procedures,
            {FieldDef::integer("code"), FieldDef::text("name", kProcedureNameWidth),
                FieldDef::text("frequency", kFrequencyWidth), FieldDef::integer("peoples"),
                FieldDef::integer("nomoney")},
            true),
        make(table::executors, {FieldDef::integer("code"), FieldDef::text("name", kExecutorNameWidth)}, true),
        make(table::executors_procedures, {FieldDef::integer("execcode"), FieldDef::integer("proccode")}, false,
            {{QStringLiteral("executors_procedures_pair"), {"execcode", "proccode"}},
                {QStringLiteral("executors_procedures_proccode"), {"proccode"}}}),
        make(table::graphics,
            {FieldDef::integer("execcode"), FieldDef::integer("proccode"), FieldDef::text("begintime", kBegintimeWidth),
                FieldDef::integer("length"), FieldDef::date("fromdate")},
            false, {{QStringLiteral("graphics_pair"), {"execcode", "proccode", "fromdate"}}}),
        make(table::patients,
            {FieldDef::integer("code"), FieldDef::text("name", kPatientNameWidth), FieldDef::dateTime("begintime"),
                FieldDef::dateTime("endtime"), FieldDef::text("passtype", kPasstypeWidth)},
            true),
        make(table::patients_procedures,
            {FieldDef::integer("patcode"), FieldDef::integer("proccode"), FieldDef::integer("proccount"),
                FieldDef::text("frequency", kFrequencyWidth)},
            false, {{QStringLiteral("patients_procedures_patcode"), {"patcode"}}}),
        make(table::patients_doctors,
            {FieldDef::integer("patcode"), FieldDef::integer("doctcode"), FieldDef::date("doctdate")}, false,
            {{QStringLiteral("patients_doctors_patcode"), {"patcode"}}}),
        make(table::schedule,
            {FieldDef::dateTime("dt"), FieldDef::integer("proccode"), FieldDef::integer("execcode"),
                FieldDef::integer("patcode"), FieldDef::integer("length"), FieldDef::logical("money")},
            false,
            {{QStringLiteral("schedule_pair_dt"), {"execcode", "proccode", "dt"}},
                {QStringLiteral("schedule_patient"), {"patcode", "proccode"}},
                {QStringLiteral("schedule_procedure_dt"), {"proccode", "dt"}},
                {QStringLiteral("schedule_executor_dt"), {"execcode", "dt"}},
                {QStringLiteral("schedule_patient_dt"), {"patcode", "dt"}}}),
    };
    // The journal finds a guest's changes by the guest's code, and a board cell's by its pair and start, also
    // for rows that are gone.
    for (store::TableDef &def : defs) {
        // The loop variable is a reference, so the keys land in the list that is returned. A
        // schedule row gets two separate keys, one of patcode alone and one of three fields
        // together.
        if (def.name == table::patients)
            def.journalKeys = {{QStringLiteral("code")}};
        else if (def.name == table::patients_procedures || def.name == table::patients_doctors)
            def.journalKeys = {{QStringLiteral("patcode")}};
        else if (def.name == table::schedule)
            def.journalKeys = {{QStringLiteral("patcode")},
                {QStringLiteral("execcode"), QStringLiteral("proccode"), QStringLiteral("dt")}};
    }
    return defs;
}

// The tables come first because each tag is attached to a table by its name. Two tags compute
// their key from several fields of the row; the other two take a single field as it is.
void defineTables(store::Database &database)
{
    database.defineTables(tableDefs());
    database.defineTag(table::graphics, store::Tag {tag::epind, pairKeyOfRow()});
    database.defineTag(table::graphics, store::Tag {tag::fdbt, fromdateBegintimeKey()});
    database.defineTag(table::patients_procedures, store::Tag::onField(tag::patcode, QStringLiteral("patcode")));
    database.defineTag(table::patients_doctors, store::Tag::onField(tag::doctcode, QStringLiteral("doctcode")));
}

// The padding keeps pairs apart: 1 with 23 and 12 with 3 would both read "123" without it. For
// codes 7 and 12 the key is nine blanks, "7", eight blanks, "12", 20 characters in all.
QString pairKey(qint64 execcode, qint64 proccode)
{
    // The 10 is a minimum width, not a limit: a longer code is not cut, and the key then grows
    // beyond kPairKeyWidth.
    return QStringLiteral("%1%2").arg(execcode, 10).arg(proccode, 10);
}

// Goes through pairKey, so a key built from two codes for a search matches the row's key character
// by character. Any change of format belongs there, not here.
store::RowKey pairKeyOfRow()
{
    // The function captures nothing, so it may be kept and called long after this one has
    // returned.
    return [](const store::RowView &row) {
        return QVariant(
            pairKey(codeOf(row.value(QStringLiteral("execcode"))), codeOf(row.value(QStringLiteral("proccode")))));
    };
}

// Year, month and day in fixed digits make text order the same as date order, and rows of one day
// then follow by begin time, provided its hours have two digits.
store::RowKey fromdateBegintimeKey()
{
    // An empty date still takes eight characters, so the time starts at the same place in each key
    // and, compared by character code, undated rows come before dated ones. An empty begintime
    // adds nothing and leaves the day part alone.
    return [](const store::RowView &row) {
        const QDate from = row.value(QStringLiteral("fromdate")).toDate();
        const QString day = from.isValid() ? from.toString(QStringLiteral("yyyyMMdd")) : QString(8, QLatin1Char(' '));
        return QVariant(day + row.value(QStringLiteral("begintime")).toString());
    };
}

} // namespace clinic
