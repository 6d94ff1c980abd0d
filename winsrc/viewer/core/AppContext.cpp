#include "AppContext.h"

#include "IniFile.h"
#include "KLV.h"

#include <QGuiApplication>
#include <QtGlobal>

namespace {

AppContext* currentContext = nullptr;

// A save that waits for another program to finish with the file shows that the program waits.
void showLockWait(bool waiting)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    if (waiting)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}

} // namespace

AppContext::AppContext() : m_previous(currentContext)
{
    currentContext = this;
    messageBoxHandler = initialMessageBoxHandler;
    if (!IniFile::LockWaitListener())
        IniFile::SetLockWaitListener(showLockWait);
}

AppContext::~AppContext()
{
    // Contexts end in the reverse order they began; one that is not the latest stays out of
    // the chain without cutting it.
    if (currentContext == this) {
        currentContext = m_previous;
        return;
    }
    for (AppContext* c = currentContext; c; c = c->m_previous) {
        if (c->m_previous == this) {
            c->m_previous = m_previous;
            return;
        }
    }
}

AppContext& App()
{
    if (!currentContext)
        qFatal("No application context: main() or the test makes an AppContext before any window");
    return *currentContext;
}
