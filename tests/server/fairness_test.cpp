// The stand-in server beside clients that behave badly: one answer of any size that is never
// read, two hundred clients that send queries and read nothing, many lines that never end,
// and more connections than the process has descriptors. A client that behaves is answered
// within a second throughout, and the server's memory, measured from its own process, stays
// within a stated bound.
//
// The server runs in a child process (this program again, running only the test at hand), so
// that its memory and its descriptor limit are its own.
#include "ChildRun.h"
#include "KlvFloodClient.h"
#include "KlvLineClient.h"
#include "KlvServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool Sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool Sanitized = true;
#else
constexpr bool Sanitized = false;
#endif
#else
constexpr bool Sanitized = false;
#endif

// What a client that behaves may wait for an answer: a second (more under the sanitizers,
// which make everything several times slower).
constexpr int AnsweredWithinMs = Sanitized ? 3000 : 1000;
constexpr char ServeVariable[] = "KLV_FAIRNESS_SERVE";
constexpr int MiB = 1024 * 1024;

// Options of the child's server, as "name=value,..." in the child's environment.
QString optionsText(const KlvServerOptions& o)
{
    return u"rows=%1,held=%2,unsent=%3,unfinished=%4,idle=%5"_s.arg(o.generatedRows)
        .arg(o.maxHeldTotal)
        .arg(o.maxUnsentAnswers)
        .arg(o.maxUnfinishedTotal)
        .arg(o.unfinishedLineTimeoutMs);
}

KlvServerOptions parseOptions(const QString& text)
{
    KlvServerOptions o;
    o.recordReceived = false;
    for (const QString& item : text.split(u',', Qt::SkipEmptyParts)) {
        const QString name = item.section(u'=', 0, 0);
        const qint64 value = item.section(u'=', 1).toLongLong();
        if (name == u"rows")
            o.generatedRows = int(value);
        else if (name == u"held")
            o.maxHeldTotal = value;
        else if (name == u"unsent")
            o.maxUnsentAnswers = value;
        else if (name == u"unfinished")
            o.maxUnfinishedTotal = value;
        else if (name == u"idle")
            o.unfinishedLineTimeoutMs = int(value);
    }
    return o;
}

// In the child: serves until the parent closes the standard input. True when this is the
// child (the test body then ends).
bool servedAsChild()
{
    if (!qEnvironmentVariableIsSet(ServeVariable))
        return false;
    KlvServer server(parseOptions(qEnvironmentVariable(ServeVariable)));
    if (!server.start()) {
        std::fprintf(stderr, "server: %s\n", qPrintable(server.errorString()));
        return true;
    }
    std::printf("\nserving on %u\n", unsigned(server.port()));
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    return true;
}

// The value of a line of /proc/<pid>/status in KiB ("VmHWM", "VmRSS").
long statusKib(qint64 pid, const char* key)
{
    QFile file(u"/proc/%1/status"_s.arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(line.indexOf(':') + 1).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// Processor time the process used, in milliseconds.
qint64 cpuMs(qint64 pid)
{
    QFile file(u"/proc/%1/stat"_s.arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = file.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    const long tick = sysconf(_SC_CLK_TCK);
    return (fields.value(11).toLongLong() + fields.value(12).toLongLong()) * 1000 / tick;
}

// The server in a child process of its own.
class ServerChild
{
public:
    ~ServerChild()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    // fileLimit > 0: the child's descriptor limit.
    bool start(const KlvServerOptions& options, int fileLimit = 0)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(ServeVariable), optionsText(options));
        // Freed memory leaves the sanitizers' quarantine soon, so that what they keep back is
        // not counted as the server's.
        if (env.contains(u"ASAN_OPTIONS"_s))
            env.insert(u"ASAN_OPTIONS"_s, env.value(u"ASAN_OPTIONS"_s) + u":quarantine_size_mb=1"_s);
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (fileLimit > 0) {
            m_process.setChildProcessModifier([fileLimit] {
                const rlimit limit{rlim_t(fileLimit), rlim_t(fileLimit)};
                setrlimit(RLIMIT_NOFILE, &limit);
            });
        }
        m_process.start(QCoreApplication::applicationFilePath(), ChildRun::currentGoogleTest());
        if (!m_process.waitForStarted())
            return false;
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 20000) {
            while (m_process.canReadLine()) {
                const QByteArray line = m_process.readLine().trimmed();
                if (line.startsWith("serving on ")) {
                    m_port = quint16(line.mid(11).toUInt());
                    m_baseKib = statusKib(pid(), "VmRSS");
                    return m_port != 0;
                }
            }
            if (!m_process.waitForReadyRead(1000) && m_process.state() != QProcess::Running)
                return false;
        }
        return false;
    }
    quint16 port() const { return m_port; }
    qint64 pid() const { return m_process.processId(); }
    // The most memory the server held since it started, and what it held once it served.
    long peakKib() const { return statusKib(pid(), "VmHWM"); }
    long baseKib() const { return m_baseKib; }

private:
    QProcess m_process;
    quint16 m_port = 0;
    long m_baseKib = 0;
};

// A client that behaves: it logs on and asks, now and then, for as long as the test goes on;
// every answer must come within the bound. The slowest is told.
class Probe
{
public:
    bool logOn(quint16 port)
    {
        return m_client.connectTo(port, AnsweredWithinMs) &&
               m_client.logOn(u"100"_s, u"admin"_s, u"secret"_s, AnsweredWithinMs);
    }
    // Asks every interval for ms; false at the first answer late or wrong.
    bool askFor(int ms, int intervalMs = 20)
    {
        QElapsedTimer total;
        total.start();
        do {
            QElapsedTimer one;
            one.start();
            const QStringList answer =
                m_client.request(u"EXQ|0|1:1,nummer=10007|nummer,name|200|0||||0|0"_s, AnsweredWithinMs + 1000);
            m_slowestMs = qMax(m_slowestMs, one.elapsed());
            if (answer.value(1) != u"D|0|10007|Schmidt KG"_s || one.elapsed() > AnsweredWithinMs) {
                m_failure = answer.join(u" / "_s);
                return false;
            }
            ++m_answers;
            QThread::msleep(intervalMs);
        } while (total.elapsed() < ms);
        return true;
    }
    qint64 slowestMs() const { return m_slowestMs; }
    int answers() const { return m_answers; }
    std::string failure() const { return m_failure.toStdString(); }

private:
    KlvLineClient m_client;
    qint64 m_slowestMs = 0;
    int m_answers = 0;
    QString m_failure;
};

} // namespace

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
    ServerChild server;
    ASSERT_TRUE(server.start({}, 64));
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
