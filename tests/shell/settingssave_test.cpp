// Saving the viewer's settings: a save of many keys reads and writes the settings file once,
// however large the file; reads while a save gathers its keys see them; values the Windows
// program wrote in Windows-1252 read as what they are, in the viewer's settings and in the
// export's.
#include "AppContext.h"
#include "ExportSettings.h"
#include "FileAccesses.h"
#include "KLVViewerWindow.h"
#include "LayoutStore.h"
#include "SettingsStore.h"
#include "ViewerConfig.h"
#include "ViewerEinstellungenDialog.h"
#include "ViewerSession.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QString settingsFile()
{
    return SettingsStore::FileName(App().RegAppName);
}

void writeSettings(const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(settingsFile()).absolutePath());
    QFile f(settingsFile());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString get(const QString& section, const QString& key)
{
    return SettingsStore::GetSetting(App().RegAppName, section, key, u"-"_s);
}

void save(const QString& section, const QString& key, const QString& value)
{
    SettingsStore::SaveSetting(App().RegAppName, section, key, value);
}

// The head of a user's settings file, written by the Windows program and by hand: a comment,
// a value in Windows-1252 ("Preis 5 \u20ac \u201eneu\u201c \u2013 alt"), a group written as a key.
const QByteArray head = "; KLV Viewer\r\n"
                        "[Settings]\r\n"
                        "Logging=0\r\n"
                        "Logfile=/tmp/klv.log\r\n"
                        "Note=Preis 5 \x80 \x84neu\x93 \x96 alt\r\n"
                        "Operating\\VerwMode=REF\r\n"
                        "\r\n";

// A settings file of some megabytes: many windows' places behind the head.
QByteArray largeSettings()
{
    QByteArray bytes = head;
    for (int i = 0; i < 20000; ++i) {
        const QByteArray n = QByteArray::number(i);
        bytes += "[Window" + n + "]\r\nWindowLeft=" + n + "\r\nWindowTop=" + n +
                 "\r\nWindowWidth=12000\r\nWindowHeight=9000\r\n\r\n";
    }
    return bytes;
}

} // namespace

class SettingsSave : public ::testing::Test
{
protected:
    void SetUp() override { ViewerTest::clearSettings(); }
};

TEST_F(SettingsSave, TenKeysSavedTogetherInALargeFileReadItOnceAndWriteItOnce)
{
    const QByteArray before = largeSettings();
    writeSettings(before);
    FileAccesses accesses(settingsFile());
    if (!accesses.watching())
        GTEST_SKIP() << "the system does not tell this program who reads its files";
    {
        // Changed keys, new keys in sections at the file's beginning, middle and end, a new
        // group, a key of a group written as a key.
        const SettingsStore::Batch batch;
        save(u"Settings"_s, u"Logging"_s, u"1"_s);
        save(u"Settings"_s, u"Logfile"_s, u"/home/u/klv.log"_s);
        save(u"Settings"_s, u"QueryAutoSave"_s, u"1"_s);
        save(u"Settings\\Operating"_s, u"VerwMode"_s, u"TAV"_s);
        save(u"Settings\\Operating"_s, u"DateMode"_s, u"SORT"_s);
        save(u"Window500"_s, u"WindowLeft"_s, u"15"_s);
        save(u"Window500"_s, u"WindowState"_s, u"2"_s);
        save(u"Window19999"_s, u"WindowTop"_s, u"7"_s);
        save(u"Export\\Kunde"_s, u"Folder"_s, u"/data"_s);
        save(u"Export"_s, u"Delimiter"_s, u";"_s);
        // Nothing is read or written while the save gathers.
        const FileAccesses::Counts meanwhile = accesses.take();
        EXPECT_EQ(meanwhile.reads, 0);
        EXPECT_EQ(meanwhile.writes, 0);
    }
    FileAccesses::Counts counts = accesses.take();
    EXPECT_EQ(counts.reads, 1);
    EXPECT_EQ(counts.writes, 1);

    // Each line where it belongs; every other line as it was.
    QByteArray expected = before;
    expected.replace("Logging=0\r\nLogfile=/tmp/klv.log\r\n", "Logging=1\r\nLogfile=/home/u/klv.log\r\n");
    expected.replace("Operating\\VerwMode=REF\r\n\r\n",
                     "Operating\\VerwMode=TAV\r\nQueryAutoSave=1\r\nOperating\\DateMode=SORT\r\n\r\n");
    expected.replace("[Window500]\r\nWindowLeft=500\r\n", "[Window500]\r\nWindowLeft=15\r\n");
    expected.replace("WindowHeight=9000\r\n\r\n[Window501]", "WindowHeight=9000\r\nWindowState=2\r\n\r\n[Window501]");
    expected.replace("WindowTop=19999\r\n", "WindowTop=7\r\n");
    expected += "[Export]\r\nKunde\\Folder=/data\r\nDelimiter=\";\"\r\n";
    EXPECT_TRUE(contents(settingsFile()) == expected);
    accesses.take(); // the test's own read

    // What was written is what the program reads from then on, without reading the file.
    EXPECT_EQ(get(u"settings\\operating"_s, u"datemode"_s), u"SORT"_s);
    EXPECT_EQ(get(u"Window500"_s, u"WindowState"_s), u"2"_s);
    EXPECT_EQ(get(u"Window19999"_s, u"WindowTop"_s), u"7"_s);
    EXPECT_EQ(get(u"Window19998"_s, u"WindowTop"_s), u"19998"_s);
    EXPECT_EQ(get(u"Export"_s, u"Delimiter"_s), u";"_s);
    EXPECT_EQ(SettingsStore::GetAllKeys(App().RegAppName, u"Window500"_s),
              (QStringList{u"WindowLeft"_s, u"WindowTop"_s, u"WindowWidth"_s, u"WindowHeight"_s, u"WindowState"_s}));
    counts = accesses.take();
    EXPECT_EQ(counts.reads, 0);

    // The next save of ten keys: once again.
    {
        const SettingsStore::Batch batch;
        for (int i = 0; i < 10; ++i)
            save(u"Window"_s + QString::number(i * 1000), u"WindowWidth"_s, u"6000"_s);
    }
    counts = accesses.take();
    EXPECT_EQ(counts.reads, 1);
    EXPECT_EQ(counts.writes, 1);
    // Ten values the file holds already: neither.
    {
        const SettingsStore::Batch batch;
        for (int i = 0; i < 10; ++i)
            save(u"Window"_s + QString::number(i * 1000), u"WindowWidth"_s, u"6000"_s);
    }
    counts = accesses.take();
    EXPECT_EQ(counts.reads, 0);
    EXPECT_EQ(counts.writes, 0);
}

TEST_F(SettingsSave, AWindowsPlaceIsOneSave)
{
    writeSettings(largeSettings());
    FileAccesses accesses(settingsFile());
    if (!accesses.watching())
        GTEST_SKIP() << "the system does not tell this program who reads its files";
    QWidget window;
    window.setGeometry(100, 120, 640, 480);
    window.show();
    LayoutStore::SaveFormPosition(&window, u"Window7"_s, {});
    const FileAccesses::Counts counts = accesses.take();
    EXPECT_EQ(counts.reads, 1);
    EXPECT_EQ(counts.writes, 1);
    EXPECT_EQ(get(u"Window7"_s, u"WindowWidth"_s), u"9600"_s);
    EXPECT_EQ(get(u"Window7"_s, u"WindowHeight"_s), u"7200"_s);
    EXPECT_NE(get(u"Window7"_s, u"WindowLeft"_s), u"7"_s);
}

TEST_F(SettingsSave, TheSettingsDialogsOkAndTheProgramsEndAreOneSaveEach)
{
    writeSettings(largeSettings());
    FileAccesses accesses(settingsFile());
    if (!accesses.watching())
        GTEST_SKIP() << "the system does not tell this program who reads its files";
    KLVViewerWindow window;
    window.show();
    ViewerEinstellungenDialog* dialog = window.viewerSettingsDialog();
    dialog->show();
    accesses.take();
    // The dialog's query and font settings.
    dialog->findChild<QAbstractButton*>(u"SaveQueryAuto"_s)->setChecked(true);
    QTest::mouseClick(dialog->findChild<QAbstractButton*>(u"OKButton"_s), Qt::LeftButton);
    FileAccesses::Counts counts = accesses.take();
    EXPECT_EQ(counts.reads, 1);
    EXPECT_EQ(counts.writes, 1);
    EXPECT_EQ(get(u"Settings"_s, u"QueryAutoSave"_s), u"1"_s);

    // The viewer's settings and the main window's place.
    dialog->findChild<QAbstractButton*>(u"ProtokAktiv"_s)->setChecked(true);
    accesses.take();
    window.close();
    counts = accesses.take();
    EXPECT_EQ(counts.reads, 1);
    EXPECT_EQ(counts.writes, 1);
    EXPECT_EQ(get(u"Settings"_s, u"Logging"_s), u"1"_s);
}

TEST_F(SettingsSave, ReadsWhileASaveGathersSeeWhatItGathered)
{
    writeSettings("[Grid]\r\nk0=a\r\nk1=b\r\n[Grid\\Sub]\r\nx=1\r\n[Other]\r\nk=o\r\n");
    const auto keys = [](const QString& section) { return SettingsStore::GetAllKeys(App().RegAppName, section); };
    QStringList seen;
    {
        const SettingsStore::Batch batch;
        save(u"Grid"_s, u"k1"_s, u"B"_s);
        save(u"grid"_s, u"K2"_s, u"c"_s);
        EXPECT_EQ(get(u"GRID"_s, u"k1"_s), u"B"_s);
        EXPECT_EQ(get(u"Grid"_s, u"k2"_s), u"c"_s);
        EXPECT_EQ(keys(u"Grid"_s), (QStringList{u"k0"_s, u"k1"_s, u"K2"_s}));
        SettingsStore::DeleteSetting(App().RegAppName, u"Grid"_s, u"K0"_s);
        EXPECT_EQ(get(u"Grid"_s, u"k0"_s), u"-"_s);
        EXPECT_EQ(keys(u"Grid"_s), (QStringList{u"k1"_s, u"K2"_s}));
        // A group goes with its subgroups; a key saved after it is the group's only one.
        SettingsStore::DeleteSetting(App().RegAppName, u"Grid"_s);
        EXPECT_EQ(get(u"Grid\\Sub"_s, u"x"_s), u"-"_s);
        EXPECT_TRUE(keys(u"Grid\\Sub"_s).isEmpty());
        save(u"Grid"_s, u"k3"_s, u"d"_s);
        EXPECT_EQ(keys(u"grid"_s), QStringList{u"k3"_s});
        // A value saved twice, back to what the file holds: the last one counts.
        save(u"Other"_s, u"k"_s, u"p"_s);
        save(u"Other"_s, u"k"_s, u"o"_s);
        EXPECT_EQ(get(u"Other"_s, u"k"_s), u"o"_s);
        seen = keys(u"Grid"_s);
    }
    // The file holds what the reads saw.
    EXPECT_EQ(keys(u"Grid"_s), seen);
    EXPECT_EQ(get(u"Grid\\Sub"_s, u"x"_s), u"-"_s);
    EXPECT_EQ(get(u"Other"_s, u"k"_s), u"o"_s);
    EXPECT_EQ(contents(settingsFile()), "[Other]\r\nk=o\r\n\r\n[Grid]\r\nk3=d\r\n");
}

TEST_F(SettingsSave, ValuesInWindows1252ReadAsWhatTheyAre)
{
    // The Windows program's bytes for "\u20ac", "\u201e", "\u201c" and "\u2013", which Latin-1
    // would read as control characters.
    writeSettings(QByteArray(head) + "[Export\\Kunde_1]\r\nFileName=/daten/Preise \x80 \x84neu\x93 \x96 2024.exp\r\n");
    EXPECT_EQ(ViewerConfig::getRaw(u"Settings"_s, u"Note"_s), u"Preis 5 \u20ac \u201eneu\u201c \u2013 alt"_s);
    const ExportSettings::Entry fileName{u"FileName"_s, ExportSettings::Scope::PerCaption, u"{folder}/{name}.exp"_s,
                                         true};
    EXPECT_EQ(ExportSettings::Read(fileName, u"Kunde/1"_s), u"/daten/Preise \u20ac \u201eneu\u201c \u2013 2024.exp"_s);
    // A save elsewhere leaves those lines as the Windows program wrote them.
    ViewerConfig::set(ViewerConfig::Key::Logging, u"1"_s);
    ExportSettings::Write(fileName, u"Anderes"_s, u"/daten/\u20ac.exp"_s);
    QByteArray expected = QByteArray(head) +
                          "[Export\\Kunde_1]\r\nFileName=/daten/Preise \x80 \x84neu\x93 \x96 2024.exp\r\n" +
                          "\r\n[Export]\r\nAnderes\\FileName=/daten/\xE2\x82\xAC.exp\r\n";
    expected.replace("Logging=0", "Logging=1");
    EXPECT_EQ(contents(settingsFile()), expected);
}
