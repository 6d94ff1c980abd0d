#pragma once

// What the fuzz targets of the user's files share: a check that stops the run, a folder of
// the target's own (in memory where the system has one, as every save flushes), and a file
// written whole.
#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include <stdlib.h>
#include <unistd.h>

namespace FuzzFiles {

inline void check(bool holds)
{
    if (!holds)
        std::abort();
}

// A new folder named after the target, made once a run.
inline QByteArray makeFolder(const char* target)
{
    QByteArray name =
        (::access("/dev/shm", W_OK) == 0 ? QByteArray("/dev/shm/") : QByteArray("/tmp/")) + target + ".XXXXXX";
    check(::mkdtemp(name.data()) != nullptr);
    return name;
}

inline bool writeFile(const QString& path, QByteArrayView bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes.data(), bytes.size()) == bytes.size();
}

// A run's input: its first byte picks what the run changes, the rest is the file.
struct Input
{
    int pick = 0;
    QByteArrayView bytes;
};

inline Input split(const uint8_t* data, size_t size)
{
    return {data[0], QByteArrayView(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1))};
}

// The entry (section or group, and key) a run sets: one of the file's own where the pick is
// odd and the file has any, else the new one given.
inline std::pair<QString, QString> pickEntry(const QList<std::pair<QString, QString>>& entries, int pick,
                                             std::pair<QString, QString> fresh)
{
    if (!entries.isEmpty() && (pick & 1))
        return entries[(pick >> 1) % entries.size()];
    return fresh;
}

} // namespace FuzzFiles
