/*
 * Gives the viewer's forms one set of free functions. Most pass straight through to the layout,
 * list-view, file-name, launcher, GUI-link, language and command-line helpers. The rest keep
 * shared state in App(): the loaded message texts and directory, the true/false words of the
 * message file and of the server, the registered clipboard format names, and which session a lost
 * connection was reported for. InitAppGlobals reads numbered messages, so it is meant to run after
 * LoadMessageFile has filled App().MessageTexts. LoadErpBoolTexts then replaces the server's words
 * for each session. Settings are taken from the open settings window's controls where one exists,
 * and from ViewerConfig otherwise.
 */
#include "MainModul.h"

#include "Common.h"
#include "DataFolder.h"
#include "DesktopLauncher.h"
#include "FileNames.h"
#include "FontSettings.h"
#include "FormLocalizer.h"
#include "GuiLink.h"
#include "Hardcopy.h"
#include "IniFile.h"
#include "KLV.h"
#include "KLVQuery.h"
#include "Languages.h"
#include "LayoutStore.h"
#include "ListViewHelpers.h"
#include "MemberCall.h"
#include "PlainTextGuard.h"
#include "RegistryFile.h"
#include "ViewerConfig.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

#include <cstdio>
#include <pwd.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace MainModul {

namespace {

// The number the first registered clipboard name gets; each later new name gets the next one, its
// index in App().clipboardFormats added to this base.
constexpr qint32 FirstClipboardFormat = 0xC000;

QString programDirectory()
{
    // applicationDirPath needs an application object, so before one exists the working directory
    // is searched instead.
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
}

// A member of a window, called by name; "" when the window or the member is missing.
QString callText(QObject* object, const char* member)
{
    // Stays empty when invokeMethod fails, for example when the member is not invokable or does
    // not return a QString; DirectConnection runs the member at once on this thread.
    QString result;
    if (object)
        QMetaObject::invokeMethod(object, member, Qt::DirectConnection, Q_RETURN_ARG(QString, result));
    return result;
}

FileNames::QuerySaveOptions querySaveOptions()
{
    FileNames::QuerySaveOptions options;
    options.byUser = ViewerFlag(u"SaveQueryByUser"_s, ViewerConfig::Key::QuerySaveByUser);
    options.inMandDir = ViewerFlag(u"SaveQueryInMand"_s, ViewerConfig::Key::QuerySaveInMand);
    // Of the two stored options the client directory wins, as in the dialog that loads them.
    options.indivDir = !options.inMandDir && ViewerFlag(u"SaveQueryIndivDir"_s, ViewerConfig::Key::QuerySaveIndiv);
    // While the settings window is open its directory box wins even if empty and whatever the
    // flags say; only without it is the stored directory picked by flag, and with neither flag
    // dirText stays empty.
    QLineEdit* dirBox =
        App().ViewerSettingsForm ? App().ViewerSettingsForm->findChild<QLineEdit*>(u"SaveQueryDir"_s) : nullptr;
    if (dirBox)
        options.dirText = dirBox->text();
    else if (options.indivDir)
        options.dirText = ViewerConfig::get(ViewerConfig::Key::QuerySaveDirIndiv);
    else if (options.inMandDir)
        options.dirText = ViewerConfig::get(ViewerConfig::Key::QuerySaveDirMand);
    return options;
}

} // namespace

bool ViewerFlag(const QString& control, ViewerConfig::Key key)
{
    // The checkbox's current state counts, not the stored value; a form without a button of that
    // object name falls back to the configuration.
    if (App().ViewerSettingsForm) {
        if (auto* button = App().ViewerSettingsForm->findChild<QAbstractButton*>(control))
            return button->isChecked();
    }
    return ViewerConfig::getBool(key);
}

// ---- Message boxes ------------------------------------------------------------------------

void SetMessageBoxHandler(MessageBoxHandler handler)
{
    // A set handler replaces every box ShowMessageBox would open; an empty function brings the
    // dialog back, since ShowMessageBox tests it for emptiness.
    App().messageBoxHandler = std::move(handler);
}

QMessageBox::StandardButton ShowMessageBox(const QString& text, QMessageBox::StandardButtons buttons)
{
    if (App().messageBoxHandler)
        return App().messageBoxHandler(text, buttons);
    // The text often quotes the server or a user's file: it is shown as it is, never as markup.
    QMessageBox box(QMessageBox::NoIcon, u"KLVViewer"_s, QString(), buttons, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    return QMessageBox::StandardButton(box.exec());
}

// ---- Start-up -------------------------------------------------------------------------

CommandLine::Result ParseCommandLine(const QStringList& args)
{
    // Seeded with the current App() values so options absent from the arguments keep them; all are
    // written back afterwards, whatever the result says.
    CommandLine::Values values;
    values.StartConnectionName = App().StartConnectionName;
    values.StartUserName = App().StartUserName;
    values.StartPassword = App().StartPassword;
    values.StartDataLanguage = App().StartDataLanguage;
    values.HiddenStartFlag = App().HiddenStartFlag;
    values.HiddenStartValue = App().HiddenStartValue;
    values.SessionFlags = App().SessionFlags;
    values.UILangId = App().UILangId;
    values.UILanguage = App().UILanguage;
    const CommandLine::Result result =
        CommandLine::ParseCommandLine(args, values, [](int nr) { return GetMessageTextByNr(nr); });
    App().StartConnectionName = values.StartConnectionName;
    App().StartUserName = values.StartUserName;
    App().StartPassword = values.StartPassword;
    App().StartDataLanguage = values.StartDataLanguage;
    App().HiddenStartFlag = values.HiddenStartFlag;
    App().HiddenStartValue = values.HiddenStartValue;
    App().SessionFlags = values.SessionFlags;
    App().UILangId = values.UILangId;
    App().UILanguage = values.UILanguage;
    return result;
}

QStringList SplitQuoted(const QString& text, QChar separator)
{
    return CommandLine::SplitQuoted(text, separator);
}

int GetPrimaryLangId(int langId)
{
    return Languages::GetPrimaryLangId(langId);
}

int LangArgToLangId(const QString& argument)
{
    return Languages::LangArgToLangId(argument);
}

void LangIdToCode(int& langId)
{
    // Language code and id are set together so the two stay in step.
    App().UILanguage = Languages::LangIdToCode(langId);
    App().UILangId = langId;
}

bool StartsWithUpper(const QString& text, const QString& prefix)
{
    return Languages::StartsWithUpper(text, prefix);
}

void InitAppGlobals()
{
    App().RegAppName = u"KLVViewer"_s;
    // Numbered texts from the loaded message file; before LoadMessageFile succeeds these come back
    // as whatever the message store returns for a missing number.
    App().MsgTrueText = GetMessageTextByNr(28);
    App().MsgFalseText = GetMessageTextByNr(29);
    App().DefaultQueryNameText = GetMessageTextByNr(123);
    // A query without a key shows the same text as a query without a name.
    App().NoKeyText = App().DefaultQueryNameText;
    App().HelpFileName = GetMessageTextByNr(901);
    // The server's words start as the message file's; LoadErpBoolTexts replaces them once a
    // session can be asked.
    App().ErpTrueText = App().MsgTrueText;
    App().ErpFalseText = App().MsgFalseText;
}

qint32 RegisterClipboardFormat(const QString& name)
{
    QStringList& names = App().clipboardFormats;
    // A name already registered gets its old number back: registering "A", "B", then "A" again
    // gives FirstClipboardFormat, FirstClipboardFormat + 1, FirstClipboardFormat. Names are never
    // removed, so numbers hold for the whole run.
    qsizetype index = names.indexOf(name);
    if (index < 0) {
        names.append(name);
        index = names.size() - 1;
    }
    return FirstClipboardFormat + qint32(index);
}

QString ClipboardFormatName(qint32 format)
{
    // A format below the base gives a negative index and so an empty name, as does one beyond the
    // last registered.
    const qsizetype index = format - FirstClipboardFormat;
    const QStringList& names = App().clipboardFormats;
    return index >= 0 && index < names.size() ? names[index] : QString();
}

// ---- Message texts and forms ----------------------------------------------------------

QString MessageDirectory()
{
    // Searched for lazily; an empty result is searched for again on the next call, and
    // SetMessageDirectory with an empty path has the same effect.
    if (App().messageDirectory.isEmpty())
        App().messageDirectory = DataFolder::Find(programDirectory());
    return App().messageDirectory;
}

void SetMessageDirectory(const QString& dir)
{
    App().messageDirectory = dir;
}

bool LoadMessageFile()
{
    // The file is named by UI language, so a language "de" loads msg_de.txt from the message
    // directory.
    QString path = MessageDirectory() + u"/msg_"_s + App().UILanguage + u".txt"_s;
    // Tries until a file loads or the user cancels: after each failure the error goes to standard
    // error and a box, and Retry switches to the English file. If that fails too, the user is
    // asked again.
    for (;;) {
        QString error;
        if (App().MessageTexts.LoadFile(path, &error))
            return true;
        const QString text = u"Error reading message file "_s + path + u'\n' + error + u"\nRetry using english?"_s;
        // Said on standard error too: without its texts the program may be started where
        // nobody sees a box, and a packaging fault should be found from a terminal.
        std::fprintf(stderr, "%s\n", qPrintable(u"Error reading message file "_s + path + u": "_s + error));
        if (ShowMessageBox(text, QMessageBox::Retry | QMessageBox::Cancel) != QMessageBox::Retry)
            return false;
        path = MessageDirectory() + u"/msg_en.txt"_s;
    }
}

QString GetMessageTextByNr(const QVariant& number, const QVariant& Default)
{
    return App().MessageTexts.GetMessageTextByNr(number, Default);
}

QString FormatMessage(const QVariant& number, const QString& defaultText, const QVariantList& values)
{
    return App().MessageTexts.FormatMessage(number, defaultText, values);
}

QString Bool2MsgText(bool value)
{
    return value ? App().MsgTrueText : App().MsgFalseText;
}

QString Bool2ErpText(bool value)
{
    return value ? App().ErpTrueText : App().ErpFalseText;
}

bool ErpText2Bool(const QString& text)
{
    // The server's word is data, not a pattern: compared as it is.
    return text == u"1" || (!App().ErpTrueText.isEmpty() && text == App().ErpTrueText);
}

void LoadErpBoolTexts(const QSharedPointer<KLV>& session)
{
    // Reset first, so a missing session or a failed query leaves the message file's words rather
    // than those of an earlier session.
    App().ErpTrueText = Bool2MsgText(true);
    App().ErpFalseText = Bool2MsgText(false);
    if (!session)
        return;
    const QSharedPointer<KLVQuery> query = session->CreateQuery();
    if (!query)
        return;
    if (!query->GetEnumPos(u"A2"_s, false).toBool()) {
        // On failure the box joins message 305, the enumeration's name and the query's last error;
        // the words stay at their defaults.
        ShowMessageBox(GetMessageTextByNr(305) + u" A2\n"_s + query->GetLastError());
        return;
    }
    // Field 1 holds the code and field 2 the word; codes other than "1" and "0" are skipped, and a
    // later record with the same code overrides an earlier one.
    while (query->GetNextRecord()) {
        const QString code = query->GetField(1);
        if (code == u"1")
            App().ErpTrueText = query->GetField(2);
        else if (code == u"0")
            App().ErpFalseText = query->GetField(2);
    }
}

// ---- The connection -------------------------------------------------------------------

namespace {

// A menu entry's text as the user reads it in the menu: without its access key and the dots
// of an entry that opens a dialog.
QString menuText(int number)
{
    // A text such as "&Connect..." becomes "Connect".
    QString text = GetMessageTextByNr(number);
    text.remove(u'&');
    while (text.endsWith(u'.'))
        text.chop(1);
    return text.trimmed();
}

} // namespace

bool ConnectionLost()
{
    const QSharedPointer<KLV> session = App().MainSession.toStrongRef();
    // With no session left, or none ever set, nothing counts as lost.
    return session && !session->IsConnected();
}

QString ServerErrorText(const QString& errorText)
{
    // The way back is the main window's: without one the library's text is all there is.
    QWidget* main = App().MainForm;
    // Without a main window, or while still connected, the caller's text is passed back unchanged.
    if (!main || !ConnectionLost())
        return errorText;
    // The main window shows the loss where it shows the connection.
    MemberCall::Invoke(main, "CheckConnection");
    return ConnectionLostText();
}

QString ConnectionLostText()
{
    QWidget* main = App().MainForm;
    // Records the session the loss was reported for, so ConnectionLossTold is true only for that
    // same session and not for one opened later.
    if (ConnectionLost())
        App().ConnectionLossToldFor = App().MainSession;
    const QString host = main ? main->property("Host").toString() : QString();
    const QString port = main ? main->property("Port").toString() : QString();
    // {1} and {2} take the main window's host and port properties, empty without a main window;
    // {3} and {4} take the menu entries as the user sees them.
    return FormatMessage(1809, u"The connection to the KLV server {1} (port {2}) is lost. {3} > {4} logs on again."_s,
                         host, port, menuText(700), menuText(701));
}

bool ConnectionLossTold()
{
    const QSharedPointer<KLV> session = App().MainSession.toStrongRef();
    // Both references are made strong, so the answer is true only while that very session object
    // is alive and is still the main one.
    return session && App().ConnectionLossToldFor.toStrongRef() == session;
}

void InitFormCommon(QWidget* form)
{
    PlainTextGuard::Install();
    // Each text on the form is looked up as a message key, falling back to the text itself; fonts
    // are applied once the texts are in place.
    FormLocalizer([](const QString& text) { return GetMessageTextByNr(text, text); }).localize(form);
    ApplyControlFont(form);
}

void InitDefaultFonts()
{
    // Form and data font start alike; ApplyControlFont hands both to the localizer's font pass.
    App().FormFont = FontSettings::DefaultFont();
    App().DataFont = FontSettings::DefaultFont();
}

void ApplyControlFont(QWidget* form)
{
    FormLocalizer::applyFonts(form, App().FormFont, App().DataFont);
}

// ---- Window and list-view layouts ------------------------------------------------------

void SaveFormPosition(QWidget* form, const QString& section, const QList<QWidget*>& controls)
{
    // This and the layout functions below pass their arguments to LayoutStore unchanged.
    LayoutStore::SaveFormPosition(form, section, controls);
}

void LoadFormPosition(QWidget* form, const QString& section, const QList<QWidget*>& controls)
{
    LayoutStore::LoadFormPosition(form, section, controls);
}

void SaveListViewColumns(QAbstractItemView* view, const QString& section, bool withPosition,
                         ListViewColumnArray* columns)
{
    LayoutStore::SaveListViewColumns(view, section, withPosition, columns);
}

void LoadListViewColumns(QAbstractItemView* view, const QString& section, bool withPosition,
                         ListViewColumnArray* columns)
{
    LayoutStore::LoadListViewColumns(view, section, withPosition, columns);
}

void InitListViewColumnProps(qint32 messageBase, ListViewColumnArray& columns)
{
    LayoutStore::InitListViewColumnProps(messageBase, columns);
}

void BuildListViewColumns(QTreeWidget* view, qint32 messageBase, ListViewColumnArray& columns,
                          const QList<QSharedPointer<KLVQueryFieldMetaData>>& fieldMetaData, QMenu* captionMenu)
{
    LayoutStore::BuildListViewColumns(view, messageBase, columns, fieldMetaData, captionMenu);
}

void StoreListViewColumnWidths(const QAbstractItemView* view, ListViewColumnArray& columns)
{
    LayoutStore::StoreListViewColumnWidths(view, columns);
}

bool IsNumericFieldType(const QString& typeCode)
{
    return LayoutStore::IsNumericFieldType(typeCode);
}

// ---- List views -----------------------------------------------------------------------

void FillListViewFromQuery(const QSharedPointer<KLVQuery>& query, QTreeWidget* view, ListViewColumnArray& columns,
                           QProgressBar* progressBar, qint32 tagField)
{
    // The list-view and hardcopy functions below pass through to ListViewHelpers and Hardcopy in
    // the same way.
    ListViewHelpers::FillListViewFromQuery(query, view, columns, progressBar, tagField);
}

void SortListViewByColumn(QAbstractItemView* view, int sortKey)
{
    ListViewHelpers::SortListViewByColumn(view, sortKey);
}

void SetListItemFormat(QTreeWidgetItem* item, qint32 colour, bool bold)
{
    ListViewHelpers::SetListItemFormat(item, colour, bold);
}

void CopyListViewToClipboard(QWidget* control)
{
    ListViewHelpers::CopyListViewToClipboard(control);
}

void PrintFormHardcopy(QWidget* form)
{
    Hardcopy::PrintFormHardcopy(form);
}

// ---- ERP GUI client, help, browser, programs --------------------------------------------

void SendGuiCommand(const QString& name, const QString& text, int action)
{
    QString client;
    QString sessionService;
    // The client name is read only with a live session, and the session's GUI service name only
    // when that name is not empty.
    if (const QSharedPointer<KLV> session = App().MainSession.toStrongRef()) {
        client = session->GetMandantName();
        if (!client.isEmpty())
            sessionService = session->GetGUIDDESrvName();
    }
    const QString service = GuiLink::ServiceFor(client, sessionService);
    const QString command =
        GuiLink::CommandText(name, text, action, callText(App().SessionSettingsForm, "GetAktSprKZ"));
    QString error;
    if (GuiLink::Execute(service, command, &error))
        return;
    QString message = FormatMessage(145, u"GUI for Mandant {1} not started"_s, client);
    // With an error from the attempt the box shows message 146 and that error; without one it
    // shows message 144, which names the variable that sets the GUI program.
    if (!error.isEmpty())
        message += u'\n' + GetMessageTextByNr(146) + u' ' + error;
    else
        message += u'\n' + GetMessageTextByNr(
                               144, u"No GUI program is set: the environment variable KLV_GUI_COMMAND names it."_s);
    ShowMessageBox(message);
}

void RunInfosysInGui(const QString& text)
{
    // Run and view both send no name and differ only in the action.
    SendGuiCommand(QString(), text, GuiLink::ActionRun);
}

void ViewInfosysInGui(const QString& text)
{
    SendGuiCommand(QString(), text, GuiLink::ActionShow);
}

void ShowHelpTopic(const QString& topic)
{
    OpenUrlInBrowser(DesktopLauncher::HelpAddress(MessageDirectory(), App().HelpFileName, topic).toString());
}

void OpenUrlInBrowser(const QString& url)
{
    const QUrl address(url);
    // A page of ours is named by its path, which the user can open by hand.
    const QString shown = address.isLocalFile() ? address.toLocalFile() : url;
    DesktopLauncher::OpenUrl(address, [shown] { ShowMessageBox(GetMessageTextByNr(23) + u'\n' + shown); });
}

void OpenFileWithAssociatedApp(const QString& file)
{
    // Only the file name is checked, so a dot in a folder name does not count: "/a.b/report" is
    // refused with message 252 before anything is started.
    if (!QFileInfo(file).fileName().contains(u'.')) {
        ShowMessageBox(GetMessageTextByNr(252));
        return;
    }
    const QString extension = DesktopLauncher::FileExtension(file);
    // The failure box names the extension found, so the user knows which file type has no program.
    DesktopLauncher::OpenUrl(QUrl::fromLocalFile(file), [extension] {
        ShowMessageBox(GetMessageTextByNr(24) + u'\n' + GetMessageTextByNr(25) + u" open "_s + GetMessageTextByNr(26) +
                       u' ' + extension);
    });
}

void ShellWithFileArgument(const QString& command, const QString& file)
{
    QString error;
    if (!DesktopLauncher::StartCommand(command, file, &error))
        ShowMessageBox(GetMessageTextByNr(253) + u'\n' + error);
}

// ---- Values, settings, INI files and paths ---------------------------------------------

bool IsVerknFeld(const QString& name)
{
    return name.contains(u'^');
}

QString BuildFeldKey(const QString& first, const QString& second, bool isExtra)
{
    // ("A", "B", true) gives "A#B#E" and false gives "A#B#S"; IsExtraFeldKey reads the flag back
    // from that suffix.
    return first + u'#' + second + u'#' + (isExtra ? u'E' : u'S');
}

bool IsExtraFeldKey(const QString& key)
{
    return key.endsWith(u"#E"_s);
}

bool IsDbGroupName(const QString& name)
{
    return name.contains(u':');
}

QString Bool2Str(bool value)
{
    return value ? u"1"_s : u"0"_s;
}

bool Str2Bool(const QString& text)
{
    // Only an exact "1" is true, so "true" or " 1" reads as false; Bool2Str writes the matching
    // "1" and "0".
    return text == u"1";
}

bool GetRegistryValue(quint32 rootKey, const QString& subKey, const QString& valueName, QString& result)
{
    const bool found = RegistryFile::ReadValue(RegistryFile::Path(), rootKey, subKey, valueName, result);
    // Cleared on a miss so the caller never keeps what it passed in.
    if (!found)
        result.clear();
    return found;
}

QString ReadIniString(const QString& file, const QString& section, const QString& key, const QString& Default)
{
    return IniFile::ReadIniString(file, section, key, Default);
}

QString GetWindowsUserName()
{
    // getpwuid returns static storage, so the name is copied into a QString at once; a user
    // without a passwd entry gives an empty name.
    const passwd* pw = getpwuid(geteuid());
    return pw && pw->pw_name ? QString::fromLocal8Bit(pw->pw_name) : QString();
}

QString GetQuerySettingsDir()
{
    // Without a main window both properties are empty.
    const QString mandId = App().MainForm ? App().MainForm->property("MandID").toString() : QString();
    const QString mandDir = App().MainForm ? App().MainForm->property("MandDirUNC").toString() : QString();
    return FileNames::BuildQuerySettingsDir(querySaveOptions(), GetWindowsUserName(), mandId, mandDir);
}

QString GetViewerConfigFile()
{
    const QString dir = GetQuerySettingsDir();
    // An empty directory gives an empty name rather than a path at the file-system root.
    return dir.isEmpty() ? QString() : dir + u"/ViewerConfig.ini"_s;
}

bool EnsureQuerySettingsDir()
{
    const QString dir = GetQuerySettingsDir();
    if (dir.isEmpty())
        return false;
    int number = 0;
    QString description;
    if (FileNames::MakeDirTree(dir, &number, &description))
        return true;
    // Kept in App() as "(number) description" so the failure can be shown again later, not only in
    // this box.
    App().QuerySettingsDirError = u'(' + QString::number(number) + u") "_s + description;
    ShowMessageBox(GetMessageTextByNr(27) + u'\n' + dir + u'\n' + App().QuerySettingsDirError);
    return false;
}

bool MakeDirTree(const QString& path)
{
    return FileNames::MakeDirTree(path);
}

QString ParentPath(const QString& path)
{
    return FileNames::ParentPath(path);
}

QString HexPadded(qint32 value, qint32 length)
{
    // The cast shows negative values in two's complement, so -1 gives "FFFFFFFF"; 255 with length
    // 4 gives "00FF", and a longer number is never cut, only left unpadded.
    const QString digits = QString::number(quint32(value), 16).toUpper();
    return length > 0 ? digits.rightJustified(length, u'0') : digits;
}

QString MakeValidFileName(const QString& name, bool keepPaths)
{
    return FileNames::MakeValidFileName(name, keepPaths);
}

} // namespace MainModul
