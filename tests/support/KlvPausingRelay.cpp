/*
 * A relay thread polls a listening socket, a wake pipe and both sockets of every client–server
 * pair, and copies bytes between them through one buffer per direction. pause and resume only flip
 * an atomic flag and write a byte to the pipe, so poll returns and the next pass rebuilds what it
 * waits for from the flag. A pair is dropped once a side closed and its bytes were passed on, or
 * once a read or write failed; its destructor closes both sockets. The relay's destructor sets
 * m_stop, wakes the thread, joins it, and only then closes the listener and the pipe.
 */
#include "KlvPausingRelay.h"

#include <QByteArray>

#include <memory>
#include <vector>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

void setNonBlocking(int fd)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// One client and its connection to the server, with what each side has yet to take.
struct Pair
{
    int client = -1;
    int server = -1;
    QByteArray toServer;
    QByteArray toClient;
    // A side that closed: the pair ends once what it sent was passed on.
    bool clientEnded = false;
    bool serverEnded = false;
    bool failed = false;

    ~Pair()
    {
        if (client >= 0)
            ::close(client);
        if (server >= 0)
            ::close(server);
    }
    // One closed side ends the whole pair: once the client closed and all it sent reached the
    // server, the server's socket is closed too, whatever it still had to answer.
    bool done() const { return failed || (clientEnded && toServer.isEmpty()) || (serverEnded && toClient.isEmpty()); }
};

// Both the size of one read and the cap on a buffer: a direction is read only while its buffer
// holds less than Chunk, so a buffer stays below 2 * Chunk.
constexpr qsizetype Chunk = 64 * 1024;

// Reads what from has into buffer; ended when from closed, failed when reading failed.
void readInto(int from, QByteArray& buffer, bool& ended, bool& failed)
{
    char bytes[Chunk];
    const ssize_t n = ::read(from, bytes, sizeof bytes);
    // EAGAIN and EINTR leave both flags unset, so the next pass simply polls again.
    if (n > 0)
        buffer.append(bytes, n);
    else if (n == 0)
        ended = true;
    else if (errno != EAGAIN && errno != EINTR)
        failed = true;
}

// Writes what buffer holds to to, as far as it takes it.
void writeFrom(int to, QByteArray& buffer, bool& failed)
{
    // A partial send removes only the bytes sent, and the rest stays at the front, so order is
    // kept.
    const ssize_t n = ::send(to, buffer.constData(), size_t(buffer.size()), MSG_NOSIGNAL);
    if (n > 0)
        buffer.remove(0, n);
    else if (n < 0 && errno != EAGAIN && errno != EINTR)
        failed = true;
}

} // namespace

KlvPausingRelay::KlvPausingRelay(quint16 serverPort) : m_serverPort(serverPort)
{
    // The pipe lets another thread cut short poll's one-second wait. Without it the relay never
    // starts, and port() stays 0.
    if (::pipe(m_wake) != 0)
        return;
    setNonBlocking(m_wake[0]);
    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
    // Accepted connections take this on: little is taken from a client before its send stalls.
    int small = 4096;
    ::setsockopt(m_listen, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(m_listen, 8) != 0 ||
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    setNonBlocking(m_listen);
    m_port = ntohs(address.sin_port);
    // Started last, once m_port and the sockets are set.
    m_thread = std::thread([this] { run(); });
}

KlvPausingRelay::~KlvPausingRelay()
{
    m_stop = true;
    // Without the wake byte, the thread would notice m_stop only after poll's timeout of up to a
    // second.
    wake();
    if (m_thread.joinable())
        m_thread.join();
    for (const int fd : {m_listen, m_wake[0], m_wake[1]}) {
        if (fd >= 0)
            ::close(fd);
    }
}

void KlvPausingRelay::pause()
{
    m_paused = true;
    wake();
}

void KlvPausingRelay::resume()
{
    m_paused = false;
    wake();
}

void KlvPausingRelay::wake()
{
    if (m_wake[1] >= 0) {
        const char byte = 0;
        [[maybe_unused]] const ssize_t n = ::write(m_wake[1], &byte, 1);
    }
}

void KlvPausingRelay::run()
{
    std::vector<std::unique_ptr<Pair>> pairs;
    while (!m_stop) {
        std::vector<pollfd> fds{{m_listen, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        // Read once per pass, so the client and server sides of every pair follow the same value
        // even if pause is called meanwhile.
        const bool paused = m_paused;
        for (const auto& pair : pairs) {
            short fromClient = pair->toClient.isEmpty() ? 0 : POLLOUT;
            // Paused, nothing more is taken from the client, and what it sent is held.
            if (!paused && !pair->clientEnded && pair->toServer.size() < Chunk)
                fromClient |= POLLIN;
            // Paused, held bytes are not written to the server either, so a client's long line
            // stalls before reaching it, while the server's direction still flows.
            short fromServer = pair->toServer.isEmpty() || paused ? 0 : POLLOUT;
            if (!pair->serverEnded && pair->toClient.size() < Chunk)
                fromServer |= POLLIN;
            fds.push_back({pair->client, fromClient, 0});
            fds.push_back({pair->server, fromServer, 0});
        }
        if (::poll(fds.data(), nfds_t(fds.size()), 1000) < 0 && errno != EINTR)
            return;
        // Emptied so that the next poll does not return at once for wakes already seen; several
        // pauses and resumes count as one.
        if (fds[1].revents & POLLIN) {
            char drained[64];
            while (::read(m_wake[0], drained, sizeof drained) > 0) {
            }
        }
        // fds holds the listener and the pipe at 0 and 1, and pair i at 2 + 2i (client) and 3 + 2i
        // (server); pair 1 uses fds[4] and fds[5]. Pairs are erased only after this loop and added
        // after that, so the indices match.
        for (size_t i = 0; i < pairs.size(); ++i) {
            Pair& pair = *pairs[i];
            const pollfd& client = fds[2 + 2 * i];
            const pollfd& server = fds[3 + 2 * i];
            // A socket is read only where reading was asked for: POLLHUP and POLLERR arrive even
            // when unasked, and a read then would get past a pause or the cap.
            if ((client.events & POLLIN) && (client.revents & (POLLIN | POLLHUP | POLLERR)))
                readInto(pair.client, pair.toServer, pair.clientEnded, pair.failed);
            if ((server.events & POLLIN) && (server.revents & (POLLIN | POLLHUP | POLLERR)))
                readInto(pair.server, pair.toClient, pair.serverEnded, pair.failed);
            if ((server.events & POLLOUT) && (server.revents & POLLOUT))
                writeFrom(pair.server, pair.toServer, pair.failed);
            if ((client.events & POLLOUT) && (client.revents & POLLOUT))
                writeFrom(pair.client, pair.toClient, pair.failed);
        }
        std::erase_if(pairs, [](const std::unique_ptr<Pair>& pair) { return pair->done(); });
        if (fds[0].revents & POLLIN) {
            // The listener is non-blocking, so accept loops until the backlog is empty.
            for (int client; (client = ::accept(m_listen, nullptr, nullptr)) >= 0;) {
                auto pair = std::make_unique<Pair>();
                pair->client = client;
                pair->server = ::socket(AF_INET, SOCK_STREAM, 0);
                sockaddr_in address{};
                address.sin_family = AF_INET;
                address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                address.sin_port = htons(m_serverPort);
                // A blocking connect on loopback. On failure the unique_ptr goes out of scope, and
                // Pair's destructor closes both sockets.
                if (::connect(pair->server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
                    continue; // the pair goes, and the client with it
                setNonBlocking(pair->client);
                setNonBlocking(pair->server);
                pairs.push_back(std::move(pair));
            }
        }
    }
}
