// A libpq connection with the store's forms of values and errors.
#include "store/postgres/pgconnection.h"

#include "store/postgres/pgtext.h"

#include <cstdlib>
#include <libpq-fe.h>
#include <poll.h>
#include <sys/socket.h>
#include <utility>

namespace store::pg {

// Only a GeneralFailure shows the server's text as the message. For a number the store knows,
// errorMessage() supplies the message and the server's text moves to the detail: message "timeout"
// with detail "x" gives the detail "timeout\nx".
Result Status::result() const
{
    Result r;
    r.number = number;
    r.message = number == GeneralFailure ? message : errorMessage(number);
    r.statement = statement;
    if (number != GeneralFailure && number != NoError)
        r.detail = detail.isEmpty() ? message : message + QLatin1Char('\n') + detail;
    else
        r.detail = detail;
    return r;
}

void Rows::Deleter::operator()(pg_result *result) const
{
    PQclear(result);
}

Rows::Rows() = default;
Rows::~Rows() = default;
// Moving hands over the libpq result, so the source then holds none and reports 0 rows and 0
// columns.
Rows::Rows(Rows &&) noexcept = default;
Rows &Rows::operator=(Rows &&) noexcept = default;

int Rows::count() const
{
    return m_result ? PQntuples(m_result.get()) : 0;
}

int Rows::columns() const
{
    return m_result ? PQnfields(m_result.get()) : 0;
}

QString Rows::columnName(int column) const
{
    return m_result ? QString::fromUtf8(PQfname(m_result.get(), column)) : QString();
}

// An index out of range, or rows never filled, gives an invalid QVariant. SQL NULL is passed to
// storedValue() as its own flag, because its text alone looks like an empty string.
QVariant Rows::value(int row, int column) const
{
    if (!m_result || row < 0 || row >= count() || column < 0 || column >= columns())
        return {};
    pg_result *r = m_result.get();
    return storedValue(
        PQgetvalue(r, row, column), PQgetlength(r, row, column), PQftype(r, column), PQgetisnull(r, row, column) != 0);
}

qlonglong Rows::affected() const
{
    // libpq gives an empty string for commands that touch no rows, which atoll() turns into 0.
    return m_result ? std::atoll(PQcmdTuples(m_result.get())) : 0;
}

bool Rows::isNull(int row, int column) const
{
    return PQgetisnull(m_result.get(), row, column) != 0;
}

// The bytes are not copied: they belong to the result, so even a plain copy of the QByteArray
// dangles once these rows are destroyed or refilled. A NULL looks like an empty text here;
// isNull() tells them apart.
QByteArray Rows::text(int row, int column) const
{
    pg_result *r = m_result.get();
    return QByteArray::fromRawData(PQgetvalue(r, row, column), PQgetlength(r, row, column));
}

unsigned Rows::type(int column) const
{
    return m_result ? PQftype(m_result.get(), column) : 0;
}

Connection::Connection() = default;

Connection::~Connection()
{
    close();
}

Status Connection::open(
    const QString &conninfo, const QString &applicationName, const QString &user, const QString &password)
{
    // Reopening starts from nothing: prepared names and deferred commands belong to the old server
    // session.
    close();
    m_needsPassword = false;
    m_conninfo = conninfo;
    // The string comes first, expanded into its parameters; what follows it overrides them.
    const QByteArray info = conninfo.toUtf8();
    const QByteArray application = applicationName.toUtf8();
    const QByteArray login = user.toUtf8();
    QByteArray secret = password.toUtf8();
    // The two arrays run in parallel and hold bare pointers into the byte arrays above, which must
    // stay alive and unchanged until the connect call returns.
    std::vector<const char *> keys {"dbname", "application_name", "client_encoding"};
    std::vector<const char *> values {info.constData(), application.constData(), "UTF8"};
    if (!user.isEmpty()) {
        keys.push_back("user");
        values.push_back(login.constData());
    }
    if (!password.isEmpty()) {
        keys.push_back("password");
        values.push_back(secret.constData());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    m_conn = PQconnectdbParams(keys.data(), values.data(), 1);
    // The UTF-8 copy is wiped only after the connect call, which reads it through the pointer in
    // the values array.
    secret.fill('\0');
    if (!m_conn) {
        Status s;
        s.number = ServerNotReached;
        return s;
    }
    // The server's notices and a goodbye read while idle are for no one's terminal: a lost connection shows in
    // the status, what a statement met in its result.
    PQsetNoticeProcessor(
        m_conn, [](void *, const char *) {}, nullptr);
    if (PQstatus(m_conn) != CONNECTION_OK) {
        m_needsPassword = PQconnectionNeedsPassword(m_conn) != 0;
        // The message must be taken before close(), which frees the connection that holds it.
        Status s = connectionFailure({});
        if (m_needsPassword || PQconnectionUsedPassword(m_conn))
            s.number = ServerLoginRefused;
        close();
        return s;
    }
    return {};
}

bool Connection::isOpen() const
{
    return m_conn && PQstatus(m_conn) == CONNECTION_OK;
}

// May be called repeatedly. The counter behind the statement names is left alone, so names go on
// rising over a reopen.
void Connection::close()
{
    if (m_conn)
        PQfinish(m_conn);
    m_conn = nullptr;
    m_prepared.clear();
    m_deferred.clear();
}

// Works without a connection too: the message is then empty and the number still says the server
// was not reached.
Status Connection::connectionFailure(const QString &statement) const
{
    Status s;
    s.number = ServerNotReached;
    s.message = m_conn ? QString::fromUtf8(PQerrorMessage(m_conn)).trimmed() : QString();
    s.statement = statement;
    return s;
}

// Reads the result but does not free it; the caller clears it or hands it to a Rows. A null result
// means libpq had nothing from the server to give, so the connection's own message is used.
Status Connection::statusOf(pg_result *result, const QString &statement) const
{
    if (!result)
        return connectionFailure(statement);
    const ExecStatusType code = PQresultStatus(result);
    if (code == PGRES_COMMAND_OK || code == PGRES_TUPLES_OK || code == PGRES_EMPTY_QUERY)
        return {};
    Status s;
    s.statement = statement;
    s.sqlState = QByteArray(PQresultErrorField(result, PG_DIAG_SQLSTATE));
    const char *primary = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
    s.message = QString::fromUtf8(primary ? primary : PQresultErrorMessage(result)).trimmed();
    const QString detail = QString::fromUtf8(PQresultErrorField(result, PG_DIAG_MESSAGE_DETAIL));
    const QString hint = QString::fromUtf8(PQresultErrorField(result, PG_DIAG_MESSAGE_HINT));
    // Detail and hint are joined by a line break only when both are there; either one alone stands
    // without a blank line.
    s.detail = hint.isEmpty() ? detail : detail.isEmpty() ? hint : detail + QLatin1Char('\n') + hint;
    s.constraint = QString::fromUtf8(PQresultErrorField(result, PG_DIAG_CONSTRAINT_NAME));
    s.number = errorNumber(s.sqlState, s.constraint);
    // A connection lost on the way has no code of the server's. A write to a server that is gone can fail before
    // libpq has read the end of the socket: reading it shows the connection lost.
    if (s.sqlState.isEmpty() && (PQstatus(m_conn) != CONNECTION_OK || PQconsumeInput(m_conn) == 0))
        s.number = ServerNotReached;
    return s;
}

Status Connection::command(const QString &sql, Rows *rows)
{
    if (!m_conn)
        return connectionFailure(sql);
    // The deferred commands go first, in the same text: one round trip.
    const QString text
        = m_deferred.isEmpty() ? sql : m_deferred.join(QStringLiteral("; ")) + QStringLiteral("; ") + sql;
    // Cleared before sending, so the commands go out at most once, even if the send fails.
    m_deferred.clear();
    if (m_watch)
        m_watch(text, false);
    if (!PQsendQuery(m_conn, text.toUtf8().constData()))
        return connectionFailure(sql);
    // The hook sees the caller's statement without the deferred commands put before it, though
    // they were sent together.
    const bool loseReply = m_loseReply && m_loseReply(sql);
    // As PQexec: every result read to the end; the first failure is kept, else the last result.
    Status s;
    bool failed = false;
    bool any = false;
    // libpq takes no new command until a null result has ended this one, so the loop goes on even
    // after a failure.
    while (PGresult *result = PQgetResult(m_conn)) {
        any = true;
        if (failed) {
            PQclear(result);
            continue;
        }
        s = statusOf(result, sql);
        failed = !s;
        // Each success replaces the one before: "BEGIN; SELECT 1" leaves the rows of the SELECT.
        // After a failure, rows may hold an earlier statement's result, so the status is to be
        // checked first.
        if (!failed && rows)
            rows->m_result.reset(result);
        else
            PQclear(result);
    }
    if (!any)
        return connectionFailure(sql);
    if (loseReply) {
        if (rows)
            *rows = Rows();
        cut();
        PQconsumeInput(m_conn); // reads the end: the connection shows itself lost
        return connectionFailure(sql);
    }
    return s;
}

void Connection::cut()
{
    // The socket is shut down but not closed: libpq still owns the descriptor and frees it in
    // close().
    if (m_conn && PQsocket(m_conn) >= 0)
        ::shutdown(PQsocket(m_conn), SHUT_RDWR);
}

namespace {

// Parameters in the form libpq takes them. The pointers in data lead into the texts in values, so
// a Bound must outlive the call that uses it.
struct Bound
{
    QByteArray text;
    std::vector<Parameter> values;
    std::vector<Oid> types;
    std::vector<const char *> data;
};

Bound bound(const QString &sql, const QVariantList &params)
{
    Bound b;
    b.text = numberedPlaceholders(sql).toUtf8();
    b.values.reserve(params.size());
    for (const QVariant &p : params)
        b.values.push_back(parameterOf(p));
    // Pointers are taken only once all the values are in place. A null pointer is sent as SQL
    // NULL, while an empty text stays an empty string.
    for (const Parameter &p : b.values) {
        b.types.push_back(p.type);
        b.data.push_back(p.null ? nullptr : p.text.constData());
    }
    return b;
}

} // namespace

Status Connection::query(const QString &sql, const QVariantList &params, Rows *rows)
{
    return runPrepared(sql, params, rows, false);
}

Status Connection::runPrepared(const QString &sql, const QVariantList &params, Rows *rows, bool retried)
{
    if (!m_conn)
        return connectionFailure(sql);
    const Bound b = bound(sql, params);
    // A text is prepared once per kind of its values: an integer and a text in the same place are typed apart.
    QByteArray key = b.text;
    // The zero byte parts the text from its types, and the commas keep the type numbers apart:
    // types 20 and 25 add "20,25,", which 202 and 5 could not produce.
    key += '\0';
    for (const Oid type : b.types)
        key += QByteArray::number(type) + ',';
    auto kept = m_prepared.constFind(key);
    QByteArray name;
    if (kept != m_prepared.constEnd()) {
        name = *kept;
    } else {
        // Preparing is a round trip of its own. A deferred SAVEPOINT has to reach the server
        // first, or a failed preparation could not be rolled back to it.
        if (const Status flushed = flushDeferred(); !flushed)
            return flushed;
        // The counter only rises, so a name is not used twice, not even after its statement was
        // dropped.
        name = "s" + QByteArray::number(++m_preparedMade);
        if (m_watch)
            m_watch(sql, true);
        PGresult *prepared
            = PQprepare(m_conn, name.constData(), b.text.constData(), int(b.types.size()), b.types.data());
        const Status s = statusOf(prepared, sql);
        PQclear(prepared);
        if (!s)
            return s;
        // Kept only after the server accepted it; a text that failed is prepared anew next time.
        m_prepared.insert(key, name);
    }
    // Only a statement already prepared gets here with commands waiting, as preparing has just
    // sent them.
    if (!m_deferred.isEmpty())
        return runPipelined(name, b.data, sql, rows);
    if (m_watch)
        m_watch(sql, false);
    PGresult *result = PQexecPrepared(m_conn, name.constData(), int(b.data.size()), b.data.data(), nullptr, nullptr, 0);
    const Status s = statusOf(result, sql);
    if (s && rows)
        rows->m_result.reset(result);
    else
        PQclear(result);
    // A table changed under a kept `SELECT *`: its plan no longer gives the columns it was prepared with. Outside
    // a transaction, which the failure has not spoilt, it is prepared again once.
    if (s.sqlState == "0A000" && !retried && !inTransaction()) {
        command(QStringLiteral("DEALLOCATE ") + QString::fromLatin1(name));
        // Without this the retry would find the old name again. It prepares under a new one, say
        // s8 after s7, and the retried flag stops a second round.
        m_prepared.remove(key);
        return runPrepared(sql, params, rows, true);
    }
    return s;
}

Status Connection::flushDeferred()
{
    if (m_deferred.isEmpty())
        return {};
    const QString text = m_deferred.join(QStringLiteral("; "));
    // Must be emptied before command(), which would otherwise put the same commands in front of
    // the text again.
    m_deferred.clear();
    return command(text);
}

Status Connection::runPipelined(
    const QByteArray &name, const std::vector<const char *> &data, const QString &sql, Rows *rows)
{
    const QStringList deferred = std::exchange(m_deferred, {});
    if (m_watch)
        m_watch(deferred.join(QStringLiteral("; ")) + QStringLiteral("; ") + sql, false);
    if (!PQenterPipelineMode(m_conn))
        return connectionFailure(sql);
    bool sent = true;
    // A pipeline takes one statement per message, so the commands are sent singly rather than
    // joined. After the first failed send nothing more is sent.
    for (const QString &command : deferred)
        sent
            = sent && PQsendQueryParams(m_conn, command.toUtf8().constData(), 0, nullptr, nullptr, nullptr, nullptr, 0);
    sent = sent && PQsendQueryPrepared(m_conn, name.constData(), int(data.size()), data.data(), nullptr, nullptr, 0);
    sent = sent && PQpipelineSync(m_conn);
    Status s;
    bool failed = false;
    // Each statement's results end with a null; the sync's result ends the round trip.
    for (qsizetype i = 0; sent && i <= deferred.size(); ++i) {
        // With two deferred commands, turns 0 and 1 read their results and turn 2 reads those of
        // sql, so a failure names the statement that caused it.
        const QString &statement = i < deferred.size() ? deferred.at(i) : sql;
        while (PGresult *result = PQgetResult(m_conn)) {
            const ExecStatusType code = PQresultStatus(result);
            // After a failure the server skips the rest up to the sync and reports it as aborted;
            // those results must not replace the first error.
            if (!failed && code != PGRES_PIPELINE_ABORTED) {
                s = statusOf(result, statement);
                failed = !s;
                if (!failed && rows && i == deferred.size()) {
                    rows->m_result.reset(result);
                    // The rows own this result now, so the PQclear() below must be passed over.
                    continue;
                }
            }
            PQclear(result);
        }
    }
    bool synced = false;
    while (sent && !synced) {
        PGresult *result = PQgetResult(m_conn);
        if (!result)
            break;
        synced = PQresultStatus(result) == PGRES_PIPELINE_SYNC;
        PQclear(result);
    }
    // libpq leaves pipeline mode only when the results have been read, hence the loop up to the
    // sync before it.
    PQexitPipelineMode(m_conn);
    // A failure the server reported says more than the lost connection that may have followed, so
    // it wins.
    if (!sent || !synced)
        return failed ? s : connectionFailure(sql);
    return s;
}

Status Connection::queryOnce(const QString &sql, const QVariantList &params, Rows *rows)
{
    if (!m_conn)
        return connectionFailure(sql);
    // Sent in a round trip of their own, since this path does not use the pipeline; if they fail,
    // the statement is not run.
    if (const Status flushed = flushDeferred(); !flushed)
        return flushed;
    const Bound b = bound(sql, params);
    if (m_watch)
        m_watch(sql, false);
    PGresult *result = PQexecParams(
        m_conn, b.text.constData(), int(b.data.size()), b.types.data(), b.data.data(), nullptr, nullptr, 0);
    const Status s = statusOf(result, sql);
    if (s && rows)
        rows->m_result.reset(result);
    else
        PQclear(result);
    return s;
}

Status Connection::begin()
{
    return command(QStringLiteral("BEGIN"));
}

Status Connection::commit()
{
    return command(QStringLiteral("COMMIT"));
}

Status Connection::rollback()
{
    return command(QStringLiteral("ROLLBACK"));
}

Status Connection::savepoint(const QString &name)
{
    return command(QStringLiteral("SAVEPOINT ") + quotedIdentifier(name));
}

Status Connection::releaseSavepoint(const QString &name)
{
    return command(QStringLiteral("RELEASE SAVEPOINT ") + quotedIdentifier(name));
}

// Deferred commands go ahead of this in the same text. A failed transaction would refuse them and
// with them the rollback, so the caller drops them first.
Status Connection::rollbackToSavepoint(const QString &name)
{
    return command(QStringLiteral("ROLLBACK TO SAVEPOINT ") + quotedIdentifier(name));
}

bool Connection::transactionFailed() const
{
    return m_conn && PQtransactionStatus(m_conn) == PQTRANS_INERROR;
}

// Answers from libpq's own record without asking the server. A failed transaction still counts as
// open, as it needs a rollback; a lost connection does not.
bool Connection::inTransaction() const
{
    if (!m_conn)
        return false;
    const PGTransactionStatusType t = PQtransactionStatus(m_conn);
    return t == PQTRANS_INTRANS || t == PQTRANS_INERROR || t == PQTRANS_ACTIVE;
}

Status Connection::lockWriters(qlonglong key)
{
    // The server frees this lock at the end of the transaction; outside one, that is the end of
    // this very statement.
    return query(QStringLiteral("SELECT pg_advisory_xact_lock(?)"), {key});
}

Status Connection::listen(const QString &channel)
{
    // LISTEN takes a name, not a bound value, so the channel is quoted. That also keeps its case,
    // matching notify(), which passes the channel as a value.
    return command(QStringLiteral("LISTEN ") + quotedIdentifier(channel));
}

Status Connection::notify(const QString &channel, const QString &payload)
{
    return query(QStringLiteral("SELECT pg_notify(?, ?)"), {channel, payload});
}

int Connection::socket() const
{
    return m_conn ? PQsocket(m_conn) : -1;
}

std::vector<Notification> Connection::takeNotifications()
{
    std::vector<Notification> taken;
    if (!m_conn)
        return taken;
    // What the socket holds, without waiting; a server that said goodbye and closed is read to its end, so that
    // the connection shows itself lost at once.
    for (int read = 0; read < 4 && PQconsumeInput(m_conn) && PQstatus(m_conn) == CONNECTION_OK; ++read) {
        // A timeout of zero only asks whether more is waiting; the limit of four reads keeps a
        // busy server from holding the caller here.
        pollfd ready {PQsocket(m_conn), POLLIN, 0};
        if (::poll(&ready, 1, 0) <= 0)
            break;
    }
    // Notifications that libpq picked up while reading other statements' results are handed out
    // here too. Each is copied, then freed.
    while (PGnotify *n = PQnotifies(m_conn)) {
        taken.push_back({QString::fromUtf8(n->relname), QString::fromUtf8(n->extra), n->be_pid});
        PQfreemem(n);
    }
    return taken;
}

QString Connection::serverKey() const
{
    if (!m_conn)
        return {};
    // Built from what libpq connected with, not from the connection string, for example
    // "db1:5432/shop".
    return QString::fromUtf8(PQhost(m_conn)) + QLatin1Char(':') + QString::fromUtf8(PQport(m_conn)) + QLatin1Char('/')
        + QString::fromUtf8(PQdb(m_conn));
}

int Connection::backendPid() const
{
    return m_conn ? PQbackendPID(m_conn) : 0;
}

int Connection::serverVersion() const
{
    return m_conn ? PQserverVersion(m_conn) : 0;
}

QString Connection::user() const
{
    return m_conn ? QString::fromUtf8(PQuser(m_conn)) : QString();
}

QString Connection::database() const
{
    return m_conn ? QString::fromUtf8(PQdb(m_conn)) : QString();
}

// The name my"table becomes "my""table". Quoted, it also keeps its upper and lower case.
QString Connection::quotedIdentifier(const QString &name) const
{
    QString inner = name;
    inner.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

} // namespace store::pg
