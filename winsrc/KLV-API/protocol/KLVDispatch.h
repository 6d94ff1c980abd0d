#pragma once

// The request queue of one connection: one request in flight, served in order as lines
// arrive. Each connection has its own, so the sessions of one program never wait on or steal
// each other's answers.
//
// The queue keeps the connection in step with the server or gives it up. Every byte received
// belongs to the answer of the request in flight, or to the rest of a broken-off answer that
// is being skipped; anything else means the stream is out of step, and nothing received from
// then on can be told apart from a real answer: bytes that arrive while no command is out,
// bytes behind an answer's end line, a line the answer cannot hold. Then the request that
// waits fails (error 1 or 12) and the connection is closed, as it is when a line grows past
// the limit or a request waits longer than the connection's request time-out. A request whose
// end line came is finished only when nothing is received behind it, so a late copy of an
// answer that arrives with the real one fails the request instead of answering it. A
// connection that closes fails every request waiting on it at once.
//
// A request that only reads (a query's) and is broken off ends at once as broken off (error
// 32), also after its line went out: the answer it would have read is skipped when it comes,
// up to its end line, so the connection stays in step, and nobody waits for it. Commands
// queued meanwhile wait behind that skip. Only when no line comes within the connection's
// break time-out of the last one is the connection given up (the commands waiting fail with
// error 5).
//
// A request that changes the server, broken off after its line went out, keeps waiting for
// its answer: the server ends it early (its refusal of the broken command) or has finished it
// already, and either is the request's outcome. When no line of it comes within the break
// time-out, the connection is given up and the request fails with error 33: its outcome is
// not known. The connection tells while such a wait runs (answerAwaitedAfterBreak).
//
// Either time-out runs only while a line is really awaited: lines already received are
// taken in at once, and the limit counts from the last line still unread.
//
// A request sent ahead (the next block of a selection, asked for while its caller still reads
// the block before) is served like any other, with one difference: its lines stay in the
// connection until its caller claims it, or until another request is queued behind it, which
// cannot go out before the answer ahead of it was taken in. So there is still one request in
// flight, and every byte still belongs to it. While a caller reads on, the block after the one
// it claimed goes out the moment the claimed answer is whole in the connection: its end line
// received, asking for more, with no other end line before it and nothing behind it. That
// is the look the answer's end would make, made before its records are taken in rather than
// after, and the server works on the next block meanwhile.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

class KLVRequest;
class KLVSockComm;

class KLVDispatch : public QObject
{
    Q_OBJECT
public:
    enum class BreakOutcome {
        NotRunning,    // the request is in no queue of this connection
        BeforeSending, // it was still queued: nothing of it reached the server
        AfterSending,  // its line went out: it waits for the server's answer to it
    };

    explicit KLVDispatch(KLVSockComm* connection);
    ~KLVDispatch() override;

    void AddRequest(KLVRequest* request);
    bool StartRequest(KLVRequest* request);
    void StartNextRequest();
    void RemoveRequest();
    // Serves the queue with what has arrived. Runs from the event loop whenever lines arrive
    // or the queue changes; it may be entered again from an event handler it calls.
    void T_Timer();

    // A request that goes away leaves the queue.
    void forget(KLVRequest* request);
    // Breaks request off: one still queued ends at once (error 32), and so does one that
    // only reads, whose answer is then skipped; one that changes the server and whose line
    // went out is marked broken and goes on waiting for its answer, within the break
    // time-out. The request's result set is told (KLVResultSet::brokenOff).
    BreakOutcome breakRequest(KLVRequest* request);
    // The request that changes the server, broken off after its line went out, that waits
    // for its answer; null when none does.
    KLVRequest* brokenWaiting() const;
    // A request sent ahead that nobody will claim leaves the queue: one still queued at once,
    // one whose line went out once the rest of its answer has been skipped.
    void abandon(KLVRequest* request);
    // Sends request now when it is the only one and nothing is being skipped, else leaves it
    // to the queue.
    void startIfIdle(KLVRequest* request);
    // The queue looks again at what it can serve: request, sent ahead, was claimed.
    void claimed(KLVRequest* request);
    // The request being served, or null.
    KLVRequest* head() const;
    // Fails every queued and running request at once with the lost connection (error 5).
    // With notify, the running one reports it as a server message too.
    void failAll(bool notify);
    // The connection gave up a line that made no progress for the stall limit: the request
    // whose line it was fails as not sent (error 18), the connection is closed and the rest
    // fails as failAll does.
    void sendGivenUp();

    int queueLength() const { return int(m_queue.size()); }
    // True while a run of T_Timer is due.
    bool timerActive() const { return m_scheduled; }
    // True while the rest of a broken-off answer is being skipped.
    bool draining() const { return m_drainAnswers > 0; }

private:
    void schedule();
    void onActivity();
    void removeRequest(KLVRequest* request);
    bool serve(KLVRequest* request);
    void finish(KLVRequest* request);
    void settleAnswerEnd(KLVRequest* request);
    void failOutOfStep(KLVRequest* request, const QString& detail);
    // request's line could not go out: it fails with the connection's error.
    void failSend(KLVRequest* request);
    // request changes the server and was broken off after its line went out; its answer never
    // came and the connection is given up: what the server did is not known (error 33).
    void failOutcomeUnknown(KLVRequest* request);
    bool serveDrain();
    // A request that only reads, broken off, that still takes in the lines received.
    static bool brokenRead(const KLVRequest* request);
    void endBrokenRead(KLVRequest* request);
    void closeConnection(const QString& why);
    void lineTooLong();
    void restartRequestTimer();
    void onRequestTimeout();
    void onDrainTimeout();
    // The answers of answers requests nobody reads are skipped, up to their end lines.
    void startDrain(int answers = 1);
    // request is the only one, queued, and nothing is being skipped: it may be sent now.
    bool canStartAtOnce(const KLVRequest* request);
    // A request sent ahead whose lines wait until it is claimed or another needs the line.
    bool holdsBack(const KLVRequest* request) const;
    // request, claimed, is read on by its caller: its successor goes out now when its answer
    // is whole in the connection.
    void sendSuccessorEarly(KLVRequest* request);
    bool answerIsWholeAndAsksForMore(KLVRequest* request);

    KLVSockComm* m_connection;
    QList<QPointer<KLVRequest>> m_queue;
    bool m_scheduled = false;
    QTimer m_requestTimer;
    // Answers nobody reads that are being skipped: each end line ends one.
    int m_drainAnswers = 0;
    // Bounds the skip, and the wait of a broken-off request for its answer.
    QTimer m_drainTimer;
    // A command went out without waiting for its answer, which a read-only request is to read.
    bool m_answerOwed = false;
    // Requests behind the head went out and were abandoned: their answers, behind the
    // head's, are skipped once the head is through.
    int m_drainAfterHead = 0;
    // What had been received when the queue last looked for a whole answer.
    qint64 m_lookedAtBytes = -1;
    // Runs of T_Timer in progress (it may be entered again from a handler it calls).
    int m_serving = 0;
    // A successor is being queued by sendSuccessorEarly, which sends it itself.
    bool m_queueingSuccessor = false;
    // sendSuccessorEarly is looking at the connection.
    bool m_lookingAhead = false;
};
