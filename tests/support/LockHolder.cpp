/*
 * A forked child takes the lock with QLockFile, reports through one pipe whether it got it, and
 * then waits on a second pipe until the parent closes its end. The constructor waits up to 10 s
 * for that report. release closes the pipe and reaps the child; a second call does nothing.
 */
#include "LockHolder.h"

#include "IniFile.h"

#include <QLockFile>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

LockHolder::LockHolder(const QString& path)
{
    int ready[2];
    int release[2];
    if (::pipe(ready) != 0)
        return;
    if (::pipe(release) != 0) {
        ::close(ready[0]);
        ::close(ready[1]);
        return;
    }
    const QString lockName = IniFile::LockFileName(path);
    m_child = ::fork();
    if (m_child == 0) {
        ::close(ready[0]);
        ::close(release[1]);
        QLockFile lock(lockName);
        // tryLock(0) returns at once, and 'L' or 'F' tells the parent which way it went.
        const char taken = lock.tryLock(0) ? 'L' : 'F';
        if (::write(ready[1], &taken, 1) != 1)
            ::_exit(2);
        // Until released, or the test ends (the pipe closes), or a minute passes.
        pollfd wait = {release[0], POLLIN, 0};
        ::poll(&wait, 1, 60000);
        // poll returns when the parent's end closes as well as after a minute; the lock is given
        // back in either case.
        lock.unlock();
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    m_release = release[1];
    if (m_child > 0) {
        char taken = 0;
        pollfd wait = {ready[0], POLLIN, 0};
        // No answer within 10 s, a failed read or 'F' each leave m_holding false; the child is
        // still reaped in release.
        m_holding = ::poll(&wait, 1, 10000) == 1 && ::read(ready[0], &taken, 1) == 1 && taken == 'L';
    }
    ::close(ready[0]);
}

LockHolder::~LockHolder()
{
    release();
}

void LockHolder::release()
{
    if (m_release >= 0) {
        ::close(m_release);
        m_release = -1;
    }
    if (m_child > 0) {
        int status = 0;
        ::waitpid(m_child, &status, 0);
        m_child = -1;
    }
    m_holding = false;
}
