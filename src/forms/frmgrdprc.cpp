// The list of one patient's bookings `frmgrdprc`: the grid over the patient's bookings with the names of
// their procedures and executors, and the commit of the paid flags when the window closes.
#include "forms/frmgrdprc.h"

#include "clinic/globals.h"
#include "clinic/tables.h"
#include "forms/itinerary.h"
#include "forms/patientform.h"
#include "forms/picklist.h"
#include "forms/tablecommit.h"
#include "framework/cursortablemodel.h"
#include "framework/errlog.h"
#include "framework/printsheet.h"
#include "framework/prompter.h"
#include "store/datasession.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QVBoxLayout>

namespace forms {

namespace {

using Names = QHash<qint64, QString>;

Names namesOf(const store::Cursor &table)
{
    Names names;
    for (const auto &[name, code] : alphabeticalNames(table))
        names.insert(code.toLongLong(), name);
    return names;
}

// The bookings model: the procedure's and the executor's code shown as their names, the paid flag the only
// value that can change.
class BookingsModel : public framework::CursorTableModel
{
public:
    BookingsModel(store::Cursor &schedule, Names procedures, Names executors, QObject *parent)
        : CursorTableModel(schedule, columns(), parent),
          m_procedures(std::move(procedures)),
          m_executors(std::move(executors))
    {
        setReadOnly(false);
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        const int column = index.column() - 1;
        if (role == Qt::DisplayRole && (column == Procedure || column == Executor)) {
            const QVariant code = CursorTableModel::data(index, Qt::EditRole);
            if (code.isNull())
                return QString();
            return (column == Procedure ? m_procedures : m_executors).value(code.toLongLong());
        }
        return CursorTableModel::data(index, role);
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        // No delete marks: the mark column takes nothing, whatever the model would allow it.
        if (index.isValid() && index.column() == DeleteMarkColumn)
            return Qt::NoItemFlags;
        return CursorTableModel::flags(index);
    }

    enum Column
    {
        Start,
        Procedure,
        Executor,
        Minutes,
        Paid
    };

private:
    static QList<framework::GridColumn> columns()
    {
        auto column = [](const char *field, const char *header, int width, bool readOnly) {
            framework::GridColumn c;
            c.field = QString::fromLatin1(field);
            c.header = QString::fromUtf8(header);
            c.width = width;
            c.readOnly = readOnly;
            return c;
        };
        return {column("dt", "Начало", 150, true), column("proccode", "Процедура", 220, true),
            column("execcode", "Исполнитель", 260, true), column("length", "Минут", 60, true),
            column("money", "Платная", 70, false)};
    }

    Names m_procedures;
    Names m_executors;
};

} // namespace

frmgrdprc::frmgrdprc(qint64 patcode, QWidget *parent) : kurform(QStringLiteral("frmgrdprc"), parent), m_patcode(patcode)
{
    setCaption(QStringLiteral("Назначенные процедуры - пациент "));
    declareTable(clinic::table::procedures);
    declareTable(clinic::table::executors);

    grdSchedule = new QTableView(this);
    grdSchedule->setObjectName(QStringLiteral("grdSchedule"));
    grdSchedule->setAccessibleName(QStringLiteral("Назначенные процедуры"));
    grdSchedule->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdSchedule->setSelectionMode(QAbstractItemView::SingleSelection);
    // The paid flag is ticked with a click or the space bar; nothing else opens an editor.
    grdSchedule->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdSchedule->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    grdSchedule->verticalHeader()->hide(); // no record marks
    grdSchedule->verticalHeader()->setDefaultSectionSize(grdSchedule->fontMetrics().height() + 6);
    grdSchedule->horizontalHeader()->setStretchLastSection(true);

    mainLayout = new QVBoxLayout(this);
    mainLayout->addWidget(grdSchedule, 1);

    cmdPrint = new QPushButton(QStringLiteral("Печать"), this);
    cmdPrint->setObjectName(QStringLiteral("cmdPrint"));
    cmdPrint->setToolTip(QStringLiteral("Расписание процедур пациента с сегодняшнего дня (Ctrl+P)"));
    cmdPrint->setAutoDefault(false);
    connect(cmdPrint, &QPushButton::clicked, this,
        framework::guarded(QStringLiteral("frmgrdprc.cmdPrint.Click"), this, &frmgrdprc::printItinerary));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdPrint);
    mainLayout->addLayout(buttons);
    auto *print = new QShortcut(QKeySequence::Print, this);
    print->setContext(Qt::WidgetWithChildrenShortcut);
    connect(print, &QShortcut::activated, this,
        framework::guarded(QStringLiteral("frmgrdprc.printItinerary"), this, &frmgrdprc::printItinerary));
    resize(820, 420);
}

frmgrdprc *frmgrdprc::open(qint64 patcode)
{
    return openForPatient<frmgrdprc>(patcode);
}

void frmgrdprc::printItinerary()
{
    // The flags as this window shows them, ticks not yet stored included.
    QList<ShownPaidFlag> shown;
    if (session().isOpen(clinic::table::schedule)) {
        const store::Cursor &schedule = session().cursor(clinic::table::schedule);
        const int dt = schedule.fieldIndex(QStringLiteral("dt"));
        const int proccode = schedule.fieldIndex(QStringLiteral("proccode"));
        const int execcode = schedule.fieldIndex(QStringLiteral("execcode"));
        const int money = schedule.fieldIndex(QStringLiteral("money"));
        for (const QVariantList &row : schedule.visibleRows())
            shown.append(
                {row.at(dt).toDateTime(), row.at(proccode).toInt(), row.at(execcode).toInt(), row.at(money).toBool()});
    }
    framework::previewSheet(itinerarySheet(session(), int(m_patcode), clinic::globals().today, shown), this);
}

int frmgrdprc::viewColumn(int gridColumn)
{
    return framework::CursorTableModel::viewColumn(gridColumn);
}

void frmgrdprc::openDataSet()
{
    // Only the patient's bookings are read, checked and committed: a range of the patient's index, so that
    // the years of other guests' bookings cost the list nothing.
    session().open(
        clinic::table::schedule, store::StoredRange {QStringLiteral("schedule_patient_dt"), {m_patcode}, {}, {}});
}

void frmgrdprc::Load()
{
    kurform::Load();
    Tag = QString::number(m_patcode);
    setCaption(QStringLiteral("Назначенные процедуры - пациент ") + patientName(session(), m_patcode));

    store::Cursor &schedule = session().cursor(clinic::table::schedule);
    schedule.goTop();

    m_model = new BookingsModel(schedule, namesOf(session().cursor(clinic::table::procedures)),
        namesOf(session().cursor(clinic::table::executors)), this);
    grdSchedule->setModel(m_model);
    grdSchedule->setColumnHidden(framework::CursorTableModel::DeleteMarkColumn, true);
    const QList<framework::GridColumn> &columns = m_model->columns();
    for (int i = 0; i < columns.size(); ++i)
        grdSchedule->setColumnWidth(viewColumn(i), columns.at(i).width);
    session().select(clinic::table::schedule);
}

void frmgrdprc::closeEvent(QCloseEvent *event)
{
    // The window closes whether or not the flags could be stored.
    framework::runGuarded(QStringLiteral("frmgrdprc.QueryUnload"), [this] {
        if (session().isOpen(clinic::table::schedule)
            && !commitTable(session(), session().cursor(clinic::table::schedule)))
            framework::prompter().ask(QStringLiteral("Не удалось обновить флажки платности"),
                QStringLiteral("Внимание!"), framework::Buttons::Ok, framework::Icon::Warning);
    });
    kurform::closeEvent(event);
}

} // namespace forms
