// Building the search condition: per field type, per operator, with texts compared over the value's length.
#include "framework/searchclass.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>

#include <cmath>

namespace framework {

namespace {

// The order is binding: an operator's code is its position here plus one, so "равно" is 1 and
// "пусто", fifth in the list, is 5. operatorChanged and SearchItem compare that code with the
// operator constants, so a text moved or inserted here has to be matched there.
const QStringList &operatorTexts()
{
    static const QStringList texts {QStringLiteral("равно"), QStringLiteral("не равно"), QStringLiteral("больше чем"),
        QStringLiteral("меньше чем"), QStringLiteral("пусто"), QStringLiteral("есть NULL"), QStringLiteral("содержит"),
        QStringLiteral("в"), QStringLiteral("между")};
    return texts;
}

// Keeps four decimals, halves going away from zero: 1.23456 becomes 1.2346. DataExpr rounds the
// typed number and compareTo the field's, so that "равно" holds for a stored 0.1 + 0.2 against a
// typed 0.3, which differ in their last binary digits.
double round4(double v)
{
    return std::round(v * 10000.0) / 10000.0;
}

// The leading part of a text that forms a number (after leading blanks); 0 when there is none.
double leadingNumber(const QString &text)
{
    // The sign is optional, and so are the digits on one side of the point: "12abc" gives 12 and
    // "-.5" gives -0.5. An exponent is not read, so "1e3" gives 1.
    static const QRegularExpression number(QStringLiteral("^\\s*([+-]?(\\d+\\.?\\d*|\\.\\d+))"));
    const QRegularExpressionMatch m = number.match(text);
    return m.hasMatch() ? m.captured(1).toDouble() : 0.0;
}

// Orders a field's value against a value of its type: <0, 0, >0. Texts compare over the value's length.
int compareTo(store::FieldType type, const QVariant &field, const QVariant &value, bool caseSensitive)
{
    // The value must come from DataExpr with the same case setting: it is already in upper case or
    // rounded, and only the field's side is brought to that form here.
    switch (type) {
    case store::FieldType::Text: {
        const QString v = value.toString();
        // Cutting the field to the value's length makes "равно" a match on the beginning: "Иванов"
        // equals "Ива". A field shorter than the value stays whole and sorts before it when it is
        // the value's beginning.
        QString f = field.toString().left(v.size());
        if (!caseSensitive)
            f = f.toUpper();
        return f.compare(v);
    }
    case store::FieldType::Integer:
    case store::FieldType::Real: {
        const double a = round4(field.toDouble());
        const double b = value.toDouble();
        return a < b ? -1 : a > b ? 1 : 0;
    }
    case store::FieldType::Date: {
        const QDate a = field.toDate();
        const QDate b = value.toDate();
        // An empty date counts as day 0, which puts it before the dates in ordinary use and makes
        // two empty dates equal. "меньше чем" a date therefore finds the rows without a date too.
        const qint64 ja = a.isValid() ? a.toJulianDay() : 0;
        const qint64 jb = b.isValid() ? b.toJulianDay() : 0;
        return ja < jb ? -1 : ja > jb ? 1 : 0;
    }
    case store::FieldType::DateTime: {
        const QDateTime a = field.toDateTime();
        const QDateTime b = value.toDateTime();
        // Moments before 1970 have negative milliseconds, so 0 could not stand for an empty value
        // here; the smallest number sorts before them as well.
        const qint64 ma = a.isValid() ? a.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
        const qint64 mb = b.isValid() ? b.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
        return ma < mb ? -1 : ma > mb ? 1 : 0;
    }
    case store::FieldType::Logical:
        return int(field.toBool()) - int(value.toBool());
    }
    return 0;
}

// Blank is wider than null: a zero, an unticked logical and a text of spaces alone are blank too.
// Numbers are not rounded here, so 0.00001 is not blank.
bool isBlank(store::FieldType type, const QVariant &v)
{
    switch (type) {
    case store::FieldType::Text:
        return v.toString().trimmed().isEmpty();
    case store::FieldType::Integer:
    case store::FieldType::Real:
        return v.toDouble() == 0.0;
    case store::FieldType::Date:
        return !v.toDate().isValid();
    case store::FieldType::DateTime:
        return !v.toDateTime().isValid();
    case store::FieldType::Logical:
        return !v.toBool();
    }
    return false;
}

// The text "содержит" searches in.
QString containsText(store::FieldType type, const QVariant &v)
{
    switch (type) {
    case store::FieldType::Text:
        return v.toString();
    case store::FieldType::Date:
        // Day and month have two digits here, so the needle must be typed that way: "05.03" is
        // found in 05.03.2024, "5.3" is not.
        return v.toDate().isValid() ? v.toDate().toString(QStringLiteral("dd.MM.yyyy")) : QString();
    case store::FieldType::DateTime:
        return v.toDateTime().isValid() ? v.toDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")) : QString();
    case store::FieldType::Integer:
    case store::FieldType::Real:
        // Numbers are searched as whole ones, rounded: 12.7 is searched as "13", so "3" finds it
        // and "2" does not.
        return QString::number(qint64(std::llround(v.toDouble())));
    case store::FieldType::Logical:
        break;
    }
    return {};
}

// The logical rule: 0 false, 1 true, -1 neither.
int logicalValue(const QString &text)
{
    // Needed before the tests below, since contains() is true for an empty text, which would then
    // read as false.
    if (text.isEmpty())
        return -1;
    // The text is looked for inside the run of letters, so a single letter in either case passes,
    // while a word such as "no" goes on to the later tests and ends as -1.
    if (QStringLiteral("fFnN").contains(text) || text.compare(QLatin1String(".F."), Qt::CaseInsensitive) == 0)
        return 0;
    if (QStringLiteral("tTyY").contains(text) || text.compare(QLatin1String(".T."), Qt::CaseInsensitive) == 0)
        return 1;
    return -1;
}

} // namespace

// The boxes are made without a parent; the layouts set on this widget and on the group box adopt
// them, and so they are deleted with it. A position in a field box is also a position in m_fields,
// which SearchItem relies on: the boxes must keep the order of that list.
searchclass::searchclass(store::Cursor &cursor, QWidget *parent) : QWidget(parent), m_cursor(cursor)
{
    setObjectName(QStringLiteral("Searchclass1"));
    // The field list is built once; the table has no memo or general fields, so every field takes part.
    for (int i = 0; i < cursor.fieldCount(); ++i)
        m_fields.append({i, cursor.field(i).type});

    auto makeFields = [&](const QString &name) {
        auto *box = new QComboBox;
        box->setObjectName(name);
        for (const FieldEntry &f : std::as_const(m_fields))
            box->addItem(cursor.fieldName(f.field));
        // A table without fields leaves the box at -1, which SearchItem answers with no condition.
        box->setCurrentIndex(m_fields.isEmpty() ? -1 : 0);
        return box;
    };
    auto makeOperators = [&](const QString &name) {
        auto *box = new QComboBox;
        box->setObjectName(name);
        box->addItems(operatorTexts());
        box->setCurrentIndex(0);
        return box;
    };
    cboFields1 = makeFields(QStringLiteral("cboFields1"));
    cboFields2 = makeFields(QStringLiteral("cboFields2"));
    cboOperators1 = makeOperators(QStringLiteral("cboOperators1"));
    cboOperators2 = makeOperators(QStringLiteral("cboOperators2"));
    txtExpr1 = new QLineEdit;
    txtExpr1->setObjectName(QStringLiteral("txtExpr1"));
    txtExpr2 = new QLineEdit;
    txtExpr2->setObjectName(QStringLiteral("txtExpr2"));
    // The two conditions' boxes share their column heads: each is named by its column and its condition.
    cboFields1->setAccessibleName(QStringLiteral("Поле первого условия"));
    cboOperators1->setAccessibleName(QStringLiteral("Оператор первого условия"));
    txtExpr1->setAccessibleName(QStringLiteral("Значение первого условия"));
    cboFields2->setAccessibleName(QStringLiteral("Поле второго условия"));
    cboOperators2->setAccessibleName(QStringLiteral("Оператор второго условия"));
    txtExpr2->setAccessibleName(QStringLiteral("Значение второго условия"));
    // Connected after the boxes are filled, so the handler first runs on a later change. Nothing
    // is missed: the initial operator, "равно", takes a value, and the value box starts enabled.
    connect(cboOperators1, &QComboBox::currentIndexChanged, this, [this] { operatorChanged(cboOperators1, txtExpr1); });
    connect(cboOperators2, &QComboBox::currentIndexChanged, this, [this] { operatorChanged(cboOperators2, txtExpr2); });

    optgrpAndOr = new QGroupBox;
    optgrpAndOr->setObjectName(QStringLiteral("optgrpAndOr"));
    optgrpAndOr->setAccessibleName(QStringLiteral("Связь условий"));
    optAnd = new QRadioButton(QStringLiteral("И"));
    optAnd->setObjectName(QStringLiteral("optAnd"));
    optOr = new QRadioButton(QStringLiteral("Или"));
    optOr->setObjectName(QStringLiteral("optOr"));
    optAnd->setChecked(true);
    // Both buttons must sit in this one box: radio buttons exclude each other only among those
    // with the same parent.
    auto *andOr = new QHBoxLayout(optgrpAndOr);
    andOr->addWidget(optAnd);
    andOr->addWidget(optOr);
    andOr->addStretch();

    chkCaseSensitive = new QCheckBox(QStringLiteral("Учитывать регистр букв"));
    chkCaseSensitive->setObjectName(QStringLiteral("chkCaseSensitive"));

    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Поле:")), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Оператор:")), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Значение:")), 0, 2);
    grid->addWidget(cboFields1, 1, 0);
    grid->addWidget(cboOperators1, 1, 1);
    grid->addWidget(txtExpr1, 1, 2);
    grid->addWidget(optgrpAndOr, 2, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Поле:")), 3, 0);
    grid->addWidget(new QLabel(QStringLiteral("Оператор:")), 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("Значение:")), 3, 2);
    grid->addWidget(cboFields2, 4, 0);
    grid->addWidget(cboOperators2, 4, 1);
    grid->addWidget(txtExpr2, 4, 2);
    grid->addWidget(chkCaseSensitive, 5, 0, 1, 3);
    grid->setColumnStretch(2, 1);
}

// "пусто" and "есть NULL" take no value, so the value box is emptied and locked. After a change
// back to another operator the box is still empty, and the condition does not count until
// something is typed.
void searchclass::operatorChanged(QComboBox *operators, QLineEdit *value)
{
    const int op = operators->currentIndex() + 1;
    const bool noValue = op == Blank || op == IsNull;
    if (noValue)
        value->clear();
    value->setEnabled(!noValue);
}

// Turns typed text into a value of the field's type, in the form compareTo expects. Unreadable
// numbers become 0 and unreadable dates the empty date, both still valid variants; an invalid
// variant is returned for a logical field, which SearchItem handles before it gets here.
QVariant searchclass::DataExpr(store::FieldType type, const QString &text) const
{
    switch (type) {
    case store::FieldType::Text:
        return chkCaseSensitive->isChecked() ? text : text.toUpper();
    case store::FieldType::Integer:
    case store::FieldType::Real: {
        QString t = text;
        // Commas are dropped as digit grouping: "1,234.5" reads as 1234.5. For "в" and "между" the
        // text has already been split at its commas.
        t.remove(QLatin1Char(','));
        return round4(leadingNumber(t));
    }
    case store::FieldType::Date: {
        QString t = text;
        t.remove(QLatin1Char('{')).remove(QLatin1Char('}'));
        // A text that is no day.month.year with a four-digit year reads as the empty date.
        return QDate::fromString(t.trimmed(), QStringLiteral("d.M.yyyy"));
    }
    case store::FieldType::DateTime: {
        QString t = text;
        t = t.remove(QLatin1Char('{')).remove(QLatin1Char('}')).trimmed();
        // Tried from the fullest form down: "5.3.2024 7:05" fails the first format and fits the
        // second, and a day alone, tried last, means its midnight.
        for (const QString &format : {QStringLiteral("d.M.yyyy H:mm:ss"), QStringLiteral("d.M.yyyy H:mm")}) {
            const QDateTime d = QDateTime::fromString(t, format);
            if (d.isValid())
                return d;
        }
        const QDate day = QDate::fromString(t, QStringLiteral("d.M.yyyy"));
        return day.isValid() ? QDateTime(day, QTime(0, 0)) : QDateTime();
    }
    case store::FieldType::Logical:
        break;
    }
    return {};
}

// Builds the test of one condition, or an empty predicate when the condition is incomplete. The
// order of the cases matters: the operators without a value come first, then logical fields, so
// that containsText and DataExpr are not asked about those. The lambdas capture plain values and
// no widget, so a predicate keeps its meaning when the boxes change later.
store::RowPredicate searchclass::SearchItem(QComboBox *fields, QComboBox *operators, QLineEdit *value) const
{
    const int position = fields->currentIndex();
    if (position < 0 || position >= m_fields.size())
        return {};
    const int field = m_fields.at(position).field;
    const store::FieldType type = m_fields.at(position).type;
    const int op = operators->currentIndex() + 1;
    const QString text = value->text().trimmed();
    if (text.isEmpty() && op != Blank && op != IsNull)
        return {};
    const bool caseSensitive = chkCaseSensitive->isChecked();

    if (op == Blank)
        return [field, type](const store::RowView &r) { return isBlank(type, r.value(field)); };
    if (op == IsNull)
        return [field](const store::RowView &r) {
            // An empty date is what the database holds as null.
            const QVariant v = r.value(field);
            if (!v.isValid() || v.isNull())
                return true;
            if (v.typeId() == QMetaType::QDate)
                return !v.toDate().isValid();
            if (v.typeId() == QMetaType::QDateTime)
                return !v.toDateTime().isValid();
            return false;
        };

    if (type == store::FieldType::Logical) {
        const int wanted = logicalValue(text);
        // A text that is neither true nor false selects the rows where the field is true, whatever
        // the operator.
        if (wanted < 0)
            return [field](const store::RowView &r) { return r.value(field).toBool(); };
        // Only "не равно" turns the test round; the other operators that reach this point act as
        // "равно". With "T" and "не равно", a false row gives (false == true) != true, which is
        // true, so it is found.
        const bool negate = op == NotEqual;
        return [field, wanted, negate](
                   const store::RowView &r) { return (r.value(field).toBool() == bool(wanted)) != negate; };
    }

    if (op == Contains) {
        const QString needle = caseSensitive || type != store::FieldType::Text ? text : text.toUpper();
        return [field, type, needle, caseSensitive](const store::RowView &r) {
            QString hay = containsText(type, r.value(field));
            // Matches the upper case given to a text needle above. For dates and numbers the
            // needle stays as typed, which makes no difference to digits and points.
            if (!caseSensitive)
                hay = hay.toUpper();
            return hay.contains(needle);
        };
    }

    if (op == In || op == Between) {
        // Items are taken exactly as they stand between the commas, blanks included.
        QVariantList items;
        for (const QString &item : text.split(QLatin1Char(','))) {
            const QVariant v = DataExpr(type, item);
            // One item without a valid value cancels the whole condition, not just that item.
            if (!v.isValid())
                return {};
            items.append(v);
        }
        if (op == In) {
            return [field, type, items, caseSensitive](const store::RowView &r) {
                const QVariant f = r.value(field);
                for (const QVariant &item : items) {
                    if (compareTo(type, f, item, caseSensitive) == 0)
                        return true;
                }
                return false;
            };
        }
        // split() returns at least one item, so the first is there. A single item serves as both
        // bounds, items after the second are ignored, and bounds in descending order find nothing.
        // Both ends belong to the range; for texts "А,В" also takes in everything that begins with
        // "В".
        const QVariant low = items.at(0);
        const QVariant high = items.size() > 1 ? items.at(1) : items.at(0);
        return [field, type, low, high, caseSensitive](const store::RowView &r) {
            const QVariant f = r.value(field);
            return compareTo(type, f, low, caseSensitive) >= 0 && compareTo(type, f, high, caseSensitive) <= 0;
        };
    }

    const QVariant v = DataExpr(type, text);
    if (!v.isValid())
        return {};
    // The operators left here differ only in how they read the sign of one comparison.
    return [field, type, v, op, caseSensitive](const store::RowView &r) {
        const int c = compareTo(type, r.value(field), v, caseSensitive);
        switch (op) {
        case Equal:
            return c == 0;
        case NotEqual:
            return c != 0;
        case Greater:
            return c > 0;
        case Less:
            return c < 0;
        default:
            return false;
        }
    };
}

// Joins the two conditions by the chosen link, but only when both are complete. Otherwise the
// complete one applies alone and the link has no effect; with neither, the result is an empty
// predicate, which the caller must test for before calling it.
store::RowPredicate searchclass::SearchExpr() const
{
    store::RowPredicate first = SearchItem(cboFields1, cboOperators1, txtExpr1);
    store::RowPredicate second = SearchItem(cboFields2, cboOperators2, txtExpr2);
    if (first && second) {
        if (optOr->isChecked())
            return [first, second](const store::RowView &r) { return first(r) || second(r); };
        return [first, second](const store::RowView &r) { return first(r) && second(r); };
    }
    return first ? first : second;
}

} // namespace framework
