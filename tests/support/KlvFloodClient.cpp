/*
 * A client writes its queued bytes through a non-blocking socket and keeps m_sent as the offset
 * into m_out, so each push resumes where the last one stopped. It gathers whatever arrives into
 * m_in without waiting. KlvFloodPusher calls push on every client from its own thread, once every
 * 5 ms, until it is destroyed.
 */
#include "KlvFloodClient.h"

#include <QThread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

KlvFloodClient::~KlvFloodClient()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool KlvFloodClient::connectTo(quint16 port, bool greeted)
{
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return false;
    if (greeted) {
        pollfd p{m_fd, POLLIN, 0};
        char c = 0;
        // Byte by byte, so reading stops at the line end. The greeting stays at the start of what
        // received() returns.
        do {
            if (::poll(&p, 1, 5000) != 1 || ::recv(m_fd, &c, 1, 0) != 1)
                return false;
            m_in += c;
        } while (c != '\n');
    }
    ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
    return true;
}

bool KlvFloodClient::push()
{
    while (m_sent < m_out.size()) {
        const ssize_t n = ::send(m_fd, m_out.constData() + m_sent, size_t(m_out.size() - m_sent), MSG_NOSIGNAL);
        // A full send buffer gives -1 with EAGAIN; the rest stays queued from m_sent for the next
        // call.
        if (n <= 0)
            return false;
        m_sent += n;
    }
    return true;
}

QByteArray KlvFloodClient::received()
{
    char buffer[65536];
    ssize_t n;
    // MSG_DONTWAIT ends the loop at the first empty read. m_in only grows, so each call returns
    // everything since the connection was made.
    while ((n = ::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0)
        m_in.append(buffer, n);
    return m_in;
}

void KlvFloodClient::shutDown()
{
    ::shutdown(m_fd, SHUT_RDWR);
}

QByteArray KlvFloodClient::logOnLines()
{
    return "CHM|0|100\r\nLGN|0|secret||3.31|testhost|test|testhost:1|127.0.0.1|admin|0\r\n";
}

KlvFloodPusher::KlvFloodPusher(std::vector<std::unique_ptr<KlvFloodClient>>& clients)
    : m_thread([this, &clients] {
          // The vector is held by reference: it must outlive the pusher and must not change while
          // the thread walks it.
          while (!m_stop) {
              for (auto& c : clients)
                  c->push();
              QThread::msleep(5);
          }
      })
{}

KlvFloodPusher::~KlvFloodPusher()
{
    // The flag is set before the join, so the loop ends after at most one more pass and one 5 ms
    // sleep.
    m_stop = true;
    m_thread.join();
}
