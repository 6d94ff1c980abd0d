#pragma once

#include "KlvCommandTable.h"
#include "KlvErpData.h"
#include "KlvLockTable.h"
#include "KlvMemoryAccount.h"
#include "KlvServer.h"
#include "KlvUserDirectory.h"

#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QTimer>

#include <deque>
#include <memory>
#include <vector>

class KlvConnection;
class KlvServerHooks;

// The server inside its thread: accepts connections and holds what they share (users,
// locks, the command table). Everything here runs in that one thread.
class KlvServerWorker : public QObject
{
    Q_OBJECT
public:
    KlvServerWorker(KlvServerOptions options, std::shared_ptr<KlvServerHooks> hooks);
    ~KlvServerWorker() override;

    bool listen();
    quint16 port() const { return m_server.serverPort(); }
    QString errorString() const;

    const KlvServerOptions& options() const { return m_options; }
    KlvServerHooks& hooks() { return *m_hooks; }
    KlvUserDirectory& directory() { return m_directory; }
    KlvLockTable& locks() { return m_locks; }
    // The sample ERP that every connection of this server shares.
    KlvErpData& erp() { return *m_erp; }
    const KlvCommandTable& commands() const { return m_commands; }

    // Connections waiting for a lock, in the order they began to wait.
    void addWaiter(KlvConnection* connection);
    void removeWaiter(KlvConnection* connection);
    // Something was released: every waiting connection tries again, longest waiting first.
    void wakeWaiters();

    // Turns: a connection with something to do asks for one; the connections that asked take
    // theirs in the order they asked, each doing a piece of its work, and the server's other
    // events (input, new connections) are seen after every slice of turns (a quarter of a
    // millisecond, and the turn then under way). A connection whose client sent a line when it
    // had no answer under way takes its turns before those whose answers go on, for the first
    // milliseconds of the work (KlvConnection::goesFirst), so a client that asks for little
    // waits for no more than the turn under way; the others take theirs in turn, each once
    // before any again.
    void schedule(KlvConnection* connection);
    void unschedule(KlvConnection* connection);

    // Answers unsent and lines unanswered of all connections, in bytes. Beyond
    // KlvServerOptions::maxHeldTotal a connection that has either takes no line and makes no
    // answer; waitForRoom() wakes it once the total is back within.
    void addHeld(qint64 bytes);
    bool heldFull() const { return m_held > m_options.maxHeldTotal; }
    void waitForRoom(KlvConnection* connection);
    // Input of all connections not yet cut into lines, in bytes.
    void addUnfinished(qint64 bytes) { m_unfinished += bytes; }
    qint64 unfinishedTotal() const { return m_unfinished; }
    // What the open selections of all connections hold (each connection's account is part of
    // it).
    const std::shared_ptr<KlvMemoryAccount>& selectionTotal() const { return m_selectionTotal; }

private:
    void onNewConnection();
    void onAcceptError(QAbstractSocket::SocketError error);
    void pauseAccepting();
    void resumeAccepting();
    void onFinished(KlvConnection* connection);
    void askForRound();
    void serveRound();

    KlvServerOptions m_options;
    std::shared_ptr<KlvServerHooks> m_hooks;
    QTcpServer m_server;
    KlvUserDirectory m_directory;
    KlvLockTable m_locks;
    std::unique_ptr<KlvErpData> m_erp;
    bool m_erpLoaded = false;
    KlvCommandTable m_commands;
    QList<KlvConnection*> m_connections;
    QList<KlvConnection*> m_waiters;
    std::deque<KlvConnection*> m_fresh; // those that go first, in order
    std::deque<KlvConnection*> m_turns; // the others that asked for a turn, in order
    bool m_serving = false;             // turns are being taken
    bool m_roundAsked = false;          // serveRound() is on its way
    QList<KlvConnection*> m_roomWaiters;
    qint64 m_held = 0;
    qint64 m_unfinished = 0;
    std::shared_ptr<KlvMemoryAccount> m_selectionTotal;
    QTimer m_acceptRetry; // accepting paused: no descriptor was free
    bool m_acceptPaused = false;
    // Descriptors held back while the server accepts, given up to the process when the
    // connections have taken every other one, so that it is never left without any.
    std::vector<int> m_reserve;
    bool takeReserve();
    void giveUpReserve();
    int m_nextId = 1;
};
