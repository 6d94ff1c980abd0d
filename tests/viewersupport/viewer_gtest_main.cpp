// GoogleTest entry point of the viewer's tests: as every test program's (settings in a fresh
// temporary folder, a QApplication), with a context of the program's own that a test may
// stack another one on, and a message box no test expects, or a wait on the server outside every
// window's wait, failing the test.
#include "AppContext.h"
#include "MessageBoxes.h"
#include "TestEnvironment.h"
#include "UnguardedWaits.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    TestEnvironment::redirectSettings();
    ViewerTest::MessageBoxes::FailUnexpected(ViewerTest::MessageBoxes::Framework::GoogleTest);
    AppContext context;
    QApplication app(argc, argv);
    ViewerTest::FailUnguardedWaits(ViewerTest::MessageBoxes::Framework::GoogleTest);
    return RUN_ALL_TESTS();
}
