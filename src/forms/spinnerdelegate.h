// SpinnerDelegate: a grid column of whole numbers edited with a spinner whose range holds for the arrows and
// for typing alike.
#pragma once

#include <QStyledItemDelegate>

namespace forms {

class SpinnerDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    SpinnerDelegate(int minimum, int maximum, QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

private:
    int m_minimum;
    int m_maximum;
};

} // namespace forms
