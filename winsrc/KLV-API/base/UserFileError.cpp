/*
 * Builds UserFileError values and words them. System() keeps an error number and Of() keeps a kind
 * with a detail. text() picks the wording by kind, adding the detail for OtherOwner, Refused and
 * FolderNotWritable, and the system's text for System.
 */
#include "UserFileError.h"

#include <cstring>

using namespace Qt::StringLiterals;

UserFileError UserFileError::System(int errorNumber)
{
    UserFileError error;
    error.m_kind = Kind::System;
    error.m_errorNumber = errorNumber;
    return error;
}

UserFileError UserFileError::Of(Kind kind, const QString& detail)
{
    UserFileError error;
    error.m_kind = kind;
    error.m_detail = detail;
    return error;
}

QString UserFileError::text() const
{
    switch (m_kind) {
    case Kind::None:
        return QString();
    case Kind::System:
        return SystemText(m_errorNumber);
    case Kind::NotRegular:
        return u"Not a regular file"_s;
    case Kind::ReadOnly:
        return u"The file is read-only"_s;
    case Kind::OtherOwner:
        return u"The file belongs to the user "_s + m_detail;
    case Kind::Busy:
        return u"Another program is changing the file: please try again in a moment."_s;
    case Kind::Refused:
        return m_detail;
    case Kind::FolderNotWritable:
        return u"The folder "_s + m_detail + u" is not writable"_s;
    }
    // Reached only when m_kind holds a value outside the listed kinds.
    return QString();
}

QString UserFileError::SystemText(int errorNumber)
{
    // strerror() gives its text in the local 8-bit encoding, which fromLocal8Bit turns into a
    // QString.
    return QString::fromLocal8Bit(std::strerror(errorNumber));
}
