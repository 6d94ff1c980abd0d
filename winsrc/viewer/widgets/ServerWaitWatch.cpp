/*
 * Keeps a stack of frames, one for each running library wait, beside a static count of open scopes
 * per nesting level, so that the watch can tell whether a wait that begins is guarded. waitBegins
 * pushes a frame and a fresh level at zero. If the level it starts from has no open scope, it
 * tells the unguarded handler and opens a scope in the fallback window. waitEnds pops both before
 * destroying any scope it opened, and emits allEnded once the stack is empty. breakWaitAt and
 * connectionAt look frames up by nesting level.
 */
#include "ServerWaitWatch.h"

#include "AppContext.h"
#include "KLV.h"
#include "KLVSockComm.h"
#include "MainModul.h"
#include "ServerWait.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <utility>

using namespace Qt::StringLiterals;

struct ServerWaitWatch::Frame
{
    KLVWaitSubject subject;
    // The connection as long as it stands: a wait may outlive it.
    QPointer<KLVSockComm> connection;
    // Only for a wait that began unguarded: the scope that guards it.
    std::unique_ptr<ServerWait::Scope> scope;
};

// Parented to the application object so that it is destroyed with it. Whatever SetWatcher returns
// is put back by the destructor, but only while this watch is still the one set.
ServerWaitWatch::ServerWaitWatch() : QObject(qApp)
{
    m_before = KLVWait::SetWatcher(this);
}

ServerWaitWatch::~ServerWaitWatch()
{
    if (KLVWait::Watcher() == this)
        KLVWait::SetWatcher(m_before);
    if (s_instance == this)
        s_instance = nullptr;
}

ServerWaitWatch* ServerWaitWatch::Install()
{
    if (!s_instance && qApp)
        s_instance = new ServerWaitWatch;
    return s_instance;
}

ServerWaitWatch* ServerWaitWatch::Instance()
{
    return s_instance;
}

void ServerWaitWatch::SetUnguardedHandler(UnguardedHandler handler)
{
    s_unguarded = std::move(handler);
}

QList<int>& ServerWaitWatch::scopesPerLevel()
{
    // Starts with one entry for the program's own loop, so last() always has an element; waitEnds
    // never removes this entry.
    static QList<int> levels{0};
    return levels;
}

int ServerWaitWatch::scopeOpened()
{
    QList<int>& levels = scopesPerLevel();
    ++levels.last();
    // The index returned is the level the scope was counted on: for example 2 with two nested
    // waits running. scopeClosed ignores a level that is no longer in the list, as after its wait
    // has ended.
    return int(levels.size()) - 1;
}

void ServerWaitWatch::scopeClosed(int level)
{
    QList<int>& levels = scopesPerLevel();
    if (level >= 0 && level < levels.size())
        --levels[level];
}

bool ServerWaitWatch::waitsOn(const KLVSockComm* connection) const
{
    for (const std::shared_ptr<Frame>& frame : m_frames) {
        if (frame->subject.connection == connection)
            return true;
    }
    return false;
}

QString ServerWaitWatch::describe(const KLVWaitSubject& subject)
{
    if (subject.kind == KLVWaitSubject::Kind::Connect || subject.kind == KLVWaitSubject::Kind::Line ||
        subject.command.isEmpty())
        return MainModul::FormatMessage(1816, u"The connection to the server"_s);
    return MainModul::FormatMessage(1815, u"The request \"{1}\" to the server"_s, subject.command);
}

ServerWait* ServerWaitWatch::fallbackWait()
{
    // A modal dialog takes the input: the wait is shown and broken off in it, else in the
    // main window, the frame of every other window.
    QWidget* window = QApplication::activeModalWidget();
    if (!window)
        window = App().MainForm.data();
    if (!window)
        return nullptr;
    if (auto* own = window->findChild<ServerWait*>(QString(), Qt::FindDirectChildrenOnly))
        return own;
    return new ServerWait(window);
}

void ServerWaitWatch::breakWaitAt(int level)
{
    if (s_instance && level >= 0 && level < s_instance->m_frames.size()) {
        // The shared pointer keeps the frame alive through breakWait, should the wait end inside
        // it.
        const std::shared_ptr<Frame> frame = s_instance->m_frames[level];
        KLVWaitSubject subject = frame->subject;
        // The guarded pointer replaces the raw one: it is null once the connection is destroyed,
        // and breakWait then does nothing.
        subject.connection = frame->connection;
        breakWait(subject);
    }
}

KLVSockComm* ServerWaitWatch::connectionAt(int level)
{
    if (s_instance && level >= 0 && level < s_instance->m_frames.size())
        return s_instance->m_frames[level]->connection;
    return nullptr;
}

void ServerWaitWatch::breakWait(const KLVWaitSubject& subject)
{
    KLVSockComm* connection = subject.connection;
    if (!connection)
        return;
    auto* session = qobject_cast<KLV*>(connection->parent());
    // A connection whose parent is not a KLV session has no Break to call, so it is closed
    // instead.
    if (!session || subject.kind == KLVWaitSubject::Kind::Connect || subject.kind == KLVWaitSubject::Kind::Line)
        connection->Disconnect();
    else
        session->Break();
}

void ServerWaitWatch::waitBegins(const KLVWaitSubject& subject)
{
    QList<int>& levels = scopesPerLevel();
    auto frame = std::make_shared<Frame>();
    frame->subject = subject;
    frame->connection = subject.connection;
    // Zero on the innermost level means that no scope was opened since the innermost running wait
    // began, so this wait is unguarded.
    if (levels.last() == 0) {
        if (s_unguarded)
            s_unguarded(subject);
        // Guarded now in the window it most likely belongs to, breaking what it waits on.
        if (ServerWait* wait = fallbackWait()) {
            // The frame owns the scope, so waitEnds closes it by resetting the pointer.
            frame->scope = std::make_unique<ServerWait::Scope>(wait, 13);
            frame->scope->onItsWaits();
            frame->scope->tellWait(describe(subject));
            if (subject.changesServer)
                frame->scope->changesServer(describe(subject));
        }
    }
    m_frames.append(std::move(frame));
    // Handlers that this wait's loop runs count their scopes on the new level, so only a scope
    // opened inside it guards a nested wait.
    levels.append(0);
}

void ServerWaitWatch::waitEnds(const KLVWaitSubject&)
{
    if (m_frames.isEmpty())
        return;
    // Out of the lists first: what the scope's end sets off may wait on the server again.
    const std::shared_ptr<Frame> frame = m_frames.takeLast();
    QList<int>& levels = scopesPerLevel();
    if (levels.size() > 1)
        levels.removeLast();
    frame->scope.reset();
    if (m_frames.isEmpty())
        Q_EMIT allEnded();
}
