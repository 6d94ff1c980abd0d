#pragma once

#include "UserFileError.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// A small file of the user's (saved queries, settings, stored connections) read and replaced
// whole, every failure a UserFileError.
//
// Reading opens without waiting and takes only a regular file: a pipe in the file's place
// would hold the program for ever. Replacing writes the new content into a hidden file beside
// the old one, checks every step up to the disk (each write, the flush to the disk, the
// close), and only then renames it over the old file, so a failure at any step leaves the old
// file exactly as it was.
//
// The file replaced is the one really there: a symbolic link is followed (through every link
// on the way, folders included) and its target gets the new content, so the link stays a link.
// A file this user may not write in place is not replaced behind the user's back: one whose
// permissions do not let this user write it (read-only, or another user's) is refused, and so
// is one the system would not let this user open for writing. A file that is replaced keeps
// its permissions, and its owner and group where the system lets it.
//
// What a new file cannot keep, the file keeps by being written in place: a file with more than
// one name (hard links), one whose owner or group this user cannot give a new file (another
// user's file the user may write), and one in a folder that takes no new file. Before such a
// write the file's content is copied, whole and flushed to the disk, to CopyBeside() (or, where
// its folder takes no new file, to SpareCopy() in the user's own folder); the file is then
// written, flushed, and the copy removed. While a copy is there it holds the file's last whole
// content: Read() reads the copy instead of the file, so a write ended midway (a crash, a
// kill, a power cut) is never read half-written, and the next write puts a whole file back.
// A write that fails midway (a full disk) puts the copy's content back at once. The file is
// held with an exclusive flock() while it is written in place, and readers take a shared one,
// so none reads it while it changes.
class UserFile
{
public:
    enum class ReadStatus { Read, Missing, Failed };
    struct ReadResult
    {
        ReadStatus status = ReadStatus::Missing;
        QByteArray bytes;
        UserFileError error; // why it could not be read (Failed only)
    };

    static ReadResult Read(const QString& path);

    // Replaces the file's content (making the file when there is none); no failure when done.
    static UserFileError Replace(const QString& path, QByteArrayView content);

    // The file that is really written for path: its links followed and its folder's too. A
    // file that is not there yet is named in the real folder it would be made in.
    static QString RealPath(const QString& path);

    // Whether this user may write the existing file at path in place, as its permission bits
    // and owner say (a privileged user counts as the owner, so a read-only mark holds for
    // root as well), and as the system says (a read-only file system, access lists).
    static UserFileError CheckWritable(const QString& path);

    // Where a write in place keeps the file's content until it is done: ".<name>.backup"
    // beside the file, or, where the file's folder takes no new file, a file named after the
    // file and its path in "KLV/backup" of the user's state folder ($XDG_STATE_HOME, else
    // ~/.local/state). realPath is the file really written (RealPath).
    static QString CopyBeside(const QString& realPath);
    static QString SpareCopy(const QString& realPath);

    // What tells one state of the file at path from another (its inode, size and times, and
    // those of a copy of it): equal states hold equal content. Empty when the file is not
    // there.
    static QByteArray State(const QString& path);

    // How long a reader waits for a writer that is copying the file before writing it in
    // place, and a writer in place for readers that are reading it.
    static constexpr int FileLockWaitMs = 2000;
};
