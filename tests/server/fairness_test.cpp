// The stand-in server beside clients that behave badly: one answer of any size that is never
// read, two hundred clients that send queries and read nothing, lines sent far ahead of their
// answers, many lines that never end, and more connections than the process has descriptors.
// A client that behaves is answered within a second throughout (and one that had not read
// until then, once it reads), and the server's memory, measured from its own process, stays
// within a stated bound.
//
// The server runs in a child process (this program again, running only the test at hand), so
// that its memory and its descriptor limit are its own.
#include "KlvFloodClient.h"
#include "fairness_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

using namespace Fairness;

TEST(ServerFairness, OneHugeAnswerNeverReadIsMadeOnlyAsFarAsItsBoundAndHoldsUpNoOne)
{
    if (servedAsChild())
        return;
    ServerChild server;
    ASSERT_TRUE(server.start({}));
    Probe probe;
    ASSERT_TRUE(probe.logOn(server.port()));

    // 20,000 times customer 1 with its whole 45,000-character text, in one block: close to a
    // gigabyte as one answer.
    KlvFloodClient attacker;
    ASSERT_TRUE(attacker.connectTo(server.port()));
    attacker.queue(KlvFloodClient::logOnLines() + "SET|0|FTMODE|EXT\r\nRDP|0|" +
                   QByteArray("(1,1,1);").repeated(20000) + "||0|2000000000|0\r\n");
    while (!attacker.push())
        QThread::msleep(1);

    EXPECT_TRUE(probe.askFor(600)) << probe.failure();
    // Made only as far as the connection's bound (4 MiB) and a record: what the system's
    // buffers hold besides is not the server's.
    const long grownKib = server.peakKib() - server.baseKib();
    EXPECT_LT(grownKib, 24 * 1024) << "peak " << server.peakKib() << " KiB";

    // What was made is the answer as it begins, whole lines in order.
    QThread::msleep(100);
    const QByteArray received = attacker.received();
    ASSERT_TRUE(received.startsWith(
        "S|0|KLV server 3.31 ready|VERSION|2797\r\nACK|0\r\nACK|0\r\nACK|0\r\nBOD|0|RDP|20000\r\nD|0|"))
        << received.left(100).data();
    // Gone, it leaves nothing running behind.
    attacker.shutDown();
    QThread::msleep(100);
    const qint64 before = cpuMs(server.pid());
    QThread::msleep(300);
    EXPECT_LT(cpuMs(server.pid()) - before, 100) << "the server is still busy";
    EXPECT_TRUE(probe.askFor(100)) << probe.failure();
}

TEST(ServerFairness, TwoHundredClientsThatSendQueriesAndReadNothingHoldUpNoOneAndLittleMemory)
{
    if (servedAsChild())
        return;
    constexpr int Clients = 200;
    KlvServerOptions options;
    options.maxHeldTotal = 16 * MiB;
    ServerChild server;
    ASSERT_TRUE(server.start(options));
    Probe probe;
    ASSERT_TRUE(probe.logOn(server.port()));

    // Each asks 50 times for customer 1 ten times over (half a megabyte an answer), then sends
    // 800 KB of long lines behind: 4.5 GB of answers and 160 MB of lines in all.
    const QByteArray query = "RDP|0|" + QByteArray("(1,1,1);").repeated(10) + "|bemerk|0|200|0\r\n";
    const QByteArray padding = "SET|0|CONTEXT|" + QByteArray(2000, 'p') + "\r\n";
    std::vector<std::unique_ptr<KlvFloodClient>> floods;
    for (int i = 0; i < Clients; ++i) {
        floods.push_back(std::make_unique<KlvFloodClient>());
        ASSERT_TRUE(floods.back()->connectTo(server.port())) << i;
        floods.back()->queue(KlvFloodClient::logOnLines() + "SET|0|FTMODE|EXT\r\n" + query.repeated(50) +
                             padding.repeated(400));
    }
    {
        KlvFloodPusher pusher(floods);
        EXPECT_TRUE(probe.askFor(1000)) << probe.failure();
    }
    // The total (16 MiB) and, for each, a piece of an answer, a record, and what is read ahead.
    const long grownKib = server.peakKib() - server.baseKib();
    EXPECT_LT(grownKib, 64 * 1024) << "peak " << server.peakKib() << " KiB";
    EXPECT_LT(server.peakKib(), 400 * 1024);

    // Once one reads, its answers come in order.
    const QByteArray received = floods.front()->received();
    EXPECT_TRUE(received.startsWith(
        "S|0|KLV server 3.31 ready|VERSION|2797\r\nACK|0\r\nACK|0\r\nACK|0\r\nBOD|0|RDP|10\r\nD|0|"))
        << received.left(100).data();
}

TEST(ServerFairness, AClientThatHasReadEverythingIsAnsweredWhateverTheOthersHold)
{
    if (servedAsChild())
        return;
    constexpr int Clients = 64;
    constexpr int Queries = 20;
    KlvServerOptions options;
    options.generatedRows = 2000;
    options.maxUnsentAnswers = MiB;
    options.maxHeldTotal = 2 * MiB;
    ServerChild server;
    ASSERT_TRUE(server.start(options));
    Probe probe;
    ASSERT_TRUE(probe.logOn(server.port()));

    // Each asks twenty times for the 2,000 generated records (150 KB an answer) and reads
    // nothing: each could hold its own bound, together thirty-two times the total.
    const QByteArray query = "EXQ|0|90:1||2000|0||||0|0\r\n";
    std::vector<std::unique_ptr<KlvFloodClient>> floods;
    for (int i = 0; i < Clients; ++i) {
        floods.push_back(std::make_unique<KlvFloodClient>());
        ASSERT_TRUE(floods.back()->connectTo(server.port())) << i;
        floods.back()->queue(KlvFloodClient::logOnLines() + query.repeated(Queries));
    }
    {
        KlvFloodPusher pusher(floods);
        EXPECT_TRUE(probe.askFor(300)) << probe.failure();
        EXPECT_TRUE(waitUntilQuiet(server.pid(), 60000));
    }
    // The total, and for each a piece and what it reads ahead: not each one's own bound.
    const long grownKib = server.peakKib() - server.baseKib();
    EXPECT_LT(grownKib, 32 * 1024) << "peak " << server.peakKib() << " KiB";

    // A client that reads is answered in full: an answer of several lines, and two asked in
    // one write.
    KlvLineClient fresh;
    ASSERT_TRUE(fresh.connectTo(server.port(), AnsweredWithinMs));
    ASSERT_TRUE(fresh.logOn(u"100"_s, u"admin"_s, u"secret"_s, AnsweredWithinMs));
    EXPECT_EQ(fresh.request(u"SHO|0|LANG|0"_s, AnsweredWithinMs),
              (QStringList{u"BOD|0|SHO|1"_s, u"D|0|LANG|D"_s, u"EOD|0|SHO|1|1"_s}));
    fresh.sendRaw("SHO|0|LANG|0\r\nSHO|0|MANDNAME|0\r\n");
    EXPECT_EQ(fresh.readAnswer(AnsweredWithinMs).value(1), u"D|0|LANG|D"_s);
    EXPECT_EQ(fresh.readAnswer(AnsweredWithinMs).value(1), u"D|0|MANDNAME|100"_s);

    // One that did not read begins to: every answer comes, whole and in order, while the
    // others still hold the total.
    KlvFloodClient& reader = *floods.front();
    QElapsedTimer timer;
    timer.start();
    QByteArray received = reader.received();
    while (received.count("EOD|0|EXQ|2000|1\r\n") < Queries && timer.elapsed() < 60000) {
        QThread::msleep(5);
        received = reader.received();
    }
    EXPECT_EQ(received.count("EOD|0|EXQ|2000|1\r\n"), Queries);
    EXPECT_EQ(received.count("\r\nD|0|"), Queries * 2000);
    EXPECT_TRUE(received.endsWith("D|0|2000|M0002000|Messwert 2000|Berlin|13.12.2005|8380,00|0|1|A|10081\r\n"
                                  "EOD|0|EXQ|2000|1\r\n"))
        << received.right(200).data();
    EXPECT_TRUE(probe.askFor(100)) << probe.failure();
}

TEST(ServerFairness, LinesSentFarAheadOfTheirAnswersAreHeldToTheirBound)
{
    if (servedAsChild())
        return;
    constexpr int Lines = 40000;
    KlvServerOptions options;
    options.maxUnsentAnswers = MiB;
    options.maxHeldTotal = 48 * MiB;
    ServerChild server;
    ASSERT_TRUE(server.start(options));
    Probe probe;
    ASSERT_TRUE(probe.logOn(server.port()));

    // Behind an answer that takes two seconds, 40 MB of lines, and nothing read: what waits
    // beyond the connection's bound stays in the system's buffers, where TCP holds the client.
    // Beside it 16 million empty lines, which are counted by what keeping them costs.
    std::vector<std::unique_ptr<KlvFloodClient>> floods;
    for (int i = 0; i < 2; ++i) {
        floods.push_back(std::make_unique<KlvFloodClient>());
        ASSERT_TRUE(floods.back()->connectTo(server.port()));
        floods.back()->queue(KlvFloodClient::logOnLines() + "XSH|0|sleep 2000|0|0\r\n");
    }
    KlvFloodClient& flood = *floods.front();
    flood.queue(QByteArray("SET|0|CONTEXT|" + QByteArray(1000, 'c') + "\r\n").repeated(Lines));
    floods.back()->queue(QByteArray(16 * MiB, '\n'));
    {
        KlvFloodPusher pusher(floods);
        EXPECT_TRUE(probe.askFor(1200)) << probe.failure();
    }
    const long grownKib = server.peakKib() - server.baseKib();
    EXPECT_LT(grownKib, 16 * 1024) << "peak " << server.peakKib() << " KiB";

    // Once the slow answer is done, every line is answered, in order.
    QElapsedTimer timer;
    timer.start();
    QByteArray received;
    while (received.count("ACK|0\r\n") < Lines + 2 && timer.elapsed() < 60000) {
        flood.push();
        QThread::msleep(5);
        received = flood.received();
    }
    EXPECT_EQ(received.count("ACK|0\r\n"), Lines + 2);
    EXPECT_TRUE(received.contains("ACK|0\r\nACK|0\r\nBOD|0|XSH|1\r\nD|0|0\r\nEOD|0|XSH|1|1\r\nACK|0\r\n"));
}

TEST(ServerFairness, LinesThatDoNotEndAreBoundedTogetherAndWaitedForOnlySoLong)
{
    if (servedAsChild())
        return;
    constexpr int Clients = 100;
    KlvServerOptions options;
    options.maxUnfinishedTotal = 8 * MiB;
    options.unfinishedLineTimeoutMs = 500;
    ServerChild server;
    ASSERT_TRUE(server.start(options));
    Probe probe;
    ASSERT_TRUE(probe.logOn(server.port()));

    // A megabyte each without a line end: 100 MB if all were held.
    std::vector<std::unique_ptr<KlvFloodClient>> floods;
    for (int i = 0; i < Clients; ++i) {
        floods.push_back(std::make_unique<KlvFloodClient>());
        ASSERT_TRUE(floods.back()->connectTo(server.port())) << i;
        floods.back()->queue("SET|0|CONTEXT|" + QByteArray(MiB, 'h'));
    }
    {
        KlvFloodPusher pusher(floods);
        EXPECT_TRUE(probe.askFor(300)) << probe.failure();
    }
    const long grownKib = server.peakKib() - server.baseKib();
    EXPECT_LT(grownKib, 48 * 1024) << "peak " << server.peakKib() << " KiB";

    // Those beyond the total were refused saying so; the others, once idle too long.
    int full = 0;
    int idle = 0;
    EXPECT_TRUE(probe.askFor(700, 50)) << probe.failure();
    for (auto& f : floods) {
        const QByteArray answer = f->received();
        if (answer.contains("NAK|0|Unfinished lines of all connections hold more than 8388608 bytes|1017|\r\n"))
            ++full;
        else if (answer.contains("NAK|0|Line left unfinished for more than 500 ms|1018|\r\n"))
            ++idle;
    }
    EXPECT_GT(full, Clients / 2);
    EXPECT_GT(idle, 0);
    EXPECT_EQ(full + idle, Clients);
}

TEST(ServerFairness, OutOfDescriptorsTheServerWaitsQuietlyAndAcceptsAgainWhenOneIsFree)
{
    if (servedAsChild())
        return;
    // It tries again only when a connection ends: what it keeps free it keeps from the moment
    // it stops accepting.
    KlvServerOptions options;
    options.acceptRetryMs = 600000;
    ServerChild server;
    ASSERT_TRUE(server.start(options, 64));
    Probe probe;
    ASSERT_TRUE(probe.logOn(server.port()));

    // More connections than the server has descriptors: the system takes them, the server
    // cannot yet. (In two goes, so that the system's queue of connections waiting to be
    // taken never overflows: it would make a client try again a second later.)
    std::vector<std::unique_ptr<KlvFloodClient>> floods;
    for (int i = 0; i < 80; ++i) {
        floods.push_back(std::make_unique<KlvFloodClient>());
        ASSERT_TRUE(floods.back()->connectTo(server.port(), false)) << i;
        if (i == 39)
            QThread::msleep(100);
    }
    QThread::msleep(100);
    const qint64 before = cpuMs(server.pid());
    QThread::msleep(300);
    EXPECT_LT(cpuMs(server.pid()) - before, 100) << "the server spins";
    // The process keeps descriptors free for itself.
    const auto fds = std::filesystem::path("/proc") / std::to_string(server.pid()) / "fd";
    EXPECT_LE(std::distance(std::filesystem::directory_iterator(fds), {}), 64 - 4);
    EXPECT_TRUE(probe.askFor(300)) << probe.failure();

    // As connections go, those waiting are taken up and greeted.
    floods.erase(floods.begin(), floods.begin() + 40);
    QElapsedTimer timer;
    timer.start();
    int greeted = 0;
    while (greeted < 40 && timer.elapsed() < 5000) {
        QThread::msleep(20);
        greeted = int(std::count_if(floods.begin(), floods.end(),
                                    [](auto& f) { return f->received().startsWith("S|0|KLV server"); }));
    }
    EXPECT_EQ(greeted, 40);
    EXPECT_TRUE(probe.askFor(100)) << probe.failure();
}
