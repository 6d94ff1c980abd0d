// A server that stops reading while a long line goes out to it (a long query text): a break
// never waits for that line, the broken call returns at once, the break follows the line
// whole once the server reads again, and a line that never moves gives the connection up at
// the stall limit. The session talks to the stand-in server through a relay that can stop
// taking what the session sends.
#include "Common.h"
#include "KLV.h"
#include "KLVEditor.h"
#include "KLVQuery.h"
#include "KLVSockComm.h"
#include "KlvPausingRelay.h"
#include "KlvServerFixture.h"
#include "WhenTrue.h"

#include <QElapsedTimer>

#include <functional>
#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

class StalledSendTest : public KlvServerFixture
{
protected:
    void SetUp() override
    {
        KlvServerFixture::SetUp();
        Common::InitMessageLanguage(9);
        relay = std::make_unique<KlvPausingRelay>(port());
        ASSERT_NE(relay->port(), 0);
        session = QSharedPointer<KLV>::create();
        ASSERT_TRUE(session->BeginSession(u"127.0.0.1"_s, relay->port(), u"100"_s, u"secret"_s))
            << session->GetLastError().toStdString();
        query = session->CreateQuery();
        // The long lines are answered at once, without the server looking into them.
        server().setScript([](int, const QString& line, bool greeting, KlvScriptReply& reply) {
            if (greeting || line.size() < LongText)
                return false;
            if (line.startsWith(u"EDI|"_s))
                reply.sendLine(u"ACK|88"_s);
            else
                reply.sendLine(u"NAK|0|Selection too long|1|"_s);
            return true;
        });
        server().clearReceived();
    }

    void TearDown() override
    {
        server().setScript({});
        query.reset();
        session.reset();
        relay.reset();
        KlvServerFixture::TearDown();
    }

    // Far more than the system's buffers on both ends hold.
    static constexpr qsizetype LongText = 8 * 1024 * 1024;
    static QString longText() { return QString(LongText, u'x'); }

    KLVSockComm* connection() const { return session->Connection(); }

    // Runs breaker from the event loop once a line waits to go out, and notes how much of it
    // was still waiting when breaker returned.
    void breakWhileStalled(std::function<void()> breaker, qint64& leftAfterBreak)
    {
        leftAfterBreak = -1;
        TestEvents::whenTrue([this] { return connection()->bytesToSend() > 0; },
                             [this, breaker = std::move(breaker), &leftAfterBreak] {
                                 breaker();
                                 leftAfterBreak = connection()->bytesToSend();
                             });
    }

    std::unique_ptr<KlvPausingRelay> relay;
    QSharedPointer<KLV> session;
    QSharedPointer<KLVQuery> query;
};

} // namespace

TEST_F(StalledSendTest, ABreakDuringAStalledQueryTextReturnsAtOnceAndFollowsTheWholeLine)
{
    const QList<std::pair<const char*, std::function<void()>>> breakers = {
        {"the query's Break", [this] { query->Break(); }},
        {"the session's Break", [this] { session->Break(); }},
    };
    for (const auto& [name, breaker] : breakers) {
        SCOPED_TRACE(name);
        server().clearReceived();
        relay->pause();
        qint64 leftAfterBreak = -1;
        breakWhileStalled(breaker, leftAfterBreak);
        EXPECT_FALSE(query->StartQuery(u"KUNDEN"_s, u"nr"_s, u"name="_s + longText()));
        EXPECT_EQ(query->GetLastKLVError()->ApiErrorCode(), 32);
        // Neither the break nor the broken call waited for the line: it is still held back.
        EXPECT_GT(leftAfterBreak, 0);
        EXPECT_GT(connection()->bytesToSend(), 0);
        EXPECT_TRUE(server().receivedLines().isEmpty());

        // Once the server reads again, the line arrives whole and the break behind it; the
        // answer to the broken line is skipped, and the next command has its own.
        relay->resume();
        EXPECT_EQ(session->GetMandantID(), u"100"_s) << session->GetLastError().toStdString();
        const QStringList lines = server().receivedLines();
        ASSERT_EQ(lines.size(), 3);
        EXPECT_TRUE(lines[0].startsWith(u"EXQ|0|"_s));
        EXPECT_TRUE(lines[0].contains(u"name="_s + longText() + u'|'));
        EXPECT_EQ(lines[1], u"BRQ|0"_s);
        EXPECT_EQ(lines[2], u"SHO|0|MANDNAME|0"_s);
        EXPECT_TRUE(session->IsConnected());
    }
}

TEST_F(StalledSendTest, AChangeBrokenOffWhileItsLineStallsGoesOnWaitingForItsAnswer)
{
    // The editor's command changes the server: its break returns at once all the same, and
    // the command waits for the answer, which only the server can give once it has the line.
    const QSharedPointer<KLVEditor> editor = session->CreateEditor();
    relay->pause();
    qint64 leftAfterBreak = -1;
    breakWhileStalled(
        [&] {
            editor->Break();
            EXPECT_TRUE(connection()->awaitsAnswerAfterBreak());
            relay->resume();
        },
        leftAfterBreak);
    EXPECT_TRUE(editor->BeginEditCmd(u"IMPORT"_s, longText())) << editor->GetLastError().toStdString();
    EXPECT_GT(leftAfterBreak, 0);
    // The server's answer decided: the transaction it opened is the editor's.
    EXPECT_EQ(editor->EditTID(), u"88"_s);
    EXPECT_EQ(session->GetMandantID(), u"100"_s) << session->GetLastError().toStdString();
    const QStringList lines = server().receivedLines();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith(u"EDI|0|DO|IMPORT|"_s));
    EXPECT_TRUE(lines[0].contains(longText()));
    EXPECT_EQ(lines[1], u"BRQ|0"_s);
    EXPECT_EQ(lines[2], u"SHO|0|MANDNAME|0"_s);
}

TEST_F(StalledSendTest, ARequestWhoseLineNeverMovesFailsAsNotSentAndTheNextAsALostConnection)
{
    connection()->setSendStallTimeout(300);
    relay->pause();
    EXPECT_FALSE(query->StartQuery(u"KUNDEN"_s, u"nr"_s, u"name="_s + longText()));
    // The server never had the whole line, so it cannot have run it.
    EXPECT_EQ(query->GetLastKLVError()->ApiErrorCode(), 18);
    EXPECT_EQ(query->GetLastError(), Common::GetErrorText(18));
    EXPECT_FALSE(session->IsConnected());
    EXPECT_EQ(session->GetMandantID(), QString());
    EXPECT_EQ(session->GetLastKLVError()->ApiErrorCode(), 5);
}

TEST_F(StalledSendTest, ALineThatNeverMovesGivesTheConnectionUpAtTheDefaultStallLimit)
{
    // The rest of the broken answer would be awaited longer: here only the stall limit ends it.
    connection()->setBreakDrainTimeout(600000);
    relay->pause();
    qint64 leftAfterBreak = -1;
    breakWhileStalled([this] { query->Break(); }, leftAfterBreak);
    QElapsedTimer sinceTheLineWasHandedOver;
    sinceTheLineWasHandedOver.start();
    EXPECT_FALSE(query->StartQuery(u"KUNDEN"_s, u"nr"_s, u"name="_s + longText()));
    EXPECT_EQ(query->GetLastKLVError()->ApiErrorCode(), 32);
    EXPECT_GT(leftAfterBreak, 0);

    // The next command waits behind the line that does not move, until the connection is
    // given up: not before the documented 30 s without progress, and then it fails as on a
    // lost connection.
    EXPECT_EQ(session->GetMandantID(), QString());
    EXPECT_GE(sinceTheLineWasHandedOver.elapsed(), 30000);
    EXPECT_EQ(session->GetLastKLVError()->ApiErrorCode(), 5);
    EXPECT_EQ(session->GetLastError(), Common::GetErrorText(5));
    EXPECT_FALSE(session->IsConnected());
    EXPECT_TRUE(server().receivedLines().isEmpty());
}
