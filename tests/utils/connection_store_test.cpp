// Stored connections: the record format other readers rely on, reading back exactly what
// was written, and the registry's look-up without regard to case.
#include "ChildRun.h"
#include "ConnectionStore.h"
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using klvutils::ConnectionStore;

namespace {

// Builds the path where the tests expect the store's INI file: the redirected settings folder, a
// KLV subfolder, then the application name with ".ini". Several tests compare this file's raw
// bytes, so it must match where ConnectionStore writes.
QString iniPath(const QString& app)
{
    return TestEnvironment::settingsDir() + u"/KLV/"_s + app + u".ini"_s;
}

// Replaces any existing file with hand-made bytes, so a test can start from content that
// ConnectionStore did not produce. ASSERT_TRUE in a void helper returns only from the helper, and
// the calling test goes on.
void writeIni(const QString& app, const QByteArray& content)
{
    QDir().mkpath(TestEnvironment::settingsDir() + u"/KLV"_s);
    QFile f(iniPath(app));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

// Output fields for one read, filled with marker values beforehand so a test can tell which fields
// the store overwrote and which it left as the caller passed them.
struct Record
{
    // A read of a missing record must replace this marker with an empty host, as the first test
    // expects.
    QString host = u"caller-host"_s;
    int port = 0;
    QString mandant;
    bool withUserName = false;
    // This marker has to survive a read when the record has no user name field, as in the first
    // test and in the four-field record.
    QString userName = u"caller-user"_s;
};

// Reads through a fresh ConnectionStore, so each read sees only what is on disk and nothing an
// earlier instance still holds. Passing r lets a test preset fields, as the bad-port case does
// with port 1234.
Record read(const QString& app, const QString& name, Record r = {})
{
    ConnectionStore(app).read(name, r.host, r.port, r.mandant, r.withUserName, r.userName);
    return r;
}

} // namespace

// For a missing record, host, port and mandant are replaced by the defaults (empty, 6550, "erp")
// and the flag is cleared, but the caller's user name stays. Reading must not leave a file behind
// either.
TEST(ConnectionStore, ConnectionWithoutRecordReadsAsDefaultsAndKeepsTheUserName)
{
    const Record r = read(u"NoRecord"_s, u"Missing"_s);
    EXPECT_EQ(r.host, u""_s);
    EXPECT_EQ(r.port, 6550);
    EXPECT_EQ(r.mandant, u"erp"_s);
    EXPECT_FALSE(r.withUserName);
    EXPECT_EQ(r.userName, u"caller-user"_s);
    EXPECT_TRUE(ConnectionStore(u"NoRecord"_s).names().isEmpty());
    EXPECT_FALSE(QFile::exists(iniPath(u"NoRecord"_s))) << "reading must not create the settings";
}

// Checks the store against QSettings directly. The record is one string of five ';'-joined fields
// (host, port, mandant, flag as 1 or 0, user name) under ConnInfos, and the last-used name is
// under Connection/LRU.
TEST(ConnectionStore, RecordIsStoredInThePlainFormAndFoundAfterARestart)
{
    ASSERT_TRUE(ConnectionStore(u"Plain"_s).write(u"Prod"_s, u"erp.example.com"_s, 7000, u"m1"_s, true, u"meier"_s));
    ASSERT_TRUE(ConnectionStore(u"Plain"_s).setLastUsed(u"Prod"_s));
    const QSettings raw(QSettings::IniFormat, QSettings::UserScope, u"KLV"_s, u"Plain"_s);
    EXPECT_EQ(raw.value(u"ConnInfos/Prod"_s).toString(), u"erp.example.com;7000;m1;1;meier"_s);
    EXPECT_EQ(raw.value(u"Connection/LRU"_s).toString(), u"Prod"_s);

    // A new instance stands for a restart, so it must find the name list and the last-used name
    // from the file alone.
    const ConnectionStore restarted(u"Plain"_s);
    EXPECT_EQ(restarted.names(), QStringList{u"Prod"_s});
    EXPECT_EQ(restarted.lastUsed(), u"Prod"_s);
    const Record r = read(u"Plain"_s, u"Prod"_s);
    EXPECT_EQ(r.host, u"erp.example.com"_s);
    EXPECT_EQ(r.port, 7000);
    EXPECT_EQ(r.mandant, u"m1"_s);
    EXPECT_TRUE(r.withUserName);
    EXPECT_EQ(r.userName, u"meier"_s);
}

// Fields holding ';' and '%' must round-trip. Values such as "%3B" and "%25" already look like
// escapes, so any read that decoded them would fail these comparisons.
TEST(ConnectionStore, SeparatorAndEscapeCharactersInFieldsReadBackExactly)
{
    ConnectionStore(u"Escape"_s).write(u"c"_s, u"h;1"_s, 6551, u"a;b%3B"_s, false, u"dom;user%25;"_s);
    const Record r = read(u"Escape"_s, u"c"_s);
    EXPECT_EQ(r.host, u"h;1"_s);
    EXPECT_EQ(r.port, 6551);
    EXPECT_EQ(r.mandant, u"a;b%3B"_s);
    EXPECT_FALSE(r.withUserName);
    EXPECT_EQ(r.userName, u"dom;user%25;"_s);
}

TEST(ConnectionStore, HandWrittenRecordsFollowTheReadingRules)
{
    // Records not written by the store: four fields, a non-numeric port, seven fields, and '%'
    // signs the store did not write.
    writeIni(u"Legacy"_s, "[ConnInfos]\n"
                          "four=\"host;0;;1\"\n"
                          "badport=\"host;abc;m\"\n"
                          "extra=\"h;6552;m;0;u;ignored;too\"\n"
                          "percent=\"50%off;1;m%41\"\n");
    // "four" has port 0, which comes back as 6550, and an empty mandant, which comes back as
    // "erp". The flag is 1, and the missing fifth field leaves the caller's user name.
    Record r = read(u"Legacy"_s, u"four"_s);
    EXPECT_EQ(r.port, 6550);
    EXPECT_EQ(r.mandant, u"erp"_s);
    EXPECT_TRUE(r.withUserName);
    EXPECT_EQ(r.userName, u"caller-user"_s);

    // A port that does not parse leaves the caller's value, so 1234 stays 1234. With the default
    // Record the caller's port is 0, and the expected result is then 6550, the same as for the
    // stored 0 in "four".
    Record caller;
    caller.port = 1234;
    EXPECT_EQ(read(u"Legacy"_s, u"badport"_s, caller).port, 1234) << "an unreadable port leaves the caller's";
    EXPECT_EQ(read(u"Legacy"_s, u"badport"_s).port, 6550);

    // Fields after the fifth are ignored, so "extra" gives user "u" and port 6552.
    r = read(u"Legacy"_s, u"extra"_s);
    EXPECT_EQ(r.userName, u"u"_s);
    EXPECT_EQ(r.port, 6552);

    // A '%' the store did not write as an escape stays as it is: "50%off" and "m%41" read back
    // unchanged.
    r = read(u"Legacy"_s, u"percent"_s);
    EXPECT_EQ(r.host, u"50%off"_s) << "only the store's own escapes are decoded";
    EXPECT_EQ(r.mandant, u"m%41"_s);
}

TEST(ConnectionStore, NamesWithUnusualCharactersAreListedAndReadBack)
{
    // These names hold path separators, a backslash, '=', ';', '%', '#', brackets, a leading
    // space, non-ASCII letters and a quote, all used as INI keys.
    const QStringList names{u"a/b"_s,   u"C:\\dir"_s, u"x;y=z"_s,    u"100%"_s,    u"#hash"_s,
                            u"[sec]"_s, u" lead"_s,   u"Müller ß"_s, u"q\"uote"_s, u"a%2Fb"_s};
    ConnectionStore store(u"Unusual"_s);
    // Each name is also used as its host, so a later read shows it reached its own record and not
    // another one.
    for (const QString& n : names)
        ASSERT_TRUE(store.write(n, n, 1, u"m"_s, false, QString())) << qPrintable(n);

    // The order of names() is not checked, only which names it lists, so both lists are sorted
    // before the comparison.
    QStringList listed = ConnectionStore(u"Unusual"_s).names();
    QStringList expected = names;
    listed.sort();
    expected.sort();
    EXPECT_EQ(listed, expected);
    for (const QString& n : names)
        EXPECT_EQ(read(u"Unusual"_s, n).host, n) << qPrintable(n);
}

TEST(ConnectionStore, NamesAndSectionsAreFoundWithoutRegardToCase)
{
    // The section names are in lower and upper case, and the record is looked up as "PROD" and
    // "prod". storedName gives back the spelling found in the file.
    writeIni(u"Case"_s, "[conninfos]\nProd=h1;1;m;0;\n[CONNECTION]\nlru=Prod\n");
    ConnectionStore store(u"Case"_s);
    EXPECT_EQ(read(u"Case"_s, u"PROD"_s).host, u"h1"_s);
    EXPECT_EQ(store.storedName(u"prod"_s), u"Prod"_s);
    EXPECT_EQ(store.lastUsed(), u"Prod"_s);

    // Writing under another case of an existing name replaces that entry. The file shows the key
    // respelled "prod" at the same place, both section spellings kept, and LRU untouched even
    // though it names the old spelling.
    ASSERT_TRUE(store.write(u"prod"_s, u"h2"_s, 2, u"m"_s, false, QString()));
    EXPECT_EQ(ConnectionStore(u"Case"_s).names(), QStringList{u"prod"_s}) << "one entry, in the new spelling";
    QFile file(iniPath(u"Case"_s));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "[conninfos]\nprod=\"h2;2;m;0;\"\n[CONNECTION]\nlru=Prod\n") << "in its place";
    EXPECT_EQ(read(u"Case"_s, u"Prod"_s).host, u"h2"_s);

    // remove also matches without regard to case, and removing a name that is not stored still
    // returns true.
    ASSERT_TRUE(ConnectionStore(u"Case"_s).remove(u"PrOd"_s));
    EXPECT_TRUE(ConnectionStore(u"Case"_s).names().isEmpty());
    EXPECT_TRUE(ConnectionStore(u"Case"_s).remove(u"gone"_s)) << "removing what is not stored is no failure";
}

TEST(ConnectionStore, TheCallersOtherSettingsStayAsTheyWere)
{
    // The caller's file: a comment, its own sections, a value in Windows-1252.
    const QByteArray others = "; von Hand\r\n[Mine]\r\nNote=Gr\xF6\xDF"
                              "e M\xFCller\r\n\r\n[Settings]\r\nLogging=1\r\n";
    // The caller's comment, CRLF line ends, sections and non-UTF-8 bytes must stay byte-identical
    // through a write, setLastUsed and remove. Only the Connection section is appended, and the
    // removed record's section leaves nothing behind.
    writeIni(u"Shared"_s, others);
    ASSERT_TRUE(ConnectionStore(u"Shared"_s).write(u"Prod"_s, u"h"_s, 7000, u"m"_s, false, QString()));
    ASSERT_TRUE(ConnectionStore(u"Shared"_s).setLastUsed(u"Prod"_s));
    ASSERT_TRUE(ConnectionStore(u"Shared"_s).remove(u"Prod"_s));
    QFile f(iniPath(u"Shared"_s));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), others + "\r\n[Connection]\r\nLRU=Prod\r\n");
}

TEST(ConnectionStore, ARecordTheWindowsProgramWroteInWindows1252ReadsAsWhatItIs)
{
    // Host, client and user name with characters that Latin-1 would read as control
    // characters ("\u20ac", "\u201e", "\u201c", "\u2013").
    const QByteArray windows = "[ConnInfos]\r\nPreise \x80=\"erp-\x80.example.com;7000;m\x96"
                               "1;1;\x84meier\x93\"\r\n";
    writeIni(u"Ansi"_s, windows);
    const ConnectionStore store(u"Ansi"_s);
    // The section is read as Windows-1252 for keys as well as values, so names() and read() must
    // agree on the name.
    EXPECT_EQ(store.names(), QStringList{u"Preise \u20ac"_s});
    const Record r = read(u"Ansi"_s, u"Preise \u20ac"_s);
    EXPECT_EQ(r.host, u"erp-\u20ac.example.com"_s);
    EXPECT_EQ(r.port, 7000);
    EXPECT_EQ(r.mandant, u"m\u20131"_s);
    EXPECT_TRUE(r.withUserName);
    EXPECT_EQ(r.userName, u"\u201emeier\u201c"_s);
    // The record stays as that program wrote it when the last-used one is stored.
    ASSERT_TRUE(ConnectionStore(u"Ansi"_s).setLastUsed(u"Preise \u20ac"_s));
    QFile f(iniPath(u"Ansi"_s));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file must equal the old bytes plus the appended Connection section alone, using the
    // file's CRLF line ends.
    EXPECT_EQ(f.readAll(), windows + "\r\n[Connection]\r\nLRU=Preise \xE2\x82\xAC\r\n");
}

TEST(ConnectionStore, AReadOnlyStoreIsRefusedAndKept)
{
    ASSERT_TRUE(ConnectionStore(u"ReadOnly"_s).write(u"Prod"_s, u"h"_s, 7000, u"m"_s, false, QString()));
    const QString file = iniPath(u"ReadOnly"_s);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray held = f.readAll();
    f.close();
    // With the file readable by its owner only, write and remove must both fail, lastError must
    // give ReadOnly, and the bytes must stay as they were. Write permission is restored at the
    // end.
    ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner));
    ConnectionStore store(u"ReadOnly"_s);
    EXPECT_FALSE(store.write(u"Test"_s, u"t"_s, 1, u"m"_s, false, QString()));
    EXPECT_EQ(store.lastError().kind(), UserFileError::Kind::ReadOnly);
    EXPECT_FALSE(store.remove(u"Prod"_s));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), held);
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
}

TEST(ConnectionStore, AStoreThatCannotBeWrittenReportsIt)
{
    // A file where the application's folder should be: nothing can be written below it.
    writeIni(u"Blocked"_s, "");
    // The '/' makes the store's path run through "Blocked.ini" as a folder. writeIni made that a
    // plain file, so nothing can be created below it. names() then reads as empty, and each change
    // reports false.
    const QString app = u"Blocked.ini/App"_s;
    ConnectionStore store(app);
    EXPECT_TRUE(store.names().isEmpty());
    EXPECT_FALSE(store.write(u"c"_s, u"h"_s, 1, u"m"_s, false, QString()));
    EXPECT_FALSE(ConnectionStore(app).setLastUsed(u"c"_s));
    EXPECT_FALSE(ConnectionStore(app).write(QString(), u"h"_s, 1, u"m"_s, false, QString()));
}

TEST(ConnectionStore, ADiskThatFillsDoesNotCutTheStoreShort)
{
    // Runs again as a child, with a small disk of its own for the settings folder.
    const QString disk = qEnvironmentVariable("KLV_STORE_DISK");
    // Without KLV_STORE_DISK, this is the outer run. It relaunches the same test through ChildRun
    // with a small disk mounted at a temporary folder, and the child sees the variable and runs
    // the body below. An exit code of 0 means the child's checks passed, and its output is
    // attached if they did not.
    if (disk.isEmpty()) {
        QTemporaryDir folder;
        QProcessEnvironment env;
        env.insert(u"KLV_STORE_DISK"_s, folder.path());
        const ChildRun::Result child = ChildRun::onSmallDisk(folder.path(), 64, ChildRun::currentGoogleTest(), env);
        if (!child.started)
            GTEST_SKIP() << "no file system of a process's own can be mounted here";
        EXPECT_EQ(child.exitCode, 0) << child.output.toStdString();
        return;
    }
    const QString folder = TestEnvironment::settingsDir() + u"/KLV"_s;
    QDir(folder).removeRecursively();
    // The KLV settings folder becomes a link to the small disk, so the store's file lands there.
    ASSERT_TRUE(QFile::link(disk, folder));
    // 200 records make the file larger than three 4096-byte blocks, so rewriting it needs more
    // room than is left after the filler.
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(ConnectionStore(u"Full"_s).write(u"Verbindung "_s + QString::number(i), u"erp.example.com"_s, 6550,
                                                     u"mandant"_s, true, u"a user name of some length"_s));
    QFile file(iniPath(u"Full"_s));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray held = file.readAll();
    file.close();
    ASSERT_GT(held.size(), 3 * 4096);
    // Less room is left than the file needs: the write is cut short, and the store says so.
    {
        // Writes 4096-byte blocks until a write falls short, so the disk is full, then frees one
        // block. Unbuffered lets each write reach the file at once, so the loop sees the short
        // write.
        QFile filler(disk + u"/filler"_s);
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size()) {
        }
        ASSERT_TRUE(filler.resize(filler.size() - 4096));
    }
    // setLastUsed must report false, and both the file's bytes and all 200 names must be as before
    // the attempt.
    EXPECT_FALSE(ConnectionStore(u"Full"_s).setLastUsed(u"Verbindung 7"_s));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), held);
    EXPECT_EQ(ConnectionStore(u"Full"_s).names().size(), 200);
}
