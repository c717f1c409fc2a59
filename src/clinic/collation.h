// The order of Russian names (patients, procedures, executors, doctors) wherever the program sorts them.
#pragma once

#include <QCollator>

namespace clinic {

// Russian alphabetical order, letter case ignored; made once and shared, ready for use from any thread.
const QCollator &russianNames();

} // namespace clinic
