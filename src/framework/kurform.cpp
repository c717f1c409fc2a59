// The form base: its private set of open tables, the declared data set and the settings made at load.
#include "framework/kurform.h"

#include "framework/appcontext.h"
#include "framework/errlog.h"
#include "framework/formplacement.h"
#include "framework/unsavededits.h"

#include <QCloseEvent>
#include <QMdiSubWindow>

#include <optional>
#include <vector>

namespace framework {

struct kurform::Declared
{
    struct Table
    {
        QString table;
        QString alias;
        QString order;
        std::optional<store::StoredRange> range;
    };
    struct Relation
    {
        QString parentAlias;
        store::RowKey parentKey;
        QString childAlias;
        QString childTag;
        QString parentKeyField;
    };
    std::vector<Table> tables;
    std::vector<Relation> relations;
};

kurform::kurform(const QString &formName, QWidget *parent) : QWidget(parent), m_declared(std::make_unique<Declared>())
{
    setObjectName(formName);
    setWindowTitle(QStringLiteral("Form"));
    setAttribute(Qt::WA_DeleteOnClose);
    if (!app().database)
        throw store::Error(store::GeneralFailure, QStringLiteral("База данных не открыта."), formName);
    m_session = std::make_unique<store::DataSession>(*app().database, formName);
}

kurform::~kurform()
{
    // A form destroyed while shown is hidden first, while its tables are open: a bound box that had the focus
    // is left then and reads into its table, not into one already gone.
    hide();
    // The cursors go with the session; what is pending is reverted there.
    m_session.reset();
}

void kurform::declareTable(const QString &table, const QString &alias, const QString &order)
{
    m_declared->tables.push_back({table, alias.isEmpty() ? table : alias, order, std::nullopt});
}

void kurform::declareRangedTable(
    const QString &table, const store::StoredRange &range, const QString &alias, const QString &order)
{
    m_declared->tables.push_back({table, alias.isEmpty() ? table : alias, order, range});
}

void kurform::declareRelation(
    const QString &parentAlias, store::RowKey parentKey, const QString &childAlias, const QString &childTag)
{
    m_declared->relations.push_back({parentAlias, std::move(parentKey), childAlias, childTag, QString()});
}

void kurform::declareRelation(
    const QString &parentAlias, const QString &parentKeyField, const QString &childAlias, const QString &childTag)
{
    store::RowKey key = [parentKeyField](const store::RowView &row) { return row.value(parentKeyField); };
    m_declared->relations.push_back({parentAlias, std::move(key), childAlias, childTag, parentKeyField});
}

bool kurform::hasDataSet() const
{
    return !m_declared->tables.empty();
}

bool kurform::hasRelations() const
{
    return !m_declared->relations.empty();
}

kurform::RelationInfo kurform::firstRelation() const
{
    RelationInfo info;
    if (m_declared->relations.empty())
        return info;
    const Declared::Relation &r = m_declared->relations.front();
    info.parentAlias = r.parentAlias;
    info.parentKey = r.parentKey;
    info.childAlias = r.childAlias;
    info.childTag = r.childTag;
    info.parentKeyField = r.parentKeyField;
    return info;
}

QStringList kurform::dataSetAliases() const
{
    QStringList out;
    for (const Declared::Table &t : m_declared->tables)
        out << t.alias;
    return out;
}

QRect kurform::placeOnScreen() const
{
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        return sub->geometry();
    return isWindow() ? frameGeometry() : QRect();
}

void kurform::openDataSet()
{
}

void kurform::load()
{
    for (const Declared::Table &t : m_declared->tables) {
        store::Cursor &c = t.range ? m_session->open(t.table, *t.range, t.alias) : m_session->open(t.table, t.alias);
        if (!t.order.isEmpty())
            c.setOrder(t.order);
    }
    openDataSet();
    for (const Declared::Relation &r : m_declared->relations)
        m_session->setRelation(r.parentAlias, r.parentKey, r.childAlias, r.childTag);
    for (store::Cursor *c : m_session->cursors())
        c->setBuffering(store::Buffering::OptimisticTable);
    if (!m_declared->tables.empty()) {
        m_session->select(m_declared->tables.front().alias);
        m_session->current().goTop();
    }
    Load();
}

void kurform::Load()
{
}

void kurform::closeEvent(QCloseEvent *event)
{
    // An edit in progress is not lost without a question; "Отмена", or a save that failed, keeps the form.
    bool mayClose = true;
    runGuarded(objectName() + QStringLiteral(".QueryUnload"), [this, &mayClose] {
        mayClose = false; // an error while asking keeps the edit
        mayClose = unsaved::settle({this}, unsaved::closeQuestion(Caption()));
    });
    if (!mayClose) {
        event->ignore();
        return;
    }
    rememberPlace(objectName(), placeOnScreen());
    // What the form does as it goes (its toolbar's questions about unsaved changes among it) may fail; the form
    // closes all the same.
    runGuarded(objectName() + QStringLiteral(".Destroy"), [this] { emit closing(); });
    QWidget::closeEvent(event);
}

} // namespace framework
