// The body of the record search dialog: two condition rows over the fields of a table, joined by "И" or
// "Или". The condition is a predicate over the row's values; what the user types is only ever a value.
#pragma once

#include "store/cursor.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QGroupBox;

namespace framework {

class searchclass : public QWidget
{
    Q_OBJECT
public:
    enum Operator
    {
        Equal = 1,
        NotEqual,
        Greater,
        Less,
        Blank,
        IsNull,
        Contains,
        In,
        Between
    };

    explicit searchclass(store::Cursor &cursor, QWidget *parent = nullptr);

    // The condition of the whole dialog; empty when there is none.
    store::RowPredicate SearchExpr() const;
    // The condition of one row; empty when the row states none.
    store::RowPredicate SearchItem(QComboBox *fields, QComboBox *operators, QLineEdit *value) const;
    // A value text turned into a value of the field's type; invalid when the type has no comparable value.
    QVariant DataExpr(store::FieldType type, const QString &text) const;

    QComboBox *cboFields1;
    QComboBox *cboFields2;
    QComboBox *cboOperators1;
    QComboBox *cboOperators2;
    QLineEdit *txtExpr1;
    QLineEdit *txtExpr2;
    QGroupBox *optgrpAndOr;
    QRadioButton *optAnd;
    QRadioButton *optOr;
    QCheckBox *chkCaseSensitive;

private:
    struct FieldEntry
    {
        int field; // index in the cursor
        store::FieldType type;
    };
    void operatorChanged(QComboBox *operators, QLineEdit *value);

    store::Cursor &m_cursor;
    QList<FieldEntry> m_fields;
};

} // namespace framework
