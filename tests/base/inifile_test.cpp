// INI files as the Windows program wrote them, and what we write into them: the lines a change
// does not touch stay byte for byte, a line is read as UTF-8 where it is and as Windows-1252
// where it is not, a link stays a link, and two programs saving one file meet at one lock.
#include "ChildRun.h"
#include "IniFile.h"
#include "LockHolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

class IniFileTest : public ::testing::Test
{
protected:
    QString write(const QByteArray& bytes)
    {
        const QString path = dir.filePath(u"t.ini"_s);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return path;
    }
    QByteArray read(const QString& path)
    {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
    QTemporaryDir dir;
};

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

TEST_F(IniFileTest, ReadsAFileWrittenOnWindows)
{
    const QString path = write("; saved queries\r\n"
                               "[Default]\r\n"
                               "Fields=0:nummer,0:name\r\n"
                               "  Krit  =  name=A*  \r\n"
                               "Quoted=\"  padded  \"\r\n"
                               "Single='x'\r\n"
                               "Half=\"open\r\n"
                               "Empty=\r\n"
                               "\r\n"
                               "[default]\r\n"
                               "Fields=second section of the same name\r\n"
                               "[Other]\r\n"
                               "fields=other\r\n");
    EXPECT_EQ(IniFile::ReadIniString(path, u"DEFAULT"_s, u"FIELDS"_s, u"d"_s), u"0:nummer,0:name");
    EXPECT_EQ(IniFile::ReadIniString(path, u"Default"_s, u"Krit"_s, u"d"_s), u"name=A*");
    EXPECT_EQ(IniFile::ReadIniString(path, u"Default"_s, u"Quoted"_s, u"d"_s), u"  padded  ");
    EXPECT_EQ(IniFile::ReadIniString(path, u"Default"_s, u"Single"_s, u"d"_s), u"x");
    EXPECT_EQ(IniFile::ReadIniString(path, u"Default"_s, u"Half"_s, u"d"_s), u"\"open");
    EXPECT_EQ(IniFile::ReadIniString(path, u"Default"_s, u"Empty"_s, u"d"_s), QString());
    EXPECT_EQ(IniFile::ReadIniString(path, u"Other"_s, u"Fields"_s, u"d"_s), u"other");
    // Missing section, missing key, missing file: the default.
    EXPECT_EQ(IniFile::ReadIniString(path, u"Nope"_s, u"Fields"_s, u"d"_s), u"d");
    EXPECT_EQ(IniFile::ReadIniString(path, u"Default"_s, u"Nope"_s, u"d"_s), u"d");
    EXPECT_EQ(IniFile::ReadIniString(dir.filePath(u"none.ini"_s), u"Default"_s, u"Fields"_s, u"d"_s), u"d");
    // A comment line is no key.
    EXPECT_EQ(IniFile::ReadIniString(path, u"Default"_s, u"; saved queries"_s, u"d"_s), u"d");
    EXPECT_EQ(IniFile::ReadSectionNames(path), (QStringList{u"Default"_s, u"Other"_s}));
}

TEST_F(IniFileTest, Windows1252LinesAreReadAndKeptByteForByte)
{
    const QString path = write("[Abfrage \xC4nderung]\r\nKrit=gr\xF6\xDF"
                               "e>5\r\n");
    EXPECT_EQ(IniFile::ReadIniString(path, u"Abfrage \u00c4nderung"_s, u"Krit"_s, QString()), u"gr\u00f6\u00dfe>5");
    ASSERT_TRUE(IniFile::WriteIniString(path, u"Abfrage \u00c4nderung"_s, u"Order"_s, u"name \u00e4"_s));
    // The lines of the Windows program stay as it wrote them; the new line is UTF-8.
    EXPECT_EQ(read(path), QByteArray("[Abfrage \xC4nderung]\r\nKrit=gr\xF6\xDF"
                                     "e>5\r\nOrder=name \xC3\xA4\r\n"));
}

TEST_F(IniFileTest, ALineMixingUtf8AndWindows1252KeepsBoth)
{
    // A line of ours ("K\u00e4se" in UTF-8) that the Windows program changed ("M\u00fcller" in
    // Windows-1252).
    const QString path = write("[Q]\r\nKrit=name=K\xC3\xA4se und M\xFCller\r\n");
    EXPECT_EQ(IniFile::ReadIniString(path, u"Q"_s, u"Krit"_s, QString()), u"name=K\u00e4se und M\u00fcller"_s);
    ASSERT_TRUE(IniFile::WriteIniString(path, u"Q"_s, u"Order"_s, u"name"_s));
    EXPECT_EQ(read(path), QByteArray("[Q]\r\nKrit=name=K\xC3\xA4se und M\xFCller\r\nOrder=name\r\n"));
    // Written anew, the line is UTF-8 throughout.
    IniFile file(path);
    ASSERT_TRUE(file.load());
    ASSERT_TRUE(file.setValue(u"Q"_s, u"Krit"_s, file.value(u"Q"_s, u"Krit"_s)));
    ASSERT_TRUE(file.save());
    EXPECT_EQ(read(path), QByteArray("[Q]\r\nKrit=name=K\xC3\xA4se und M\xC3\xBCller\r\nOrder=name\r\n"));
}

TEST_F(IniFileTest, EveryLineAChangeDoesNotTouchStaysAsItWas)
{
    // A byte-order mark, comments, line ends of every kind, blanks, a stray byte, sections of
    // another program, and a last line without a line end.
    const QByteArray before = "\xEF\xBB\xBF; Kommentar \xE4\r\n"
                              "[Mine]\nNote = Gr\xF6\xDF"
                              "e M\xFCller \r\n"
                              "  Key=1\r"
                              "\r\n"
                              "[Q]\r\nKrit=x\r\nOrder=y";
    const QString path = write(before);
    ASSERT_TRUE(IniFile::WriteIniString(path, u"Q"_s, u"Krit"_s, u"z"_s));
    QByteArray after = before;
    after.replace("Krit=x", "Krit=z");
    EXPECT_EQ(read(path), after);
    // A new line behind the last one gives that one a line end (the file's: CR LF).
    ASSERT_TRUE(IniFile::WriteIniString(path, u"Q"_s, u"Neu"_s, u"1"_s));
    EXPECT_EQ(read(path), after + "\r\nNeu=1\r\n");
}

TEST_F(IniFileTest, AUtf16FileStaysUtf16)
{
    const QString text = u"; regedit\r\n[A]\r\nk=\u20ac\r\n"_s;
    QByteArray bytes("\xFF\xFE");
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    const QString path = write(bytes);
    EXPECT_EQ(IniFile::ReadIniString(path, u"A"_s, u"k"_s, QString()), u"\u20ac"_s);
    ASSERT_TRUE(IniFile::WriteIniString(path, u"A"_s, u"j"_s, u"2"_s));
    const QString expected = text + u"j=2\r\n"_s;
    EXPECT_EQ(read(path), QByteArray("\xFF\xFE") +
                              QByteArray(reinterpret_cast<const char*>(expected.utf16()), expected.size() * 2));
}

TEST_F(IniFileTest, WritingChangesOnlyItsLineAndKeepsTheRest)
{
    const QString path = write("; comment\n[A]\nKey=1\nother = 2\n\n[B]\nx=y\n");
    ASSERT_TRUE(IniFile::WriteIniString(path, u"a"_s, u"KEY"_s, u"3"_s));
    ASSERT_TRUE(IniFile::WriteIniString(path, u"A"_s, u"New"_s, u"4"_s));
    ASSERT_TRUE(IniFile::WriteIniString(path, u"C"_s, u"z"_s, u"5"_s));
    // The file's LF line ends stay; the key keeps its stored spelling; a new key goes behind
    // the section's last entry; a new section goes at the end.
    EXPECT_EQ(read(path), QByteArray("; comment\n[A]\nKey=3\nother = 2\nNew=4\n\n[B]\nx=y\n[C]\nz=5\n"));
}

TEST_F(IniFileTest, ANewFileGetsCrLfLineEnds)
{
    const QString path = dir.filePath(u"new.ini"_s);
    ASSERT_TRUE(IniFile::WriteIniString(path, u"Default"_s, u"Fields"_s, u"0:a"_s));
    EXPECT_EQ(read(path), QByteArray("[Default]\r\nFields=0:a\r\n"));
}

TEST_F(IniFileTest, WhatWeWriteReadsBackUnchanged)
{
    const QString path = dir.filePath(u"rt.ini"_s);
    const QStringList values{u"plain"_s, u"  blanks around  "_s,  u"\"quoted\""_s, u"'single'"_s,  u"a=b;c"_s,
                             QString(),  u"\u00e4\u20ac\u4e2d"_s, u"\"half"_s,     u"[bracket]"_s, u"tab\tinside"_s};
    for (qsizetype i = 0; i < values.size(); ++i)
        ASSERT_TRUE(IniFile::WriteIniString(path, u"Query \u00e4"_s, u"K"_s + QString::number(i), values[i]));
    for (qsizetype i = 0; i < values.size(); ++i)
        EXPECT_EQ(IniFile::ReadIniString(path, u"query \u00c4"_s.toLower(), u"k"_s + QString::number(i), u"-"_s),
                  values[i])
            << i;
}

TEST_F(IniFileTest, TextThatCannotBeALineIsRefusedAndNothingIsWritten)
{
    const QString path = write("[A]\r\nk=v\r\n");
    UserFileError error;
    EXPECT_FALSE(IniFile::WriteIniString(path, u"A"_s, u"k"_s, u"two\r\nlines"_s, &error));
    EXPECT_EQ(error.kind(), UserFileError::Kind::Refused);
    EXPECT_FALSE(error.text().isEmpty());
    EXPECT_FALSE(IniFile::WriteIniString(path, u"A"_s, u"a=b"_s, u"v"_s));
    EXPECT_FALSE(IniFile::WriteIniString(path, u"A]x"_s, u"k"_s, u"v"_s));
    EXPECT_FALSE(IniFile::WriteIniString(path, u" A"_s, u"k"_s, u"v"_s));
    EXPECT_FALSE(IniFile::WriteIniString(path, u"A"_s, QString(), u"v"_s));
    EXPECT_EQ(read(path), QByteArray("[A]\r\nk=v\r\n"));
}

TEST_F(IniFileTest, SectionsAndKeysCanBeRemoved)
{
    const QString path = write("[A]\r\nk=1\r\nj=2\r\n[B]\r\nk=3\r\n");
    ASSERT_TRUE(IniFile::DeleteIniKey(path, u"a"_s, u"K"_s));
    ASSERT_TRUE(IniFile::DeleteIniSection(path, u"b"_s));
    ASSERT_TRUE(IniFile::DeleteIniSection(path, u"missing"_s));
    EXPECT_EQ(read(path), QByteArray("[A]\r\nj=2\r\n"));
}

TEST_F(IniFileTest, LongValuesAreCutAsTheWindowsProgramCutThem)
{
    const QString path = dir.filePath(u"long.ini"_s);
    const QString value(40000, u'x');
    ASSERT_TRUE(IniFile::WriteIniString(path, u"A"_s, u"k"_s, value));
    EXPECT_EQ(IniFile::ReadIniString(path, u"A"_s, u"k"_s, QString()).size(), IniFile::MaxValueLength);
    IniFile file(path);
    ASSERT_TRUE(file.load());
    EXPECT_EQ(file.value(u"A"_s, u"k"_s), value);
}

TEST_F(IniFileTest, AFileThatCannotBeReadIsNeverWrittenOver)
{
    // File permissions hold for an ordinary user only.
    if (ChildRun::privileged()) {
        const ChildRun::Result child = ChildRun::unprivileged(ChildRun::currentGoogleTest());
        if (!child.started)
            GTEST_SKIP() << "no ordinary user to run as: " << child.output.toStdString();
        EXPECT_EQ(child.exitCode, 0) << child.output.toStdString();
        return;
    }
    const QString path = write("[A]\r\nk=1\r\n[B]\r\nk=2\r\n");
    ASSERT_TRUE(QFile::setPermissions(path, {}));
    IniFile file(path);
    EXPECT_FALSE(file.load());
    EXPECT_TRUE(file.loadFailed());
    // What was read (nothing) is less than the file holds: it is not written.
    ASSERT_TRUE(file.setValue(u"A"_s, u"k"_s, u"3"_s));
    EXPECT_FALSE(file.save());
    EXPECT_EQ(file.errorString(), systemText(EACCES));
    UserFileError error;
    EXPECT_FALSE(IniFile::WriteIniString(path, u"A"_s, u"k"_s, u"3"_s, &error));
    EXPECT_EQ(error.text(), systemText(EACCES));
    EXPECT_FALSE(IniFile::DeleteIniSection(path, u"B"_s));
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
    EXPECT_EQ(read(path), QByteArray("[A]\r\nk=1\r\n[B]\r\nk=2\r\n"));
}

TEST_F(IniFileTest, APipeInTheFilesPlaceIsNeitherWaitedForNorReplaced)
{
    UserFileError error;
    const QString pipe = dir.filePath(u"pipe.ini"_s);
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    EXPECT_EQ(IniFile::ReadIniString(pipe, u"A"_s, u"k"_s, u"d"_s), u"d"_s);
    EXPECT_FALSE(IniFile::WriteIniString(pipe, u"A"_s, u"k"_s, u"3"_s, &error));
    EXPECT_EQ(error.kind(), UserFileError::Kind::NotRegular);
    EXPECT_EQ(error.text(), u"Not a regular file"_s);
    EXPECT_FALSE(QFileInfo(pipe).isFile());
}

TEST_F(IniFileTest, AllValuesReadInOnePassAreThoseReadOneByOne)
{
    // Names in any case, a section and a key given twice (the first counts), keys before any
    // section, quotes, comments, an empty section name, sections named like others' keys.
    IniFile file(write("Vorher=1\r\n"
                       "[Abfrage]\r\nKrit = a=1 \r\nkrit=zweiter\r\nFields=\"  x  \"\r\n; Order=nein\r\n"
                       "[leer]\r\n"
                       "[ABFRAGE]\r\nOrder=spaeter\r\n"
                       "[ Krit ]\r\nAbfrage=3\r\nohne Gleich\r\n"
                       "[]\r\nNamenlos=4\r\n"));
    ASSERT_TRUE(file.load());
    const IniFile::Values values = file.values();
    for (const QString& section :
         {u"Abfrage"_s, u"abfrage"_s, u" ABFRAGE "_s, u"leer"_s, u"Krit"_s, QString(), u"fehlt"_s}) {
        for (const QString& key : {u"Krit"_s, u"KRIT"_s, u"Fields"_s, u"Order"_s, u"Abfrage"_s, u"Vorher"_s,
                                   u"Namenlos"_s, u"ohne Gleich"_s}) {
            EXPECT_EQ(values.value(section, key, u"-"_s), file.value(section, key, u"-"_s))
                << qPrintable(section) << " / " << qPrintable(key);
        }
    }
    EXPECT_EQ(values.value(u"abfrage"_s, u"krit"_s), u"a=1"_s);
    EXPECT_EQ(values.value(u"Abfrage"_s, u"Fields"_s), u"  x  "_s);
    EXPECT_EQ(file.sectionNames(), (QStringList{u"Abfrage"_s, u"leer"_s, u"Krit"_s}));
}

namespace {

bool isLink(const QString& path)
{
    return QFileInfo(path).isSymLink();
}

// Waits up to ms for a byte on fd; the byte, or 0.
char awaitByte(int fd, int ms)
{
    pollfd wait = {fd, POLLIN, 0};
    char c = 0;
    if (::poll(&wait, 1, ms) != 1 || ::read(fd, &c, 1) != 1)
        return 0;
    return c;
}

// Restores what a test changed of the lock's wait.
auto restoreLockWait()
{
    return qScopeGuard([ms = IniFile::LockWaitMs(), listener = IniFile::LockWaitListener()] {
        IniFile::SetLockWaitMs(ms);
        IniFile::SetLockWaitListener(listener);
    });
}

} // namespace

TEST_F(IniFileTest, ASaveThroughALinkWritesItsTargetAndTheLinkStays)
{
    const QString target = write("; mine\r\n[A]\r\nk=1\r\n");
    const QString link = dir.filePath(u"link.ini"_s);
    const QString linkToLink = dir.filePath(u"link2.ini"_s);
    ASSERT_TRUE(QFile::link(target, link));
    ASSERT_TRUE(QFile::link(link, linkToLink));
    ASSERT_TRUE(IniFile::WriteIniString(link, u"A"_s, u"k"_s, u"2"_s));
    ASSERT_TRUE(IniFile::WriteIniString(linkToLink, u"A"_s, u"j"_s, u"3"_s));
    EXPECT_TRUE(isLink(link));
    EXPECT_TRUE(isLink(linkToLink));
    EXPECT_EQ(read(target), QByteArray("; mine\r\n[A]\r\nk=2\r\nj=3\r\n"));
    // One lock for the three names: the file's own.
    EXPECT_EQ(IniFile::LockFileName(link), IniFile::LockFileName(target));
    EXPECT_EQ(IniFile::LockFileName(linkToLink), IniFile::LockFileName(target));
    EXPECT_EQ(IniFile::LockFileName(target), QFileInfo(target).canonicalPath() + u"/.t.ini.lock"_s);
}

TEST_F(IniFileTest, ALockHeldByAnotherProgramIsWaitedForBrieflyAndThenTold)
{
    const QByteArray held = "[A]\r\nk=1\r\n";
    const QString target = write(held);
    const QString link = dir.filePath(u"link.ini"_s);
    ASSERT_TRUE(QFile::link(target, link));
    const auto restore = restoreLockWait();
    QList<bool> told;
    IniFile::SetLockWaitListener([&told](bool waiting) { told.append(waiting); });
    IniFile::SetLockWaitMs(200);

    // Another program saves through the link: a save through the file's own name waits for it.
    LockHolder other(link);
    ASSERT_TRUE(other.holding());
    UserFileError error;
    EXPECT_FALSE(IniFile::WriteIniString(target, u"A"_s, u"k"_s, u"2"_s, &error));
    EXPECT_EQ(error.kind(), UserFileError::Kind::Busy);
    EXPECT_EQ(told, (QList<bool>{true, false}));
    EXPECT_EQ(read(target), held);

    // Once it is done the save goes through at once.
    other.release();
    told.clear();
    EXPECT_TRUE(IniFile::WriteIniString(target, u"A"_s, u"k"_s, u"2"_s));
    EXPECT_TRUE(told.isEmpty());
    EXPECT_EQ(read(target), QByteArray("[A]\r\nk=2\r\n"));
}

// The other program saves through otherName and is in the middle of its change (the file read,
// its value set) when this one saves through target: both saves are kept.
void expectBothSavesKept(const QString& target, const QString& otherName)
{
    const auto read = [](const QString& path) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    };
    int inChange[2];
    int goOn[2];
    ASSERT_EQ(::pipe(inChange), 0);
    ASSERT_EQ(::pipe(goOn), 0);
    const pid_t other = ::fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        const bool saved = IniFile::Update(otherName, [&](IniFile& file) {
            file.setValue(u"A"_s, u"other"_s, u"1"_s);
            if (::write(inChange[1], "C", 1) != 1)
                ::_exit(3);
            awaitByte(goOn[0], 2000);
            return IniFile::Change::Save;
        });
        ::_exit(saved ? 0 : 1);
    }
    ASSERT_EQ(awaitByte(inChange[0], 10000), 'C');
    const auto restore = restoreLockWait();
    bool waited = false;
    IniFile::SetLockWaitMs(10000);
    IniFile::SetLockWaitListener([&](bool waiting) {
        // Waiting for the other program's lock: it may finish now.
        if (waiting && ::write(goOn[1], "G", 1) == 1)
            waited = true;
    });
    EXPECT_TRUE(IniFile::WriteIniString(target, u"A"_s, u"this"_s, u"2"_s));
    int status = 0;
    ASSERT_EQ(::waitpid(other, &status, 0), other);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(waited);
    EXPECT_EQ(read(target), QByteArray("[A]\r\nother=1\r\nthis=2\r\n"));
    EXPECT_EQ(read(otherName), read(target));
    for (int fd : {inChange[0], inChange[1], goOn[0], goOn[1]})
        ::close(fd);
}

TEST_F(IniFileTest, TwoProgramsSavingThroughALinkAndTheFilesNameKeepBothSaves)
{
    const QString target = write("[A]\r\n");
    const QString link = dir.filePath(u"link.ini"_s);
    ASSERT_TRUE(QFile::link(target, link));
    expectBothSavesKept(target, link);
    EXPECT_TRUE(isLink(link));
}

// A second name in another folder has a lock file of its own there; the file itself is the
// lock both savers meet at.
TEST_F(IniFileTest, TwoProgramsSavingThroughTwoNamesOfOneFileInTwoFoldersKeepBothSaves)
{
    const QString target = write("[A]\r\n");
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"elsewhere"_s));
    const QString secondName = dir.filePath(u"elsewhere/second.ini"_s);
    ASSERT_EQ(::link(QFile::encodeName(target).constData(), QFile::encodeName(secondName).constData()), 0);
    ASSERT_NE(IniFile::LockFileName(secondName), IniFile::LockFileName(target));
    expectBothSavesKept(target, secondName);
    struct stat info = {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &info), 0);
    EXPECT_EQ(info.st_nlink, 2u);
}

// A byte-order mark inside the file (where a file was put behind another) is text like any
// other: a key that begins with one is found before and after the line is written again, in a
// line of UTF-8 and in one with Windows-1252 in it.
TEST_F(IniFileTest, AByteOrderMarkWithinTheFileIsPartOfItsLine)
{
    const QString path = write("[A]\r\n\x0b\xEF\xBB\xBFk=1\r\n\xEF\xBB\xBFj=\x80\r\n");
    const QString k = u"\uFEFFk"_s;
    const QString j = u"\uFEFFj"_s;
    EXPECT_EQ(IniFile::ReadIniString(path, u"A"_s, k, u"none"_s), u"1"_s);
    EXPECT_EQ(IniFile::ReadIniString(path, u"A"_s, j, u"none"_s), u"\u20AC"_s);
    ASSERT_TRUE(IniFile::WriteIniString(path, u"A"_s, k, u"2"_s));
    EXPECT_EQ(read(path), QByteArray("[A]\r\n\xEF\xBB\xBFk=2\r\n\xEF\xBB\xBFj=\x80\r\n"));
    EXPECT_EQ(IniFile::ReadIniString(path, u"A"_s, k, u"none"_s), u"2"_s);
    EXPECT_EQ(IniFile::ReadIniString(path, u"A"_s, u"k"_s, u"none"_s), u"none"_s);
    EXPECT_EQ(IniFile::ReadIniString(path, u"A"_s, j, u"none"_s), u"\u20AC"_s);
}
