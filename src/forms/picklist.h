// The pick list of a register: what a drop-down list of doctors, procedures or executors offers.
#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

namespace store {
class Cursor;
}

namespace forms {

// Names with their codes, as a bound drop-down list takes them (framework::FieldBinding::CodeList).
using NameList = QList<QPair<QString, QVariant>>;

// The register's names without their filling blanks, in alphabetical order, each with its `code`.
NameList alphabeticalNames(const store::Cursor &table);

// Puts names with their codes in alphabetical order; names that compare equal keep their order.
void sortByName(NameList &list);

} // namespace forms
