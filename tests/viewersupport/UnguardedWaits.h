#pragma once

#include "KLVWait.h"
#include "MessageBoxes.h"

#include <QList>

namespace ViewerTest {

// A wait on the server that begins outside every window's wait (ServerWaitWatch) fails the
// running test at once, naming what it waits for, as a message box nobody expects does: every
// viewer test is so a check that the program waits on the server only where a window shows
// the wait and its user can break it off. The watch still guards the wait, so the test goes on.
// Set once the application stands: the test mains call it.
void FailUnguardedWaits(MessageBoxes::Framework framework);

// The test's own calls into the library (a session it logs on, the work code it drives without
// a window): while one lives, a wait outside every window's wait is the test's, not a fault.
class OwnWaits
{
public:
    OwnWaits();
    ~OwnWaits();
    OwnWaits(const OwnWaits&) = delete;
    OwnWaits& operator=(const OwnWaits&) = delete;

    static bool active();
};

// Records the waits that begin outside every window's wait instead of failing the test (a test
// of the guard itself); failing comes back when the recorder goes.
class UnguardedWaitsRecorder
{
public:
    UnguardedWaitsRecorder();
    ~UnguardedWaitsRecorder();
    UnguardedWaitsRecorder(const UnguardedWaitsRecorder&) = delete;
    UnguardedWaitsRecorder& operator=(const UnguardedWaitsRecorder&) = delete;

    QList<KLVWaitSubject> waits;
};

} // namespace ViewerTest
