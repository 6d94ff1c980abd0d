#include "KlvServerWorker.h"

#include "KlvCatalogueCommands.h"
#include "KlvConnection.h"
#include "KlvEditorCommands.h"
#include "KlvQueryCommands.h"
#include "KlvServerHooks.h"
#include "KlvSessionCommands.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpSocket>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>

namespace {
// How long turns are taken one after another before the server looks at what came in: a line
// of a client that waits for its answer is seen within this (and the turn then under way).
constexpr std::chrono::microseconds SliceTime{250};
// Descriptors the process keeps for itself when connections have taken all others (a pipe,
// a file, the system's own needs).
constexpr int ReservedDescriptors = 8;

// True when the process can open one more descriptor (tried with a copy of fd).
bool descriptorFree(qintptr fd)
{
    const int copy = ::fcntl(int(fd), F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
        return false;
    ::close(copy);
    return true;
}
} // namespace

KlvServerWorker::KlvServerWorker(KlvServerOptions options, std::shared_ptr<KlvServerHooks> hooks)
    : m_options(std::move(options)), m_hooks(std::move(hooks)),
      m_selectionTotal(std::make_shared<KlvMemoryAccount>(m_options.maxSelectionTotal))
{
    KlvSessionCommands::addTo(m_commands);
    KlvEditorCommands::addTo(m_commands);
    KlvQueryCommands::addTo(m_commands);
    KlvCatalogueCommands::addTo(m_commands);
    m_erp = std::make_unique<KlvErpData>();
    const QString dataFile = m_options.dataFile.isEmpty() ? KlvErpData::builtInDataFile() : m_options.dataFile;
    m_erpLoaded = m_erp->load(dataFile, m_options.generatedRows);
    connect(&m_server, &QTcpServer::newConnection, this, &KlvServerWorker::onNewConnection);
    connect(&m_server, &QTcpServer::acceptError, this, &KlvServerWorker::onAcceptError);
    m_acceptRetry.setSingleShot(true);
    m_acceptRetry.setInterval(qMax(1, m_options.acceptRetryMs));
    connect(&m_acceptRetry, &QTimer::timeout, this, &KlvServerWorker::resumeAccepting);
}

KlvServerWorker::~KlvServerWorker()
{
    giveUpReserve();
    m_server.close();
    m_roundAsked = false;
    m_turns.clear();
    m_fresh.clear();
    m_roomWaiters.clear();
    const QList<KlvConnection*> connections = std::exchange(m_connections, {});
    for (KlvConnection* c : connections) {
        c->disconnect(this);
        c->abort();
        m_hooks->connectionClosed(c->id());
        delete c;
    }
}

bool KlvServerWorker::listen()
{
    if (!m_erpLoaded)
        return false;
    takeReserve();
    return m_server.listen(QHostAddress::LocalHost, m_options.port);
}

bool KlvServerWorker::takeReserve()
{
    while (m_reserve.size() < size_t(ReservedDescriptors)) {
        const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        m_reserve.push_back(fd);
    }
    return true;
}

void KlvServerWorker::giveUpReserve()
{
    for (int fd : m_reserve)
        ::close(fd);
    m_reserve.clear();
}

QString KlvServerWorker::errorString() const
{
    return m_erpLoaded ? m_server.errorString() : m_erp->errorString();
}

void KlvServerWorker::onNewConnection()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        auto* connection = new KlvConnection(m_nextId++, socket, *this);
        m_connections.append(connection);
        m_hooks->connectionOpened();
        connect(connection, &KlvConnection::finished, this, &KlvServerWorker::onFinished);
        connection->greet();
    }
    // The system keeps offering a connection that cannot be taken for want of a descriptor,
    // and the server would try again and again at once: accepting pauses before that.
    if (!descriptorFree(m_server.socketDescriptor()))
        pauseAccepting();
}

void KlvServerWorker::onAcceptError(QAbstractSocket::SocketError error)
{
    // Out of descriptors (or memory): the waiting connection would be offered again and
    // again at once. Accepting pauses until a connection ends, or a while has passed.
    if (error == QAbstractSocket::SocketResourceError)
        pauseAccepting();
}

void KlvServerWorker::pauseAccepting()
{
    if (m_acceptPaused)
        return;
    m_acceptPaused = true;
    m_server.pauseAccepting();
    // Connections have taken every descriptor but the reserve: the process has it back, once
    // the system's connections offered now have been taken (or refused for want of one).
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_acceptPaused)
                giveUpReserve();
        },
        Qt::QueuedConnection);
    m_acceptRetry.start();
}

void KlvServerWorker::resumeAccepting()
{
    if (!m_acceptPaused)
        return;
    // Accepting again once the reserve can be held back and one descriptor more is free.
    if (!takeReserve() || !descriptorFree(m_server.socketDescriptor())) {
        giveUpReserve();
        m_acceptRetry.start(); // still none: tried again a while later
        return;
    }
    m_acceptRetry.stop();
    m_acceptPaused = false;
    m_server.resumeAccepting();
}

void KlvServerWorker::onFinished(KlvConnection* connection)
{
    if (!m_connections.removeOne(connection))
        return;
    m_waiters.removeOne(connection);
    unschedule(connection);
    // Its descriptor goes with it, soon: a client waiting to be accepted gets it.
    if (m_acceptPaused)
        QMetaObject::invokeMethod(this, &KlvServerWorker::resumeAccepting, Qt::QueuedConnection);
    m_hooks->connectionClosed(connection->id());
    m_locks.releaseAll(connection->id());
    m_erp->unlockAll(connection->id());
    connection->deleteLater();
    // A record it held for an edit may be what another connection waits for.
    wakeWaiters();
}

void KlvServerWorker::addWaiter(KlvConnection* connection)
{
    if (!m_waiters.contains(connection))
        m_waiters.append(connection);
}

void KlvServerWorker::removeWaiter(KlvConnection* connection)
{
    m_waiters.removeOne(connection);
}

void KlvServerWorker::wakeWaiters()
{
    const QList<KlvConnection*> waiters = m_waiters;
    for (KlvConnection* c : waiters) {
        if (m_waiters.contains(c))
            c->retryWait();
    }
}

void KlvServerWorker::schedule(KlvConnection* connection)
{
    // A connection asking again while turns are taken (its work goes on, or another's turn woke
    // it) queues behind the others; one whose client has just sent a line, with nothing under
    // way, goes first.
    if (connection->goesFirst(!m_serving))
        m_fresh.push_back(connection);
    else
        m_turns.push_back(connection);
    askForRound();
}

void KlvServerWorker::askForRound()
{
    // Turns are taken once the event loop has seen what came in meanwhile. A posted call, not
    // a timer: timers wait while sockets keep the event loop busy.
    if (std::exchange(m_roundAsked, true))
        return;
    QMetaObject::invokeMethod(this, &KlvServerWorker::serveRound, Qt::QueuedConnection);
}

void KlvServerWorker::unschedule(KlvConnection* connection)
{
    m_fresh.erase(std::remove(m_fresh.begin(), m_fresh.end(), connection), m_fresh.end());
    m_turns.erase(std::remove(m_turns.begin(), m_turns.end(), connection), m_turns.end());
    m_roomWaiters.removeOne(connection);
}

void KlvServerWorker::serveRound()
{
    if (!std::exchange(m_roundAsked, false))
        return;
    // Turns for a slice of time (at least one), then the events that came in meanwhile.
    const QDeadlineTimer slice(SliceTime);
    m_serving = true;
    bool served = false;
    while ((!m_fresh.empty() || !m_turns.empty()) && !(served && slice.hasExpired())) {
        std::deque<KlvConnection*>& queue = m_fresh.empty() ? m_turns : m_fresh;
        KlvConnection* connection = queue.front();
        queue.pop_front();
        connection->takeTurn();
        served = true;
    }
    m_serving = false;
    if (!m_fresh.empty() || !m_turns.empty())
        askForRound();
}

void KlvServerWorker::addHeld(qint64 bytes)
{
    const bool wasFull = heldFull();
    m_held += bytes;
    if (!wasFull || heldFull() || m_roomWaiters.isEmpty())
        return;
    for (KlvConnection* c : std::exchange(m_roomWaiters, {}))
        c->roomMade();
}

void KlvServerWorker::waitForRoom(KlvConnection* connection)
{
    if (!m_roomWaiters.contains(connection))
        m_roomWaiters.append(connection);
}
