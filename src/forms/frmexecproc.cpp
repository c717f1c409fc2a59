// frmexecproc: the controls and their bindings, the form's refresh with the toggle's two views, the carrying of a
// changed code over to the pair's timetable rows, lengths from start times, the copy of a version, the patients
// list with the export, and `isgraph` when the form goes.
#include "forms/frmexecproc.h"

#include "clinic/globals.h"
#include "clinic/isgraph.h"
#include "clinic/tables.h"
#include "clinic/timerules.h"
#include "forms/calendar.h"
#include "forms/datesource.h"
#include "forms/execprocbtns.h"
#include "forms/execprocdata.h"
#include "forms/execprocdelegate.h"
#include "forms/officestart.h"
#include "framework/cursortablemodel.h"
#include "framework/digitkeys.h"
#include "framework/errlog.h"
#include "framework/fieldbinding.h"
#include "framework/listwindow.h"
#include "framework/prompter.h"
#include "framework/recordgrid.h"
#include "reports/xlstable.h"
#include "store/datasession.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <memory>

namespace forms {

namespace {

using clinic::table::executors_procedures;

const QString kExecCode = QStringLiteral("execcode");
const QString kProcCode = QStringLiteral("proccode");
const QString kFromDate = QStringLiteral("fromdate");
const QString kAllVersions = QStringLiteral("Свежее время"); // the caption while all versions show
const QString kLatestVersion = QStringLiteral("Общее время"); // the caption while the latest version shows
const QString kAttention = QStringLiteral("Внимание!");

void wrongDate()
{
    framework::prompter().ask(QStringLiteral("Неверная дата. Введите ее как ДД.ММ.ГГГГ."), kAttention,
        framework::Buttons::Ok, framework::Icon::Warning);
}

// The grid's columns after the delete mark, in this order.
enum Column
{
    BeginColumn,
    LengthColumn,
    FromColumn
};

qint64 codeOf(const QVariant &value)
{
    return value.isNull() ? 0 : value.toLongLong();
}

QPushButton *button(QWidget *parent, const QString &name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

QComboBox *list(QWidget *parent, const QString &name)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(name);
    box->setMinimumWidth(320);
    return box;
}

framework::GridColumn column(const QString &field, const QString &header, int width)
{
    framework::GridColumn c;
    c.field = field;
    c.header = header;
    c.width = width;
    return c;
}

// The stored rows of one pair, through the index on the pair's codes; null codes give none.
store::StoredRange pairRange(const QVariant &execcode, const QVariant &proccode)
{
    return store::StoredRange {QStringLiteral("graphics_pair"), {execcode, proccode}, {}, {}};
}

void fill(QComboBox *box, const QList<execproc::Named> &names)
{
    box->clear();
    for (const execproc::Named &n : names)
        box->addItem(n.name, n.code);
}

} // namespace

frmexecproc::frmexecproc(QWidget *parent, const QDate &today)
    : kurform(QStringLiteral("frmexecproc"), parent), m_shownVersions(std::make_shared<QList<QDate>>())
{
    setCaption(QStringLiteral("Исполнители и процедуры"));
    declareTable(executors_procedures);
    // Only the current pair's timetable rows are loaded (none until the first pair is known): however many
    // versions the years have left, a move costs the rows of one pair.
    declareRangedTable(
        clinic::table::graphics, pairRange(QVariant(), QVariant()), clinic::table::graphics, clinic::tag::fdbt);
    declareRelation(executors_procedures, clinic::pairKeyOfRow(), clinic::table::graphics, clinic::tag::epind);
    clinic::globals().fromdate = today;

    Picbtns1 = new execprocbtns(this);
    cboExecutor = list(this, QStringLiteral("cboExecutor"));
    cboProcedure = list(this, QStringLiteral("cboProcedure"));
    grdGraphics = new framework::RecordGrid(this);
    grdGraphics->setObjectName(QStringLiteral("grdGraphics"));
    grdGraphics->setAccessibleName(QStringLiteral("Расписание приема"));
    cboExecutor->setAccessibleName(QStringLiteral("Исполнитель"));
    cboProcedure->setAccessibleName(QStringLiteral("Процедура"));
    grdGraphics->setMinimumSize(330, 260);
    txtNewDate = new QLineEdit(this);
    txtNewDate->setObjectName(QStringLiteral("txtNewDate"));
    txtNewDate->setInputMask(QStringLiteral("00.00.0000")); // digits optional: an emptied box is the empty date
    txtNewDate->setFixedWidth(110);
    framework::refuseNonDigits(txtNewDate, wrongDate);
    cmdCalendar = button(this, QStringLiteral("cmdCalendar"), QStringLiteral("Календарь..."));
    cmdCalendar->setAccessibleName(QStringLiteral("Календарь новой даты"));
    cmdCopy = button(this, QStringLiteral("cmdCopy"), QStringLiteral("Копировать расписание с выбранной датой"));
    cmdPatients = button(this, QStringLiteral("cmdPatients"), QStringLiteral("Пациенты"));
    cmdTime = button(this, QStringLiteral("cmdTime"), kAllVersions);

    auto *lblExecutor = new QLabel(QStringLiteral("Исполнитель"), this);
    lblExecutor->setBuddy(cboExecutor);
    auto *lblProcedure = new QLabel(QStringLiteral("Процедура"), this);
    lblProcedure->setBuddy(cboProcedure);
    auto *lblNewDate = new QLabel(QStringLiteral("Новая дата:"), this);
    lblNewDate->setBuddy(txtNewDate);

    auto *pair = new QGridLayout;
    pair->setHorizontalSpacing(10);
    pair->addWidget(lblExecutor, 0, 0);
    pair->addWidget(cboExecutor, 0, 1, Qt::AlignLeft);
    pair->addWidget(lblProcedure, 1, 0);
    pair->addWidget(cboProcedure, 1, 1, Qt::AlignLeft);
    pair->setColumnStretch(1, 1);

    auto *date = new QHBoxLayout;
    date->addWidget(lblNewDate);
    date->addWidget(txtNewDate);
    date->addWidget(cmdCalendar);
    date->addStretch();
    auto *side = new QVBoxLayout;
    side->addLayout(date);
    side->addSpacing(12);
    side->addWidget(cmdCopy);
    side->addWidget(cmdPatients);
    side->addWidget(cmdTime);
    side->addStretch();

    auto *body = new QHBoxLayout;
    body->addWidget(grdGraphics, 1);
    body->addSpacing(10);
    body->addLayout(side);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Picbtns1);
    layout->addSpacing(6);
    layout->addLayout(pair);
    layout->addSpacing(6);
    layout->addLayout(body, 1);

    connect(txtNewDate, &QLineEdit::editingFinished, this,
        framework::guarded(QStringLiteral("frmexecproc.txtNewDate.LostFocus"), this, &frmexecproc::writeNewDate));
    connect(cmdCalendar, &QPushButton::clicked, this,
        framework::guarded(QStringLiteral("frmexecproc.cmdCalendar.Click"), this, &frmexecproc::pickDate));
    connect(cmdCopy, &QPushButton::clicked, this,
        framework::guarded(QStringLiteral("frmexecproc.cmdCopy.Click"), this, &frmexecproc::copyVersion));
    connect(cmdPatients, &QPushButton::clicked, this,
        framework::guarded(QStringLiteral("frmexecproc.cmdPatients.Click"), this, &frmexecproc::showPatients));
    connect(cmdTime, &QPushButton::clicked, this,
        framework::guarded(QStringLiteral("frmexecproc.cmdTime.Click"), this, &frmexecproc::toggleView));
    resize(800, 520);
}

frmexecproc::~frmexecproc()
{
    // The form base hides the form after this destructor, and the box that has the focus then reports that it was
    // left: its handler must not run on what is gone.
    txtNewDate->disconnect(this);
    // What is stored decides, whatever this form leaves unsaved; a failing read leaves the board's pad unavailable.
    clinic::Globals &g = clinic::globals();
    try {
        g.isgraph = clinic::computeIsgraph(session());
    } catch (const store::Error &e) {
        g.isgraph = false;
        framework::handleError(e);
    } catch (...) {
        g.isgraph = false;
    }
}

store::Cursor &frmexecproc::pairs() const
{
    return session().cursor(executors_procedures);
}

store::Cursor &frmexecproc::graphics() const
{
    return session().cursor(clinic::table::graphics);
}

bool frmexecproc::isEditing() const
{
    return Picbtns1->EditMode;
}

void frmexecproc::Load()
{
    kurform::Load();
    store::Cursor &pair = pairs();
    // The pair's code before a choice is taken first; the binding then writes the new one; then it is carried over.
    connect(cboExecutor, &QComboBox::activated, this, [this] { m_codeBefore = pairs().value(kExecCode); });
    connect(cboProcedure, &QComboBox::activated, this, [this] { m_codeBefore = pairs().value(kProcCode); });
    m_executorBinding = framework::FieldBinding::codeList(cboExecutor, pair, kExecCode, {});
    m_procedureBinding = framework::FieldBinding::codeList(cboProcedure, pair, kProcCode, {});
    fillLists();
    connect(cboExecutor, &QComboBox::activated, this,
        framework::guarded(QStringLiteral("frmexecproc.cboExecutor.InteractiveChange"),
            [this] { codeChosen(kExecCode, m_codeBefore); }));
    connect(cboProcedure, &QComboBox::activated, this,
        framework::guarded(QStringLiteral("frmexecproc.cboProcedure.InteractiveChange"),
            [this] { codeChosen(kProcCode, m_codeBefore); }));

    grdGraphics->bind(graphics(),
        {column(QStringLiteral("begintime"), QStringLiteral("Начало"), 80),
            column(QStringLiteral("length"), QStringLiteral("Время (мин)"), 100),
            column(kFromDate, QStringLiteral("С даты"), 100)});
    grdGraphics->horizontalHeader()->setStretchLastSection(true);
    const std::pair<int, TimetableDelegate::Kind> kinds[] = {{BeginColumn, TimetableDelegate::Kind::SlotTime},
        {LengthColumn, TimetableDelegate::Kind::Minutes}, {FromColumn, TimetableDelegate::Kind::Day}};
    for (const auto &[gridColumn, kind] : kinds) {
        auto *delegate = new TimetableDelegate(kind, grdGraphics);
        grdGraphics->setItemDelegateForColumn(framework::CursorTableModel::viewColumn(gridColumn), delegate);
        m_delegates.append(delegate);
    }
    // A "Начало" cell is left when its editor closes; a cell only passed over with the keys or the mouse was never
    // entered, and changes no length. Run once the grid has done with the editor.
    connect(
        m_delegates.at(BeginColumn), &TimetableDelegate::editorLeft, this,
        [this](int row) {
            framework::runGuarded(QStringLiteral("frmexecproc.grdGraphics.begintime.LostFocus"),
                [&] { beginTimeLeft(grdGraphics->cursorModel()->ordinalAt(row)); });
        },
        Qt::QueuedConnection);

    session().select(executors_procedures);
    Picbtns1->Init();
    Refresh();
}

void frmexecproc::fillLists()
{
    fill(cboExecutor, execproc::namesOf(session(), clinic::table::executors));
    fill(cboProcedure, execproc::namesOf(session(), clinic::table::procedures));
    if (m_executorBinding)
        m_executorBinding->refresh();
    if (m_procedureBinding)
        m_procedureBinding->refresh();
}

// ---- refresh -------------------------------------------------------------------------------------------------

void frmexecproc::Refresh()
{
    store::DataSession &s = session();
    const QString selected = s.currentAlias();
    store::Cursor &pair = pairs();
    store::Cursor &rows = graphics();

    // 1. The controls show the current values; the lists show the registers as they are stored now.
    if (!isEditing()) {
        followPair();
        fillLists();
    }
    showNewDate();

    // 2. The latest saved version of the pair.
    QDate latest;
    if (pair.visibleOrdinal() >= 0)
        latest = execproc::latestSavedVersion(s, codeOf(pair.value(kExecCode)), codeOf(pair.value(kProcCode)));
    tagfromdate = clinic::dateText(latest);

    // 3. The view, only outside edit mode: while editing the grid keeps the one it had.
    if (!isEditing()) {
        *m_shownVersions = {latest};
        applyView();
        rows.goBottom();
    }

    // 4.
    if (!selected.isEmpty() && s.isOpen(selected))
        s.select(selected);
}

void frmexecproc::followPair()
{
    // While editing the loaded rows hold the pending changes; the range moves only outside edit mode. A pair added
    // and not yet saved has no stored rows.
    store::Cursor &pair = pairs();
    QVariantList codes {QVariant(), QVariant()};
    if (pair.visibleOrdinal() >= 0 && pair.rowState() != store::RowState::Appended)
        codes = {codeOf(pair.value(kExecCode)), codeOf(pair.value(kProcCode))};
    store::Cursor &rows = graphics();
    const std::optional<store::StoredRange> &loaded = rows.storedRange();
    if (loaded && loaded->equal == codes)
        return;
    rows.setStoredRange(pairRange(codes.at(0), codes.at(1)));
}

void frmexecproc::applyView()
{
    store::Cursor &rows = graphics();
    if (cmdTime->text() != kLatestVersion) {
        rows.setFilter({});
        return;
    }
    const std::shared_ptr<const QList<QDate>> shown = m_shownVersions;
    rows.setFilter([shown](const store::RowView &row) { return shown->contains(row.value(kFromDate).toDate()); });
}

void frmexecproc::showVersion(const QDate &fromdate)
{
    if (m_shownVersions->contains(fromdate))
        return;
    m_shownVersions->append(fromdate);
    applyView();
}

void frmexecproc::showNewDate()
{
    const QString text = clinic::dateText(clinic::globals().fromdate);
    if (txtNewDate->text() != text && !(text.isEmpty() && DateSource::parseDate(txtNewDate->text()).isNull()))
        txtNewDate->setText(text);
}

void frmexecproc::writeNewDate()
{
    if (txtNewDate->isReadOnly())
        return;
    const QString text = txtNewDate->text();
    QDate &fromdate = clinic::globals().fromdate;
    if (!text.contains(QRegularExpression(QStringLiteral("\\d")))) {
        fromdate = QDate();
        return;
    }
    const QDate typed = DateSource::parseDate(text);
    if (typed.isValid()) {
        fromdate = typed;
        return;
    }
    // Not a day: the working date stays, and the box shows it again.
    txtNewDate->setText(clinic::dateText(fromdate));
    wrongDate();
}

// ---- buttons -------------------------------------------------------------------------------------------------

void frmexecproc::toggleView()
{
    if (isEditing())
        return;
    cmdTime->setText(cmdTime->text() == kAllVersions ? kLatestVersion : kAllVersions);
    Refresh();
}

void frmexecproc::pickDate()
{
    if (isEditing())
        return;
    // What the box holds is the working date first; a box that holds no day shows the working date again.
    writeNewDate();
    if (!clinic::globals().fromdate.isValid())
        return;
    const Binding<QDate> fromdate = Binding<QDate>::variable(clinic::globals().fromdate);
    calendar dialog {DateSource(fromdate), this};
    dialog.myd_var = fromdate;
    dialog.openFrom(this);
    Refresh();
}

void frmexecproc::copyVersion()
{
    store::Cursor &rows = graphics();
    if (isEditing() || rows.visibleOrdinal() < 0)
        return;
    const QDate to = clinic::globals().fromdate;
    if (!to.isValid()) {
        framework::prompter().ask(QStringLiteral("Введите новую дату."), kAttention);
        return;
    }
    if (framework::prompter().ask(QStringLiteral("Вы уверены?"), kAttention, framework::Buttons::OkCancel)
        != framework::Answer::Ok)
        return;
    store::DataSession &s = session();
    const QString selected = s.currentAlias();
    const QDate version = rows.value(kFromDate).toDate();
    const qint64 execcode = codeOf(pairs().value(kExecCode));
    const qint64 proccode = codeOf(pairs().value(kProcCode));
    for (const clinic::TimetableRow &row : execproc::savedVersion(s, execcode, proccode, version)) {
        rows.append();
        rows.setValue(kExecCode, execcode);
        rows.setValue(kProcCode, proccode);
        rows.setValue(QStringLiteral("begintime"), row.begintime);
        rows.setValue(QStringLiteral("length"), row.length);
        rows.setValue(kFromDate, to);
    }
    // The version is stored whole or not at all.
    store::Transaction transaction(s);
    store::Result done = transaction.result();
    if (done)
        done = rows.commit(store::Overwrite::No);
    if (done)
        done = transaction.end();
    if (!done) {
        transaction.rollback();
        rows.revert();
    }
    if (s.isOpen(selected))
        s.select(selected);
    Refresh();
}

void frmexecproc::showPatients()
{
    if (isEditing())
        return;
    store::DataSession &s = session();
    const QString selected = s.currentAlias();
    if (pairs().visibleOrdinal() < 0)
        return;
    const qint64 execcode = codeOf(pairs().value(kExecCode));
    const qint64 proccode = codeOf(pairs().value(kProcCode));
    const clinic::Globals &g = clinic::globals();
    const QList<execproc::Booking> bookings = execproc::pairBookings(s, execcode, proccode, g.statdate0, g.statdate1);
    {
        framework::GridColumn name = column(QStringLiteral("name"), QStringLiteral("ФИО пациента"), 320);
        framework::GridColumn at = column(QStringLiteral("dt"), QStringLiteral("Время процедуры"), 160);
        name.readOnly = at.readOnly = true;
        framework::ListWindow::browse(
            execproc::patientsList(s, bookings), {name, at}, QStringLiteral("Пациенты"), this);
        s.close(QStringLiteral("curpatients"));
        s.select(selected);
    }
    const QList<clinic::TimetableRow> timetable = execproc::savedTimetable(s, execcode, proccode);
    if (!clinic::versionInForce(timetable, g.statdate1).isValid()) {
        // Nothing to lay the bookings on: no workbook, and the person is told why.
        framework::prompter().ask(
            QStringLiteral("Нет расписания, действующего на %1.").arg(clinic::dateText(g.statdate1)), kAttention);
        return;
    }
    execproc::bookedSlots(s, bookings, execproc::exportSlots(timetable, g.statdate1), g.statdate0, g.statdate1);
    store::Cursor &table = execproc::bookedTimetable(s);
    // The table selected before is selected again, also when the spreadsheet application fails.
    s.select(selected);
    if (!officeReady(QStringLiteral("Для выгрузки в таблицу"), QStringLiteral("xlstable")))
        return;
    const OfficeStartProgress progress;
    reports::xlstable(table);
}

// ---- editing -------------------------------------------------------------------------------------------------

void frmexecproc::codeChosen(const QString &field, const QVariant &before)
{
    store::Cursor &pair = pairs();
    store::Cursor &rows = graphics();
    const qint64 from = codeOf(before);
    const qint64 to = codeOf(pair.value(field));
    const bool carried = from != to && pair.rowState() != store::RowState::Appended;
    const QString other = field == kExecCode ? kProcCode : kExecCode;
    const qint64 otherCode = codeOf(pair.value(other));
    const int current = rows.visibleOrdinal() >= 0 ? rows.recNo() : 0;
    if (carried) {
        // Every row of the pair, whatever the view and the pair key that the grid follows.
        rows.setFilter({});
        rows.setKeyRange(clinic::tag::epind, std::nullopt);
        const int fieldIndex = rows.fieldIndex(field);
        const int otherIndex = rows.fieldIndex(other);
        QList<int> moved;
        for (int i = 0; i < rows.recordCount(); ++i) {
            if (codeOf(rows.valueAt(i, fieldIndex)) == from && codeOf(rows.valueAt(i, otherIndex)) == otherCode)
                moved.append(rows.recNoAt(i));
        }
        for (int recNo : std::as_const(moved)) {
            rows.goToRecord(recNo);
            rows.setValue(fieldIndex, to);
        }
    }
    // The grid follows the pair under its new key, in the view it had.
    applyView();
    const qint64 execcode = codeOf(pair.value(kExecCode));
    const qint64 proccode = codeOf(pair.value(kProcCode));
    rows.setKeyRange(clinic::tag::epind, clinic::pairKey(execcode, proccode));
    rows.goTop();
    if (current > 0) {
        try {
            rows.goToRecord(current);
        } catch (const store::Error &) {
            rows.goBottom(); // it belonged to no row of the pair any more
        }
    }
    Refresh();
}

void frmexecproc::beginTimeLeft(int ordinal)
{
    if (!isEditing())
        return;
    store::Cursor &rows = graphics();
    if (ordinal <= 0 || ordinal >= rows.recordCount())
        return;
    const int execField = rows.fieldIndex(kExecCode);
    const int procField = rows.fieldIndex(kProcCode);
    const int beginField = rows.fieldIndex(QStringLiteral("begintime"));
    const int fromField = rows.fieldIndex(kFromDate);
    const int previous = ordinal - 1;
    const bool sameVersion = codeOf(rows.valueAt(previous, execField)) == codeOf(rows.valueAt(ordinal, execField))
        && codeOf(rows.valueAt(previous, procField)) == codeOf(rows.valueAt(ordinal, procField))
        && rows.valueAt(previous, fromField).toDate() == rows.valueAt(ordinal, fromField).toDate();
    if (!sameVersion)
        return;
    const std::optional<int> minutes = clinic::minutesBetween(
        rows.valueAt(previous, beginField).toString(), rows.valueAt(ordinal, beginField).toString());
    // A start that is not after the previous one gives no length: a session never lasts no time or less. Written
    // through the grid, which then redraws the one cell and keeps its current cell.
    if (minutes && *minutes > 0) {
        framework::CursorTableModel *model = grdGraphics->cursorModel();
        model->setData(
            model->index(model->rowOfOrdinal(previous), framework::CursorTableModel::viewColumn(LengthColumn)),
            *minutes, Qt::EditRole);
    }
    Refresh();
}

void frmexecproc::finishGridEditing()
{
    for (TimetableDelegate *delegate : std::as_const(m_delegates))
        delegate->finishEditing();
}

void frmexecproc::focusBeginTime()
{
    const int row = grdGraphics->cursorModel()->rowOfOrdinal(graphics().visibleOrdinal());
    grdGraphics->setFocus();
    if (row >= 0)
        grdGraphics->setCurrentIndex(
            grdGraphics->model()->index(row, framework::CursorTableModel::viewColumn(BeginColumn)));
}

bool frmexecproc::pairCanBeSaved()
{
    store::Cursor &pair = pairs();
    if (pair.visibleOrdinal() < 0)
        return true;
    const store::RowState state = pair.rowState();
    if (state != store::RowState::Appended && state != store::RowState::Changed)
        return true;
    const qint64 execcode = codeOf(pair.value(kExecCode));
    const qint64 proccode = codeOf(pair.value(kProcCode));
    if (execcode == 0 || proccode == 0) {
        framework::prompter().ask(QStringLiteral("Выберите исполнителя и процедуру."), kAttention);
        return false;
    }
    const bool sameAsRead = state == store::RowState::Changed && codeOf(pair.oldValue(kExecCode)) == execcode
        && codeOf(pair.oldValue(kProcCode)) == proccode;
    if (!sameAsRead && execproc::pairStored(session(), execcode, proccode)) {
        framework::prompter().ask(QStringLiteral("Этот исполнитель уже дает эту процедуру."), kAttention);
        return false;
    }
    return true;
}

} // namespace forms
