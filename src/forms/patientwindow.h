// The patients form's guests a window at a time: the `patients` rows whose codes lie in one stretch of the code's
// index, in the order of codes, and the prescriptions of the same guests, moved together. A stretch holds about
// `rows` guests; its bounds are codes of stored guests, so that a guest added later (a higher code than any)
// falls into the last stretch, which is open upwards, as the first is open downwards.
#pragma once

#include "framework/recordnavigation.h"
#include "store/cursortypes.h"

#include <optional>

namespace store {
class Cursor;
class DataSession;
} // namespace store

namespace forms {

class PatientWindow : public framework::TableWindow
{
public:
    PatientWindow(store::DataSession &session, int rows);

    // The tables as they are declared: over no guest at all, until loadFirst() reads the first stretch.
    static store::StoredRange noPatients();
    static store::StoredRange noPrescriptions();

    const store::Cursor &table() const override;
    bool hasNext() const override { return !m_whole && m_hi.has_value(); }
    bool hasPrevious() const override { return !m_whole && m_lo.has_value(); }
    void loadFirst() override;
    void loadLast() override;
    bool loadNext() override;
    bool loadPrevious() override;

    // The stretch around the guest, made current: about half of it before the guest's code. False when the guest
    // is not stored; the stretch has moved all the same.
    bool loadAround(qint64 code);
    // Both tables whole, for what needs every guest (a search); loadAround() returns to a stretch.
    void loadWhole();
    bool isWhole() const { return m_whole; }

private:
    store::Cursor &patients() const;
    store::Cursor &prescriptions() const;
    store::StoredRange patientRange() const;
    store::StoredRange prescriptionRange() const;
    void load(std::optional<qint64> lo, std::optional<qint64> hi);
    // The first code of the `count` guests below `to` (below every code when there is no bound); none when no
    // guest stands below them.
    std::optional<qint64> lowerBound(std::optional<qint64> to, int count) const;

    store::DataSession &m_session;
    int m_rows;
    std::optional<qint64> m_lo; // the first code of the stretch; none: from the first guest
    std::optional<qint64> m_hi; // the code after the stretch; none: to the last guest
    bool m_whole = false;
};

} // namespace forms
