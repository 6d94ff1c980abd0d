// The per-user settings files: read and written as they have always been (QSettings reads what
// we write, we read what it wrote), a change touches the lines of its keys only, groups and
// keys are found without regard to case, a file changed by another program is read anew, and
// one this program wrote is not read again.
#include "FileAccesses.h"
#include "TestEnvironment.h"
#include "UserSettings.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QString path(const QString& app)
{
    return UserSettings::FileName(app);
}

void writeFile(const QString& app, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path(app)).absolutePath());
    QFile f(path(app));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray readFile(const QString& app)
{
    QFile f(path(app));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool set(const QString& app, const QString& group, const QString& key, const QString& value)
{
    return UserSettings::Update(app, [&](UserSettings& s) {
        return s.setValue(group, key, value) ? IniFile::Change::Save : IniFile::Change::Refuse;
    });
}

// Values as users' settings hold them: paths, separators, quotes, blanks, controls, other
// scripts, a leading "@".
const QStringList values{u"plain"_s,
                         QString(),
                         u"C:\\Programme\\KLV; c, d"_s,
                         u"  lead and trail  "_s,
                         u"Gr\u00f6\u00dfe M\u00fcller \u20ac \U0001F600"_s,
                         u"\t"_s,
                         u"a\nb\rc"_s,
                         u"@home"_s,
                         u"@@twice"_s,
                         u"say \"hi\""_s,
                         u"a;b"_s,
                         u"a=b"_s,
                         QString(QChar(1)) + u"1f"_s,
                         QString(QChar(0)) + u"0a"_s,
                         u"#x"_s,
                         u"back\\slash"_s,
                         u"\"quoted\""_s};

} // namespace

TEST(UserSettings, TheFileIsWhereTheSettingsHaveAlwaysBeen)
{
    EXPECT_EQ(UserSettings::FileName(u"KLVViewer"_s),
              QSettings(QSettings::IniFormat, QSettings::UserScope, u"KLV"_s, u"KLVViewer"_s).fileName());
}

TEST(UserSettings, WhatQSettingsWroteReadsTheSame)
{
    {
        QSettings q(QSettings::IniFormat, QSettings::UserScope, u"KLV"_s, u"FromQt"_s);
        for (qsizetype i = 0; i < values.size(); ++i)
            q.setValue(u"Settings/Operating/V"_s + QString::number(i), values[i]);
        q.setValue(u"ConnInfos/My Conn%2Fx"_s, u"h;6550;erp;0;"_s);
        q.setValue(u"ConnInfos/M\u00fcller=1[x]"_s, u"m"_s);
        q.setValue(u"general/k"_s, u"in a group named general"_s);
        q.setValue(u"top"_s, u"outside any group"_s);
        q.setValue(u"Config/KeepAliveIdle"_s, 5);
    }
    const UserSettings s = UserSettings::Read(u"FromQt"_s);
    for (qsizetype i = 0; i < values.size(); ++i)
        EXPECT_EQ(s.value(u"Settings\\Operating"_s, u"V"_s + QString::number(i)), values[i]) << i;
    EXPECT_EQ(s.childKeys(u"connInfos"_s), (QStringList{u"My Conn%2Fx"_s, u"M\u00fcller=1[x]"_s}));
    EXPECT_EQ(s.value(u"ConnInfos"_s, u"MY CONN%2FX"_s), u"h;6550;erp;0;"_s);
    EXPECT_EQ(s.value(u"General"_s, u"k"_s), u"in a group named general"_s);
    EXPECT_EQ(s.value(QString(), u"top"_s), u"outside any group"_s);
    EXPECT_EQ(s.value(u"Config"_s, u"KeepAliveIdle"_s), u"5"_s);
}

TEST(UserSettings, WhatWeWriteQSettingsReadsTheSame)
{
    for (qsizetype i = 0; i < values.size(); ++i)
        ASSERT_TRUE(set(u"ToQt"_s, u"Settings\\Operating"_s, u"V"_s + QString::number(i), values[i]));
    ASSERT_TRUE(set(u"ToQt"_s, u"ConnInfos"_s, u"My Conn%2Fx \u00e4\u4e2d"_s, u"h;1"_s));
    ASSERT_TRUE(set(u"ToQt"_s, u"General"_s, u"k"_s, u"g"_s));
    ASSERT_TRUE(set(u"ToQt"_s, QString(), u"top"_s, u"t"_s));
    const QSettings q(QSettings::IniFormat, QSettings::UserScope, u"KLV"_s, u"ToQt"_s);
    for (qsizetype i = 0; i < values.size(); ++i)
        EXPECT_EQ(q.value(u"Settings/Operating/V"_s + QString::number(i)).toString(), values[i]) << i;
    EXPECT_EQ(q.value(u"ConnInfos/My Conn%2Fx \u00e4\u4e2d"_s).toString(), u"h;1"_s);
    EXPECT_EQ(q.value(u"General/k"_s).toString(), u"g"_s);
    EXPECT_EQ(q.value(u"top"_s).toString(), u"t"_s);
    // And so do we.
    const UserSettings s = UserSettings::Read(u"ToQt"_s);
    for (qsizetype i = 0; i < values.size(); ++i)
        EXPECT_EQ(s.value(u"Settings\\Operating"_s, u"V"_s + QString::number(i)), values[i]) << i;
}

TEST(UserSettings, AChangeTouchesItsOwnLinesOnly)
{
    // Written by hand and by an older program: a comment, a section of another program with
    // a value in Windows-1252, a hand-made group section, a key before any section.
    const QByteArray others = "Vorher=1\r\n"
                              "; meine Einstellungen\r\n"
                              "[Mine]\r\n"
                              "Note=Gr\xF6\xDF"
                              "e M\xFCller\r\n"
                              "\r\n";
    const QByteArray before = QByteArray(others + "[settings]\r\n"
                                                  "Logging = 0 ; aus\r\n"
                                                  "Operating\\VerwMode=REF\r\n"
                                                  "\r\n"
                                                  "[Settings\\Output]\r\n"
                                                  "DateMode=TAV\r\n");
    writeFile(u"Keep"_s, before);
    const UserSettings read = UserSettings::Read(u"Keep"_s);
    EXPECT_EQ(read.value(u"Mine"_s, u"Note"_s), u"Gr\u00f6\u00dfe M\u00fcller"_s);
    EXPECT_EQ(read.value(u"Settings"_s, u"Logging"_s), u"0"_s);
    EXPECT_EQ(read.value(u"SETTINGS\\operating"_s, u"verwmode"_s), u"REF"_s);
    EXPECT_EQ(read.value(u"Settings\\Output"_s, u"DateMode"_s), u"TAV"_s);
    EXPECT_EQ(read.value(QString(), u"Vorher"_s), u"1"_s);
    EXPECT_EQ(read.childKeys(u"Settings"_s), QStringList{u"Logging"_s});

    ASSERT_TRUE(set(u"Keep"_s, u"Settings"_s, u"LOGGING"_s, u"1"_s));
    ASSERT_TRUE(set(u"Keep"_s, u"Settings\\Operating"_s, u"DateMode"_s, u"SORT"_s));
    ASSERT_TRUE(set(u"Keep"_s, u"Settings\\Output"_s, u"NumMode"_s, u"RAW"_s));
    ASSERT_TRUE(set(u"Keep"_s, u"QueryForm"_s, u"Spalte 1"_s, u"1440"_s));
    // Each key keeps its spelling, a new one joins the section of its group (in the group's
    // spelling there), a new group becomes a section at the end.
    EXPECT_EQ(readFile(u"Keep"_s), QByteArray(others + "[settings]\r\n"
                                                       "Logging=1\r\n"
                                                       "Operating\\VerwMode=REF\r\n"
                                                       "Operating\\DateMode=SORT\r\n"
                                                       "\r\n"
                                                       "[Settings\\Output]\r\n"
                                                       "DateMode=TAV\r\n"
                                                       "NumMode=RAW\r\n"
                                                       "\r\n"
                                                       "[QueryForm]\r\n"
                                                       "Spalte%201=1440\r\n"));

    // A group goes with every line of it, in whatever form it was written.
    ASSERT_TRUE(UserSettings::Update(u"Keep"_s, [](UserSettings& s) {
        return s.remove(u"settings\\OUTPUT"_s) && s.remove(u"Settings\\Operating"_s) ? IniFile::Change::Save
                                                                                     : IniFile::Change::Refuse;
    }));
    EXPECT_EQ(readFile(u"Keep"_s), QByteArray(others + "[settings]\r\n"
                                                       "Logging=1\r\n"
                                                       "\r\n"
                                                       "[QueryForm]\r\n"
                                                       "Spalte%201=1440\r\n"));
}

TEST(UserSettings, AFileAnotherProgramChangedIsReadAnew)
{
    writeFile(u"Anew"_s, "[A]\nk=1\n");
    EXPECT_EQ(UserSettings::Read(u"Anew"_s).value(u"A"_s, u"k"_s), u"1"_s);
    // The same size, written in place.
    writeFile(u"Anew"_s, "[A]\nk=2\n");
    EXPECT_EQ(UserSettings::Read(u"Anew"_s).value(u"A"_s, u"k"_s), u"2"_s);
    QFile::remove(path(u"Anew"_s));
    EXPECT_EQ(UserSettings::Read(u"Anew"_s).value(u"A"_s, u"k"_s, u"none"_s), u"none"_s);
}

TEST(UserSettings, AChangeOfManyKeysReadsAndWritesOnceAndWhatItWroteIsNotReadAgain)
{
    writeFile(u"Many"_s, "[A]\r\nk=1\r\n\r\n[B]\r\nx=1\r\n[B\\C]\r\ny=2\r\n[D]\r\nz=3\r\n");
    FileAccesses accesses(path(u"Many"_s));
    if (!accesses.watching())
        GTEST_SKIP() << "the system does not tell this program who reads its files";
    // New keys ahead of other sections' lines, a key spelled anew, a group removed, keys after
    // that.
    ASSERT_TRUE(UserSettings::Update(u"Many"_s, [](UserSettings& s) {
        const bool set = s.setValue(u"A"_s, u"new"_s, u"n"_s) &&
                         s.setValue(u"b"_s, u"X"_s, u"2"_s, UserSettings::Spelling::Given) &&
                         s.setValue(u"B\\C"_s, u"w"_s, u"4"_s) && s.setValue(u"B"_s, u"v"_s, u"5"_s) &&
                         s.setValue(u"E\\F"_s, u"g"_s, u"6"_s) && s.setValue(u"E"_s, u"h"_s, u"7"_s) &&
                         s.remove(u"D"_s) && s.setValue(u"A"_s, u"after"_s, u"8"_s);
        return set ? IniFile::Change::Save : IniFile::Change::Refuse;
    }));
    FileAccesses::Counts counts = accesses.take();
    EXPECT_EQ(counts.reads, 1);
    EXPECT_EQ(counts.writes, 1);
    const UserSettings written = UserSettings::Read(u"Many"_s);
    EXPECT_EQ(accesses.take().reads, 0);

    // What it holds is what the file reads as afresh.
    const QByteArray bytes = readFile(u"Many"_s);
    EXPECT_EQ(bytes, QByteArray("[A]\r\nk=1\r\nnew=n\r\nafter=8\r\n\r\n[B]\r\nX=2\r\nv=5\r\n[B\\C]\r\ny=2\r\nw=4\r\n"
                                "[E]\r\nF\\g=6\r\nh=7\r\n"))
        << bytes.constData();
    writeFile(u"Fresh"_s, bytes);
    const UserSettings fresh = UserSettings::Read(u"Fresh"_s);
    for (const QString& group : {u"A"_s, u"B"_s, u"B\\C"_s, u"D"_s, u"E"_s, u"E\\F"_s}) {
        EXPECT_EQ(written.childKeys(group), fresh.childKeys(group)) << group.toStdString();
        for (const QString& key :
             {u"k"_s, u"new"_s, u"after"_s, u"x"_s, u"v"_s, u"y"_s, u"w"_s, u"z"_s, u"g"_s, u"h"_s}) {
            EXPECT_EQ(written.value(group, key, u"-"_s), fresh.value(group, key, u"-"_s))
                << group.toStdString() << "/" << key.toStdString();
            EXPECT_EQ(written.storedKey(group, key), fresh.storedKey(group, key));
        }
    }
}

// A save of a file this program last read or wrote takes its lines from then: what it writes is
// what a save of the file read afresh writes, after lines were added behind a last line
// without a line end, and after lines were removed.
TEST(UserSettings, ASaveOfTheFileAsLastWrittenWritesWhatAFreshReadWould)
{
    writeFile(u"Kept"_s, "[A]\r\nk=1\r\n[B]\r\nx=1");
    EXPECT_EQ(UserSettings::Read(u"Kept"_s).value(u"B"_s, u"x"_s), u"1"_s);
    ASSERT_TRUE(UserSettings::Update(u"Kept"_s, [](UserSettings& s) {
        return s.setValue(u"A"_s, u"new"_s, u"n"_s) && s.setValue(u"B"_s, u"y"_s, u"2"_s) ? IniFile::Change::Save
                                                                                          : IniFile::Change::Refuse;
    }));
    EXPECT_EQ(readFile(u"Kept"_s), QByteArray("[A]\r\nk=1\r\nnew=n\r\n[B]\r\nx=1\r\ny=2\r\n"));
    ASSERT_TRUE(UserSettings::Update(u"Kept"_s, [](UserSettings& s) {
        return s.remove(u"A"_s, u"k"_s) && s.setValue(u"B"_s, u"x"_s, u"3"_s) ? IniFile::Change::Save
                                                                              : IniFile::Change::Refuse;
    }));
    EXPECT_EQ(readFile(u"Kept"_s), QByteArray("[A]\r\nnew=n\r\n[B]\r\nx=3\r\ny=2\r\n"));
    ASSERT_TRUE(set(u"Kept"_s, u"B"_s, u"y"_s, u"4"_s));
    ASSERT_TRUE(set(u"Kept"_s, u"A"_s, u"new"_s, u"m"_s));
    const QByteArray bytes = readFile(u"Kept"_s);
    EXPECT_EQ(bytes, QByteArray("[A]\r\nnew=m\r\n[B]\r\nx=3\r\ny=4\r\n"));
    writeFile(u"KeptFresh"_s, bytes);
    const UserSettings kept = UserSettings::Read(u"Kept"_s);
    const UserSettings fresh = UserSettings::Read(u"KeptFresh"_s);
    for (const QString& key : {u"new"_s, u"k"_s, u"x"_s, u"y"_s}) {
        for (const QString& group : {u"A"_s, u"B"_s})
            EXPECT_EQ(kept.value(group, key, u"-"_s), fresh.value(group, key, u"-"_s)) << key.toStdString();
    }
}

// Another program's file of the same size as the one this program knows: the save changes
// the lines the file holds now.
TEST(UserSettings, ASaveAfterAnotherProgramRewroteTheFileChangesWhatItHoldsNow)
{
    writeFile(u"Rewritten"_s, "[A]\nk=1\nz=0\n");
    EXPECT_EQ(UserSettings::Read(u"Rewritten"_s).value(u"A"_s, u"k"_s), u"1"_s);
    writeFile(u"Rewritten"_s, "[A]\nz=1\nk=0\n");
    ASSERT_TRUE(set(u"Rewritten"_s, u"A"_s, u"k"_s, u"5"_s));
    EXPECT_EQ(readFile(u"Rewritten"_s), QByteArray("[A]\nz=1\nk=5\n"));
    EXPECT_EQ(UserSettings::Read(u"Rewritten"_s).value(u"a"_s, u"Z"_s), u"1"_s);
}

// A key in several spellings and sections: the first counts, a change goes to it, and a removal
// takes every one (and a section it leaves empty).
TEST(UserSettings, TheFirstOfAKeysSpellingsCountsAndARemovalTakesThemAll)
{
    writeFile(u"Spellings"_s, "[A]\nk=1\nK=2\n[a]\nk=3\nother=4\n");
    const UserSettings read = UserSettings::Read(u"Spellings"_s);
    EXPECT_EQ(read.value(u"a"_s, u"K"_s), u"1"_s);
    EXPECT_EQ(read.storedKey(u"a"_s, u"K"_s), u"k"_s);
    ASSERT_TRUE(set(u"Spellings"_s, u"a"_s, u"K"_s, u"9"_s));
    EXPECT_EQ(readFile(u"Spellings"_s), QByteArray("[A]\nk=9\nK=2\n[a]\nk=3\nother=4\n"));
    ASSERT_TRUE(UserSettings::Update(u"Spellings"_s, [](UserSettings& s) {
        return s.remove(u"A"_s, u"k"_s) ? IniFile::Change::Save : IniFile::Change::Refuse;
    }));
    EXPECT_EQ(readFile(u"Spellings"_s), QByteArray("[a]\nother=4\n"));
    EXPECT_EQ(UserSettings::Read(u"Spellings"_s).value(u"A"_s, u"k"_s, u"-"_s), u"-"_s);
}
