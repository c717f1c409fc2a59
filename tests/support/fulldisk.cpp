// The full disk: a file system over the default one that refuses every write.
#include "support/fulldisk.h"

#include <cstring>
#include <sqlite3.h>

namespace support {

namespace {

// Makes SQLite's writes fail by registering, as the new default, a copy of the default VFS whose
// xOpen is replaced. fullOpen() opens the real file behind each handle and gives SQLite a method
// table that forwards reads, locks, syncs and truncation but answers SQLITE_FULL to writes. g_real
// and g_full are shared by the whole process, so one FullDisk may live at a time, and only files
// opened during its life are affected.
sqlite3_vfs *g_real = nullptr;
sqlite3_vfs g_full;

// The default file system's file, behind ours.
struct FullFile
{
    // Must stay the first member: SQLite knows only this part, and the casts to FullFile rely on
    // both having the same address.
    sqlite3_file base;
    sqlite3_file *real;
};

sqlite3_file *realOf(sqlite3_file *file)
{
    return reinterpret_cast<FullFile *>(file)->real;
}

int fullClose(sqlite3_file *f)
{
    return realOf(f)->pMethods->xClose(realOf(f));
}
int fullRead(sqlite3_file *f, void *buffer, int amount, sqlite3_int64 offset)
{
    return realOf(f)->pMethods->xRead(realOf(f), buffer, amount, offset);
}
int fullWrite(sqlite3_file *, const void *, int, sqlite3_int64)
{
    return SQLITE_FULL;
}
int fullTruncate(sqlite3_file *f, sqlite3_int64 size)
{
    return realOf(f)->pMethods->xTruncate(realOf(f), size);
}
int fullSync(sqlite3_file *f, int flags)
{
    return realOf(f)->pMethods->xSync(realOf(f), flags);
}
int fullFileSize(sqlite3_file *f, sqlite3_int64 *size)
{
    return realOf(f)->pMethods->xFileSize(realOf(f), size);
}
int fullLock(sqlite3_file *f, int level)
{
    return realOf(f)->pMethods->xLock(realOf(f), level);
}
int fullUnlock(sqlite3_file *f, int level)
{
    return realOf(f)->pMethods->xUnlock(realOf(f), level);
}
int fullCheckReservedLock(sqlite3_file *f, int *out)
{
    return realOf(f)->pMethods->xCheckReservedLock(realOf(f), out);
}
int fullFileControl(sqlite3_file *f, int op, void *arg)
{
    return realOf(f)->pMethods->xFileControl(realOf(f), op, arg);
}
int fullSectorSize(sqlite3_file *f)
{
    return realOf(f)->pMethods->xSectorSize(realOf(f));
}
int fullDeviceCharacteristics(sqlite3_file *f)
{
    return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f));
}
// Shared memory serves only WAL mode, which the program leaves: it is refused like a write.
int fullShmMap(sqlite3_file *, int, int, int, void volatile **)
{
    return SQLITE_FULL;
}
int fullShmLock(sqlite3_file *, int, int, int)
{
    return SQLITE_IOERR_SHMLOCK;
}
void fullShmBarrier(sqlite3_file *)
{
}
int fullShmUnmap(sqlite3_file *, int)
{
    return SQLITE_OK;
}
// A null pointer with SQLITE_OK tells SQLite that no mapping is available, so it reads through
// xRead instead.
int fullFetch(sqlite3_file *, sqlite3_int64, int, void **pointer)
{
    *pointer = nullptr;
    return SQLITE_OK;
}
int fullUnfetch(sqlite3_file *, sqlite3_int64, void *)
{
    return SQLITE_OK;
}

const sqlite3_io_methods FullMethods = {3, fullClose, fullRead, fullWrite, fullTruncate, fullSync, fullFileSize,
    fullLock, fullUnlock, fullCheckReservedLock, fullFileControl, fullSectorSize, fullDeviceCharacteristics, fullShmMap,
    fullShmLock, fullShmBarrier, fullShmUnmap, fullFetch, fullUnfetch};

int fullOpen(sqlite3_vfs *, const char *name, sqlite3_file *file, int flags, int *outFlags)
{
    auto *full = reinterpret_cast<FullFile *>(file);
    // The real file's object lies right after FullFile in the block SQLite allocates by szOsFile.
    // With a FullFile of 16 bytes and a real object of 120, the block is 136 bytes and the real
    // one starts at 16.
    full->real = reinterpret_cast<sqlite3_file *>(full + 1);
    const int rc = g_real->xOpen(g_real, name, full->real, flags, outFlags);
    // SQLite calls xClose whenever pMethods is set, even after a failed open, so ours is set only
    // when the real file has methods to forward to.
    full->base.pMethods = full->real->pMethods ? &FullMethods : nullptr;
    return rc;
}

} // namespace

FullDisk::FullDisk()
{
    g_real = sqlite3_vfs_find(nullptr);
    // The copy keeps the default's functions for deleting, finding and naming files.
    std::memcpy(&g_full, g_real, sizeof g_full);
    g_full.zName = "virando-full-disk";
    g_full.szOsFile = int(sizeof(FullFile)) + g_real->szOsFile;
    g_full.xOpen = fullOpen;
    g_full.pNext = nullptr;
    sqlite3_vfs_register(&g_full, 1);
}

FullDisk::~FullDisk()
{
    sqlite3_vfs_unregister(&g_full);
    sqlite3_vfs_register(g_real, 1);
}

} // namespace support
