/*
 * Holds the tools the benchmarks measure with. StatementCount hooks into the session's connection
 * for as long as it lives and sorts each statement by its text; both engines feed the same
 * heard(). PaintWatch filters a widget's events and runs the event loop until a paint is seen.
 */
#include "benchsupport.h"

#include "clinic/tables.h"
#include "store/postgres/pgengine.h"
#include "store/query.h"
#include "store/sqlite/sql.h"
#include "store/sqlite/sqliteengine.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QSqlQuery>

#include <cstring>
#include <sqlite3.h>

namespace benchsupport {

StatementCount::StatementCount(const store::DataSession &session)
{
    // The session's connection on the SQLite engine, or on the server's.
    if (const auto *engine = dynamic_cast<const store::sqlite::SqliteEngine *>(&session.engine()))
        m_handle = store::sql::handleOf(engine->connection());
    // SQLite keeps `this` as the callback's context, so the destructor must take the trace off
    // before the object goes.
    if (m_handle)
        sqlite3_trace_v2(m_handle, SQLITE_TRACE_STMT, &StatementCount::traced, this);
    if (auto *engine = dynamic_cast<store::pg::PgEngine *>(&session.engine())) {
        m_server = &engine->connection();
        m_server->setWatch([this](const QString &sql, bool preparing) {
            if (preparing)
                ++prepared;
            else
                heard(sql.toUtf8().constData());
        });
    }
}

StatementCount::~StatementCount()
{
    if (m_handle)
        sqlite3_trace_v2(m_handle, 0, nullptr, nullptr);
    if (m_server)
        m_server->setWatch({});
}

int StatementCount::traced(unsigned, void *self, void *, void *text)
{
    const char *statement = static_cast<const char *>(text);
    // SQLite reports a trigger's start as a comment beginning with two dashes, which is how it is
    // told from the program's own statements.
    if (statement[0] != '-' || statement[1] != '-')
        static_cast<StatementCount *>(self)->heard(statement);
    return 0;
}

void StatementCount::heard(const char *statement)
{
    const auto startsWith
        = [statement](const char *word) { return strncasecmp(statement, word, std::strlen(word)) == 0; };
    // The write transaction runs from BEGIN to its COMMIT or ROLLBACK; savepoints nest inside it.
    const bool begins = startsWith("BEGIN");
    // On a server the savepoints' releases go in COMMIT's round trip, before it.
    const QByteArray text = QByteArray(statement).trimmed();
    // "ROLLBACK TO a" only goes back to a savepoint, so the transaction stays open; a plain
    // "ROLLBACK" ends it.
    const bool ends = startsWith("COMMIT") || text.endsWith("; COMMIT") || startsWith("END")
        || (startsWith("ROLLBACK") && !strcasestr(statement, " TO "));
    ++total;
    if (m_inWrite || begins)
        ++inTransaction;
    // Updated after the counting, so the closing statement still belongs to its transaction:
    // BEGIN, INSERT, COMMIT adds 3 to inTransaction.
    m_inWrite = (m_inWrite || begins) && !ends;
    // A work table is a temporary table: its statements name it, or the temp schema.
    const QByteArray sql(statement);
    // In `CREATE TEMP TABLE "w1" (id)` the name starts at 18 and the next space is at 22, so
    // `"w1"` is stored, quotes included. Stored before the search below, it makes the creating
    // statement count as well.
    if (startsWith("CREATE TEMP TABLE ")) {
        const int from = int(std::strlen("CREATE TEMP TABLE "));
        const int space = sql.indexOf(' ', from);
        m_work.insert(sql.mid(from, space < 0 ? -1 : space - from));
    }
    bool work = sql.contains("temp.");
    for (auto it = m_work.cbegin(); !work && it != m_work.cend(); ++it)
        work = sql.contains(*it);
    if (work)
        ++onWorkTables;
}

PaintWatch::PaintWatch(QWidget *widget) : m_widget(widget)
{
    widget->installEventFilter(this);
}

PaintWatch::~PaintWatch()
{
    // The QPointer is null if the widget was destroyed first.
    if (m_widget)
        m_widget->removeEventFilter(this);
}

bool PaintWatch::wait(int ms)
{
    QElapsedTimer t;
    t.start();
    while (!m_painted && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return m_painted;
}

bool PaintWatch::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_widget && event->type() == QEvent::Paint)
        m_painted = true;
    // False lets the widget get its event. The flag is set before the painting, but wait() looks
    // at it only after processEvents() returns, when the paint is done.
    return false;
}

// `dir` is declared before `db`, so the folder exists when the path is built and outlives the open
// database.
SampleFile::SampleFile() : db(std::make_unique<store::Database>(dir.filePath(QStringLiteral("virando.db"))))
{
    clinic::defineTables(*db);
}

int SampleFile::scalar(const QString &sql, const QVariantList &params) const
{
    store::Query q(*db, sql, params);
    return q.next() ? q.value(0).toInt() : 0;
}

int runOffscreen(int argc, char **argv)
{
    // Must precede QApplication, which picks its platform when constructed. QApplication also
    // takes its own options out of argv before the benchmark library parses the rest.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace benchsupport
