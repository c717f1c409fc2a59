// The cells of the timetables grid: "Начало" typed through the mask of a slot time, "Время (мин)" through up to three
// digits, "С даты" as day.month.year. A value that is no slot time or no day is refused with a message and the cell
// keeps what it held. The delegate says when a "Начало" cell's editor closes, whether or not it changed anything.
#pragma once

#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>

class QLineEdit;

namespace forms {

class TimetableDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    enum class Kind
    {
        SlotTime,
        Minutes,
        Day
    };
    TimetableDelegate(Kind kind, QObject *parent);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

    // Writes what the open editor holds and closes it, as leaving the cell does; nothing when none is open.
    void finishEditing();

signals:
    // The editor of a cell of the given row has closed.
    void editorLeft(int row);

private:
    // Tells that what was typed is refused, the message keeping the editor from writing.
    void refuse(const QString &text) const;
    Kind m_kind;
    mutable QPointer<QLineEdit> m_editor;
    mutable QPersistentModelIndex m_index;
    mutable bool m_warning = false; // a message is on the screen: the focus it takes writes nothing more
};

} // namespace forms
