#pragma once

// What the fuzz targets of the user's files share: a check that stops the run, a folder of
// the target's own (in memory where the system has one, as every save flushes), and a file
// written whole.
#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>

#include <cstdlib>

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

} // namespace FuzzFiles
