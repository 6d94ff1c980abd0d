#pragma once

#include <QString>

#include <sys/types.h>

// Holds the lock of a file of the user's from another process, as another program that saves
// the file at that moment does, until released (or destroyed). The process is a child of the
// test: it takes the lock the INI files are changed under (IniFile::LockFileName) and keeps it.
class LockHolder
{
public:
    explicit LockHolder(const QString& path);
    ~LockHolder();
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    // True once the child holds the lock (false when it could not take it).
    bool holding() const { return m_holding; }
    // Lets the child give the lock back and end; waits for it.
    void release();

private:
    pid_t m_child = -1;
    int m_release = -1; // our end of the pipe the child waits on
    bool m_holding = false;
};
