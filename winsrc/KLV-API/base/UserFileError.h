#pragma once

#include <QString>

// Why a file of the user's (saved queries, settings, stored connections) could not be read or
// written. It is a value the caller turns into words: text() gives them in English or in the
// system's own words ("No space left on device"); a program with texts of its own may word
// each kind itself.
class UserFileError
{
public:
    enum class Kind {
        None,              // no failure
        System,            // the system refused a step: errorNumber() says why
        NotRegular,        // a pipe, a folder or a device stands in the file's place
        ReadOnly,          // the file's permissions do not let it be written
        OtherOwner,        // the file belongs to another user (detail(): the owner's name) and is not
                           // writable by this one
        Busy,              // another program held the file's lock for longer than a writer waits
        Refused,           // the change could not be made in the file (detail(): why)
        FolderNotWritable, // the file's folder takes no new file (detail(): the folder), and the
                           // file is not there yet, or no copy of it could be kept to write it
                           // in place
    };

    UserFileError() = default;
    static UserFileError System(int errorNumber);
    static UserFileError Of(Kind kind, const QString& detail = QString());

    Kind kind() const { return m_kind; }
    bool failed() const { return m_kind != Kind::None; }
    int errorNumber() const { return m_errorNumber; }
    QString detail() const { return m_detail; }

    // The reason in English, or in the system's words for a System failure.
    QString text() const;

    // The system's text of an error number.
    static QString SystemText(int errorNumber);

private:
    Kind m_kind = Kind::None;
    int m_errorNumber = 0;
    QString m_detail;
};
