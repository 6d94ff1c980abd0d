// Replacing a file of the user's: a replaced file keeps its permissions, and its owner and
// group where the system lets it; a file reached through linked folders is one file.
#include "ChildRun.h"
#include "UserFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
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
