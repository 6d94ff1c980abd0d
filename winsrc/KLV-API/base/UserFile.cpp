#include "UserFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <optional>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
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

// Writes content whole, at offset or (offset < 0) where the file stands; false with errno set
// when it cannot.
bool writeAll(int fd, QByteArrayView content, off_t offset = -1)
{
    const char* data = content.data();
    qsizetype left = content.size();
    while (left > 0) {
        const ssize_t n = offset < 0 ? ::write(fd, data, size_t(left)) : ::pwrite(fd, data, size_t(left), offset);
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
        if (offset >= 0)
            offset += n;
    }
    return true;
}

// Reads what is left of fd to its end.
bool readAll(int fd, QByteArray& bytes)
{
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return true;
        bytes.append(buffer, qsizetype(n));
    }
}

// Copies the whole content of from into to (from offset 0 on both, whatever their offsets),
// in the kernel where it can.
bool copyContent(int from, int to)
{
    off_t in = 0;
    off_t out = 0;
    bool kernel = true;
    for (;;) {
        if (kernel) {
            const ssize_t n = ::copy_file_range(from, &in, to, &out, size_t(1) << 30, 0);
            if (n > 0)
                continue;
            if (n == 0)
                return true;
            if (errno == EINTR)
                continue;
            // Across file systems, or where the system cannot: through a buffer.
            if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP && errno != EBADF)
                return false;
            kernel = false;
        }
        char buffer[65536];
        const ssize_t n = ::pread(from, buffer, sizeof buffer, in);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return true;
        if (!writeAll(to, QByteArrayView(buffer, n), out))
            return false;
        in += n;
        out += n;
    }
}

// Flushes a folder's entries (a new name, a removed one) to the disk; a file system that
// cannot is no failure.
void syncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// A new hidden file "<folder>/.<name>.<pid>.<random>.tmp", opened for writing and seen by
// nobody else before its permissions are set; -1 with errno when it cannot be made.
int createTemporary(const QString& folder, const QString& name, mode_t mode, QByteArray& path)
{
    const QString stem = folder + u"/."_s + name + u'.' + QString::number(::getpid()) + u'.';
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = QFile::encodeName(stem + QString::number(QRandomGenerator::global()->generate(), 36) + u".tmp"_s);
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// Whether a failure to make a file in a folder is the folder's permissions.
bool folderRefused(int errorNumber)
{
    return errorNumber == EACCES || errorNumber == EPERM;
}

// The user's own folder for copies that cannot go beside their file.
QString spareFolder()
{
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) {
        const QString home = QDir::homePath();
        if (home.isEmpty() || home == u"/"_s)
            return QString();
        base = home + u"/.local/state"_s;
    }
    return base + u"/KLV/backup"_s;
}

bool present(const QString& path)
{
    struct stat info = {};
    return !path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

// The mark a write in place gives the file itself while its copy is there, naming the copy:
// every name of the file (hard links in other folders too) finds the copy through it.
constexpr char copyMark[] = "user.klv.backup";

QString copyFromMark(const QByteArray& mark)
{
    const QString copy = QFile::decodeName(mark);
    return QDir::isAbsolutePath(copy) && present(copy) ? copy : QString();
}

// The copy a write in place keeps of the file realPath (open as fd), when one is there: the
// one its mark names, else the one beside the name or in the user's folder.
QString existingCopy(const QString& realPath, int fd)
{
    char mark[4096];
    if (const ssize_t n = ::fgetxattr(fd, copyMark, mark, sizeof mark); n > 0) {
        if (const QString copy = copyFromMark(QByteArray(mark, n)); !copy.isEmpty())
            return copy;
    }
    for (const QString& copy : {UserFile::CopyBeside(realPath), UserFile::SpareCopy(realPath)}) {
        if (present(copy))
            return copy;
    }
    return QString();
}

void removeCopy(const QString& copy)
{
    if (::unlink(QFile::encodeName(copy).constData()) == 0)
        syncFolder(QFileInfo(copy).absolutePath());
}

// Opens a copy for reading: never through a link, never a pipe. -1 with errno when it cannot.
int openCopy(const QString& copy)
{
    const int fd = ::open(QFile::encodeName(copy).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat info = {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

// Takes the file's flock (LOCK_SH or LOCK_EX), waiting up to FileLockWaitMs for another
// program's; a file system without such locks has nothing to wait for.
bool takeFileLock(int fd, int operation)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (::flock(fd, operation | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return true;
        if (waited.elapsed() >= UserFile::FileLockWaitMs)
            return false;
        ::usleep(2000);
    }
}

// Makes a copy of the whole content of fd (the file target, described by info) at name in
// folder: written into a hidden file there, flushed, then given its name, so that a copy is
// there only whole. The error number, 0 when made.
int makeCopyIn(int fd, const struct stat& info, const QString& folder, const QString& name, mode_t mode)
{
    QByteArray temporary;
    Descriptor copy(createTemporary(folder, QFileInfo(name).fileName(), 0600, temporary));
    if (copy.get() < 0)
        return errno;
    const auto fail = [&temporary](int errorNumber) {
        ::unlink(temporary.constData());
        return errorNumber;
    };
    if (!copyContent(fd, copy.get()))
        return fail(errno);
    // Whoever may read the file may read its copy, which stands in for it meanwhile.
    if (::fchown(copy.get(), uid_t(-1), info.st_gid) != 0) {
        // Not a member of the file's group: the copy stays in this user's.
    }
    if (::fchmod(copy.get(), mode) != 0 || (::fsync(copy.get()) != 0 && errno != EINVAL))
        return fail(errno);
    if (::close(copy.take()) != 0 && errno != EINTR)
        return fail(errno);
    if (::rename(temporary.constData(), QFile::encodeName(name).constData()) != 0)
        return fail(errno);
    syncFolder(folder);
    return 0;
}

// Copies the file target (open as fd) to where a write in place keeps it: beside it, or, where
// its folder takes no new file, into the user's own folder.
UserFileError makeCopy(int fd, const struct stat& info, const QString& target, QString& copy)
{
    const QString folder = QFileInfo(target).absolutePath();
    copy = UserFile::CopyBeside(target);
    int error = makeCopyIn(fd, info, folder, copy, info.st_mode & 0666);
    if (error == 0)
        return UserFileError();
    if (!folderRefused(error) && error != EROFS)
        return UserFileError::System(error);
    copy = UserFile::SpareCopy(target);
    if (!copy.isEmpty()) {
        const QString spare = QFileInfo(copy).absolutePath();
        if (QDir().mkpath(spare)) {
            ::chmod(QFile::encodeName(spare).constData(), 0700);
            error = makeCopyIn(fd, info, spare, copy, 0600);
            if (error == 0)
                return UserFileError();
        }
    }
    return UserFileError::Of(UserFileError::Kind::FolderNotWritable, folder);
}

// Puts the copy's content back into the file (open as fd) after a write in place failed.
bool restoreFromCopy(const QString& copy, int fd)
{
    Descriptor from(openCopy(copy));
    struct stat info = {};
    return from.get() >= 0 && ::fstat(from.get(), &info) == 0 && copyContent(from.get(), fd) &&
           ::ftruncate(fd, info.st_size) == 0 && (::fsync(fd) == 0 || errno == EINVAL);
}

// Writes content into the file target itself, which keeps its inode and so its other names,
// its owner, group and permissions: after a whole copy of it is on the disk, under the file's
// exclusive flock.
UserFileError writeInPlace(const QString& target, QByteArrayView content)
{
    Descriptor fd(::open(QFile::encodeName(target).constData(), O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0)
        return UserFileError::System(errno);
    struct stat info = {};
    if (::fstat(fd.get(), &info) != 0)
        return UserFileError::System(errno);
    if (!S_ISREG(info.st_mode))
        return UserFileError::Of(UserFileError::Kind::NotRegular);
    if (!takeFileLock(fd.get(), LOCK_EX))
        return UserFileError::Of(UserFileError::Kind::Busy);
    // A copy that is there already was left by a write ended midway: it holds the last whole
    // content (what the caller's change was made to) and stays until this write is done.
    QString copy = existingCopy(target, fd.get());
    if (copy.isEmpty()) {
        if (UserFileError failed = makeCopy(fd.get(), info, target, copy); failed.failed())
            return failed;
    }
    // The mark on the disk before the file changes. A file system without such marks leaves
    // the copy to be found beside this name (or in the user's folder) only.
    const QByteArray mark = QFile::encodeName(copy);
    if (::fsetxattr(fd.get(), copyMark, mark.constData(), size_t(mark.size()), 0) == 0)
        ::fsync(fd.get());
    // The copy goes before the mark: a mark naming no copy is passed over, a copy left
    // without its mark would be read in place of a whole file.
    const auto done = [&] {
        removeCopy(copy);
        ::fremovexattr(fd.get(), copyMark);
    };
    if (!writeAll(fd.get(), content, 0) || ::ftruncate(fd.get(), off_t(content.size())) != 0 ||
        (::fsync(fd.get()) != 0 && errno != EINVAL)) {
        const int why = errno;
        // Where even the old content cannot be put back, the copy stays: it is what the file
        // reads as until a write succeeds.
        if (restoreFromCopy(copy, fd.get()))
            done();
        return UserFileError::System(why);
    }
    done();
    return UserFileError();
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
    const QString real = RealPath(path);
    QElapsedTimer waited;
    waited.start();
    for (;;) {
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
        // A copy means a write in place is under way or was ended midway: the copy holds the
        // file's last whole content, the file perhaps part of the new one.
        if (const QString copy = existingCopy(real, fd.get()); !copy.isEmpty()) {
            Descriptor from(openCopy(copy));
            if (from.get() >= 0) {
                if (!readAll(from.get(), result.bytes))
                    return fail(UserFileError::System(errno));
                result.status = ReadStatus::Read;
                return result;
            }
            // Gone meanwhile: the write is done, and the file whole again.
            if (errno != ENOENT)
                return fail(UserFileError::System(errno));
            continue;
        }
        // A writer in place holds the file's exclusive lock while it copies the file and
        // writes it; the copy is there once it writes, so a moment's wait finds either.
        if (::flock(fd.get(), LOCK_SH | LOCK_NB) != 0 && (errno == EWOULDBLOCK || errno == EINTR)) {
            if (waited.elapsed() >= FileLockWaitMs)
                return fail(UserFileError::Of(UserFileError::Kind::Busy));
            ::usleep(2000);
            continue;
        }
        result.bytes.reserve(qsizetype(info.st_size));
        if (!readAll(fd.get(), result.bytes))
            return fail(UserFileError::System(errno));
        result.status = ReadStatus::Read;
        return result;
    }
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
        // A new file would take this name only: the others would keep the old content.
        if (old.st_nlink > 1)
            return writeInPlace(target, content);
    }

    // Hidden beside the file, so the rename stays within one file system. An old file's
    // content is not seen by others before its permissions are in place; a new file gets the
    // usual ones.
    const QFileInfo targetInfo(target);
    QByteArray temporary;
    Descriptor fd(createTemporary(targetInfo.absolutePath(), targetInfo.fileName(), exists ? 0600 : 0666, temporary));
    if (fd.get() < 0) {
        if (!folderRefused(errno))
            return UserFileError::System(errno);
        // A folder that takes no new file still lets its files be written.
        if (exists)
            return writeInPlace(target, content);
        return UserFileError::Of(UserFileError::Kind::FolderNotWritable, targetInfo.absolutePath());
    }
    const auto fail = [&temporary](int errorNumber) {
        ::unlink(temporary.constData());
        return UserFileError::System(errorNumber);
    };
    if (exists) {
        // The owner and group go first (a change of owner clears the set-id bits). Where this
        // user may not give them (another user's file, a group the user is not in), a new file
        // would take this user's: the file is written in place instead, which keeps them.
        if (::fchown(fd.get(), old.st_uid, old.st_gid) != 0) {
            ::unlink(temporary.constData());
            ::close(fd.take());
            return writeInPlace(target, content);
        }
        if (::fchmod(fd.get(), old.st_mode & 07777) != 0 && errno != EPERM)
            return fail(errno);
    }
    if (!writeAll(fd.get(), content))
        return fail(errno);
    // A disk that fills, a quota or a network share may refuse the data only here.
    if (::fsync(fd.get()) != 0 && errno != EINVAL)
        return fail(errno);
    // (Linux has closed the descriptor even when close reports EINTR.)
    if (::close(fd.take()) != 0 && errno != EINTR)
        return fail(errno);
    if (::rename(temporary.constData(), targetName.constData()) != 0)
        return fail(errno);
    // A copy that a write in place ended midway left is outdated by the whole file now.
    for (const QString& copy : {CopyBeside(target), SpareCopy(target)}) {
        if (present(copy))
            removeCopy(copy);
    }
    return UserFileError();
}

QString UserFile::CopyBeside(const QString& realPath)
{
    const QFileInfo info(realPath);
    return info.absolutePath() + u"/."_s + info.fileName() + u".backup"_s;
}

QString UserFile::SpareCopy(const QString& realPath)
{
    const QString folder = spareFolder();
    if (folder.isEmpty() || realPath.isEmpty())
        return QString();
    // The file's name for whoever looks, its whole path for telling files of one name apart.
    const QByteArray hash =
        QCryptographicHash::hash(QFile::encodeName(realPath), QCryptographicHash::Sha256).toHex().left(32);
    return folder + u'/' + QFileInfo(realPath).fileName().left(64) + u'.' + QString::fromLatin1(hash);
}

QByteArray UserFile::State(const QString& path)
{
    struct stat info = {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0)
        return QByteArray();
    QByteArray state;
    const auto add = [&state](const struct stat& s) {
        for (const auto value : {qint64(s.st_dev), qint64(s.st_ino), qint64(s.st_size), qint64(s.st_mtim.tv_sec),
                                 qint64(s.st_mtim.tv_nsec), qint64(s.st_ctim.tv_sec), qint64(s.st_ctim.tv_nsec)})
            state += QByteArray::number(value) + ':';
    };
    add(info);
    // A copy of it, which is what the file reads as while it is there.
    char mark[4096];
    if (const ssize_t n = ::getxattr(QFile::encodeName(path).constData(), copyMark, mark, sizeof mark); n > 0)
        state += "mark:" + QByteArray(mark, n) + ':';
    const QString real = RealPath(path);
    for (const QString& copy : {CopyBeside(real), SpareCopy(real)}) {
        struct stat copyInfo = {};
        if (!copy.isEmpty() && ::lstat(QFile::encodeName(copy).constData(), &copyInfo) == 0) {
            state += "copy:";
            add(copyInfo);
        }
    }
    return state;
}
