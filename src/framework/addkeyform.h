// The dialog that asks for the key value of a record about to be added ("Добавить запись").
#pragma once

#include <QDialog>
#include <QVariant>

class QLabel;
class QLineEdit;
class QPushButton;

namespace framework {

class addkeyform : public QDialog
{
    Q_OBJECT
public:
    // What the dialog hands back when it closes.
    struct RetValue
    {
        QVariant cKeyValue;
        int nBtnAction = 2; // 1 "Добавить", 2 "Отмена" (also Esc and the window's close box)
    };

    addkeyform(const QString &cKeyField, const QVariant &cKeyValue, RetValue *oRetValue, QWidget *parent = nullptr);

    QString cKeyField;
    QVariant cKeyValue; // only its type is used
    RetValue *oRetValue;

    QLineEdit *txtKeyValue;
    QLabel *lblKeyField;
    QPushButton *cmdAdd;
    QPushButton *cmdCancel;

    // The blank value of a value's type: empty text, 0, the empty date, true for logical.
    static QVariant blankOf(const QVariant &like);
    // The text an entry box shows for a value, and the value of that type that a text reads as.
    static QString textOf(const QVariant &value);
    static QVariant valueOf(const QString &text, const QVariant &like);

    void done(int result) override;

private:
    bool m_added = false;
};

} // namespace framework
