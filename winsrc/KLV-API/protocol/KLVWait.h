#pragma once

// A nested event loop that runs until a condition holds. Every wait of the library goes
// through it: the condition is checked whenever one of the signals it listens to fires, so
// the user interface stays responsive while it waits and nothing polls. A wait listens to
// every signal that can change its condition; a time limit, where one is given, ends it too.
//
// A wait on the server names what it waits on (KLVWaitSubject), and a program that watches
// the library's waits (KLVWait::SetWatcher) is told when such a wait begins to wait and when it
// ends: the one place where the library runs a nested loop for the server is the one place a
// program learns of it, so no wait can go unseen.

#include <QEventLoop>
#include <QObject>
#include <QString>

#include <functional>

class KLVSockComm;

// What a wait on the server waits for.
struct KLVWaitSubject
{
    enum class Kind {
        None,    // no wait on the server (a test's own wait): not told to the watcher
        Connect, // the connection being made
        Line,    // a line read outside the request queue (the server's greeting)
        Send,    // a line that the socket has not taken yet (a peer that reads slowly)
        Answer,  // a request's answer
    };
    Kind kind = Kind::None;
    KLVSockComm* connection = nullptr;
    // The command word awaited ("SET", "EXQ"), where there is one.
    QString command;
    // The request awaited changes the server: a break does not end its wait, which goes on
    // for the server's answer (KLVSockComm::awaitsAnswerAfterBreak). For a line being sent,
    // the line is such a request's or no request's (the goodbye), whose wait a break does not
    // end either; the line of a request that only reads is let go by a break.
    bool changesServer = false;
};

// Told of every wait on the server, in the library's thread: waitBegins when a wait's
// condition did not hold at once and its loop starts, waitEnds when that wait returns. Waits
// nest (an answer awaited inside the handler of another wait's event), each pair in order.
class KLVWaitWatcher
{
public:
    virtual ~KLVWaitWatcher() = default;
    virtual void waitBegins(const KLVWaitSubject& subject) = 0;
    virtual void waitEnds(const KLVWaitSubject& subject) = 0;
};

class KLVWait
{
public:
    explicit KLVWait(KLVWaitSubject subject = {});
    KLVWait(const KLVWait&) = delete;
    KLVWait& operator=(const KLVWait&) = delete;

    template <typename Sender, typename Signal>
    void wakeOn(const Sender* sender, Signal signal)
    {
        QObject::connect(sender, signal, &m_context, [this] { wake(); });
    }

    // Returns true once done() holds; false when timeoutMs (if not negative) passed first.
    bool until(const std::function<bool()>& done, int timeoutMs = -1);

    // The program's one watcher of waits on the server (nullptr: none); returns the one set
    // before, so that a caller can put it back.
    static KLVWaitWatcher* SetWatcher(KLVWaitWatcher* watcher);
    static KLVWaitWatcher* Watcher();

private:
    void wake();

    KLVWaitSubject m_subject;
    QObject m_context;
    QEventLoop m_loop;
    std::function<bool()> m_done;
    bool m_timedOut = false;
};
