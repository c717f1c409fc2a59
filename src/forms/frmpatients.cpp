// The patients form: layout, bindings, the prescriptions grid with its lists and spinner, the frequency rule,
// the calendars and the four buttons.
#include "forms/frmpatients.h"

#include "board/historywindow.h"
#include "board/prelude.h"
#include "board/registration.h"
#include "clinic/collation.h"
#include "clinic/globals.h"
#include "clinic/tables.h"
#include "forms/codelistdelegate.h"
#include "forms/frmgrdprc.h"
#include "forms/frmpatdoct.h"
#include "forms/patientbtns.h"
#include "forms/patientwindow.h"
#include "forms/spinnerdelegate.h"
#include "forms/timecalendar.h"
#include "framework/cursortablemodel.h"
#include "framework/errlog.h"
#include "framework/fieldbinding.h"
#include "framework/recordgrid.h"
#include "store/datasession.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTime>
#include <QVBoxLayout>

#include <algorithm>

namespace forms {

using framework::GridColumn;

namespace {

// These words are both what the user reads and what the fields store, so a changed spelling would
// no longer match the rows already written. `kAny` does duty in two fields: as a voucher type in
// `newPatient()` and as a frequency in the grid's list.
const QString kSocial = QStringLiteral("социальная");
const QString kCommercial = QStringLiteral("коммерческая");
const QString kAny = QStringLiteral("неважно");
const QString kEveryOtherDay = QStringLiteral("через день");
// The register of procedures is read through this alias; it is no part of the form's data set.
const QString kProcedures = QStringLiteral("curprocedures");
const QString kCodeOrder = QStringLiteral("code");

QLabel *label(QWidget *parent, const QString &text, QWidget *buddy)
{
    auto *l = new QLabel(text, parent);
    l->setBuddy(buddy);
    return l;
}

QLineEdit *lineEdit(QWidget *parent, const char *name)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

QPushButton *button(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// A voucher type compared with a list value as far as the list value reaches, the filling blanks ignored.
bool isType(const QString &stored, const QString &listValue)
{
    // The order of the operands matters: a stored "социальная" followed by blanks starts with the
    // list value, while the list value does not start with the padded text. An empty stored type
    // matches none of the constants.
    return stored.startsWith(listValue);
}

} // namespace

// The base is constructed first because the window is built over `session()`. The constructor
// declares the tables and lays out the controls; the fields and the grid are bound to rows later,
// in `Load()`.
frmpatients::frmpatients(QWidget *parent, int windowRows)
    : kurform(QStringLiteral("frmpatients"), parent), m_window(std::make_unique<PatientWindow>(session(), windowRows))
{
    setCaption(QStringLiteral("Пациенты"));
    // Only a stretch of the guests is read at a time, the first one as the form opens (openDataSet()); the
    // toolbar's moves read the others.
    declareRangedTable(clinic::table::patients, PatientWindow::noPatients(), clinic::table::patients);
    // The prescriptions start from an empty range as well, so that neither table is read whole
    // before the window loads its first stretch.
    declareRangedTable(
        clinic::table::patients_procedures, PatientWindow::noPrescriptions(), clinic::table::patients_procedures);
    // The relation ties `patcode` of the prescriptions to `code` of the current patient, which is
    // why the grid needs no filter of its own when the toolbar moves to another guest.
    declareRelation(
        clinic::table::patients, QStringLiteral("code"), clinic::table::patients_procedures, clinic::tag::patcode);

    Picbtns1 = new patientbtns(this);
    txtCode = lineEdit(this, "txtCode");
    // The code identifies the guest in the prescriptions and in every window the buttons open, so
    // it is shown but cannot be typed over.
    txtCode->setEnabled(false);
    txtCode->setFixedWidth(100);
    txtName = lineEdit(this, "txtName");
    txtName->setMinimumWidth(380);
    txtBegintime = lineEdit(this, "txtBegintime");
    txtEndtime = lineEdit(this, "txtEndtime");
    for (QLineEdit *box : {txtBegintime, txtEndtime})
        box->setFixedWidth(170);
    cmdBeginCalendar = button(this, "cmdBeginCalendar", QStringLiteral("Календарь..."));
    cmdEndCalendar = button(this, "cmdEndCalendar", QStringLiteral("Календарь..."));
    // The two calendars are told apart by the box each fills.
    cmdBeginCalendar->setAccessibleName(QStringLiteral("Календарь начала путевки"));
    cmdEndCalendar->setAccessibleName(QStringLiteral("Календарь конца путевки"));
    cboPasstype = new QComboBox(this);
    cboPasstype->setObjectName(QStringLiteral("cboPasstype"));
    cboPasstype->setAccessibleName(QStringLiteral("Тип путевки"));
    cboPasstype->setMinimumWidth(170);

    grdProcedures = new framework::RecordGrid(this);
    grdProcedures->setObjectName(QStringLiteral("grdProcedures"));
    grdProcedures->setAccessibleName(QStringLiteral("Назначенные процедуры"));
    grdProcedures->horizontalHeader()->setStretchLastSection(true);
    grdProcedures->setMinimumHeight(180);

    cmdSchedule = button(this, "cmdSchedule", QStringLiteral("Расписание процедур"));
    cmdPatientSchedule = button(this, "cmdPatientSchedule", QStringLiteral("Расписание для пациента"));
    cmdLoad = button(this, "cmdLoad", QStringLiteral("Загруженность исполнителей"));
    cmdDoctors = button(this, "cmdDoctors", QStringLiteral("Доктора"));
    cmdHistory = button(this, "cmdHistory", QStringLiteral("История"));
    cmdHistory->setAccessibleName(QStringLiteral("История изменений пациента"));

    auto *fields = new QGridLayout;
    fields->setHorizontalSpacing(10);
    fields->addWidget(label(this, QStringLiteral("Код"), txtCode), 0, 0);
    fields->addWidget(txtCode, 0, 1, Qt::AlignLeft);
    fields->addWidget(label(this, QStringLiteral("Ф.И.О."), txtName), 1, 0);
    fields->addWidget(txtName, 1, 1, 1, 2);
    fields->addWidget(label(this, QStringLiteral("Начало путевки"), txtBegintime), 2, 0);
    fields->addWidget(txtBegintime, 2, 1, Qt::AlignLeft);
    fields->addWidget(cmdBeginCalendar, 2, 2, Qt::AlignLeft);
    fields->addWidget(label(this, QStringLiteral("Конец путевки"), txtEndtime), 3, 0);
    fields->addWidget(txtEndtime, 3, 1, Qt::AlignLeft);
    fields->addWidget(cmdEndCalendar, 3, 2, Qt::AlignLeft);
    fields->addWidget(label(this, QStringLiteral("Тип путевки"), cboPasstype), 4, 0);
    fields->addWidget(cboPasstype, 4, 1, Qt::AlignLeft);
    fields->setColumnStretch(2, 1);

    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {cmdSchedule, cmdPatientSchedule, cmdLoad, cmdDoctors, cmdHistory})
        buttons->addWidget(b);
    buttons->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Picbtns1);
    layout->addSpacing(6);
    layout->addLayout(fields);
    layout->addSpacing(6);
    // The grid alone has a stretch factor among the form's rows, so the height gained by enlarging
    // the window goes to the prescriptions.
    layout->addWidget(grdProcedures, 1);
    layout->addLayout(buttons);
    resize(720, 520);

    // The record's fields in the order they are read, each calendar after its box; then the prescriptions
    // (one stop: the arrows move between the cells), then the form's buttons; the toolbar comes last.
    QWidget *order[] = {txtName, txtBegintime, cmdBeginCalendar, txtEndtime, cmdEndCalendar, cboPasstype, grdProcedures,
        cmdSchedule, cmdPatientSchedule, cmdLoad, cmdDoctors, cmdHistory};
    // Each call links one neighbour to the next, so the loop stops one short of the end: 12
    // controls give 11 links, the last one from `order[10]` to `order[11]`. A control added to the
    // form has to be put into the array to get its place in the chain.
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        QWidget::setTabOrder(order[i], order[i + 1]);

    connect(cmdSchedule, &QPushButton::clicked, this,
        framework::guarded(QStringLiteral("frmpatients.cmdSchedule.Click"), this, &frmpatients::cmdSchedule_Click));
    connect(cmdPatientSchedule, &QPushButton::clicked, this,
        framework::guarded(
            QStringLiteral("frmpatients.cmdPatientSchedule.Click"), this, &frmpatients::cmdPatientSchedule_Click));
    connect(cmdLoad, &QPushButton::clicked, this,
        framework::guarded(QStringLiteral("frmpatients.cmdLoad.Click"), this, &frmpatients::cmdLoad_Click));
    connect(cmdDoctors, &QPushButton::clicked, this,
        framework::guarded(QStringLiteral("frmpatients.cmdDoctors.Click"), this, &frmpatients::cmdDoctors_Click));
    connect(cmdHistory, &QPushButton::clicked, this,
        framework::guarded(QStringLiteral("frmpatients.cmdHistory.Click"), this, &frmpatients::cmdHistory_Click));
    connect(cmdBeginCalendar, &QPushButton::clicked, this,
        framework::guarded(
            QStringLiteral("frmpatients.cmdBeginCalendar.Click"), this, &frmpatients::cmdBeginCalendar_Click));
    connect(cmdEndCalendar, &QPushButton::clicked, this,
        framework::guarded(
            QStringLiteral("frmpatients.cmdEndCalendar.Click"), this, &frmpatients::cmdEndCalendar_Click));
}

// `m_window` is destroyed right after this body, but the toolbar is a child widget and lives until
// the base destructor deletes the children. Without the reset it would hold a dangling pointer in
// between. The destructor is defined here, where `PatientWindow` is a complete type, as the
// `unique_ptr` requires.
frmpatients::~frmpatients()
{
    // The toolbar forgets the window before it goes.
    Picbtns1->setWindow(nullptr);
}

void frmpatients::openDataSet()
{
    // The stretches follow the codes: a guest's place is the same whichever way the stretch was reached.
    store::Cursor &p = patients();
    // The tag has to exist before it can be made the order, and the order has to be set before the
    // first stretch is loaded.
    p.addTag(store::Tag::onField(kCodeOrder, QStringLiteral("code")));
    p.setOrder(kCodeOrder);
    m_window->loadFirst();
}

store::Cursor &frmpatients::patients() const
{
    return session().cursor(clinic::table::patients);
}

store::Cursor &frmpatients::prescriptions() const
{
    return session().cursor(clinic::table::patients_procedures);
}

// The steps depend on their order: the base loads first, then the controls are bound to the
// cursors, and the toolbar is started last, when the patients are the selected table and it has
// its window.
void frmpatients::Load()
{
    kurform::Load();
    store::Cursor &p = patients();
    framework::FieldBinding::text(txtCode, p, QStringLiteral("code"));
    framework::FieldBinding::text(txtName, p, QStringLiteral("name"));
    framework::FieldBinding::text(txtBegintime, p, QStringLiteral("begintime"));
    framework::FieldBinding::text(txtEndtime, p, QStringLiteral("endtime"));
    // Shown text and stored value are the same here. `kAny` is left out of the list, so a new
    // guest's type is a value the user can replace but cannot choose again.
    framework::FieldBinding::codeList(
        cboPasstype, p, QStringLiteral("passtype"), {{kSocial, kSocial}, {kCommercial, kCommercial}});

    // The register of procedures, read as stored now whenever its names are wanted.
    session().open(clinic::table::procedures, kProcedures);

    // The delegates below are attached by position in this list: 0 is the procedure, 1 the count,
    // 2 the frequency. Moving a column means changing the `viewColumn()` numbers too.
    grdProcedures->bind(prescriptions(),
        {GridColumn::of(QStringLiteral("proccode"), QStringLiteral("Процедура"), 240),
            GridColumn::of(QStringLiteral("proccount"), QStringLiteral("Количество"), 100),
            GridColumn::of(QStringLiteral("frequency"), QStringLiteral("Частота"))});
    // The list is given as a function, not as ready items, so that it can be read afresh. The same
    // call refills `m_procedureFrequency`, which `procedurePicked()` relies on.
    m_procedureList = new CodeListDelegate([this] { return procedureNames(); }, grdProcedures);
    // The signal brings a row of the view; the model turns it into the cursor's ordinal, the form
    // in which `procedurePicked()` reads and writes the row.
    connect(m_procedureList, &CodeListDelegate::picked, this, [this](const QModelIndex &index) {
        framework::runGuarded(QStringLiteral("frmpatients.grdProcedures.proccode.Valid"),
            [&] { procedurePicked(grdProcedures->cursorModel()->ordinalAt(index.row())); });
    });
    grdProcedures->setItemDelegateForColumn(framework::CursorTableModel::viewColumn(0), m_procedureList);
    grdProcedures->setItemDelegateForColumn(
        framework::CursorTableModel::viewColumn(1), new SpinnerDelegate(0, 20, grdProcedures));
    // Unlike the procedures, these items are fixed, and the text itself is stored. "неважно" may
    // be chosen here, though not as a voucher type.
    grdProcedures->setItemDelegateForColumn(framework::CursorTableModel::viewColumn(2),
        new CodeListDelegate(
            [] {
                return CodeListDelegate::Items {{QStringLiteral("каждый день"), QStringLiteral("каждый день")},
                    {kEveryOtherDay, kEveryOtherDay}, {kAny, kAny}};
            },
            grdProcedures));

    // The board can be opened only when every executor's procedure has a timetable as the form opens.
    cmdSchedule->setVisible(clinic::globals().isgraph);

    // Selecting the patients makes them the current table again after the procedures were opened
    // and the grid was bound. The window is handed over before `Init()`, so the toolbar has it
    // from the start.
    session().select(clinic::table::patients);
    Picbtns1->setWindow(m_window.get());
    Picbtns1->Init();
}

// Builds the list and, in the same pass, the map from code to usual frequency. The map is emptied
// first, so a procedure gone from the register leaves no entry behind; if a code occurs twice, the
// later row's frequency stands.
QList<QPair<QString, QVariant>> frmpatients::procedureNames()
{
    store::Cursor &c = session().cursor(kProcedures);
    c.refresh();
    const int code = c.fieldIndex(QStringLiteral("code"));
    const int name = c.fieldIndex(QStringLiteral("name"));
    const int frequency = c.fieldIndex(QStringLiteral("frequency"));
    QList<QPair<QString, QVariant>> items;
    m_procedureFrequency.clear();
    for (const QVariantList &row : c.visibleRows()) {
        // The name is trimmed for display and for sorting, while the code goes in as the value to
        // be stored.
        items.append({row.at(name).toString().trimmed(), row.at(code)});
        m_procedureFrequency.insert(row.at(code).toInt(), row.at(frequency).toString());
    }
    // Names are compared by the collator for Russian, not by character codes. The sort is stable,
    // so procedures with equal names keep the cursor's order.
    const QCollator &names = clinic::russianNames();
    std::stable_sort(items.begin(), items.end(),
        [&names](const auto &a, const auto &b) { return names.compare(a.first, b.first) < 0; });
    return items;
}

// The table is checked for being open before its cursor is asked for, so this may be called when
// there is no data set. The callers test the optional, not the number: a code of 0 would still
// count as a patient.
std::optional<int> frmpatients::currentPatient() const
{
    if (!session().isOpen(clinic::table::patients))
        return std::nullopt;
    store::Cursor &p = patients();
    if (p.visibleOrdinal() < 0)
        return std::nullopt;
    return p.value(QStringLiteral("code")).toInt();
}

QList<framework::GridColumn> frmpatients::listColumns() const
{
    return {GridColumn::of(QStringLiteral("code"), QStringLiteral("Код"), 80, true),
        GridColumn::of(QStringLiteral("name"), QStringLiteral("ФИО пациента"), 300, true),
        GridColumn::of(QStringLiteral("endtime"), QStringLiteral("Путевка до"), -1, true)};
}

// Expects the added row to be the current one. The voucher covers a single day, 1439 minutes from
// its start to its end, and since the end is filled in, both calendars can be opened at once. With
// `kAny` as the type, picked procedures take their usual frequency.
void frmpatients::newPatient()
{
    store::Cursor &p = patients();
    const QDate today = clinic::globals().today;
    // Written into the row, from which the bound controls show them at once.
    p.setValue(QStringLiteral("begintime"), QDateTime(today, QTime(0, 0, 0)));
    p.setValue(QStringLiteral("endtime"), QDateTime(today, QTime(23, 59, 0)));
    p.setValue(QStringLiteral("passtype"), kAny);
}

// Runs after a procedure is picked in the grid. Outside editing, or with no row behind the view's
// index, the prescription is left alone.
void frmpatients::procedurePicked(int ordinal)
{
    if (!Picbtns1->EditMode || ordinal < 0)
        return;
    store::Cursor &rows = prescriptions();
    const QString type = patients().value(QStringLiteral("passtype")).toString();
    const int proccode = rows.valueAt(ordinal, rows.fieldIndex(QStringLiteral("proccode"))).toInt();
    QString frequency;
    // Take a procedure whose usual frequency is "каждый день": a commercial or "неважно" voucher
    // gets "каждый день", a social one gets "через день" whatever the register says. Any other
    // type leaves the frequency as it was. A code absent from the map gives an empty string, which
    // is written too.
    if (isType(type, kCommercial) || isType(type, kAny))
        frequency = m_procedureFrequency.value(proccode);
    else if (isType(type, kSocial))
        frequency = kEveryOtherDay;
    else
        return;
    // Written by ordinal, so the frequency lands in the row whose procedure was picked, without
    // relying on which row is current.
    rows.setValueAt(ordinal, rows.fieldIndex(QStringLiteral("frequency")), frequency);
    update();
}

// ---- the buttons -----------------------------------------------------------------------------------------

void frmpatients::cmdSchedule_Click()
{
    // The other buttons below follow the same pattern: during editing, or with no current patient,
    // the click does nothing.
    const std::optional<int> code = currentPatient();
    if (Picbtns1->EditMode || !code)
        return;
    board::openSchedule(*code);
}

void frmpatients::cmdPatientSchedule_Click()
{
    const std::optional<int> code = currentPatient();
    if (Picbtns1->EditMode || !code)
        return;
    frmgrdprc::open(*code);
}

void frmpatients::cmdLoad_Click()
{
    const std::optional<int> code = currentPatient();
    if (Picbtns1->EditMode || !code)
        return;
    board::prelude(session(), *code, this);
}

void frmpatients::cmdDoctors_Click()
{
    const std::optional<int> code = currentPatient();
    if (Picbtns1->EditMode || !code)
        return;
    frmpatdoct::open(*code, this);
}

void frmpatients::cmdHistory_Click()
{
    const std::optional<int> code = currentPatient();
    if (Picbtns1->EditMode || !code)
        return;
    // The history takes the database itself, not the form's cursors, along with the code of the
    // guest.
    board::showPatientHistory(session().database(), *code, this);
}

void frmpatients::cmdBeginCalendar_Click()
{
    openCalendar(QStringLiteral("begintime"), QTime(0, 0, 0));
}

// The end starts from 23:59 and the beginning from midnight, the same times `newPatient()` writes,
// so that the first and last days count in full.
void frmpatients::cmdEndCalendar_Click()
{
    openCalendar(QStringLiteral("endtime"), QTime(23, 59, 0));
}

// Shared by both calendars; the field name decides which end of the voucher is filled. A click
// outside editing or without a current patient is ignored, so the dialog cannot change a row that
// is merely being viewed.
void frmpatients::openCalendar(const QString &field, const QTime &start)
{
    if (!Picbtns1->EditMode || !currentPatient())
        return;
    store::Cursor &p = patients();
    // Both calendars wait for the voucher's end.
    if (!p.value(QStringLiteral("endtime")).toDateTime().isValid())
        return;
    // The dialog starts at today's date with the given time, not at the value already in the row.
    timecalendar dialog(Binding<QDateTime>::value(QDateTime(clinic::globals().today, start)), this);
    // The target is bound before the dialog opens, because the chosen moment reaches the row
    // through this binding; nothing is copied back afterwards.
    dialog.mydt_column = Binding<QDateTime>::field(p, field);
    dialog.openFrom(this);
    update();
}

} // namespace forms
