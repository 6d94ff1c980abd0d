// The small program-wide helpers: values, file names, the saved-query directory, the settings
// store and the stand-in for registry values.
#include "AppContext.h"
#include "FileNames.h"
#include "FileTrouble.h"
#include "MainModul.h"
#include "MessageBoxes.h"
#include "RegistryFile.h"
#include "SettingsStore.h"
#include "ViewerConfig.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using ViewerTest::MessageBoxes;
using namespace MainModul;

namespace {} // namespace

TEST(Values, FieldKeysAndNames)
{
    // BuildFeldKey joins table and field with '#' and appends S when the third argument is false,
    // E when it is true: ("ADRESSE", "NAME", false) gives "ADRESSE#NAME#S".
    EXPECT_EQ(BuildFeldKey(u"ADRESSE"_s, u"NAME"_s, false), u"ADRESSE#NAME#S");
    EXPECT_EQ(BuildFeldKey(u"x"_s, u"1"_s, true), u"x#1#E");
    EXPECT_TRUE(IsExtraFeldKey(u"a#0#E"_s));
    // The trailing marker is compared case by case, so a lowercase e is not taken as the
    // extra-field marker.
    EXPECT_FALSE(IsExtraFeldKey(u"a#0#e"_s));
    // A '^' between two names, as in "kunde^name", makes IsVerknFeld true; a bare name gives
    // false.
    EXPECT_TRUE(IsVerknFeld(u"kunde^name"_s));
    EXPECT_FALSE(IsVerknFeld(u"name"_s));
    // A text of the form "12:24" is accepted as a database group name, while an ordinary word such
    // as "Rohling" is not.
    EXPECT_TRUE(IsDbGroupName(u"12:24"_s));
    EXPECT_FALSE(IsDbGroupName(u"Rohling"_s));
}

// Bool2Str writes exactly "1" or "0", and Str2Bool reads only the exact text "1" as true.
TEST(Values, BooleanTexts)
{
    EXPECT_EQ(Bool2Str(true), u"1");
    EXPECT_EQ(Bool2Str(false), u"0");
    EXPECT_TRUE(Str2Bool(u"1"_s));
    // "True", "-1", a leading blank, a null string and "01" all read false; the streamed text
    // names the failing input in the test output.
    for (const QString& t : {u"True"_s, u"-1"_s, u" 1"_s, QString(), u"01"_s})
        EXPECT_FALSE(Str2Bool(t)) << t.toStdString();
}

// ErpText2Bool accepts "1" or the exact word held in App().ErpTrueText, compared with case.
TEST(Values, TheServersTrueWordIsComparedAsItIs)
{
    // App() is shared by all tests, so the word set here stays until it is cleared at the end of
    // this test.
    App().ErpTrueText = u"Ja"_s;
    EXPECT_TRUE(ErpText2Bool(u"Ja"_s));
    EXPECT_TRUE(ErpText2Bool(u"1"_s));
    // "ja" differs from "Ja" only in case and still reads false.
    EXPECT_FALSE(ErpText2Bool(u"ja"_s));
    EXPECT_FALSE(ErpText2Bool(u"Nein"_s));
    // Pattern characters in the server's word are plain characters.
    App().ErpTrueText = u"[x"_s;
    // "[x" would be an unclosed class if read as a pattern; here it matches itself as literal
    // text.
    EXPECT_TRUE(ErpText2Bool(u"[x"_s));
    App().ErpTrueText = u"J*"_s;
    // With "J*" as the word, "Ja" is false: the asterisk is no wildcard.
    EXPECT_FALSE(ErpText2Bool(u"Ja"_s));
    App().ErpTrueText = u"#"_s;
    // With "#" as the word, "7" is false: the sign does not stand for a digit.
    EXPECT_FALSE(ErpText2Bool(u"7"_s));
    App().ErpTrueText.clear();
    // An empty text does not match an empty word, so a cleared ErpTrueText does not turn empty
    // fields into true.
    EXPECT_FALSE(ErpText2Bool(QString()));
}

TEST(Values, HexAndMinMax)
{
    // HexPadded writes upper-case hex padded with zeros to the given width but never cuts: widths
    // 1 and 0 still give "FF" for 255.
    EXPECT_EQ(HexPadded(255, 4), u"00FF");
    EXPECT_EQ(HexPadded(255, 1), u"FF");
    EXPECT_EQ(HexPadded(255, 0), u"FF");
    // -1 comes out as "FFFFFFFF", its eight-digit unsigned 32-bit form, even with width 2.
    EXPECT_EQ(HexPadded(-1, 2), u"FFFFFFFF");
    EXPECT_EQ(MaxValue(3, 5), 5);
    EXPECT_EQ(MinValue(3, 5), 3);
    // Mixed int and double arguments are accepted: MaxValue(2, 2.5) is 2.5 and MinValue(2.5, 2) is
    // 2.0.
    EXPECT_DOUBLE_EQ(MaxValue(2, 2.5), 2.5);
    EXPECT_DOUBLE_EQ(MinValue(2.5, 2), 2.0);
    // Of two equal values the first comes back.
    const QString a = u"x"_s;
    const QString b = u"x"_s;
    // Comparing constData pointers checks which object came back, not just its text: for equal
    // values the first argument is returned.
    EXPECT_EQ(MaxValue(a, b).constData(), a.constData());
    EXPECT_EQ(MinValue(a, b).constData(), a.constData());
}

TEST(FileNames, CleaningNames)
{
    // With false, ':', '/' and '\' all become '_'; with true, both slashes become '/' and only ':'
    // is replaced.
    EXPECT_EQ(MakeValidFileName(u"12:24/a\\b"_s, false), u"12_24_a_b");
    EXPECT_EQ(MakeValidFileName(u"dir\\sub/x:y"_s, true), u"dir/sub/x_y");
    // Each of * ? " < > | turns into '_', while the blank and the dot before the extension stay.
    EXPECT_EQ(MakeValidFileName(u"a*b?c\"d<e>f|g h.ini"_s, false), u"a_b_c_d_e_f_g h.ini");
    // ".." becomes "__", and the slash in "../etc" becomes '_', giving ".._etc": one name rather
    // than a path leaving the directory.
    EXPECT_EQ(FileNames::SafePathComponent(u".."_s), u"__");
    EXPECT_EQ(FileNames::SafePathComponent(u"../etc"_s), u".._etc");
    // A bare name has an empty parent.
    EXPECT_EQ(ParentPath(u"name"_s), QString());
    // With a trailing slash the part after it is empty, so "/a/b/" yields "/a/b", while "/a/b"
    // yields "/a".
    EXPECT_EQ(ParentPath(u"/a/b/"_s), u"/a/b");
    EXPECT_EQ(ParentPath(u"/a/b"_s), u"/a");
}

TEST(FileNames, TheSavedQueryDirectory)
{
    // The options are given by position; the second member is byUser, which puts the user name as
    // a level between the base directory and the client id.
    FileNames::QuerySaveOptions own{true, true, false, u"/data/queries/"_s};
    EXPECT_EQ(FileNames::BuildQuerySettingsDir(own, u"anna"_s, u"M1"_s, QString()), u"/data/queries/anna/M1");
    own.byUser = false;
    // Without byUser the client id goes directly under the base directory.
    EXPECT_EQ(FileNames::BuildQuerySettingsDir(own, u"anna"_s, u"M1"_s, QString()), u"/data/queries/M1");
    // A client id from the server stays one directory below the chosen one.
    EXPECT_EQ(FileNames::BuildQuerySettingsDir(own, u"anna"_s, u"../../etc"_s, QString()), u"/data/queries/.._.._etc");
    // A client id of exactly ".." comes out as "__", so it cannot name the base directory's
    // parent.
    EXPECT_EQ(FileNames::BuildQuerySettingsDir(own, u"anna"_s, u".."_s, QString()), u"/data/queries/__");

    // With the third option on, the directory text is placed under the client directory's "win"
    // folder: backslashes become slashes, the trailing one is dropped and the user name follows,
    // while the client id M1 does not appear.
    FileNames::QuerySaveOptions mand{true, false, true, u"KLVViewer"_s};
    EXPECT_EQ(FileNames::BuildQuerySettingsDir(mand, u"anna"_s, u"M1"_s, u"\\\\srv\\erp\\m1\\"_s),
              u"//srv/erp/m1/win/KLVViewer/anna");

    // No option, no directory text, no client directory: no place at all (never the root).
    EXPECT_EQ(FileNames::BuildQuerySettingsDir({true, false, false, u"/x"_s}, u"anna"_s, u"M1"_s, u"/m"_s), QString());
    // No directory text with the first two options on also gives an empty result, not "anna/M1"
    // under the root.
    EXPECT_EQ(FileNames::BuildQuerySettingsDir({true, true, false, QString()}, u"anna"_s, u"M1"_s, QString()),
              QString());
    // The third option without a client directory (empty fourth argument) gives an empty result
    // although the text "x" is set.
    EXPECT_EQ(FileNames::BuildQuerySettingsDir({true, false, true, u"x"_s}, u"anna"_s, u"M1"_s, QString()), QString());
}

TEST(FileNames, DirectoryTreesAreCreatedAndFailuresReported)
{
    QTemporaryDir dir;
    const QString deep = dir.filePath(u"a/b/c"_s);
    // MakeDirTree creates every missing level of "a/b/c" in one call.
    EXPECT_TRUE(MakeDirTree(deep));
    EXPECT_TRUE(QFileInfo(deep).isDir());
    EXPECT_TRUE(MakeDirTree(deep)); // exists: left alone

    // A plain file named "file" stands where a directory is needed, so creating "file/sub" must
    // fail.
    QFile blocker(dir.filePath(u"file"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    int number = 0;
    QString text;
    // The three-argument form reports a failure through its pointers: a nonzero error number and a
    // non-empty text.
    EXPECT_FALSE(FileNames::MakeDirTree(dir.filePath(u"file/sub"_s), &number, &text));
    EXPECT_NE(number, 0);
    EXPECT_FALSE(text.isEmpty());
}

// Each test starts without the Settings section, with the own-directory base in a fresh temporary
// directory and a plain widget as main form carrying MandID "M/1" and a client directory path as
// properties.
class QueryDirectory : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Removing the section first gives each test the defaults rather than values left by an
        // earlier test.
        SettingsStore::DeleteSetting(App().RegAppName, u"Settings"_s);
        ViewerConfig::set(ViewerConfig::Key::QuerySaveDirIndiv, root.path());
        form.setProperty("MandID", u"M/1"_s);
        form.setProperty("MandDirUNC", u"\\\\srv\\m1"_s);
        // App().MainForm points at the fixture's own member; TearDown clears it before form is
        // destroyed.
        App().MainForm = &form;
    }
    void TearDown() override
    {
        App().MainForm = nullptr;
        // ViewerSettingsForm is cleared as well, since one test points it at a dialog on its own
        // stack.
        App().ViewerSettingsForm = nullptr;
        SettingsStore::DeleteSetting(App().RegAppName, u"Settings"_s);
    }
    QTemporaryDir root;
    QWidget form;
};

TEST_F(QueryDirectory, FollowsTheStoredSettingsAndTheMainWindow)
{
    // The expected user level is built the same way as the code builds it: the login name after
    // SafePathComponent.
    const QString user = FileNames::SafePathComponent(GetWindowsUserName());
    ASSERT_FALSE(user.isEmpty());
    // "M/1" becomes "M_1", the slash in the client id replaced so it stays one level; the config
    // file lies inside that directory.
    EXPECT_EQ(GetQuerySettingsDir(), root.path() + u'/' + user + u"/M_1"_s);
    EXPECT_EQ(GetViewerConfigFile(), root.path() + u'/' + user + u"/M_1/ViewerConfig.ini"_s);

    // Here the client-directory option is set while the own-directory option keeps its default.
    ViewerConfig::setBool(ViewerConfig::Key::QuerySaveByUser, false);
    ViewerConfig::setBool(ViewerConfig::Key::QuerySaveInMand, true);
    ViewerConfig::set(ViewerConfig::Key::QuerySaveDirMand, u"Abfragen"_s);
    // Both options stored: the client directory wins.
    EXPECT_EQ(GetQuerySettingsDir(), u"//srv/m1/win/Abfragen"_s);

    // With both options off there is no place, and the config file, which lies inside that place,
    // is empty too.
    ViewerConfig::setBool(ViewerConfig::Key::QuerySaveIndiv, false);
    ViewerConfig::setBool(ViewerConfig::Key::QuerySaveInMand, false);
    EXPECT_EQ(GetQuerySettingsDir(), QString());
    EXPECT_EQ(GetViewerConfigFile(), QString());
}

TEST_F(QueryDirectory, TheOpenSettingsDialogsControlsWin)
{
    // With App().ViewerSettingsForm set, the controls found by object name outweigh the stored
    // settings: the unchecked box drops the user level and the typed path replaces the stored
    // base.
    QWidget dialog;
    // The controls are parented to dialog and are deleted with it when the test ends.
    auto* byUser = new QCheckBox(&dialog);
    byUser->setObjectName(u"SaveQueryByUser"_s);
    auto* indiv = new QRadioButton(&dialog);
    indiv->setObjectName(u"SaveQueryIndivDir"_s);
    indiv->setChecked(true);
    auto* dirBox = new QLineEdit(root.filePath(u"typed"_s), &dialog);
    dirBox->setObjectName(u"SaveQueryDir"_s);
    App().ViewerSettingsForm = &dialog;
    EXPECT_EQ(GetQuerySettingsDir(), root.filePath(u"typed/M_1"_s));
}

TEST_F(QueryDirectory, IsCreatedWhenAskedAlsoWithoutAutomaticSaving)
{
    MessageBoxes boxes;
    // Automatic saving is switched off to show that EnsureQuerySettingsDir still creates the
    // directory when called; success shows no box.
    ViewerConfig::setBool(ViewerConfig::Key::QueryAutoSave, false);
    ViewerConfig::setBool(ViewerConfig::Key::QuerySaveByUser, false);
    EXPECT_TRUE(EnsureQuerySettingsDir());
    EXPECT_TRUE(QFileInfo(root.filePath(u"M_1"_s)).isDir());
    EXPECT_TRUE(boxes.texts.isEmpty());
}

TEST_F(QueryDirectory, AFailureIsShownWithMessage27AndKept)
{
    MessageBoxes boxes;
    // Message 27 gets a known text so the box can be matched: that text, a newline, the full path
    // that failed, a newline and a reason in parentheses.
    App().MessageTexts.SetText(27, u"Cannot create:"_s);
    QFile blocker(root.filePath(u"file"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The base directory is a plain file, so creating "file/M_1" below it fails.
    ViewerConfig::set(ViewerConfig::Key::QuerySaveDirIndiv, root.filePath(u"file"_s));
    ViewerConfig::setBool(ViewerConfig::Key::QuerySaveByUser, false);
    EXPECT_FALSE(EnsureQuerySettingsDir());
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts[0].startsWith(u"Cannot create:\n"_s + root.filePath(u"file/M_1"_s) + u"\n("_s))
        << boxes.texts[0].toStdString();
    // The failure is also kept in App().QuerySettingsDirError.
    EXPECT_FALSE(App().QuerySettingsDirError.isEmpty());
    // Message 27 is emptied again so later tests see no text left by this one.
    App().MessageTexts.SetText(27, QString());
}

TEST(SettingsStore, SectionsAndKeysAreFoundWithoutRegardToCase)
{
    // Section and key are found without regard to case.
    SettingsStore::SaveSetting(u"KLVTest"_s, u"QueryWindowSettings"_s, u"TabellenListeTop"_s, u"120"_s);
    EXPECT_EQ(SettingsStore::GetSetting(u"KLVTest"_s, u"querywindowsettings"_s, u"TabellenListetop"_s), u"120");
    SettingsStore::SaveSetting(u"KLVTest"_s, u"QUERYWINDOWSETTINGS"_s, u"tabellenlistetop"_s, u"240"_s);
    // A save under other casing overwrites the value in place; the key keeps the spelling of its
    // first save, so only one key is listed.
    EXPECT_EQ(SettingsStore::GetAllKeys(u"KLVTest"_s, u"QueryWindowSettings"_s), QStringList{u"TabellenListeTop"_s});
    EXPECT_EQ(SettingsStore::GetSetting(u"KLVTest"_s, u"QueryWindowSettings"_s, u"TabellenListeTop"_s), u"240");
    // A missing section returns the fourth argument as the default.
    EXPECT_EQ(SettingsStore::GetSetting(u"KLVTest"_s, u"Nope"_s, u"x"_s, u"d"_s), u"d");
}

TEST(SettingsStore, NestedSectionsAndTheTopLevel)
{
    // A backslash in a section name nests sections; a lone backslash names the file's top level.
    SettingsStore::SaveSetting(u"KLVTest"_s, u"Export\\Kunden"_s, u"Delimiter"_s, u";"_s);
    SettingsStore::SaveSetting(u"KLVTest"_s, u"\\"_s, u"SchlüsselSchätzen"_s, u"1"_s);
    // Case is ignored also for the nested section and for the non-ASCII key "SchlüsselSchätzen".
    EXPECT_EQ(SettingsStore::GetSetting(u"KLVTest"_s, u"export\\KUNDEN"_s, u"delimiter"_s), u";");
    EXPECT_EQ(SettingsStore::GetSetting(u"KLVTest"_s, u"\\"_s, u"schlüsselschätzen"_s), u"1");
    // The store is a file of the user's own configuration directory, never the real one in tests.
    EXPECT_TRUE(SettingsStore::FileName(u"KLVTest"_s).endsWith(u"/KLV/KLVTest.ini"_s));
    // Deleting "Export" also removes "Export\Kunden", so the default "gone" comes back.
    SettingsStore::DeleteSetting(u"KLVTest"_s, u"Export"_s);
    EXPECT_EQ(SettingsStore::GetSetting(u"KLVTest"_s, u"Export\\Kunden"_s, u"Delimiter"_s, u"gone"_s), u"gone");
}

TEST(SettingsStore, AValueTheFileHoldsIsNotWrittenAgainAndAFailedWriteIsNoted)
{
    AppContext context;
    SettingsStore::SaveSetting(u"KLVSame"_s, u"Settings"_s, u"Logging"_s, u"1"_s);
    const QString file = SettingsStore::FileName(u"KLVSame"_s);
    // With the file read-only, saving the value it already holds, even under other casing, writes
    // nothing and notes no trouble.
    ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner));
    SettingsStore::SaveSetting(u"KLVSame"_s, u"settings"_s, u"LOGGING"_s, u"1"_s);
    EXPECT_TRUE(FileTrouble::Take().isEmpty());
    // Saving "0" must write and fails: exactly one note names the file and ends with the read-only
    // reason, and the stored value stays "1".
    SettingsStore::SaveSetting(u"KLVSame"_s, u"Settings"_s, u"Logging"_s, u"0"_s);
    const QStringList noted = FileTrouble::Take();
    ASSERT_EQ(noted.size(), 1);
    EXPECT_TRUE(noted.first().contains(file)) << noted.first().toStdString();
    EXPECT_TRUE(noted.first().endsWith(FileTrouble::Reason(UserFileError::Of(UserFileError::Kind::ReadOnly))));
    EXPECT_EQ(SettingsStore::GetSetting(u"KLVSame"_s, u"Settings"_s, u"Logging"_s), u"1"_s);
    // Write permission is given back so later runs can rewrite and delete the file.
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
}

TEST(ViewerConfig, DefaultsWithoutStoredSettings)
{
    // Without the Settings section: logging off, log file klv.log, window state saved, automatic
    // query saving on, column headers by name and not by description.
    SettingsStore::DeleteSetting(App().RegAppName, u"Settings"_s);
    EXPECT_FALSE(ViewerConfig::getBool(ViewerConfig::Key::Logging));
    EXPECT_TRUE(ViewerConfig::get(ViewerConfig::Key::Logfile).endsWith(u"/klv.log"_s));
    EXPECT_TRUE(ViewerConfig::getBool(ViewerConfig::Key::SaveWindowState));
    EXPECT_TRUE(ViewerConfig::getBool(ViewerConfig::Key::QueryAutoSave));
    EXPECT_TRUE(ViewerConfig::getBool(ViewerConfig::Key::ColHeadersNames));
    EXPECT_FALSE(ViewerConfig::getBool(ViewerConfig::Key::ColHeadersDesc));
    // Saved queries go to the user's data folder, not beside the program.
    EXPECT_EQ(ViewerConfig::get(ViewerConfig::Key::QuerySaveDirIndiv),
              QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u"/KLV/KLVViewer"_s);
    // ShowInfosysForm lives at the top level of the store, not in Settings.
    EXPECT_EQ(ViewerConfig::section(ViewerConfig::Key::ShowInfosysForm), u"\\");
    // A section and key stored in lowercase still override the default.
    SettingsStore::SaveSetting(App().RegAppName, u"settings"_s, u"savewindowstate"_s, u"0"_s);
    EXPECT_FALSE(ViewerConfig::getBool(ViewerConfig::Key::SaveWindowState));
    SettingsStore::DeleteSetting(App().RegAppName, u"Settings"_s);
}

// The Windows program wrote Booleans both as "1"/"0" and as "True"/"False"; both read, one is
// written. A text that is neither reads as the key's default.
TEST(ViewerConfig, BooleansReadInBothSpellingsAndAreWrittenAsOneOrZero)
{
    using Key = ViewerConfig::Key;
    // stored writes under the section and name that ViewerConfig itself gives for the key and
    // optional sub-part, so the test follows wherever a key lives.
    const auto stored = [](Key key, const QString& text, const QString& sub = QString()) {
        SettingsStore::SaveSetting(App().RegAppName, ViewerConfig::section(key, sub), ViewerConfig::name(key, sub),
                                   text);
    };
    // Unlike Str2Bool, "True" in any case, a leading blank and "-1" all read true here.
    for (const QString& yes : {u"1"_s, u"True"_s, u"TRUE"_s, u" true"_s, u"-1"_s}) {
        stored(Key::SaveWindowState, yes);
        EXPECT_TRUE(ViewerConfig::getBool(Key::SaveWindowState)) << yes.toStdString();
    }
    for (const QString& no : {u"0"_s, u"False"_s, u"false"_s}) {
        stored(Key::SaveWindowState, no);
        EXPECT_FALSE(ViewerConfig::getBool(Key::SaveWindowState)) << no.toStdString();
    }
    // "ja" is neither spelling, so each key falls back to its own default: true for
    // SaveWindowState, false for ColHeadersDesc.
    stored(Key::SaveWindowState, u"ja"_s);
    EXPECT_TRUE(ViewerConfig::getBool(Key::SaveWindowState));
    stored(Key::ColHeadersDesc, u"ja"_s);
    EXPECT_FALSE(ViewerConfig::getBool(Key::ColHeadersDesc));

    // setBool writes "1" or "0", each key into its own section: KeyListAutoSort goes to
    // SchlWindowSettings.
    ViewerConfig::setBool(Key::KeyListAutoSort, true);
    EXPECT_EQ(SettingsStore::GetSetting(App().RegAppName, u"SchlWindowSettings"_s, u"KeyListAutoSort"_s), u"1");
    // For FontBold the sub-part prefixes the name: "Data" gives "DataFontBold" in Settings.
    ViewerConfig::setBool(Key::FontBold, false, u"Data"_s);
    EXPECT_EQ(SettingsStore::GetSetting(App().RegAppName, u"Settings"_s, u"DataFontBold"_s), u"0");
    // A display mode's keys lie in the mode's own section.
    ViewerConfig::set(Key::DateMode, u"SORT"_s, u"Output"_s);
    EXPECT_EQ(SettingsStore::GetSetting(App().RegAppName, u"Settings\\Output"_s, u"DateMode"_s), u"SORT");
    // Nothing is stored for Universal, so its default "TAV4" comes back.
    EXPECT_EQ(ViewerConfig::get(Key::DateMode, u"Universal"_s), u"TAV4");
    // Both sections are removed so later tests start from the defaults.
    SettingsStore::DeleteSetting(App().RegAppName, u"Settings"_s);
    SettingsStore::DeleteSetting(App().RegAppName, u"SchlWindowSettings"_s);
}

TEST(RegistryFile, ValuesOfEveryStoredForm)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"registry.reg"_s);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file has the registry export layout with CRLF line ends; key and value names are looked
    // up without regard to case.
    f.write("Windows Registry Editor Version 5.00\r\n\r\n"
            "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\EXCEL.EXE]\r\n"
            "@=\"/usr/bin/localc\"\r\n"
            "\"Path\"=\"C:\\\\Office \\\"16\\\"\"\r\n"
            "\"Count\"=dword:00000100\r\n"
            "\"Minus\"=dword:ffffffff\r\n"
            "\"Home\"=str(2):\"%KLV_REG_TEST%/x\"\r\n"
            "\"Nothing\"=str(2):\"%KLV_REG_UNSET_EMPTY%\"\r\n"
            "\"Binary\"=hex:01,02\r\n");
    f.close();
    qputenv("KLV_REG_TEST", "/home/anna");
    qputenv("KLV_REG_UNSET_EMPTY", "");
    const QString key = u"software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\excel.exe"_s;
    QString v;
    // An empty value name reads the default value written as "@".
    EXPECT_TRUE(RegistryFile::ReadValue(path, HKEY_LOCAL_MACHINE, key, QString(), v));
    EXPECT_EQ(v, u"/usr/bin/localc");
    EXPECT_TRUE(RegistryFile::ReadValue(path, HKEY_LOCAL_MACHINE, key, u"path"_s, v));
    // In the file, "\\" stands for one backslash and "\"" for a quote; both are undone on reading.
    EXPECT_EQ(v, u"C:\\Office \"16\"");
    EXPECT_TRUE(RegistryFile::ReadValue(path, HKEY_LOCAL_MACHINE, key, u"Count"_s, v));
    // dword values are hex: 00000100 is 256, and ffffffff is read as the signed -1.
    EXPECT_EQ(v, u"256");
    EXPECT_TRUE(RegistryFile::ReadValue(path, HKEY_LOCAL_MACHINE, key, u"Minus"_s, v));
    EXPECT_EQ(v, u"-1");
    // str(2) values have %NAME% replaced from the environment, here KLV_REG_TEST set just above.
    EXPECT_TRUE(RegistryFile::ReadValue(path, HKEY_LOCAL_MACHINE, key, u"Home"_s, v));
    EXPECT_EQ(v, u"/home/anna/x");
    // An expansion that ends empty counts as not found.
    EXPECT_FALSE(RegistryFile::ReadValue(path, HKEY_LOCAL_MACHINE, key, u"Nothing"_s, v));
    v = u"as passed"_s;
    // A hex value is reported as found but leaves v as it was passed.
    EXPECT_TRUE(RegistryFile::ReadValue(path, HKEY_LOCAL_MACHINE, key, u"Binary"_s, v));
    EXPECT_EQ(v, u"as passed");
    // Another root key or a missing value name gives false.
    EXPECT_FALSE(RegistryFile::ReadValue(path, HKEY_CURRENT_USER, key, QString(), v));
    EXPECT_FALSE(RegistryFile::ReadValue(path, HKEY_LOCAL_MACHINE, key, u"Missing"_s, v));
    // The program's own look-up reads the user's file; there is none in a fresh folder.
    QString r = u"x"_s;
    // GetRegistryValue reads the user's own file, absent here: it returns false and empties r.
    EXPECT_FALSE(GetRegistryValue(HKEY_LOCAL_MACHINE, key, QString(), r));
    EXPECT_EQ(r, QString());
}

TEST(ClipboardFormats, ANameKeepsItsNumber)
{
    // A name registered twice keeps its number, another name gets a different one, and the number
    // maps back to the name; 0 has none.
    const qint32 a = RegisterClipboardFormat(u"CF_WEXA_GUI_DRAGDROP"_s);
    EXPECT_EQ(RegisterClipboardFormat(u"CF_WEXA_GUI_DRAGDROP"_s), a);
    EXPECT_NE(RegisterClipboardFormat(u"other"_s), a);
    EXPECT_EQ(ClipboardFormatName(a), u"CF_WEXA_GUI_DRAGDROP");
    EXPECT_EQ(ClipboardFormatName(0), QString());
}
