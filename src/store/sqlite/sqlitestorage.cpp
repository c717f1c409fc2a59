// The SQLite file as the store's storage: the opening with its waits and its read-only reasons, the making of a
// missing file, connections configured alike, and the tables made and brought up to date.
#include "store/sqlite/sqlitestorage.h"

#include "store/databasefile.h"
#include "store/error.h"
#include "store/sqlite/latecheck.h"
#include "store/sqlite/sql.h"
#include "store/sqlite/sqliteengine.h"
#include "store/sqlite/widening.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QObject>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QThread>

#include <sqlite3.h>

namespace store::sqlite {

namespace {

QAtomicInt connectionCounter;

// The file, or the folder where its journal is made, that the program cannot write; empty when both can be.
QString unwritable(const QString &path)
{
    const QFileInfo file(path);
    const QFileInfo folder(file.absolutePath());
    if (file.exists() && !file.isWritable())
        return QStringLiteral("Файл базы данных %1 только для чтения: программа не может записывать в него. "
                              "Данные можно смотреть, но изменения не будут сохранены.")
            .arg(QDir::toNativeSeparators(file.absoluteFilePath()));
    if (!folder.isWritable())
        return QStringLiteral("Папка базы данных %1 только для чтения: программа не может записывать в нее. "
                              "Данные можно смотреть, но изменения не будут сохранены.")
            .arg(QDir::toNativeSeparators(folder.absoluteFilePath()));
    return {};
}

// The technical side of an error: the engine's text and the statement, for the error log.
QString technical(const Error &error)
{
    return (error.detail().isEmpty() ? error.message() : error.detail()) + QStringLiteral(" (") + error.statement()
        + QLatin1Char(')');
}

} // namespace

SqliteStorage::SqliteStorage(const QString &path, const DatabaseOptions &options)
    : m_path(path),
      m_busyTimeoutMs(options.busyTimeoutMs),
      m_openTryMs(options.openTryMs),
      m_checkWholeBytes(options.checkWholeAtOpeningBytes),
      m_widening(options.widening),
      m_wideningGoesOn(options.wideningGoesOn),
      m_quickWidening(options.quickWidening)
{
    const bool madeFolder = databasefile::makeFolder(m_path);
    databasefile::refuseUnusable(m_path);
    if (!QFileInfo::exists(m_path)) {
        try {
            makeFile(options);
        } catch (const Error &) {
            if (madeFolder)
                QDir().rmdir(QFileInfo(m_path).absolutePath());
            throw;
        }
    }
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        QElapsedTimer tried;
        tried.start();
        try {
            open();
            // A file that is not written has nothing new to keep in a copy.
            if (m_readOnlyReason.isEmpty() && (m_checkLater || options.dailyCopy))
                startLateCheck(options);
            return;
        } catch (const Error &error) {
            closeOwn();
            if (error.number() != RecordInUse)
                throw told(error);
            const int ms = int(waited.elapsed());
            if (ms >= options.openWaitMs) {
                const QString file = databasefile::nativePath(m_path);
                const QString text = m_heldInWal
                    ? QStringLiteral("Файл базы данных %1 открыт другой программой в режиме WAL, в котором с ним "
                                     "нельзя работать с нескольких рабочих мест. Закройте ту программу и "
                                     "запустите Вирандо снова.")
                          .arg(file)
                    : QStringLiteral("Файл базы данных %1 занят другой программой: она не отпустила его за %2 с. "
                                     "Закройте ту программу или дождитесь конца ее работы и запустите Вирандо "
                                     "снова.")
                          .arg(file)
                          .arg((options.openWaitMs + 999) / 1000);
                throw Error(FileInUse, text, error.statement());
            }
            if (options.waiting)
                options.waiting(ms, options.openWaitMs);
            if (options.cancelled && options.cancelled())
                throw Error(OpeningCancelled, {}, error.statement());
            // A lock that fails at once, without the engine's wait, is not tried again in a busy loop.
            const qint64 left = m_openTryMs - tried.elapsed();
            if (left > 0)
                QThread::msleep(quint64(left));
        }
    }
}

SqliteStorage::SqliteStorage(const QString &path, const DatabaseOptions &options, Made)
    : m_path(path),
      m_busyTimeoutMs(options.busyTimeoutMs),
      m_openTryMs(options.openTryMs),
      m_checkWholeBytes(-1) // a file being made is whole
{
    try {
        open();
    } catch (const Error &) {
        closeOwn(); // no destructor runs for a constructor that throws
        throw;
    }
}

SqliteStorage::~SqliteStorage()
{
    closeOwn();
    m_check.reset();
}

void SqliteStorage::closeOwn()
{
    // The connections that outlive the storage no longer ask its check.
    for (const QString &name : std::as_const(m_made)) {
        if (QSqlDatabase::contains(name))
            if (sqlite3 *h = sql::handleOf(QSqlDatabase::database(name, false)))
                sqlite3_commit_hook(h, nullptr, nullptr);
    }
    m_made.clear();
    m_engine.reset();
    if (!m_connectionName.isEmpty())
        sql::closeConnection(m_connectionName);
    m_connectionName.clear();
}

Error SqliteStorage::told(const Error &error) const
{
    if (error.number() == FileReadOnly)
        return error; // said for the user already
    const QString detail = technical(error);
    switch (error.number()) {
    case FileDamaged:
        return Error(FileDamaged, databasefile::damagedPastOpening(m_path), error.statement()).withDetail(detail);
    case DiskFull:
        return Error(DiskFull, databasefile::noRoomToOpen(m_path), error.statement()).withDetail(detail);
    default:
        return Error(FileNotOpened, databasefile::notOpened(m_path), error.statement()).withDetail(detail);
    }
}

void SqliteStorage::makeFile(const DatabaseOptions &options)
{
    static QAtomicInt madeCounter;
    const QString made = QStringLiteral("%1.new-%2-%3")
                             .arg(m_path)
                             .arg(QCoreApplication::applicationPid())
                             .arg(madeCounter.fetchAndAddRelaxed(1));
    auto removeMade = [&made] {
        QFile::remove(made);
        QFile::remove(made + QStringLiteral("-journal"));
    };
    try {
        // The made file's storage, and every connection on it, is closed before the file is removed or put in
        // its place. Its catalog goes with it: whoever defines the tables on the file in its place fills that.
        std::unique_ptr<SqliteStorage> storage(new SqliteStorage(made, options, Made {}));
        if (!storage->m_readOnlyReason.isEmpty())
            throw Error(FileReadOnly, storage->m_readOnlyReason, QStringLiteral("open ") + m_path);
        if (options.prepareNew) {
            Database prepared(std::move(storage), made, options);
            options.prepareNew(prepared);
        }
    } catch (const Error &error) {
        removeMade();
        if (error.number() == FileReadOnly)
            throw Error(FileReadOnly, unwritable(m_path), error.statement());
        if (error.number() == DiskFull)
            throw Error(DiskFull, databasefile::noRoomToMake(m_path), error.statement()).withDetail(technical(error));
        throw told(error);
    }
    // Never over a file that another workstation has made meanwhile: that one is opened instead.
    if (!QFile::rename(made, m_path)) {
        removeMade();
        if (!QFileInfo::exists(m_path))
            throw Error(FileNotOpened, databasefile::notOpened(m_path), QStringLiteral("rename ") + made)
                .withDetail(QStringLiteral("cannot rename %1 to %2").arg(made, m_path));
    }
}

void SqliteStorage::open()
{
    m_heldInWal = false;
    m_readOnlyReason = unwritable(m_path);
    if (!m_readOnlyReason.isEmpty() && !QFileInfo::exists(m_path))
        throw Error(FileReadOnly, m_readOnlyReason, QStringLiteral("open ") + m_path);
    QSqlDatabase db = newConnection(QStringLiteral("db"), m_openTryMs);
    m_connectionName = db.connectionName();

    // Checked before anything is written, so that a damaged file keeps its bytes. A large file only in what the
    // opening reads, its schema: the rest after the opening, before a write could reach a damaged page
    // unnoticed (a damaged page that a write reads fails that write).
    m_checkLater = m_checkWholeBytes >= 0 && QFileInfo(m_path).size() > m_checkWholeBytes;
    const QString problem = damage(db, m_checkLater ? QStringLiteral("sqlite_schema") : QString());
    if (!problem.isEmpty()) {
        m_checkLater = false;
        db = QSqlDatabase();
        sql::closeConnection(m_connectionName);
        m_readOnlyReason = damagedReason(problem);
        db = newConnection(QStringLiteral("db"), m_openTryMs);
        m_connectionName = db.connectionName();
        sql::exec(db, QStringLiteral("PRAGMA busy_timeout=%1").arg(m_busyTimeoutMs));
        return;
    }
    if (m_readOnlyReason.isEmpty()) {
        // A rollback journal, not WAL: the file may lie on a share that several workstations open.
        if (!leaveWal(db)) {
            m_heldInWal = true;
            throw Error(RecordInUse, {}, QStringLiteral("PRAGMA journal_mode=DELETE"));
        }
        // The store's own bookkeeping: one counter per register table.
        sql::exec(db,
            QStringLiteral("CREATE TABLE IF NOT EXISTS store_counters (tablename TEXT PRIMARY KEY, "
                           "next INTEGER NOT NULL)"));
    }
    // Open: from now on a lock is waited for as long as any other user's.
    sql::exec(db, QStringLiteral("PRAGMA busy_timeout=%1").arg(m_busyTimeoutMs));
    // Nothing is written into a file that cannot be: no check of it needs to guard the writes.
    if (!m_readOnlyReason.isEmpty())
        m_checkLater = false;
}

QString SqliteStorage::damagedReason(const QString &problem) const
{
    return QStringLiteral("Файл базы данных %1 поврежден: проверка целостности нашла ошибки (%2). "
                          "Он открыт только для чтения: ничего не будет записано. "
                          "Восстановите файл из резервной копии.")
        .arg(databasefile::nativePath(m_path), problem);
}

QString SqliteStorage::readOnlyReason() const
{
    if (!m_readOnlyReason.isEmpty())
        return m_readOnlyReason;
    std::lock_guard lock(m_lateMutex);
    return m_lateReason;
}

void SqliteStorage::startLateCheck(const DatabaseOptions &options)
{
    m_checked = options.checked;
    m_copyFailed = options.copyFailed;
    m_teller = std::make_unique<QObject>();
    m_check = std::make_unique<LateCheck>(m_path, options.dailyCopy);
    m_check->guard(sql::handleOf(connection()));
    m_made << m_connectionName;
    QObject *teller = m_teller.get();
    // Begun at the next turn of the opening thread's event loop, once the start has shown its window: the copy
    // reads the whole file and need not compete with the start's own reads. The check's thread ends before the
    // teller goes: what it posts either arrives or is dropped with it.
    QMetaObject::invokeMethod(
        teller,
        [this, teller] {
            m_check->start([this, teller](const Result &copied) {
                if (copied.number == FileDamaged) {
                    std::lock_guard lock(m_lateMutex);
                    m_lateReason = damagedReason(copied.detail);
                }
                QMetaObject::invokeMethod(
                    teller, [this, copied] { lateCheckEnded(copied); }, Qt::QueuedConnection);
            });
        },
        Qt::QueuedConnection);
}

void SqliteStorage::lateCheckEnded(const Result &copied)
{
    if (copied.number == FileDamaged && !m_connectionName.isEmpty()) {
        // The storage's own connection refuses every write by itself, as one opened read-only would.
        QSqlDatabase db = connection();
        QSqlQuery only(db);
        sql::run(only, QStringLiteral("PRAGMA query_only=1"));
    } else if (!copied.ok() && m_copyFailed) {
        m_copyFailed(copied);
    }
    if (m_checked)
        m_checked(readOnlyReason());
}

bool SqliteStorage::leaveWal(QSqlDatabase &db)
{
    QSqlQuery mode = sql::exec(db, QStringLiteral("PRAGMA journal_mode"));
    const QString was = mode.next() ? mode.value(0).toString().toLower() : QString();
    mode.finish();
    if (was == QLatin1String("delete"))
        return true;
    QSqlQuery change(db);
    change.setForwardOnly(true);
    const Result r = sql::run(change, QStringLiteral("PRAGMA journal_mode=DELETE"));
    if (!r) {
        // Leaving WAL needs the file to itself: another connection keeps it open.
        if (r.number == RecordInUse && was == QLatin1String("wal"))
            return false;
        throw Error(r);
    }
    const QString now = change.next() ? change.value(0).toString().toLower() : QString();
    return now == QLatin1String("delete");
}

QString SqliteStorage::damage(QSqlDatabase &db, const QString &table)
{
    QSqlQuery check(db);
    check.setForwardOnly(true);
    const QString statement = table.isEmpty() ? QStringLiteral("PRAGMA quick_check(1)")
                                              : QStringLiteral("PRAGMA quick_check(%1)").arg(sql::quoted(table));
    const Result r = sql::run(check, statement);
    if (!r) {
        if (r.number == FileDamaged)
            return check.lastError().databaseText();
        throw Error(r);
    }
    const QString first = check.next() ? check.value(0).toString() : QStringLiteral("no result");
    if (first == QLatin1String("ok"))
        return {};
    return LateCheck::findings(first);
}

QSqlDatabase SqliteStorage::connection() const
{
    return QSqlDatabase::database(m_connectionName, false);
}

QSqlDatabase SqliteStorage::openConnection(const QString &purpose) const
{
    return newConnection(purpose, m_busyTimeoutMs);
}

Engine &SqliteStorage::engine()
{
    if (!m_engine) {
        m_engine = std::make_unique<SqliteEngine>(m_connectionName, false);
        m_engine->watchedBy(m_check.get());
    }
    return *m_engine;
}

std::unique_ptr<Engine> SqliteStorage::connect(const QString &purpose)
{
    auto made = std::make_unique<SqliteEngine>(openConnection(purpose).connectionName());
    made->watchedBy(m_check.get());
    return made;
}

QSqlDatabase SqliteStorage::newConnection(const QString &purpose, int busyTimeoutMs) const
{
    const QString name = QStringLiteral("virando-%1-%2").arg(purpose).arg(connectionCounter.fetchAndAddRelaxed(1));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(m_path);
    QString connectOptions = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs);
    if (!readOnlyReason().isEmpty())
        connectOptions += QStringLiteral(";QSQLITE_OPEN_READONLY");
    db.setConnectOptions(connectOptions);
    try {
        if (!db.open())
            throw Error(GeneralFailure, db.lastError().text(), QStringLiteral("open ") + m_path);
        // Reads the schema, so a file that another program holds makes it fail like any read.
        sql::configure(db);
        if (m_check) {
            m_check->guard(sql::handleOf(db));
            m_made << name;
        }
    } catch (const Error &) {
        db = QSqlDatabase();
        sql::closeConnection(name);
        throw;
    }
    return db;
}

void SqliteStorage::defineTable(const TableDef &table)
{
    defineTables({table});
}

void SqliteStorage::defineTables(const QList<TableDef> &tables)
{
    // Nothing is created or added in a file that is not written: the database's catalog alone learns the tables.
    if (!readOnlyReason().isEmpty())
        return;
    // What it writes commits through the storage's own connection: the check after the opening gives way.
    const LateCheck::Writing writing(m_check.get());
    widening::Telling telling;
    // A table of an older file: what it lacks is told step by step before it is made.
    if (m_widening)
        telling.step = [this](const QString &step) {
            m_widening(QStringLiteral("Обновление файла базы данных: %1...").arg(step));
        };
    telling.goesOn = m_wideningGoesOn;
    telling.quickSorts = m_quickWidening;
    widening::run(connection(), tables, telling);
}

} // namespace store::sqlite
