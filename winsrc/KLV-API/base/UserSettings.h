#pragma once

#include "IniFile.h"
#include "UserFileError.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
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

    // Where the entries and sections lie, found by the hashes of their paths (built in one pass
    // over the lines, kept in step with lines added, and shared by copies).
    struct Index;

    static QString pathOf(const QString& group, const QString& key);
    const Index& index() const;
    // The index, not shared with a copy, to be changed.
    Index& ownIndex();
    // The line of the first entry of a path; -1 when there is none.
    qsizetype find(const QString& path) const;
    // Every line whose entry has the path (in case-folded form), in file order.
    QList<qsizetype> entriesAt(const QString& folded) const;
    // The sections (their numbers in file order) whose path is folded, or within it as well.
    QList<qsizetype> sectionsAt(const QString& folded, bool within) const;
    // The sections whose entries may lie in or below a path without the section's own path
    // doing so: those of its levels' paths above it, the sections without a path, and the lines
    // before the first section (-1).
    QList<qsizetype> sectionsAbove(const QString& folded) const;
    // A section's path (-1: that of the lines before the first section, ""), and that of the
    // section whose header is at line.
    QString sectionPath(qsizetype s) const;
    QString headerPath(qsizetype line) const;
    // The section a line lies in; -1 before the first.
    qsizetype sectionOf(qsizetype line) const;
    // The path of the entry at line, in a section of path section.
    QString entryPath(qsizetype line, const QString& section) const;
    QString entryPath(qsizetype line) const;
    QString spelled(const QString& path) const;
    // The first line of section s's lines (after its header), and the index after its last.
    qsizetype sectionBegin(qsizetype s) const;
    qsizetype sectionEnd(qsizetype s) const;
    // Inserts a line and keeps the index in step with it, so that a change of many keys in a
    // large file reads the file's lines once.
    void insertIndexedLine(qsizetype at, const QString& text);

    IniFile m_file;
    UserFileError m_readError;
    mutable std::shared_ptr<Index> m_index; // null until built
};
