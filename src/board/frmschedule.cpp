// The procedure schedule board: one page per executor and procedure, a grid of booked counts by slot time
// and day, and the cell actions that book and remove a patient.
#include "board/frmschedule.h"

#include "board/boardgeometry.h"
#include "board/countmodel.h"
#include "board/daylist.h"
#include "board/mysbconth.h"
#include "board/mysbcontmain.h"
#include "board/mysbcontv.h"
#include "board/myshape.h"
#include "board/pageframe.h"
#include "clinic/globals.h"
#include "clinic/timerules.h"
#include "framework/errlog.h"
#include "framework/openingprogress.h"
#include "store/cursor.h"
#include "store/valuestable.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QShortcut>
#include <QTableView>
#include <QTimer>

#include <algorithm>

namespace board {

using framework::guarded;
using store::Cursor;
using store::FieldDef;
using store::valuesTable;

namespace {
// The legend breaks between words only; its font is made small enough for its longest word to fit the
// narrow box (its frame and margins taken off), so that no word is cut or broken.
QFont legendFont(QFont font, const QString &text, int boxWidth)
{
    constexpr int FrameAndMargins = 2 * 2 + 2 * 4;
    QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (qreal size = font.pointSizeF(); size > 5; size -= 0.5) {
        font.setPointSizeF(size);
        const QFontMetricsF metrics(font);
        bool fits = true;
        for (const QString &word : words)
            fits = fits && metrics.horizontalAdvance(word) <= boxWidth - FrameAndMargins;
        if (fits)
            break;
    }
    return font;
}
} // namespace

const QString frmschedule::Legend
    = QStringLiteral("средняя кнопка мыши - состояние ячейки ********** ctrl+средняя - история ячейки ********** левая "
                     "кнопка - добавить ********** правая "
                     "кнопка - удалить ********** ctrl+левая - добавить во все ********** ctrl+правая - удалить из "
                     "всех");

const QString frmschedule::KeyGuide = QStringLiteral(
    "Клавиши: стрелки, PgUp, PgDn, Home, End - выбор ячейки; Enter или пробел - добавить; Ctrl+Enter - "
    "добавить во все; Delete - удалить; Ctrl+Delete - удалить из всех; F3 - состояние ячейки; Ctrl+F3 - история "
    "ячейки");

frmschedule::frmschedule(std::optional<int> patcode, QWidget *parent)
    : kurform(QStringLiteral("frmschedule"), parent),
      m_patcode(patcode),
      m_frame(new PageFrame(this)),
      m_legend(new QPlainTextEdit(this))
{
    setCaption(QStringLiteral("Расписание процедур"));
    // `schedule` is the seventh table; it opens right after the first page shows (see scheduleTable()).
    for (const char *table : {"graphics", "executors", "procedures", "executors_procedures"})
        declareTable(QString::fromLatin1(table));
    // The guests and their prescriptions grow with the years: only the board's patient is read of them (no
    // one without a patient); everything else the board needs of them comes through indexed queries.
    const QVariant patient = patcode ? QVariant(*patcode) : QVariant();
    declareRangedTable(QStringLiteral("patients"),
        store::StoredRange {QStringLiteral("patients_code"), {patient}, {}, {}}, QStringLiteral("patients"));
    declareRangedTable(QStringLiteral("patients_procedures"),
        store::StoredRange {QStringLiteral("patients_procedures_patcode"), {patient}, {}, {}},
        QStringLiteral("patients_procedures"));
    m_legend->setObjectName(QStringLiteral("Edit1"));
    m_legend->setReadOnly(true);
    m_legend->setAccessibleName(QStringLiteral("Кнопки мыши"));
    m_legend->setPlainText(Legend);
    m_legend->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_legend->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_legend->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_legend->setWordWrapMode(QTextOption::WordWrap);
    m_legend->setFont(legendFont(m_legend->font(), Legend, Geometry::FrameLeft));
    m_legend->setFocusPolicy(Qt::NoFocus);
    // The legend's text names the mouse's buttons; the keys that do the same are told by its tip.
    m_legend->setToolTip(KeyGuide);
    resize(1000, 600);
    fillsArea = true; // the staff look at it all day: it takes the whole area

    auto *print = new QShortcut(QKeySequence::Print, this);
    print->setObjectName(QStringLiteral("printDayList"));
    print->setContext(Qt::WidgetWithChildrenShortcut);
    connect(print, &QShortcut::activated, this,
        framework::guarded(QStringLiteral("frmschedule.printDayList"), [this] { printDayList(*this); }));
}

frmschedule::~frmschedule() = default;

int frmschedule::activePage() const
{
    return m_frame->activePage();
}

int frmschedule::pageExecutor(int page) const
{
    return page >= 1 && page <= pageCount() ? m_pages[page - 1].execcode : 0;
}

QString frmschedule::pageTag(int page) const
{
    QWidget *w = m_frame->page(page);
    return w ? w->property("Tag").toString() : QString();
}

bool frmschedule::pageBuilt(int page) const
{
    return page >= 1 && page <= pageCount() && m_pages[page - 1].grid != nullptr;
}

mysbcontmain *frmschedule::setka(int page) const
{
    return page >= 1 && page <= pageCount() ? m_pages[page - 1].grid : nullptr;
}

void frmschedule::Load()
{
    // Steps: the pairs, the days, the timetables, the pages' tabs, the first page's five parts.
    framework::OpeningProgress progress(QStringLiteral("Построение расписания процедур..."), 9);
    m_progress = &progress;
    const auto done = qScopeGuard([this] { m_progress = nullptr; });
    kurform::Load();
    m_data.emplace(session());
    clinic::Globals &g = clinic::globals();

    readPairs();
    progress.advance();

    // The days of the period, both ends included.
    QList<QVariantList> days;
    for (QDate d = g.statdate0; d.isValid() && d <= g.statdate1; d = d.addDays(1)) {
        m_days.append(d);
        days.append({d, clinic::dayCode(d)});
    }
    valuesTable(session(), QStringLiteral("mydates"),
        {FieldDef::date(QStringLiteral("mydate")), FieldDef::text(QStringLiteral("cmydate"), 9)}, days);

    progress.advance();
    readTimetables();
    progress.advance();

    // Pages with their captions and tags; the last page whose caption holds `defaulttab` becomes active.
    Cursor &pairs = session().cursor(QStringLiteral("curexecproc"));
    int active = 0;
    for (int i = 1; i <= pairs.recordCount(); ++i) {
        Page &p = m_pages[i - 1];
        QString caption = p.execname + QLatin1Char(' ') + p.procname;
        if (p.capacity > 0)
            caption += QStringLiteral(" (%1)").arg(p.capacity);
        p.widget = m_frame->addPage(caption, {p.execname, p.procname});
        p.widget->setProperty("Tag", QStringLiteral("%1_%2").arg(p.execcode).arg(p.proccode));
        if (!g.defaulttab.isEmpty() && caption.contains(g.defaulttab))
            active = i;
    }
    progress.advance();
    resizeEvent(nullptr);
    connect(m_frame, &PageFrame::activePageChanged, this, [this](int page) {
        framework::runGuarded(QStringLiteral("frmschedule.buildPage"), [&] {
            buildPage(page);
            focusGrid(page);
            scheduleIdleBuild();
        });
    });
    // A page opened from the page list takes the keys at once: its grid is what the person goes on with.
    connect(m_frame, &PageFrame::pageChosen, this, [this](int page) {
        if (pageBuilt(page))
            setka(page)->grid()->setFocus(Qt::OtherFocusReason);
    });
    if (active > 0)
        m_frame->setActivePage(active);
    if (pageCount() > 0) {
        buildPage(m_frame->activePage());
        focusGrid(m_frame->activePage());
    }
    scheduleIdleBuild();
}

void frmschedule::readPairs()
{
    clinic::Globals &g = clinic::globals();
    const clinic::ClinicData &queries = *m_data;
    const QList<FieldDef> columns {FieldDef::integer(QStringLiteral("execcode")),
        FieldDef::text(QStringLiteral("execname"), 50), FieldDef::integer(QStringLiteral("proccode")),
        FieldDef::text(QStringLiteral("procname"), 30), FieldDef::integer(QStringLiteral("maxpeoples"))};
    QList<QVariantList> rows;
    for (const clinic::ExecutorProcedure &ep : queries.pairs(m_patcode))
        rows.append({ep.execcode, ep.execname, ep.proccode, ep.procname, ep.peoples});
    Cursor &pairs = valuesTable(session(), QStringLiteral("curexecproc"), columns, rows);
    for (int i = 0; i < pairs.recordCount(); ++i) {
        Page p;
        p.execcode = pairs.valueAt(i, 0).toInt();
        p.execname = pairs.valueAt(i, 1).toString().trimmed();
        p.proccode = pairs.valueAt(i, 2).toInt();
        p.procname = pairs.valueAt(i, 3).toString().trimmed();
        p.capacity = pairs.valueAt(i, 4).toInt();
        m_pages.push_back(p);
    }

    if (m_patcode) {
        const std::optional<clinic::PatientVoucher> patient = queries.patient(*m_patcode);
        const QString name = patient ? patient->name.trimmed() : QString();
        setCaption(QStringLiteral("Расписание процедур") + QStringLiteral(" * ") + name);
        Tag = QString::number(*m_patcode);
    } else {
        g.defaulttab.clear();
        Tag.clear();
    }
}

void frmschedule::readTimetables()
{
    // One read of the timetables of every pair on the board; versions in force are picked day by day from it.
    QList<QPair<int, int>> pairs;
    for (const Page &p : m_pages)
        pairs.append({p.execcode, p.proccode});
    for (const clinic::TimetableEntry &e : m_data->timetables(pairs))
        m_timetables[{e.execcode, e.proccode}].append({e.begintime, e.length, e.fromdate});
}

QStringList frmschedule::beginTimes(const Page &page, const QDate &day) const
{
    const auto found = m_timetables.constFind({page.execcode, page.proccode});
    return found == m_timetables.constEnd() ? QStringList() : clinic::beginTimesInForce(*found, day);
}

void frmschedule::buildPage(int number)
{
    if (number < 1 || number > pageCount() || pageBuilt(number))
        return;
    Page &p = m_pages[number - 1];
    store::DataSession &s = session();

    p.widget->setUpdatesEnabled(false);
    auto *dates = new mysbconth(s.cursor(QStringLiteral("mydates")), p.widget);
    dates->setObjectName(QStringLiteral("dates%1").arg(number));
    stepOpening();

    QList<QVariantList> times;
    QStringList distinct;
    for (const QDate &d : std::as_const(m_days)) {
        for (const QString &t : beginTimes(p, d)) {
            times.append({t});
            distinct.append(t);
        }
    }
    const QList<FieldDef> timeField {FieldDef::text(QStringLiteral("begintime"), 5)};
    valuesTable(s, QStringLiteral("curbt0"), timeField, times);
    distinct.sort();
    distinct.removeDuplicates();
    QList<QVariantList> timeRows;
    for (const QString &t : std::as_const(distinct))
        timeRows.append({t});
    Cursor &mytime = valuesTable(s, QStringLiteral("mytime"), timeField, timeRows);
    auto *time = new mysbcontv(mytime, p.widget);
    time->setObjectName(QStringLiteral("time%1").arg(number));
    stepOpening();

    // Every begin time by every day, with the bookings counted at that slot on that day: one range of the
    // pair's index over the board's days.
    const clinic::ClinicData &queries = *m_data;
    const std::optional<clinic::ProcedureTerms> terms = queries.procedure(p.proccode);
    const QHash<QPair<QDate, QString>, int> stored = storedCounts(p);
    QList<QVariantList> cells;
    for (const QString &t : std::as_const(distinct)) {
        for (const QDate &d : std::as_const(m_days)) {
            cells.append({t, clinic::dayCode(d), terms ? QVariant(terms->peoples) : QVariant(),
                terms && terms->nomoney ? QVariant(*terms->nomoney) : QVariant(),
                terms ? QVariant(terms->frequency) : QVariant(), p.proccode, p.procname, p.execcode, p.execname,
                stored.value({d, t})});
        }
    }
    Cursor &curmain = valuesTable(s, QStringLiteral("curmain"),
        {FieldDef::text(QStringLiteral("begintime"), 5), FieldDef::text(QStringLiteral("cmydate"), 9),
            FieldDef::integer(QStringLiteral("maxpeoples")), FieldDef::integer(QStringLiteral("nomoney")),
            FieldDef::text(QStringLiteral("frequency"), 12), FieldDef::integer(QStringLiteral("proccode")),
            FieldDef::text(QStringLiteral("procname"), 30), FieldDef::integer(QStringLiteral("execcode")),
            FieldDef::text(QStringLiteral("execname"), 50), FieldDef::integer(QStringLiteral("peoples"))},
        cells);

    stepOpening();
    const QString countsAlias = QStringLiteral("curmainx%1").arg(number);
    Cursor &counts = s.pivot(QStringLiteral("curmain"), countsAlias, 1, 2, 10);
    counts.setBuffering(store::Buffering::OptimisticTable);
    s.select(countsAlias);
    p.counts = &counts;
    stepOpening();

    p.grid = new mysbcontmain(number, counts, curmain, this, p.widget);
    p.grid->setObjectName(QStringLiteral("setka%1").arg(number));
    // Named after its page, so that the grids of two pages are told apart.
    p.grid->grid()->setAccessibleName(QStringLiteral("Записи: ") + m_frame->pageCaption(number));
    connect(p.grid->shape(), &myshape::mousedown, this, [this](int button, int shift, int x, int y) {
        framework::runGuarded(QStringLiteral("frmschedule.mousedown"), [&] { mousedown(button, shift, x, y); });
    });
    connect(p.grid->grid(), &CountGrid::cellPressed, this, [this](int button, int shift, int row, int column) {
        framework::runGuarded(QStringLiteral("frmschedule.mousedown"), [&] { cellKey(button, shift, row, column); });
    });
    placePanes(number);
    // The labels take no keys: Tab goes from the page list or the tabs straight to the grid.
    dates->setFocusPolicy(Qt::NoFocus);
    time->setFocusPolicy(Qt::NoFocus);
    for (QWidget *w : {static_cast<QWidget *>(dates), static_cast<QWidget *>(time), static_cast<QWidget *>(p.grid)})
        w->show();
    p.widget->setUpdatesEnabled(true);
    stepOpening();
}

void frmschedule::buildAllPages()
{
    for (int i = 1; i <= pageCount(); ++i)
        buildPage(i);
}

store::Cursor &frmschedule::scheduleTable()
{
    // Only the board's patient's bookings are buffered, a range of the patient's index: the actions append
    // and remove nothing else, and the history of other guests never grows the board's cost. It is opened
    // as soon as the board is idle, or by the first action that needs it.
    store::DataSession &s = session();
    if (!s.isOpen(QStringLiteral("schedule"))) {
        const QString current = s.currentAlias();
        store::Cursor &c = s.open(QStringLiteral("schedule"),
            store::StoredRange {
                QStringLiteral("schedule_patient_dt"), {Tag.isEmpty() ? QVariant() : QVariant(Tag.toInt())}, {}, {}});
        c.setBuffering(store::Buffering::OptimisticTable);
        if (!current.isEmpty())
            s.select(current);
    }
    return s.cursor(QStringLiteral("schedule"));
}

void frmschedule::stepOpening()
{
    if (m_progress)
        m_progress->advance();
}

bool frmschedule::idleWorkLeft() const
{
    if (!session().isOpen(QStringLiteral("schedule")))
        return true;
    const int shown = activePage();
    return shown > 0 && ((shown > 1 && !pageBuilt(shown - 1)) || (shown < pageCount() && !pageBuilt(shown + 1)));
}

void frmschedule::scheduleIdleBuild()
{
    // While idle the board opens `schedule` and builds the pages next to the shown one, one step at a time,
    // so that stepping to them is quick; every other page waits until it is asked for.
    if (m_idleQueued || !idleWorkLeft())
        return;
    m_idleQueued = true;
    QTimer::singleShot(0, this, guarded(QStringLiteral("frmschedule.buildPage"), [this] {
        m_idleQueued = false;
        const int shown = activePage();
        if (!session().isOpen(QStringLiteral("schedule")))
            scheduleTable();
        else if (shown > 1 && !pageBuilt(shown - 1))
            buildPage(shown - 1);
        else if (shown < pageCount())
            buildPage(shown + 1);
        scheduleIdleBuild();
    }));
}

void frmschedule::placePanes(int number)
{
    Page &p = m_pages[number - 1];
    const int frameWidth = m_frame->width();
    const int pageHeight = m_frame->PageHeight();
    using G = Geometry;
    if (auto *dates = p.widget->findChild<QWidget *>(QStringLiteral("dates%1").arg(number), Qt::FindDirectChildrenOnly))
        dates->setGeometry(G::PaneLeft, 0, qMax(0, frameWidth - G::PaneLeft), G::HeaderHeight);
    if (auto *time = p.widget->findChild<QWidget *>(QStringLiteral("time%1").arg(number), Qt::FindDirectChildrenOnly))
        time->setGeometry(0, G::HeaderHeight, G::PaneLeft, qMax(0, pageHeight - G::HeaderHeight));
    if (p.grid)
        p.grid->setGeometry(
            G::PaneLeft, G::HeaderHeight, qMax(0, frameWidth - G::PaneLeft), qMax(0, pageHeight - G::HeaderHeight));
}

void frmschedule::resizeEvent(QResizeEvent *event)
{
    if (event)
        kurform::resizeEvent(event);
    m_frame->setGeometry(Geometry::FrameLeft, 0, qMax(0, width() - Geometry::FrameLeft), height());
    m_frame->relayout();
    m_legend->setGeometry(0, 0, Geometry::FrameLeft, height());
    for (int i = 1; i <= pageCount(); ++i)
        placePanes(i);
}

void frmschedule::focusGrid(int page)
{
    // The keyboard works on the active page's grid: it has the focus whenever no other part of the board
    // has it (when the board opens, and when the page that had it gives way to another).
    QWidget *focus = QApplication::focusWidget();
    const bool elsewhere = focus && isAncestorOf(focus) && focus->isVisible() && !qobject_cast<CountGrid *>(focus);
    if (pageBuilt(page) && !elsewhere)
        setka(page)->grid()->setFocus(Qt::OtherFocusReason);
}

} // namespace board
