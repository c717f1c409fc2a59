// The menu builder `mmenu`: the eight pads of the main window's menu bar, their availability, and `vihod`,
// the exit pad's routine that ends the event loop.
#pragma once

#include <QObject>
#include <QString>

#include <vector>

class QAction;
class QMenuBar;

namespace store {
class Database;
}

namespace app {

class mmenu : public QObject
{
    Q_OBJECT
public:
    struct Pad
    {
        QString name; // `doctors`, ...; the action's object name
        QString prompt; // what the bar shows
        QString form; // the form the pad opens; empty for the exit pad
        int mnemonic = 0; // the prompt's letter that Alt chooses the pad with
        // The prompt with the mark "&" before its letter, as the bar takes it.
        QString marked() const { return QString(prompt).insert(mnemonic, QLatin1Char('&')); }
    };
    // The pads in their order on the bar, left to right.
    static const std::vector<Pad> &pads();

    // Builds the bar: removes every pad already on it, computes `isgraph` from the database, defines the
    // eight pads with their actions, and watches the bar so that availability is evaluated on every use.
    mmenu(QMenuBar *bar, store::Database &database);
    ~mmenu() override;

    QAction *pad(const QString &name) const;
    // F10: the bar takes the keyboard, with its first available pad highlighted.
    void enterBar();
    // Evaluates every pad's availability afresh.
    void refresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void choose(const Pad &pad, QAction *action);

    QMenuBar *m_bar;
    std::vector<QAction *> m_actions;
};

// Asks about the edits in progress in any form and closes the forms; false when the run must go on.
bool readyToEnd();

// Ends the event loop once readyToEnd() allows it; start-up then shuts down.
void vihod();

} // namespace app
