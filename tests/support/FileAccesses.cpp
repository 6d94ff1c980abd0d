#include "FileAccesses.h"

#include <QFile>
#include <QFileInfo>

#include <cstring>

#include <sys/inotify.h>
#include <unistd.h>

FileAccesses::FileAccesses(const QString& path) : m_name(QFile::encodeName(QFileInfo(path).fileName()))
{
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0)
        return;
    // The opens are watched as well: without them two reads in a row would be two equal
    // events one after the other, which the system tells as one.
    m_watch = ::inotify_add_watch(m_fd, QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                                  IN_OPEN | IN_CLOSE_NOWRITE | IN_CLOSE_WRITE | IN_MOVED_TO);
}

FileAccesses::~FileAccesses()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

FileAccesses::Counts FileAccesses::take()
{
    Counts counts;
    if (m_watch < 0)
        return counts;
    alignas(inotify_event) char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n <= 0)
            return counts;
        for (ssize_t at = 0; at < n;) {
            inotify_event event;
            std::memcpy(&event, buffer + at, sizeof event);
            const char* name = buffer + at + sizeof event;
            at += ssize_t(sizeof event + event.len);
            if (event.len == 0 || std::strcmp(name, m_name.constData()) != 0)
                continue;
            if (event.mask & IN_CLOSE_NOWRITE)
                ++counts.reads;
            if (event.mask & (IN_CLOSE_WRITE | IN_MOVED_TO))
                ++counts.writes;
        }
    }
}
