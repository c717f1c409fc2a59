// The PostgreSQL connection layer against a server of the test's own: values in and out as the store keeps them,
// statements prepared once, transactions and savepoints, the server's errors as the store's numbers, the writers'
// lock, notifications between two connections, and the binary order of Cyrillic texts.
#include "store/error.h"
#include "store/postgres/pgconnection.h"
#include "support/pgserver.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QSocketNotifier>

namespace {

using store::pg::Connection;
using store::pg::Rows;
using store::pg::Status;

// Every test starts with `db` open on the test server. Google Test builds a new fixture object for
// each test, so prepared statements and open transactions don't carry over from one test to the
// next.
class PgConnection : public support::PgServerTest
{
protected:
    // The base class goes first because conninfo() is asked for straight after it. A fatal failure
    // there only returns from the base function, so it is looked for here before connecting;
    // otherwise a second, misleading failure would be reported.
    void SetUp() override
    {
        support::PgServerTest::SetUp();
        if (HasFatalFailure())
            return;
        // The second argument of open() becomes the session's application_name, which the first
        // test reads back from the server.
        const Status opened = db.open(conninfo(), QStringLiteral("nurse@ws7"));
        ASSERT_TRUE(opened) << opened.message.toStdString();
    }

    // The first column of every row.
    QVariantList column(Connection &c, const QString &sql, const QVariantList &params = {})
    {
        // A failed query is recorded with EXPECT, since ASSERT can't be used in a function that
        // returns a value. The caller then compares whatever the rows hold, so one bad statement
        // may show up as two failures.
        Rows rows;
        const Status s = c.query(sql, params, &rows);
        EXPECT_TRUE(s) << s.message.toStdString();
        QVariantList values;
        for (int r = 0; r < rows.count(); ++r)
            values << rows.value(r, 0);
        return values;
    }

    QStringList texts(Connection &c, const QString &sql)
    {
        QStringList out;
        for (const QVariant &v : column(c, sql))
            out << v.toString();
        return out;
    }

    // ASSERT here leaves only this helper: the test is marked as failed, but the caller's next
    // line still runs. The SQL goes through command(), which takes no parameters in these tests,
    // so values have to be part of the text.
    void run(Connection &c, const QString &sql)
    {
        const Status s = c.command(sql);
        ASSERT_TRUE(s) << sql.toStdString() << ": " << s.message.toStdString();
    }

    Connection db;
};

TEST_F(PgConnection, NamesTheWorkstationAndSpeaksUtf8)
{
    Rows rows;
    // Both settings are asked of the server, so the test sees what the session really runs with,
    // not what the client requested.
    ASSERT_TRUE(db.query(
        QStringLiteral("SELECT current_setting('application_name'), current_setting('client_encoding')"), {}, &rows));
    ASSERT_EQ(rows.count(), 1);
    EXPECT_EQ(rows.value(0, 0), QVariant(QStringLiteral("nurse@ws7")));
    EXPECT_EQ(rows.value(0, 1), QVariant(QStringLiteral("UTF8")));
}

TEST_F(PgConnection, BoundValuesComeBackInTheStoredForms)
{
    // The day column is text on purpose: a QDate bound to it has to arrive as the ISO text that is
    // compared further down.
    run(db,
        QStringLiteral("CREATE TABLE t (id integer PRIMARY KEY, name text COLLATE \"C\", price double precision, "
                       "day text, note text)"));
    // The quotes and the question mark are the point of this value. A '?' inside a bound value
    // must not be counted as another placeholder, and a quote must not end a literal.
    const QString name = QStringLiteral("Ёлкина Дарья Пётровна 'в кавычках' ?");
    // The invalid QVariant at the end has to reach the server as NULL; the SELECT finds the row
    // only if `note IS NULL` holds.
    ASSERT_TRUE(db.query(
        QStringLiteral("INSERT INTO t VALUES (?, ?, ?, ?, ?)"), {7, name, 12.25, QDate(2027, 1, 2), QVariant()}));
    Rows rows;
    ASSERT_TRUE(db.query(QStringLiteral("SELECT id, name, price, day, note, id * 2 + 1, sum(id) OVER () FROM t "
                                        "WHERE name = ? AND note IS NULL"),
        {name}, &rows));
    ASSERT_EQ(rows.count(), 1);
    ASSERT_EQ(rows.columns(), 7);
    EXPECT_EQ(rows.columnName(1), QStringLiteral("name"));
    // A four-byte integer column comes back as a 64-bit LongLong, so callers meet one integer type
    // whatever the column's width. The type is checked apart from the value, since toLongLong()
    // would also convert a text or a double.
    const QVariant id = rows.value(0, 0);
    EXPECT_EQ(id.metaType().id(), QMetaType::LongLong);
    EXPECT_EQ(id.toLongLong(), 7);
    EXPECT_EQ(rows.value(0, 1), QVariant(name));
    const QVariant price = rows.value(0, 2);
    EXPECT_EQ(price.metaType().id(), QMetaType::Double);
    EXPECT_DOUBLE_EQ(price.toDouble(), 12.25);
    EXPECT_EQ(rows.value(0, 3), QVariant(QStringLiteral("2027-01-02")));
    // NULL is read as an invalid QVariant, which keeps it apart from an empty text.
    EXPECT_FALSE(rows.value(0, 4).isValid());
    EXPECT_EQ(rows.value(0, 5), QVariant(qlonglong(15)));
    // A sum of integers is a numeric on the server, an integer in the store.
    EXPECT_EQ(rows.value(0, 6), QVariant(qlonglong(7)));
}

TEST_F(PgConnection, ARepeatedStatementIsPreparedOnce)
{
    // The connection turns each '?' into the server's numbered form, so this text is kept as
    // `SELECT $1 + 1 AS once_prepared`. Running it with 1 and then with 41 must give 2 and 42 from
    // one prepared statement.
    const QString text = QStringLiteral("SELECT ? + 1 AS once_prepared");
    EXPECT_EQ(column(db, text, {1}), QVariantList {qlonglong(2)});
    EXPECT_EQ(column(db, text, {41}), QVariantList {qlonglong(42)});
    const QVariantList kept
        = column(db, QStringLiteral("SELECT count(*) FROM pg_prepared_statements WHERE statement = ?"),
            {QStringLiteral("SELECT $1 + 1 AS once_prepared")});
    EXPECT_EQ(kept, QVariantList {qlonglong(1)});
    // Two statements are kept: the one run twice above, and the lookup in pg_prepared_statements,
    // which has a parameter and is prepared as well.
    EXPECT_EQ(db.preparedCount(), 2);
}

TEST_F(PgConnection, CommandsThatCannotBePreparedRunAsText)
{
    run(db, QStringLiteral("SET lc_messages = 'C'"));
    run(db, QStringLiteral("CREATE TABLE t (id integer)"));
    // The savepoint calls are made between begin() and commit(), and inTransaction() is checked on
    // both sides of them, so releasing a savepoint can't be mistaken for ending the transaction.
    ASSERT_TRUE(db.begin());
    EXPECT_TRUE(db.inTransaction());
    ASSERT_TRUE(db.savepoint(QStringLiteral("stage")));
    ASSERT_TRUE(db.releaseSavepoint(QStringLiteral("stage")));
    ASSERT_TRUE(db.commit());
    EXPECT_FALSE(db.inTransaction());
    // Outside a transaction the server has no savepoint to make.
    const Status outside = db.savepoint(QStringLiteral("stray"));
    EXPECT_EQ(outside.sqlState, QByteArray("25P01"));
}

TEST_F(PgConnection, RollingBackToASavepointKeepsWhatCameBeforeIt)
{
    run(db, QStringLiteral("CREATE TABLE t (id integer PRIMARY KEY)"));
    ASSERT_TRUE(db.begin());
    // Row 1 is written before the savepoint and row 2 after it; the second insert of 1 then fails
    // on the primary key.
    ASSERT_TRUE(db.query(QStringLiteral("INSERT INTO t VALUES (?)"), {1}));
    ASSERT_TRUE(db.savepoint(QStringLiteral("row")));
    ASSERT_TRUE(db.query(QStringLiteral("INSERT INTO t VALUES (?)"), {2}));
    // A failure inside the savepoint spoils only what came after it.
    EXPECT_EQ(db.query(QStringLiteral("INSERT INTO t VALUES (?)"), {1}).number, store::UniqueIndexViolated);
    // After an error PostgreSQL refuses further statements in the transaction until it is rolled
    // back, wholly or to a savepoint. This step makes the transaction usable again and drops row
    // 2, so the insert of 3 succeeds and the commit leaves 1 and 3.
    ASSERT_TRUE(db.rollbackToSavepoint(QStringLiteral("row")));
    ASSERT_TRUE(db.query(QStringLiteral("INSERT INTO t VALUES (?)"), {3}));
    ASSERT_TRUE(db.commit());
    EXPECT_EQ(column(db, QStringLiteral("SELECT id FROM t ORDER BY id")), (QVariantList {qlonglong(1), qlonglong(3)}));

    // The same table shows a full rollback: the DELETE empties it inside the transaction, and
    // afterwards both rows are back.
    ASSERT_TRUE(db.begin());
    ASSERT_TRUE(db.query(QStringLiteral("DELETE FROM t")));
    ASSERT_TRUE(db.rollback());
    EXPECT_EQ(column(db, QStringLiteral("SELECT count(*) FROM t")), QVariantList {qlonglong(2)});
}

// One broken rule: the statement that breaks it, the code the server reports, the number the store
// gives for it, and the store's own text for the user.
struct Violation
{
    const char *name;
    const char *statement;
    QByteArray sqlState;
    int number;
    const char *message;
};

// Google Test finds this overload by the argument's type and uses it in its output. Without it the
// struct would be printed as raw bytes.
void PrintTo(const Violation &v, std::ostream *os)
{
    *os << v.name;
}

// WithParamInterface adds GetParam() to a fixture that already derives from the test class;
// TestWithParam would bring that base in a second time.
class PgViolation : public PgConnection, public ::testing::WithParamInterface<Violation>
{
};

TEST_P(PgViolation, CarriesTheServersCodeAndTheStoresNumber)
{
    // Both CHECK constraints fail with the same code, 23514, yet the store tells a field's rule
    // from a record's rule, so the code alone can't settle the number. Both constraints are given
    // explicit names here.
    run(db,
        QStringLiteral("CREATE TABLE t (id integer PRIMARY KEY, name text NOT NULL COLLATE \"C\", "
                       "hours integer CONSTRAINT fr_hours CHECK (hours >= 0), first integer, last integer, "
                       "CONSTRAINT rr_period CHECK (first <= last))"));
    run(db, QStringLiteral("CREATE UNIQUE INDEX t_name ON t (name)"));
    // The seed row satisfies every rule and takes id 1 and one name, which the two uniqueness
    // cases then collide with.
    ASSERT_TRUE(db.query(QStringLiteral("INSERT INTO t VALUES (1, 'Иванов', 1, 1, 2)")));
    const Status s = db.query(QString::fromUtf8(GetParam().statement));
    EXPECT_EQ(s.sqlState, GetParam().sqlState);
    EXPECT_EQ(s.number, GetParam().number);
    EXPECT_FALSE(s.message.isEmpty());
    // result() keeps the number but swaps the texts: the store's wording becomes the message, and
    // the server's own message is kept inside the detail.
    const store::Result result = s.result();
    EXPECT_EQ(result.number, GetParam().number);
    EXPECT_EQ(result.message, QString::fromUtf8(GetParam().message));
    EXPECT_TRUE(result.detail.contains(s.message)) << result.detail.toStdString();
}

// Each statement breaks one rule and satisfies the others. PrimaryKey repeats id 1 with a new
// name, UniqueIndex takes a new id with the name already used, FieldRule has hours of -1 while 1
// <= 2 holds, and RecordRule has valid hours but first 3 after last 2. The names go into the test
// names, so they must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Rules, PgViolation,
    ::testing::Values(Violation {"PrimaryKey", "INSERT INTO t VALUES (1, 'Петров', 1, 1, 2)", "23505",
                          store::UniqueIndexViolated, "Значение нарушает уникальность индекса."},
        Violation {"UniqueIndex", "INSERT INTO t VALUES (2, 'Иванов', 1, 1, 2)", "23505", store::UniqueIndexViolated,
            "Значение нарушает уникальность индекса."},
        Violation {"NotNull", "INSERT INTO t VALUES (2, NULL, 1, 1, 2)", "23502", store::NullNotAllowed,
            "Поле не допускает пустых значений (NULL)."},
        Violation {"FieldRule", "INSERT INTO t VALUES (2, 'Петров', -1, 1, 2)", "23514", store::FieldRuleViolated,
            "Нарушено правило поля."},
        Violation {"RecordRule", "INSERT INTO t VALUES (2, 'Петров', 1, 3, 2)", "23514", store::RecordRuleViolated,
            "Нарушено правило записи."}),
    [](const ::testing::TestParamInfo<Violation> &info) { return std::string(info.param.name); });

TEST_F(PgConnection, ARowAnotherConnectionHoldsIsInUse)
{
    run(db, QStringLiteral("CREATE TABLE t (id integer PRIMARY KEY)"));
    ASSERT_TRUE(db.query(QStringLiteral("INSERT INTO t VALUES (1)")));
    Connection other;
    ASSERT_TRUE(other.open(conninfo(), QStringLiteral("doctor@ws2")));
    ASSERT_TRUE(db.begin());
    // FOR UPDATE locks the row until the transaction ends, so it has to run after begin(). On its
    // own the statement would be its own transaction and the lock would be gone at once.
    ASSERT_TRUE(db.query(QStringLiteral("SELECT id FROM t WHERE id = ? FOR UPDATE"), {1}));
    // NOWAIT makes the server refuse immediately. Without it this call would wait for a lock that
    // the same thread can release only later, and the test would hang.
    const Status held = other.query(QStringLiteral("SELECT id FROM t WHERE id = ? FOR UPDATE NOWAIT"), {1});
    EXPECT_EQ(held.sqlState, QByteArray("55P03"));
    EXPECT_EQ(held.number, store::RecordInUse);
    ASSERT_TRUE(db.commit());
}

TEST_F(PgConnection, TheWritersLockLastsUntilTheTransactionEnds)
{
    Connection other;
    ASSERT_TRUE(other.open(conninfo(), QStringLiteral("doctor@ws2")));
    // This function answers at once whether it got the lock instead of waiting for it. The
    // server's boolean is read as the integer 0 or 1.
    const QString tryLock = QStringLiteral("SELECT pg_try_advisory_xact_lock(?)");
    ASSERT_TRUE(db.begin());
    // lockWriters() must use the same transaction-level advisory lock as the query above: with key
    // 7 held by `db`, the other connection's try with 7 gives 0, and after the commit it gives 1.
    ASSERT_TRUE(db.lockWriters(7));
    EXPECT_EQ(column(other, tryLock, {7}), QVariantList {qlonglong(0)});
    ASSERT_TRUE(db.commit());
    EXPECT_EQ(column(other, tryLock, {7}), QVariantList {qlonglong(1)});
}

TEST_F(PgConnection, ANotificationReachesTheOtherConnectionOnlyWhenCommitted)
{
    Connection listener;
    ASSERT_TRUE(listener.open(conninfo(), QStringLiteral("doctor@ws2")));
    ASSERT_TRUE(listener.listen(QStringLiteral("changes")));
    // Notifications come in over the connection's socket, so the listener needs no polling: the
    // notifier signals when there is something to read, and the spy lets the test wait for that
    // signal.
    QSocketNotifier readable(listener.socket(), QSocketNotifier::Read);
    QSignalSpy woken(&readable, &QSocketNotifier::activated);

    ASSERT_TRUE(db.begin());
    // This payload belongs to a transaction that is rolled back. It must not arrive, which the
    // count of one further down confirms.
    ASSERT_TRUE(db.notify(QStringLiteral("changes"), QStringLiteral("отменено")));
    ASSERT_TRUE(db.rollback());
    ASSERT_TRUE(db.begin());
    ASSERT_TRUE(db.notify(QStringLiteral("changes"), QStringLiteral("врачи")));
    EXPECT_TRUE(listener.takeNotifications().empty());
    ASSERT_TRUE(db.commit());

    std::vector<store::pg::Notification> taken;
    // Readable data needn't contain a whole notification, so the loop waits again while nothing
    // has been taken. Each wait is limited to ten seconds, and a timeout ends the loop, so the
    // size check fails instead of the test hanging.
    while (taken.empty() && woken.wait(10000))
        taken = listener.takeNotifications();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].channel, QStringLiteral("changes"));
    EXPECT_EQ(taken[0].payload, QStringLiteral("врачи"));
    // The sender's process id matches backendPid() of the connection that sent it, so a listener
    // can tell its own notifications from other people's.
    EXPECT_EQ(taken[0].senderPid, db.backendPid());
}

struct Language
{
    const char *name;
    const char *setting;
};

void PrintTo(const Language &l, std::ostream *os)
{
    *os << l.name;
}

class PgMessages : public PgConnection, public ::testing::WithParamInterface<Language>
{
};

// The server's texts are in whatever language its lc_messages says; they are read as text either way.
TEST_P(PgMessages, AreReadInTheServersLanguage)
{
    // SET accepts no bound parameters, so the setting is written into the statement's text.
    run(db, QStringLiteral("SET lc_messages = '%1'").arg(QString::fromLatin1(GetParam().setting)));
    run(db, QStringLiteral("CREATE TABLE t (id integer PRIMARY KEY)"));
    ASSERT_TRUE(db.query(QStringLiteral("INSERT INTO t VALUES (1)")));
    // The number has to be the same under either setting, since it must not depend on the wording
    // of the message.
    const Status duplicate = db.query(QStringLiteral("INSERT INTO t VALUES (1)"));
    EXPECT_EQ(duplicate.number, store::UniqueIndexViolated);
    EXPECT_FALSE(duplicate.message.isEmpty());
    // Bytes decoded with the wrong encoding would leave U+FFFD in the text, which is how a misread
    // message would show.
    EXPECT_FALSE(duplicate.message.contains(QChar::ReplacementCharacter)) << duplicate.message.toStdString();
    // A message raised in Russian by the database's own code comes back as it was written.
    const Status raised = db.command(QStringLiteral("DO $$ BEGIN RAISE EXCEPTION 'Запись % занята', 'Ёлкиной' USING "
                                                    "ERRCODE = '55P03', HINT = 'Подождите'; END $$"));
    // The block raises its own error with code 55P03, so it gets the same number as a row locked
    // by someone else. The % is filled with the argument, and the HINT arrives as the status's
    // detail.
    EXPECT_EQ(raised.number, store::RecordInUse);
    EXPECT_EQ(raised.message, QStringLiteral("Запись Ёлкиной занята"));
    EXPECT_EQ(raised.detail, QStringLiteral("Подождите"));
}

INSTANTIATE_TEST_SUITE_P(Settings, PgMessages, ::testing::Values(Language {"Plain", "C"}, Language {"Utf8", "C.UTF-8"}),
    [](const ::testing::TestParamInfo<Language> &info) { return std::string(info.param.name); });

TEST_F(PgConnection, CyrillicTextsOrderByTheirCodesUnderTheCCollation)
{
    run(db, QStringLiteral("CREATE TABLE t (name text COLLATE \"C\")"));
    for (const QString &name : {QStringLiteral("ёж"), QStringLiteral("Яблоко"), QStringLiteral("Ёлка"),
             QStringLiteral("ель"), QStringLiteral("Арбуз"), QStringLiteral("Жук"), QStringLiteral("яма")})
        ASSERT_TRUE(db.query(QStringLiteral("INSERT INTO t VALUES (?)"), {name}));
    // Ё (U+0401) before А, ё (U+0451) after я: the order the file's engine shows.
    EXPECT_EQ(texts(db, QStringLiteral("SELECT name FROM t ORDER BY name")),
        (QStringList {QStringLiteral("Ёлка"), QStringLiteral("Арбуз"), QStringLiteral("Жук"), QStringLiteral("Яблоко"),
            QStringLiteral("ель"), QStringLiteral("яма"), QStringLiteral("ёж")}));
    // A server whose own collation is Russian orders them otherwise: the column's "C" is what keeps the order.
    run(db, QStringLiteral("CREATE COLLATION russian (provider = icu, locale = 'ru-RU')"));
    // Here the alphabet decides first, with case and the dots of ё as lesser differences. So ёж
    // comes before Ёлка because ж precedes л, and both stand among the words with е, not at the
    // ends.
    EXPECT_EQ(texts(db, QStringLiteral("SELECT name FROM t ORDER BY name COLLATE russian")),
        (QStringList {QStringLiteral("Арбуз"), QStringLiteral("ёж"), QStringLiteral("Ёлка"), QStringLiteral("ель"),
            QStringLiteral("Жук"), QStringLiteral("Яблоко"), QStringLiteral("яма")}));
}

TEST_F(PgConnection, AServerThatAsksForAPasswordGetsTheOneTypedAtTheLogin)
{
    const QString user = support::PgServer::passwordUser();
    // CREATE ROLE takes no parameters either, so the role's name is put into the text.
    run(db, QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'Пароль 1!'").arg(user));
    // No ~/.pgpass of the machine's may answer for the person.
    const QString info = conninfo() + QStringLiteral(" user=%1 passfile=/nonexistent").arg(user);

    Connection asked;
    // With no password given, the attempt is refused and needsPassword() turns true: that is the
    // signal to ask the person for one and call open() again.
    const Status unknown = asked.open(info, QStringLiteral("nurse@ws7"));
    EXPECT_TRUE(asked.needsPassword());
    EXPECT_EQ(unknown.number, store::ServerLoginRefused);
    EXPECT_FALSE(asked.isOpen());

    // Only the case of the first letter differs from the real password, so it must be compared
    // exactly. The number is the same as before; needsPassword() is what separates "none was
    // given" from "the given one was refused".
    const Status wrong = asked.open(info, QStringLiteral("nurse@ws7"), user, QStringLiteral("пароль 1!"));
    EXPECT_EQ(wrong.number, store::ServerLoginRefused) << wrong.message.toStdString();
    EXPECT_FALSE(asked.needsPassword()) << "one was given, and refused";

    // The same object is opened a third time, so a failed attempt must leave nothing behind that
    // spoils the next one.
    const Status right = asked.open(info, QStringLiteral("nurse@ws7"), user, QStringLiteral("Пароль 1!"));
    ASSERT_TRUE(right) << right.message.toStdString();
    EXPECT_EQ(column(asked, QStringLiteral("SELECT current_user")), QVariantList {user});
}

TEST_F(PgConnection, ALostOrMissingServerHasANumberOfItsOwn)
{
    Connection nowhere;
    // libpq takes a host that begins with a slash as the directory of a Unix socket. The quotes
    // keep a path with blanks in one piece.
    const Status missing = nowhere.open(
        QStringLiteral("host='%1/none' dbname=x").arg(support::PgServer::shared().folder()), QStringLiteral("a@b"));
    EXPECT_EQ(missing.number, store::ServerNotReached);
    EXPECT_FALSE(missing.message.isEmpty());
    EXPECT_FALSE(nowhere.isOpen());
    // A failed open() leaves no socket, and -1 says so; the number must not be handed to a
    // QSocketNotifier.
    EXPECT_EQ(nowhere.socket(), -1);

    Connection other;
    ASSERT_TRUE(other.open(conninfo(), QStringLiteral("doctor@ws2")));
    // The server ends the other session from outside. That connection object learns of it only
    // when it next talks to the server, so the loss shows up as the result of its next query.
    const Status ended = db.query(QStringLiteral("SELECT pg_terminate_backend(?)"), {other.backendPid()});
    ASSERT_TRUE(ended) << ended.message.toStdString();
    const Status lost = other.query(QStringLiteral("SELECT 1"));
    EXPECT_EQ(lost.number, store::ServerNotReached) << lost.message.toStdString();
    EXPECT_EQ(lost.result().message, QStringLiteral("Нет связи с сервером базы данных."));
}

} // namespace
