/*
 * Drives the program's start: Main sets the interface language, Qt's translations and locale,
 * loads the message table, parses the command line (following a language it chose), registers the
 * drag-data clipboard format, then logs on the main window. NeedsDisplay swaps in a message
 * handler while the application object is made, so a missing display ends the program with one
 * line of its own; the handler reaches the start words and Qt's previous handler through
 * file-scope state. Finish deletes a main window still present after the event loop.
 */
#include "StartUp.h"

#include "AboutDialog.h"
#include "AppContext.h"
#include "Common.h"
#include "FileDialogLanguage.h"
#include "KLVViewerWindow.h"
#include "Languages.h"
#include "MainModul.h"
#include "ProgramInfo.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

// The command-line words, kept so the display handler can parse them again.
QStringList startWords;
// The handler that was installed before; non-fatal messages go on to it, and ~NeedsDisplay puts it
// back.
QtMessageHandler qtHandler = nullptr;

void writeLine(std::FILE* stream, const QString& text)
{
    // Flushed at once because the program may end through std::_Exit, which does not flush stdio
    // buffers.
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

// The application object could not be made, for want of a display: its messages are held
// back, and its fatal one becomes the program's own line.
void onQtMessageWithoutDisplay(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtFatalMsg) {
        // Qt's platform tells why it cannot open the display before it gives up.
        if (context.category && qstrncmp(context.category, "qt.qpa", 6) == 0)
            return;
        if (qtHandler)
            qtHandler(type, context, message);
        return;
    }
    // The program's texts in its language, as far as they can be read without a window.
    int langId = MainModul::GetPrimaryLangId(Common::UserLanguageId());
    // As in Main, the language id becomes its code before the message file is chosen by
    // App().UILanguage.
    MainModul::LangIdToCode(langId);
    const auto loadTexts = [] {
        const QString dir = MainModul::MessageDirectory();
        // When the language's own file does not load, the English one is used.
        if (!App().MessageTexts.LoadFile(dir + u"/msg_"_s + App().UILanguage + u".txt"_s))
            App().MessageTexts.LoadFile(dir + u"/msg_en.txt"_s);
    };
    loadTexts();
    const QString language = App().UILanguage;
    // Parsing may change App().UILanguage; the texts are then loaded again so the usage and the
    // line below match it.
    const CommandLine::Result parsed = MainModul::ParseCommandLine(startWords);
    if (App().UILanguage != language)
        loadTexts();
    // A usage request prints to standard output, a command-line error to standard error.
    if (parsed.outcome != CommandLine::Outcome::Start)
        writeLine(parsed.outcome == CommandLine::Outcome::Error ? stderr : stdout,
                  StartUp::UsageLines(parsed.usageText));
    writeLine(stderr,
              MainModul::FormatMessage(1825,
                                       u"{1} needs a graphical display, and none could be opened: DISPLAY is \"{2}\", "
                                       "WAYLAND_DISPLAY is \"{3}\"."_s,
                                       ProgramInfo::ExecutableName(), qEnvironmentVariable("DISPLAY"),
                                       qEnvironmentVariable("WAYLAND_DISPLAY")));
    // Ends at once, so Qt's own fatal handling never runs: 2 after a command-line error, else 1.
    std::_Exit(parsed.outcome == CommandLine::Outcome::Error ? 2 : 1);
}

} // namespace

StartUp::NeedsDisplay::NeedsDisplay(const QStringList& words)
{
    startWords = words;
    qtHandler = qInstallMessageHandler(onQtMessageWithoutDisplay);
}

StartUp::NeedsDisplay::~NeedsDisplay()
{
    qInstallMessageHandler(qtHandler);
}

QString StartUp::UsageLines(const QString& text)
{
    QStringList lines{MainModul::FormatMessage(48, u"usage: {1}"_s, ProgramInfo::ExecutableName())};
    // The eight message texts 734 to 741 follow the usage line, each indented by two spaces.
    for (int nr = 734; nr <= 741; ++nr)
        lines.append(u"  "_s + MainModul::GetMessageTextByNr(nr));
    if (!text.isEmpty())
        lines.append(text);
    return lines.join(u'\n');
}

StartUp::StartUp(AppContext& context) : m_context(context) {}

QStringList StartUp::Words(int argc, char** argv)
{
    QStringList words;
    for (int i = 1; i < argc; ++i)
        words.append(QString::fromLocal8Bit(argv[i]));
    return words;
}

std::optional<int> StartUp::Main(const QStringList& words)
{
    // Kept in the context, where ShowUsageAndExit's About dialog reads them through App().
    m_context.CommandLineWords = words;
    int langId = MainModul::GetPrimaryLangId(Common::UserLanguageId());
    MainModul::LangIdToCode(langId);
    const QString startLanguage = m_context.UILanguage;
    // Qt's own texts (the buttons of every message box and file dialog) follow the program's
    // language, and so do the sizes and dates Qt's file dialog shows.
    Languages::InstallQtTranslations(startLanguage);
    Languages::UseSystemLocale();
    FileDialogLanguage::Install();

    if (!MainModul::LoadMessageFile())
        return 1;
    const CommandLine::Result parsed = MainModul::ParseCommandLine(words);
    // When the command line chose another language, Qt's texts and locale follow it; the message
    // table is reloaded only when the start goes on.
    if (m_context.UILanguage != startLanguage) {
        Languages::InstallQtTranslations(m_context.UILanguage);
        Languages::UseLocaleOf(m_context.UILanguage);
    }
    if (parsed.outcome != CommandLine::Outcome::Start)
        return ShowUsageAndExit(parsed.usageText);
    if (m_context.UILanguage != startLanguage && !MainModul::LoadMessageFile())
        return 1;

    m_context.GuiDragDropFormat = MainModul::RegisterClipboardFormat(u"CF_WEXA_GUI_DRAGDROP"_s);
    MainModul::InitAppGlobals();

    // A cancelled logon ends with code 0; nullopt leaves the program to its window's event loop.
    if (!StartMainWindow())
        return 0;
    return std::nullopt;
}

void StartUp::Finish()
{
    // Deleting a null pointer does nothing, so this acts only when a main window is still there.
    delete m_context.MainForm.data();
}

int StartUp::ShowUsageAndExit(const QString& text)
{
    AboutDialog about(App().CommandLineWords);
    // Hidden because the dialog already shows the usage.
    if (auto* button = about.findChild<QWidget*>(u"UsageButton"_s))
        button->hide();
    about.ShowUsage(text);
    about.exec();
    return text.isEmpty() ? 0 : 2;
}

bool StartUp::StartMainWindow()
{
    auto* window = new KLVViewerWindow;
    // A window the user closes deletes itself.
    window->setAttribute(Qt::WA_DeleteOnClose);
    QString connection = m_context.StartConnectionName;
    if (!window->StartUp(connection, m_context.StartUserName, m_context.StartPassword, m_context.StartDataLanguage)) {
        delete window;
        return false;
    }
    if (!m_context.HiddenStartFlag)
        window->show();
    return true;
}
