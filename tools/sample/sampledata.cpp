// A realistic resort for trying the program and for measuring it: executors, procedures, timetables in two
// versions, patients with prescriptions, doctors and bookings.
#include "sample/sampledata.h"

#include "clinic/timerules.h"
#include "sample/fileconnection.h"
#include "store/codec.h"
#include "store/database.h"
#include "store/sqlite/changelog.h"
#include "store/sqlite/sql.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <random>

namespace sample {

namespace {

// Entries are drawn by index modulo the list's size, so adding, removing or reordering one in any
// list passed to pick changes the resort that a given seed yields.
const QStringList maleSurnames {"Иванов", "Смирнов", "Кузнецов", "Попов", "Васильев", "Петров", "Соколов", "Михайлов",
    "Новиков", "Фёдоров", "Морозов", "Волков", "Алексеев", "Лебедев", "Семёнов", "Егоров", "Павлов", "Козлов",
    "Степанов", "Николаев", "Орлов", "Андреев", "Макаров", "Никитин", "Захаров"};
const QStringList maleNames {"Александр", "Сергей", "Дмитрий", "Андрей", "Алексей", "Максим", "Евгений", "Иван",
    "Михаил", "Николай", "Владимир", "Павел", "Игорь", "Олег", "Юрий"};
const QStringList malePatronymics {"Александрович", "Сергеевич", "Иванович", "Петрович", "Николаевич", "Владимирович",
    "Михайлович", "Андреевич", "Юрьевич", "Олегович"};
const QStringList femaleNames {"Анна", "Мария", "Елена", "Ольга", "Наталья", "Татьяна", "Ирина", "Светлана",
    "Екатерина", "Юлия", "Галина", "Людмила", "Валентина", "Нина", "Вера"};
const QStringList femalePatronymics {"Александровна", "Сергеевна", "Ивановна", "Петровна", "Николаевна", "Владимировна",
    "Михайловна", "Андреевна", "Юрьевна", "Олеговна"};
// Not drawn at random: procedure code p takes entry p - 1, and codes past the end of the list get
// a numbered name instead.
const QStringList procedureNames {"Массаж общий", "Массаж шейно-воротниковый", "Жемчужная ванна", "Хвойная ванна",
    "Радоновая ванна", "Грязелечение", "Душ Шарко", "Циркулярный душ", "Подводный массаж", "Ингаляция", "Галотерапия",
    "Электрофорез", "Магнитотерапия", "Ультразвук", "Лазеротерапия", "ЛФК в зале", "Бассейн", "Фитобочка",
    "Кислородный коктейль", "Минеральная вода", "Озокерит", "Парафинолечение", "Сухая углекислая ванна",
    "Скипидарная ванна", "Вихревая ванна", "Гидроколонотерапия", "Дарсонваль", "УВЧ", "Иглорефлексотерапия",
    "Мануальная терапия", "Спелеотерапия", "Ароматерапия", "Соляная пещера", "Вытяжение позвоночника",
    "Лечебная гимнастика", "Скандинавская ходьба", "Прессотерапия", "Кедровая бочка", "Сауна", "Йодобромная ванна"};
const QStringList frequencies {"каждый день", "через день", "неважно"};

// Adds the feminine ending only to surnames in -ов, -ев, -ёв and -ин, as in Иванов to Иванова; any
// other surname comes back unchanged.
QString femaleOf(const QString &surname)
{
    return surname.endsWith(QStringLiteral("ов")) || surname.endsWith(QStringLiteral("ев"))
            || surname.endsWith(QStringLiteral("ёв")) || surname.endsWith(QStringLiteral("ин"))
        ? surname + QStringLiteral("а")
        : surname;
}

} // namespace

// Each stage draws on what earlier ones left in memory: pairs give timetables, pairs and guests
// give prescriptions, and those give bookings, so the stages cannot be reordered freely. Every
// random draw also advances the engine, so an extra draw in one place changes all rows drawn after
// it from the same engine. A failed insert throws store::Error and leaves before the COMMIT.
void SampleData::fill(store::Database &db, const SampleSize &size, const QDate &first, unsigned seed)
{
    // The period's rows come from one engine, the history's from another, so that the period is the same
    // with or without history.
    std::mt19937 periodEngine(seed);
    std::mt19937 historyEngine(seed + 1);
    // The lambdas below reach the engine through this pointer, captured by reference, so pointing
    // it elsewhere redirects all of them at once.
    std::mt19937 *engine = &periodEngine;
    auto random = [&] { return (*engine)(); };
    // The list must not be empty, since its size is the divisor.
    auto pick = [&](const QStringList &list) { return list.at(int(random() % unsigned(list.size()))); };
    // Both ends are included: between(1, 8) adds a remainder of 0 to 7 to 1. The range must hold
    // at least one number; a high of low - 1 would divide by zero, which is why callers check for
    // empty sets first.
    auto between = [&](int low, int high) { return low + int(random() % unsigned(high - low + 1)); };
    auto person = [&] {
        const QString surname = pick(maleSurnames);
        if (random() % 2)
            return surname + QLatin1Char(' ') + pick(maleNames) + QLatin1Char(' ') + pick(malePatronymics);
        return femaleOf(surname) + QLatin1Char(' ') + pick(femaleNames) + QLatin1Char(' ') + pick(femalePatronymics);
    };

    // Written as a tool of SQLite's own writes, on a connection of its own that goes with the fill.
    const FileConnection tool(db);
    QSqlDatabase c = tool.db();
    // Millions of rows in random order through three indexes: the pages stay in memory until the commit.
    store::sql::exec(c, QStringLiteral("PRAGMA cache_size = -1000000"));
    // One transaction spares a disk sync per row, and IMMEDIATE takes the write lock now, so a
    // competing writer shows up before any work is done.
    store::sql::exec(c, QStringLiteral("BEGIN IMMEDIATE"));
    // Each statement is prepared once and then run again for every row, which saves parsing the
    // SQL each time.
    auto insert = [&](const QString &sql) {
        QSqlQuery q(c);
        q.prepare(sql);
        return q;
    };
    // Values bind by position, so their order must follow the question marks of the statement.
    auto run = [](QSqlQuery &q, const QVariantList &values) {
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values.at(i));
        if (!q.exec())
            throw store::Error(store::sql::resultOf(q.lastError(), q.lastQuery()));
    };

    QSqlQuery addExecutor = insert(QStringLiteral("INSERT INTO executors (code, name) VALUES (?, ?)"));
    for (int e = 1; e <= size.executors; ++e)
        run(addExecutor, {e, person()});

    QSqlQuery addProcedure = insert(
        QStringLiteral("INSERT INTO procedures (code, name, frequency, peoples, nomoney) VALUES (?, ?, ?, ?, ?)"));
    // One element more than there are procedures, so that the code itself is the index; element 0
    // stays unused.
    QVector<int> peoples(size.procedures + 1), nomoney(size.procedures + 1);
    for (int p = 1; p <= size.procedures; ++p) {
        // Every seventh procedure gets 0 here and every third a nomoney of 0 to 6, so procedure 21
        // has both. The others keep -1 in nomoney, which the booking loops test.
        peoples[p] = p % 7 == 0 ? 0 : between(1, 8);
        nomoney[p] = p % 3 == 0 ? between(0, 6) : -1;
        const QString name
            = p <= procedureNames.size() ? procedureNames.at(p - 1) : QStringLiteral("Процедура %1").arg(p);
        run(addProcedure, {p, name, pick(frequencies), peoples[p], nomoney[p]});
    }

    // Pairs: every executor gives at least one procedure; the rest spread at random without repeats.
    QVector<QPair<int, int>> pairs;
    QSet<QPair<int, int>> taken;
    // The first rounds walk the executors in order, so they cannot repeat a pair; later rounds
    // draw both sides. With 24 executors and 40 pairs, 16 come from the random part. Each executor
    // gets a pair only if size.pairs is at least size.executors. The cap of 20 rounds per pair
    // ends the loop when too few different pairs exist, leaving fewer than asked.
    for (int i = 0; pairs.size() < size.pairs && i < size.pairs * 20; ++i) {
        const int e = i < size.executors ? i + 1 : between(1, size.executors);
        const int p = between(1, size.procedures);
        if (taken.contains({e, p}))
            continue;
        taken.insert({e, p});
        pairs.append({e, p});
    }
    QSqlQuery addPair = insert(QStringLiteral("INSERT INTO executors_procedures (execcode, proccode) VALUES (?, ?)"));
    QSqlQuery addSlot = insert(QStringLiteral(
        "INSERT INTO graphics (execcode, proccode, begintime, length, fromdate) VALUES (?, ?, ?, ?, ?)"));
    // Two versions: an older one well before the period, and a newer one from the middle of it with the
    // sessions moved by a quarter of an hour and one more in the evening.
    struct Timetable
    {
        QStringList older, newer;
        int length;
    };
    QHash<QPair<int, int>, Timetable> timetables;
    // Counted from the earliest day of the history, so the older version is already in force for
    // the first booking of all.
    const QDate olderFrom = size.firstDay(first).addDays(-60);
    const QDate newerFrom = first.addDays(size.days / 2);
    for (const auto &pr : std::as_const(pairs)) {
        run(addPair, {pr.first, pr.second});
        Timetable t;
        t.length = QList<int> {15, 20, 30, 40, 45}.at(between(0, 4));
        // Integer division rounds the start down to a quarter of an hour: 500 minutes becomes 495,
        // or 08:15.
        const int start = between(8 * 60, 9 * 60 + 30) / 15 * 15;
        // At least as long as a session, so sessions of the older version do not overlap: 20
        // minutes are spaced by 30, 45 minutes by 45.
        const int pitch = qMax(t.length, 30);
        for (int s = 0; s < size.slotsPerDay; ++s) {
            // Minutes since midnight. Nothing wraps them, so slotsPerDay must be small enough to
            // keep the last session before 24:00.
            const int m = start + s * pitch;
            t.older
                << QStringLiteral("%1:%2").arg(m / 60, 2, 10, QLatin1Char('0')).arg(m % 60, 2, 10, QLatin1Char('0'));
            // Only sessions with an odd index move: with a start of 08:15 and a pitch of 30, the
            // first stays and the second goes from 08:45 to 09:00.
            const int n = m + (s % 2 ? 15 : 0);
            t.newer
                << QStringLiteral("%1:%2").arg(n / 60, 2, 10, QLatin1Char('0')).arg(n % 60, 2, 10, QLatin1Char('0'));
        }
        for (const QString &b : std::as_const(t.older))
            run(addSlot, {pr.first, pr.second, b, t.length, store::codec::dayText(olderFrom)});
        // The newer version's sessions are five minutes longer. Timetable keeps the older length,
        // so the booking loop has to add the same five.
        for (const QString &b : std::as_const(t.newer))
            run(addSlot, {pr.first, pr.second, b, t.length + 5, store::codec::dayText(newerFrom)});
        timetables.insert(pr, t);
    }

    // Patients: vouchers of 12 to 24 days that overlap the period, with three to six prescriptions.
    QSqlQuery addPatient = insert(
        QStringLiteral("INSERT INTO patients (code, name, begintime, endtime, passtype) VALUES (?, ?, ?, ?, ?)"));
    QSqlQuery addPrescription = insert(QStringLiteral(
        "INSERT INTO patients_procedures (patcode, proccode, proccount, frequency) VALUES (?, ?, ?, ?)"));
    // A procedure that no executor gives has no key here. Prescriptions skip such procedures,
    // which is why the booking loops can draw from the list without checking that it is empty.
    QHash<int, QVector<QPair<int, int>>> pairsOfProcedure;
    for (const auto &pr : std::as_const(pairs))
        pairsOfProcedure[pr.second].append(pr);
    struct Guest
    {
        QDate begin, end;
        QVector<int> procedures;
    };
    QVector<Guest> guests(size.patients + 1);
    for (int p = 1; p <= size.patients; ++p) {
        Guest &g = guests[p];
        // By default a voucher begins between 14 days before the first day and 26 days after it,
        // so it may end before the working period starts or after it is over.
        g.begin = first.addDays(between(-size.daysBefore, size.days - 5));
        g.end = g.begin.addDays(between(12, 24));
        const QString passtype = random() % 3 == 0 ? QStringLiteral("социальная") : QStringLiteral("коммерческая");
        run(addPatient,
            {p, person(), store::codec::slotText(g.begin, QStringLiteral("00:00")),
                store::codec::slotText(g.end, QStringLiteral("23:59")), passtype});
        const int count = between(3, 6);
        for (int i = 0; i < count; ++i) {
            const int proc = between(1, size.procedures);
            // A repeated or ungiven procedure is dropped without another draw, so a guest may end
            // up with fewer than count prescriptions, or none.
            if (g.procedures.contains(proc) || !pairsOfProcedure.contains(proc))
                continue;
            g.procedures.append(proc);
            // The social pass has a fixed frequency and makes no draw.
            const QString frequency
                = passtype == QStringLiteral("социальная") ? QStringLiteral("через день") : pick(frequencies);
            run(addPrescription, {p, proc, between(0, 12), frequency});
        }
    }

    // Bookings: a patient's prescribed procedure with one of its executors, on a day of the voucher, at a slot
    // of the version in force.
    QSqlQuery addBooking = insert(QStringLiteral(
        "INSERT INTO schedule (dt, proccode, execcode, patcode, length, money) VALUES (?, ?, ?, ?, ?, ?)"));
    const QDate from = first.addDays(-size.daysBefore);
    const int span = size.daysBefore + size.days;
    // Only stored bookings count as made. Many tries miss, as a voucher covers at most 25 of the
    // 45 default days; the cap of ten tries per booking guarantees an end, possibly with fewer
    // bookings than asked.
    for (int made = 0, tries = 0; made < size.bookings && tries < size.bookings * 10; ++tries) {
        const int p = between(1, size.patients);
        const Guest &g = guests[p];
        if (g.procedures.isEmpty())
            continue;
        const QDate d = from.addDays(between(0, span - 1));
        if (d < g.begin || d > g.end || clinic::isSunday(d))
            continue;
        const int proc = g.procedures.at(between(0, int(g.procedures.size()) - 1));
        const auto &choices = pairsOfProcedure[proc];
        const QPair<int, int> pr = choices.at(between(0, int(choices.size()) - 1));
        const Timetable &t = timetables[pr];
        // The newer version applies from its first day inclusive, matching the fromdate written to
        // graphics.
        const bool newer = d >= newerFrom;
        const QStringList &times = newer ? t.newer : t.older;
        const QString slot = times.at(between(0, int(times.size()) - 1));
        // The length must agree with the version the slot came from. Money is 0 where nomoney is
        // -1, and otherwise 0 or 1 at random.
        run(addBooking,
            {store::codec::slotText(d, slot), proc, pr.first, p, t.length + (newer ? 5 : 0),
                nomoney[proc] == -1 ? 0 : int(random() % 2)});
        ++made;
    }

    // Doctors, each patient attached to one from the voucher's first day; some get a second one later.
    QSqlQuery addDoctor = insert(QStringLiteral("INSERT INTO doctors (code, name) VALUES (?, ?)"));
    for (int d = 1; d <= size.doctors; ++d)
        run(addDoctor, {d, person()});
    QSqlQuery attach
        = insert(QStringLiteral("INSERT INTO patients_doctors (patcode, doctcode, doctdate) VALUES (?, ?, ?)"));
    // Without doctors the loop must not run, as between(1, 0) would divide by zero.
    for (int p = 1; p <= size.patients && size.doctors > 0; ++p) {
        const Guest &g = guests[p];
        run(attach, {p, between(1, size.doctors), store::codec::dayText(g.begin)});
        // About one patient in five. The second date is one to seven days later, still inside the
        // shortest voucher of 12 days.
        if (random() % 5 == 0)
            run(attach, {p, between(1, size.doctors), store::codec::dayText(g.begin.addDays(between(1, 7)))});
    }

    // History: guests of the earlier years with their prescriptions, doctors and bookings, under the older
    // timetables.
    engine = &historyEngine;
    const QDate historyFirst = size.firstDay(first);
    const int historyDays = int(historyFirst.daysTo(from));
    // Without history years the span is 0 days and no guests are made. The minimum of 30 days also
    // keeps the range for the begin date below valid.
    const int historyPatients = historyDays > 30 && size.historyBookings > 0 ? size.historyPatients() : 0;
    QVector<Guest> older(historyPatients);
    for (int i = 0; i < historyPatients; ++i) {
        Guest &g = older[i];
        const int code = size.patients + 1 + i;
        // The latest begin plus the longest voucher of 24 days falls on the day before the
        // period's bookings start, so history never reaches into them.
        g.begin = historyFirst.addDays(between(0, historyDays - 25));
        g.end = g.begin.addDays(between(12, 24));
        const QString passtype = random() % 3 == 0 ? QStringLiteral("социальная") : QStringLiteral("коммерческая");
        run(addPatient,
            {code, person(), store::codec::slotText(g.begin, QStringLiteral("00:00")),
                store::codec::slotText(g.end, QStringLiteral("23:59")), passtype});
        const int count = between(3, 6);
        for (int k = 0; k < count; ++k) {
            const int proc = between(1, size.procedures);
            if (g.procedures.contains(proc) || !pairsOfProcedure.contains(proc))
                continue;
            g.procedures.append(proc);
            run(addPrescription, {code, proc, between(0, 12), pick(frequencies)});
        }
        if (size.doctors > 0)
            run(attach, {code, between(1, size.doctors), store::codec::dayText(g.begin)});
    }
    // The test for guests comes first because between(0, -1) would divide by zero.
    for (int made = 0, tries = 0;
         historyPatients > 0 && made < size.historyBookings && tries < size.historyBookings * 10; ++tries) {
        const int i = between(0, historyPatients - 1);
        const Guest &g = older[i];
        if (g.procedures.isEmpty())
            continue;
        // The day is drawn inside the voucher, both ends included, so unlike in the period's loop
        // only Sundays and guests without prescriptions cost a try.
        const QDate d = g.begin.addDays(between(0, int(g.begin.daysTo(g.end))));
        if (clinic::isSunday(d))
            continue;
        const int proc = g.procedures.at(between(0, int(g.procedures.size()) - 1));
        const auto &choices = pairsOfProcedure[proc];
        const QPair<int, int> pr = choices.at(between(0, int(choices.size()) - 1));
        const Timetable &t = timetables[pr];
        const QString slot = t.older.at(between(0, int(t.older.size()) - 1));
        // The patient code repeats the formula used when the guest was inserted: with 300 period
        // patients, index 0 is patient 301. The length stays as it is, since only older slots are
        // used.
        run(addBooking,
            {store::codec::slotText(d, slot), proc, pr.first, size.patients + 1 + i, t.length,
                nomoney[proc] == -1 ? 0 : int(random() % 2)});
        ++made;
    }
    // The file is left as the program leaves it: a change log of its latest entries only.
    store::changelog::pruneAll(c);
    store::sql::exec(c, QStringLiteral("COMMIT"));
}

int SampleSize::atPeriodRate(int perPeriod) const
{
    // A fixed date makes the result independent of today; from 2001, four years are 1461 days.
    const QDate any(2001, 1, 1);
    const qint64 historyDays = any.daysTo(any.addYears(historyYears));
    // At the defaults, 3000 bookings over 45 days become 97400 over four years. The product needs
    // 64 bits: 200 000 bookings over 30 years exceed an int before the division. Fractions are cut
    // off, and qMax avoids dividing by zero.
    return int(qint64(perPeriod) * historyDays / qMax(1, daysBefore + days));
}

} // namespace sample
