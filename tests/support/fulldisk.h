// A disk with no room left, for the SQLite files of this process: files are still made, as on a real full disk,
// but nothing can be written into them.
#pragma once

namespace support {

// While it lives, every SQLite file this process opens goes through a file system whose writes fail with
// SQLITE_FULL; everything else is the default file system's.
class FullDisk
{
public:
    FullDisk();
    ~FullDisk();
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;
};

} // namespace support
