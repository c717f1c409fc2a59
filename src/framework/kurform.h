// The form base: a form with its own private set of open tables, opened with it and closed with it.
#pragma once

#include "store/datasession.h"

#include <QStringList>
#include <QWidget>

#include <memory>

namespace framework {

class kurform : public QWidget
{
    Q_OBJECT
public:
    // formName is the form's object name (`frmdoct`), by which the menu knows it is open.
    explicit kurform(const QString &formName, QWidget *parent = nullptr);
    ~kurform() override; // the private set of open tables closes with the form, discarding what is unsaved

    store::DataSession &session() const { return *m_session; }
    QString Caption() const { return windowTitle(); }
    void setCaption(const QString &caption) { setWindowTitle(caption); }
    QString Tag; // a form that works for one patient keeps the patient's code here
    bool isModal = false;
    bool fillsArea = false; // opened as large as the main window's area allows (the board)

    // Opens the declared data set, puts every table open now under optimistic table buffering,
    // then runs Load(). Throws store::Error when a table cannot be opened.
    void load();

    // What the toolbar reads of the data set.
    struct RelationInfo
    {
        QString parentAlias;
        store::RowKey parentKey;
        QString childAlias;
        QString childTag;
        QString parentKeyField; // the parent's key field when the key is a field; empty for an expression
        bool isValid() const { return !parentAlias.isEmpty(); }
    };
    // The form's window where it stands: its frame in the main window's area, or on the screen when alone.
    QRect placeOnScreen() const;

    bool hasDataSet() const;
    bool hasRelations() const;
    RelationInfo firstRelation() const; // invalid when the data set declares none
    QStringList dataSetAliases() const; // in the order of declaration

signals:
    // Sent when the form is being closed through its window or its exit button, before it goes.
    void closing();

protected:
    // The data set: tables and relations the form declares, opened before Load().
    void declareTable(const QString &table, const QString &alias = {}, const QString &order = {});
    // A table of which only a range of an index is loaded; the form may move the range later.
    void declareRangedTable(
        const QString &table, const store::StoredRange &range, const QString &alias, const QString &order = {});
    void declareRelation(
        const QString &parentAlias, store::RowKey parentKey, const QString &childAlias, const QString &childTag);
    // A relation whose parent key is a field of the parent.
    void declareRelation(
        const QString &parentAlias, const QString &parentKeyField, const QString &childAlias, const QString &childTag);
    // Hook for forms that need to add tags to a declared table before relations are set.
    virtual void openDataSet();

    virtual void Load(); // the forms' own work once their tables are open; forms call it first

    void closeEvent(QCloseEvent *event) override;

private:
    struct Declared;
    std::unique_ptr<store::DataSession> m_session;
    std::unique_ptr<Declared> m_declared;
};

} // namespace framework
