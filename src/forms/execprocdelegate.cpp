// The timetables grid's cell editors: masks, the reading of what was typed, and the message for what is refused.
#include "forms/execprocdelegate.h"

#include "clinic/timerules.h"
#include "forms/datesource.h"
#include "framework/digitkeys.h"
#include "framework/prompter.h"

#include <QLineEdit>
#include <QRegularExpression>

namespace forms {

namespace {

// One delegate serves one kind of column: createEditor() sets the mask, setEditorData() fills the
// box, and setModelData() reads it back and writes only a value that passes its check.
// createEditor() also remembers the open box and its cell, which finishEditing() and the closing
// handler use later. Refusals go through refuse(), whose flag stops setModelData() while the
// message is up.
const QString kDateFormat = QStringLiteral("dd.MM.yyyy");
const QString kWrongTime = QStringLiteral("Неверное время. Введите его как ЧЧ:ММ.");
const QString kWrongDay = QStringLiteral("Неверная дата. Введите ее как ДД.ММ.ГГГГ.");

// A masked box with nothing typed still returns its separators, such as ":", so a test for empty
// text would not find it empty.
bool hasDigit(const QString &text)
{
    return text.contains(QRegularExpression(QStringLiteral("\\d")));
}

} // namespace

TimetableDelegate::TimetableDelegate(Kind kind, QObject *parent) : QStyledItemDelegate(parent), m_kind(kind)
{
    connect(this, &QAbstractItemDelegate::closeEditor, this, [this] {
        // The row has to be taken before the index is cleared. A persistent index follows its row
        // when rows move and turns invalid when the row is removed, in which case nothing is
        // emitted.
        const int row = m_index.isValid() ? m_index.row() : -1;
        m_editor.clear();
        m_index = QPersistentModelIndex();
        if (row >= 0)
            emit editorLeft(row);
    });
}

QWidget *TimetableDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    auto *box = new QLineEdit(parent);
    box->setFrame(false);
    switch (m_kind) {
    case Kind::SlotTime:
        // In a Qt mask 9 demands a digit and 0 lets the place stay blank, so a time needs all four
        // digits while minutes may have fewer than three.
        box->setInputMask(QStringLiteral("99:99"));
        framework::refuseNonDigits(box, [this] { refuse(kWrongTime); });
        break;
    case Kind::Minutes:
        box->setInputMask(QStringLiteral("000"));
        break;
    case Kind::Day:
        box->setInputMask(QStringLiteral("00.00.0000"));
        framework::refuseNonDigits(box, [this] { refuse(kWrongDay); });
        break;
    }
    m_editor = box;
    m_index = index;
    return box;
}

void TimetableDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *box = qobject_cast<QLineEdit *>(editor);
    if (!box)
        return;
    const QVariant value = index.data(Qt::EditRole);
    switch (m_kind) {
    case Kind::SlotTime:
        box->setText(value.toString());
        break;
    case Kind::Minutes:
        // A null length opens as an empty box, not as 0.
        box->setText(value.isNull() ? QString() : QString::number(value.toLongLong()));
        break;
    case Kind::Day:
        box->setText(value.toDate().isValid() ? value.toDate().toString(kDateFormat) : QString());
        break;
    }
    box->selectAll();
}

void TimetableDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    auto *box = qobject_cast<QLineEdit *>(editor);
    if (!box || m_warning)
        return;
    const QString text = box->text();
    QVariant value;
    QString refusal;
    switch (m_kind) {
    case Kind::SlotTime:
        if (!hasDigit(text))
            return; // nothing typed
        if (clinic::isSlotTime(text))
            value = text;
        else
            refusal = kWrongTime;
        break;
    case Kind::Minutes:
        // A blank between digits would make toLongLong() fail and return 0; with blanks removed,
        // "1 5" reads as 15.
        value = QString(text).remove(QLatin1Char(' ')).toLongLong(); // empty is 0 minutes
        break;
    case Kind::Day: {
        // An emptied day is refused with the message, unlike an emptied time, which is passed over
        // silently. A year of fewer than four digits is refused too.
        const QDate day = hasDigit(text) ? DateSource::parseDate(text) : QDate();
        if (day.isValid())
            value = day;
        else
            refusal = kWrongDay;
        break;
    }
    }
    if (!refusal.isEmpty()) {
        refuse(refusal);
        return;
    }
    model->setData(index, value, Qt::EditRole);
}

void TimetableDelegate::refuse(const QString &text) const
{
    // The box loses the focus to the message: that must not write it, nor show the message again.
    m_warning = true;
    framework::prompter().ask(text, QStringLiteral("Внимание!"), framework::Buttons::Ok, framework::Icon::Warning);
    m_warning = false;
}

void TimetableDelegate::finishEditing()
{
    if (!m_editor)
        return;
    QWidget *editor = m_editor;
    // The view answers this signal by calling setModelData(), so it must come before the close,
    // after which the typed text is gone. The editor closes even when the value was refused.
    emit commitData(editor);
    emit closeEditor(editor, QAbstractItemDelegate::NoHint);
}

} // namespace forms
