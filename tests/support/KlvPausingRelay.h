#pragma once

#include <QtGlobal>

#include <atomic>
#include <thread>

// A relay on 127.0.0.1 in a thread of its own, between clients and a server's port, that can
// stop taking what the clients send: paused, it reads nothing from them, its small receive
// buffer fills, and a client's long line stalls as against a server that stops reading, while
// the server's lines still reach the client. Resumed, it passes on everything held back, in
// order. Runs without an event loop, so it goes on while the test's thread waits.
class KlvPausingRelay
{
public:
    explicit KlvPausingRelay(quint16 serverPort);
    ~KlvPausingRelay();
    KlvPausingRelay(const KlvPausingRelay&) = delete;
    KlvPausingRelay& operator=(const KlvPausingRelay&) = delete;

    // 0 when the relay could not listen.
    quint16 port() const { return m_port; }
    void pause();
    void resume();

private:
    void run();
    void wake();

    quint16 m_serverPort;
    quint16 m_port = 0;
    int m_listen = -1;
    int m_wake[2] = {-1, -1};
    std::atomic_bool m_paused{false};
    std::atomic_bool m_stop{false};
    std::thread m_thread;
};
