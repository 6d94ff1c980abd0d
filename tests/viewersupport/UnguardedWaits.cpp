/*
 * FailUnguardedWaits installs the server-wait watch with a handler that fails the test unless an
 * OwnWaits lives. The file-level counter lets OwnWaits objects nest. The kept framework lets a
 * recorder's destructor reinstall that same failing handler.
 */
#include "UnguardedWaits.h"

#include "ServerWaitWatch.h"

#include <QTest>
#include <gtest/gtest.h>

namespace ViewerTest {

namespace {

int ownWaits = 0;
MessageBoxes::Framework failingFramework = MessageBoxes::Framework::QtTest;

} // namespace

void FailUnguardedWaits(MessageBoxes::Framework framework)
{
    failingFramework = framework;
    ServerWaitWatch::Install();
    ServerWaitWatch::SetUnguardedHandler([framework](const KLVWaitSubject& subject) {
        if (OwnWaits::active())
            return;
        const QString failure =
            QStringLiteral("a wait on the server outside every window's wait: ") + ServerWaitWatch::describe(subject);
        if (framework == MessageBoxes::Framework::GoogleTest)
            ADD_FAILURE() << failure.toStdString();
        else
            QTest::qFail(qPrintable(failure), __FILE__, __LINE__);
    });
}

UnguardedWaitsRecorder::UnguardedWaitsRecorder()
{
    ServerWaitWatch::SetUnguardedHandler([this](const KLVWaitSubject& subject) { waits.append(subject); });
}

UnguardedWaitsRecorder::~UnguardedWaitsRecorder()
{
    // Replaces the recording handler, whose lambda holds this, before the recorder is gone.
    FailUnguardedWaits(failingFramework);
}

OwnWaits::OwnWaits()
{
    ++ownWaits;
}

OwnWaits::~OwnWaits()
{
    --ownWaits;
}

bool OwnWaits::active()
{
    return ownWaits > 0;
}

} // namespace ViewerTest
