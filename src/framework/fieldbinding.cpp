// Bindings of text, edit and check boxes, spinners and code lists to a cursor's fields.
#include "framework/fieldbinding.h"

#include "framework/digitkeys.h"
#include "framework/prompter.h"
#include "framework/unreadablenotice.h"
#include "store/cursor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSpinBox>

namespace framework {

// The binding is a child of its control, so it is destroyed with it and its connections end then.
FieldBinding::FieldBinding(Kind kind, QWidget *control, store::Cursor &cursor, const QString &field)
    : QObject(control), m_kind(kind), m_control(control), m_cursor(&cursor), m_field(cursor.fieldIndex(field))
{
    if (m_field < 0)
        throw store::Error(
            store::FieldNotFound, QStringLiteral("Поле %1 не найдено в таблице %2.").arg(field, cursor.alias()), field);
    // A move, a re-read and a changed row all lead to the same full refresh; the number of the
    // changed row is not looked at.
    connect(&cursor, &store::Cursor::positionChanged, this, &FieldBinding::refresh);
    connect(&cursor, &store::Cursor::rowsReset, this, &FieldBinding::refresh);
    connect(&cursor, &store::Cursor::rowChanged, this, &FieldBinding::refresh);
}

static QString trimmedRight(QString text)
{
    // Takes off blanks at the end only; leading blanks and line breaks stay.
    return text.remove(QRegularExpression(QStringLiteral(" +$")));
}

FieldBinding *FieldBinding::text(QLineEdit *box, store::Cursor &cursor, const QString &field, const QString &mask)
{
    auto *b = new FieldBinding(Kind::Text, box, cursor, field);
    const store::FieldDef &f = cursor.field(b->m_field);
    if (!mask.isEmpty())
        box->setInputMask(mask);
    // Digits optional ('0', not '9'): a box with every digit removed is acceptable input, so leaving it
    // writes the empty date; a box with required digits would never report that editing finished.
    else if (f.type == store::FieldType::Date)
        box->setInputMask(QStringLiteral("00.00.0000"));
    else if (f.type == store::FieldType::DateTime)
        box->setInputMask(QStringLiteral("00.00.0000 00:00:00"));
    if (f.type == store::FieldType::Text && f.width > 0)
        box->setMaxLength(f.width);
    if (f.type == store::FieldType::Text) {
        connect(box, &QLineEdit::textEdited, b, [b](const QString &t) { b->write(t); });
    } else {
        const bool withTime = f.type == store::FieldType::DateTime;
        const auto wrongDate = [withTime] {
            prompter().ask(withTime ? QStringLiteral("Неверные дата и время. Введите их как ДД.ММ.ГГГГ ЧЧ:ММ:СС.")
                                    : QStringLiteral("Неверная дата. Введите ее как ДД.ММ.ГГГГ."),
                QStringLiteral("Внимание!"), Buttons::Ok, Icon::Warning);
        };
        // Numbers and dates are read when the box is left: a half-typed date is no date yet.
        connect(box, &QLineEdit::editingFinished, b, [b, box, wrongDate] {
            if (box->isReadOnly())
                return;
            const QVariant value = b->fromText(box->text());
            if (!value.isValid()) {
                // Neither empty nor a date: said so, and the box shows the stored value again.
                b->refresh();
                wrongDate();
                return;
            }
            b->write(value);
        });
        // A letter typed over the selected date would leave the box empty, and the date with it.
        if (f.type == store::FieldType::Date || f.type == store::FieldType::DateTime)
            refuseNonDigits(box, wrongDate);
    }
    b->refresh();
    return b;
}

FieldBinding *FieldBinding::edit(QPlainTextEdit *box, store::Cursor &cursor, const QString &field)
{
    auto *b = new FieldBinding(Kind::Edit, box, cursor, field);
    // This signal also fires when refresh() fills the box; m_busy makes write() ignore that.
    connect(box, &QPlainTextEdit::textChanged, b, [b, box] {
        if (!box->isReadOnly())
            b->write(box->toPlainText());
    });
    b->refresh();
    return b;
}

FieldBinding *FieldBinding::check(QCheckBox *box, store::Cursor &cursor, const QString &field)
{
    auto *b = new FieldBinding(Kind::Check, box, cursor, field);
    connect(box, &QCheckBox::toggled, b, [b](bool on) { b->write(on); });
    b->refresh();
    return b;
}

FieldBinding *FieldBinding::spinner(
    QSpinBox *box, store::Cursor &cursor, const QString &field, int minimum, int maximum)
{
    auto *b = new FieldBinding(Kind::Spin, box, cursor, field);
    box->setRange(minimum, maximum);
    box->installEventFilter(b); // an empty value stays empty when the box is shown
    connect(box, &QSpinBox::valueChanged, b, [b](int v) { b->write(v); });
    b->refresh();
    return b;
}

FieldBinding *FieldBinding::spinner(
    QDoubleSpinBox *box, store::Cursor &cursor, const QString &field, double minimum, double maximum)
{
    auto *b = new FieldBinding(Kind::DoubleSpin, box, cursor, field);
    box->setRange(minimum, maximum);
    box->installEventFilter(b); // an empty value stays empty when the box is shown
    connect(box, &QDoubleSpinBox::valueChanged, b, [b](double v) { b->write(v); });
    b->refresh();
    return b;
}

FieldBinding *FieldBinding::codeList(QComboBox *box, store::Cursor &cursor, const QString &field, const CodeList &items)
{
    auto *b = new FieldBinding(Kind::Combo, box, cursor, field);
    box->setEditable(false);
    box->clear();
    for (const auto &[name, code] : items)
        box->addItem(name, code);
    // Only a choice made by the user sends this signal, so filling the list and selecting the
    // current code store nothing.
    connect(box, &QComboBox::activated, b, [b, box](int index) { b->write(box->itemData(index)); });
    b->refresh();
    return b;
}

// Turns the box's text into a value of the field's type. An invalid variant means an unreadable
// date or time; the other types always give a value.
QVariant FieldBinding::fromText(const QString &text) const
{
    const store::FieldDef &f = m_cursor->field(m_field);
    switch (f.type) {
    case store::FieldType::Date: {
        // The mask's separators stay in the text of an emptied box: no digit at all is the empty date.
        if (!text.contains(QRegularExpression(QStringLiteral("\\d"))))
            return QVariant(QDate());
        // Blanks left by the mask do not count: " 1. 2.2020" is the 1st of February.
        const QDate d = QDate::fromString(QString(text).remove(QLatin1Char(' ')), QStringLiteral("d.M.yyyy"));
        return d.isValid() ? QVariant(d) : QVariant();
    }
    case store::FieldType::DateTime: {
        if (!text.contains(QRegularExpression(QStringLiteral("\\d"))))
            return QVariant(QDateTime());
        const QString day = text.left(10).remove(QLatin1Char(' '));
        const QString time = text.mid(10).remove(QLatin1Char(' '));
        const QDateTime d = QDateTime::fromString(day + QLatin1Char(' ') + time, QStringLiteral("d.M.yyyy H:mm:ss"));
        return d.isValid() ? QVariant(d) : QVariant();
    }
    case store::FieldType::Integer:
        // Text that is no number gives 0, so an emptied box stores 0.
        return text.trimmed().toLongLong();
    case store::FieldType::Real:
        return text.trimmed().toDouble();
    case store::FieldType::Logical:
        // "T", "t" and "true" give true; everything else, the empty text included, gives false.
        return text.trimmed().startsWith(QLatin1Char('T'), Qt::CaseInsensitive);
    case store::FieldType::Text:
        break;
    }
    return text;
}

// Every control stores through here. m_busy breaks the circle in which refresh() changes the
// control, the control signals, and the signal would write the same value back.
void FieldBinding::write(const QVariant &value)
{
    if (m_busy || !m_control)
        return;
    if (m_cursor->eof() && m_cursor->visibleOrdinal() < 0 && m_cursor->recordCount() == 0) {
        refresh(); // nothing to write into: the control shows the blank value again
        return;
    }
    // The store may make the cursor signal a changed row, and a refresh at that moment would
    // disturb typing: after "ab " the box would be set back to "ab", and the blank between two
    // words could not be typed.
    m_busy = true;
    try {
        m_cursor->setValue(m_field, value);
    } catch (const store::Error &e) {
        // Must be lowered before refresh(), which returns at once while it is raised and would
        // leave the refused value on display.
        m_busy = false;
        prompter().ask(e.message(), QStringLiteral("Внимание!"), Buttons::Ok, Icon::Warning);
        refresh();
        return;
    }
    m_busy = false;
}

bool FieldBinding::eventFilter(QObject *watched, QEvent *event)
{
    // A spinner writes its value into its text when it is shown: an empty one is emptied again after that.
    if (watched == m_control && event->type() == QEvent::Show && m_cursor->value(m_field).isNull())
        QMetaObject::invokeMethod(this, &FieldBinding::refresh, Qt::QueuedConnection);
    return false;
}

QString FieldBinding::caption() const
{
    // The label that names the control, as the form shows it; else the field's name.
    if (QWidget *window = m_control ? m_control->window() : nullptr) {
        // A label counts only if it has this control as its buddy.
        for (const QLabel *label : window->findChildren<QLabel *>()) {
            if (label->buddy() == m_control) {
                // "&Name:" becomes "Name": the shortcut mark and the closing colon are not part of
                // the caption.
                QString text = label->text().remove(QLatin1Char('&')).trimmed();
                if (text.endsWith(QLatin1Char(':')))
                    text.chop(1);
                if (!text.isEmpty())
                    return text;
            }
        }
    }
    return m_cursor->fieldName(m_field);
}

void FieldBinding::refresh()
{
    if (m_busy || !m_control)
        return;
    framework::tellUnreadable(*m_cursor, m_field, this, [this] { return caption(); });
    m_busy = true;
    const QVariant v = m_cursor->value(m_field);
    const store::FieldDef &f = m_cursor->field(m_field);
    switch (m_kind) {
    case Kind::Text: {
        auto *box = static_cast<QLineEdit *>(m_control.data());
        QString t;
        if (f.type == store::FieldType::Date)
            t = v.toDate().isValid() ? v.toDate().toString(QStringLiteral("dd.MM.yyyy")) : QString();
        else if (f.type == store::FieldType::DateTime)
            t = v.toDateTime().isValid() ? v.toDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")) : QString();
        else if (f.type == store::FieldType::Text)
            t = trimmedRight(v.toString());
        else
            t = v.toString();
        if (box->text() != t)
            box->setText(t);
        break;
    }
    case Kind::Edit: {
        auto *box = static_cast<QPlainTextEdit *>(m_control.data());
        const QString t = trimmedRight(v.toString());
        if (box->toPlainText() != t)
            box->setPlainText(t);
        break;
    }
    case Kind::Check:
        static_cast<QCheckBox *>(m_control.data())->setChecked(v.toBool());
        break;
    case Kind::Spin:
    case Kind::DoubleSpin: {
        auto *box = static_cast<QAbstractSpinBox *>(m_control.data());
        if (m_kind == Kind::Spin)
            static_cast<QSpinBox *>(box)->setValue(v.toInt());
        else
            static_cast<QDoubleSpinBox *>(box)->setValue(v.toDouble());
        // Nothing stored, or nothing that reads as a number: shown empty. Left unchanged, the box goes
        // back to its value without writing it.
        if (v.isNull()) {
            if (auto *line = box->findChild<QLineEdit *>())
                line->clear();
        }
        break;
    }
    case Kind::Combo: {
        auto *box = static_cast<QComboBox *>(m_control.data());
        int found = -1;
        for (int i = 0; i < box->count(); ++i) {
            const QVariant code = box->itemData(i);
            if (code == v
                || (code.typeId() == QMetaType::QString
                    && trimmedRight(code.toString()) == trimmedRight(v.toString()))) {
                found = i;
                break;
            }
        }
        box->setCurrentIndex(found);
        break;
    }
    }
    m_busy = false;
}

} // namespace framework
