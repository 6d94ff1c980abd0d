// A save of ten keys in a large settings file (44 MB by default: many windows' places, a
// value in Windows-1252 among them), as the viewer saves them after it read its settings at
// its start:
// - together: the ten keys gathered in one save (SettingsStore::Batch), as a dialog's OK or a
//   window's place saves them;
// - each: the same ten keys each a save of its own;
// - anchor: the file's bytes read once and written once (into a new file, flushed, renamed
//   over it), without looking at them: what one read and one write of the file cost at least.
// Each run goes in a child process of its own, with a settings folder of its own, so that the
// peak memory it reports is its own. Without --run the program runs each kind --repeat times
// (3 by default) and prints the medians of the save's time and of the peak memory, and the
// ratios to the anchor.
//   viewer_settings_bench [--mb 44] [--repeat 3]
//   viewer_settings_bench --run together|each|anchor --mb N
#include "AppContext.h"
#include "BenchProcess.h"
#include "SettingsStore.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QString app = u"KLVViewer"_s;

// The settings file of about mb megabytes.
QByteArray largeSettings(int mb)
{
    QByteArray bytes = "; KLV Viewer\r\n[Settings]\r\nLogging=0\r\nNote=Preis 5 \x80\r\n\r\n";
    const qsizetype size = qsizetype(mb) * 1024 * 1024;
    bytes.reserve(size + 200);
    for (int i = 0; bytes.size() < size; ++i) {
        const QByteArray n = QByteArray::number(i);
        bytes += "[Window" + n + "]\r\nWindowLeft=" + n + "\r\nWindowTop=" + n +
                 "\r\nWindowWidth=12000\r\nWindowHeight=9000\r\n\r\n";
    }
    return bytes;
}

bool writeWhole(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// The ten keys: changed keys at the file's beginning and end, new keys in its middle.
void saveTenKeys(int windows)
{
    SettingsStore::SaveSetting(app, u"Settings"_s, u"Logging"_s, u"1"_s);
    SettingsStore::SaveSetting(app, u"Settings"_s, u"QueryAutoSave"_s, u"1"_s);
    for (int i = 1; i <= 8; ++i) {
        const QString section = u"Window"_s + QString::number(windows * i / 9);
        SettingsStore::SaveSetting(app, section, i % 2 ? u"WindowLeft"_s : u"WindowState"_s, u"2"_s);
    }
}

// One run in this process: prints the save's milliseconds and the peak memory in KiB.
int run(const QString& kind, int mb)
{
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
    qputenv("XDG_STATE_HOME", QFile::encodeName(home.path() + u"/state"_s));
    const QString file = home.path() + u"/KLV/"_s + app + u".ini"_s;
    QDir().mkpath(home.path() + u"/KLV"_s);
    int windows = 0;
    {
        const QByteArray bytes = largeSettings(mb);
        windows = int(bytes.count("[Window"));
        if (!writeWhole(file, bytes)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    QElapsedTimer timer;
    if (kind == u"anchor"_s) {
        timer.start();
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly))
            return 1;
        const QByteArray bytes = in.readAll();
        const QString temporary = file + u".tmp"_s;
        QFile out(temporary);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.flush() ||
            ::fsync(out.handle()) != 0)
            return 1;
        out.close();
        if (::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(file).constData()) != 0)
            return 1;
    } else {
        AppContext context;
        // As at the program's start: the settings are read before anything is saved.
        if (SettingsStore::GetSetting(app, u"Settings"_s, u"Note"_s) != u"Preis 5 \u20ac"_s) {
            std::fprintf(stderr, "the settings did not read as written\n");
            return 1;
        }
        timer.start();
        if (kind == u"together"_s) {
            const SettingsStore::Batch save;
            saveTenKeys(windows);
        } else {
            saveTenKeys(windows);
        }
        if (SettingsStore::GetSetting(app, u"Settings"_s, u"QueryAutoSave"_s) != u"1"_s) {
            std::fprintf(stderr, "the keys were not saved\n");
            return 1;
        }
    }
    std::printf("%lld %ld\n", static_cast<long long>(timer.elapsed()), BenchProcess::peakKilobytes());
    return 0;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    const int mb = BenchProcess::argValue(argc, argv, "--mb", 44);
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--run") == 0) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
            QApplication application(argc, argv);
            return run(QString::fromLocal8Bit(argv[i + 1]), mb);
        }
    }
    QCoreApplication application(argc, argv);
    const int repeat = BenchProcess::argValue(argc, argv, "--repeat", 3);
    std::printf("a save of ten keys in a settings file of %d MB, medians of %d runs\n", mb, repeat);
    double anchorMs = 0;
    for (const QString& kind : {u"anchor"_s, u"together"_s, u"each"_s}) {
        std::vector<double> ms;
        std::vector<double> kb;
        for (int r = 0; r < repeat; ++r) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(), {u"--run"_s, kind, u"--mb"_s, QString::number(mb)});
            const QStringList parts = child.waitForFinished(-1) && child.exitCode() == 0
                                          ? QString::fromUtf8(child.readAllStandardOutput()).split(u' ')
                                          : QStringList();
            if (parts.size() < 2) {
                std::fprintf(stderr, "%s: the run failed\n", qPrintable(kind));
                return 1;
            }
            ms.push_back(parts[0].toDouble());
            kb.push_back(parts[1].trimmed().toDouble());
        }
        const double time = median(ms);
        if (kind == u"anchor"_s)
            anchorMs = time;
        std::printf("%-9s %9.0f ms %9.0f MB peak   %6.1f x the anchor\n", qPrintable(kind), time, median(kb) / 1024,
                    anchorMs > 0 ? time / anchorMs : 0.0);
    }
    return 0;
}
