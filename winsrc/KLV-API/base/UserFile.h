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
};
