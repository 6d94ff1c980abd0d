// How long a client that behaves waits for its answer while others do not read. A probe
// client asks for one customer (an EXQ that finds one record) again and again, every 10 ms:
// - alone, the anchor: what an answer costs with nothing else going on;
// - beside --clients clients (200) that log on, send 50 reads of customer 1 ten times over
//   (half a megabyte an answer) and 800 KB of lines behind them, and read nothing: from the
//   moment they begin, while the server still makes their answers until their buffers are
//   full, and again once it has (its thread idle but for the probe);
// - beside one client that asks, in one line, for customer 1 with its whole 45,000-character
//   text 20,000 times over in one block (nearly a gigabyte) and reads nothing;
// - beside one client that runs a long search, one after another: the names of the generated
//   table's million records that hold "99999" (about half a second alone), reading each answer.
// The server runs in a thread of this process with its usual bounds, as in the tests; the
// clients that do not read are kept writing by a thread of their own. Printed per scenario:
// the median, the 90th percentile and the slowest of --requests answers (100); for the long
// search also its own time, alone and beside the probe.
//   server_fairness_bench [--requests N] [--clients N]
#include "BenchProcess.h"
#include "KlvFloodClient.h"
#include "KlvLineClient.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

struct Latency
{
    double median = 0;
    double p90 = 0;
    double slowest = 0;
    bool ok = false;
};

Latency summary(std::vector<double> ms)
{
    Latency result;
    if (ms.empty())
        return result;
    std::sort(ms.begin(), ms.end());
    result.median = ms[ms.size() / 2];
    result.p90 = ms[ms.size() * 9 / 10];
    result.slowest = ms.back();
    result.ok = true;
    return result;
}

constexpr int GeneratedRows = 1000000;
// The names of the generated records that hold "99999": nineteen of a million.
const QString LongSearch = u"EXQ|0|90:1,name=*99999*|nummer,name|200|0||||0|0"_s;

// One long search and its answer, in milliseconds; a negative time when it failed.
double searchOnce(KlvLineClient& client)
{
    QElapsedTimer timer;
    timer.start();
    const QStringList answer = client.request(LongSearch, 120000);
    if (answer.value(0) != u"BOD|0|EXQ|19"_s || answer.size() != 21) {
        std::fprintf(stderr, "wrong answer to the long search: %s\n", qPrintable(answer.value(0)));
        return -1;
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

// A client in a thread of its own that runs the long search again and again until it goes.
class LongSearches
{
public:
    explicit LongSearches(quint16 port)
        : m_thread([this, port] {
              KlvLineClient client;
              if (!client.connectTo(port, 10000) || !client.logOn(u"100"_s, u"admin"_s, u"secret"_s, 10000)) {
                  m_failed = true;
                  return;
              }
              m_ready = true;
              while (!m_stop) {
                  const double ms = searchOnce(client);
                  if (ms < 0) {
                      m_failed = true;
                      return;
                  }
                  std::lock_guard lock(m_mutex);
                  m_ms.push_back(ms);
              }
          })
    {
        while (!m_ready && !m_failed)
            QThread::msleep(1);
    }
    ~LongSearches() { finish(); }
    // Lets the search under way end and stops: on a slow machine the probe may be done before
    // the first search is.
    void finish()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    bool failed() const { return m_failed; }
    std::vector<double> times()
    {
        std::lock_guard lock(m_mutex);
        return m_ms;
    }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_ready{false};
    std::atomic<bool> m_failed{false};
    std::mutex m_mutex;
    std::vector<double> m_ms;
    std::thread m_thread;
};

// The probe's answers on port, every 10 ms, in milliseconds.
Latency probe(quint16 port, int requests)
{
    Latency result;
    KlvLineClient client;
    if (!client.connectTo(port, 10000) || !client.logOn(u"100"_s, u"admin"_s, u"secret"_s, 10000)) {
        std::fprintf(stderr, "the probe cannot log on\n");
        return result;
    }
    std::vector<double> ms;
    for (int i = 0; i < requests; ++i) {
        QElapsedTimer timer;
        timer.start();
        const QStringList answer = client.request(u"EXQ|0|1:1,nummer=10007|nummer,name|200|0||||0|0"_s, 30000);
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (answer.value(1) != u"D|0|10007|Schmidt KG"_s) {
            std::fprintf(stderr, "wrong answer: %s\n", qPrintable(answer.join(u" / "_s)));
            return result;
        }
        QThread::msleep(10);
    }
    return summary(std::move(ms));
}

// Processor time the server's thread used so far, in clock ticks; -1 when it is not found.
qint64 serverTicks()
{
    const QDir tasks(u"/proc/self/task"_s);
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + u"/comm"_s));
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != "KlvServerThread")
            continue;
        QFile stat(tasks.filePath(task + u"/stat"_s));
        if (!stat.open(QIODevice::ReadOnly))
            return -1;
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        return fields.value(11).toLongLong() + fields.value(12).toLongLong();
    }
    return -1;
}

// Waits (at most 20 s) until the server's thread has used no more than a tick over a fifth of
// a second: the clients that do not read hold full buffers and nothing is left to make.
bool waitUntilServerIdle()
{
    QElapsedTimer timer;
    timer.start();
    qint64 before = serverTicks();
    while (before >= 0 && timer.elapsed() < 20000) {
        QThread::msleep(200);
        const qint64 now = serverTicks();
        if (now - before <= 1)
            return true;
        before = now;
    }
    return false;
}

void print(const char* scenario, const Latency& l, int requests)
{
    std::printf("%-44s median %8.3f ms   p90 %8.3f ms   slowest %8.3f ms   (%d answers)\n", scenario, l.median, l.p90,
                l.slowest, requests);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int requests = qMax(10, BenchProcess::argValue(argc, argv, "--requests", 100));
    const int clients = qMax(1, BenchProcess::argValue(argc, argv, "--clients", 200));
    KlvServerOptions options;
    options.recordReceived = false;
    options.generatedRows = GeneratedRows;
    KlvServer server(options);
    if (!server.start()) {
        std::fprintf(stderr, "server: %s\n", qPrintable(server.errorString()));
        return 1;
    }

    const Latency alone = probe(server.port(), requests);
    print("probe alone (anchor)", alone, requests);

    bool ok = alone.ok;
    {
        const QByteArray query = "RDP|0|" + QByteArray("(1,1,1);").repeated(10) + "|bemerk|0|200|0\r\n";
        const QByteArray padding = "SET|0|CONTEXT|" + QByteArray(2000, 'p') + "\r\n";
        std::vector<std::unique_ptr<KlvFloodClient>> floods;
        for (int i = 0; i < clients; ++i) {
            floods.push_back(std::make_unique<KlvFloodClient>());
            if (!floods.back()->connectTo(server.port())) {
                std::fprintf(stderr, "client %d cannot connect\n", i);
                return 1;
            }
            floods.back()->queue(KlvFloodClient::logOnLines() + "SET|0|FTMODE|EXT\r\n" + query.repeated(50) +
                                 padding.repeated(400));
        }
        KlvFloodPusher pusher(floods);
        const Latency loaded = probe(server.port(), requests);
        print(qPrintable(u"probe beside %1 clients that do not read"_s.arg(clients)), loaded, requests);
        ok = ok && loaded.ok;
        if (!waitUntilServerIdle()) {
            std::fprintf(stderr, "the server does not go idle beside the clients that do not read\n");
            return 1;
        }
        const Latency held = probe(server.port(), requests);
        print("  ... once their buffers are full", held, requests);
        ok = ok && held.ok;
    }
    {
        std::vector<std::unique_ptr<KlvFloodClient>> floods;
        floods.push_back(std::make_unique<KlvFloodClient>());
        if (!floods.back()->connectTo(server.port()))
            return 1;
        floods.back()->queue(KlvFloodClient::logOnLines() + "SET|0|FTMODE|EXT\r\nRDP|0|" +
                             QByteArray("(1,1,1);").repeated(20000) + "||0|2000000000|0\r\n");
        KlvFloodPusher pusher(floods);
        const Latency huge = probe(server.port(), requests);
        print("probe beside one unread answer of 0.9 GB", huge, requests);
        ok = ok && huge.ok;
    }
    {
        KlvLineClient client;
        if (!client.connectTo(server.port(), 10000) || !client.logOn(u"100"_s, u"admin"_s, u"secret"_s, 10000))
            return 1;
        std::vector<double> alone;
        for (int i = 0; i < 3; ++i)
            alone.push_back(searchOnce(client));
        const Latency search = summary(alone);
        ok = ok && search.ok && *std::min_element(alone.begin(), alone.end()) >= 0;
        print("long search alone (anchor)", search, int(alone.size()));

        LongSearches searches(server.port());
        const Latency beside = probe(server.port(), requests);
        print("probe beside one long search after another", beside, requests);
        searches.finish();
        const std::vector<double> times = searches.times();
        const Latency searched = summary(times);
        print("long search beside the probe", searched, int(times.size()));
        ok = ok && beside.ok && searched.ok && !searches.failed();
    }
    return ok ? 0 : 1;
}
