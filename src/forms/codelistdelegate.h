// CodeListDelegate: a grid column that stores a code and shows its name, edited with a drop-down list
// without free text. The names are asked for again each time the list opens, so that what other
// workstations added meanwhile is offered.
#pragma once

#include "framework/fieldbinding.h"

#include <QStyledItemDelegate>

#include <functional>

namespace forms {

class CodeListDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using Items = framework::FieldBinding::CodeList; // names and the codes they stand for
    CodeListDelegate(std::function<Items()> items, QObject *parent = nullptr);

    // Reads the names again.
    void reload() const;
    const Items &items() const { return m_items; }

    QString displayText(const QVariant &value, const QLocale &locale) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

signals:
    // A name was chosen from the list and its code written into the row.
    void picked(const QModelIndex &index) const;

private:
    int indexOf(const QVariant &value) const;

    std::function<Items()> m_source;
    mutable Items m_items;
};

} // namespace forms
