// What lies at the database's path, looked at before the engine opens it: a file that cannot be a database is
// named plainly and keeps every byte, and the folder is made or said why it cannot be.
#pragma once

#include <QString>

namespace store::databasefile {

// The path as the user's system writes it, absolute.
QString nativePath(const QString &path);

// Makes the folder that holds the file when it is missing; true when it was made now. Throws store::Error
// (FileNotOpened) with a message for the user when it cannot be made.
bool makeFolder(const QString &path);

// Throws store::Error with a message for the user when what lies at `path` cannot be opened as a database:
// a folder, an empty file, a text file, a file whose header is no database header, or one shorter than its
// header says. Returns when the file is missing or looks like a database; the engine then decides.
void refuseUnusable(const QString &path);

// The messages of the failures the engine finds while the file is opened or made.
QString damagedPastOpening(const QString &path);
QString notOpened(const QString &path);
QString noRoomToMake(const QString &path);
QString noRoomToOpen(const QString &path);

} // namespace store::databasefile
