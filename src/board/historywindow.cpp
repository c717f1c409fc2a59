// The history window over the journal's entries, and its button that restores a removed booking.
#include "board/historywindow.h"

#include "board/restoration.h"
#include "clinic/data/clinicdata.h"
#include "clinic/tables.h"
#include "clinic/timerules.h"
#include "framework/dialogrunner.h"
#include "framework/errlog.h"
#include "store/datasession.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace board {

// Shows journal entries in a read-only table and books a removed booking again. The reader passed
// to the constructor supplies the entries; reload runs it, has the text lines made from them and
// fills the table, and currentEntry leads from a table row back through its line to the entry. The
// button follows the current row, and a successful restore sets a flag and reloads. The two
// functions at the end build a window for a guest or a board cell, title it, run it and return
// that flag.
const QString HistoryWindow::RestoreCaption = QStringLiteral("Восстановить запись");

HistoryWindow::HistoryWindow(store::Database &database, Reader read, const QString &title, QWidget *parent)
    : QDialog(parent),
      m_session(std::make_unique<store::DataSession>(database, QStringLiteral("history"))),
      m_read(std::move(read)),
      m_list(new QTableWidget(this)),
      m_restore(new QPushButton(RestoreCaption, this))
{
    setObjectName(QStringLiteral("history"));
    setWindowTitle(title);
    m_list->setObjectName(QStringLiteral("historyList"));
    m_list->setAccessibleName(QStringLiteral("Изменения"));
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->verticalHeader()->hide();
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_list->setWordWrap(false);
    m_restore->setObjectName(QStringLiteral("cmdRestore"));
    auto *close = new QPushButton(QStringLiteral("Закрыть"), this);
    close->setObjectName(QStringLiteral("cmdClose"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_restore);
    buttons->addStretch();
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    resize(1000, 480);

    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_restore, &QPushButton::clicked, this,
        framework::guarded(QStringLiteral("history.cmdRestore.Click"), this, &HistoryWindow::restoreCurrent));
    connect(m_list, &QTableWidget::currentCellChanged, this, [this] { updateButton(); });
    reload();
}

HistoryWindow::~HistoryWindow() = default;

void HistoryWindow::reload()
{
    const clinic::ClinicData data(*m_session);
    m_entries = m_read(data);
    // Entries and lines are replaced together before the table is touched: each line holds an
    // index into m_entries, and changes to the table can fire currentCellChanged, which reads
    // both.
    m_lines = historyLines(m_entries, HistoryNames::read(data, m_entries));
    const QStringList headers = historyHeaders();
    m_list->clear();
    m_list->setColumnCount(int(headers.size()));
    m_list->setHorizontalHeaderLabels(headers);
    m_list->setRowCount(int(m_lines.size()));
    for (int r = 0; r < m_lines.size(); ++r) {
        const HistoryLine &l = m_lines.at(r);
        const QStringList texts {l.at, l.who, l.subject, l.what, l.values};
        for (int c = 0; c < texts.size(); ++c)
            m_list->setItem(r, c, new QTableWidgetItem(texts.at(c)));
    }
    m_list->resizeColumnsToContents();
    if (!m_lines.isEmpty())
        m_list->setCurrentCell(0, 0);
    // Needed besides the signal: the current cell may stay the same while the entry behind it
    // changed, and an empty list selects nothing.
    updateButton();
}

const clinic::HistoryEntry *HistoryWindow::currentEntry() const
{
    const int r = m_list->currentRow();
    if (r < 0 || r >= m_lines.size())
        return nullptr;
    // Rows and entries can differ in number, as an update may take several rows. The pointer lasts
    // until the next reload replaces m_entries.
    return &m_entries.at(m_lines.at(r).entry);
}

void HistoryWindow::updateButton()
{
    const clinic::HistoryEntry *e = currentEntry();
    m_restore->setEnabled(e && e->action == clinic::HistoryEntry::Deleted && e->table == clinic::table::schedule);
}

void HistoryWindow::restoreCurrent()
{
    const clinic::HistoryEntry *e = currentEntry();
    if (!e || e->action != clinic::HistoryEntry::Deleted)
        return;
    // The booking is held by value, so it does not depend on the entry that reload discards. When
    // the entry yields no booking or the restore fails, the list and the flag stay as they were.
    const std::optional<clinic::StoredBooking> removed = e->booking();
    if (!removed || !restoreBooking(*m_session, *removed))
        return;
    m_restored = true;
    reload();
}

bool showPatientHistory(store::Database &database, int patcode, QWidget *parent)
{
    HistoryWindow window(
        database, [patcode](const clinic::ClinicData &data) { return data.patientHistory(patcode); }, QString(),
        parent);
    // The title is set after construction because the name is read through the window's own
    // session. For a guest no longer stored it ends after the colon.
    const std::optional<clinic::PatientVoucher> p = clinic::ClinicData(window.session()).patient(patcode);
    window.setWindowTitle(QStringLiteral("История изменений: ") + (p ? p->name.trimmed() : QString()));
    framework::DialogRunner::run(window);
    return window.restoredAny();
}

bool showCellHistory(
    store::Database &database, int execcode, int proccode, const QDate &day, const QString &slot, QWidget *parent)
{
    // The lambda copies the cell's keys, as the window calls it again on each reload.
    HistoryWindow window(
        database, [=](const clinic::ClinicData &data) { return data.cellHistory(execcode, proccode, day, slot); },
        QString(), parent);
    const clinic::ClinicData data(window.session());
    QString procedure;
    for (const clinic::NamedRow &r : data.names(clinic::table::procedures)) {
        if (r.code == proccode)
            procedure = r.name;
    }
    window.setWindowTitle(QStringLiteral("История ячейки: %1, %2, %3 %4")
                              .arg(data.executorName(execcode).trimmed(), procedure, clinic::dateText(day), slot));
    framework::DialogRunner::run(window);
    return window.restoredAny();
}

} // namespace board
