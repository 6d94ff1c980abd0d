// What a program that watches the library's waits on the server learns: every wait that runs
// a loop for the server (the connection, the greeting, a line the peer is slow to take, a
// request's answer) is told when it begins and when it ends, with what it waits for; waits
// nest, each pair in order; a wait whose condition holds already is not told; and a watcher
// may break the session from a timer it starts when a wait begins, which ends a read's wait
// at once.
#include "Common.h"
#include "KLV.h"
#include "KLVQuery.h"
#include "KLVSockComm.h"
#include "KLVWait.h"
#include "KlvPausingRelay.h"
#include "KlvServerFixture.h"
#include "WhenTrue.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

class RecordingWatcher : public KLVWaitWatcher
{
public:
    struct Event
    {
        bool begins;
        KLVWaitSubject subject;
    };

    void waitBegins(const KLVWaitSubject& subject) override
    {
        events.append({true, subject});
        if (onBegin)
            onBegin(subject);
    }
    void waitEnds(const KLVWaitSubject& subject) override { events.append({false, subject}); }

    // "+Answer SHO read" for a wait that begins, "-..." for one that ends; "change" for a
    // request that changes the server. Waits of another connection than on are left out.
    QStringList told(const KLVSockComm* on) const
    {
        static const char* const kinds[] = {"None", "Connect", "Line", "Send", "Answer"};
        QStringList lines;
        for (const Event& event : events) {
            if (event.subject.connection != on)
                continue;
            QString line = (event.begins ? u"+"_s : u"-"_s) + QLatin1StringView(kinds[int(event.subject.kind)]);
            if (!event.subject.command.isEmpty())
                line += u' ' + event.subject.command;
            line += event.subject.changesServer ? u" change"_s : u" read"_s;
            lines.append(line);
        }
        return lines;
    }

    // Every end closes the latest wait still open, with the same subject, and none is left open.
    bool nestsInOrder() const
    {
        QList<KLVWaitSubject> open;
        for (const Event& event : events) {
            if (event.begins) {
                open.append(event.subject);
                continue;
            }
            if (open.isEmpty())
                return false;
            const KLVWaitSubject last = open.takeLast();
            if (last.kind != event.subject.kind || last.connection != event.subject.connection ||
                last.command != event.subject.command || last.changesServer != event.subject.changesServer)
                return false;
        }
        return open.isEmpty();
    }

    QList<Event> events;
    std::function<void(const KLVWaitSubject&)> onBegin;
};

class WaitWatcherTest : public KlvServerFixture
{
protected:
    void SetUp() override
    {
        KlvServerFixture::SetUp();
        Common::InitMessageLanguage(9);
        m_before = KLVWait::SetWatcher(&watcher);
    }
    void TearDown() override
    {
        KLVWait::SetWatcher(m_before);
        server().setScript({});
        KlvServerFixture::TearDown();
    }

    RecordingWatcher watcher;

private:
    KLVWaitWatcher* m_before = nullptr;
};

} // namespace

TEST_F(WaitWatcherTest, TheConnectionAndTheGreetingAreToldWhileTheyAreAwaited)
{
    // A peer of the test's own, which greets only once the greeting is awaited.
    QTcpServer peerServer;
    ASSERT_TRUE(peerServer.listen(QHostAddress::Any, 0));
    std::unique_ptr<QTcpSocket> peer;
    QObject::connect(&peerServer, &QTcpServer::newConnection, [&] { peer.reset(peerServer.nextPendingConnection()); });
    KLVSockComm connection;
    watcher.onBegin = [&](const KLVWaitSubject& subject) {
        if (subject.kind == KLVWaitSubject::Kind::Line)
            QTimer::singleShot(0, [&] { peer->write("S|0|hallo|READY|2797\r\nS|0|noch eine|INFO|1\r\n"); });
    };

    // A name to look up: the connection is awaited whatever the system does.
    ASSERT_TRUE(connection.Connect(u"localhost"_s, peerServer.serverPort())) << connection.getErrText().toStdString();
    ASSERT_TRUE(peer || peerServer.waitForNewConnection(5000));
    EXPECT_EQ(connection.GetLine(5000), u"S|0|hallo|READY|2797"_s);
    // The second line came with the first: taken at once, it is no wait.
    EXPECT_EQ(connection.GetLine(5000), u"S|0|noch eine|INFO|1"_s);
    EXPECT_EQ(watcher.told(&connection),
              (QStringList{u"+Connect read"_s, u"-Connect read"_s, u"+Line read"_s, u"-Line read"_s}));
    EXPECT_TRUE(watcher.nestsInOrder());
}

TEST_F(WaitWatcherTest, ARequestsAnswerAndItsLineThePeerIsSlowToTakeAreToldNestedInOrder)
{
    // The session talks through a relay that stops taking its lines until the watcher learns
    // that the line waits.
    KlvPausingRelay relay(port());
    ASSERT_NE(relay.port(), 0);
    auto session = QSharedPointer<KLV>::create();
    ASSERT_TRUE(session->BeginSession(u"127.0.0.1"_s, relay.port(), u"100"_s, u"secret"_s));
    KLVSockComm* connection = session->Connection();
    const QSharedPointer<KLVQuery> query = session->CreateQuery();
    server().setScript([](int, const QString& line, bool greeting, KlvScriptReply& reply) {
        if (greeting || line.size() < 1024 * 1024)
            return false;
        reply.sendLine(u"NAK|0|Too long|1|"_s);
        return true;
    });
    watcher.events.clear();
    watcher.onBegin = [&relay](const KLVWaitSubject& subject) {
        if (subject.kind == KLVWaitSubject::Kind::Send)
            QTimer::singleShot(0, [&relay] { relay.resume(); });
    };
    const QString longText(8 * 1024 * 1024, u'x');
    relay.pause();
    EXPECT_FALSE(query->StartQuery(u"KUNDEN"_s, u"nr"_s, u"name="_s + longText));
    EXPECT_EQ(query->GetLastError(), u"Too long"_s);
    relay.pause();
    EXPECT_FALSE(session->SetSessionOption(u"CONTEXT"_s, longText));
    EXPECT_EQ(session->GetLastError(), u"Too long"_s);
    EXPECT_EQ(
        watcher.told(connection),
        (QStringList{u"+Answer EXQ read"_s, u"+Send EXQ read"_s, u"-Send EXQ read"_s, u"-Answer EXQ read"_s,
                     u"+Answer SET change"_s, u"+Send SET change"_s, u"-Send SET change"_s, u"-Answer SET change"_s}));

    // A line the system takes at once is no wait of its own; a request that changes the
    // server says so; a request from a handler of another's answer waits inside that wait.
    watcher.events.clear();
    EXPECT_EQ(session->GetMandantID(), u"100"_s);
    QString fromHandler;
    QObject::connect(session.data(), &KLV::StatusMessage, [&](QString&) { fromHandler = session->GetMandantID(); });
    answerOnce(u"TA|0|START"_s, [](KlvScriptReply& reply) {
        reply.sendLine(u"S|0|Transaktion läuft|INFO|1"_s);
        reply.delay(50);
        reply.defaultAnswer();
    });
    EXPECT_TRUE(session->StartTransaction());
    EXPECT_EQ(fromHandler, u"100"_s);
    EXPECT_EQ(watcher.told(connection),
              (QStringList{u"+Answer SHO read"_s, u"-Answer SHO read"_s, u"+Answer TA change"_s, u"+Answer SHO read"_s,
                           u"-Answer SHO read"_s, u"-Answer TA change"_s}));
    EXPECT_TRUE(watcher.nestsInOrder());
}

TEST_F(WaitWatcherTest, AWatcherThatBreaksTheSessionWhenAReadBeginsEndsThatWaitAtOnce)
{
    auto session = QSharedPointer<KLV>::create();
    ASSERT_TRUE(session->BeginSession(u"127.0.0.1"_s, port(), u"100"_s, u"secret"_s));
    KLVSockComm* connection = session->Connection();
    // The server holds the option's value back for a minute; a break ends the wait for it.
    answerOnce(u"SHO|0|LANG"_s, [](KlvScriptReply& reply) {
        reply.delay(60000);
        reply.defaultAnswer();
    });
    server().clearReceived();
    watcher.events.clear();
    // The break goes once the server works on the line (the stand-in takes a break that comes
    // in one read with its command as a line of its own).
    watcher.onBegin = [this, &session](const KLVWaitSubject& subject) {
        if (subject.kind == KLVWaitSubject::Kind::Answer && !subject.changesServer)
            TestEvents::whenTrue([this] { return !server().receivedLines().isEmpty(); },
                                 [&session] { session->Break(); });
    };
    // It ends broken off, not with the value the server holds back.
    EXPECT_EQ(session->GetSessionOption(u"LANG"_s), QString());
    EXPECT_EQ(session->GetLastKLVError()->ApiErrorCode(), 32);
    EXPECT_EQ(watcher.told(connection), (QStringList{u"+Answer SHO read"_s, u"-Answer SHO read"_s}));

    // The server's refusal of the broken read is skipped; the next command has its own answer.
    watcher.onBegin = nullptr;
    EXPECT_EQ(session->GetMandantID(), u"100"_s) << session->GetLastError().toStdString();
    EXPECT_EQ(server().receivedLines(), (QStringList{u"SHO|0|LANG|0"_s, u"BRQ|0"_s, u"SHO|0|MANDNAME|0"_s}));
    EXPECT_TRUE(watcher.nestsInOrder());
}
