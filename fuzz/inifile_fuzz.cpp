// An INI file of arbitrary bytes, read, saved unchanged and saved with one value set: a file
// saved unchanged is written back byte for byte (a UTF-16 file aside, which is written as
// text); every value reads alike one by one and in one pass; the value set reads back, and
// every other value of the file stays as it was. The first byte picks the entry set: one of
// the file's own (in the middle of the file) or a new one.
#include "FuzzFiles.h"
#include "IniFile.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

using FuzzFiles::check;
using FuzzFiles::writeFile;

namespace {

const QString& folder()
{
    static const QString path = QFile::decodeName(FuzzFiles::makeFolder("inifile_fuzz"));
    return path;
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    check(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const auto [pick, bytes] = FuzzFiles::split(data, size);
    const QString path = folder() + u"/f.ini"_s;
    check(writeFile(path, bytes));

    IniFile file(path);
    file.load();
    if (file.loadFailed())
        return 0;

    // Every value, one by one and in one pass (the first section and key of a name count).
    QList<std::pair<QString, QString>> entries;
    QStringList values;
    const IniFile::Values all = file.values();
    for (const QString& section : file.sectionNames()) {
        for (const QString& key : file.keys(section)) {
            const QString value = file.value(section, key, u"\x01"_s);
            check(all.value(section, key, u"\x01"_s) == value);
            entries.append({section, key});
            values.append(value);
        }
    }

    // Saved unchanged: byte for byte.
    const bool utf16 = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
    check(file.save());
    if (!utf16)
        check(readFile(path) == bytes);

    // One value set: an entry of the file's own, or a new one.
    const auto [section, key] = FuzzFiles::pickEntry(entries, pick, {u"Fuzz"_s, u"Key"_s});
    const QString value = u"v \u20AC\u201E\u2013 "_s + QString::number(pick);
    if (!file.setValue(section, key, value))
        return 0; // a name no INI line can hold
    check(file.value(section, key) == value);
    check(file.save());
    check(file.value(section, key) == value);

    IniFile again(path);
    check(again.load());
    check(again.value(section, key) == value);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const auto& [s, k] = entries[i];
        if (sameName(s, section) && sameName(k, key))
            continue;
        check(again.value(s, k, u"\x01"_s) == values[i]);
    }
    return 0;
}
