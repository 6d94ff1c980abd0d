// The stand-in server beside clients whose work is large: a search over a million records,
// and selections opened and never ended. The search goes on in steps while a client that
// asks for little is answered, and a break ends it; what open selections hold is bounded per
// connection and in all, and the server's memory, measured from its own process, stays within
// that.
#include "KlvFloodClient.h"
#include "fairness_support.h"

#include <gtest/gtest.h>

using namespace Fairness;

namespace {
// The names of the generated table's million records that hold "99999": nineteen of them,
// found in about half a second.
const QByteArray LongSearch = "EXQ|0|90:1,name=*99999*|nummer|200|0||||0|0\r\n";
} // namespace

TEST(ServerWork, ALongSearchGoesOnInStepsWhileOthersAreAnsweredAndABreakEndsIt)
{
    if (servedAsChild())
        return;
    KlvServerOptions options;
    options.generatedRows = 1000000;
    ServerChild server;
    ASSERT_TRUE(server.start(options));
    Probe probe;
    ASSERT_TRUE(probe.logOn(server.port()));

    KlvFloodClient searcher;
    ASSERT_TRUE(searcher.connectTo(server.port()));
    searcher.queue(KlvFloodClient::logOnLines() + LongSearch);
    ASSERT_TRUE(searcher.push());
    QElapsedTimer timer;
    timer.start();
    while (!searcher.received().endsWith("ACK|0\r\nACK|0\r\n") && timer.elapsed() < 10000)
        QThread::msleep(1);

    // The probe is answered again and again before the search's answer comes.
    int answeredBefore = 0;
    while (!searcher.received().contains("EOD|") && timer.elapsed() < 60000) {
        ASSERT_TRUE(probe.askFor(0, 2)) << probe.failure();
        ++answeredBefore;
    }
    EXPECT_GE(answeredBefore, 5);
    const QByteArray answer = searcher.received();
    EXPECT_TRUE(answer.contains("ACK|0\r\nBOD|0|EXQ|19\r\nD|0|99999\r\nD|0|199999\r\n")) << answer.right(200).data();
    EXPECT_TRUE(answer.endsWith("D|0|999999\r\nEOD|0|EXQ|19|1\r\n")) << answer.right(200).data();

    // Broken off, the search ends at once with its refusal, and nothing goes on behind it.
    searcher.queue(LongSearch);
    ASSERT_TRUE(searcher.push());
    ASSERT_TRUE(probe.askFor(50)) << probe.failure();
    searcher.queue("BRQ|0\r\n");
    ASSERT_TRUE(searcher.push());
    while (!searcher.received().endsWith("|1011|\r\n") && timer.elapsed() < 60000)
        QThread::msleep(1);
    EXPECT_TRUE(searcher.received().endsWith("EOD|0|EXQ|19|1\r\nNAK|0|Request \"EXQ\" broken off by BRQ|1011|\r\n"));
    QThread::msleep(100);
    const qint64 before = cpuMs(server.pid());
    QThread::msleep(300);
    EXPECT_LT(cpuMs(server.pid()) - before, 100) << "the search goes on";
    EXPECT_TRUE(probe.askFor(50)) << probe.failure();
}

TEST(ServerWork, OpenSelectionsAreBoundedForEachConnectionAndForAll)
{
    if (servedAsChild())
        return;
    constexpr int Bound = 8 * MiB;
    constexpr int Total = 16 * MiB;
    KlvServerOptions options;
    options.generatedRows = 100000;
    options.maxSelectionBytes = Bound;
    options.maxSelectionTotal = Total;
    ServerChild server;
    ASSERT_TRUE(server.start(options));
    Probe probe;
    ASSERT_TRUE(probe.logOn(server.port()));

    // Each selection keeps the place of its 100,000 records (about 2 MB) while it stays open;
    // its client reads the first block and ends none.
    const QString selection = u"EXQ|0|90:1,nummer>0|nummer|10|0||||0|0"_s;
    const QString perConnection = u"NAK|0|Open selections of this connection would hold more than %1 bytes: "
                                  u"read one to its end or break it off first|1019|"_s.arg(Bound);
    const QString inAll = u"NAK|0|Open selections of all connections would hold more than %1 bytes|1020|"_s.arg(Total);
    auto openUntilRefused = [&](KlvLineClient& client, QStringList* refusal) {
        int opened = 0;
        for (int i = 0; i < 20; ++i) {
            const QStringList answer = client.request(selection, 60000);
            if (!answer.value(0).startsWith(u"BOD|"_s)) {
                *refusal = answer;
                break;
            }
            EXPECT_EQ(answer.size(), 12);
            ++opened;
        }
        return opened;
    };

    KlvLineClient first;
    ASSERT_TRUE(first.connectTo(server.port()));
    ASSERT_TRUE(first.logOn());
    QStringList refusal;
    const int opened = openUntilRefused(first, &refusal);
    EXPECT_GE(opened, 2);
    EXPECT_LE(opened, 4);
    EXPECT_EQ(refusal, QStringList{perConnection});
    // A break gives its room back: the next fits, and no more.
    first.sendLine(u"BRQ|500001"_s);
    EXPECT_EQ(first.request(selection, 60000).value(0), u"BOD|%1|EXQ|100000"_s.arg(500000 + opened + 1));
    EXPECT_EQ(first.request(selection, 60000), QStringList{perConnection});

    // Another may hold as much; a third finds what all hold together full.
    KlvLineClient second;
    ASSERT_TRUE(second.connectTo(server.port()));
    ASSERT_TRUE(second.logOn());
    EXPECT_EQ(openUntilRefused(second, &refusal), opened);
    EXPECT_EQ(refusal, QStringList{perConnection});
    KlvLineClient third;
    ASSERT_TRUE(third.connectTo(server.port()));
    ASSERT_TRUE(third.logOn());
    EXPECT_LT(openUntilRefused(third, &refusal), opened);
    EXPECT_EQ(refusal, QStringList{inAll});

    // A client that asks for little is still answered, and the server has grown by what the
    // selections hold.
    EXPECT_TRUE(probe.askFor(100)) << probe.failure();
    const long grownKib = server.peakKib() - server.baseKib();
    EXPECT_LT(grownKib, 48 * 1024) << "peak " << server.peakKib() << " KiB";

    // The connection that goes gives back what it held, once the server has let it go.
    first.sendLine(u"END|0"_s);
    ASSERT_TRUE(first.waitForClosed());
    QElapsedTimer gone;
    gone.start();
    QStringList answer;
    do {
        QThread::msleep(20);
        answer = third.request(selection, 60000);
    } while (answer == QStringList{inAll} && gone.elapsed() < 10000);
    EXPECT_TRUE(answer.value(0).startsWith(u"BOD|"_s)) << answer.join(u" / "_s).toStdString();
}
