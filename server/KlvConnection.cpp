#include "KlvConnection.h"

#include "KlvAnsiCodec.h"
#include "KlvCommandContext.h"
#include "KlvCommandTable.h"
#include "KlvMessageNumber.h"
#include "KlvScriptReply.h"
#include "KlvServerHooks.h"
#include "KlvServerWorker.h"
#include "KlvSessionCommands.h"

#include <QElapsedTimer>
#include <QTcpSocket>

#include <algorithm>
#include <chrono>

using namespace Qt::StringLiterals;

namespace {
bool isBreakLine(const QByteArray& raw)
{
    return raw == "BRQ" || raw.startsWith("BRQ|");
}

// What the socket itself reads ahead of the connection. Bounded, so that a connection that
// takes no input for the moment leaves the rest in the system's buffers, where TCP holds the
// client back; small, since every connection may hold this much.
constexpr qint64 ReadAhead = 16 * 1024;

// What the system holds of a connection's answers on their way. Left to itself it grows to
// megabytes for a client that does not read, each made by the server before that client is
// held back; this is plenty for one that reads.
constexpr int SendBuffer = 128 * 1024;

// What a line waiting to be answered costs besides its bytes (its place in the queue, the
// allocation of its bytes): a flood of empty or short lines is held to the bound on lines
// unanswered by what it takes in memory, not by its bytes alone.
constexpr qsizetype QueuedLineCost = 64;

// What a connection writes in one turn before the next connection's turn: enough that a
// large answer costs few turns, little enough that two hundred turns take no time to speak of.
constexpr qint64 PieceBytes = 16 * 1024;

// How long a turn goes on before the next connection's: a long search or a slow piece of work
// takes many turns, and a client that asks for little waits for a fraction of a millisecond.
// At least one step is taken in every turn.
constexpr std::chrono::microseconds TurnTime{250};

// How long the work on a line that a client sent with nothing under way goes before the turns
// of answers that go on: what a client that asks for little waits for is the turn under way,
// not a turn of every other connection. Work that takes longer takes its turns as the others.
constexpr std::chrono::milliseconds FirstTime{4};
} // namespace

KlvConnection::KlvConnection(int id, QTcpSocket* socket, KlvServerWorker& server)
    : m_id(id), m_socket(socket), m_server(server),
      m_selections(std::make_shared<KlvMemoryAccount>(server.options().maxSelectionBytes, server.selectionTotal()))
{
    m_socket->setParent(this);
    // Scripts split lines across reads with a delay between the pieces; without this the
    // pieces may still travel in one segment.
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_socket->setReadBufferSize(ReadAhead);
    m_socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, SendBuffer);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (m_suspended == Suspended::Wait && m_waitTimeout)
            m_waitTimeout();
        endSuspension();
        pump();
    });
    m_idle.setSingleShot(true);
    connect(&m_idle, &QTimer::timeout, this, [this] {
        if (m_closed || m_refused || unfinishedBytes() == 0)
            return;
        refuseInput(u"Line left unfinished for more than %1 ms"_s.arg(m_server.options().unfinishedLineTimeoutMs),
                    KlvMessageNumber::LineUnfinished);
    });
    connect(m_socket, &QTcpSocket::readyRead, this, &KlvConnection::onReadyRead);
    connect(m_socket, &QTcpSocket::bytesWritten, this, &KlvConnection::onBytesWritten);
    connect(m_socket, &QTcpSocket::disconnected, this, &KlvConnection::onDisconnected);
}

// The server forgets a connection when it finishes (or ends with the server), before it goes;
// it may go after the server has.
KlvConnection::~KlvConnection() = default;

int KlvConnection::maxLineLength() const
{
    return m_server.options().maxLineLength;
}

KlvAnswer KlvConnection::newAnswer(const QString& tid) const
{
    return KlvAnswer(tid, m_session.option(u"CONTEXT"_s), m_server.options().maxLineLength);
}

void KlvConnection::greet()
{
    m_answering = Answering::Greeting;
    m_current = {};
    m_blockTid.clear();
    queueAnswer(QString(), true);
    pump();
}

void KlvConnection::runNext(std::vector<KlvAction> actions)
{
    m_actions.insert(m_actions.begin(), std::make_move_iterator(actions.begin()),
                     std::make_move_iterator(actions.end()));
}

void KlvConnection::retryWait()
{
    if (m_suspended != Suspended::Wait || !m_waitAttempt || !m_waitAttempt())
        return;
    endSuspension();
    pump();
}

void KlvConnection::abort()
{
    m_closed = true;
    endSuspension();
    m_idle.stop();
    m_socket->abort();
}

void KlvConnection::roomMade()
{
    if (m_waitingRoom || m_heldBack)
        pump();
}

void KlvConnection::onReadyRead()
{
    if (m_closed || m_refused) {
        m_socket->readAll(); // after a refusal nothing more is taken
        return;
    }
    if (holdingInput()) {
        m_heldBack = true;
        m_idle.stop();
        m_server.waitForRoom(this);
        return;
    }
    // Lines already read are taken first: more is read only when they are all taken, so the
    // buffer holds one read at most beside a line that has not ended.
    if (m_buffer.indexOf('\n', qMax(m_readPos, m_scanFrom)) >= 0) {
        takeLines();
        if (m_heldBack || m_closed || m_refused)
            return;
    }
    m_buffer += m_socket->readAll();
    takeLines();
}

bool KlvConnection::holdingInput() const
{
    // One worker serves every connection: a client that sends requests and reads none of the
    // answers would otherwise have them all made and kept, while the others wait. Beyond the
    // server's total, only a connection with nothing waiting takes a line.
    const qsizetype limit = m_server.options().maxUnsentAnswers;
    const qint64 unsent = m_socket->bytesToWrite();
    if (unsent > limit || m_inboxBytes > limit)
        return true;
    return m_server.heldFull() && (unsent > 0 || m_inboxBytes > 0);
}

bool KlvConnection::mayWrite() const
{
    // A client that had read everything when the turn began gets the turn's piece, so it is
    // answered however full the server is (what this turn wrote is not yet its to read);
    // otherwise its own bound and the server's total decide.
    if (m_caughtUp)
        return true;
    return m_socket->bytesToWrite() < m_server.options().maxUnsentAnswers && !m_server.heldFull();
}

bool KlvConnection::goesFirst(bool fromEvent)
{
    if (fromEvent && m_actions.empty() && m_suspended == Suspended::No && !m_inbox.empty())
        m_firstNs = std::chrono::nanoseconds(FirstTime).count();
    return m_firstNs > 0;
}

bool KlvConnection::hasWork() const
{
    return !m_closed && m_suspended == Suspended::No && (!m_actions.empty() || !m_inbox.empty() || m_refused);
}

void KlvConnection::account()
{
    // What this connection holds for its client, told to the server, which keeps the total.
    const qint64 held = m_closed ? 0 : m_socket->bytesToWrite() + m_inboxBytes;
    const qint64 unfinished = m_closed ? 0 : unfinishedBytes();
    m_server.addHeld(held - std::exchange(m_countedHeld, held));
    m_server.addUnfinished(unfinished - std::exchange(m_countedUnfinished, unfinished));
}

void KlvConnection::onBytesWritten()
{
    // A flush inside a turn reports here too; the turn looks after that itself.
    if (m_inTurn)
        return;
    account();
    if (m_waitingRoom)
        pump();
    resumeInput();
}

void KlvConnection::resumeInput()
{
    if (!m_heldBack || m_closed || holdingInput())
        return;
    m_heldBack = false;
    onReadyRead(); // the lines behind, in the buffer and in the socket
}

void KlvConnection::takeLines()
{
    // Lines are cut at a read position and the buffer compacted once, so a batch of many
    // lines costs no more than its length.
    const qsizetype limit = m_server.options().maxReceivedLine;
    qsizetype lf;
    bool held = false;
    while (!m_closed && !(held = holdingInput()) && (lf = m_buffer.indexOf('\n', qMax(m_readPos, m_scanFrom))) >= 0) {
        qsizetype end = lf;
        if (end > m_readPos && m_buffer.at(end - 1) == '\r')
            --end;
        if (end - m_readPos > limit) {
            refuseLongLine();
            return;
        }
        QByteArray raw = m_buffer.sliced(m_readPos, end - m_readPos);
        m_readPos = lf + 1;
        if (isBreakLine(raw) && breaksAnswer(raw)) {
            breakAnswer(raw);
        } else {
            m_inboxBytes += raw.size() + QueuedLineCost;
            m_inbox.push_back(std::move(raw));
        }
        pump();
    }
    if (m_closed)
        return;
    m_buffer.remove(0, m_readPos);
    m_readPos = 0;
    if (held) {
        // Whole lines may wait in the buffer; they are looked for again on resuming. The
        // client is not idle while the server takes nothing from it.
        m_heldBack = true;
        m_scanFrom = 0;
        m_idle.stop();
        account();
        m_server.waitForRoom(this);
        return;
    }
    m_scanFrom = m_buffer.size();
    // A line that never ends would be held without bound.
    if (m_buffer.size() > limit) {
        refuseLongLine();
        return;
    }
    account();
    if (m_buffer.isEmpty()) {
        m_idle.stop();
        return;
    }
    // Lines not yet ended, of all clients together, are bounded too, and none is waited for
    // for ever.
    const qsizetype total = m_server.options().maxUnfinishedTotal;
    if (m_server.unfinishedTotal() > total) {
        refuseInput(u"Unfinished lines of all connections hold more than %1 bytes"_s.arg(total),
                    KlvMessageNumber::UnfinishedInputFull);
        return;
    }
    m_idle.start(m_server.options().unfinishedLineTimeoutMs);
}

void KlvConnection::refuseLongLine()
{
    refuseInput(u"Line longer than %1 bytes"_s.arg(m_server.options().maxReceivedLine), KlvMessageNumber::LineTooLong);
}

void KlvConnection::refuseInput(const QString& text, int number)
{
    // The line is dropped unread; what the client meant by it cannot be told, so the
    // connection ends after a short refusal that says why, once the lines before it are
    // answered. Nothing more is taken from the client.
    m_refused = true;
    m_idle.stop();
    m_buffer.clear();
    m_buffer.squeeze();
    m_readPos = m_scanFrom = 0;
    KlvAnswer answer = newAnswer(u"0"_s);
    answer.nak(text, number);
    m_refusal = answer.take();
    account();
    pump();
}

void KlvConnection::sendRefusal()
{
    for (KlvAction& a : std::exchange(m_refusal, {}))
        execute(a);
    m_closed = true;
    m_socket->disconnectFromHost(); // writes the refusal first
}

void KlvConnection::recordUnanswered()
{
    // Lines that arrived behind an unfinished answer are still part of what was received.
    for (const QByteArray& raw : m_inbox)
        m_server.hooks().record(m_id, raw, m_utf8);
    m_inbox.clear();
    m_inboxBytes = 0;
    qsizetype lf;
    while ((lf = m_buffer.indexOf('\n', m_readPos)) >= 0) {
        QByteArray raw = m_buffer.sliced(m_readPos, lf - m_readPos);
        if (raw.endsWith('\r'))
            raw.chop(1);
        m_server.hooks().record(m_id, raw, m_utf8);
        m_readPos = lf + 1;
    }
}

void KlvConnection::onDisconnected()
{
    if (m_socket->bytesAvailable() > 0) {
        if (m_refused)
            m_socket->readAll(); // the rest of the line that was too long
        else
            m_buffer += m_socket->readAll();
    }
    m_closed = true;
    endSuspension();
    m_idle.stop();
    m_actions.clear();
    recordUnanswered();
    account();
    Q_EMIT finished(this);
}

QString KlvConnection::decode(const QByteArray& raw) const
{
    return m_utf8 ? QString::fromUtf8(raw) : KlvAnsiCodec::decode(raw);
}

void KlvConnection::sendText(const QString& line)
{
    QByteArray bytes = m_utf8 ? line.toUtf8() : KlvAnsiCodec::encode(line);
    bytes += "\r\n";
    write(bytes);
}

void KlvConnection::write(const QByteArray& bytes)
{
    m_written += bytes.size();
    m_socket->write(bytes);
}

void KlvConnection::pump()
{
    // A turn is asked for; the server gives it when the connections before have had theirs.
    if (m_scheduled || m_closed)
        return;
    m_scheduled = true;
    m_server.schedule(this);
}

void KlvConnection::takeTurn()
{
    m_scheduled = false;
    if (m_closed)
        return;
    m_waitingRoom = false;
    m_inTurn = true;
    // Whether the client has taken everything is looked at once the system has had what it
    // takes now: bytes left behind by the last turn's flush may have gone meanwhile.
    m_socket->flush();
    m_caughtUp = m_socket->bytesToWrite() == 0;
    m_turnEnd = QDeadlineTimer(TurnTime);
    QElapsedTimer turnTime;
    turnTime.start();
    const qint64 start = m_written;
    bool lineTaken = false;
    bool stepped = false;
    while (!m_closed && m_suspended == Suspended::No && m_written - start < PieceBytes &&
           !(stepped && m_turnEnd.hasExpired())) {
        stepped = true;
        if (!m_actions.empty()) {
            if (!mayWrite()) {
                m_waitingRoom = true; // the rest is made once the client has read
                break;
            }
            KlvAction action = std::move(m_actions.front());
            m_actions.pop_front();
            execute(action);
            continue;
        }
        m_answering = Answering::Nothing;
        if (m_inbox.empty() && m_refused) {
            sendRefusal();
            break;
        }
        if (m_inbox.empty() || lineTaken)
            break;
        if (!mayWrite()) {
            m_waitingRoom = true; // the next line waits until the client has read
            break;
        }
        const QByteArray raw = std::move(m_inbox.front());
        m_inbox.pop_front();
        m_inboxBytes -= raw.size() + QueuedLineCost;
        startLine(raw);
        lineTaken = true;
    }
    // Written out now rather than when the event loop comes round: a script's pieces
    // separated by a delay must leave as separate reads.
    if (!m_closed)
        m_socket->flush();
    m_inTurn = false;
    m_caughtUp = false;
    // The line's answer goes first until it is done or has had its time.
    m_firstNs =
        m_actions.empty() && m_suspended == Suspended::No ? 0 : qMax<qint64>(0, m_firstNs - turnTime.nsecsElapsed());
    account();
    if (m_closed)
        return;
    if (m_waitingRoom && m_socket->bytesToWrite() == 0) {
        // The client has taken all of it by now: the rest is made in its next turn, however
        // full the server is.
        m_waitingRoom = false;
        pump();
    } else if (m_waitingRoom) {
        // Woken by its own client's reading (the socket then writes the rest: bytesWritten),
        // or by room made elsewhere.
        m_server.waitForRoom(this);
    } else if (hasWork()) {
        pump();
    }
    // The flush, or the lines just answered, may have made the room that was waited for.
    if (m_heldBack && !holdingInput())
        resumeInput();
    else if (m_heldBack)
        m_server.waitForRoom(this);
}

void KlvConnection::startLine(const QByteArray& raw)
{
    const QString line = decode(raw);
    m_server.hooks().record(m_id, raw, m_utf8);
    m_current = KlvCommandLine::parse(line);
    m_answering = Answering::Command;
    m_blockTid.clear();
    queueAnswer(line);
}

void KlvConnection::queueAnswer(const QString& line, bool isGreeting)
{
    // A test's script answers the line (or the greeting) when it takes it; otherwise the
    // server's own answer does.
    KlvScriptReply reply;
    if (m_server.hooks().runScript(m_id, line, isGreeting, reply)) {
        for (KlvAction& a : reply.takeActions())
            m_actions.push_back(std::move(a));
    } else {
        m_actions.push_back(KlvAction::defaultAnswer());
    }
}

bool KlvConnection::breaksAnswer(const QByteArray& raw) const
{
    // What a break ends: a wait or a delay, and an answer still being made (a search, a
    // block). An answer already made goes out whole; a break behind it breaks nothing.
    const bool running =
        m_suspended != Suspended::No ||
        (m_answering == Answering::Command && std::any_of(m_actions.begin(), m_actions.end(), [](const KlvAction& a) {
             return a.kind == KlvAction::Kind::Pieces || a.kind == KlvAction::Kind::Steps;
         }));
    if (!running)
        return false;
    // The session's break ("0") ends whatever runs; another only the request of its own
    // transaction (the command's, or that of the block its answer writes): an editor's or an
    // idle query's break leaves the session's command alone.
    const QString tid = KlvCommandLine::parse(decode(raw)).tid;
    if (tid.isEmpty() || tid == u"0" || tid == m_current.tid)
        return true;
    return std::any_of(m_actions.begin(), m_actions.end(),
                       [&](const KlvAction& a) { return a.kind == KlvAction::Kind::Pieces && a.text == tid; });
}

void KlvConnection::breakAnswer(const QByteArray& raw)
{
    // A script that takes the BRQ decides what replaces the rest of the broken answer; its
    // defaultAnswer() is the server's refusal of the broken command, which ends the answer in
    // step: once a block's lines have begun, it carries the block's tid, as they do.
    const QString line = decode(raw);
    m_server.hooks().record(m_id, raw, m_utf8);
    m_breakTid = m_blockTid.isEmpty() ? m_current.tid : m_blockTid;
    // The selection whose block is broken off is read no further, as one its break names.
    for (const KlvAction& a : m_actions) {
        if (a.kind == KlvAction::Kind::Pieces)
            m_session.queries.erase(a.text);
    }
    m_session.queries.erase(KlvCommandLine::parse(line).tid);
    endSuspension();
    m_actions.clear();
    m_answering = Answering::Break;
    queueAnswer(line);
}

void KlvConnection::endSuspension()
{
    if (m_suspended == Suspended::Wait)
        m_server.removeWaiter(this);
    m_suspended = Suspended::No;
    m_timer.stop();
    m_waitAttempt = {};
    m_waitTimeout = {};
}

void KlvConnection::execute(KlvAction& action)
{
    switch (action.kind) {
    case KlvAction::Kind::SendLine:
        sendText(action.text);
        break;
    case KlvAction::Kind::SendRaw:
        write(action.bytes);
        break;
    case KlvAction::Kind::Pieces: {
        // As much as the connection's bound leaves room for, and no more than a turn's piece;
        // a character may take up to three bytes in UTF-8.
        const qint64 room = qMin(PieceBytes, m_server.options().maxUnsentAnswers - m_socket->bytesToWrite());
        const qsizetype chars = qMax<qint64>(1, room / (m_utf8 ? 3 : 1));
        QString lines;
        const bool done = action.produce(chars, lines);
        m_blockTid = action.text;
        sendText(lines);
        if (!done)
            m_actions.push_front(std::move(action));
        break;
    }
    case KlvAction::Kind::Steps:
        // A step goes on until the turn is over; the rest comes in the connection's next turns.
        if (action.step && !action.step(m_turnEnd))
            m_actions.push_front(std::move(action));
        break;
    case KlvAction::Kind::Delay:
        m_suspended = Suspended::Delay;
        m_timer.start(qMax(0, action.ms));
        break;
    case KlvAction::Kind::Close:
        m_actions.clear();
        m_closed = true;
        m_idle.stop();
        recordUnanswered();
        m_socket->disconnectFromHost(); // writes what is pending first
        break;
    case KlvAction::Kind::DefaultAnswer:
        defaultAnswer();
        break;
    case KlvAction::Kind::Call:
        if (action.call)
            action.call();
        break;
    case KlvAction::Kind::Wait:
        if (action.attempt && action.attempt())
            break;
        if (action.ms == 0) {
            if (action.call)
                action.call();
            break;
        }
        m_suspended = Suspended::Wait;
        m_waitAttempt = std::move(action.attempt);
        m_waitTimeout = std::move(action.call);
        m_server.addWaiter(this);
        if (action.ms > 0)
            m_timer.start(action.ms);
        break;
    }
}

void KlvConnection::defaultAnswer()
{
    switch (m_answering) {
    case Answering::Nothing:
        break;
    case Answering::Greeting: {
        KlvAnswer answer = newAnswer(u"0"_s);
        KlvSessionCommands::greeting(answer, m_server.options().versionGreeting);
        runNext(answer.take());
        break;
    }
    case Answering::Break: {
        if (m_current.line.isEmpty())
            break; // the greeting has no command to refuse
        KlvAnswer answer = newAnswer(m_breakTid);
        answer.nak(u"Request \"%1\" broken off by BRQ"_s.arg(m_current.word), KlvMessageNumber::RequestBroken);
        runNext(answer.take());
        break;
    }
    case Answering::Command: {
        if (m_current.line.isEmpty())
            break; // an empty line asks nothing and gets no answer
        KlvCommandContext context(m_server, *this, m_current);
        m_server.commands().dispatch(context);
        runNext(context.answer().take());
        break;
    }
    }
}
