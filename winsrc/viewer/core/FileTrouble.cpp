/*
 * Notes trouble with the user's files in the current AppContext, once per key per run, and wakes
 * the listener. The main window later collects the texts through Take. Reason turns a
 * UserFileError into a message in the interface's language.
 */
#include "FileTrouble.h"

#include "AppContext.h"
#include "MainModul.h"

using namespace Qt::StringLiterals;

void FileTrouble::Note(const QString& key, const QString& text)
{
    AppContext& app = App();
    // A repeated key is ignored, so each trouble is told once however often the file fails.
    if (app.fileTroubleKeys.contains(key))
        return;
    app.fileTroubleKeys.append(key);
    app.fileTroubleTexts.append(text);
    if (app.fileTroubleListener)
        app.fileTroubleListener();
}

bool FileTrouble::Noted(const QString& key)
{
    return App().fileTroubleKeys.contains(key);
}

QStringList FileTrouble::Take()
{
    // The texts are emptied while the keys stay, so a text is handed out once and its key is still
    // not noted again.
    return std::exchange(App().fileTroubleTexts, QStringList());
}

void FileTrouble::SetListener(std::function<void()> listener)
{
    App().fileTroubleListener = std::move(listener);
}

QString FileTrouble::Reason(const UserFileError& error)
{
    switch (error.kind()) {
    case UserFileError::Kind::Busy:
        return MainModul::FormatMessage(1396, error.text());
    case UserFileError::Kind::ReadOnly:
        return MainModul::FormatMessage(1388, error.text());
    case UserFileError::Kind::OtherOwner:
        return MainModul::FormatMessage(1389, u"The file belongs to the user {1}"_s, error.detail());
    case UserFileError::Kind::FolderNotWritable:
        return MainModul::FormatMessage(1387, u"The folder {1} is not writable"_s, error.detail());
    default:
        break;
    }
    const QString text = error.text();
    // An unknown kind without system text still gets a reason.
    return text.isEmpty() ? MainModul::FormatMessage(1398, u"no reason given by the system"_s) : text;
}
