// One answer at a time per connection: batches, the shell command, and the break.
#include "KlvLineClient.h"
#include "KlvServerFixture.h"

using namespace Qt::StringLiterals;

class ServerRequests : public KlvServerFixture
{
protected:
    void SetUp() override
    {
        KlvServerFixture::SetUp();
        ASSERT_TRUE(client.connectTo(port()));
        ASSERT_TRUE(client.logOn());
    }
    KlvLineClient client;
};

TEST_F(ServerRequests, ABatchIsAnsweredLineByLineInOrder)
{
    // The three requests go out in one write, so the server must split them at CRLF and answer
    // each before the next. The NAK for NEVER leaves DATEMODE at SORT, which the SHO answer then
    // shows.
    client.sendRaw("SET|0|DATEMODE|SORT\r\nSET|0|DATEMODE|NEVER\r\nSHO|0|DateMode|0\r\n");
    EXPECT_EQ(client.readAnswer(), QStringList{u"ACK|0"_s});
    EXPECT_EQ(client.readAnswer(), QStringList{u"NAK|0|Value \"NEVER\" not allowed for option DATEMODE|1006|"_s});
    EXPECT_EQ(client.readAnswer(), (QStringList{u"BOD|0|SHO|1"_s, u"D|0|DATEMODE|SORT"_s, u"EOD|0|SHO|1|1"_s}));
}

TEST_F(ServerRequests, ShellCommandsAnswerAnExitCode)
{
    EXPECT_EQ(client.request(u"XSH|0|exit 3|0|0"_s), (QStringList{u"BOD|0|XSH|1"_s, u"D|0|3"_s, u"EOD|0|XSH|1|1"_s}));
    // Only the exit code line is compared here; value(1) is the D line behind BOD.
    EXPECT_EQ(client.request(u"XSH|0|rm -rf /|1|0"_s).value(1), u"D|0|127");
    // With text shown, the command's output comes first as an S line, ahead of the BOD block.
    EXPECT_EQ(client.request(u"XSH|0|echo hello|0|0"_s).mid(0, 3),
              (QStringList{u"S|0|hello|TEXT|0"_s, u"BOD|0|XSH|1"_s, u"D|0|0"_s}));
    ASSERT_EQ(client.request(u"SET|0|SHOWTEXT|0"_s), QStringList{u"ACK|0"_s});
    // After SHOWTEXT is switched off, no S line comes and the answer starts with BOD.
    EXPECT_EQ(client.request(u"XSH|0|echo hello|0|0"_s).value(0), u"BOD|0|XSH|1");
}

TEST_F(ServerRequests, BreakCutsASlowAnswerShortAndTheNextRequestIsServed)
{
    client.sendLine(u"XSH|0|sleep 60000|0|0"_s);
    client.sendLine(u"SHO|0|LANG|0"_s); // waits behind the slow answer
    // Three lines received means the two logon lines and XSH, so the break is sent while the
    // command runs.
    ASSERT_TRUE(server().waitForReceived(3));
    client.sendLine(u"BRQ|0"_s);
    // The BRQ gets no answer of its own; its effect is the NAK that ends the XSH.
    EXPECT_EQ(client.readAnswer(), QStringList{u"NAK|0|Request \"XSH\" broken off by BRQ|1011|"_s});
    EXPECT_EQ(client.readAnswer().value(1), u"D|0|LANG|D");
    // The received log puts BRQ before the SHO that was sent ahead of it. While a request runs,
    // the server takes in breaks but leaves the next request waiting.
    EXPECT_EQ(server().receivedLines().mid(2),
              (QStringList{u"XSH|0|sleep 60000|0|0"_s, u"BRQ|0"_s, u"SHO|0|LANG|0"_s}));
}

TEST_F(ServerRequests, ABreakEndsOnlyTheRequestOfItsTransaction)
{
    // An idle query's break and an editor's leave the session's shell command running; they
    // end what they name (the query's open selection) once it has its answer.
    ASSERT_EQ(client.request(u"EXQ|0|2:1|nummer|5|0||||0|0"_s).value(0), u"BOD|500001|EXQ|260"_s);
    client.sendLine(u"XSH|0|sleep 300|0|0"_s);
    // Four lines received means the logon lines, EXQ and XSH, so both breaks arrive while XSH
    // sleeps.
    ASSERT_TRUE(server().waitForReceived(4));
    client.sendLine(u"BRQ|500001"_s);
    client.sendLine(u"BRQ|101"_s);
    // XSH finishes normally with exit code 0 although two breaks came in meanwhile.
    EXPECT_EQ(client.readAnswer(), (QStringList{u"BOD|0|XSH|1"_s, u"D|0|0"_s, u"EOD|0|XSH|1|1"_s}));
    // Once the selection is ended, GNR on it is answered with 1107 in its fourth field instead of
    // a further block.
    EXPECT_EQ(client.request(u"GNR|500001"_s).value(0).section(u'|', 3, 3), u"1107"_s);
    EXPECT_EQ(server().receivedLines().mid(3, 3),
              (QStringList{u"XSH|0|sleep 300|0|0"_s, u"BRQ|500001"_s, u"BRQ|101"_s}));

    // A request with a transaction of its own is ended by a break of that id or of the
    // session ("0"), not by another's.
    server().setScript([](int, const QString& line, bool, KlvScriptReply& reply) {
        // Only GTS of transaction 101 is held; returning false leaves every other line to the
        // server's usual handling.
        if (!line.startsWith(u"GTS|101|"_s))
            return false;
        // The long delay keeps GTS running until the breaks arrive.
        reply.delay(60000);
        reply.defaultAnswer();
        return true;
    });
    // Both the transaction's own id and the session id cut the GTS short. The BRQ|500001 sent
    // first names another transaction and must leave it running.
    for (const QString& breaking : {u"BRQ|101"_s, u"BRQ|0"_s}) {
        client.sendLine(u"GTS|101|STATE"_s);
        client.sendLine(u"BRQ|500001"_s);
        client.sendLine(breaking);
        EXPECT_EQ(client.readAnswer(), QStringList{u"NAK|101|Request \"GTS\" broken off by BRQ|1011|"_s});
        // After each break the next request is served normally, so the second pass starts clean.
        EXPECT_EQ(client.request(u"SHO|0|LANG|0"_s).value(1), u"D|0|LANG|D");
    }
}

TEST_F(ServerRequests, ABreakWithNothingRunningGetsNoAnswer)
{
    client.sendLine(u"BRQ|0"_s);
    client.sendLine(u"BRQ|17"_s);
    // Neither break gets an answer: the first line read is SHO's BOD.
    EXPECT_EQ(client.request(u"SHO|0|LANG|0"_s).value(0), u"BOD|0|SHO|1");
}

TEST_F(ServerRequests, EveryCommandButTheSessionOnesNeedsALogon)
{
    KlvLineClient stranger;
    ASSERT_TRUE(stranger.connectTo(port()));
    // Reads the greeting so that request() sees only answers.
    stranger.readLine();
    for (const QString& line : {u"SET|0|LANG|E"_s, u"SHO|0|LANG|0"_s, u"TA|0|START"_s,
                                u"LCK|0|STRING|x|EXCLUSIVE|NOWAIT"_s, u"XSH|0|exit 0|0|0"_s}) {
        const QStringList answer = stranger.request(line);
        // A single NAK line, with no block, for each command tried before logon.
        ASSERT_EQ(answer.size(), 1);
        EXPECT_TRUE(answer[0].startsWith(u"NAK|0|Not logged on")) << line.toStdString();
    }
}
