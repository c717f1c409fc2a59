// The cell actions of the board: which cell a click or a key names, and what it does there. A booking reads
// what the rules need once, has it decided (bookingdecision), shows what was decided (bookingface), and stores
// it in one transaction that reads and decides again under the write lock.
#include "board/boardgeometry.h"
#include "board/bookingface.h"
#include "board/countmodel.h"
#include "board/frmschedule.h"
#include "board/historywindow.h"
#include "board/mysbcontmain.h"
#include "board/pageframe.h"
#include "clinic/globals.h"
#include "clinic/timerules.h"
#include "framework/prompter.h"
#include "store/cursor.h"

#include <algorithm>

namespace board {

using store::Cursor;

std::optional<frmschedule::Cell> frmschedule::locate(int x, int y) const
{
    const int number = m_frame->activePage();
    if (!pageBuilt(number))
        return std::nullopt;
    const Page &p = m_pages[number - 1];
    return cellAt(number, Geometry::hitRow(y, p.grid->clientTop(), m_frame->Height(), m_frame->PageHeight()),
        Geometry::hitColumn(x, p.grid->clientLeft()));
}

std::optional<frmschedule::Cell> frmschedule::cellAt(int number, int row, int column) const
{
    if (!pageBuilt(number))
        return std::nullopt;
    const Page &p = m_pages[number - 1];
    Cell cell;
    cell.page = number;
    const QString tag = pageTag(number);
    cell.execcode = tag.section(QLatin1Char('_'), 0, 0).toInt();
    cell.proccode = tag.section(QLatin1Char('_'), 1).toInt();
    cell.column = column;
    cell.row = row;
    const CountModel *model = p.grid->model();
    if (cell.column < 1 || cell.column >= model->columnCount() || cell.row < 1 || cell.row > model->rowCount())
        return std::nullopt;
    cell.day = clinic::dayOfCode(model->headerData(cell.column - 1, Qt::Horizontal, Qt::DisplayRole).toString());
    cell.slot = p.counts->valueAt(cell.row - 1, 0).toString();
    return cell;
}

void frmschedule::mousedown(int button, int shift, int x, int y)
{
    act(button, shift, locate(x, y));
}

void frmschedule::cellKey(int button, int shift, int row, int column)
{
    act(button, shift, cellAt(m_frame->activePage(), row, column));
}

void frmschedule::act(int button, int shift, const std::optional<Cell> &cell)
{
    if (!cell)
        return;
    if (button == 4 && shift == 0) {
        showCell(*cell);
        return;
    }
    if (button == 4 && shift == 2) {
        showHistory(*cell);
        return;
    }
    if (Tag.isEmpty())
        return;
    if (button == 1 && shift == 0)
        bookCell(*cell);
    else if (button == 1 && shift == 2)
        bookSeries(*cell);
    else if (button == 2 && shift == 0)
        removeCell(*cell);
    else if (button == 2 && shift == 2)
        removeSeries(*cell);
}

QHash<QPair<QDate, QString>, int> frmschedule::storedCounts(const Page &page) const
{
    QHash<QPair<QDate, QString>, int> out;
    if (m_days.isEmpty())
        return out;
    const clinic::ClinicData &queries = *m_data;
    for (const clinic::SlotCount &c : queries.slotCounts(page.execcode, page.proccode, m_days.first(), m_days.last()))
        out.insert({c.day, c.slot}, c.count);
    return out;
}

QList<QPair<int, int>> frmschedule::syncCounts(const Page &page)
{
    // The page's counts as stored now, those of other workstations' bookings included; only the cells that
    // differ are written.
    const QHash<QPair<QDate, QString>, int> stored = storedCounts(page);
    Cursor &counts = *page.counts;
    const int fields = counts.fieldCount();
    QVector<QDate> days(fields);
    for (int f = 1; f < fields; ++f)
        days[f] = clinic::dayOfCode(counts.fieldName(f));
    QList<QPair<int, int>> written;
    for (int row = 0; row < counts.recordCount(); ++row) {
        const QString slot = counts.valueAt(row, 0).toString();
        for (int f = 1; f < fields; ++f) {
            const int n = stored.value({days[f], slot});
            if (counts.valueAt(row, f).toInt() != n) {
                counts.setValueAt(row, f, n);
                written.append({row, f});
            }
        }
    }
    return written;
}

std::optional<QList<QPair<int, int>>> frmschedule::syncCells(const Page &page, const Touched &touched)
{
    Cursor &counts = *page.counts;
    int row = -1;
    for (int r = 0; r < counts.recordCount() && row < 0; ++r) {
        if (counts.valueAt(r, 0).toString() == touched.slot)
            row = r;
    }
    if (row < 0)
        return std::nullopt;
    const clinic::ClinicData &queries = *m_data;
    QList<QPair<int, int>> written;
    for (int f = 1; f < counts.fieldCount(); ++f) {
        const QDate day = clinic::dayOfCode(counts.fieldName(f));
        if (!touched.days.contains(day))
            continue;
        const int n = touched.counts ? touched.counts->value(day)
                                     : queries.pairAtSlot(page.execcode, page.proccode, day, touched.slot);
        if (counts.valueAt(row, f).toInt() != n) {
            counts.setValueAt(row, f, n);
            written.append({row, f});
        }
    }
    return written;
}

clinic::BookingContext frmschedule::readContext(const Cell &cell, const QDate &last) const
{
    return m_data->bookingContext(Tag.toInt(), cell.execcode, cell.proccode, cell.day, last, cell.slot);
}

CellAction frmschedule::actionOn(const Cell &cell, Action action, const clinic::BookingContext &context) const
{
    // The overlap rule's length: of the first row stored at that time, of any version.
    return {action, Tag.toInt(), cell.execcode, cell.proccode, cell.day, cell.slot,
        anyLength(context.timetable, cell.slot)};
}

QHash<QDate, int> frmschedule::writeRows(const QList<Booking> &rows, const clinic::BookingContext &read)
{
    store::Cursor &schedule = scheduleTable();
    QHash<QDate, int> counts;
    if (rows.isEmpty())
        return counts;
    const Booking &first = rows.first();
    const QString slot = clinic::slotTimeOf(first.dt);
    // The read holds the guest's bookings and the executor's other guests' at the slot time on the action's days:
    // every booking of the pair at that time on those days.
    const auto count = [&](const Booking &b) {
        if (b.execcode == first.execcode && b.proccode == first.proccode && clinic::slotTimeOf(b.dt) == slot)
            ++counts[b.dt.date()];
    };
    for (const Booking &b : read.bookings)
        count(b);
    for (const Booking &b : rows) {
        schedule.appendRow({b.dt, b.proccode, b.execcode, b.patcode, b.length, b.money});
        count(b);
    }
    return counts;
}

void frmschedule::failed()
{
    framework::prompter().ask(QStringLiteral("Неудача"), QString(), framework::Buttons::Ok);
}

void frmschedule::showCell(const Cell &cell)
{
    QString text;
    const clinic::ClinicData &queries = *m_data;
    for (const clinic::CellBooking &b : queries.cellBookings(cell.execcode, cell.proccode, cell.day, cell.slot)) {
        text += b.name.trimmed() + QStringLiteral(" Путевка до: ") + clinic::dateTimeText(b.voucherEnd)
            + QStringLiteral(" Тип: ") + b.passtype.trimmed() + QStringLiteral(" Длительность (мин): ")
            + QString::number(b.length)
            + (b.money ? QStringLiteral(" проц. платная") : QStringLiteral(" проц. бесплатная")) + QLatin1Char('\r');
    }
    framework::prompter().ask(text, QStringLiteral("Состояние ячейки"), framework::Buttons::Ok);
}

void frmschedule::showHistory(const Cell &cell)
{
    if (!showCellHistory(session().database(), cell.execcode, cell.proccode, cell.day, cell.slot, this))
        return;
    // A booking restored from the history was stored through the window's own session: the page's counts
    // are read again from what is stored.
    Page &page = m_pages[cell.page - 1];
    page.countsVersion = -1;
    const QList<QPair<int, int>> written = syncCounts(page);
    page.counts->commit(store::Overwrite::Yes);
    page.grid->model()->refreshCells(written);
}

void frmschedule::bookCell(const Cell &cell)
{
    const auto read = [&] { return readContext(cell, cell.day); };
    clinic::BookingContext context = read();
    const CellAction action = actionOn(cell, Action::Add, context);
    const std::optional<Checked> checked = check(action, std::move(context), read);
    if (!checked)
        return;
    Agreed agreed = checked->agreed;
    store::Cursor &schedule = scheduleTable();
    // The rules read the stored rows before the commit; another workstation may have changed them since. They
    // are decided again under the commit's lock, on the rows read there; a question that raises is asked
    // outside it, and the commit tried again on OK.
    for (;;) {
        Decision found;
        const auto writeIfAllowed = [&](Touched &touched) {
            const clinic::BookingContext now = read();
            found = decide(action, now, agreed, Moment::Commit);
            if (found.kind != Decision::Book)
                return false;
            touched.counts = writeRows(found.rows, now);
            return true;
        };
        bool stopped = false;
        if (commitAll(schedule, m_pages[cell.page - 1], {cell.slot, {cell.day}, {}}, writeIfAllowed, &stopped)
            || !stopped)
            return;
        if (found.kind == Decision::Refuse) {
            showRefusal(found.text);
            return;
        }
        if (!askQuestion(found))
            return;
        agreed = found.agreedWith(agreed);
    }
}

void frmschedule::bookSeries(const Cell &cell)
{
    Page &page = m_pages[cell.page - 1];
    // The series never steps past the board's last day column, whatever the period has become since.
    const int lastColumn = page.grid->model()->columnCount() - 1;
    QDate until = std::min(cell.day.addDays(lastColumn - cell.column), clinic::globals().statdate1);
    if (!m_days.isEmpty())
        until = std::min(until, m_days.last());
    // One read for every day the series may reach; its days are decided in memory.
    const auto read = [&] { return readContext(cell, std::max(until, cell.day)); };
    const clinic::BookingContext context = read();
    const CellAction first = actionOn(cell, Action::SeriesDay, context);
    const Decision decided = decideSeries(first, until, context);
    if (decided.kind == Decision::Refuse) {
        showRefusal(decided.text);
        return;
    }
    if (decided.rows.isEmpty())
        return;
    QList<QDate> days;
    for (const Booking &b : decided.rows)
        days.append(b.dt.date());
    // Every day once more under the commit's lock, on the rows stored now: a day that another workstation
    // took since it was decided refuses the series, as it would have then. The grid shows nothing of the series
    // before it is stored: its counts follow the commit.
    Decision found;
    const auto everyDayAllowed = [&](Touched &touched) {
        const clinic::BookingContext now = read();
        found = recheckSeries(first, days, now);
        if (found.kind != Decision::Book)
            return false;
        touched.counts = writeRows(found.rows, now);
        return true;
    };
    bool stopped = false;
    if (!commitAll(scheduleTable(), page, {cell.slot, days, {}}, everyDayAllowed, &stopped) && stopped)
        showRefusal(found.text);
}

bool frmschedule::removalAllowed(const Cell &cell, Action action)
{
    const clinic::BookingContext context = readContext(cell, cell.day);
    const Decision d = decide(actionOn(cell, action, context), context);
    if (d.kind == Decision::Refuse)
        showRefusal(d.text);
    return d.kind == Decision::Book;
}

void frmschedule::removeCell(const Cell &cell)
{
    const int patcode = Tag.toInt();
    if (!removalAllowed(cell, Action::Remove))
        return;
    store::Cursor &schedule = scheduleTable();
    if (!deleteBookings(patientBookings(patcode, cell, true)))
        return;
    commitAll(schedule, m_pages[cell.page - 1], {cell.slot, {cell.day}, {}});
}

void frmschedule::removeSeries(const Cell &cell)
{
    const int patcode = Tag.toInt();
    if (!removalAllowed(cell, Action::RemoveSeries))
        return;
    store::Cursor &schedule = scheduleTable();
    QList<QDate> days;
    if (!deleteBookings(patientBookings(patcode, cell, false, &days)))
        return;
    commitAll(schedule, m_pages[cell.page - 1], {cell.slot, days, {}});
}

QVector<store::Bookmark> frmschedule::patientBookings(int patcode, const Cell &cell, bool onItsDay, QList<QDate> *days)
{
    store::Cursor &schedule = scheduleTable();
    // The rules have just read the stored bookings; the buffer must show the same rows, those committed
    // elsewhere since it was read included, or the removal would miss them and say nothing.
    schedule.refresh();
    const int fDt = schedule.fieldIndex(QStringLiteral("dt"));
    const int fProc = schedule.fieldIndex(QStringLiteral("proccode"));
    const int fExec = schedule.fieldIndex(QStringLiteral("execcode"));
    const int fPat = schedule.fieldIndex(QStringLiteral("patcode"));
    // Rows are held by identity: a re-read on the way, after another workstation's commit, moves
    // positions but never turns one booking into another.
    QVector<store::Bookmark> found;
    const int n = schedule.recordCount();
    for (int i = 0; i < n; ++i) {
        if (schedule.valueAt(i, fPat).toInt() != patcode || schedule.valueAt(i, fExec).toInt() != cell.execcode
            || schedule.valueAt(i, fProc).toInt() != cell.proccode)
            continue;
        const QDateTime dt = schedule.valueAt(i, fDt).toDateTime();
        if (clinic::slotTimeOf(dt) == cell.slot && (!onItsDay || dt.date() == cell.day)) {
            found.append(schedule.bookmarkAt(i));
            if (days)
                days->append(dt.date());
        }
    }
    return found;
}

bool frmschedule::deleteBookings(const QVector<store::Bookmark> &rows)
{
    store::Cursor &schedule = scheduleTable();
    for (const store::Bookmark &row : rows) {
        // A booking that another workstation removed meanwhile is a conflict: nothing of the removal is kept.
        if (!schedule.goTo(row)) {
            schedule.revert();
            failed();
            return false;
        }
        schedule.deleteCurrent();
    }
    return true;
}

bool frmschedule::commitAll(
    store::Cursor &schedule, Page &page, Touched touched, const std::function<bool(Touched &)> &write, bool *refused)
{
    // One transaction: the bookings and the page's counts are stored together or not at all. The counts are
    // read back from the stored bookings, so that those booked by other workstations in the page's range
    // count too.
    store::Cursor &counts = *page.counts;
    QList<QPair<int, int>> written;
    const clinic::ClinicData &queries = *m_data;
    const QString scheduleName = QStringLiteral("schedule");
    // A version read inside an inner transaction could be given again by a rollback of the outer one.
    const bool outermost = session().transactionLevel() == 0;
    const qint64 seen = page.countsVersion;
    page.countsVersion = -1;
    qint64 synced = -1;
    // Whole: a failure anywhere rolls everything back, so no commit inside needs a savepoint of its own.
    store::Transaction transaction(session(), store::TransactionMode::Whole);
    store::Result result = transaction.result();
    // Under the write lock nobody else commits: the version read before the commit tells whether the
    // counts still show every stored booking but the ones this commit writes.
    const bool unchanged = result && outermost && seen > 0 && queries.tableVersion(scheduleName) == seen;
    if (result && write && !write(touched)) {
        transaction.rollback();
        if (refused)
            *refused = true;
        page.countsVersion = seen;
        return false;
    }
    if (result)
        result = schedule.commit(store::Overwrite::No);
    if (result) {
        std::optional<QList<QPair<int, int>>> cells;
        if (unchanged)
            cells = syncCells(page, touched);
        written = cells ? *cells : syncCounts(page);
        if (outermost)
            synced = queries.tableVersion(scheduleName);
        result = counts.commit(store::Overwrite::Yes);
    }
    if (result)
        result = transaction.end();
    if (result)
        page.countsVersion = synced;
    if (!result) {
        transaction.rollback();
        schedule.revert();
        counts.revert();
    }
    page.grid->model()->refreshCells(written);
    if (result)
        return true;
    failed();
    return false;
}

} // namespace board
