// Every item model under a widget runs under QAbstractItemModelTester in its fatal mode: a model that
// breaks the contract ends the test process with the tester's message.
#pragma once

class QObject;

namespace support {

// Attaches a fatal tester to each item model among the descendants of root that has none yet; each
// tester lives as long as its model.
void testEveryModel(QObject *root);

} // namespace support
