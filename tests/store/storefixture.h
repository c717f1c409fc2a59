// A fresh database in a temporary directory with a small register and a link table.
#pragma once

#include "store/database.h"
#include "store/datasession.h"

#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QTemporaryDir>

#include <memory>

class StoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        store::DatabaseOptions options;
        options.busyTimeoutMs = 200;
        db = std::make_unique<store::Database>(dir.filePath("data/test.db"), options);
        define(*db);
    }

    // Another workstation: its own Database object on the same file.
    std::unique_ptr<store::Database> otherWorkstation()
    {
        store::DatabaseOptions options;
        options.busyTimeoutMs = 200;
        auto other = std::make_unique<store::Database>(dir.filePath("data/test.db"), options);
        define(*other);
        return other;
    }

    static void define(store::Database &database)
    {
        using store::FieldDef;
        store::TableDef items;
        items.name = "items";
        items.assignsCode = true;
        items.fields = {FieldDef::integer("code"), FieldDef::text("name", 10), FieldDef::integer("qty"),
            FieldDef::date("day"), FieldDef::logical("paid")};
        items.indexes = {store::IndexDef {"items_name", {"name"}, true}};
        database.defineTable(items);
        database.defineTag("items", store::Tag::onField("name", "name"));

        store::TableDef parts;
        parts.name = "parts";
        parts.fields = {FieldDef::integer("itemcode"), FieldDef::text("label", 20), FieldDef::dateTime("at")};
        database.defineTable(parts);
        database.defineTag("parts", store::Tag::onField("itemcode", "itemcode"));
    }

    // Opens a table in the session under optimistic buffering of the whole table, as every form does.
    static store::Cursor &openBuffered(store::DataSession &session, const QString &table)
    {
        store::Cursor &c = session.open(table);
        c.setBuffering(store::Buffering::OptimisticTable);
        return c;
    }

    // Stores rows directly, as another program would.
    void storeItems(const QList<std::pair<QString, int>> &rows)
    {
        store::DataSession s(*db);
        store::Cursor &c = s.open("items");
        c.setBuffering(store::Buffering::OptimisticTable);
        for (const auto &[name, qty] : rows) {
            c.append();
            c.setValue("name", name);
            c.setValue("qty", qty);
        }
        ASSERT_TRUE(c.commit().ok());
    }

    QVariant storedScalar(const QString &sql)
    {
        QSqlQuery q(db->connection());
        q.exec(sql);
        return q.next() ? q.value(0) : QVariant();
    }

    QTemporaryDir dir;
    std::unique_ptr<store::Database> db;
};
