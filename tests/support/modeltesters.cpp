// Fatal model testers attached to the models of a form.
#include "support/modeltesters.h"

#include <QAbstractItemModel>
#include <QAbstractItemModelTester>
#include <QObject>

namespace support {

void testEveryModel(QObject *root)
{
    for (QAbstractItemModel *model : root->findChildren<QAbstractItemModel *>()) {
        if (model->property("virando_tested").toBool())
            continue;
        model->setProperty("virando_tested", true);
        new QAbstractItemModelTester(model, QAbstractItemModelTester::FailureReportingMode::Fatal, model);
    }
}

} // namespace support
