// The search dialog's buttons: "Поиск" filters and stays open when nothing is found; "Все" and "Отмена"
// remove the filter.
#include "framework/searchform.h"

#include "framework/errlog.h"
#include "framework/prompter.h"
#include "framework/searchclass.h"
#include "store/cursor.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace framework {

// Puts the search conditions and three buttons into a modal dialog that works directly on the
// caller's cursor. The search button asks Searchclass1 for a predicate, sets it as the cursor's
// filter and closes the dialog if records remain. The other ways out go through showAll, which
// removes the filter, so the filter outlives the dialog only after an accepted search.
searchform::searchform(store::Cursor &cursor, QWidget *parent) : QDialog(parent), m_cursor(cursor)
{
    setObjectName(QStringLiteral("searchform"));
    setWindowTitle(QStringLiteral("Поиск"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setModal(true);

    Searchclass1 = new searchclass(cursor, this);
    Commandgroup1 = new QWidget(this);
    Commandgroup1->setObjectName(QStringLiteral("Commandgroup1"));
    cmdSearch = new QPushButton(QStringLiteral("Поиск"), Commandgroup1);
    cmdSearch->setObjectName(QStringLiteral("cmdSearch"));
    cmdAll = new QPushButton(QStringLiteral("Все"), Commandgroup1);
    cmdAll->setObjectName(QStringLiteral("cmdAll"));
    cmdCancel = new QPushButton(QStringLiteral("Отмена"), Commandgroup1);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    // Enter in a value field starts the search.
    cmdSearch->setDefault(true);
    auto *buttons = new QHBoxLayout(Commandgroup1);
    buttons->addStretch();
    buttons->addWidget(cmdSearch);
    buttons->addWidget(cmdAll);
    buttons->addWidget(cmdCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Searchclass1);
    layout->addWidget(Commandgroup1);

    connect(cmdSearch, &QPushButton::clicked, this,
        guarded(QStringLiteral("searchform.cmdSearch.Click"), this, &searchform::search));
    connect(cmdAll, &QPushButton::clicked, this,
        guarded(QStringLiteral("searchform.cmdAll.Click"), this, &searchform::showAll));
    connect(cmdCancel, &QPushButton::clicked, this,
        guarded(QStringLiteral("searchform.cmdCancel.Click"), this, &searchform::showAll));
}

void searchform::search()
{
    // The old filter goes first, so when no condition is stated the dialog closes with the whole
    // table showing.
    m_cursor.setFilter({});
    // Numbers are read with a point as the decimal separator by the condition itself, whatever the locale.
    const store::RowPredicate condition = Searchclass1->SearchExpr();
    if (!condition) {
        m_cursor.goTop();
        accept();
        return;
    }
    m_cursor.setFilter(condition);
    m_cursor.goTop();
    // The count is taken with the new filter set. When it is zero the dialog stays open and the
    // filter stays on until the next search or showAll replaces it.
    if (m_cursor.recordCount() == 0) {
        prompter().ask(QStringLiteral("Никакие записи по вашему запросу не найдены. Попробуйте другой запрос."));
        return;
    }
    accept();
}

void searchform::showAll()
{
    m_cursor.setFilter({});
    m_cursor.goTop();
    // The qualified call is needed: a plain reject() would reach the override below, which calls
    // showAll again without end.
    QDialog::reject();
}

// QDialog sends Esc and the close box here. Without the override they would leave the last filter
// on, and after a failed search that means an empty table.
void searchform::reject()
{
    showAll();
}

} // namespace framework
