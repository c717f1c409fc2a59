// Binds one control to a field of a cursor: moving the record pointer refreshes the control, editing the
// control writes the buffer. The binding lives as a child of its control.
#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QVariant>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QWidget;

namespace store {
class Cursor;
}

namespace framework {

class FieldBinding : public QObject
{
    Q_OBJECT
public:
    // A text box: the field's width limits what can be typed; an input mask where given. Date fields read
    // and show day.month.year; a date box emptied and left writes the empty date, one that holds no date
    // is refused with a message and shows the stored value again; a letter typed into it is refused with
    // the same message, and the box keeps what it shows.
    static FieldBinding *text(QLineEdit *box, store::Cursor &cursor, const QString &field, const QString &mask = {});
    // An edit box of several lines.
    static FieldBinding *edit(QPlainTextEdit *box, store::Cursor &cursor, const QString &field);
    static FieldBinding *check(QCheckBox *box, store::Cursor &cursor, const QString &field);
    // Spinners: the range holds for typing and for the arrows alike.
    static FieldBinding *spinner(QSpinBox *box, store::Cursor &cursor, const QString &field, int minimum, int maximum);
    static FieldBinding *spinner(
        QDoubleSpinBox *box, store::Cursor &cursor, const QString &field, double minimum, double maximum);
    // A drop-down list without free text: it shows names and stores the code of the chosen one.
    using CodeList = QList<QPair<QString, QVariant>>;
    static FieldBinding *codeList(QComboBox *box, store::Cursor &cursor, const QString &field, const CodeList &items);

    store::Cursor &cursor() const { return *m_cursor; }
    int field() const { return m_field; }
    QWidget *control() const { return m_control; }

    // Shows the current row's value. A value that another program stored in a form that reads as no value
    // of the field's type is shown empty, and the user is told so once per row and field, with the stored
    // text.
    void refresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Kind
    {
        Text,
        Edit,
        Check,
        Spin,
        DoubleSpin,
        Combo
    };
    FieldBinding(Kind kind, QWidget *control, store::Cursor &cursor, const QString &field);
    void write(const QVariant &value);
    // The value a text box's text stands for; invalid when it is neither empty nor a value of the field.
    QVariant fromText(const QString &text) const;
    QString caption() const; // the label naming the control, else the field's name

    Kind m_kind;
    QPointer<QWidget> m_control;
    store::Cursor *m_cursor;
    int m_field;
    bool m_busy = false;
};

} // namespace framework
