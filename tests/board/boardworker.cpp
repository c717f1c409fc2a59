// A workstation of its own for the tests with several processes: it opens the board for one patient on the
// shared database (a file, or a server) and clicks as a person would. Every message shown is written to the
// standard output, one per line.
//
//   boardworker <database> <patient> <first day> <rounds>
//     Round r books and removes on the day <first day> + r % 3 at the slot row r % 3 + 1; every fourth round
//     books and removes a series instead. A click that failed is made again, up to five times. Questions are
//     answered OK.
//   boardworker <database> <patient> serve
//     Says "ready", then for each line "book <day> <row>" or "series <day> <row>" clicks that cell (Ctrl for a
//     series) and answers "done" and each message shown, each after a "|". Questions are answered Cancel. At
//     the note of a used-up free quota, which the rules show once they have counted the slot, it says
//     "checked" and waits for a line "commit" before it goes on to commit.
//   boardworker <database> <patient> die <k> <day> <row>
//     Books a series at the cell and kills itself just before the k-th statement the board sends from the
//     first BEGIN on; with k = 0 it lives and says "statements <n> commit <c>" (the number of the last
//     statement and of the COMMIT).
//
// <database> is the file's path, or "--server" and a connection string.
#include "board/boardgeometry.h"
#include "board/frmschedule.h"
#include "board/mysbcontmain.h"
#include "board/pageframe.h"
#include "clinic/globals.h"
#include "clinic/tables.h"
#include "framework/appcontext.h"
#include "framework/prompter.h"
#include "store/database.h"
#include "store/datasession.h"
#include "store/postgres/pgengine.h"
#include "store/sqlite/sql.h"
#include "support/rawsql.h"
#include "support/testdatabase.h"

#include <QApplication>
#include <QDate>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <sqlite3.h>
#include <string>

namespace {

// Writes down every message; a box with a choice gets the answer of the mode.
class WorkerPrompter : public framework::Prompter
{
public:
    explicit WorkerPrompter(framework::Answer choice) : m_choice(choice) { framework::setPrompter(this); }
    ~WorkerPrompter() override { framework::setPrompter(nullptr); }
    framework::Answer ask(const QString &text, const QString &, framework::Buttons buttons, framework::Icon) override
    {
        texts << text;
        if (holdAt == text) {
            holdAt.clear();
            hold();
        }
        return buttons == framework::Buttons::Ok ? framework::Answer::Ok : m_choice;
    }
    QStringList texts;
    // The first time this message is shown, hold() runs before the board goes on.
    QString holdAt;
    std::function<void()> hold;

private:
    framework::Answer m_choice;
};

// Counts the statements of the board's session from its first BEGIN on, and kills the process just before
// the k-th.
struct KillPoint
{
    int k = 0; // 0: never
    int seen = 0;
    int commit = 0;
    void operator()(const QByteArray &statement)
    {
        if (seen == 0 && !statement.startsWith("BEGIN"))
            return;
        ++seen;
        if (qEnvironmentVariableIsSet("BOARDWORKER_TRACE"))
            std::fprintf(stderr, "%d: %s\n", seen, statement.left(160).constData());
        if (seen == k)
            std::raise(SIGKILL);
        if (statement.endsWith("COMMIT"))
            commit = seen;
    }
};

int sqliteTraced(unsigned, void *point, void *, void *sql)
{
    (*static_cast<KillPoint *>(point))(QByteArray(static_cast<const char *>(sql)));
    return 0;
}

void watchStatements(store::DataSession &session, KillPoint &point)
{
    if (auto *server = dynamic_cast<store::pg::PgEngine *>(&session.engine())) {
        server->connection().setWatch([&point](const QString &sql, bool preparing) {
            if (!preparing)
                point(sql.toUtf8());
        });
        return;
    }
    sqlite3_trace_v2(store::sql::handleOf(support::sessionSqlite(session)), SQLITE_TRACE_STMT, &sqliteTraced, &point);
}

QString readLine()
{
    std::string line;
    if (!std::getline(std::cin, line))
        return {};
    return QString::fromStdString(line).trimmed();
}

void say(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);

    store::DatabaseOptions options;
    options.busyTimeoutMs = 5000;
    std::unique_ptr<store::Database> db;
    try {
        db = support::openWorkstation(args, options);
    } catch (const std::exception &e) {
        std::printf("ERROR %s\n", e.what());
        return 1;
    }
    if (args.size() < 2)
        return 2;
    clinic::defineTables(*db);
    framework::app().database = db.get();
    clinic::Globals &g = clinic::globals();
    g.reset(QDate(2012, 3, 1));
    g.statdate0 = QDate(2012, 3, 1);
    g.statdate1 = QDate(2012, 3, 31);
    const int patient = args.at(0).toInt();
    const QString mode = args.at(1);
    WorkerPrompter prompts(mode == QLatin1String("serve") ? framework::Answer::Cancel : framework::Answer::Ok);

    int code = 0;
    try {
        board::frmschedule board(patient);
        board.resize(1800, 600);
        board.load();
        board.show();
        board.buildAllPages();
        auto point = [&](int column, int row) {
            board::mysbcontmain *grid = board.setka(board.pgfexecproc()->activePage());
            const int x = board::Geometry::GridLeftInForm + grid->clientLeft() + 40 * (column - 1) + 20;
            const int y = board::Geometry::HeaderHeight + board.pgfexecproc()->Height()
                - board.pgfexecproc()->PageHeight() + grid->clientTop() + 20 * (row - 1) + 10;
            return QPoint(x, y);
        };
        auto click = [&](int button, bool series, int day, int row) {
            const QPoint at = point(day, row);
            board.mousedown(button, series ? 2 : 0, at.x(), at.y());
            QCoreApplication::processEvents();
        };
        if (mode == QLatin1String("serve")) {
            say(QStringLiteral("ready"));
            for (QString request = readLine(); !request.isEmpty(); request = readLine()) {
                const QStringList words = request.split(QLatin1Char(' '));
                prompts.texts.clear();
                prompts.holdAt = QStringLiteral("Исчерпано количество бесплатных процедур!");
                prompts.hold = [] {
                    say(QStringLiteral("checked"));
                    if (readLine() != QLatin1String("commit"))
                        std::exit(3);
                };
                click(1, words.value(0) == QLatin1String("series"), words.value(1).toInt(), words.value(2).toInt());
                prompts.holdAt.clear();
                say((QStringList {QStringLiteral("done")} + prompts.texts).join(QLatin1Char('|')));
            }
            prompts.texts.clear();
        } else if (mode == QLatin1String("die")) {
            KillPoint kill;
            kill.k = args.value(2).toInt();
            board.scheduleTable();
            watchStatements(board.session(), kill);
            click(1, true, args.value(3).toInt(), args.value(4).toInt());
            say(QStringLiteral("statements %1 commit %2").arg(kill.seen).arg(kill.commit));
        } else {
            const int firstDay = mode.toInt();
            const int rounds = args.value(2).toInt();
            // A click whose commit failed ("Неудача": the database was busy, or another workstation's commit
            // made it stale) changed nothing; a person clicks again.
            auto failedNow = [&](qsizetype before) {
                return prompts.texts.size() > before && prompts.texts.last() == QStringLiteral("Неудача");
            };
            for (int r = 0; r < rounds; ++r) {
                const int day = firstDay + r % 3, row = r % 3 + 1;
                const bool series = r % 4 == 3;
                bool booked = false;
                for (int attempt = 0; attempt < 5 && !booked; ++attempt) {
                    const qsizetype before = prompts.texts.size();
                    click(1, series, day, row);
                    booked = !failedNow(before);
                }
                bool removed = !booked;
                for (int attempt = 0; attempt < 5 && !removed; ++attempt) {
                    const qsizetype before = prompts.texts.size();
                    click(2, series, day, row);
                    removed = !failedNow(before);
                }
                if (qEnvironmentVariableIsSet("BOARDWORKER_TRACE"))
                    std::fprintf(
                        stderr, "r%d: %s\n", r, prompts.texts.join(QStringLiteral(" / ")).toUtf8().constData());
            }
        }
    } catch (const std::exception &e) {
        std::printf("ERROR %s\n", e.what());
        code = 1;
    }
    for (const QString &text : std::as_const(prompts.texts))
        std::printf("MSG %s\n", text.toUtf8().constData());
    framework::app().database = nullptr;
    return code;
}
