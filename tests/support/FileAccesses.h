#pragma once

#include <QByteArray>
#include <QString>

// Counts how often one file is read and written, as the system tells it (inotify on its
// folder): a read is an open for reading that was closed again, a write an open for writing
// closed again or another file renamed to the file's name. What a program does to other files
// (its lock, a temporary file) is not counted.
class FileAccesses
{
public:
    explicit FileAccesses(const QString& path);
    ~FileAccesses();
    FileAccesses(const FileAccesses&) = delete;
    FileAccesses& operator=(const FileAccesses&) = delete;

    // False when the system would not watch the folder.
    bool watching() const { return m_watch >= 0; }

    struct Counts
    {
        int reads = 0;
        int writes = 0;
    };
    // What happened since the last call (or since the counter was made).
    Counts take();

private:
    int m_fd = -1;
    int m_watch = -1;
    QByteArray m_name;
};
