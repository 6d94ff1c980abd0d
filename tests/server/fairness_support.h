#pragma once

// What the tests of the server beside clients that behave badly share: the server in a child
// process (this test program again, running only the test at hand), so that its memory and its
// descriptor limit are its own, the memory and processor time read from /proc, and a probe: a
// client that behaves, timed.
#include "ChildRun.h"
#include "KlvLineClient.h"
#include "KlvServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <ostream>
#include <string>

using namespace Qt::StringLiterals;

// Failures show the texts, not their bytes.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace Fairness {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool Sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool Sanitized = true;
#else
inline constexpr bool Sanitized = false;
#endif
#else
inline constexpr bool Sanitized = false;
#endif

// What a client that behaves may wait for an answer: a second (more under the sanitizers,
// which make everything several times slower).
inline constexpr int AnsweredWithinMs = Sanitized ? 3000 : 1000;
inline constexpr char ServeVariable[] = "KLV_FAIRNESS_SERVE";
inline constexpr int MiB = 1024 * 1024;

// Options of the child's server, as "name=value,..." in the child's environment.
inline QString optionsText(const KlvServerOptions& o)
{
    return u"rows=%1,held=%2,unsent=%3,unfinished=%4,idle=%5,selections=%6,allselections=%7,retry=%8"_s
        .arg(o.generatedRows)
        .arg(o.maxHeldTotal)
        .arg(o.maxUnsentAnswers)
        .arg(o.maxUnfinishedTotal)
        .arg(o.unfinishedLineTimeoutMs)
        .arg(o.maxSelectionBytes)
        .arg(o.maxSelectionTotal)
        .arg(o.acceptRetryMs);
}

inline KlvServerOptions parseOptions(const QString& text)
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
        else if (name == u"selections")
            o.maxSelectionBytes = value;
        else if (name == u"allselections")
            o.maxSelectionTotal = value;
        else if (name == u"retry")
            o.acceptRetryMs = int(value);
    }
    return o;
}

// In the child: serves until the parent closes the standard input. True when this is the
// child (the test body then ends).
inline bool servedAsChild()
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
inline long statusKib(qint64 pid, const char* key)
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
inline qint64 cpuMs(qint64 pid)
{
    QFile file(u"/proc/%1/stat"_s.arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = file.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    const long tick = sysconf(_SC_CLK_TCK);
    return (fields.value(11).toLongLong() + fields.value(12).toLongLong()) * 1000 / tick;
}

// Waits until the process has used no more than a few milliseconds of processor time over a
// fifth of a second (at most limitMs); true once it has.
inline bool waitUntilQuiet(qint64 pid, int limitMs)
{
    QElapsedTimer timer;
    timer.start();
    qint64 before = cpuMs(pid);
    while (timer.elapsed() < limitMs) {
        QThread::msleep(200);
        const qint64 now = cpuMs(pid);
        if (now - before < 20)
            return true;
        before = now;
    }
    return false;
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

} // namespace Fairness
