#include "KlvServerWorker.h"

#include "KlvCatalogueCommands.h"
#include "KlvConnection.h"
#include "KlvEditorCommands.h"
#include "KlvQueryCommands.h"
#include "KlvServerHooks.h"
#include "KlvSessionCommands.h"

#include <QHostAddress>
#include <QTcpSocket>

#include <fcntl.h>
#include <unistd.h>

namespace {
// How long accepting pauses when no descriptor is free, unless a connection ends before.
constexpr int AcceptRetryMs = 100;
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
    : m_options(std::move(options)), m_hooks(std::move(hooks))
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
    // A round begins once the event loop has seen what came in meanwhile.
    m_round.setSingleShot(true);
    m_round.setInterval(0);
    connect(&m_round, &QTimer::timeout, this, &KlvServerWorker::serveRound);
    m_acceptRetry.setSingleShot(true);
    m_acceptRetry.setInterval(AcceptRetryMs);
    connect(&m_acceptRetry, &QTimer::timeout, this, &KlvServerWorker::resumeAccepting);
}

KlvServerWorker::~KlvServerWorker()
{
    giveUpReserve();
    m_server.close();
    m_round.stop();
    m_turns.clear();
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
    m_turns.push_back(connection);
    if (!m_round.isActive())
        m_round.start();
}

void KlvServerWorker::unschedule(KlvConnection* connection)
{
    m_turns.erase(std::remove(m_turns.begin(), m_turns.end(), connection), m_turns.end());
    m_roomWaiters.removeOne(connection);
}

void KlvServerWorker::serveRound()
{
    // Each connection that asked takes one turn; one that asks again in its turn comes round
    // in the next round, after the events that came in meanwhile.
    for (std::size_t n = m_turns.size(); n > 0 && !m_turns.empty(); --n) {
        KlvConnection* connection = m_turns.front();
        m_turns.pop_front();
        connection->takeTurn();
    }
    if (!m_turns.empty() && !m_round.isActive())
        m_round.start();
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
