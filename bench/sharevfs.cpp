/*
 * Wraps SQLite's default file system layer so that a local database behaves like one on a slow
 * share. SQLite calls xOpen in the registered layer, which sets up a ShareFile with the real file
 * behind it; later calls on that file come through g_methods and are passed on to the real
 * methods. Reads, writes, syncs and lock calls first go through onShare, which counts and then
 * sleeps. The real layer, the delay and the counted thread are shared globals that install sets
 * before it registers the layer, so connections must be opened after it.
 */
#include "sharevfs.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <sqlite3.h>
#include <thread>

namespace benchsupport {

namespace {

sqlite3_vfs g_vfs;
sqlite3_vfs *g_real = nullptr;
int g_delayMs = 0;
// Until install assigns it, this holds the id of no thread, so nothing is counted.
std::thread::id g_counted;
FileOps g_ops; // only the installing thread writes it

enum class Kind
{
    Read,
    Write,
    Lock,
    Sync,
};

struct ShareFile
{
    // Must stay the first member: SQLite knows only a sqlite3_file pointer, which is cast to
    // ShareFile and back.
    sqlite3_file base;
    sqlite3_file *real; // right behind this struct, in the space SQLite gives
    bool onShare;
    bool journal;
};

sqlite3_file *realOf(sqlite3_file *f)
{
    return reinterpret_cast<ShareFile *>(f)->real;
}

// Every thread sleeps here, but only the installing one counts, so the counters need no lock. The
// journal counter comes on top of the kind: 3 database reads and 2 journal writes give 5 delayed
// operations, 2 of them on the journal.
void onShare(sqlite3_file *f, Kind kind)
{
    const auto *file = reinterpret_cast<ShareFile *>(f);
    if (!file->onShare)
        return;
    if (std::this_thread::get_id() == g_counted) {
        switch (kind) {
        case Kind::Read:
            ++g_ops.reads;
            break;
        case Kind::Write:
            ++g_ops.writes;
            break;
        case Kind::Lock:
            ++g_ops.locks;
            break;
        case Kind::Sync:
            ++g_ops.syncs;
            break;
        }
        if (file->journal)
            ++g_ops.journal;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(g_delayMs));
}

void countOpen()
{
    if (std::this_thread::get_id() == g_counted)
        ++g_ops.opens;
}

int xClose(sqlite3_file *f)
{
    sqlite3_file *real = realOf(f);
    // A real file without methods was never opened, so there is nothing to close.
    const int rc = real->pMethods ? real->pMethods->xClose(real) : SQLITE_OK;
    f->pMethods = nullptr;
    return rc;
}
int xRead(sqlite3_file *f, void *buffer, int amount, sqlite3_int64 offset)
{
    onShare(f, Kind::Read);
    return realOf(f)->pMethods->xRead(realOf(f), buffer, amount, offset);
}
int xWrite(sqlite3_file *f, const void *buffer, int amount, sqlite3_int64 offset)
{
    onShare(f, Kind::Write);
    return realOf(f)->pMethods->xWrite(realOf(f), buffer, amount, offset);
}
// Passed on without delay or count, like xFileSize.
int xTruncate(sqlite3_file *f, sqlite3_int64 size)
{
    return realOf(f)->pMethods->xTruncate(realOf(f), size);
}
int xSync(sqlite3_file *f, int flags)
{
    onShare(f, Kind::Sync);
    return realOf(f)->pMethods->xSync(realOf(f), flags);
}
int xFileSize(sqlite3_file *f, sqlite3_int64 *size)
{
    return realOf(f)->pMethods->xFileSize(realOf(f), size);
}
int xLock(sqlite3_file *f, int level)
{
    onShare(f, Kind::Lock);
    return realOf(f)->pMethods->xLock(realOf(f), level);
}
// Letting go counts as a lock operation of its own: one lock taken and released costs two delays.
int xUnlock(sqlite3_file *f, int level)
{
    onShare(f, Kind::Lock);
    return realOf(f)->pMethods->xUnlock(realOf(f), level);
}
int xCheckReservedLock(sqlite3_file *f, int *out)
{
    onShare(f, Kind::Lock);
    return realOf(f)->pMethods->xCheckReservedLock(realOf(f), out);
}
int xFileControl(sqlite3_file *f, int op, void *arg)
{
    return realOf(f)->pMethods->xFileControl(realOf(f), op, arg);
}
int xSectorSize(sqlite3_file *f)
{
    return realOf(f)->pMethods->xSectorSize(realOf(f));
}
int xDeviceCharacteristics(sqlite3_file *f)
{
    return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f));
}
int xShmMap(sqlite3_file *f, int region, int size, int extend, void volatile **out)
{
    const sqlite3_io_methods *m = realOf(f)->pMethods;
    // The shared memory methods exist only from version 2 of the real table on, so the version is
    // tested before the pointer is read.
    return m->iVersion >= 2 && m->xShmMap ? m->xShmMap(realOf(f), region, size, extend, out) : SQLITE_IOERR;
}
int xShmLock(sqlite3_file *f, int offset, int n, int flags)
{
    const sqlite3_io_methods *m = realOf(f)->pMethods;
    return m->iVersion >= 2 && m->xShmLock ? m->xShmLock(realOf(f), offset, n, flags) : SQLITE_IOERR;
}
void xShmBarrier(sqlite3_file *f)
{
    const sqlite3_io_methods *m = realOf(f)->pMethods;
    if (m->iVersion >= 2 && m->xShmBarrier)
        m->xShmBarrier(realOf(f));
}
int xShmUnmap(sqlite3_file *f, int deleteFlag)
{
    const sqlite3_io_methods *m = realOf(f)->pMethods;
    return m->iVersion >= 2 && m->xShmUnmap ? m->xShmUnmap(realOf(f), deleteFlag) : SQLITE_OK;
}
int xFetch(sqlite3_file *, sqlite3_int64, int, void **out)
{
    // No memory map: every page is read through xRead, as on a share.
    *out = nullptr;
    // Success with a null pointer tells SQLite that no mapping is available, and it falls back to
    // xRead.
    return SQLITE_OK;
}
int xUnfetch(sqlite3_file *, sqlite3_int64, void *)
{
    return SQLITE_OK;
}

// Filled by position, so the order must follow sqlite3_io_methods. Version 3 is what makes SQLite
// look at xFetch and xUnfetch.
const sqlite3_io_methods g_methods
    = {3, xClose, xRead, xWrite, xTruncate, xSync, xFileSize, xLock, xUnlock, xCheckReservedLock, xFileControl,
        xSectorSize, xDeviceCharacteristics, xShmMap, xShmLock, xShmBarrier, xShmUnmap, xFetch, xUnfetch};

int xOpen(sqlite3_vfs *, const char *name, sqlite3_file *f, int flags, int *outFlags)
{
    auto *file = reinterpret_cast<ShareFile *>(f);
    file->base.pMethods = nullptr;
    file->real = reinterpret_cast<sqlite3_file *>(file + 1);
    // Other kinds, such as temporary files and a write-ahead log, are neither delayed nor counted.
    file->onShare = (flags & (SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_MAIN_JOURNAL)) != 0;
    file->journal = (flags & SQLITE_OPEN_MAIN_JOURNAL) != 0;
    if (file->onShare)
        countOpen();
    // Counted before this call, so a failed open counts too.
    const int rc = g_real->xOpen(g_real, name, file->real, flags, outFlags);
    // SQLite calls xClose whenever the methods are set, even after a failed open. Following the
    // real file's pointer, not rc, gets the real file closed exactly when it needs it.
    if (file->real->pMethods)
        file->base.pMethods = &g_methods;
    return rc;
}
// Counts whatever the name, since no open flags tell here which file it is.
int xDelete(sqlite3_vfs *, const char *name, int syncDir)
{
    countOpen();
    return g_real->xDelete(g_real, name, syncDir);
}
int xAccess(sqlite3_vfs *, const char *name, int flags, int *out)
{
    countOpen();
    return g_real->xAccess(g_real, name, flags, out);
}
int xFullPathname(sqlite3_vfs *, const char *name, int n, char *out)
{
    return g_real->xFullPathname(g_real, name, n, out);
}
void *xDlOpen(sqlite3_vfs *, const char *name)
{
    return g_real->xDlOpen(g_real, name);
}
void xDlError(sqlite3_vfs *, int n, char *out)
{
    g_real->xDlError(g_real, n, out);
}
void (*xDlSym(sqlite3_vfs *, void *handle, const char *symbol))(void)
{
    return g_real->xDlSym(g_real, handle, symbol);
}
void xDlClose(sqlite3_vfs *, void *handle)
{
    g_real->xDlClose(g_real, handle);
}
int xRandomness(sqlite3_vfs *, int n, char *out)
{
    return g_real->xRandomness(g_real, n, out);
}
int xSleep(sqlite3_vfs *, int microseconds)
{
    return g_real->xSleep(g_real, microseconds);
}
int xCurrentTime(sqlite3_vfs *, double *out)
{
    return g_real->xCurrentTime(g_real, out);
}
int xGetLastError(sqlite3_vfs *, int n, char *out)
{
    return g_real->xGetLastError ? g_real->xGetLastError(g_real, n, out) : 0;
}
int xCurrentTimeInt64(sqlite3_vfs *, sqlite3_int64 *out)
{
    return g_real->xCurrentTimeInt64(g_real, out);
}

} // namespace

bool ShareVfs::install(int delayMs)
{
    if (g_real)
        return false;
    // Must be looked up before registering: afterwards the default would be this layer, which
    // would then call itself.
    g_real = sqlite3_vfs_find(nullptr);
    // Version 2 brought xCurrentTimeInt64, which is forwarded without a test.
    if (!g_real || g_real->iVersion < 2)
        return false;
    g_delayMs = delayMs;
    g_counted = std::this_thread::get_id();
    std::memset(&g_vfs, 0, sizeof g_vfs);
    g_vfs.iVersion = 2;
    // Room for both structs in one block: with a 24-byte ShareFile and a real file of 120 bytes,
    // SQLite allocates 144.
    g_vfs.szOsFile = int(sizeof(ShareFile)) + g_real->szOsFile;
    g_vfs.mxPathname = g_real->mxPathname;
    g_vfs.zName = "share";
    g_vfs.xOpen = xOpen;
    g_vfs.xDelete = xDelete;
    g_vfs.xAccess = xAccess;
    g_vfs.xFullPathname = xFullPathname;
    g_vfs.xDlOpen = xDlOpen;
    g_vfs.xDlError = xDlError;
    g_vfs.xDlSym = xDlSym;
    g_vfs.xDlClose = xDlClose;
    g_vfs.xRandomness = xRandomness;
    g_vfs.xSleep = xSleep;
    g_vfs.xCurrentTime = xCurrentTime;
    g_vfs.xGetLastError = xGetLastError;
    g_vfs.xCurrentTimeInt64 = xCurrentTimeInt64;
    // SQLite keeps the pointer, hence the static g_vfs; the 1 makes it the default.
    return sqlite3_vfs_register(&g_vfs, 1) == SQLITE_OK;
}

bool ShareVfs::installed()
{
    return g_real != nullptr;
}

int ShareVfs::delayMs()
{
    return g_delayMs;
}

// Returns a copy, so the cost of a stretch of work is the difference of two snapshots, taken on
// the installing thread.
FileOps ShareVfs::counted()
{
    return g_ops;
}

QString ShareVfs::describe(const FileOps &ops)
{
    // Each arg fills the lowest marker left, so the calls must stay in the order of the numbers.
    return QStringLiteral("%1 delayed (%2 reads, %3 writes, %4 locks, %5 syncs; %6 of them on the journal), "
                          "%7 opens, deletes and existence checks")
        .arg(ops.delayed())
        .arg(ops.reads)
        .arg(ops.writes)
        .arg(ops.locks)
        .arg(ops.syncs)
        .arg(ops.journal)
        .arg(ops.opens);
}

} // namespace benchsupport
