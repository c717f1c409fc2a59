// Every item model of the program runs under QAbstractItemModelTester in its fatal mode: a model that
// breaks the contract ends the test process with the tester's message.
#pragma once

class QObject;

namespace support {

// Attaches a fatal tester to each item model among the descendants of root that has none yet; each
// tester lives as long as its model.
void testEveryModel(QObject *root);

// From now on every item model of the program's own classes made with a parent, by a form, a dialog, a
// list window or a view, gets a fatal tester as soon as the next event is delivered after its
// construction. The test main calls it
// once, after the application object exists.
void testEveryModelFromNowOn();

} // namespace support
