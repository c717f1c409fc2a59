// What the benchmarks share: a prompter that answers for the user, a watch on a widget's paints, a sample
// database in a temporary folder, and the main that runs the benchmarks on the offscreen platform.
#pragma once

#include "framework/prompter.h"
#include "store/database.h"
#include "store/datasession.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTemporaryDir>
#include <QVariantList>
#include <QWidget>

#include <memory>

struct sqlite3;
class QSqlDatabase;
namespace store::pg {
class Connection;
}

namespace benchsupport {

// Answers every message with OK and counts them, so that a refused action shows in the figures.
class SilentPrompter : public framework::Prompter
{
public:
    framework::Answer ask(const QString &, const QString &, framework::Buttons, framework::Icon) override
    {
        ++shown;
        return framework::Answer::Ok;
    }
    int shown = 0;
};

// Waits in the event loop until a paint of the watched widget has been handled.
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(QWidget *widget);
    ~PaintWatch() override;
    void arm() { m_painted = false; }
    bool wait(int ms = 20000);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_widget;
    bool m_painted = false;
};

// The file virando.db in a temporary folder, with the program's nine tables defined and nothing in them.
struct SampleFile
{
    QTemporaryDir dir;
    std::unique_ptr<store::Database> db;

    SampleFile();
    // The first column of the query's first row as a number; 0 when there is none.
    int scalar(const QString &sql, const QVariantList &params = {}) const;
};

// Counts the statements a session's own connection runs (the SQLite engine's own trace, the server connection's
// watch; a trigger's statements are not the program's and do not count), those inside a write transaction apart,
// and those on the session's work tables (temporary tables) apart. On a server each statement is a round trip,
// and so is the preparing of a text at its first run on the connection (`prepared`, apart from the total).
class StatementCount
{
public:
    explicit StatementCount(const store::DataSession &session);
    ~StatementCount();
    StatementCount(const StatementCount &) = delete;
    StatementCount &operator=(const StatementCount &) = delete;

    int total = 0;
    int inTransaction = 0;
    int onWorkTables = 0;
    int prepared = 0;

private:
    static int traced(unsigned kind, void *self, void *statement, void *text);
    void heard(const char *statement);
    ::sqlite3 *m_handle = nullptr;
    store::pg::Connection *m_server = nullptr;
    bool m_inWrite = false;
    QSet<QByteArray> m_work; // the quoted names of the temporary tables made so far
};

// Runs the benchmarks named on the command line under a QApplication on the offscreen platform.
int runOffscreen(int argc, char **argv);

} // namespace benchsupport
