#pragma once

#include "KlvAction.h"
#include "KlvAnswer.h"
#include "KlvCommandLine.h"
#include "KlvMemoryAccount.h"
#include "KlvSession.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QObject>
#include <QTimer>

#include <deque>
#include <memory>
#include <vector>

class KlvServerWorker;
class QTcpSocket;

// One client connection: takes lines apart from the byte stream, answers them one at a time
// in arrival order, and keeps the session's state. An answer is a list of steps; a slow one
// (a delay, a wait for a lock, a long search, a large block) holds back the lines behind it,
// except a "BRQ" of its transaction (or of the session, "0"), which breaks it.
//
// The connections take turns (KlvServerWorker::schedule): in its turn a connection answers at
// most one new line and writes at most a piece of its answers, in a bounded time, so no client
// waits for the whole of another's. An answer is made only while its client takes what was
// made before.
class KlvConnection : public QObject
{
    Q_OBJECT
public:
    KlvConnection(int id, QTcpSocket* socket, KlvServerWorker& server);
    ~KlvConnection() override;

    int id() const { return m_id; }
    KlvSession& session() { return m_session; }
    // What the connection's open selections hold, within the server's total.
    const std::shared_ptr<KlvMemoryAccount>& selections() const { return m_selections; }
    int maxLineLength() const;
    bool isUtf8() const { return m_utf8; }
    // Takes effect for the next line sent and the next line taken from the input.
    void setUtf8(bool on) { m_utf8 = on; }
    KlvAnswer newAnswer(const QString& tid) const;

    // Sends the greeting (scripted or the server's own).
    void greet();
    // Steps that run before the rest of the answer in progress.
    void runNext(std::vector<KlvAction> actions);
    // A lock went: a connection waiting for one tries again.
    void retryWait();
    // Ends the connection at once (server shutting down).
    void abort();
    // Answers a piece of what waits (KlvServerWorker calls this in the connection's turn).
    void takeTurn();
    // Whether the turn asked for goes before those of answers that go on (KlvServerWorker
    // asks when the connection asks for a turn; fromEvent: not in a turn). A line its client
    // sent with nothing under way is answered first for the first milliseconds of its work.
    bool goesFirst(bool fromEvent);
    // Room was made among the answers and lines held for all clients: a connection that
    // waited for it tries again.
    void roomMade();
    // Bytes of input not yet cut into lines: the part of a line that has not ended.
    qsizetype unfinishedBytes() const { return m_buffer.size() - m_readPos; }

Q_SIGNALS:
    void finished(KlvConnection* connection);

private:
    enum class Suspended { No, Delay, Wait };
    enum class Answering { Nothing, Greeting, Command, Break };

    void onReadyRead();
    void onBytesWritten();
    void onDisconnected();
    bool holdingInput() const;
    bool breaksAnswer(const QByteArray& raw) const;
    void resumeInput();
    void takeLines();
    void refuseInput(const QString& text, int number);
    void refuseLongLine();
    void sendRefusal();
    bool mayWrite() const;
    bool hasWork() const;
    void account();
    void recordUnanswered();
    void pump();
    void execute(KlvAction& action);
    void startLine(const QByteArray& raw);
    void breakAnswer(const QByteArray& raw);
    void queueAnswer(const QString& line, bool isGreeting = false);
    void defaultAnswer();
    void endSuspension();
    void sendText(const QString& line);
    void write(const QByteArray& bytes);
    QString decode(const QByteArray& raw) const;

    int m_id;
    QTcpSocket* m_socket;
    KlvServerWorker& m_server;
    std::shared_ptr<KlvMemoryAccount> m_selections;
    KlvSession m_session;
    bool m_utf8 = false;

    QByteArray m_buffer;
    qsizetype m_readPos = 0;  // start of the first line not yet taken
    qsizetype m_scanFrom = 0; // no line feed before this position
    std::deque<QByteArray> m_inbox;
    qsizetype m_inboxBytes = 0;
    bool m_heldBack = false; // input left unread until the client takes its answers
    std::deque<KlvAction> m_actions;
    Answering m_answering = Answering::Nothing;
    KlvCommandLine m_current;
    QString m_blockTid; // the tid of the block whose lines have begun to go out, in this answer
    QString m_breakTid; // the tid the refusal of a broken answer carries
    Suspended m_suspended = Suspended::No;
    QTimer m_timer; // a delay, or the time limit of a wait
    std::function<bool()> m_waitAttempt;
    std::function<void()> m_waitTimeout;
    bool m_scheduled = false;   // a turn is asked for
    bool m_waitingRoom = false; // answers wait until the client reads or the server has room
    bool m_inTurn = false;
    qint64 m_firstNs = 0;     // what is left of the time the answer under way goes first
    bool m_caughtUp = false;  // the client had taken every answer when the turn began
    QDeadlineTimer m_turnEnd; // when the turn is over, whatever it has written
    qint64 m_written = 0;     // bytes handed to the socket, ever
    qint64 m_countedHeld = 0; // unsent answers and queued lines as last told to the server
    qint64 m_countedUnfinished = 0;
    QTimer m_idle; // a line left unfinished
    bool m_closed = false;
    bool m_refused = false; // input refused: the connection ends after the refusal
    std::vector<KlvAction> m_refusal;
};
