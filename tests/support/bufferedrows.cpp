// Tables opened the way forms open them, and rows stored through a buffered table.
#include "support/bufferedrows.h"

#include <gtest/gtest.h>

namespace support {

store::Cursor &openBuffered(store::DataSession &session, const QString &table)
{
    store::Cursor &c = session.open(table);
    c.setBuffering(store::Buffering::OptimisticTable);
    return c;
}

QList<qint64> storeRows(
    store::Database &db, const QString &table, const QStringList &fields, const QList<QVariantList> &rows)
{
    store::DataSession session(db);
    store::Cursor &c = openBuffered(session, table);
    // A negative index stands for a table without a code column; the loop below relies on that.
    const int code = c.fieldIndex(QStringLiteral("code"));
    QList<qint64> codes;
    for (const QVariantList &values : rows) {
        // A row of the wrong length fails the test but is still stored, with values paired to
        // fields up to the shorter of the two lists.
        EXPECT_EQ(values.size(), fields.size()) << "a row of " << table.toStdString();
        c.append();
        for (int i = 0; i < values.size() && i < fields.size(); ++i)
            c.setValue(fields.at(i), values.at(i));
        // Read while the new row is the current one, before the next append; the 0 keeps one entry
        // per row in the list.
        codes << (code >= 0 ? c.value(code).toLongLong() : 0);
    }
    const store::Result result = c.commit();
    EXPECT_TRUE(result.ok()) << "storing rows of " << table.toStdString() << ": " << result.message.toStdString();
    return codes;
}

} // namespace support
