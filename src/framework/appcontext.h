// What every form reaches of the running program: the database, the area that holds the forms, and
// the registry of forms that the menu opens.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <map>

class QMdiArea;
class QWidget;

namespace store {
class Database;
}

namespace framework {

class kurform;

// Forms by name (`frmdoct`, `frmschedule`, ...); each later form registers a factory here.
class FormRegistry
{
public:
    using Factory = std::function<kurform *()>;
    void add(const QString &formName, Factory factory);
    bool has(const QString &formName) const;
    QStringList names() const; // in alphabetical order
    // Makes the form, loads it and shows it in the main window's area; nullptr when unknown.
    kurform *open(const QString &formName) const;

private:
    std::map<QString, Factory> m_factories;
};

struct AppContext
{
    store::Database *database = nullptr;
    QMdiArea *mdiArea = nullptr; // nullptr in tests: forms are shown as top-level windows
    FormRegistry forms;
    // Called (queued, once the event loop gets to it) whenever a form has been shown or destroyed, so that
    // whoever depends on which forms are open (the main menu) looks again.
    std::function<void()> formsChanged;
};

AppContext &app();

// Puts a loaded form into the main window's area (or shows it alone) and shows it. A modal form is shown
// alone, application-modal.
void showForm(kurform *form);
// True while a window of the named form exists, whoever opened it.
bool isFormOpen(const QString &formName);

} // namespace framework
