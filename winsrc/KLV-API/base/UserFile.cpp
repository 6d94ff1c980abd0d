#include "UserFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// A descriptor closed when it goes out of scope, unless taken.
class Descriptor
{
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    int take() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

bool writeAll(int fd, QByteArrayView content)
{
    const char* data = content.data();
    qsizetype left = content.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            // A write that takes nothing and names no error: count it as a full disk.
            errno = ENOSPC;
            return false;
        }
        data += n;
        left -= n;
    }
    return true;
}

bool inGroup(gid_t group)
{
    if (group == ::getegid())
        return true;
    const int count = ::getgroups(0, nullptr);
    if (count <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    const int got = ::getgroups(count, groups.data());
    for (int i = 0; i < got; ++i) {
        if (groups[size_t(i)] == group)
            return true;
    }
    return false;
}

QString userName(uid_t uid)
{
    std::vector<char> buffer(16384);
    passwd entry = {};
    passwd* found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(uid);
}

// The file the links of path lead to, followed one by one (a link that leads nowhere still
// names its target); at most 40 links, as the system itself follows.
QString followLinks(const QString& path)
{
    QString current = QFileInfo(path).absoluteFilePath();
    for (int i = 0; i < 40; ++i) {
        const QFileInfo info(current);
        if (!info.isSymLink())
            break;
        current = info.symLinkTarget();
    }
    return current;
}

} // namespace

UserFile::ReadResult UserFile::Read(const QString& path)
{
    ReadResult result;
    const auto fail = [&result](const UserFileError& why) {
        result.status = ReadStatus::Failed;
        result.bytes.clear();
        result.error = why;
        return result;
    };
    if (path.isEmpty())
        return fail(UserFileError::System(ENOENT));
    const QByteArray name = QFile::encodeName(path);
    Descriptor fd(::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT)
            return result; // Missing
        return fail(UserFileError::System(errno));
    }
    struct stat info = {};
    if (::fstat(fd.get(), &info) != 0)
        return fail(UserFileError::System(errno));
    if (!S_ISREG(info.st_mode))
        return fail(UserFileError::Of(UserFileError::Kind::NotRegular));
    result.bytes.reserve(qsizetype(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(UserFileError::System(errno));
        }
        if (n == 0)
            break;
        result.bytes.append(buffer, qsizetype(n));
    }
    result.status = ReadStatus::Read;
    return result;
}

QString UserFile::RealPath(const QString& path)
{
    if (path.isEmpty())
        return path;
    const QString target = followLinks(path);
    const QFileInfo info(target);
    // The folder's own links as well, so that a file reached through a linked folder and
    // through the real one is one file.
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? target : QDir(folder).filePath(info.fileName());
}

UserFileError UserFile::CheckWritable(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info = {};
    if (::stat(name.constData(), &info) != 0)
        return UserFileError::System(errno);
    if (!S_ISREG(info.st_mode))
        return UserFileError::Of(UserFileError::Kind::NotRegular);
    const uid_t me = ::geteuid();
    // The permission bits as the system applies them to an ordinary user; a privileged one
    // may write any file, but a read-only mark stands for it too.
    mode_t bit = S_IWOTH;
    if (me == 0 || info.st_uid == me)
        bit = S_IWUSR;
    else if (inGroup(info.st_gid))
        bit = S_IWGRP;
    if (!(info.st_mode & bit)) {
        if (me == 0 || info.st_uid == me)
            return UserFileError::Of(UserFileError::Kind::ReadOnly);
        return UserFileError::Of(UserFileError::Kind::OtherOwner, userName(info.st_uid));
    }
    // What the bits do not tell: a read-only file system, an access list.
    if (::faccessat(AT_FDCWD, name.constData(), W_OK, AT_EACCESS) != 0)
        return UserFileError::System(errno);
    return UserFileError();
}

UserFileError UserFile::Replace(const QString& path, QByteArrayView content)
{
    if (path.isEmpty())
        return UserFileError::System(ENOENT);
    const QString target = RealPath(path);
    const QByteArray targetName = QFile::encodeName(target);

    struct stat old = {};
    const bool exists = ::stat(targetName.constData(), &old) == 0;
    if (!exists && errno != ENOENT)
        return UserFileError::System(errno);
    if (exists) {
        if (UserFileError refused = CheckWritable(target); refused.failed())
            return refused;
    }

    // Hidden beside the file, so the rename stays within one file system. An old file's
    // content is not seen by others before its permissions are in place; a new file gets the
    // usual ones.
    const QFileInfo targetInfo(target);
    const QString stem =
        targetInfo.absolutePath() + u"/."_s + targetInfo.fileName() + u'.' + QString::number(::getpid()) + u'.';
    QByteArray temporary;
    int created = -1;
    for (int attempt = 0; attempt < 100 && created < 0; ++attempt) {
        temporary = QFile::encodeName(stem + QString::number(QRandomGenerator::global()->generate(), 36) + u".tmp"_s);
        created = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : 0666);
        if (created < 0 && errno != EEXIST)
            return UserFileError::System(errno);
    }
    if (created < 0)
        return UserFileError::System(EEXIST);
    Descriptor fd(created);
    const auto fail = [&temporary](int errorNumber) {
        ::unlink(temporary.constData());
        return UserFileError::System(errorNumber);
    };
    if (!writeAll(fd.get(), content))
        return fail(errno);
    if (exists) {
        // The owner first (a change of owner clears the set-id bits), where the system lets
        // this user keep it; else at least the group, which a member may give.
        if (::fchown(fd.get(), old.st_uid, old.st_gid) != 0 && errno == EPERM &&
            ::fchown(fd.get(), uid_t(-1), old.st_gid) != 0) {
            // Neither: the file becomes this user's, in this user's group.
        }
        if (::fchmod(fd.get(), old.st_mode & 07777) != 0 && errno != EPERM)
            return fail(errno);
    }
    // A disk that fills, a quota or a network share may refuse the data only here.
    if (::fsync(fd.get()) != 0 && errno != EINVAL)
        return fail(errno);
    // (Linux has closed the descriptor even when close reports EINTR.)
    if (::close(fd.take()) != 0 && errno != EINTR)
        return fail(errno);
    if (::rename(temporary.constData(), targetName.constData()) != 0)
        return fail(errno);
    return UserFileError();
}
