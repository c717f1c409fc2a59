// Runs the add-option dialog for an add through a grid and hands back the option and the key value.
#pragma once

#include <QString>
#include <QVariant>

namespace framework {

class addoptionrunner
{
public:
    virtual ~addoptionrunner() = default;

    QVariant KeyField; // the parent key field, or empty
    QVariant KeyValue; // in: the current parent's key value; out: the key value for the new record
    bool ChildPrimaryKey = false;
    bool UpdatableParentKey = true;
    bool NoSendUpdates = false;
    int AddOption = 0; // 0 cancel, 1 parent only, 2 child only, 3 both

    virtual void RunAddForm();
};

} // namespace framework
