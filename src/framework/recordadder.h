// Adding records (the toolbar's `AddRec` without its widget): a new record straight away or after the key
// dialog, a new parent and child through the add-option dialog when the form has a grid, and the check of a
// new parent's unique keys. The dialogs are run through the dialog runner and the prompter, so that tests
// drive them.
#pragma once

#include "store/cursor.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class QWidget;

namespace store {
class DataSession;
}

namespace framework {

class Prompter;
class addoptionrunner;

class RecordAdder
{
public:
    // The tables of the form's grid and how they are linked; the parent key is a field or a key function.
    struct GridLink
    {
        QString parentAlias;
        QString parentKeyField;
        store::RowKey parentKey;
        QString childAlias;
        QString childTag;
    };
    using RunnerFactory = std::function<std::unique_ptr<addoptionrunner>()>;

    RecordAdder(store::DataSession &session, Prompter &prompter, QWidget *dialogParent);

    // Appends a record, asking for its primary key first when asked to or when the table is not buffered.
    // False when the key dialog was cancelled.
    bool addWithoutGrid(store::Cursor &cursor, bool promptKey);
    // Adds through the grid's relation: a new parent, a new child of the current parent, or both, as the
    // add-option dialog (made by `runner`) chooses. False when nothing was added. A new parent whose unique
    // keys repeat a stored row is reverted and the error thrown.
    bool addWithGrid(store::Cursor &current, const GridLink &link, const RunnerFactory &runner);

    // Appends a record to the cursor, with one field set when a field is named; a register's code is the
    // store's to give.
    static void insertRecord(store::Cursor &cursor, const QString &keyField, const QVariant &keyValue);
    // Throws UniqueIndexViolated when the current row repeats the key of a unique index of another row.
    static void checkUnique(store::Cursor &cursor);

private:
    store::DataSession &m_session;
    Prompter &m_prompter;
    QWidget *m_dialogParent;
};

} // namespace framework
