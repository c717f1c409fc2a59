/*
 * Works out from which time journal entries stay and where a year's older ones go, and hands one
 * bounded step of the move to the database's storage.
 */
#include "store/journalarchive.h"

#include "store/codec.h"
#include "store/database.h"

#include <QDir>
#include <QFileInfo>

namespace store::journalarchive {

QString keptFrom(const QDate &workingDate)
{
    // 29 February 2024 gives 28 February 2022, as addYears falls back to the month's last day.
    return codec::dateTimeText(QDateTime(workingDate.addYears(-KeptYears), QTime(0, 0)));
}

QString yearFile(const QString &databasePath, int year)
{
    const QFileInfo file(databasePath);
    return file.absoluteDir().filePath(QStringLiteral("%1-journal-%2.db").arg(file.completeBaseName()).arg(year));
}

QString yearTable(int year)
{
    return QStringLiteral("store_journal_%1").arg(year);
}

Result step(Database &database, const QDate &workingDate, int *moved, int rows)
{
    *moved = 0;
    if (database.isReadOnly() || !workingDate.isValid())
        return Result::success();
    return database.storage().moveJournal(keptFrom(workingDate), rows, moved);
}

} // namespace store::journalarchive
