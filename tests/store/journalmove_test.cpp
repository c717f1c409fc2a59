// The journal's bound: entries older than two years before the working date leave the journal for the store of
// their year (a file beside the database, a table on a server), a step at a time, each step whole or not at
// all, while other workstations go on writing; nothing is lost or kept twice.
#include "store/journalarchive.h"
#include "storefixture.h"
#include "support/rawsql.h"

#include <QFileInfo>

#include <map>

namespace {

namespace archive = store::journalarchive;

const QDate WorkingDate(2027, 1, 2); // entries before 2025-01-02 00:00:00 go

struct Placed
{
    const char *at;
    int year; // 0: stays in the journal
};

class JournalMove : public StoreTest
{
protected:
    // An entry as the program writes it, at a time of the test's choosing; its identity.
    qint64 entry(const QString &at, int record)
    {
        db.run("INSERT INTO store_journal (at, login, workstation, tablename, record, action, fields) "
               "VALUES (?, 'ivanova', 'reg@ws2', 'schedule', ?, 'insert', ?)",
            {at, record, QStringLiteral("[[\"name\",null,\"Запись %1\"]]").arg(record)});
        return db.scalar("SELECT max(rowid) FROM store_journal").toLongLong();
    }

    // The entries of one store, by identity: every column as stored.
    using Rows = std::map<qint64, QStringList>;
    static Rows rowsOf(support::SqlRows q)
    {
        Rows out;
        while (q.next()) {
            QStringList values;
            for (int i = 1; i < q.columns(); ++i)
                values << q.value(i).toString();
            out[q.value(0).toLongLong()] = values;
        }
        return out;
    }
    static QString columns() { return "rowid, at, login, workstation, tablename, record, action, fields"; }
    Rows journal() { return rowsOf(db.run(QStringLiteral("SELECT %1 FROM store_journal").arg(columns()))); }
    Rows year(int y)
    {
        if (engine().kind == support::Engine::Kind::Sqlite) {
            const QString file = archive::yearFile(db->path(), y);
            if (!QFileInfo::exists(file))
                return {};
            auto c = support::rawConnection(engine(), file, 200);
            return rowsOf(c->run(QStringLiteral("SELECT %1 FROM store_journal").arg(columns()), {}));
        }
        if (db.scalar("SELECT to_regclass(?)::text", {archive::yearTable(y)}).isNull())
            return {};
        return rowsOf(db.run(QStringLiteral("SELECT %1 FROM %2").arg(columns(), archive::yearTable(y))));
    }
    // Runs on the year's file, as another program there.
    support::SqlRows onYearFile(int y, const QString &sql)
    {
        return support::rawConnection(engine(), archive::yearFile(db->path(), y), 200)->run(sql, {});
    }
    // A trigger in the year's store that refuses the entry of one record.
    void refuseInYear(int y, int record)
    {
        if (engine().kind == support::Engine::Kind::Sqlite) {
            ASSERT_TRUE(onYearFile(y,
                QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON store_journal WHEN NEW.record = %1 "
                               "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                    .arg(record)));
            return;
        }
        db.run("CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS "
               "$$ BEGIN RAISE EXCEPTION 'refused'; END $$");
        db.run(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON %1 FOR EACH ROW WHEN (NEW.record = %2) "
                              "EXECUTE FUNCTION refuse()")
                   .arg(archive::yearTable(y))
                   .arg(record));
    }
    void allowInYear(int y)
    {
        if (engine().kind == support::Engine::Kind::Sqlite)
            ASSERT_TRUE(onYearFile(y, "DROP TRIGGER refuse"));
        else
            db.run(QStringLiteral("DROP TRIGGER refuse ON %1").arg(archive::yearTable(y)));
    }

    store::Result step(int rows, int *moved, store::Database *on = nullptr)
    {
        return archive::step(on ? *on : *db, WorkingDate, moved, rows);
    }
    // Steps until none is left; how many steps moved something.
    int moveAll(int rows)
    {
        int steps = 0, moved = 0;
        do {
            const store::Result r = step(rows, &moved);
            EXPECT_TRUE(r.ok()) << r.message.toStdString() << " " << r.detail.toStdString();
            if (!r.ok())
                break;
            steps += moved > 0;
        } while (moved > 0 && steps < 1000);
        return steps;
    }

    // Every entry of `all` in exactly one of the stores, with the values it had.
    void expectEachOnce(const Rows &all, const std::vector<int> &years)
    {
        std::map<qint64, int> seen;
        auto count = [&](const Rows &rows, const QString &where) {
            for (const auto &[id, values] : rows) {
                ++seen[id];
                auto was = all.find(id);
                ASSERT_NE(was, all.end()) << "an entry " << id << " nobody wrote, in " << where.toStdString();
                EXPECT_EQ(values, was->second) << "entry " << id << " in " << where.toStdString();
            }
        };
        count(journal(), "the journal");
        for (int y : years)
            count(year(y), QString::number(y));
        for (const auto &[id, values] : all)
            EXPECT_EQ(seen[id], 1) << "entry " << id << " at " << values.first().toStdString();
    }
};

TEST_P(JournalMove, EntriesOlderThanTwoYearsGoToTheirYearAndTheRestStay)
{
    support::run(*db, "DELETE FROM store_journal");
    const std::vector<Placed> placed = {
        {"2023-05-10 10:00:00", 2023},
        {"2024-01-01 00:00:00", 2024},
        {"2024-07-15 09:30:00", 2024},
        {"2024-12-31 23:59:59", 2024},
        {"2025-01-01 23:59:59", 2025}, // the last day before the bound
        {"2025-01-02 00:00:00", 0}, // two years to the day: kept
        {"2026-03-01 12:00:00", 0},
        {"2027-01-02 08:00:00", 0},
    };
    std::map<qint64, int> where;
    // Written out of order: the step goes by the entries' time, not by when they were stored.
    for (int i = int(placed.size()) - 1; i >= 0; --i)
        where[entry(placed.at(i).at, i + 1)] = placed.at(i).year;
    const Rows all = journal();

    // Two entries a step: the years are moved oldest first and one at a time, so 2023, 2024 twice, 2025.
    EXPECT_EQ(moveAll(2), 4);
    expectEachOnce(all, {2023, 2024, 2025});
    std::map<int, Rows> stores = {{0, journal()}, {2023, year(2023)}, {2024, year(2024)}, {2025, year(2025)}};
    for (const auto &[id, y] : where)
        EXPECT_EQ(stores[y].count(id), 1u) << all.at(id).first().toStdString() << " belongs in " << y;
    // Another start finds nothing more to move.
    int moved = -1;
    ASSERT_TRUE(step(500, &moved).ok());
    EXPECT_EQ(moved, 0);
}

TEST_P(JournalMove, AFailingStepLeavesEveryEntryWhereItWas)
{
    support::run(*db, "DELETE FROM store_journal");
    for (int i = 1; i <= 6; ++i)
        entry(QStringLiteral("2024-02-%1 10:00:00").arg(i, 2, 10, QLatin1Char('0')), i);
    const Rows all = journal();
    int moved = 0;
    ASSERT_TRUE(step(2, &moved).ok());
    ASSERT_EQ(moved, 2);
    refuseInYear(2024, 5);

    // The third to the fifth entry: the fifth is refused after the third and the fourth were copied.
    const store::Result r = step(3, &moved);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(moved, 0);
    EXPECT_EQ(journal().size(), 4u);
    EXPECT_EQ(year(2024).size(), 2u);
    expectEachOnce(all, {2024});

    allowInYear(2024);
    EXPECT_EQ(moveAll(3), 2);
    EXPECT_TRUE(journal().empty());
    expectEachOnce(all, {2024});
}

TEST_P(JournalMove, ASecondWorkstationWritesBetweenTheStepsAndDuringOne)
{
    storeItems({{"a", 1}});
    support::run(*db, "DELETE FROM store_journal");
    for (int i = 1; i <= 6; ++i)
        entry(QStringLiteral("2024-03-%1 10:00:00").arg(i, 2, 10, QLatin1Char('0')), i);
    auto other = otherWorkstation();
    store::DataSession theirs(*other);
    store::Cursor &c = openBuffered(theirs, "items");

    int moved = 0;
    for (int qty = 2; qty <= 4; ++qty) {
        ASSERT_TRUE(step(2, &moved).ok());
        EXPECT_EQ(moved, 2);
        c.goTop();
        c.setValue("qty", qty);
        ASSERT_TRUE(c.commit().ok());
    }
    ASSERT_TRUE(step(2, &moved).ok());
    EXPECT_EQ(moved, 0);
    EXPECT_EQ(year(2024).size(), 6u);
    // Their three changes are journalled and kept: they are new.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM store_journal WHERE tablename = 'items'").toInt(), 3);
    EXPECT_EQ(db.scalar("SELECT qty FROM items").toInt(), 4);

    // Another workstation in the middle of its commit, with an old entry among what it writes: the step does
    // not wait for it (on a file it finds the write lock held and is for later) and never touches what it has
    // not committed.
    entry("2024-03-20 10:00:00", 8);
    const Rows before = journal();
    ASSERT_TRUE(support::run(*other, engineSql().beginWriting()).ok());
    support::run(*other,
        "INSERT INTO store_journal (at, login, workstation, tablename, record, action, fields) "
        "VALUES ('2024-03-10 10:00:00', 'petrova', 'reg@ws3', 'schedule', 7, 'delete', '[]')");
    const store::Result during = step(2, &moved);
    if (engine().kind == support::Engine::Kind::Sqlite) {
        EXPECT_EQ(during.number, store::RecordInUse) << "the file's write lock is held by the other";
        EXPECT_EQ(moved, 0);
        EXPECT_EQ(year(2024).size(), 6u);
    } else {
        EXPECT_TRUE(during.ok()) << during.message.toStdString();
        EXPECT_EQ(moved, 1);
        EXPECT_EQ(year(2024).size(), 7u);
    }
    ASSERT_TRUE(support::run(*other, "COMMIT").ok());
    moveAll(2);
    EXPECT_EQ(year(2024).size(), 8u);
    EXPECT_EQ(db.scalar("SELECT count(*) FROM store_journal WHERE at < '2025'").toInt(), 0);
    EXPECT_EQ(journal().size(), before.size() - 1);
}

TEST_P(JournalMove, ANewerEntryStaysAndMakesNoYear)
{
    support::run(*db, "DELETE FROM store_journal");
    entry("2026-01-01 10:00:00", 1);
    int moved = -1;
    ASSERT_TRUE(step(500, &moved).ok());
    EXPECT_EQ(moved, 0);
    EXPECT_EQ(journal().size(), 1u);
    EXPECT_TRUE(year(2026).empty());
}

// The database put back from a copy taken before a step holds entries that the year holds already: the next
// step removes them from the journal and stores none twice.
TEST_P(JournalMove, EntriesTheYearHoldsAlreadyAreNotStoredTwice)
{
    support::run(*db, "DELETE FROM store_journal");
    entry("2026-01-01 10:00:00", 9); // newer: the identities of the old ones are never given again
    for (int i = 1; i <= 3; ++i)
        entry(QStringLiteral("2024-06-%1 10:00:00").arg(i, 2, 10, QLatin1Char('0')), i);
    const Rows all = journal();
    EXPECT_EQ(moveAll(10), 1);
    // The two oldest back in the journal, identities and values as they were.
    const Rows moved = year(2024);
    for (auto it = moved.begin(); it != std::next(moved.begin(), 2); ++it)
        db.run("INSERT INTO store_journal (rowid, at, login, workstation, tablename, record, action, fields) "
               "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
            {it->first, it->second.at(0), it->second.at(1), it->second.at(2), it->second.at(3),
                it->second.at(4).toInt(), it->second.at(5), it->second.at(6)});
    ASSERT_EQ(journal().size(), 3u);

    int count = 0;
    ASSERT_TRUE(step(10, &count).ok());
    EXPECT_EQ(count, 2) << "removed from the journal";
    EXPECT_EQ(year(2024), moved);
    expectEachOnce(all, {2024});
}

INSTANTIATE_TEST_SUITE_P(Store, JournalMove, ::testing::ValuesIn(support::storeEngines()), support::engineName);

TEST(JournalBound, KeptFromTwoYearsBeforeTheWorkingDate)
{
    EXPECT_EQ(archive::keptFrom(QDate(2027, 1, 2)), "2025-01-02 00:00:00");
    EXPECT_EQ(archive::keptFrom(QDate(2028, 2, 29)), "2026-02-28 00:00:00");
    EXPECT_EQ(archive::yearFile("/srv/dept/data/virando.db", 2024), "/srv/dept/data/virando-journal-2024.db");
    EXPECT_EQ(archive::yearTable(2024), "store_journal_2024");
}

} // namespace
