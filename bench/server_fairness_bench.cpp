// How long a client that behaves waits for its answer while others do not read. A probe
// client asks for one customer (an EXQ that finds one record) again and again, every 10 ms:
// - alone, the anchor: what an answer costs with nothing else going on;
// - beside --clients clients (200) that log on, send 50 reads of customer 1 ten times over
//   (half a megabyte an answer) and 800 KB of lines behind them, and read nothing;
// - beside one client that asks, in one line, for customer 1 with its whole 45,000-character
//   text 20,000 times over in one block (nearly a gigabyte) and reads nothing.
// The server runs in a thread of this process with its usual bounds, as in the tests; the
// clients that do not read are kept writing by a thread of their own. Printed per scenario:
// the median, the 90th percentile and the slowest of --requests answers (100).
//   server_fairness_bench [--requests N] [--clients N]
#include "BenchProcess.h"
#include "KlvFloodClient.h"
#include "KlvLineClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <cstdio>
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
    std::sort(ms.begin(), ms.end());
    result.median = ms[ms.size() / 2];
    result.p90 = ms[ms.size() * 9 / 10];
    result.slowest = ms.back();
    result.ok = true;
    return result;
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
    return ok ? 0 : 1;
}
