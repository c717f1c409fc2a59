// Makes the pictures of the staff guide, docs/guide.md: a sample resort for a fixed working date, the program
// started on it offscreen, each form opened and clicked as a person would, each window grabbed into a PNG.
// Run again whenever the forms change; the same sample and the same date give the same pictures.
// Usage: guideshots [output folder, default docs/guide]
#include "app/backgroundarea.h"
#include "app/mainwindow.h"
#include "app/mmenu.h"
#include "app/shellapplication.h"
#include "app/startup.h"
#include "app/titleform.h"
#include "board/boardgeometry.h"
#include "board/countmodel.h"
#include "board/frmschedule.h"
#include "board/historywindow.h"
#include "board/mysbcontmain.h"
#include "board/pageframe.h"
#include "clinic/tables.h"
#include "clinic/timerules.h"
#include "dayshots.h"
#include "forms/dates.h"
#include "forms/execprocbtns.h"
#include "forms/frmexecproc.h"
#include "forms/frmpatients.h"
#include "forms/frmpatout.h"
#include "forms/frmselectdoctor.h"
#include "forms/patientbtns.h"
#include "forms/reports.h"
#include "framework/appcontext.h"
#include "framework/picbtns.h"
#include "framework/recordgrid.h"
#include "modalwatcher.h"
#include "reports/spreadsheet.h"
#include "sample/sampledata.h"
#include "store/codec.h"
#include "store/database.h"
#include "store/error.h"
#include "store/query.h"

#include <QDir>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <cstdio>
#include <cstdlib>

namespace {

using guide::ModalWatcher;

// A Monday, so that the working period starts a week and shows its first Sunday in the seventh column.
const QDate WorkingDate(2026, 12, 7);
const QSize WindowSize(1280, 800);

// The patient whose board the guide shows, and the prescribed procedure it books on: a voucher that covers the
// first ten days of the period, at least four bookings left of the prescription, every booking free, and no
// booking yet when the frequency is one to follow; of those, the smallest capacity, so that full (red) cells
// show beside the others.
struct Guest
{
    int patcode = 0;
    QString procedure;
};

Guest chooseGuest(store::Database &db)
{
    store::Query q(db,
        QStringLiteral(
            "SELECT pp.patcode, p.name FROM patients_procedures pp JOIN procedures p ON p.code = pp.proccode "
            "JOIN patients pa ON pa.code = pp.patcode "
            "WHERE p.nomoney = -1 AND p.peoples >= 2 AND pa.begintime <= ? AND pa.endtime >= ? "
            "AND pp.proccount - (SELECT count(*) FROM schedule s WHERE s.patcode = pp.patcode AND s.proccode = "
            "pp.proccode) "
            ">= 4 AND (trim(pp.frequency) = 'неважно' "
            "OR NOT EXISTS (SELECT 1 FROM schedule s WHERE s.patcode = pp.patcode AND s.proccode = pp.proccode)) "
            "AND EXISTS (SELECT 1 FROM executors_procedures ep WHERE ep.proccode = pp.proccode) "
            "AND (SELECT count(*) FROM patients_procedures o WHERE o.patcode = pp.patcode) >= 3 "
            "ORDER BY p.peoples, pp.patcode, p.name LIMIT 1"),
        {store::codec::slotText(WorkingDate, QStringLiteral("00:00")),
            store::codec::slotText(WorkingDate.addDays(10), QStringLiteral("23:59"))});
    if (!q.next())
        return {};
    return {q.value(0).toInt(), q.value(1).toString().trimmed()};
}

class Guide
{
public:
    Guide(app::Startup &startup, const QString &outDir) : m_startup(startup), m_out(outDir) { }

    int run(const Guest &guest);

private:
    app::MainWindow &window() const { return *m_startup.mainWindow(); }

    void save(const QString &name, QImage image);
    // A top-level window has no frame offscreen: its caption is painted above it as a title bar would show it.
    static QImage framed(QWidget &window);
    void fail(const QString &what) { m_failures << what; }
    // Waits until every handler given to the watcher has had its window.
    bool handled();

    void clickPad(const QString &name);
    QMdiSubWindow *subWindow(const QString &formName) const;
    void closeForm(const QString &formName);

    void menu();
    void registers();
    void timetables();
    void period();
    board::frmschedule *patient(const Guest &guest);
    void boardClicks(board::frmschedule &board);
    void reportsAndExpiry();
    void walkTheDay(const QString &procedure);

    // The board's cells, by the hit-test's own numbers, and pictures of a corner of the active page.
    static QPoint cellPoint(board::frmschedule &board, int column, int row);
    bool clickCell(board::frmschedule &board, int column, int row, Qt::MouseButton button,
        Qt::KeyboardModifiers keys = Qt::NoModifier);
    static int count(board::frmschedule &board, int column, int row);
    static int rowTotal(board::frmschedule &board, int row);
    static QRect cellInPage(board::frmschedule &board, int column, int row);
    static QImage pageCorner(board::frmschedule &board, const QSize &size, const QRect &outline = {});

    app::Startup &m_startup;
    QDir m_out;
    ModalWatcher m_watcher;
    QStringList m_failures;
    QStringList m_written;
};

void Guide::save(const QString &name, QImage image)
{
    if (image.isNull()) {
        fail(name + QStringLiteral(": nothing to picture"));
        return;
    }
    if (image.width() > WindowSize.width() || image.height() > WindowSize.height())
        image = image.scaled(WindowSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const QString path = m_out.filePath(name + QStringLiteral(".png"));
    // Quality 0 asks for the strongest compression: the pictures are committed.
    if (!image.convertToFormat(QImage::Format_RGB32).save(path, "PNG", 0)) {
        fail(path + QStringLiteral(": cannot be written"));
        return;
    }
    m_written << name;
    std::printf("guideshots: %s (%dx%d)\n", qPrintable(path), image.width(), image.height());
}

QImage Guide::framed(QWidget &window)
{
    const QImage inner = window.grab().toImage();
    const int bar = 24;
    QImage out(inner.width() + 2, inner.height() + bar + 1, QImage::Format_RGB32);
    out.fill(QColor(90, 90, 90));
    QPainter p(&out);
    p.fillRect(1, 1, inner.width(), bar - 1, QColor(60, 100, 150));
    QFont font = window.font();
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(8, 1, inner.width() - 16, bar - 1), Qt::AlignVCenter | Qt::AlignLeft, window.windowTitle());
    p.drawImage(1, bar, inner);
    return out;
}

bool Guide::handled()
{
    QElapsedTimer clock;
    clock.start();
    while (m_watcher.waiting() && clock.elapsed() < 10000)
        ModalWatcher::settle();
    if (!m_watcher.waiting())
        return true;
    m_watcher.clearWaiting();
    return false;
}

void Guide::clickPad(const QString &name)
{
    QAction *action = m_startup.menu()->pad(name);
    const QRect where = action ? window().menuBar()->actionGeometry(action) : QRect();
    if (where.isEmpty()) {
        fail(QStringLiteral("no pad ") + name);
        return;
    }
    QTest::mouseClick(window().menuBar(), Qt::LeftButton, Qt::NoModifier, where.center());
    ModalWatcher::settle();
}

QMdiSubWindow *Guide::subWindow(const QString &formName) const
{
    for (QMdiSubWindow *sub : window().mdiArea()->subWindowList())
        if (sub->widget() && sub->widget()->objectName() == formName)
            return sub;
    return nullptr;
}

void Guide::closeForm(const QString &formName)
{
    if (QMdiSubWindow *sub = subWindow(formName))
        sub->close();
    ModalWatcher::settle();
}

void Guide::menu()
{
    // The splash window closes on a click, as the staff close it.
    if (app::TitleForm *splash = m_startup.mainform())
        QTest::mouseClick(splash, Qt::LeftButton, Qt::NoModifier, splash->rect().center());
    window().setWindowState(Qt::WindowNoState);
    window().resize(WindowSize);
    ModalWatcher::settle();
    save(QStringLiteral("menu"), window().grab().toImage());
}

void Guide::registers()
{
    clickPad(QStringLiteral("procedures"));
    QMdiSubWindow *sub = subWindow(QStringLiteral("frmproc"));
    if (!sub) {
        fail(QStringLiteral("the procedures register did not open"));
        return;
    }
    save(QStringLiteral("register"), sub->grab().toImage());
    if (auto *toolbar = sub->widget()->findChild<framework::picbtns *>()) {
        // The buttons only, without the empty room to their right.
        const QImage bar = toolbar->grab(toolbar->childrenRect().adjusted(-2, -2, 2, 2)).toImage();
        save(QStringLiteral("toolbar"), bar.scaled(bar.size() * 2, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    closeForm(QStringLiteral("frmproc"));
}

void Guide::timetables()
{
    // Opened by its class, so that its working date is the guide's day and not the day the pictures are made.
    auto *form = new forms::frmexecproc(nullptr, WorkingDate);
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->load();
    framework::showForm(form);
    ModalWatcher::settle();
    QMdiSubWindow *sub = subWindow(QStringLiteral("frmexecproc"));
    if (!sub) {
        fail(QStringLiteral("the timetables form did not open"));
        return;
    }
    save(QStringLiteral("timetables"), sub->grab().toImage());

    // Adding asks where the new record goes: a pair or a row of the pair's timetable.
    m_watcher.expect([this](QWidget &dialog) {
        save(QStringLiteral("timetables-add"), framed(dialog));
        ModalWatcher::close(dialog);
    });
    QTest::mouseClick(form->Picbtns1->cmdAdd, Qt::LeftButton);
    if (!handled())
        fail(QStringLiteral("adding on the timetables form asked nothing"));
    ModalWatcher::settle();

    // "Пациенты": the list of the pair's patients, then the export, which here finds no spreadsheet module.
    m_watcher.expect([this](QWidget &list) {
        save(QStringLiteral("export-patients"), framed(list));
        ModalWatcher::close(list);
    });
    m_watcher.expect([](QWidget &box) { ModalWatcher::close(box, QMessageBox::Ok); });
    QTest::mouseClick(form->cmdPatients, Qt::LeftButton);
    if (!handled())
        fail(QStringLiteral("\"Пациенты\" showed no list"));
    closeForm(QStringLiteral("frmexecproc"));
}

void Guide::period()
{
    clickPad(QStringLiteral("dates"));
    if (QMdiSubWindow *sub = subWindow(QStringLiteral("frminput")))
        save(QStringLiteral("period"), sub->grab().toImage());
    else
        fail(QStringLiteral("the working period dialog did not open"));
    closeForm(QStringLiteral("frminput"));
}

board::frmschedule *Guide::patient(const Guest &guest)
{
    clickPad(QStringLiteral("patients"));
    QMdiSubWindow *sub = subWindow(QStringLiteral("frmpatients"));
    auto *form = sub ? qobject_cast<forms::frmpatients *>(sub->widget()) : nullptr;
    if (!form) {
        fail(QStringLiteral("the patients form did not open"));
        return nullptr;
    }
    for (int i = 0; i < 2000 && form->currentPatient() != guest.patcode; ++i)
        QTest::mouseClick(form->Picbtns1->cmdNext, Qt::LeftButton);
    ModalWatcher::settle();
    if (form->currentPatient() != guest.patcode) {
        fail(QStringLiteral("the guide's patient is not reached by \"След. запись\""));
        return nullptr;
    }
    save(QStringLiteral("patient"), sub->grab().toImage());

    // The executors' load; the row of the guide's procedure stays chosen, so the board opens on its page.
    m_watcher.expect([this, &guest](QWidget &list) {
        if (auto *grid = list.findChild<framework::RecordGrid *>()) {
            const QAbstractItemModel *m = grid->model();
            int column = -1;
            for (int c = 0; c < m->columnCount(); ++c)
                if (m->headerData(c, Qt::Horizontal).toString() == QStringLiteral("Процедура"))
                    column = c;
            for (int r = 0; column >= 0 && r < m->rowCount(); ++r)
                if (m->index(r, column).data().toString().trimmed() == guest.procedure) {
                    grid->setCurrentIndex(m->index(r, column));
                    break;
                }
        }
        ModalWatcher::settle();
        save(QStringLiteral("load"), framed(list));
        ModalWatcher::close(list);
    });
    QTest::mouseClick(form->cmdLoad, Qt::LeftButton);
    if (!handled())
        fail(QStringLiteral("\"Загруженность исполнителей\" showed no list"));

    // The patient's bookings, a window of its own.
    QTest::mouseClick(form->cmdPatientSchedule, Qt::LeftButton);
    ModalWatcher::settle();
    if (QMdiSubWindow *bookings = subWindow(QStringLiteral("frmgrdprc"))) {
        save(QStringLiteral("bookings"), bookings->grab().toImage());
        bookings->close();
    } else {
        fail(QStringLiteral("the patient's bookings did not open"));
    }
    ModalWatcher::settle();

    // The patient's doctors, a modal window.
    m_watcher.expect([this](QWidget &doctors) {
        save(QStringLiteral("doctors"), framed(doctors));
        doctors.close();
    });
    QTest::mouseClick(form->cmdDoctors, Qt::LeftButton);
    if (!handled())
        fail(QStringLiteral("the patient's doctors did not open"));

    QTest::mouseClick(form->cmdSchedule, Qt::LeftButton);
    ModalWatcher::settle();
    QMdiSubWindow *boardWindow = subWindow(QStringLiteral("frmschedule"));
    auto *board = boardWindow ? qobject_cast<board::frmschedule *>(boardWindow->widget()) : nullptr;
    if (!board || board->activePage() == 0) {
        fail(QStringLiteral("\"Расписание процедур\" opened no board with pages"));
        return nullptr;
    }
    save(QStringLiteral("board"), boardWindow->grab().toImage());
    return board;
}

QPoint Guide::cellPoint(board::frmschedule &board, int column, int row)
{
    using G = board::Geometry;
    board::mysbcontmain *grid = board.setka(board.activePage());
    const int x = G::GridLeftInForm + grid->clientLeft() + G::ColumnPitch * (column - 1) + G::ColumnPitch / 2;
    const int y = G::HeaderHeight + board.pgfexecproc()->Height() - board.pgfexecproc()->PageHeight()
        + grid->clientTop() + G::RowPitch * (row - 1) + G::RowPitch / 2;
    return {x, y};
}

bool Guide::clickCell(
    board::frmschedule &board, int column, int row, Qt::MouseButton button, Qt::KeyboardModifiers keys)
{
    const QPoint at = cellPoint(board, column, row);
    QWidget *target = board.childAt(at);
    if (!target || target->objectName() != QStringLiteral("myshape")) {
        fail(QStringLiteral("no overlay under the cell %1, %2").arg(column).arg(row));
        return false;
    }
    QTest::mouseClick(target, button, keys, target->mapFrom(&board, at));
    ModalWatcher::settle();
    return true;
}

int Guide::count(board::frmschedule &board, int column, int row)
{
    return board.setka(board.activePage())->model()->index(row - 1, column - 1).data().toInt();
}

int Guide::rowTotal(board::frmschedule &board, int row)
{
    int total = 0;
    for (int c = 1; c <= board.days().size(); ++c)
        total += count(board, c, row);
    return total;
}

QRect Guide::cellInPage(board::frmschedule &board, int column, int row)
{
    const int page = board.activePage();
    QTableView *grid = board.setka(page)->grid();
    const QRect cell = grid->visualRect(grid->model()->index(row - 1, column - 1));
    return {grid->viewport()->mapTo(board.pgfexecproc()->page(page), cell.topLeft()), cell.size()};
}

QImage Guide::pageCorner(board::frmschedule &board, const QSize &size, const QRect &outline)
{
    QImage page = board.pgfexecproc()->page(board.activePage())->grab().toImage();
    QImage corner = page.copy(QRect(QPoint(0, 0), size.boundedTo(page.size())));
    if (outline.isValid()) {
        QPainter p(&corner);
        p.setPen(QPen(QColor(0, 0, 255), 3));
        p.drawRect(outline.adjusted(-1, -1, 0, 0));
    }
    return corner;
}

void Guide::boardClicks(board::frmschedule &board)
{
    using G = board::Geometry;
    const int rows = board.setka(board.activePage())->model()->rowCount();
    const int columns = int(board.days().size());
    int dismissed = 0;
    // While a cell is looked for, what the booking rules say is answered Cancel (or OK): nothing is booked then.
    m_watcher.setStanding([&dismissed](QWidget &box) {
        ++dismissed;
        ModalWatcher::close(box);
    });

    // A left click books the patient: the cell, green before, is yellow after.
    int column = 0, row = 0;
    for (int c = 1; c <= qMin(columns, 6) && !row; ++c) {
        if (clinic::isSunday(board.days().at(c - 1)))
            continue;
        for (int r = 1; r <= rows && !row; ++r) {
            if (count(board, c, r) != 0)
                continue;
            const QRect cell = cellInPage(board, c, r);
            const QSize corner(cell.right() + 1 + 3 * G::ColumnPitch, cell.bottom() + 1 + 2 * G::RowPitch);
            const QImage before = pageCorner(board, corner, cell);
            dismissed = 0;
            if (!clickCell(board, c, r, Qt::LeftButton))
                return;
            if (count(board, c, r) == 1 && dismissed == 0) {
                column = c;
                row = r;
                const QImage after = pageCorner(board, corner, cell);
                QImage both(before.width() * 2 + 24, before.height(), QImage::Format_RGB32);
                both.fill(Qt::white);
                QPainter p(&both);
                p.drawImage(0, 0, before);
                p.drawImage(before.width() + 24, 0, after);
                p.setPen(QPen(QColor(0, 0, 255), 2));
                const int mid = before.height() / 2;
                p.drawLine(before.width() + 4, mid, before.width() + 20, mid);
                p.drawLine(before.width() + 14, mid - 5, before.width() + 20, mid);
                p.drawLine(before.width() + 14, mid + 5, before.width() + 20, mid);
                p.end();
                save(QStringLiteral("board-book"), both);
            } else if (count(board, c, r) != 0) {
                clickCell(board, c, r, Qt::RightButton); // booked after a question: taken back
            }
        }
    }
    if (!row) {
        fail(QStringLiteral("no cell took a booking without a question"));
        return;
    }

    // The middle button lists the cell; the right button takes the booking back.
    m_watcher.expect([this](QWidget &box) {
        save(QStringLiteral("board-cell"), framed(box));
        ModalWatcher::close(box, QMessageBox::Ok);
    });
    clickCell(board, column, row, Qt::MiddleButton);
    if (!handled())
        fail(QStringLiteral("the middle button showed nothing"));
    clickCell(board, column, row, Qt::RightButton);
    if (count(board, column, row) != 0)
        fail(QStringLiteral("the right button did not take the booking back"));

    // Ctrl + middle lists the cell's history, the removal on top; restoring it books the guest again, and the
    // right button takes that back too.
    m_watcher.expect([this](QWidget &window) {
        auto *history = qobject_cast<board::HistoryWindow *>(&window);
        if (!history) {
            fail(QStringLiteral("Ctrl + middle opened no history: ") + ModalWatcher::text(window));
            ModalWatcher::close(window);
            return;
        }
        history->resize(1200, 220);
        ModalWatcher::settle();
        save(QStringLiteral("board-history"), framed(window));
        QTest::mouseClick(history->restoreButton(), Qt::LeftButton);
        ModalWatcher::settle();
        save(QStringLiteral("board-restored"), framed(window));
        ModalWatcher::close(window);
    });
    clickCell(board, column, row, Qt::MiddleButton, Qt::ControlModifier);
    if (!handled())
        fail(QStringLiteral("Ctrl + middle showed nothing"));
    if (count(board, column, row) != 1)
        fail(QStringLiteral("the restored booking is not counted"));
    clickCell(board, column, row, Qt::RightButton);

    // A Sunday asks before it books.
    bool asked = false;
    m_watcher.setStanding([this, &asked](QWidget &box) {
        if (!asked && ModalWatcher::text(box) == QStringLiteral("Воскресенье-выходной! Все равно добавить?")) {
            asked = true;
            save(QStringLiteral("board-question"), framed(box));
        }
        ModalWatcher::close(box);
    });
    for (int c = 1; c <= columns && !asked; ++c)
        if (clinic::isSunday(board.days().at(c - 1)))
            for (int r = 1; r <= rows && !asked; ++r)
                if (count(board, c, r) == 0)
                    clickCell(board, c, r, Qt::LeftButton);
    if (!asked)
        fail(QStringLiteral("no Sunday cell asked"));

    // Ctrl + left books a course along the row by the prescribed frequency; Ctrl + right takes it back.
    m_watcher.setStanding([&dismissed](QWidget &box) {
        ++dismissed;
        ModalWatcher::close(box);
    });
    bool series = false;
    for (int c = 1; c <= qMin(columns, 5) && !series; ++c) {
        if (clinic::isSunday(board.days().at(c - 1)))
            continue;
        for (int r = 1; r <= rows && !series; ++r) {
            if (count(board, c, r) != 0)
                continue;
            const QRect cell = cellInPage(board, c, r);
            const QWidget *page = board.pgfexecproc()->page(board.activePage());
            const QSize corner(page->width(), cell.bottom() + 1 + 2 * G::RowPitch);
            const QImage before = pageCorner(board, corner, cell);
            const int total = rowTotal(board, r);
            dismissed = 0;
            clickCell(board, c, r, Qt::LeftButton, Qt::ControlModifier);
            if (rowTotal(board, r) - total >= 3 && dismissed == 0) {
                series = true;
                const QImage after = pageCorner(board, corner, cell);
                QImage both(before.width(), before.height() * 2 + 16, QImage::Format_RGB32);
                both.fill(Qt::white);
                QPainter p(&both);
                p.drawImage(0, 0, before);
                p.drawImage(0, before.height() + 16, after);
                p.end();
                save(QStringLiteral("board-series"), both);
                clickCell(board, c, r, Qt::RightButton, Qt::ControlModifier);
                if (rowTotal(board, r) != total)
                    fail(QStringLiteral("Ctrl + right did not take the course back"));
            } else if (rowTotal(board, r) != total) {
                clickCell(board, c, r, Qt::RightButton, Qt::ControlModifier);
            }
        }
    }
    if (!series)
        fail(QStringLiteral("no cell took a course"));
    m_watcher.setStanding({});
}

void Guide::reportsAndExpiry()
{
    // The doctor's monthly report: its two dialogs; the workbook itself is the spreadsheet application's.
    m_watcher.expect([this](QWidget &dialog) {
        save(QStringLiteral("report-doctor"), framed(dialog));
        if (auto *doctor = qobject_cast<forms::frmselectdoctor *>(&dialog))
            QTest::mouseClick(doctor->cmdOk, Qt::LeftButton);
        else
            ModalWatcher::close(dialog);
    });
    m_watcher.expect([this](QWidget &dialog) {
        save(QStringLiteral("report-month"), framed(dialog));
        if (auto *month = qobject_cast<forms::dates *>(&dialog))
            QTest::mouseClick(month->cmdOk, Qt::LeftButton);
        else
            ModalWatcher::close(dialog);
    });
    forms::chooseReport(*m_startup.database(), WorkingDate);
    if (!handled())
        fail(QStringLiteral("the report's dialogs did not open"));

    // The morning's expiry of vouchers: the question, answered Cancel.
    m_watcher.expect([this](QWidget &box) {
        save(QStringLiteral("expiry"), framed(box));
        ModalWatcher::close(box, QMessageBox::Cancel);
    });
    forms::frmpatout::run();
    if (!handled())
        fail(QStringLiteral("the expiry step asked nothing"));
}

void Guide::walkTheDay(const QString &procedure)
{
    guide::Shots shots {m_startup, m_watcher, WorkingDate,
        [this](const QString &name, QImage image) { save(name, std::move(image)); },
        [this](const QString &what) { fail(what); }, [](QWidget &w) { return framed(w); },
        [this](const QString &pad) { clickPad(pad); }, [this](const QString &formName) { return subWindow(formName); },
        [this] { return handled(); }};
    guide::walkTheDay(shots, procedure);
}

int Guide::run(const Guest &guest)
{
    if (!m_out.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "guideshots: %s cannot be made\n", qPrintable(m_out.path()));
        return 1;
    }
    menu();
    registers();
    timetables();
    period();
    if (board::frmschedule *board = patient(guest))
        boardClicks(*board);
    closeForm(QStringLiteral("frmschedule"));
    closeForm(QStringLiteral("frmpatients"));
    reportsAndExpiry();
    walkTheDay(guest.procedure);

    for (const QString &what : m_watcher.unexpected())
        fail(QStringLiteral("unexpected window: ") + what);
    for (const QString &failure : std::as_const(m_failures))
        std::fprintf(stderr, "guideshots: %s\n", qPrintable(failure));
    std::printf("guideshots: %d pictures in %s\n", int(m_written.size()), qPrintable(m_out.path()));
    return m_failures.isEmpty() ? 0 : 1;
}

// The offscreen platform says, for every window, what a screen without a window manager cannot do; and the
// splash window, closed by the press of a click, leaves its release to nobody.
void quietOffscreen(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (message.startsWith(QStringLiteral("This plugin does not support"))
        || message.startsWith(QStringLiteral("Mouse event \"MouseRelease\" not accepted")))
        return;
    std::fprintf(stderr, "%s\n", qPrintable(message));
    if (type == QtFatalMsg)
        std::abort();
}

} // namespace

int main(int argc, char **argv)
{
    qInstallMessageHandler(quietOffscreen);
    // The pictures are made without a display, the same on every machine.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ShellApplication application(argc, argv);
    const QStringList args = application.arguments().mid(1);
    if (args.size() > 1 || (!args.isEmpty() && args.first().startsWith(QLatin1Char('-')))) {
        std::fprintf(stderr, "usage: guideshots [output folder, default docs/guide]\n");
        return 2;
    }
    const QString outDir = QDir(args.isEmpty() ? QStringLiteral("docs/guide") : args.first()).absolutePath();

    QTemporaryDir work;
    if (!work.isValid()) {
        std::fprintf(stderr, "guideshots: no temporary folder\n");
        return 1;
    }
    Guest guest;
    try {
        QDir(work.path()).mkpath(QStringLiteral("data"));
        store::Database db(app::Startup::databasePath(work.path()));
        clinic::defineTables(db);
        sample::SampleData::fill(db, sample::SampleSize::small(), WorkingDate);
        guest = chooseGuest(db);
    } catch (const store::Error &e) {
        std::fprintf(stderr, "guideshots: %s\n", e.what());
        return 1;
    }
    if (!guest.patcode) {
        std::fprintf(stderr, "guideshots: the sample has no patient for the board's pictures\n");
        return 1;
    }
    // Exports find no spreadsheet module here, so that no spreadsheet application is started.
    reports::Spreadsheet::settings().moduleDirs = {QDir(work.path()).filePath(QStringLiteral("no-module"))};

    app::Startup startup;
    if (!startup.start(WorkingDate, work.path()))
        return 1;
    const int code = Guide(startup, outDir).run(guest);
    startup.shutdown();
    return code;
}
