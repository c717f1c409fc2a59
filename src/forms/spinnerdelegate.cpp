// SpinnerDelegate: the spinner editor of a grid cell.
#include "forms/spinnerdelegate.h"

#include <QSpinBox>

namespace forms {

SpinnerDelegate::SpinnerDelegate(int minimum, int maximum, QObject *parent)
    : QStyledItemDelegate(parent), m_minimum(minimum), m_maximum(maximum)
{
}

QWidget *SpinnerDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *box = new QSpinBox(parent);
    box->setObjectName(QStringLiteral("spnCell"));
    box->setRange(m_minimum, m_maximum);
    box->setFrame(false);
    return box;
}

void SpinnerDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    static_cast<QSpinBox *>(editor)->setValue(index.data(Qt::EditRole).toInt());
}

void SpinnerDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *box = static_cast<QSpinBox *>(editor);
    box->interpretText(); // what was typed, even when the box was not left
    model->setData(index, box->value(), Qt::EditRole);
}

} // namespace forms
