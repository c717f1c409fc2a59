// The engines the store's suite runs on, the SQL that another program writes where engines differ, and the
// fixture parameters of a suite written once for every engine.
#pragma once

#include <gtest/gtest.h>

#include <QString>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace support {

struct Engine
{
    enum class Kind
    {
        Sqlite,
        Postgres,
    };
    Kind kind;
    const char *name; // the last part of a test's name on this engine
};

// Every engine the store runs on, in the order the suite runs them.
const std::vector<Engine> &storeEngines();
// The engine of the program's own file, for the tests that are about it alone.
const Engine &sqlite();
// A PostgreSQL server: the tests' own (support::PgServer), a fresh database for each test database.
const Engine &postgres();

void PrintTo(const Engine &engine, std::ostream *os);
std::string engineName(const ::testing::TestParamInfo<Engine> &info);

// Raw SQL on an engine, as a tool other than this program writes it: the few texts in which engines differ.
// Each engine has one; the rest of a test's SQL is written so that every engine accepts it.
class EngineSql
{
public:
    virtual ~EngineSql() = default;
    // An ORDER BY key that lists a table's rows in the order they were stored.
    virtual QString storageOrder() const = 0;
    // A query of one text: the values of `expression` over the rows of `table`, in storage order, joined by commas.
    virtual QString joinedInStorageOrder(const QString &table, const QString &expression) const = 0;
    // The name of the stored type of the value ("text", "integer", "null").
    virtual QString storedType(const QString &expression) const = 0;
    // Opens a transaction that holds the right to write at once, as a workstation in the middle of its commit.
    virtual QString beginWriting() const = 0;
    // The expression in capitals, whatever its alphabet (a server's binary-ordered texts know only Latin case).
    virtual QString upperCase(const QString &expression) const = 0;
    // Makes a trigger that refuses every insertion into `table`.
    virtual QString refuseInsertions(const QString &table) const = 0;
};
const EngineSql &sqlOf(const Engine &engine);

// A case of a table run on one engine.
template<typename Case> struct OnEngine
{
    Engine engine;
    Case value;
};

// Every case on every engine, engine by engine; `applies` leaves out a case that an engine cannot have.
template<typename Case>
std::vector<OnEngine<Case>> onEngines(
    const std::vector<Case> &cases, std::function<bool(const Engine &, const Case &)> applies = {})
{
    std::vector<OnEngine<Case>> out;
    for (const Engine &engine : storeEngines()) {
        for (const Case &c : cases) {
            if (!applies || applies(engine, c))
                out.push_back({engine, c});
        }
    }
    return out;
}

// Names a case on an engine "<engine>_<case>", from the case's own name.
template<typename Case>
auto namedOnEngine(
    std::function<std::string(const Case &)> caseName = [](const Case &c) { return std::string(c.name); })
{
    return [caseName](const ::testing::TestParamInfo<OnEngine<Case>> &info) {
        return std::string(info.param.engine.name) + "_" + caseName(info.param.value);
    };
}

template<typename Case> void PrintTo(const OnEngine<Case> &c, std::ostream *os)
{
    *os << c.engine.name << " ";
    if constexpr (requires { std::string(c.value.name); })
        *os << c.value.name;
    else
        *os << ::testing::PrintToString(c.value);
}

inline const Engine &engineOf(const Engine &engine)
{
    return engine;
}
template<typename Case> const Engine &engineOf(const OnEngine<Case> &c)
{
    return c.engine;
}

// A test on one engine: the parameter is the engine, or a case of a table on an engine.
template<typename Param> class EngineTest : public ::testing::TestWithParam<Param>
{
protected:
    static const Engine &engine() { return engineOf(::testing::TestWithParam<Param>::GetParam()); }
    static const EngineSql &engineSql() { return sqlOf(engine()); }
    // The case of the table, for a parameter that holds one.
    static const auto &testCase() { return ::testing::TestWithParam<Param>::GetParam().value; }
};

} // namespace support
