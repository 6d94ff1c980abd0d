#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

// A client on a plain non-blocking socket that writes what it is given as fast as the server
// takes it and reads only when asked: the client that sends and does not read, for tests and
// benchmarks of the server under load. Used from one thread at a time.
class KlvFloodClient
{
public:
    KlvFloodClient() = default;
    ~KlvFloodClient();
    KlvFloodClient(const KlvFloodClient&) = delete;
    KlvFloodClient& operator=(const KlvFloodClient&) = delete;

    // Connects to 127.0.0.1; with greeted, waits (5 s at most) for the greeting's line end,
    // so that the server has taken the connection.
    bool connectTo(quint16 port, bool greeted = true);
    // Lines to write, after those given before.
    void queue(const QByteArray& bytes) { m_out += bytes; }
    // Writes what the system takes now; true when everything given is written.
    bool push();
    // Every byte that has arrived so far, without waiting.
    QByteArray received();
    // Ends both directions at once, as a client that goes away.
    void shutDown();

    // "CHM" and "LGN" of admin in Mandant 100, to be sent without reading their answers.
    static QByteArray logOnLines();

private:
    int m_fd = -1;
    QByteArray m_out;
    qsizetype m_sent = 0;
    QByteArray m_in;
};

// Keeps flood clients writing in a thread of its own until it goes.
class KlvFloodPusher
{
public:
    explicit KlvFloodPusher(std::vector<std::unique_ptr<KlvFloodClient>>& clients);
    ~KlvFloodPusher();

private:
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
