#pragma once

// The main of a QtTest program of the viewer: settings in a temporary folder, a message box
// no test expects failing the test, the program's context of its own, an application, a wait on
// the server outside every window's wait failing the test, then the test class's slots.

#include "AppContext.h"
#include "MessageBoxes.h"
#include "TestEnvironment.h"
#include "UnguardedWaits.h"

#include <QApplication>
#include <QTest>

#define VIEWER_TEST_MAIN(TestClass)                                                                                    \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        TestEnvironment::redirectSettings();                                                                           \
        ViewerTest::MessageBoxes::FailUnexpected(ViewerTest::MessageBoxes::Framework::QtTest);                         \
        AppContext context;                                                                                            \
        QApplication app(argc, argv);                                                                                  \
        ViewerTest::FailUnguardedWaits(ViewerTest::MessageBoxes::Framework::QtTest);                                   \
        TestClass test;                                                                                                \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }
