// A database file on a share, simulated: a SQLite file system layer over the default one that waits in each
// read, write, lock and sync of the files that would lie on the share (the database file and its rollback
// journal; not the temporary files, which are local), and counts the operations of the thread that installed it.
#pragma once

#include <QString>

namespace benchsupport {

struct FileOps
{
    int reads = 0;
    int writes = 0;
    int locks = 0; // taking, letting go and asking about a lock
    int syncs = 0;
    int opens = 0; // opening, deleting and asking whether a file exists: not delayed
    int journal = 0; // of the delayed ones, those on the journal
    int delayed() const { return reads + writes + locks + syncs; }
    FileOps operator-(const FileOps &o) const
    {
        return {
            reads - o.reads, writes - o.writes, locks - o.locks, syncs - o.syncs, opens - o.opens, journal - o.journal};
    }
};

class ShareVfs
{
public:
    // Makes the layer SQLite's default for every connection opened from now on; false when it could not.
    static bool install(int delayMs);
    static bool installed();
    static int delayMs();
    // The operations of the installing thread so far.
    static FileOps counted();
    // One line of the counts, for the benchmark's output.
    static QString describe(const FileOps &ops);
};

} // namespace benchsupport
