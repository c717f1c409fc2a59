// The key-value dialog of an add: the entry starts at the blank value of the key's type.
#include "framework/addkeyform.h"

#include "framework/addbuttonrow.h"

#include <QDate>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace framework {

addkeyform::addkeyform(const QString &keyField, const QVariant &keyValue, RetValue *retValue, QWidget *parent)
    : QDialog(parent), cKeyField(keyField), cKeyValue(keyValue), oRetValue(retValue)
{
    setObjectName(QStringLiteral("addkeyform"));
    setWindowTitle(QStringLiteral("Добавить запись"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Ключевое поле:")), 0, 0);
    lblKeyField = new QLabel(cKeyField);
    lblKeyField->setObjectName(QStringLiteral("lblKeyField"));
    grid->addWidget(lblKeyField, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Ключевое значение:")), 1, 0);
    // The box starts at the blank value, not at the value passed in: a key of 42 opens as "0", a
    // text key as an empty box.
    txtKeyValue = new QLineEdit(textOf(blankOf(cKeyValue)));
    txtKeyValue->setObjectName(QStringLiteral("txtKeyValue"));
    grid->addWidget(txtKeyValue, 1, 1);

    auto *note
        = new QLabel(QStringLiteral("Чтобы добавить запись, нужно обеспечить уникальное значение для ключевого поля"));
    note->setWordWrap(true);

    // Hands over the address of m_added, which the add button sets and done() reads.
    QHBoxLayout *buttons = addButtonRow(this, &cmdAdd, &cmdCancel, &m_added);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(note);
    layout->addLayout(buttons);
}

// Accept, cancel, Esc and the close box all end here, so this is the one place where the result is
// handed back. The caller's RetValue must still exist at that moment; a null pointer means nobody
// wants the result.
void addkeyform::done(int result)
{
    if (oRetValue) {
        // The value is written after a cancel too, so the caller has to look at nBtnAction before
        // using it.
        oRetValue->cKeyValue = valueOf(txtKeyValue->text(), cKeyValue);
        // Both conditions must hold for 1: the add button was clicked and the dialog closes as
        // accepted.
        oRetValue->nBtnAction = m_added && result == QDialog::Accepted ? 1 : 2;
    }
    QDialog::done(result);
}

QVariant addkeyform::blankOf(const QVariant &like)
{
    // Folds the key types into a few: the four integer types share one blank of type LongLong, and
    // Float shares the blank of Double. valueOf switches on the type of this result, so a type
    // added here needs a case there as well.
    switch (like.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return QVariant::fromValue<qlonglong>(0);
    case QMetaType::Double:
    case QMetaType::Float:
        return 0.0;
    case QMetaType::QDate:
        return QDate();
    case QMetaType::QDateTime:
        return QDateTime();
    case QMetaType::Bool:
        // The entry for a logical key therefore opens as ".T.".
        return true;
    default:
        return QString();
    }
}

QString addkeyform::textOf(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QDate:
        // An invalid date shows as an empty mask. That mask does not parse in valueOf, so an
        // untouched box reads back as the invalid date it stood for.
        return value.toDate().isValid() ? value.toDate().toString(QStringLiteral("dd.MM.yyyy"))
                                        : QStringLiteral("  .  .    ");
    case QMetaType::QDateTime:
        return value.toDateTime().isValid() ? value.toDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"))
                                            : QStringLiteral("  .  .       :  :  ");
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral(".T.") : QStringLiteral(".F.");
    default:
        return value.toString();
    }
}

// The reverse of textOf, with the type taken from the sample value. Text that does not parse
// raises no error: "12a" gives 0 for a number, and a malformed date gives an invalid one.
QVariant addkeyform::valueOf(const QString &text, const QVariant &like)
{
    switch (blankOf(like).typeId()) {
    case QMetaType::LongLong:
        return QVariant::fromValue<qlonglong>(text.trimmed().toLongLong());
    case QMetaType::Double:
        return text.trimmed().toDouble();
    case QMetaType::QDate:
        // The format must stay the same as in textOf, or a date shown in the box would not read
        // back.
        return QDate::fromString(text.trimmed(), QStringLiteral("dd.MM.yyyy"));
    case QMetaType::QDateTime:
        return QDateTime::fromString(text.trimmed(), QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    case QMetaType::Bool: {
        const QString t = text.trimmed().toUpper();
        // Upper-casing comes first, so "t", "yes" and ".t." are all true; ".F." and an empty box
        // are false.
        return t == QLatin1String(".T.") || t.startsWith(QLatin1Char('T')) || t.startsWith(QLatin1Char('Y'));
    }
    default:
        // Text keys are returned untrimmed, unlike the other types, so leading and trailing blanks
        // remain part of the key.
        return text;
    }
}

} // namespace framework
