// The day's backup of the database file: the copy that the database takes after its opening, in a thread of its
// own once the main window is up, so that a start on a large file does not wait for it; its check is the check
// of the whole file. A copy that fails is told in a warning box and the work goes on.
#pragma once

#include "store/database.h"

#include <QDate>
#include <QString>

namespace app {

class DailyBackup
{
public:
    // The copies are kept in data/backup/ beside the file, the last 14 of them.
    static constexpr int Kept = 14;
    static QString folderOf(const QString &databasePath);
    // The warning for a copy that failed for `reason`.
    static QString failureText(const QString &reason);

    // The day's copy of the file as the database takes it, and its failure told in a warning box.
    static void into(store::DatabaseOptions &options, const QString &databasePath, const QDate &today);
};

} // namespace app
