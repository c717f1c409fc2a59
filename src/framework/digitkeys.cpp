// The key filter of a box of digits.
#include "framework/digitkeys.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>

namespace framework {

namespace {

class DigitKeys : public QObject
{
public:
    DigitKeys(QLineEdit *box, std::function<void()> refuse) : QObject(box), m_box(box), m_refuse(std::move(refuse))
    {
        box->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_box || event->type() != QEvent::KeyPress || m_box->isReadOnly())
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        const QString typed = key->matches(QKeySequence::Paste) ? QGuiApplication::clipboard()->text() : key->text();
        if (fits(typed))
            return false;
        // A message may close the box's editor (a grid cell's) and this filter with it: nothing of them is
        // touched afterwards unless the box is still there.
        const QPointer<QLineEdit> box = m_box;
        const std::function<void()> refuse = m_refuse;
        const bool held = box->blockSignals(true);
        refuse();
        if (box)
            box->blockSignals(held);
        return true;
    }

private:
    // Digits, blanks, the mask's separators and keys that type nothing (moves, deletions) fit.
    bool fits(const QString &typed) const
    {
        const QString mask = m_box->inputMask().section(QLatin1Char(';'), 0, 0);
        for (const QChar c : typed) {
            if (!c.isPrint() || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char(' '))
                continue;
            if (mask.contains(c))
                continue; // a separator: the mask steps over it
            return false;
        }
        return true;
    }

    QLineEdit *m_box;
    std::function<void()> m_refuse;
};

} // namespace

void refuseNonDigits(QLineEdit *box, std::function<void()> refuse)
{
    new DigitKeys(box, std::move(refuse));
}

} // namespace framework
