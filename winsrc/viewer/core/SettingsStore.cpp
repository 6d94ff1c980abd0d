#include "SettingsStore.h"

#include "FileTrouble.h"
#include "MainModul.h"
#include "UserSettings.h"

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

// Changes the settings under the file's lock; a write that fails is noted.
void change(const QString& appName, const std::function<bool(UserSettings&)>& apply)
{
    UserFileError error;
    const bool done = UserSettings::Update(
        appName,
        [&](UserSettings& settings) { return apply(settings) ? IniFile::Change::Save : IniFile::Change::Keep; },
        &error);
    if (!done)
        note(UserSettings::FileName(appName), error, false);
}

} // namespace

QString SettingsStore::GetSetting(const QString& appName, const QString& section, const QString& key,
                                  const QString& Default)
{
    return readSettings(appName).value(section, key, Default);
}

void SettingsStore::SaveSetting(const QString& appName, const QString& section, const QString& key,
                                const QString& value)
{
    // A file that cannot be read is left alone; a value it holds already leaves it as it is.
    const UserSettings now = readSettings(appName);
    if (now.readFailed() || (now.contains(section, key) && now.value(section, key) == value))
        return;
    change(appName, [&](UserSettings& settings) { return settings.setValue(section, key, value); });
}

void SettingsStore::DeleteSetting(const QString& appName, const QString& section, const QString& key)
{
    const UserSettings now = readSettings(appName);
    if (now.readFailed())
        return;
    change(appName, [&](UserSettings& settings) { return settings.remove(section, key); });
}

QStringList SettingsStore::GetAllKeys(const QString& appName, const QString& section)
{
    return readSettings(appName).childKeys(section);
}

QString SettingsStore::FileName(const QString& appName)
{
    return UserSettings::FileName(appName);
}

bool SettingsStore::Readable(const QString& appName)
{
    return !readSettings(appName).readFailed();
}
