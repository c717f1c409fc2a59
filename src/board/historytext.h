// The journal's entries as the history window lists them: one line per insertion or deletion and one per
// field an update changed, in Russian words, with the values as the program shows them (names, not codes).
#pragma once

#include "clinic/data/history.h"

#include <QHash>
#include <QList>
#include <QString>

namespace clinic {
class ClinicData;
}

namespace board {

// The names the lines show in place of codes.
struct HistoryNames
{
    QHash<qint64, QString> patients, executors, procedures, doctors;

    // The registers' names, and the guests' of the entries, as stored now; a guest no longer stored is named
    // by the entries themselves when they hold the name.
    static HistoryNames read(const clinic::ClinicData &data, const QList<clinic::HistoryEntry> &entries);
};

namespace historytext {
inline const QString Inserted = QStringLiteral("записан");
inline const QString Deleted = QStringLiteral("удален");
inline const QString Updated = QStringLiteral("изменено поле «%1»");
inline const QString Empty = QStringLiteral("(пусто)");
} // namespace historytext

struct HistoryLine
{
    int entry = -1; // the entry's place in the list it was made from
    QString at; // "dd.MM.yyyy hh:mm:ss"
    QString who; // "login, workstation"
    QString subject; // what the row is: "Расписание", "Пациент", "Назначения", "Доктора"
    QString what; // "записан", "удален", "изменено поле «…»"
    QString values; // the row (insertion, deletion) or "before → after" (update)
};

// The column headers of the list, in the order of HistoryLine's texts.
QStringList historyHeaders();
QList<HistoryLine> historyLines(const QList<clinic::HistoryEntry> &entries, const HistoryNames &names);

} // namespace board
