/*
 * Turns a file that could not be made into an ExportFailure, naming the outermost missing folder
 * when there is one, and gives a writer without a prompt one that declines every question.
 */
#include "ExportWriter.h"

#include "ExportPrompt.h"
#include "MainModul.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

using namespace Qt::StringLiterals;

namespace {

constexpr int MsgNoFolder = 1231;

} // namespace

QString ExportFailure::text() const
{
    return MainModul::GetMessageTextByNr(message) + u"\r\n"_s + description + u" ("_s + QString::number(number) + u')';
}

ExportFailure ExportFailure::Creating(int message, const QString& file, int error, const QString& description)
{
    // Only "no such file or directory" walks the path; other errors keep the given description.
    if (error == ENOENT) {
        const QString missing = MissingFolder(file);
        if (!missing.isEmpty())
            return {message,
                    MainModul::FormatMessage(MsgNoFolder, QString(), QDir::toNativeSeparators(missing),
                                             QDir::toNativeSeparators(file)),
                    error};
    }
    // Also reached under ENOENT when every folder exists.
    return {message, description.isEmpty() ? QString::fromLocal8Bit(std::strerror(error)) : description, error};
}

QString ExportFailure::MissingFolder(const QString& file)
{
    // The outermost folder of the path that is not there: the one the user has to make.
    QString missing;
    QString folder = QFileInfo(file).absolutePath();
    // For /x/y/f with only / present: /x/y is missing, then /x, then / exists, so /x is returned.
    while (!QFileInfo::exists(folder)) {
        missing = folder;
        const QString parent = QFileInfo(folder).absolutePath();
        // A missing root is its own parent; stop there so the loop ends.
        if (parent == folder)
            break;
        folder = parent;
    }
    return missing;
}

ExportWriter::~ExportWriter() = default;

ExportPrompt& ExportWriter::prompt() const
{
    return m_prompt ? *m_prompt : ExportPrompt::Declining();
}
