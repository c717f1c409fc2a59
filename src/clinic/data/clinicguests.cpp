// The guests' codes in order, for a form that reads the patients a part at a time: one step along the code's
// index from a bound, whatever lies beyond it.
#include "clinic/data/clinicdata.h"
#include "store/datasession.h"
#include "store/query.h"

namespace clinic {

namespace {

std::optional<qint64> codeAt(store::Query &q)
{
    if (!q.next() || q.value(0).isNull())
        return std::nullopt;
    return q.value(0).toLongLong();
}

} // namespace

std::optional<qint64> ClinicData::guestCodeAfter(std::optional<qint64> from, int offset) const
{
    if (!from) {
        store::Query q(session(),
            QStringLiteral("SELECT code FROM patients WHERE code IS NOT NULL ORDER BY code LIMIT 1 OFFSET ?"),
            {offset});
        return codeAt(q);
    }
    store::Query q(session(),
        QStringLiteral("SELECT code FROM patients WHERE code >= ? ORDER BY code LIMIT 1 OFFSET ?"), {*from, offset});
    return codeAt(q);
}

std::optional<qint64> ClinicData::guestCodeBefore(std::optional<qint64> to, int offset) const
{
    if (!to) {
        store::Query q(session(),
            QStringLiteral("SELECT code FROM patients WHERE code IS NOT NULL ORDER BY code DESC LIMIT 1 OFFSET ?"),
            {offset});
        return codeAt(q);
    }
    store::Query q(session(),
        QStringLiteral("SELECT code FROM patients WHERE code < ? ORDER BY code DESC LIMIT 1 OFFSET ?"), {*to, offset});
    return codeAt(q);
}

} // namespace clinic
