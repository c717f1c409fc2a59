// The procedure schedule board: one page per executor and procedure, a grid of booked counts by slot time
// and day, and the cell actions that book and remove a patient.
#pragma once

#include "board/bookingdecision.h"
#include "clinic/data/clinicdata.h"
#include "clinic/timerules.h"
#include "framework/kurform.h"

#include <QDate>
#include <QHash>
#include <QVector>

#include <functional>
#include <memory>
#include <optional>

namespace framework {
class OpeningProgress;
}

class QPlainTextEdit;

namespace store {
class Cursor;
}

namespace board {

class PageFrame;
class mysbcontmain;

class frmschedule : public framework::kurform
{
    Q_OBJECT
public:
    // Without a patient the board shows every pair and only lists cells; with one, it books that patient.
    explicit frmschedule(std::optional<int> patcode = std::nullopt, QWidget *parent = nullptr);
    ~frmschedule() override;

    static const QString Legend;
    static const QString KeyGuide; // the keys that act on the grid's cursor, the legend's tip

    PageFrame *pgfexecproc() const { return m_frame; }
    QPlainTextEdit *Edit1() const { return m_legend; }
    int pageCount() const { return int(m_pages.size()); }
    QString pageTag(int page) const;
    int activePage() const; // 0 when there are no pages
    int pageExecutor(int page) const; // the executor's code of the page; 0 when there is no such page
    bool pageBuilt(int page) const;
    void buildPage(int page);
    // Pages are built when shown, and those next to the shown page while the board is idle; any other page
    // when it is asked for: buildPage() for one, buildAllPages() for what walks every page.
    void buildAllPages();
    bool idleWorkLeft() const; // whether the board still has something to do by itself while idle
    mysbcontmain *setka(int page) const;
    const QVector<QDate> &days() const { return m_days; }
    store::Cursor &scheduleTable(); // `schedule` under optimistic buffering, opened at the latest when needed

    // The handler of the grids' overlay: button 1 left, 2 right, 4 middle; shift 2 Ctrl; x and y in the
    // form's coordinates.
    void mousedown(int button, int shift, int x, int y);
    // The same for the grid's cursor on the active page: the cell by its 1-based row and column.
    void cellKey(int button, int shift, int row, int column);

protected:
    void Load() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Page
    {
        int execcode = 0;
        int proccode = 0;
        QString execname;
        QString procname;
        int capacity = 0;
        QWidget *widget = nullptr;
        mysbcontmain *grid = nullptr;
        store::Cursor *counts = nullptr; // curmainx<i>
        // The version of `schedule` that the counts show, as of the last commit that synced them; -1 unknown.
        qint64 countsVersion = -1;
    };
    struct Cell
    {
        int page = 0;
        int column = 0; // 1-based grid column
        int row = 0; // 1-based grid row
        int execcode = 0;
        int proccode = 0;
        QDate day;
        QString slot;
    };

    void readPairs();
    void readTimetables();
    void placePanes(int page);
    void focusGrid(int page);
    void scheduleIdleBuild();
    void stepOpening(); // a step of the opening's progress, when the board is being opened
    QStringList beginTimes(const Page &page, const QDate &day) const;
    std::optional<Cell> locate(int x, int y) const;
    std::optional<Cell> cellAt(int page, int row, int column) const;
    void act(int button, int shift, const std::optional<Cell> &cell);
    // The stored counts of the page's pair over the board's days, by day and slot time.
    QHash<QPair<QDate, QString>, int> storedCounts(const Page &page) const;
    // Writes the stored counts into the page's count table where they differ from it; the cells written, by
    // row and field.
    QList<QPair<int, int>> syncCounts(const Page &page);
    // What a commit writes into `schedule`: the page's bookings at one slot time on some days, and, when the
    // commit knows them, the pair's counts stored at that time on those days.
    struct Touched
    {
        QString slot;
        QList<QDate> days;
        std::optional<QHash<QDate, int>> counts;
    };
    // As syncCounts(), for the touched cells only; nullopt when the page has no row of that slot time.
    std::optional<QList<QPair<int, int>>> syncCells(const Page &page, const Touched &touched);

    void showCell(const Cell &cell);
    void showHistory(const Cell &cell); // the cell's changes, from which a removed booking may be restored
    void bookCell(const Cell &cell);
    void bookSeries(const Cell &cell);
    void removeCell(const Cell &cell);
    void removeSeries(const Cell &cell);
    bool removalAllowed(const Cell &cell, Action action); // "del" and "ctrl_del": false when refused, told
    // What the rules read for an action on the cell, from its day to `last`, and the action they judge.
    clinic::BookingContext readContext(const Cell &cell, const QDate &last) const;
    CellAction actionOn(const Cell &cell, Action action, const clinic::BookingContext &context) const;
    // Appends the decided rows to `schedule` and gives the pair's counts at the slot time on the days of the
    // rows, those rows included, from what the rules read inside the commit.
    QHash<QDate, int> writeRows(const QList<Booking> &rows, const clinic::BookingContext &read);
    void failed();
    // The patient's bookings of the cell's pair at its slot time (on the cell's day only, or on any day),
    // held by identity among the rows of `schedule`.
    // `days`, when given, receives the day of each.
    QVector<store::Bookmark> patientBookings(
        int patcode, const Cell &cell, bool onItsDay, QList<QDate> *days = nullptr);
    bool deleteBookings(const QVector<store::Bookmark> &rows); // false: reported, reverted
    // Commits the bookings and the page's counts in one transaction; on failure reverts both and says so.
    // Either way the grid repaints the cells whose counts changed.
    // When nobody has written `schedule` since the page's counts were last synced, only the touched cells are
    // counted again; otherwise the page's whole range is.
    // `write`, when given, runs first under the transaction's write lock: it decides on what is stored now and
    // appends what it decided to `schedule`, with the counts it knows into `touched`; when it says no, nothing
    // is committed and `refused` is set.
    bool commitAll(store::Cursor &schedule, Page &page, Touched touched,
        const std::function<bool(Touched &touched)> &write = {}, bool *refused = nullptr);

    std::optional<int> m_patcode;
    PageFrame *m_frame;
    QPlainTextEdit *m_legend;
    std::vector<Page> m_pages;
    QVector<QDate> m_days;
    std::optional<clinic::ClinicData> m_data; // from Load() on
    // Timetable rows of the board's pairs by pair, in stored order.
    QHash<QPair<int, int>, QList<clinic::TimetableRow>> m_timetables;
    bool m_idleQueued = false;
    framework::OpeningProgress *m_progress = nullptr; // while Load() runs
};

} // namespace board
