// Printing a table's report (the toolbar's print button and `PrintRpt`): the report files beside the
// database (data/<name>.rpt), the pick dialog when a table has none, the designer for a new file, and the
// preview. The report reads what is stored, in a set of open tables of its own.
#pragma once

#include <QString>

class QWidget;

namespace store {
class Cursor;
class Database;
class DataSession;
} // namespace store

namespace framework {

class ReportPrinter
{
public:
    ReportPrinter(store::DataSession &session, QWidget *dialogParent);

    // The report definition file of a table, beside the database: data/<name>.rpt.
    static QString reportPath(const store::Database &database, const QString &name);

    // Previews the report of the cursor's table when there is one; false when there is none.
    bool previewTableReport(const store::Cursor &cursor);
    // Previews the report named after the alias, or the one picked in the file dialog; a name picked that
    // does not exist yet opens the designer for it.
    void pickAndPreview(store::Cursor &cursor);
    void preview(const QString &path, const QString &alias, const QString &table);

private:
    store::DataSession &m_session;
    QWidget *m_dialogParent;
};

} // namespace framework
