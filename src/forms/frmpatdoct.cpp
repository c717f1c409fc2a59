// The patient's doctors `frmpatdoct`: the patient's rows of `patients_doctors` in the order of the doctors'
// codes, the doctor list and the date with its calendar, and the toolbar's add that gives a new row its patient.
#include "forms/frmpatdoct.h"

#include "clinic/globals.h"
#include "clinic/tables.h"
#include "forms/calendar.h"
#include "forms/patientform.h"
#include "forms/picklist.h"
#include "framework/errlog.h"
#include "framework/fieldbinding.h"
#include "store/datasession.h"

#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace forms {

namespace {

const QString kDoctdate = QStringLiteral("doctdate");

} // namespace

patdoctbtns::patdoctbtns(frmpatdoct *form) : picbtns(form)
{
    usercontrolmode = true;
}

bool patdoctbtns::AddRec()
{
    if (!picbtns::AddRec())
        return false;
    // The row just appended is the current one; doctor and date stay empty until the user fills them.
    if (store::Cursor *rows = driven())
        rows->setValue(QStringLiteral("patcode"), form()->Tag.toLongLong());
    return true;
}

void patdoctbtns::cmdFind_Click()
{
    // The search replaces the patient's filter and may find any patient's rows: all of them are read first.
    if (store::Cursor *rows = driven(); rows && rows->storedRange())
        rows->setStoredRange(std::nullopt);
    picbtns::cmdFind_Click();
}

frmpatdoct::frmpatdoct(qint64 patcode, QWidget *parent)
    : kurform(QStringLiteral("frmpatdoct"), parent), m_patcode(patcode)
{
    isModal = true;
    setCaption(QStringLiteral("Доктора для пациентов"));
    // The toolbar drives the first table. The doctors only order the patient's rows by their code (the
    // tag `doctcode`) and fill the list: the user moves through the patient's rows, not through the doctors.
    // Only the patient's rows are read, a range of the patient's index, until find asks for everybody's.
    declareRangedTable(clinic::table::patients_doctors,
        store::StoredRange {QStringLiteral("patients_doctors_patcode"), {patcode}, {}, {}},
        clinic::table::patients_doctors, clinic::tag::doctcode);
    declareTable(clinic::table::doctors);

    Picbtns1 = new patdoctbtns(this);
    cboDoctor = new QComboBox(this);
    cboDoctor->setObjectName(QStringLiteral("cboDoctor"));
    cboDoctor->setMinimumWidth(320);
    txtDate = new QLineEdit(this);
    txtDate->setObjectName(QStringLiteral("txtDate"));
    txtDate->setFixedWidth(110);
    txtDate->installEventFilter(this);
    cmdCalendar = new QPushButton(QStringLiteral("Календарь..."), this);
    cmdCalendar->setObjectName(QStringLiteral("cmdCalendar"));
    cmdCalendar->setAccessibleName(QStringLiteral("Календарь даты прикрепления"));
    cboDoctor->setAccessibleName(QStringLiteral("Доктор"));
    lblDoctor = new QLabel(QStringLiteral("Доктор"), this);
    lblDoctor->setBuddy(cboDoctor);
    lblDate = new QLabel(QStringLiteral("С даты"), this);
    lblDate->setBuddy(txtDate);
    connect(cmdCalendar, &QPushButton::clicked, this,
        framework::guarded(QStringLiteral("frmpatdoct.cmdCalendar.Click"), this, &frmpatdoct::pickDate));

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->addWidget(lblDoctor, 0, 0);
    grid->addWidget(cboDoctor, 0, 1, 1, 2);
    grid->addWidget(lblDate, 1, 0);
    grid->addWidget(txtDate, 1, 1);
    grid->addWidget(cmdCalendar, 1, 2, Qt::AlignLeft);
    grid->setColumnStretch(2, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Picbtns1);
    layout->addSpacing(6);
    layout->addLayout(grid);
    layout->addStretch();
}

frmpatdoct *frmpatdoct::open(qint64 patcode, const QWidget *opener)
{
    return openForPatient<frmpatdoct>(patcode, opener);
}

store::Cursor &frmpatdoct::doctorRows() const
{
    return session().cursor(clinic::table::patients_doctors);
}

void frmpatdoct::Load()
{
    kurform::Load();
    Tag = QString::number(m_patcode);
    setCaption(QStringLiteral("Доктора для пациентов") + QStringLiteral(" * ") + patientName(session(), m_patcode));
    // Wide enough for the caption to be read whole in a title bar, with its bold letters and its buttons.
    QFont bold = font();
    bold.setBold(true);
    setMinimumWidth(std::min(QFontMetrics(bold).horizontalAdvance(windowTitle()) + 140, 1000));

    store::Cursor &rows = doctorRows();
    rows.setFilter(patientRows(rows, m_patcode));
    rows.goTop();

    framework::FieldBinding::codeList(
        cboDoctor, rows, QStringLiteral("doctcode"), alphabeticalNames(session().cursor(clinic::table::doctors)));
    framework::FieldBinding::text(txtDate, rows, kDoctdate);
    session().select(clinic::table::patients_doctors);
    Picbtns1->Init();
    // Nothing is entered until the user goes into a control, so that entering the date box is a step of its own.
    setFocus();
}

bool frmpatdoct::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == txtDate && event->type() == QEvent::FocusIn)
        enterDate();
    return kurform::eventFilter(watched, event);
}

bool frmpatdoct::isDateEmpty() const
{
    // The mask's separators stay in the text of an empty box.
    return !txtDate->text().contains(QRegularExpression(QStringLiteral("\\d")));
}

void frmpatdoct::enterDate()
{
    store::Cursor &rows = doctorRows();
    if (!Picbtns1->EditMode || !isDateEmpty() || rows.visibleOrdinal() < 0)
        return;
    rows.setValue(kDoctdate, clinic::globals().fromdate);
}

void frmpatdoct::pickDate()
{
    store::Cursor &rows = doctorRows();
    if (isDateEmpty() || rows.visibleOrdinal() < 0)
        return;
    // The calendar starts at the working date, not at the row's: a calendar closed without a day chosen
    // would otherwise put the working date into the row.
    QDate day;
    calendar dialog {DateSource(Binding<QDate>::value(clinic::globals().fromdate)), this};
    dialog.myd_var = Binding<QDate>::variable(day);
    dialog.openFrom(this);
    if (!dialog.dayChosen())
        return;
    // A day picked while viewing is an edit like any other: the form begins editing as the edit button
    // does, so that the toolbar saves or reverts it and closing the form drops it.
    if (!Picbtns1->EditMode) {
        Picbtns1->cmdEdit->click();
        if (!Picbtns1->EditMode)
            return;
    }
    doctorRows().setValue(kDoctdate, day);
}

} // namespace forms
