// The history window: a read-only list of the journal's changes of one guest or of one board cell, newest
// first, and the restoring of a removed booking chosen in it.
#pragma once

#include "board/historytext.h"

#include <QDate>
#include <QDialog>

#include <functional>
#include <memory>

class QPushButton;
class QTableWidget;

namespace clinic {
class ClinicData;
}

namespace store {
class Database;
class DataSession;
} // namespace store

namespace board {

class HistoryWindow : public QDialog
{
    Q_OBJECT
public:
    using Reader = std::function<QList<clinic::HistoryEntry>(const clinic::ClinicData &)>;

    // The window reads through a session of its own on the database, and restores through it.
    HistoryWindow(store::Database &database, Reader read, const QString &title, QWidget *parent = nullptr);
    ~HistoryWindow() override;

    static const QString RestoreCaption; // "Восстановить запись"

    QTableWidget *list() const { return m_list; }
    QPushButton *restoreButton() const { return m_restore; }
    store::DataSession &session() const { return *m_session; }
    const QList<clinic::HistoryEntry> &entries() const { return m_entries; }
    bool restoredAny() const { return m_restored; }

    // The entry of the list's current line; none when no line is current.
    const clinic::HistoryEntry *currentEntry() const;
    // Books the current line's removed booking again; the list is read again when it is stored.
    void restoreCurrent();
    void reload();

private:
    void updateButton();

    std::unique_ptr<store::DataSession> m_session;
    Reader m_read;
    QTableWidget *m_list;
    QPushButton *m_restore;
    QList<clinic::HistoryEntry> m_entries;
    QList<HistoryLine> m_lines;
    bool m_restored = false;
};

// The guest's history, from the patients form; the caller waits on it. True when a booking was restored.
bool showPatientHistory(store::Database &database, int patcode, QWidget *parent = nullptr);
// The board cell's history; the caller waits on it. True when a booking was restored.
bool showCellHistory(store::Database &database, int execcode, int proccode, const QDate &day, const QString &slot,
    QWidget *parent = nullptr);

} // namespace board
