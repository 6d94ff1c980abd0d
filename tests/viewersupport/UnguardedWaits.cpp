#include "UnguardedWaits.h"

#include "ServerWaitWatch.h"

#include <QTest>
#include <gtest/gtest.h>

namespace ViewerTest {

namespace {

int ownWaits = 0;

} // namespace

void FailUnguardedWaits(MessageBoxes::Framework framework)
{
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
