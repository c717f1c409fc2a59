// Fatal model testers attached to the models of a form, and to every model made while the tests run.
#include "support/modeltesters.h"

#include <QAbstractItemModel>
#include <QAbstractItemModelTester>
#include <QChildEvent>
#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QVector>

#include <string_view>
#include <utility>

namespace support {

namespace {

void attachTester(QAbstractItemModel *model)
{
    if (model->property("virando_tested").toBool())
        return;
    model->setProperty("virando_tested", true);
    new QAbstractItemModelTester(model, QAbstractItemModelTester::FailureReportingMode::Fatal, model);
}

// The program's own models live in its namespaces; Qt's own classes (the file dialog's file system model,
// which fails the tester's layout check by itself) are left to Qt's tests.
bool ofTheProgram(const QAbstractItemModel *model)
{
    return std::string_view(model->metaObject()->className()).find("::") != std::string_view::npos;
}

// Sees every event of the application. A new child is announced to its parent from inside the child's
// QObject constructor, before it is a model: it is kept aside and looked at again when the next other
// event is delivered, by which time its construction has ended.
class ModelWatcher : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::ChildAdded) {
            m_born.append(static_cast<QChildEvent *>(event)->child());
        } else if (type != QEvent::ChildRemoved && type != QEvent::ChildPolished && !m_born.isEmpty() && !m_attaching) {
            m_attaching = true;
            const QVector<QPointer<QObject>> born = std::exchange(m_born, {});
            for (const QPointer<QObject> &child : born) {
                if (auto *model = qobject_cast<QAbstractItemModel *>(child.data()); model && ofTheProgram(model))
                    attachTester(model);
            }
            m_attaching = false;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QVector<QPointer<QObject>> m_born;
    bool m_attaching = false;
};

} // namespace

void testEveryModel(QObject *root)
{
    for (QAbstractItemModel *model : root->findChildren<QAbstractItemModel *>())
        attachTester(model);
}

void testEveryModelFromNowOn()
{
    QCoreApplication *app = QCoreApplication::instance();
    app->installEventFilter(new ModelWatcher(app));
}

} // namespace support
