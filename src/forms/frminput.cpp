// The working period dialog `frminput`: two date boxes written when left, their calendars and "OK".
#include "forms/frminput.h"

#include "clinic/globals.h"
#include "forms/calendar.h"
#include "forms/datesource.h"
#include "framework/digitkeys.h"
#include "framework/errlog.h"
#include "framework/prompter.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace forms {

namespace {

const QString kDateFormat = QStringLiteral("dd.MM.yyyy");

void wrongDate()
{
    framework::prompter().ask(QStringLiteral("Неверная дата. Введите ее как ДД.ММ.ГГГГ."), QStringLiteral("Внимание!"),
        framework::Buttons::Ok, framework::Icon::Warning);
}

QLineEdit *dateBox(QWidget *parent, const QString &name)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setInputMask(QStringLiteral("00.00.0000")); // digits optional: an empty date is a date too
    box->setFixedWidth(110);
    framework::refuseNonDigits(box, wrongDate);
    return box;
}

QPushButton *button(QWidget *parent, const QString &name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

} // namespace

frminput::frminput(QWidget *parent)
    : frminput(Binding<QDate>::variable(clinic::globals().statdate0),
        Binding<QDate>::variable(clinic::globals().statdate1), parent)
{
}

frminput::frminput(Binding<QDate> start, Binding<QDate> end, QWidget *parent)
    : kurform(QStringLiteral("frminput"), parent)
{
    setCaption(QStringLiteral("Введите начальную и конечную дату"));
    txtDate0 = dateBox(this, QStringLiteral("txtDate0"));
    txtDate1 = dateBox(this, QStringLiteral("txtDate1"));
    cmdCalendar0 = button(this, QStringLiteral("cmdCalendar0"), QStringLiteral("Календарь..."));
    cmdCalendar1 = button(this, QStringLiteral("cmdCalendar1"), QStringLiteral("Календарь..."));
    cmdCalendar0->setAccessibleName(QStringLiteral("Календарь начальной даты"));
    cmdCalendar1->setAccessibleName(QStringLiteral("Календарь конечной даты"));
    cmdOk = button(this, QStringLiteral("cmdOk"), QStringLiteral("OK"));
    m_start = {txtDate0, std::move(start)};
    m_end = {txtDate1, std::move(end)};

    // A value bound to a table's field may fail to be written: the error goes to the handler here.
    using framework::guarded;
    connect(txtDate0, &QLineEdit::editingFinished, this,
        guarded(QStringLiteral("frminput.txtDate0.LostFocus"), [this] { write(m_start); }));
    connect(txtDate1, &QLineEdit::editingFinished, this,
        guarded(QStringLiteral("frminput.txtDate1.LostFocus"), [this] { write(m_end); }));
    connect(cmdCalendar0, &QPushButton::clicked, this,
        guarded(QStringLiteral("frminput.cmdCalendar0.Click"), [this] { pick(m_start); }));
    connect(cmdCalendar1, &QPushButton::clicked, this,
        guarded(QStringLiteral("frminput.cmdCalendar1.Click"), [this] { pick(m_end); }));
    connect(cmdOk, &QPushButton::clicked, this, &QWidget::close);

    auto *grid = new QGridLayout;
    // Each label is its box's buddy, so that assistive tools read the box by the label's words.
    auto *startLabel = new QLabel(QStringLiteral("Начальная дата:"), this);
    startLabel->setBuddy(txtDate0);
    auto *endLabel = new QLabel(QStringLiteral("Конечная дата:"), this);
    endLabel->setBuddy(txtDate1);
    grid->addWidget(startLabel, 0, 0);
    grid->addWidget(txtDate0, 0, 1);
    grid->addWidget(cmdCalendar0, 0, 2);
    grid->addWidget(endLabel, 1, 0);
    grid->addWidget(txtDate1, 1, 1);
    grid->addWidget(cmdCalendar1, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOk);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    refresh();
}

frminput::~frminput()
{
    // The boxes are destroyed after this form's own parts, and a box that has the focus then reports that it
    // was left: its handler must not run on what is gone.
    txtDate0->disconnect(this);
    txtDate1->disconnect(this);
}

void frminput::refresh()
{
    for (const Row *row : {&m_start, &m_end}) {
        const QDate d = row->value.read();
        row->box->setText(d.isValid() ? d.toString(kDateFormat) : QString());
    }
}

bool frminput::isEmpty(const QLineEdit *box)
{
    // The mask's separators stay in the text of an empty box.
    return QString(box->text()).remove(QLatin1Char('.')).trimmed().isEmpty();
}

void frminput::write(const Row &row)
{
    if (isEmpty(row.box)) {
        row.value.write(QDate());
        return;
    }
    const QDate typed = DateSource::parseDate(row.box->text());
    if (typed.isValid()) {
        row.value.write(typed);
        return;
    }
    // Not a day (31.02, a half-typed date): the value stays, the box shows it again rather than a date
    // that the period does not hold, and the person is told, as every date box of the program does.
    const QDate kept = row.value.read();
    row.box->setText(kept.isValid() ? kept.toString(kDateFormat) : QString());
    wrongDate();
}

void frminput::pick(const Row &row)
{
    if (isEmpty(row.box))
        return;
    // The box has been left for the button: what it holds is the value first; a text that is no day
    // has been put back to the value, which may be empty.
    write(row);
    if (isEmpty(row.box))
        return;
    calendar dialog {DateSource(row.value), this};
    dialog.myd_var = row.value;
    dialog.openFrom(this);
    refresh();
}

} // namespace forms
