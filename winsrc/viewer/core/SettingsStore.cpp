#include "SettingsStore.h"

#include "FileTrouble.h"
#include "MainModul.h"
#include "UserSettings.h"

#include <optional>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// A file is noted once in a run for reading and once for writing: the user hears of it once.
QString troubleKey(const QString& file, bool reading)
{
    return (reading ? u"settings read\n"_s : u"settings write\n"_s) + file;
}

void note(const QString& file, const UserFileError& error, bool reading)
{
    const QString why = FileTrouble::Reason(error);
    FileTrouble::Note(
        troubleKey(file, reading),
        reading ? MainModul::FormatMessage(1394,
                                           u"The settings in {1} could not be read: {2}. The program "
                                           "goes on with its default settings and leaves the file as "
                                           "it is."_s,
                                           file, why)
                : MainModul::FormatMessage(1393, u"The settings could not be stored in {1}: {2}"_s, file, why));
}

// The settings as the file holds them; a file that cannot be read is noted.
UserSettings readSettings(const QString& appName)
{
    UserSettings settings = UserSettings::Read(appName);
    if (settings.readFailed())
        note(UserSettings::FileName(appName), settings.error(), true);
    return settings;
}

// A save or a delete not yet written.
struct Change
{
    enum class Kind { Set, Remove };
    Kind kind;
    QString section;
    QString key;
    QString value;
    QString folded; // the key's path (a removed group's path), case-folded
};

// The changes gathered for one application's file.
struct Pending
{
    QString appName;
    QList<Change> changes;
};

struct Gathering
{
    int depth = 0;
    QList<Pending> files;
};

Gathering& gathering()
{
    static Gathering state;
    return state;
}

Pending* pendingOf(const QString& appName)
{
    for (Pending& p : gathering().files) {
        if (p.appName == appName)
            return &p;
    }
    return nullptr;
}

bool within(const QString& folded, const QString& groupFolded)
{
    return folded.size() > groupFolded.size() && folded.startsWith(groupFolded) && folded[groupFolded.size()] == u'/';
}

// What the gathered changes say of a key (its folded path): the value they set, that they
// removed it, or nothing.
enum class Said { Nothing, Value, Gone };
Said pendingValue(const Pending* pending, const QString& folded, QString* value)
{
    if (!pending)
        return Said::Nothing;
    for (auto c = pending->changes.crbegin(); c != pending->changes.crend(); ++c) {
        if (c->kind == Change::Kind::Set && c->folded == folded) {
            *value = c->value;
            return Said::Value;
        }
        if (c->kind == Change::Kind::Remove && (c->key.isEmpty() ? within(folded, c->folded) : c->folded == folded))
            return Said::Gone;
    }
    return Said::Nothing;
}

// Applies a change to the settings as read under the file's lock; false when it changes
// nothing (the value is there already, the key is not).
bool apply(UserSettings& settings, const Change& change)
{
    if (change.kind == Change::Kind::Remove)
        return settings.remove(change.section, change.key);
    if (settings.contains(change.section, change.key) && settings.value(change.section, change.key) == change.value)
        return false;
    return settings.setValue(change.section, change.key, change.value);
}

// Gathers a change, unless what is known of the file already says it changes nothing.
void gather(const QString& appName, Change change)
{
    change.folded = UserSettings::KeyPath(change.section, change.key).toCaseFolded();
    Pending* pending = pendingOf(appName);
    // Known only as read or written before and unchanged since: a file that could not be
    // read never is, and a file not known yet is read once, under the lock, when written.
    if (const std::optional<UserSettings> known = UserSettings::Known(appName); known && !change.key.isEmpty()) {
        QString current;
        const Said said = pendingValue(pending, change.folded, &current);
        bool present = said == Said::Value;
        if (said == Said::Nothing && known->contains(change.section, change.key)) {
            present = true;
            current = known->value(change.section, change.key);
        }
        if (change.kind == Change::Kind::Set ? present && current == change.value : !present)
            return;
    }
    if (!pending) {
        gathering().files.append(Pending{appName, {}});
        pending = &gathering().files.last();
    }
    pending->changes.append(std::move(change));
}

// Writes the changes gathered for one file in one update under its lock. A file that cannot
// be read is not written, and noted as one that cannot be read; a failed write is noted.
void write(const Pending& pending)
{
    bool read = false;
    UserFileError error;
    const bool done = UserSettings::Update(
        pending.appName,
        [&](UserSettings& settings) {
            read = true;
            bool changed = false;
            for (const Change& change : pending.changes)
                changed = apply(settings, change) || changed;
            return changed ? IniFile::Change::Save : IniFile::Change::Keep;
        },
        &error);
    if (!done)
        note(UserSettings::FileName(pending.appName), error, !read && error.kind() != UserFileError::Kind::Busy);
}

} // namespace

SettingsStore::Batch::Batch()
{
    ++gathering().depth;
}

SettingsStore::Batch::~Batch()
{
    if (--gathering().depth > 0)
        return;
    const QList<Pending> files = std::exchange(gathering().files, {});
    for (const Pending& pending : files)
        write(pending);
}

QString SettingsStore::GetSetting(const QString& appName, const QString& section, const QString& key,
                                  const QString& Default)
{
    const UserSettings settings = readSettings(appName);
    QString value;
    switch (pendingValue(pendingOf(appName), UserSettings::KeyPath(section, key).toCaseFolded(), &value)) {
    case Said::Value:
        return value;
    case Said::Gone:
        return Default;
    case Said::Nothing:
        break;
    }
    return settings.value(section, key, Default);
}

void SettingsStore::SaveSetting(const QString& appName, const QString& section, const QString& key,
                                const QString& value)
{
    // Written when this save ends, unless a batch gathers it.
    const Batch save;
    gather(appName, Change{Change::Kind::Set, section, key, value, QString()});
}

void SettingsStore::DeleteSetting(const QString& appName, const QString& section, const QString& key)
{
    const Batch save;
    gather(appName, Change{Change::Kind::Remove, section, key, QString(), QString()});
}

QStringList SettingsStore::GetAllKeys(const QString& appName, const QString& section)
{
    QStringList keys = readSettings(appName).childKeys(section);
    const Pending* pending = pendingOf(appName);
    if (!pending)
        return keys;
    // The keys directly in the section, as the gathered changes leave them.
    const QString group = UserSettings::KeyPath(section, QString()).toCaseFolded();
    const auto inGroup = [&group](const QString& folded) {
        if (group.isEmpty())
            return !folded.contains(u'/');
        return within(folded, group) && !QStringView(folded).sliced(group.size() + 1).contains(u'/');
    };
    const auto indexOf = [&keys](const QString& name) {
        for (qsizetype i = 0; i < keys.size(); ++i) {
            if (keys[i].compare(name, Qt::CaseInsensitive) == 0)
                return i;
        }
        return qsizetype(-1);
    };
    for (const Change& change : pending->changes) {
        if (change.kind == Change::Kind::Remove && change.key.isEmpty()) {
            if (group == change.folded || within(group, change.folded))
                keys.clear();
            continue;
        }
        if (!inGroup(change.folded))
            continue;
        const QString name = UserSettings::KeyPath(change.section, change.key).section(u'/', -1);
        const qsizetype at = indexOf(name);
        if (change.kind == Change::Kind::Remove && at >= 0)
            keys.removeAt(at);
        else if (change.kind == Change::Kind::Set && at < 0)
            keys.append(name);
    }
    return keys;
}

QString SettingsStore::FileName(const QString& appName)
{
    return UserSettings::FileName(appName);
}

bool SettingsStore::Readable(const QString& appName)
{
    return !readSettings(appName).readFailed();
}
