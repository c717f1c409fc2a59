// Statement helpers and the mapping of engine errors onto the store's error numbers.
#include "store/sqlite/sql.h"

#include <QSqlDriver>
#include <QSqlError>

#include <sqlite3.h>
#include <unordered_map>

namespace store::sql {

// Names cannot be bound as values, so they go into the statement text through here. The doubling
// keeps a quote inside a name from ending it early: a"b becomes "a""b".
QString quoted(const QString &identifier)
{
    QString inner = identifier;
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

// Logical values share INTEGER because they are stored as 0 or 1; dates are kept as text.
QString columnType(FieldType type)
{
    switch (type) {
    case FieldType::Integer:
    case FieldType::Logical:
        return QStringLiteral("INTEGER");
    case FieldType::Real:
        return QStringLiteral("REAL");
    case FieldType::Text:
    case FieldType::Date:
    case FieldType::DateTime:
        return QStringLiteral("TEXT");
    }
    return QStringLiteral("TEXT");
}

// An empty or non-numeric native code converts to 0, and then only the message text can classify
// the failure.
Result resultOf(const QSqlError &error, const QString &statement)
{
    return resultOf(error.nativeErrorCode().toInt(),
        error.databaseText().isEmpty() ? error.text() : error.databaseText(), statement);
}

Result resultOf(int code, const QString &text, const QString &statement)
{
    // The low byte of an extended code is its primary code: 517 (a busy snapshot) gives 5,
    // SQLITE_BUSY. Constraint kinds all share primary 19, so those branches compare the whole
    // code.
    const int primary = code & 0xff;
    int number = GeneralFailure;
    // The first match wins. The text tests catch failures whose code arrives without its extended
    // part.
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED || text.contains(QLatin1String("database is locked")))
        number = RecordInUse;
    else if (primary == SQLITE_READONLY || code == SQLITE_CONSTRAINT_COMMITHOOK)
        number = FileReadOnly; // the commit hook refuses only the commits of a file found damaged
    else if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB)
        number = FileDamaged;
    else if (primary == SQLITE_FULL)
        number = DiskFull;
    else if (code == SQLITE_CONSTRAINT_PRIMARYKEY)
        number = PrimaryKeyNotUnique;
    else if (code == SQLITE_CONSTRAINT_UNIQUE || text.contains(QLatin1String("UNIQUE constraint failed")))
        number = UniqueIndexViolated;
    else if (code == SQLITE_CONSTRAINT_NOTNULL || text.contains(QLatin1String("NOT NULL constraint failed")))
        number = NullNotAllowed;
    else if (code == SQLITE_CONSTRAINT_CHECK || text.contains(QLatin1String("CHECK constraint failed")))
        number = text.contains(QLatin1String("rr_")) ? RecordRuleViolated : FieldRuleViolated;
    else if (code == SQLITE_CONSTRAINT_TRIGGER)
        number = TriggerFailed;
    Result r;
    r.number = number;
    // A recognised failure shows the store's own message and keeps the engine's text as detail; an
    // unrecognised one has only the engine's text to show.
    r.message = number == GeneralFailure ? text : errorMessage(number);
    r.statement = statement;
    if (number != GeneralFailure)
        r.detail = text;
    return r;
}

Result run(QSqlQuery &query, const QString &statement, const QVariantList &params)
{
    if (!query.prepare(statement))
        return resultOf(query.lastError(), statement);
    // Values bind by position, so their order must follow the question marks in the statement.
    for (const QVariant &p : params)
        query.addBindValue(p);
    if (!query.exec())
        return resultOf(query.lastError(), statement);
    return Result::success();
}

QSqlQuery exec(const QSqlDatabase &db, const QString &statement, const QVariantList &params)
{
    QSqlQuery query(db);
    // Rows are not cached for going back: callers step through the result once with next().
    query.setForwardOnly(true);
    const Result r = run(query, statement, params);
    if (!r)
        throw Error(r);
    return query;
}

namespace {

// One prepared statement and whether a KeptQuery is reading from it now.
struct Kept
{
    explicit Kept(const QSqlDatabase &db) : query(db) { }
    QSqlQuery query;
    bool running = false;
};

// By connection name, then by statement text. Connections are used in the thread that opened them.
std::unordered_map<QString, std::unordered_map<QString, std::unique_ptr<Kept>>> &keptStatements()
{
    // One map per thread, so no lock is needed, and a statement is found again only in the thread
    // that prepared it.
    thread_local std::unordered_map<QString, std::unordered_map<QString, std::unique_ptr<Kept>>> kept;
    return kept;
}

} // namespace

// Finds or prepares the statement for this connection and text, then binds and runs it. The object
// points into the kept entry, so it must be gone before closeConnection() drops that entry.
KeptQuery::KeptQuery(const QSqlDatabase &db, const QString &statement, const QVariantList &params)
{
    auto &ofConnection = keptStatements()[db.connectionName()];
    std::unique_ptr<Kept> &kept = ofConnection[statement];
    if (!kept) {
        auto made = std::make_unique<Kept>(db);
        made->query.setForwardOnly(true);
        if (!made->query.prepare(statement)) {
            const Result r = resultOf(made->query.lastError(), statement);
            // Removes the empty entry that the lookup created; `kept` refers into it and must not
            // be used afterwards.
            ofConnection.erase(statement);
            throw Error(r);
        }
        kept = std::move(made);
    }
    // Running the kept statement again would reset the outer run's rows. m_running stays null
    // here, so the destructor leaves the outer run's mark alone.
    if (kept->running) {
        m_fresh = std::make_unique<QSqlQuery>(exec(db, statement, params));
        m_query = m_fresh.get();
        return;
    }
    QSqlQuery &q = kept->query;
    // Overwrites the previous run's values by index. Pass one for each placeholder, since a
    // position left out keeps its old value.
    for (int i = 0; i < params.size(); ++i)
        q.bindValue(i, params.at(i));
    if (!q.exec()) {
        const Result r = resultOf(q.lastError(), statement);
        q.finish();
        throw Error(r);
    }
    // Set only after a successful exec, so a failed run leaves the statement available to the next
    // one.
    kept->running = true;
    m_running = &kept->running;
    m_query = &q;
}

KeptQuery::~KeptQuery()
{
    // A fresh query needs no reset here; it ends with m_fresh.
    if (m_running) {
        m_query->finish();
        *m_running = false;
    }
}

sqlite3 *handleOf(const QSqlDatabase &db)
{
    const QVariant v = db.driver()->handle();
    // The type name is checked before the cast, because another driver's handle would be read as
    // the wrong pointer type.
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(v.constData());
}

namespace {

// SQLite's built-in functions fold only ASCII letters. NULL stays NULL, and the result may be
// longer than the input: "ß" becomes "SS" in upper case.
void foldCase(sqlite3_context *context, int argc, sqlite3_value **argv, bool upper)
{
    if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    // Text is fetched before its byte count, because fetching may convert the value and the count
    // must be that of the UTF-8 form.
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    const QString s = QString::fromUtf8(text, sqlite3_value_bytes(argv[0]));
    const QByteArray out = (upper ? s.toUpper() : s.toLower()).toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, since `out` is gone on return.
    sqlite3_result_text(context, out.constData(), int(out.size()), SQLITE_TRANSIENT);
}

void unicodeUpper(sqlite3_context *c, int n, sqlite3_value **v)
{
    foldCase(c, n, v, true);
}
void unicodeLower(sqlite3_context *c, int n, sqlite3_value **v)
{
    foldCase(c, n, v, false);
}

} // namespace

void closeConnection(const QString &name)
{
    // Kept statements go first, so that none is still prepared on the connection when it closes.
    // Only the calling thread's map is reached, so call this in the connection's own thread.
    keptStatements().erase(name);
    {
        // The inner scope ends this handle before removeDatabase(), which expects no connection
        // object of that name in use. `false` avoids opening a closed connection.
        QSqlDatabase db = QSqlDatabase::database(name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

void configure(QSqlDatabase &db)
{
    // The journal mode belongs to the file and is set once when the database opens, not per connection.
    exec(db, QStringLiteral("PRAGMA synchronous=FULL"));
    exec(db, QStringLiteral("PRAGMA temp_store=MEMORY"));
    if (sqlite3 *h = handleOf(db)) {
        // resultOf() needs extended codes to tell a unique index from a primary key or a check.
        sqlite3_extended_result_codes(h, 1);
        // Deterministic functions may be used in indexes on expressions, so their result must
        // depend on the argument alone.
        const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
        sqlite3_create_function(h, "upper", 1, flags, nullptr, unicodeUpper, nullptr, nullptr);
        sqlite3_create_function(h, "lower", 1, flags, nullptr, unicodeLower, nullptr, nullptr);
    }
}

// The number moves when another connection commits, not on this connection's own commits. Compare
// it only with earlier values from the same connection; -1 means it could not be read.
qint64 dataVersion(const QSqlDatabase &db)
{
    sqlite3 *h = handleOf(db);
    if (!h) {
        QSqlQuery pragma = exec(db, QStringLiteral("PRAGMA data_version"));
        return pragma.next() ? pragma.value(0).toLongLong() : -1;
    }
    sqlite3_stmt *stmt = nullptr;
    // A cached statement per connection would save the prepare; the pragma itself dominates.
    if (sqlite3_prepare_v3(h, "PRAGMA data_version", -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
        return -1;
    qint64 version = -1;
    if (sqlite3_step(stmt) == SQLITE_ROW)
        version = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    return version;
}

} // namespace store::sql
