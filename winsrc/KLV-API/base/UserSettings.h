#pragma once

#include "IniFile.h"
#include "UserFileError.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The per-user settings of an application (the viewer's, the stored connections of a logon
// caller, the library's own): the file "KLV/<application>.ini" in the user's configuration
// folder, in the form these files have always had (SettingsFormat).
//
// Groups are paths with "\" between the levels ("Settings\Operating"), as the registry the
// format comes from writes them; groups and keys are found without regard to case, the first
// of a name counts, and a value written to a key that exists in another spelling goes to that
// key. The file is an IniFile: a change touches the lines of its keys only, and every other
// line (comments, sections of other programs, lines in Windows-1252) stays byte for byte.
class UserSettings
{
public:
    static QString FileName(const QString& application);

    // The settings as the file holds them now: read anew when the file changed since it was
    // last read or written in this process. A missing file reads as empty; a file that cannot
    // be read reads as empty too, and error() says why.
    static UserSettings Read(const QString& application);
    // The settings as last read or written in this process, while the file has not changed
    // since; nothing (and nothing is read) otherwise.
    static std::optional<UserSettings> Known(const QString& application);

    // Reads the file, lets change set and remove values, and writes it back, all under the
    // file's lock (IniFile::Update): one read and one write, whatever the change. The folder is
    // made when it is not there. False, with the reason in error, when the file could not be
    // read or written or the change refused.
    static bool Update(const QString& application, const std::function<IniFile::Change(UserSettings&)>& change,
                       UserFileError* error = nullptr);

    // A key's path as the settings compare them: the group's levels and the key with single
    // "/" between them ("Settings\Output", "DateMode" is "Settings/Output/DateMode"). Paths
    // are equal without regard to case.
    static QString KeyPath(const QString& group, const QString& key);

    bool readFailed() const { return m_file.loadFailed(); }
    UserFileError error() const { return m_readError; }

    bool contains(const QString& group, const QString& key) const;
    QString value(const QString& group, const QString& key, const QString& Default = QString()) const;
    // The keys directly in a group, each once, in file order and as first spelled.
    QStringList childKeys(const QString& group) const;
    // The key's spelling in the file; "" when the group has no such key.
    QString storedKey(const QString& group, const QString& key) const;

    // False when the key is empty (nothing changes then). A key stored in another spelling
    // keeps that spelling, or takes the one given.
    enum class Spelling { Stored, Given };
    bool setValue(const QString& group, const QString& key, const QString& value, Spelling spelling = Spelling::Stored);
    // Removes every entry of the key, or of the whole group (sections and all) when key is
    // empty; false when there was none.
    bool remove(const QString& group, const QString& key = QString());

private:
    explicit UserSettings(IniFile file);

    struct Entry
    {
        qsizetype line;
        QString path;   // the levels read from section and key, with "/" between them
        QString folded; // path in case-folded form
    };
    struct Section
    {
        qsizetype line;
        QString path;
        QString folded;
    };

    static QString pathOf(const QString& group, const QString& key);
    void index() const;
    const Entry* find(const QString& path) const;
    QString spelled(const QString& path) const;
    // The index after the last line of the section whose header is the index's section s.
    qsizetype sectionEnd(qsizetype s) const;
    // Inserts a line and keeps the index in step with it, so that a change of many keys in a
    // large file reads the file's lines once.
    void insertIndexedLine(qsizetype at, const QString& text);

    IniFile m_file;
    UserFileError m_readError;
    mutable bool m_indexed = false;
    mutable QList<Entry> m_entries;            // in file order
    mutable QList<Section> m_sections;         // in file order
    mutable QHash<QString, qsizetype> m_first; // folded path -> the line of its first entry
};
