// The key filter of a box of digits, and the laying out of a pasted value in the places of its mask.
#include "framework/digitkeys.h"

#include <QClipboard>
#include <QEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QVector>

namespace framework {

namespace {

// One place of the box as its mask lays it out: a digit, or a separator that the mask writes itself.
struct Place
{
    bool digit = false;
    QChar separator;
};

QVector<Place> placesOf(const QString &inputMask)
{
    const QString mask = inputMask.section(QLatin1Char(';'), 0, 0);
    QVector<Place> places;
    for (int i = 0; i < mask.size(); ++i) {
        const QChar c = mask.at(i);
        if (c == QLatin1Char('\\') && i + 1 < mask.size()) {
            places.append(Place {false, mask.at(++i)});
        } else if (QStringLiteral("09D#dHhBb").contains(c)) {
            places.append(Place {true, QChar()});
        } else if (!QStringLiteral("<>!").contains(c)) {
            places.append(Place {false, c});
        }
    }
    return places;
}

// The groups of digit places: where each begins and how many places it has.
QVector<std::pair<int, int>> groupsOf(const QVector<Place> &places)
{
    QVector<std::pair<int, int>> groups;
    for (int i = 0; i < places.size(); ++i) {
        if (!places.at(i).digit)
            continue;
        if (i == 0 || !places.at(i - 1).digit)
            groups.append({i, 0});
        ++groups.last().second;
    }
    return groups;
}

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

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
        if (watched != m_box || m_box->isReadOnly())
            return false;
        if (event->type() == QEvent::FocusIn) {
            // A box that a window opens on, or that is given the focus, starts at its first place, as one
            // entered with Tab does: typing writes over what it shows instead of past its end. What is being
            // typed keeps its place when the window is left and come back to.
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if ((reason == Qt::ActiveWindowFocusReason || reason == Qt::OtherFocusReason) && !m_box->isModified()
                && !m_box->hasSelectedText())
                m_box->setCursorPosition(0);
            return false;
        }
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool paste = key->matches(QKeySequence::Paste);
        const QString typed = paste ? QGuiApplication::clipboard()->text() : key->text();
        if (!fits(typed)) {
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
        if (paste) {
            const std::optional<QString> laidOut = layOutForMask(m_box->inputMask(), typed);
            if (!laidOut)
                return false; // a part of a value: the mask places it where the cursor stands
            m_box->selectAll();
            m_box->insert(*laidOut);
            return true;
        }
        if (typed.size() == 1 && !key->modifiers().testFlag(Qt::ControlModifier))
            return separatorTyped(typed.at(0));
        return false;
    }

private:
    // Digits, blanks, the mask's separators and keys that type nothing (moves, deletions) fit.
    bool fits(const QString &typed) const
    {
        const QString mask = m_box->inputMask().section(QLatin1Char(';'), 0, 0);
        for (const QChar c : typed) {
            if (!c.isPrint() || isDigit(c) || c == QLatin1Char(' '))
                continue;
            if (mask.contains(c))
                continue; // a separator: the mask steps over it
            return false;
        }
        return true;
    }

    // A separator typed as the box shows it. The mask alone would take it for a blank in the next place (the
    // blank after a date) or fill the rest of the group with blanks ("1 ."); true when it was taken here.
    bool separatorTyped(QChar c)
    {
        if (isDigit(c) || m_box->hasSelectedText())
            return false;
        const QVector<Place> places = placesOf(m_box->inputMask());
        const int at = m_box->cursorPosition();
        if (at >= places.size() || !places.at(at).digit)
            return false; // on a separator the mask steps over it itself
        if (at > 0 && !places.at(at - 1).digit && places.at(at - 1).separator == c)
            return true; // the mask has stepped over this separator already
        for (const auto &[start, width] : groupsOf(places)) {
            if (at <= start || at >= start + width)
                continue;
            const int end = start + width;
            if (width != 2 || end >= places.size() || places.at(end).separator != c)
                return false;
            const QString digits = m_box->text().mid(start, at - start);
            for (const QChar d : digits) {
                if (!isDigit(d))
                    return false;
            }
            // "1." is the first: the group takes a zero before its digit, and the cursor goes past the point.
            m_box->setSelection(start, width);
            m_box->insert(QString(width - digits.size(), QLatin1Char('0')) + digits);
            return true;
        }
        return false;
    }

    QLineEdit *m_box;
    std::function<void()> m_refuse;
};

} // namespace

void refuseNonDigits(QLineEdit *box, std::function<void()> refuse)
{
    new DigitKeys(box, std::move(refuse));
}

std::optional<QString> layOutForMask(const QString &mask, const QString &text)
{
    const QVector<Place> places = placesOf(mask);
    const QVector<std::pair<int, int>> groups = groupsOf(places);
    const QString value = text.trimmed();
    if (value.isEmpty() || groups.isEmpty())
        return std::nullopt;

    // The value's groups of digits, and what stands between them.
    QStringList runs;
    bool afterDigit = false;
    for (const QChar c : value) {
        if (isDigit(c)) {
            if (!afterDigit)
                runs.append(QString());
            runs.last().append(c);
            afterDigit = true;
            continue;
        }
        bool separator = c == QLatin1Char(' ');
        for (const Place &p : places)
            separator = separator || (!p.digit && p.separator == c);
        if (!separator)
            return std::nullopt;
        afterDigit = false;
    }

    QStringList filled;
    if (runs.size() == 1) {
        // Digits alone: one for each place.
        int places = 0;
        for (const auto &group : groups)
            places += group.second;
        if (runs.constFirst().size() != places)
            return std::nullopt;
        int from = 0;
        for (const auto &group : groups) {
            filled.append(runs.constFirst().mid(from, group.second));
            from += group.second;
        }
    } else {
        if (runs.size() != groups.size())
            return std::nullopt;
        for (int i = 0; i < groups.size(); ++i) {
            const int width = groups.at(i).second;
            const QString &run = runs.at(i);
            if (run.size() == width)
                filled.append(run);
            else if (width == 2 && run.size() == 1)
                filled.append(QLatin1Char('0') + run);
            else
                return std::nullopt;
        }
    }

    QString out;
    int group = -1;
    for (int i = 0; i < places.size(); ++i) {
        if (!places.at(i).digit) {
            out.append(places.at(i).separator);
            continue;
        }
        if (i == 0 || !places.at(i - 1).digit)
            ++group;
        out.append(filled.at(group).at(i - groups.at(group).first));
    }
    return out;
}

} // namespace framework
