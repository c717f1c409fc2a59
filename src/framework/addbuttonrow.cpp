/*
 * Builds the closing button row of an add dialog and wires it so that the caller's flag tells an
 * accepted add from any other way of closing.
 */
#include "framework/addbuttonrow.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

namespace framework {

QHBoxLayout *addButtonRow(QDialog *dialog, QPushButton **add, QPushButton **cancel, bool *added)
{
    *add = new QPushButton(QStringLiteral("Добавить"));
    (*add)->setObjectName(QStringLiteral("cmdAdd"));
    (*add)->setDefault(true);
    *cancel = new QPushButton(QStringLiteral("Отмена"));
    (*cancel)->setObjectName(QStringLiteral("cmdCancel"));
    QObject::connect(*add, &QPushButton::clicked, dialog, [dialog, added] {
        *added = true;
        // The flag must be set first, because accept() leads into the dialog's done(), where it is
        // read.
        dialog->accept();
    });
    QObject::connect(*cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(*add);
    row->addWidget(*cancel);
    return row;
}

} // namespace framework
