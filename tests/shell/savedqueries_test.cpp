// Saved queries in their INI files, without a window: what is written is what is read, names
// that would break the file are refused, a table's list of saved queries, a file the Windows
// program wrote lines into, and two programs saving into one file at once.
#include "ChildRun.h"
#include "FileTrouble.h"
#include "IniFile.h"
#include "SavedQuerySettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <iostream>
#include <string>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

QString readText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Truncate makes the file hold exactly these bytes even where a longer file was there before;
// ASSERT_TRUE inside this void helper returns only from the helper, so a failed open records a
// fatal failure while the calling test runs on.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

void writeText(const QString& path, const QString& text)
{
    writeBytes(path, text.toUtf8());
}

// Gives each of the nine keys a value, so the round trip that compares the whole struct checks
// every one of them.
SavedQuerySettings sample()
{
    SavedQuerySettings s;
    s.Fields = u"0:nummer,0:name,1:abmenge"_s;
    s.FieldWidths = u"1440,2000,900"_s;
    s.Krit = u"name=M*"_s;
    s.ByRows = u"1"_s;
    s.AliveFlag = u"2"_s;
    s.Ascending = u"0"_s;
    s.Order = u"name"_s;
    s.AndJunction = u"0"_s;
    s.SortKey = u"nummer"_s;
    return s;
}

// Zero-initialised because the result of ::stat is not checked: a failed call returns zeroed
// fields rather than indeterminate ones.
struct stat statOf(const QString& path)
{
    struct stat info = {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info;
}

// A save into a file this user may not write in place: refused with the reason, and the file
// stays as it was, its bytes and its permissions.
void expectRefused(const QString& path, const QString& reason)
{
    // The bytes and, just below, the mode are captured before the save is tried, so both can be
    // compared afterwards.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray held = f.readAll();
    f.close();
    const mode_t mode = statOf(path).st_mode;
    QString error;
    EXPECT_FALSE(sample().write(path, u"Neu"_s, &error));
    // startsWith rather than equality lets the error text carry more detail after the reason.
    EXPECT_TRUE(error.startsWith(reason)) << error.toStdString();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), held);
    EXPECT_EQ(statOf(path).st_mode, mode);
}

// Saved queries of the Windows program, in Windows-1252.
const QByteArray windowsQueries = "; Abfragen\r\n[M\xFCller]\r\nKrit=ort=K\xF6ln\r\n";

// Each test gets a fresh temporary directory, removed with the fixture, so no file carries over
// from one test to the next; file() is the name FileFor gives the table "12:24".
class SavedQuerySettingsTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString file() const { return dir.filePath(u"12_24.ini"_s); }
};

TEST_F(SavedQuerySettingsTest, TheFileIsTheTableNameMadeFileSafeAndNoDirectoryGivesNoFile)
{
    EXPECT_EQ(SavedQuerySettings::FileFor(u"/q"_s, u"12:24"_s), u"/q/12_24.ini"_s);
    EXPECT_EQ(SavedQuerySettings::FileFor(u"/q"_s, u"a/b\\c*?"_s), u"/q/a_b_c__.ini"_s);
    EXPECT_EQ(SavedQuerySettings::FileFor(QString(), u"12:24"_s), QString());
}

TEST_F(SavedQuerySettingsTest, TheNineKeysAreWrittenInTheirOrderAndReadBackUnchanged)
{
    QString error;
    ASSERT_TRUE(sample().write(file(), u"Offene Posten"_s, &error)) << error.toStdString();
    // The exact text: the section header first, CRLF endings, and the keys in one fixed order
    // regardless of field order in the struct.
    EXPECT_EQ(readText(file()), u"[Offene Posten]\r\nFields=0:nummer,0:name,1:abmenge\r\nFieldWidths=1440,2000,900\r\n"
                                u"Krit=name=M*\r\nByRows=1\r\nAliveFlag=2\r\nAscending=0\r\nOrder=name\r\n"
                                u"AndJunction=0\r\nSortKey=nummer\r\n"_s);
    // Empty defaults mean every field must come from the file for the comparison to hold.
    EXPECT_EQ(SavedQuerySettings::read(file(), u"Offene Posten"_s, {}), sample());
}

TEST_F(SavedQuerySettingsTest, ValuesWithBlanksQuotesAndAnyTextComeBackAsTheyWere)
{
    // Leading and trailing blanks, double and single quotes, an unmatched quote, semicolons,
    // non-Latin text, repeated equals signs and the empty string.
    const QStringList values{u"  name=M*"_s,
                             u"name=M*  "_s,
                             u"\"quoted\""_s,
                             u"'single'"_s,
                             u"\"open"_s,
                             u"a\"b\"c"_s,
                             u"ort=Köln;land=Österreich"_s,
                             u"名前=東京"_s,
                             u"x=;y==z"_s,
                             u"\" both \""_s,
                             QString()};
    for (const QString& v : values) {
        SavedQuerySettings s = sample();
        s.Krit = v;
        s.Order = v;
        // Every pass writes the same section of the same file, so each write must replace the
        // values of the previous pass rather than add lines.
        ASSERT_TRUE(s.write(file(), u"Q"_s));
        const SavedQuerySettings back = SavedQuerySettings::read(file(), u"Q"_s, {});
        EXPECT_EQ(back.Krit, v) << v.toStdString();
        EXPECT_EQ(back.Order, v) << v.toStdString();
    }
    // Rewriting left one section with one line per key.
    EXPECT_EQ(readText(file()).count(u"Krit="_s), 1);
}

TEST_F(SavedQuerySettingsTest, NamesThatWouldSplitOrMergeSectionsAreRefusedAndTheFileStays)
{
    ASSERT_TRUE(sample().write(file(), u"Alt"_s));
    const QString before = readText(file());
    // Brackets and line breaks that could start or end a section, leading or trailing blanks, and
    // the empty name; each is refused both by IsStorableName and by write, and the file stays byte
    // for byte.
    for (const QString& name : {u"a]b"_s, u"[a"_s, u"a\nb"_s, u"a\rb"_s, u" a"_s, u"a "_s, QString()}) {
        EXPECT_FALSE(SavedQuerySettings::IsStorableName(name));
        QString error;
        EXPECT_FALSE(sample().write(file(), name, &error));
        EXPECT_EQ(readText(file()), before);
    }
    // An equals sign, a leading semicolon, non-ASCII letters and the name Default are all
    // accepted.
    for (const QString& name : {u"a b"_s, u"x=y"_s, u";note"_s, u"Größe & Preis"_s, u"Default"_s})
        EXPECT_TRUE(SavedQuerySettings::IsStorableName(name)) << name.toStdString();
}

TEST_F(SavedQuerySettingsTest, OtherKeysOfTheSectionAndOtherSectionsStay)
{
    // A comment line, a key the struct does not know, a blank line and a second section, so the
    // test can check what a save leaves alone.
    writeText(file(), u"; kept\r\n[Q]\r\nComment=mine\r\nKrit=old\r\n\r\n[Other]\r\nKrit=x\r\n"_s);
    ASSERT_TRUE(sample().write(file(), u"q"_s));
    const QString text = readText(file());
    // The name "q" finds "[Q]": the header keeps its spelling, the unknown key keeps its place,
    // and Krit is replaced where it stood.
    EXPECT_TRUE(text.startsWith(u"; kept\r\n[Q]\r\nComment=mine\r\nKrit=name=M*\r\n"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"[Other]\r\nKrit=x\r\n"_s));
    EXPECT_EQ(SavedQuerySettings::read(file(), u"Other"_s, {}).Krit, u"x"_s);
}

TEST_F(SavedQuerySettingsTest, MissingKeysSectionsAndFilesReadAsTheDefaultsAndKeysIgnoreCase)
{
    // A file that does not exist returns the defaults whole.
    SavedQuerySettings defaults;
    defaults.AliveFlag = u"9"_s;
    defaults.Ascending = u"1"_s;
    defaults.AndJunction = u"1"_s;
    defaults.SortKey = u"Default"_s;
    EXPECT_EQ(SavedQuerySettings::read(dir.filePath(u"none.ini"_s), u"Q"_s, defaults), defaults);

    // LF-only endings and keys in any letter case are read too.
    writeText(file(), u"[Q]\nANDJUNCTION=0\nkrit=a\n"_s);
    // Section lookup also ignores case, and keys absent from the section fall back to the
    // defaults.
    const SavedQuerySettings s = SavedQuerySettings::read(file(), u"q"_s, defaults);
    EXPECT_EQ(s.AndJunction, u"0"_s);
    EXPECT_EQ(s.Krit, u"a"_s);
    EXPECT_EQ(s.AliveFlag, u"9"_s);
    EXPECT_EQ(s.SortKey, u"Default"_s);
    EXPECT_EQ(SavedQuerySettings::read(file(), u"Other"_s, defaults), defaults);
}

TEST_F(SavedQuerySettingsTest, TheListHoldsTheSectionsInFileOrderOrDefaultAndAtMostAThousand)
{
    // Both a missing file and a file holding no section list just Default.
    EXPECT_EQ(SavedQuerySettings::QueryNames(dir.filePath(u"none.ini"_s)), QStringList{u"Default"_s});
    writeText(file(), u"; only a comment\r\n"_s);
    EXPECT_EQ(SavedQuerySettings::QueryNames(file()), QStringList{u"Default"_s});

    ASSERT_TRUE(sample().write(file(), u"Zuletzt"_s));
    ASSERT_TRUE(sample().write(file(), u"Alle Kunden"_s));
    // Saving under "zuletzt" updates the existing section: the list keeps the first spelling and
    // position, and no third entry appears.
    ASSERT_TRUE(sample().write(file(), u"zuletzt"_s)); // the same section
    EXPECT_EQ(SavedQuerySettings::QueryNames(file()), (QStringList{u"Zuletzt"_s, u"Alle Kunden"_s}));

    QString many;
    // 1001 sections are written, and the list holds only the first 1000 in file order.
    for (int i = 1; i <= 1001; ++i)
        many += u"[Q"_s + QString::number(i) + u"]\r\nKrit=x\r\n"_s;
    writeText(file(), many);
    const QStringList names = SavedQuerySettings::QueryNames(file());
    ASSERT_EQ(names.size(), 1000);
    EXPECT_EQ(names.first(), u"Q1"_s);
    EXPECT_EQ(names.last(), u"Q1000"_s);
}

TEST_F(SavedQuerySettingsTest, RemovingTakesOutTheWholeSectionAndNothingElse)
{
    ASSERT_TRUE(sample().write(file(), u"A"_s));
    ASSERT_TRUE(sample().write(file(), u"B"_s));
    // Removal matches the section name ignoring case.
    SavedQuerySettings::remove(file(), u"a"_s);
    EXPECT_EQ(SavedQuerySettings::QueryNames(file()), QStringList{u"B"_s});
    // Removing a section that is not there, or from a file that does not exist, changes nothing
    // and creates no file.
    SavedQuerySettings::remove(file(), u"missing"_s);
    SavedQuerySettings::remove(dir.filePath(u"none.ini"_s), u"B"_s);
    EXPECT_FALSE(QFile::exists(dir.filePath(u"none.ini"_s)));
    EXPECT_EQ(SavedQuerySettings::read(file(), u"B"_s, {}), sample());
}

TEST_F(SavedQuerySettingsTest, AFileThatCannotBeWrittenIsReportedAndLeftAsItWas)
{
    // Only the directory loses write permission while the file's own mode is left alone, so a
    // refusal here comes from the directory.
    const QString locked = dir.filePath(u"locked"_s);
    ASSERT_TRUE(QDir().mkdir(locked));
    const QString path = locked + u"/1_1.ini"_s;
    ASSERT_TRUE(sample().write(path, u"A"_s));
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
    SavedQuerySettings changed = sample();
    changed.Krit = u"new"_s;
    QString error;
    const bool written = changed.write(path, u"A"_s, &error);
    // Write permission is restored before any check or skip, so the temporary directory can still
    // be deleted.
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Root is not held back by the directory's mode, so a successful write means this case cannot
    // be made here.
    if (written)
        GTEST_SKIP() << "the directory stays writable (running as root)";
    EXPECT_FALSE(error.isEmpty());
    // The value from before the refused save is still what is read.
    EXPECT_EQ(SavedQuerySettings::read(path, u"A"_s, {}).Krit, u"name=M*"_s);
}

TEST_F(SavedQuerySettingsTest, AReadOnlyFileIsRefusedAndKeptAsItWas)
{
    // Refused for its owner, root too (where the tests run as root), and for an ordinary user.
    const QString reason = FileTrouble::Reason(UserFileError::Of(UserFileError::Kind::ReadOnly));
    // Set only when this test runs again as the unprivileged child: it checks the file it was
    // handed and ends.
    if (const QString path = qEnvironmentVariable("KLV_READ_ONLY_FILE"); !path.isEmpty()) {
        expectRefused(path, reason);
        return;
    }
    writeBytes(file(), windowsQueries);
    // Read-only for owner, group and others alike.
    ASSERT_TRUE(QFile::setPermissions(file(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    expectRefused(file(), reason);
    // Under root, the same test runs again as an ordinary user against the same file; if that
    // child cannot start, only the run as root is checked.
    if (ChildRun::privileged()) {
        QProcessEnvironment env;
        env.insert(u"KLV_READ_ONLY_FILE"_s, file());
        const ChildRun::Result child = ChildRun::unprivileged(ChildRun::currentGoogleTest(), env);
        if (child.started) {
            EXPECT_EQ(child.exitCode, 0) << child.output.toStdString();
        }
    }
}

TEST_F(SavedQuerySettingsTest, AnotherUsersFileIsRefusedAndKeptAsItWas)
{
    // A file of root's (or of any other user's) in a folder this user may write.
    const QString reason = FileTrouble::Reason(UserFileError::Of(UserFileError::Kind::OtherOwner));
    // Set only in the unprivileged rerun, which checks the file root prepared.
    if (const QString path = qEnvironmentVariable("KLV_OTHERS_FILE"); !path.isEmpty()) {
        expectRefused(path, reason);
        return;
    }
    if (!ChildRun::privileged())
        GTEST_SKIP() << "a file of another user can be made only where the tests run as root";
    writeBytes(file(), windowsQueries);
    const QByteArray name = QFile::encodeName(file());
    // Hands the file to a different user id, so the ordinary user who runs the child neither owns
    // it nor may write it.
    ASSERT_EQ(::chown(name.constData(), 4321, 4321), 0);
    ASSERT_EQ(::chmod(name.constData(), 0644), 0);
    QProcessEnvironment env;
    env.insert(u"KLV_OTHERS_FILE"_s, file());
    const ChildRun::Result child = ChildRun::unprivileged(ChildRun::currentGoogleTest(), env);
    if (!child.started)
        GTEST_SKIP() << "no ordinary user to run as: " << child.output.toStdString();
    EXPECT_EQ(child.exitCode, 0) << child.output.toStdString();
    // The refused save did not take the file over: its owner is unchanged.
    EXPECT_EQ(statOf(file()).st_uid, 4321u);
}

TEST_F(SavedQuerySettingsTest, AFileWithLinesOfTheWindowsProgramKeepsEveryNameWhenReadAndSaved)
{
    // A folder shared with the Windows program: one query saved here in UTF-8, two saved there
    // in Windows-1252, one of them with characters Latin-1 would read as control characters.
    const QByteArray windowsLines = "[M\xC3\xBCller]\r\nKrit=ort=K\xC3\xB6ln\r\n"
                                    "[B\xE4"
                                    "cker]\r\nKrit=gr\xF6\xDF"
                                    "e>5\r\n"
                                    "[Preise \x80]\r\nKrit=text=\x84neu\x93 \x96 5 \x80\r\n";
    // One file holding lines in two encodings side by side.
    writeBytes(file(), windowsLines);
    EXPECT_EQ(SavedQuerySettings::QueryNames(file()), (QStringList{u"Müller"_s, u"Bäcker"_s, u"Preise \u20ac"_s}));
    EXPECT_EQ(SavedQuerySettings::read(file(), u"Müller"_s, {}).Krit, u"ort=Köln"_s);
    EXPECT_EQ(SavedQuerySettings::read(file(), u"Bäcker"_s, {}).Krit, u"größe>5"_s);
    EXPECT_EQ(SavedQuerySettings::read(file(), u"Preise \u20ac"_s, {}).Krit, u"text=\u201eneu\u201c \u2013 5 \u20ac"_s);

    ASSERT_TRUE(sample().write(file(), u"Neu"_s));
    QFile f(file());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Each program's lines stay as it wrote them; the new section is UTF-8.
    EXPECT_TRUE(f.readAll().startsWith(QByteArray(windowsLines + "[Neu]\r\n")));
    EXPECT_EQ(SavedQuerySettings::QueryNames(file()),
              (QStringList{u"Müller"_s, u"Bäcker"_s, u"Preise \u20ac"_s, u"Neu"_s}));
}

TEST_F(SavedQuerySettingsTest, TwoProgramsSavingIntoOneFileAtOnceLoseNoQuery)
{
    // The child: waits for the word, then saves its thirty queries as fast as it can.
    if (const QString prefix = qEnvironmentVariable("KLV_SAVER_PREFIX"); !prefix.isEmpty()) {
        // The READY handshake lets the parent know both children are up before either one saves.
        std::printf("READY\n");
        std::fflush(stdout);
        std::string go;
        // Blocks until the parent writes a line, so both children start saving at almost the same
        // moment.
        std::getline(std::cin, go);
        // Each waits for the other as long as that one saves: what counts here is that no save
        // is lost, however slow the machine.
        IniFile::SetLockWaitMs(120000);
        for (int i = 1; i <= 30; ++i) {
            QString error;
            // Each child saves under its own prefix, so its thirty names differ from the other
            // child's.
            ASSERT_TRUE(sample().write(qEnvironmentVariable("KLV_SAVER_FILE"), prefix + QString::number(i), &error))
                << error.toStdString();
        }
        return;
    }
    // A table with many saved queries already: each save reads and writes a file of some size.
    QString held;
    // Forty sections with every key make each save read and rewrite a file of some size, widening
    // the time in which two saves overlap; 40 plus 2 times 30 gives the 100 names checked below.
    for (int i = 1; i <= 40; ++i) {
        held += u"[Before "_s + QString::number(i) + u"]\r\n"_s;
        for (const QString& key : SavedQuerySettings::KeyNames())
            held += key + u"=1440,2000,900\r\n"_s;
    }
    writeText(file(), held);
    QProcess children[2];
    for (int c = 0; c < 2; ++c) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"KLV_SAVER_PREFIX"_s, c == 0 ? u"First "_s : u"Second "_s);
        env.insert(u"KLV_SAVER_FILE"_s, file());
        children[c].setProcessEnvironment(env);
        // Starts this same executable again on the current test; the environment set above turns
        // it into a saving child.
        children[c].start(QCoreApplication::applicationFilePath(), ChildRun::currentGoogleTest());
    }
    // Both wait for the word before either saves.
    QByteArray output[2];
    for (int c = 0; c < 2; ++c) {
        // Gathers output until READY appears, or until a whole minute passes with nothing new.
        while (!output[c].contains("READY") && children[c].waitForReadyRead(60000))
            output[c] += children[c].readAllStandardOutput();
        ASSERT_TRUE(output[c].contains("READY")) << output[c].toStdString();
    }
    // (Written out to each at once: a child's input goes out only while someone waits on it.)
    for (QProcess& child : children) {
        child.write("go\n");
        ASSERT_TRUE(child.waitForBytesWritten(10000));
    }
    for (int c = 0; c < 2; ++c) {
        // The wait to finish matches the lock wait the children set.
        ASSERT_TRUE(children[c].waitForFinished(120000));
        output[c] += children[c].readAll();
        EXPECT_EQ(children[c].exitCode(), 0) << output[c].toStdString();
    }
    const QStringList names = SavedQuerySettings::QueryNames(file());
    // Fewer than 100 would mean a save by one child was overwritten by the other's.
    EXPECT_EQ(names.size(), 100) << names.join(u", "_s).toStdString();
    for (int i = 1; i <= 30; ++i) {
        EXPECT_TRUE(names.contains(u"First "_s + QString::number(i))) << i;
        EXPECT_TRUE(names.contains(u"Second "_s + QString::number(i))) << i;
    }
    // The sections already there stay a prefix of the file: new ones only follow them.
    EXPECT_TRUE(readText(file()).startsWith(held));
    // Nothing is left beside the file but the file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"12_24.ini"_s});
}

} // namespace
