// A settings file of arbitrary bytes, read through its index of entries and sections, and one
// value set by a save that takes the lines and index of the file as last read: the value set
// reads back, from the settings as written and from the file read anew, and every other entry
// of the file reads as it did. The first byte picks the entry set: one of the file's own or a
// new one in a group of two levels.
#include "FuzzFiles.h"
#include "IniFile.h"
#include "UserSettings.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

using FuzzFiles::check;
using FuzzFiles::writeFile;

namespace {

const QString App = u"Fuzz"_s;

// The settings file in a configuration folder of the fuzzer's own.
const QString& settingsFile()
{
    static const QString path = [] {
        const QByteArray name = FuzzFiles::makeFolder("settings_fuzz");
        ::setenv("XDG_CONFIG_HOME", name.constData(), 1);
        ::setenv("XDG_STATE_HOME", QByteArray(name + "/state").constData(), 1);
        const QString file = UserSettings::FileName(App);
        check(QDir().mkpath(QFileInfo(file).absolutePath()));
        return file;
    }();
    return path;
}

// Gives the file times no earlier state had, so that it reads as changed since: a file
// rewritten within one tick of the clock at the same size would not.
void markChanged(const QString& path)
{
    static long tick = 0;
    ++tick;
    const timespec times[2] = {{1000000000 + tick, 0}, {1000000000 + tick, 0}};
    check(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const auto [pick, bytes] = FuzzFiles::split(data, size);
    const QString& path = settingsFile();
    check(writeFile(path, bytes));
    markChanged(path);

    const UserSettings before = UserSettings::Read(App);
    if (before.readFailed())
        return 0;
    // The file's entries as the settings read them: each section a group, each key a key.
    IniFile ini(path);
    ini.load();
    QList<std::pair<QString, QString>> entries;
    QStringList values;
    for (const QString& section : ini.sectionNames()) {
        for (const QString& key : ini.keys(section)) {
            entries.append({section, key});
            values.append(before.value(section, key, u"\x01"_s));
        }
    }

    const std::pair<QString, QString> entry = FuzzFiles::pickEntry(entries, pick, {u"Fuzz\\Sub"_s, u"Key"_s});
    const QString& group = entry.first;
    const QString& key = entry.second;
    const QString value = u"v \u20AC\u201E\u2013 "_s + QString::number(pick);
    bool set = false;
    const bool saved = UserSettings::Update(App, [&](UserSettings& settings) {
        set = settings.setValue(group, key, value);
        return set ? IniFile::Change::Save : IniFile::Change::Keep;
    });
    check(saved);
    if (!set)
        return 0;

    const QString changed = UserSettings::KeyPath(group, key);
    const auto expectAsBefore = [&](const UserSettings& after) {
        check(after.value(group, key, u"\x01"_s) == value);
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const auto& [g, k] = entries[i];
            if (UserSettings::KeyPath(g, k).compare(changed, Qt::CaseInsensitive) == 0)
                continue;
            check(after.value(g, k, u"\x01"_s) == values[i]);
        }
    };
    // As written (the settings kept from the save), and as the file reads anew.
    const std::optional<UserSettings> known = UserSettings::Known(App);
    check(known.has_value());
    expectAsBefore(*known);
    markChanged(path);
    check(!UserSettings::Known(App).has_value());
    expectAsBefore(UserSettings::Read(App));
    return 0;
}
