// A printed sheet's groups as text: each caption on a line, its rows indented under it with their cells joined,
// so that a failing comparison of two sheets shows them line by line.
#pragma once

#include "framework/printsheet.h"

#include <QList>
#include <QString>

namespace support {

QString describeGroups(const QList<framework::SheetGroup> &groups);

} // namespace support
