// The PostgreSQL layer's pure parts: placeholders numbered outside literals, names and comments, and the
// server's codes as the store's error numbers.
#include "store/error.h"
#include "store/postgres/pgtext.h"

#include <gtest/gtest.h>

namespace {

struct Numbering
{
    const char *name;
    const char *sql;
    const char *numbered;
    int count;
};

void PrintTo(const Numbering &n, std::ostream *os)
{
    *os << n.name;
}

class Placeholders : public ::testing::TestWithParam<Numbering>
{
};

TEST_P(Placeholders, AreNumberedOnlyOutsideQuotesAndComments)
{
    int count = -1;
    EXPECT_EQ(store::pg::numberedPlaceholders(QString::fromUtf8(GetParam().sql), &count),
        QString::fromUtf8(GetParam().numbered));
    EXPECT_EQ(count, GetParam().count);
}

INSTANTIATE_TEST_SUITE_P(Texts, Placeholders,
    ::testing::Values(Numbering {"None", "SELECT 1", "SELECT 1", 0},
        Numbering {"InOrder", "UPDATE t SET a = ?, b = ? WHERE id = ?", "UPDATE t SET a = $1, b = $2 WHERE id = $3", 3},
        Numbering {"InLiteral", "SELECT '?', ? FROM t", "SELECT '?', $1 FROM t", 1},
        Numbering {"DoubledQuote", "SELECT 'it''s ?', ?", "SELECT 'it''s ?', $1", 1},
        Numbering {"QuotedName", "SELECT \"a?b\" FROM t WHERE x = ?", "SELECT \"a?b\" FROM t WHERE x = $1", 1},
        Numbering {"LineComment", "SELECT ? -- why?\n, ?", "SELECT $1 -- why?\n, $2", 2},
        Numbering {"BlockComment", "SELECT /* ? */ ?", "SELECT /* ? */ $1", 1},
        Numbering {"Cyrillic", "SELECT 'Ёж?' || ?", "SELECT 'Ёж?' || $1", 1},
        Numbering {"Unclosed", "SELECT ? || 'open ?", "SELECT $1 || 'open ?", 1}),
    [](const ::testing::TestParamInfo<Numbering> &info) { return std::string(info.param.name); });

struct Mapping
{
    const char *name;
    const char *sqlState;
    const char *constraint;
    int number;
};

void PrintTo(const Mapping &m, std::ostream *os)
{
    *os << m.name;
}

class ServerCodes : public ::testing::TestWithParam<Mapping>
{
};

TEST_P(ServerCodes, BecomeTheStoresErrorNumbers)
{
    EXPECT_EQ(store::pg::errorNumber(GetParam().sqlState, QString::fromUtf8(GetParam().constraint)), GetParam().number);
}

INSTANTIATE_TEST_SUITE_P(Codes, ServerCodes,
    ::testing::Values(Mapping {"Unique", "23505", "doctors_pkey", store::UniqueIndexViolated},
        Mapping {"NotNull", "23502", "", store::NullNotAllowed},
        Mapping {"FieldRule", "23514", "fr_time", store::FieldRuleViolated},
        Mapping {"RecordRule", "23514", "rr_period", store::RecordRuleViolated},
        Mapping {"Serialization", "40001", "", store::RecordInUse},
        Mapping {"Deadlock", "40P01", "", store::RecordInUse},
        Mapping {"LockNotAvailable", "55P03", "", store::RecordInUse},
        Mapping {"TooLong", "22001", "", store::ValueTooLong}, Mapping {"DiskFull", "53100", "", store::DiskFull},
        Mapping {"Trigger", "P0001", "", store::TriggerFailed},
        Mapping {"ConnectionLost", "08006", "", store::ServerNotReached},
        Mapping {"AdminShutdown", "57P01", "", store::ServerNotReached},
        Mapping {"WrongPassword", "28P01", "", store::ServerLoginRefused},
        Mapping {"Syntax", "42601", "", store::GeneralFailure}, Mapping {"NoCode", "", "", store::GeneralFailure}),
    [](const ::testing::TestParamInfo<Mapping> &info) { return std::string(info.param.name); });

// Values as they are bound: a null text is no value, as Qt's drivers bind it, an empty one an empty text.
struct Binding
{
    const char *name;
    QVariant value;
    bool null;
    QByteArray text;
    unsigned type;
};

void PrintTo(const Binding &b, std::ostream *os)
{
    *os << b.name;
}

class Bindings : public ::testing::TestWithParam<Binding>
{
};

TEST_P(Bindings, GoAsTheFileTakesThem)
{
    const store::pg::Parameter p = store::pg::parameterOf(GetParam().value);
    EXPECT_EQ(p.null, GetParam().null);
    EXPECT_EQ(p.text, GetParam().text);
    EXPECT_EQ(p.type, GetParam().type);
}

INSTANTIATE_TEST_SUITE_P(PgText, Bindings,
    ::testing::Values(Binding {"Nothing", QVariant(), true, {}, store::pg::UnknownOid},
        Binding {"NullText", QVariant(QString()), true, {}, store::pg::UnknownOid},
        Binding {"EmptyText", QVariant(QStringLiteral("")), false, "", store::pg::UnknownOid},
        Binding {"NullBytes", QVariant(QByteArray()), true, {}, store::pg::UnknownOid},
        Binding {"Text", QVariant(QStringLiteral("Ёж")), false, "Ёж", store::pg::UnknownOid},
        Binding {"Integer", QVariant(7), false, "7", store::pg::Int4Oid},
        Binding {"Big", QVariant(qlonglong(1) << 40), false, "1099511627776", store::pg::Int8Oid},
        Binding {"Logical", QVariant(true), false, "1", store::pg::Int8Oid}),
    [](const ::testing::TestParamInfo<Binding> &info) { return std::string(info.param.name); });

} // namespace
