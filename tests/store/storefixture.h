// A fresh database with a small register and a link table, on each engine of the store.
#pragma once

#include "store/database.h"
#include "store/datasession.h"
#include "support/bufferedrows.h"
#include "support/engines.h"
#include "support/testdatabase.h"

#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QTemporaryDir>

#include <memory>

// The database of one test on one engine, and what the tests do with it.
class StoreFixture
{
protected:
    explicit StoreFixture(const support::Engine &engine) : db {engine, dir.filePath("data/test.db"), define} { }

    // Another workstation: its own Database object on the same database.
    std::unique_ptr<store::Database> otherWorkstation() { return db.otherWorkstation(); }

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
        return support::openBuffered(session, table);
    }

    // Stores rows directly, as another program would.
    void storeItems(const QList<std::pair<QString, int>> &rows)
    {
        QList<QVariantList> values;
        for (const auto &[name, qty] : rows)
            values.append({name, qty});
        support::storeRows(*db, "items", {"name", "qty"}, values);
    }

    QVariant storedScalar(const QString &sql) { return db.scalar(sql); }

    QTemporaryDir dir;
    support::TestDatabase db;
};

// A store test written once for every engine: the parameter is the engine, or a case of a table on an engine.
template<typename Param> class StoreTestOn : public support::EngineTest<Param>, public StoreFixture
{
protected:
    StoreTestOn() : StoreFixture(support::engineOf(this->GetParam())) { }
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
};

using StoreTest = StoreTestOn<support::Engine>;
template<typename Case> using StoreCaseTest = StoreTestOn<support::OnEngine<Case>>;

// A test of SQLite itself: its file, its locks and journal, or the forms it lets another tool store.
class SqliteStoreTest : public ::testing::Test, public StoreFixture
{
protected:
    SqliteStoreTest() : StoreFixture(support::sqlite()) { }
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
};
