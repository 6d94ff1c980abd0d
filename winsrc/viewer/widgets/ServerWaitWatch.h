#pragma once

#include "KLVWait.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QSharedPointer>

#include <functional>
#include <memory>

class KLVSockComm;
class ServerWait;
class QWidget;

// The program's one watcher of the library's waits on the server (KLVWait::SetWatcher). A
// wait is to run within a ServerWait::Scope of the window it belongs to, opened where the
// action that waits begins, so that the window shows the wait and its user can break it off.
// Which scope guards a wait is decided by the event loops: the library's waits run the
// program's events, so a scope open further down the stack belongs to the wait whose loop runs
// the handler, not to a wait this handler begins. A wait is guarded when a scope was opened
// since the innermost running wait began (at the start, since the program's own loop).
//
// A wait that begins unguarded is still shown and can be broken off: the watch opens a scope
// for it in the window it most likely belongs to (the modal dialog in front, else the main
// window), which shows what is awaited and the time passing, with Break, and breaks it as a
// read or a change is broken. The handler set for the case is told first (the tests fail the
// running test there: every such place is a fault to mend).
class ServerWaitWatch : public QObject, private KLVWaitWatcher
{
    Q_OBJECT

public:
    // Installs the watch once the application object stands (again on a second call, the
    // same watch); it goes with the application.
    static ServerWaitWatch* Install();
    // The installed watch; null before Install.
    static ServerWaitWatch* Instance();

    using UnguardedHandler = std::function<void(const KLVWaitSubject&)>;
    // Told of every wait that begins outside every scope, before the watch guards it.
    static void SetUnguardedHandler(UnguardedHandler handler);

    // The waits on the server running now, nested ones each counted.
    int runningWaits() const { return int(m_frames.size()); }
    // True while a wait on that connection runs.
    bool waitsOn(const KLVSockComm* connection) const;
    // What the user is told a wait waits for: the request's command, or the connection.
    static QString describe(const KLVWaitSubject& subject);
    // Breaks the wait that began at that level (the n-th nested one) as its subject asks: the
    // connection being made, or the greeting awaited, is closed (no request runs then that a
    // break could end); a request's answer is broken off by its session's Break.
    static void breakWaitAt(int level);
    static KLVSockComm* connectionAt(int level);

    ~ServerWaitWatch() override;

Q_SIGNALS:
    // The last running wait on the server ended: nothing waits any more.
    void allEnded();

private:
    friend class ServerWait;

    struct Frame;

    static void breakWait(const KLVWaitSubject& subject);
    ServerWaitWatch();
    void waitBegins(const KLVWaitSubject& subject) override;
    void waitEnds(const KLVWaitSubject& subject) override;
    // The wait of the window an unguarded wait most likely belongs to; null without one.
    static ServerWait* fallbackWait();

    // A scope opens or closes: counted on the innermost running wait (the level it returns
    // to when it opens). Kept apart from the watch, so that scopes count before it is
    // installed as well.
    static int scopeOpened();
    static void scopeClosed(int level);

    static inline ServerWaitWatch* s_instance = nullptr;
    static inline UnguardedHandler s_unguarded;
    // Scopes open per level: level 0 is the program's own loop, level n the handlers that
    // the n-th nested wait runs.
    static QList<int>& scopesPerLevel();

    QList<std::shared_ptr<Frame>> m_frames;
    KLVWaitWatcher* m_before = nullptr;
};
