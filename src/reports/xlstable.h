// The table export: an open table, with its field names as a header row, into a new workbook left open.
#pragma once

#include <QString>

namespace store {
class Cursor;
class DataSession;
} // namespace store

namespace reports {

class Spreadsheet;

// Copies the table's visible rows, in their present order, under a bold header row of its field names in
// capitals into a new workbook; texts lose their surrounding blanks, other values keep their type. Fits the
// columns, freezes the panes at A2, shows the application and releases it. Throws store::Error when the
// application can be neither reached nor started or an operation fails.
void xlstable(store::Cursor &table);
// The same for the table open under the alias in the session.
void xlstable(store::DataSession &session, const QString &alias);

// The export into a workbook of an application already attached; xlstable() attaches and releases around it.
void writeTable(const store::Cursor &table, Spreadsheet &sheet);

} // namespace reports
