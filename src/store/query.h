// A statement run over stored data for the clinic's typed queries, without the engine's own types.
//
// The statement runs with bound values (never spliced: one `?` a value) on the session's connection, and so
// inside the session's open transaction when there is one, or on the database's own connection. Statements
// are kept prepared per connection for the next run of the same text, so a statement run again and again is
// parsed once. One run at a time per text and connection: a run of a text whose run is still open is
// prepared afresh. The run ends (nothing of it holds a read) when the object goes. Only for statements on
// stored tables, never on work tables that come and go.
//
// value() gives the stored form of a field of the current row: an integer (qlonglong), a real (double), a
// text (QString) or null (a null QVariant). Decoding dates and filled texts is the caller's business.
// A statement the engine refuses, or an engine failure, throws store::Error with the store's error number.
#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <memory>

namespace store {

class Database;
class DataSession;

class Query
{
public:
    Query(const DataSession &session, const QString &statement, const QVariantList &params = {});
    Query(const Database &database, const QString &statement, const QVariantList &params = {});
    ~Query();
    Query(const Query &) = delete;
    Query &operator=(const Query &) = delete;

    // Moves to the next row of the result; false after the last.
    bool next();
    // The stored form of the field (from 0) of the current row.
    QVariant value(int field) const;

    struct Run; // the engine's side of one run

private:
    std::unique_ptr<Run> m_run;
};

// What an engine names in its own way, for the statements of Query.
// The order in which a stored table's rows were stored, as an integer expression; `table` is the name or alias
// the statement gives the table ("g" gives g's order).
QString storedOrder(const QString &table);

// The table's version: it grows with every commit that writes the table, whoever makes it; read inside the
// session's transaction it includes the transaction's own writes. 0 when no change of the table is known.
qint64 tableVersion(const DataSession &session, const QString &table);

} // namespace store
