// Replacing a file of the user's: a replaced file keeps its permissions, and its owner and
// group where the system lets it; a file reached through linked folders is one file. What a
// new file would not keep (a second name, another user's ownership, a folder that takes no new
// file) the file keeps by being written in place, after a copy that a write ended midway is
// read from, and that a write failing midway puts back.
#include "ChildRun.h"
#include "IniFile.h"
#include "UserFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct stat statOf(const QString& path)
{
    struct stat info = {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QStringList namesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// A file as the Windows program and a user's editor leave it: comments, a line in
// Windows-1252, line ends of two kinds, a last line without one.
const QByteArray handMade = "; von Hand\r\n[A]\r\nk=1\r\nNote=Gr\xF6\xDF"
                            "e \x80 5\r\n[B]\nx=y";
// handMade with k=2 in [A] and z=3 added to [B].
const QByteArray handMadeChanged = "; von Hand\r\n[A]\r\nk=2\r\nNote=Gr\xF6\xDF"
                                   "e \x80 5\r\n[B]\nx=y\r\nz=3\r\n";

// Runs the test running now again as an ordinary user, where file permissions hold; true when
// this process is the one that ran it (the test then ends here).
bool ranAsOrdinaryUser(const QProcessEnvironment& env = {})
{
    if (!ChildRun::privileged())
        return false;
    const ChildRun::Result child = ChildRun::unprivileged(ChildRun::currentGoogleTest(), env);
    if (!child.started) {
        [&] { GTEST_SKIP() << "no ordinary user to run as here: " << child.output.toStdString(); }();
        return true;
    }
    EXPECT_EQ(child.exitCode, 0) << child.output.toStdString();
    return true;
}

// Saves a long value under [A] k of path in a process that the system kills when a file it
// writes grows past limit bytes: midway through writing the file itself. True when it died so.
bool killedWhileSaving(const QString& path, off_t limit)
{
    const pid_t child = ::fork();
    if (child == 0) {
        const rlimit size{rlim_t(limit), rlim_t(limit)};
        ::setrlimit(RLIMIT_FSIZE, &size);
        IniFile::WriteIniString(path, u"A"_s, u"k"_s, QString(20000, u'x'));
        ::_exit(0);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ;
}

// Many sections behind [A], so that a save of [A] changes the file's beginning.
QByteArray longFile()
{
    QByteArray bytes = "[A]\r\nk=1\r\n";
    for (int i = 0; i < 300; ++i)
        bytes += "[S" + QByteArray::number(i) +
                 "]\r\nv=Gr\xF6\xDF"
                 "e \x80\r\n";
    return bytes;
}

// Kills a save of the file at names[0] midway through its write in place; then the file must
// read as it was through every name, and the next save must leave it whole with that change.
void killAndRecover(const QStringList& names, const QString& copy)
{
    const QByteArray before = longFile();
    const QString file = names.first();
    ASSERT_TRUE(killedWhileSaving(file, off_t(before.size() + 100)));
    // Cut off: the new beginning, the old end missing; the copy holds the old content.
    ASSERT_NE(contents(file), before);
    ASSERT_EQ(contents(copy), before);
    for (const QString& name : names) {
        EXPECT_EQ(IniFile::ReadIniString(name, u"A"_s, u"k"_s, QString()), u"1"_s);
        EXPECT_EQ(IniFile::ReadIniString(name, u"S299"_s, u"v"_s, QString()), u"Gr\u00f6\u00dfe \u20ac"_s);
        EXPECT_EQ(IniFile::ReadSectionNames(name).size(), 301);
    }
    ASSERT_TRUE(IniFile::WriteIniString(names.last(), u"A"_s, u"j"_s, u"2"_s));
    QByteArray expected = before;
    expected.replace("k=1\r\n", "k=1\r\nj=2\r\n");
    for (const QString& name : names)
        EXPECT_EQ(contents(name), expected) << name.toStdString();
    EXPECT_FALSE(QFileInfo::exists(copy));
}

} // namespace

TEST(UserFile, AReplacedFileKeepsItsPermissionsAndItsOwnerWhereTheSystemLetsIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"q.ini"_s);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    const QByteArray name = QFile::encodeName(path);
    // Permissions no new file would get (the process's umask takes the others' bits).
    ASSERT_EQ(::chmod(name.constData(), 0647), 0);
    // Only a privileged process may give a file to another user, and keep it theirs.
    const bool privileged = ChildRun::privileged();
    if (privileged) {
        ASSERT_EQ(::chown(name.constData(), 4321, 4322), 0);
    }
    const UserFileError error = UserFile::Replace(path, "new");
    ASSERT_FALSE(error.failed()) << error.text().toStdString();
    const struct stat info = statOf(path);
    EXPECT_EQ(info.st_mode & 07777, 0647u);
    if (privileged) {
        EXPECT_EQ(info.st_uid, 4321u);
        EXPECT_EQ(info.st_gid, 4322u);
    } else {
        EXPECT_EQ(info.st_uid, ::geteuid());
    }
    EXPECT_EQ(contents(path), "new");
    // Nothing is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"q.ini"_s});
}

TEST(UserFile, AFileReachedThroughALinkedFolderIsTheOneInTheRealFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"real"_s));
    const QString real = dir.filePath(u"real"_s);
    const QString linked = dir.filePath(u"linked"_s);
    ASSERT_TRUE(QFile::link(real, linked));
    const QString expected = QFileInfo(real).canonicalFilePath() + u"/f.ini"_s;
    // Before the file is there and once it is.
    EXPECT_EQ(UserFile::RealPath(linked + u"/f.ini"_s), expected);
    EXPECT_EQ(UserFile::RealPath(real + u"/f.ini"_s), expected);
    ASSERT_FALSE(UserFile::Replace(linked + u"/f.ini"_s, "x").failed());
    EXPECT_EQ(UserFile::RealPath(linked + u"/f.ini"_s), expected);
    EXPECT_EQ(contents(expected), "x");
    EXPECT_TRUE(QFileInfo(linked).isSymLink());
}

TEST(UserFile, AFileWithASecondNameIsWrittenInPlaceAndBothNamesShowTheChange)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"elsewhere"_s));
    const QString file = dir.filePath(u"KLVViewer.ini"_s);
    const QString second = dir.filePath(u"elsewhere/shared.ini"_s);
    writeFile(file, handMade);
    ASSERT_EQ(::link(QFile::encodeName(file).constData(), QFile::encodeName(second).constData()), 0);
    const struct stat before = statOf(file);
    ASSERT_TRUE(IniFile::WriteIniString(file, u"A"_s, u"k"_s, u"2"_s));
    ASSERT_TRUE(IniFile::WriteIniString(second, u"B"_s, u"z"_s, u"3"_s));
    EXPECT_EQ(contents(file), handMadeChanged);
    EXPECT_EQ(contents(second), handMadeChanged);
    const struct stat after = statOf(second);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_nlink, 2u);
    EXPECT_EQ(after.st_mode, before.st_mode);
    // Nothing is left beside either name: no copy, no lock.
    EXPECT_EQ(namesIn(dir.path()), QStringList{u"KLVViewer.ini"_s});
    EXPECT_EQ(namesIn(dir.filePath(u"elsewhere"_s)), QStringList{u"shared.ini"_s});
}

TEST(UserFile, AnotherUsersFileTheUserMayWriteKeepsItsOwner)
{
    const QString others = qEnvironmentVariable("KLV_OTHERS_FOLDER");
    if (others.isEmpty()) {
        if (!ChildRun::privileged())
            GTEST_SKIP() << "only a privileged process can give a file to another user";
        // The user's own folder, with two files of another user's in it: one every user may
        // write, one only its owner.
        QTemporaryDir dir;
        const QString writable = dir.filePath(u"shared.ini"_s);
        const QString readOnly = dir.filePath(u"theirs.ini"_s);
        for (const auto& [path, mode] : {std::pair{writable, 0666}, std::pair{readOnly, 0644}}) {
            writeFile(path, handMade);
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 4321, 4322), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
        }
        QProcessEnvironment env;
        env.insert(u"KLV_OTHERS_FOLDER"_s, dir.path());
        ASSERT_TRUE(ranAsOrdinaryUser(env));
        // The files are the other user's as they were, the change in the one the user may write.
        for (const QString& path : {writable, readOnly}) {
            const struct stat info = statOf(path);
            EXPECT_EQ(info.st_uid, 4321u);
            EXPECT_EQ(info.st_gid, 4322u);
        }
        EXPECT_EQ(statOf(writable).st_mode & 07777, 0666u);
        EXPECT_EQ(contents(writable), handMadeChanged);
        EXPECT_EQ(contents(readOnly), handMade);
        return;
    }
    // As the user: neither file is the user's own.
    const QString writable = others + u"/shared.ini"_s;
    const QString readOnly = others + u"/theirs.ini"_s;
    ASSERT_NE(statOf(writable).st_uid, ::geteuid());
    UserFileError error;
    ASSERT_TRUE(IniFile::WriteIniString(writable, u"A"_s, u"k"_s, u"2"_s, &error)) << error.text().toStdString();
    ASSERT_TRUE(IniFile::WriteIniString(writable, u"B"_s, u"z"_s, u"3"_s, &error)) << error.text().toStdString();
    EXPECT_EQ(contents(writable), handMadeChanged);
    EXPECT_NE(statOf(writable).st_uid, ::geteuid());
    // One the user may not write stays refused, and says whose it is.
    EXPECT_FALSE(IniFile::WriteIniString(readOnly, u"A"_s, u"k"_s, u"2"_s, &error));
    EXPECT_EQ(error.kind(), UserFileError::Kind::OtherOwner);
    EXPECT_EQ(contents(readOnly), handMade);
    EXPECT_EQ(namesIn(others), (QStringList{u"shared.ini"_s, u"theirs.ini"_s}));
}

TEST(UserFile, AFolderThatTakesNoNewFileHasItsFilesWrittenInPlaceOrSaysItIsTheReason)
{
    if (ranAsOrdinaryUser())
        return;
    QTemporaryDir dir;
    const QString folder = QFileInfo(dir.path()).canonicalFilePath();
    const QString file = folder + u"/KLVViewer.ini"_s;
    writeFile(file, handMade);
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    const auto writable = qScopeGuard([&] { ::chmod(QFile::encodeName(folder).constData(), 0755); });
    const ino_t inode = statOf(file).st_ino;

    UserFileError error;
    ASSERT_TRUE(IniFile::WriteIniString(file, u"A"_s, u"k"_s, u"2"_s, &error)) << error.text().toStdString();
    ASSERT_TRUE(IniFile::WriteIniString(file, u"B"_s, u"z"_s, u"3"_s, &error)) << error.text().toStdString();
    EXPECT_EQ(contents(file), handMadeChanged);
    EXPECT_EQ(statOf(file).st_ino, inode);
    EXPECT_EQ(namesIn(folder), QStringList{u"KLVViewer.ini"_s});
    // The copy was kept in the user's own folder meanwhile, and went with the write.
    const QString spare = UserFile::SpareCopy(file);
    EXPECT_TRUE(QFileInfo(spare).absoluteDir().exists());
    EXPECT_FALSE(QFileInfo::exists(spare));

    // A new file cannot be made there: the folder is named as the reason.
    EXPECT_FALSE(IniFile::WriteIniString(folder + u"/new.ini"_s, u"A"_s, u"k"_s, u"1"_s, &error));
    EXPECT_EQ(error.kind(), UserFileError::Kind::FolderNotWritable);
    EXPECT_EQ(error.text(), u"The folder "_s + folder + u" is not writable"_s);

    // Where no copy can be kept in the user's own folder either, the file is not written
    // without one, and the folder is the reason given.
    QTemporaryDir state;
    ASSERT_EQ(::chmod(QFile::encodeName(state.path()).constData(), 0555), 0);
    const QByteArray ownState = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", QFile::encodeName(state.path()));
    const auto restoreState = qScopeGuard([&] {
        qputenv("XDG_STATE_HOME", ownState);
        ::chmod(QFile::encodeName(state.path()).constData(), 0755);
    });
    EXPECT_FALSE(IniFile::WriteIniString(file, u"A"_s, u"k"_s, u"3"_s, &error));
    EXPECT_EQ(error.kind(), UserFileError::Kind::FolderNotWritable);
    EXPECT_EQ(error.detail(), folder);
    EXPECT_EQ(contents(file), handMadeChanged);
    EXPECT_EQ(namesIn(folder), QStringList{u"KLVViewer.ini"_s});
}

TEST(UserFile, AWriteInPlaceKilledMidwayReadsAsBeforeAndTheNextSaveMakesItWhole)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"KLVViewer.ini"_s);
    const QString second = dir.filePath(u"second.ini"_s);
    writeFile(file, longFile());
    ASSERT_EQ(::link(QFile::encodeName(file).constData(), QFile::encodeName(second).constData()), 0);
    // Its other name finds the copy too, though it lies beside the first: through the mark on
    // the file, where the file system keeps such marks.
    const bool marks = ::setxattr(QFile::encodeName(file).constData(), "user.klv.test", "1", 1, 0) == 0;
    ::removexattr(QFile::encodeName(file).constData(), "user.klv.test");
    killAndRecover(marks ? QStringList{file, second} : QStringList{file},
                   UserFile::CopyBeside(UserFile::RealPath(file)));
    // Neither the copy nor a part-written file is left (the killed program's lock may be).
    for (const QString& name : namesIn(dir.path()))
        EXPECT_TRUE(name.endsWith(u".ini"_s) || name.endsWith(u".lock"_s)) << name.toStdString();
}

TEST(UserFile, AWriteInPlaceKilledMidwayInAFolderThatTakesNoNewFileIsFoundInTheUsersOwnFolder)
{
    if (ranAsOrdinaryUser())
        return;
    QTemporaryDir dir;
    const QString folder = QFileInfo(dir.path()).canonicalFilePath();
    const QString file = folder + u"/KLVViewer.ini"_s;
    writeFile(file, longFile());
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    const auto writable = qScopeGuard([&] { ::chmod(QFile::encodeName(folder).constData(), 0755); });
    killAndRecover({file}, UserFile::SpareCopy(file));
    EXPECT_EQ(namesIn(folder), QStringList{u"KLVViewer.ini"_s});
}

TEST(UserFile, AWriteInPlaceThatFailsMidwayPutsTheOldContentBackAndSaysWhy)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"KLVViewer.ini"_s);
    const QString second = dir.filePath(u"second.ini"_s);
    const QByteArray before = longFile();
    writeFile(file, before);
    ASSERT_EQ(::link(QFile::encodeName(file).constData(), QFile::encodeName(second).constData()), 0);
    // The write is refused once the file grows past a limit (as a full disk refuses it).
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit size{rlim_t(before.size() + 100), rlim_t(before.size() + 100)};
        ::setrlimit(RLIMIT_FSIZE, &size);
        UserFileError error;
        const bool saved = IniFile::WriteIniString(file, u"A"_s, u"k"_s, QString(20000, u'x'), &error);
        ::_exit(!saved && error.kind() == UserFileError::Kind::System && error.errorNumber() == EFBIG ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the failure was told with the system's reason";
    EXPECT_EQ(contents(file), before);
    EXPECT_EQ(contents(second), before);
    EXPECT_EQ(namesIn(dir.path()), (QStringList{u"KLVViewer.ini"_s, u"second.ini"_s}));
}

TEST(UserFile, AReadDoesNotGoAheadWhileAWriterHoldsTheFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"KLVViewer.ini"_s);
    writeFile(file, handMade);
    int held[2];
    int done[2];
    ASSERT_EQ(::pipe(held), 0);
    ASSERT_EQ(::pipe(done), 0);
    // Another program about to write the file in place: it holds the file, its copy not made.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int fd = ::open(QFile::encodeName(file).constData(), O_RDWR);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0 || ::write(held[1], "H", 1) != 1)
            ::_exit(1);
        pollfd wait = {done[0], POLLIN, 0};
        ::poll(&wait, 1, 60000);
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(held[0], &c, 1), 1);
    const UserFile::ReadResult whileHeld = UserFile::Read(file);
    EXPECT_EQ(whileHeld.status, UserFile::ReadStatus::Failed);
    EXPECT_EQ(whileHeld.error.kind(), UserFileError::Kind::Busy);
    EXPECT_TRUE(whileHeld.bytes.isEmpty());
    ASSERT_EQ(::write(done[1], "D", 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const UserFile::ReadResult after = UserFile::Read(file);
    EXPECT_EQ(after.status, UserFile::ReadStatus::Read);
    EXPECT_EQ(after.bytes, handMade);
    for (int fd : {held[0], held[1], done[0], done[1]})
        ::close(fd);
}
