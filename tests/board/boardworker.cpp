// A workstation of its own for the tests with several processes: it opens the board for one patient on
// the shared file and clicks as a person would, booking and removing in rounds, single sessions and
// series. Every message shown is written to the standard output, one per line.
//
//   boardworker <database> <patient> <first day> <rounds>
//
// Round r books and removes on the day <first day> + r % 3 at the slot row r % 3 + 1; every fourth round
// books and removes a series instead. A click that failed is made again, up to five times.
#include "board/boardgeometry.h"
#include "board/frmschedule.h"
#include "board/mysbcontmain.h"
#include "board/pageframe.h"
#include "clinic/globals.h"
#include "clinic/tables.h"
#include "framework/appcontext.h"
#include "store/database.h"
#include "support/scriptedprompter.h"

#include <QApplication>
#include <QDate>

#include <cstdio>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5)
        return 2;
    const int patient = args.at(2).toInt();
    const int firstDay = args.at(3).toInt();
    const int rounds = args.at(4).toInt();

    store::DatabaseOptions options;
    options.busyTimeoutMs = 5000;
    store::Database db(args.at(1), options);
    clinic::defineTables(db);
    framework::app().database = &db;
    clinic::Globals &g = clinic::globals();
    g.reset(QDate(2012, 3, 1));
    g.statdate0 = QDate(2012, 3, 1);
    g.statdate1 = QDate(2012, 3, 31);
    support::ScriptedPrompter prompts;
    prompts.acceptBeyondScript();

    int code = 0;
    try {
        board::frmschedule board(patient);
        board.resize(1000, 600);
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
        // A click whose commit failed ("Неудача": the file was busy, or another workstation's commit made it
        // stale) changed nothing; a person clicks again.
        auto failedNow = [&](qsizetype before) {
            const QStringList texts = prompts.texts();
            return texts.size() > before && texts.last() == QStringLiteral("Неудача");
        };
        for (int r = 0; r < rounds; ++r) {
            const QPoint at = point(firstDay + r % 3, r % 3 + 1);
            const int shift = r % 4 == 3 ? 2 : 0; // Ctrl: a series
            bool booked = false;
            for (int attempt = 0; attempt < 5 && !booked; ++attempt) {
                const qsizetype before = prompts.texts().size();
                board.mousedown(1, shift, at.x(), at.y());
                QCoreApplication::processEvents();
                booked = !failedNow(before);
            }
            bool removed = !booked;
            for (int attempt = 0; attempt < 5 && !removed; ++attempt) {
                const qsizetype before = prompts.texts().size();
                board.mousedown(2, shift, at.x(), at.y());
                QCoreApplication::processEvents();
                removed = !failedNow(before);
            }
            if (qEnvironmentVariableIsSet("BOARDWORKER_TRACE"))
                std::fprintf(stderr, "r%d: %s\n", r, prompts.texts().join(QStringLiteral(" / ")).toUtf8().constData());
        }
    } catch (const std::exception &e) {
        std::printf("ERROR %s\n", e.what());
        code = 1;
    }
    for (const QString &text : prompts.texts())
        std::printf("MSG %s\n", text.toUtf8().constData());
    framework::app().database = nullptr;
    return code;
}
