/*
 * Saves and reads named query settings, each name being a section of a per-table INI file. The
 * nine string members are paired with key names by position: index i of KeyNames() is member i of
 * the members table. write changes the file through IniFile::Update under the file's lock. read
 * starts from the given defaults and overrides each key it finds. QueryNames lists the file's
 * sections.
 */
#include "SavedQuerySettings.h"

#include "FileNames.h"
#include "FileTrouble.h"
#include "IniFile.h"

using namespace Qt::StringLiterals;

namespace {

// The members in the order of KeyNames().
QString SavedQuerySettings::*const members[] = {
    &SavedQuerySettings::Fields, &SavedQuerySettings::FieldWidths, &SavedQuerySettings::Krit,
    &SavedQuerySettings::ByRows, &SavedQuerySettings::AliveFlag,   &SavedQuerySettings::Ascending,
    &SavedQuerySettings::Order,  &SavedQuerySettings::AndJunction, &SavedQuerySettings::SortKey,
};

} // namespace

// The order here must match the members table, because both are walked by the same index.
const QStringList& SavedQuerySettings::KeyNames()
{
    static const QStringList names{u"Fields"_s,    u"FieldWidths"_s, u"Krit"_s,        u"ByRows"_s, u"AliveFlag"_s,
                                   u"Ascending"_s, u"Order"_s,       u"AndJunction"_s, u"SortKey"_s};
    return names;
}

QString SavedQuerySettings::DefaultName()
{
    return u"Default"_s;
}

bool SavedQuerySettings::IsStorableName(const QString& name)
{
    // For example " Q1" and "Q[1]" are refused, while "Q 1" passes.
    if (name.isEmpty() || name.front().isSpace() || name.back().isSpace())
        return false;
    for (const QChar c : name) {
        if (c == u'[' || c == u']' || c == u'\r' || c == u'\n')
            return false;
    }
    return true;
}

QString SavedQuerySettings::FileFor(const QString& dir, const QString& table)
{
    // Without a directory or a table there is no file ("dir/.ini" would be a hidden file of
    // no table).
    if (dir.isEmpty() || table.trimmed().isEmpty())
        return QString();
    // The table name is passed through MakeValidFileName without keeping paths, so the file always
    // lies directly in dir.
    return dir + u'/' + FileNames::MakeValidFileName(table, false) + u".ini"_s;
}

bool SavedQuerySettings::write(const QString& file, const QString& name, QString* errorText) const
{
    if (!IsStorableName(name)) {
        // On a refused name, errorText receives the name itself rather than a reason.
        if (errorText)
            *errorText = name;
        return false;
    }
    // Read, changed and written under the file's lock: two programs saving queries of the same
    // table at once each keep the other's.
    UserFileError error;
    const bool written = IniFile::Update(
        file,
        [&](IniFile& ini) {
            const QStringList& keys = KeyNames();
            for (qsizetype i = 0; i < keys.size(); ++i) {
                // The change is refused at the first value setValue turns down, and later keys are
                // not set.
                if (!ini.setValue(name, keys[i], this->*members[i]))
                    return IniFile::Change::Refuse;
            }
            return IniFile::Change::Save;
        },
        &error);
    if (!written && errorText)
        *errorText = FileTrouble::Reason(error);
    return written;
}

SavedQuerySettings SavedQuerySettings::read(const QString& file, const QString& name,
                                            const SavedQuerySettings& defaults)
{
    SavedQuerySettings result = defaults;
    IniFile ini(file);
    // A file that does not load yields the defaults unchanged.
    if (!ini.load())
        return result;
    const QStringList& keys = KeyNames();
    for (qsizetype i = 0; i < keys.size(); ++i)
        result.*members[i] = ini.value(name, keys[i], defaults.*members[i]).left(IniFile::MaxValueLength);
    return result;
}

QStringList SavedQuerySettings::QueryNames(const QString& file)
{
    QStringList names = IniFile::ReadSectionNames(file);
    // The list is capped first, and only an empty list gets the Default name, so it is never
    // empty.
    if (names.size() > MaxQueryNames)
        names.resize(MaxQueryNames);
    if (names.isEmpty())
        names.append(DefaultName());
    return names;
}

void SavedQuerySettings::remove(const QString& file, const QString& name)
{
    // An empty path, as FileFor returns without a directory or table, does nothing.
    if (!file.isEmpty())
        IniFile::DeleteIniSection(file, name);
}
