// The history's lines: labels of the fields as the forms name them, values as the forms show them.
#include "board/historytext.h"

#include "clinic/data/clinicdata.h"
#include "clinic/tables.h"
#include "clinic/timerules.h"

#include <QDate>
#include <QDateTime>

namespace board {

namespace {

// Turns journal entries into the text lines of the history list. HistoryNames::read first collects
// the names that codes stand for, and historyLines then walks the entries with them: an insertion
// or deletion becomes one line through rowText, an update one line for each changed field. Both
// ways pass each value through shown, which picks the wording by field name first and by value
// type after that. A field, table or code without a known wording falls back to its raw name or
// number, so the line still says something.
QString labelOf(const QString &field)
{
    static const QHash<QString, QString> common {{QStringLiteral("patcode"), QStringLiteral("Пациент")},
        {QStringLiteral("proccode"), QStringLiteral("Процедура")},
        {QStringLiteral("execcode"), QStringLiteral("Исполнитель")},
        {QStringLiteral("doctcode"), QStringLiteral("Доктор")}, {QStringLiteral("dt"), QStringLiteral("Время")},
        {QStringLiteral("length"), QStringLiteral("Длительность (мин)")},
        {QStringLiteral("money"), QStringLiteral("Оплата")}, {QStringLiteral("name"), QStringLiteral("Ф.И.О.")},
        {QStringLiteral("code"), QStringLiteral("Код")},
        {QStringLiteral("begintime"), QStringLiteral("Начало путевки")},
        {QStringLiteral("endtime"), QStringLiteral("Конец путевки")},
        {QStringLiteral("passtype"), QStringLiteral("Тип путевки")},
        {QStringLiteral("proccount"), QStringLiteral("Количество")},
        {QStringLiteral("frequency"), QStringLiteral("Частота")}, {QStringLiteral("doctdate"), QStringLiteral("Дата")}};
    return common.value(field, field);
}

QString subjectOf(const QString &table)
{
    if (table == clinic::table::schedule)
        return QStringLiteral("Расписание");
    if (table == clinic::table::patients)
        return QStringLiteral("Пациент");
    if (table == clinic::table::patients_procedures)
        return QStringLiteral("Назначения");
    if (table == clinic::table::patients_doctors)
        return QStringLiteral("Доктора");
    return table;
}

// A code missing from the map is still shown, as a number: 17 without a name gives "код 17". A
// value that is no number converts to 0 and is looked up as 0.
QString named(const QHash<qint64, QString> &names, const QVariant &code)
{
    const qint64 c = code.toLongLong();
    const auto it = names.constFind(c);
    return it != names.cend() ? *it : QStringLiteral("код %1").arg(c);
}

QString shown(const QString &field, const QVariant &value, const HistoryNames &names)
{
    // Must come before the conversions below: a null would otherwise turn into code 0, or into
    // "бесплатная" for money.
    if (!value.isValid() || value.isNull())
        return historytext::Empty;
    if (field == QLatin1String("patcode"))
        return named(names.patients, value);
    if (field == QLatin1String("execcode"))
        return named(names.executors, value);
    if (field == QLatin1String("proccode"))
        return named(names.procedures, value);
    if (field == QLatin1String("doctcode"))
        return named(names.doctors, value);
    if (field == QLatin1String("money"))
        return value.toBool() ? QStringLiteral("платная") : QStringLiteral("бесплатная");
    switch (value.metaType().id()) {
    case QMetaType::QDateTime:
        // A variant can be non-null and still hold an invalid date, so validity is checked again
        // here before the value is formatted.
        return value.toDateTime().isValid() ? clinic::dateTimeText(value.toDateTime()) : historytext::Empty;
    case QMetaType::QDate:
        return value.toDate().isValid() ? clinic::dateText(value.toDate()) : historytext::Empty;
    default: {
        const QString text = value.toString().trimmed();
        return text.isEmpty() ? historytext::Empty : text;
    }
    }
}

// The row of an insertion or a deletion in a few words, the fields that say what it is first.
QString rowText(const clinic::HistoryEntry &e, const HistoryNames &names)
{
    // The values are joined without labels, so their fixed order is what tells them apart. A null
    // keeps its place as "(пусто)": a procedure with count 10 and no frequency reads "Массаж; 10;
    // (пусто)".
    QStringList order;
    if (e.table == clinic::table::schedule)
        order = {"patcode", "proccode", "execcode", "dt", "length", "money"};
    else if (e.table == clinic::table::patients)
        order = {"name", "begintime", "endtime", "passtype"};
    else if (e.table == clinic::table::patients_procedures)
        order = {"proccode", "proccount", "frequency"};
    else if (e.table == clinic::table::patients_doctors)
        order = {"doctcode", "doctdate"};
    QStringList parts;
    for (const QString &field : std::as_const(order)) {
        QString text = shown(field, e.value(field), names);
        if (field == QLatin1String("length"))
            text += QStringLiteral(" мин");
        parts << text;
    }
    // A table with no chosen order lists all the fields its entry holds, in the entry's order.
    if (order.isEmpty()) {
        for (const clinic::HistoryField &f : e.fields)
            parts << shown(f.field, e.value(f.field), names);
    }
    return parts.join(QStringLiteral("; "));
}

} // namespace

HistoryNames HistoryNames::read(const clinic::ClinicData &data, const QList<clinic::HistoryEntry> &entries)
{
    HistoryNames names;
    for (const clinic::NamedRow &r : data.names(clinic::table::executors))
        names.executors.insert(r.code, r.name);
    for (const clinic::NamedRow &r : data.names(clinic::table::procedures))
        names.procedures.insert(r.code, r.name);
    for (const clinic::NamedRow &r : data.names(clinic::table::doctors))
        names.doctors.insert(r.code, r.name);
    for (const clinic::HistoryEntry &e : entries) {
        // A row of the patients table carries the guest's code in its own `code` field; rows of
        // other tables point to the guest by `patcode`.
        const QVariant code
            = e.table == clinic::table::patients ? e.value(QStringLiteral("code")) : e.value(QStringLiteral("patcode"));
        // A guest already named is not read again, so ten entries of one guest found in the first
        // lookup cost one read.
        if (!code.isValid() || names.patients.contains(code.toLongLong()))
            continue;
        if (const std::optional<clinic::PatientVoucher> p = data.patient(code.toInt()))
            names.patients.insert(code.toLongLong(), p->name.trimmed());
    }
    // A guest removed since: the name the journal kept of the `patients` row.
    for (const clinic::HistoryEntry &e : entries) {
        if (e.table != clinic::table::patients)
            continue;
        const qint64 code = e.value(QStringLiteral("code")).toLongLong();
        const QString name = e.value(QStringLiteral("name")).toString().trimmed();
        // Runs after the loop above, so a name stored now wins over one from the journal. Among
        // several entries with a name, the first in the list is kept.
        if (!names.patients.contains(code) && !name.isEmpty())
            names.patients.insert(code, name);
    }
    return names;
}

QStringList historyHeaders()
{
    return {QStringLiteral("Время"), QStringLiteral("Кто"), QStringLiteral("Раздел"), QStringLiteral("Что"),
        QStringLiteral("Значения")};
}

// For a deletion followed by an update of two fields the result is three lines with `entry` 0, 1
// and 1. An update that lists no fields yields no line.
QList<HistoryLine> historyLines(const QList<clinic::HistoryEntry> &entries, const HistoryNames &names)
{
    QList<HistoryLine> out;
    for (int i = 0; i < entries.size(); ++i) {
        const clinic::HistoryEntry &e = entries.at(i);
        HistoryLine line;
        line.entry = i;
        line.at = clinic::dateTimeText(e.at);
        line.who = e.workstation.isEmpty() ? e.login : e.login + QStringLiteral(", ") + e.workstation;
        line.subject = subjectOf(e.table);
        if (e.action != clinic::HistoryEntry::Updated) {
            line.what = e.action == clinic::HistoryEntry::Inserted ? historytext::Inserted : historytext::Deleted;
            line.values = rowText(e, names);
            out.append(line);
            continue;
        }
        for (const clinic::HistoryField &f : e.fields) {
            // Time, author, subject and entry index are shared by the lines of one update; the
            // copy keeps them while the other two texts differ.
            HistoryLine changed = line;
            changed.what = historytext::Updated.arg(labelOf(f.field));
            changed.values = shown(f.field, f.before, names) + QStringLiteral(" → ") + shown(f.field, f.after, names);
            out.append(changed);
        }
    }
    return out;
}

} // namespace board
