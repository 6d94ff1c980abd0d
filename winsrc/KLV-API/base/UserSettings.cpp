#include "UserSettings.h"

#include "SettingsFormat.h"
#include "UserFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHashFunctions>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>
#include <array>
#include <optional>

#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// A path with its levels between single "/": "a\\b" and "/a/b/" are "a/b".
QString normalised(const QString& path)
{
    // Most paths are so already: they are taken as they are.
    if (!path.startsWith(u'/') && !path.endsWith(u'/') && !path.contains(u"//"))
        return path;
    return path.split(u'/', Qt::SkipEmptyParts).join(u'/');
}

// A name in the form it is compared in, without regard to case. Most names are ASCII, which
// is folded here at once; the rest by Unicode's rules.
QString caseFolded(const QString& text)
{
    bool lower = true;
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return text.toCaseFolded();
        if (c.unicode() >= u'A' && c.unicode() <= u'Z')
            lower = false;
    }
    if (lower)
        return text;
    QString folded(text.size(), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(folded.data());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        *out++ = u >= u'A' && u <= u'Z' ? char16_t(u + (u'a' - u'A')) : u;
    }
    return folded;
}

bool within(const QString& folded, const QString& groupFolded)
{
    return folded.size() > groupFolded.size() && folded.startsWith(groupFolded) && folded[groupFolded.size()] == u'/';
}

bool isKeyCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.';
}

// A name of ASCII letters, digits, "_", "-" and "." only, which is its own path level
// (SettingsFormat::Key leaves it as it is) and whose case-folded form is its lower case.
bool isPlainName(QByteArrayView name)
{
    if (name.isEmpty())
        return false;
    for (const char c : name) {
        if (!isKeyCharacter(c))
            return false;
    }
    return true;
}

char16_t lower(char c)
{
    return char16_t(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
}

// The hash of a case-folded path, taken character by character (FNV-1a, its result mixed), so
// that a path put together from a section's path and a key hashes as the whole path does.
class PathHash
{
public:
    PathHash() : m_hash(0xcbf29ce484222325ULL ^ quint64(QHashSeed::globalSeed())) {}
    void add(char16_t c) { m_hash = (m_hash ^ c) * 0x100000001b3ULL; }
    void add(QStringView text)
    {
        for (const QChar c : text)
            add(c.unicode());
    }
    void addLower(QByteArrayView ascii)
    {
        for (const char c : ascii)
            add(lower(c));
    }
    quint32 value() const
    {
        quint64 h = m_hash;
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdULL;
        h ^= h >> 33;
        h *= 0xc4ceb9fe1a85ec53ULL;
        h ^= h >> 33;
        return quint32(h);
    }

private:
    quint64 m_hash;
};

quint32 hashOf(QStringView folded)
{
    PathHash hash;
    hash.add(folded);
    return hash.value();
}

// Numbers (lines, sections) filed under 32-bit hashes, every one of them found again under its
// hash (with now and then another that shares it, which the caller tells apart): eight bytes a
// number, in the order of their hashes. Built by gathering them in any order and sorting once
// (a radix sort: no comparisons, the gathered numbers read and written in order), which costs
// less than placing each where its hash says.
class HashTable
{
public:
    // Gathers a number, found only once sort() has put it in its place.
    void gather(quint32 hash, quint32 value) { m_items.push_back({hash, value}); }
    void reserve(qsizetype count) { m_items.reserve(size_t(count)); }
    void sort()
    {
        std::vector<Item> sorted(m_items.size());
        // Three passes of eleven bits: few enough places to write to that each stays cached.
        for (const int shift : {0, 11, 22}) {
            std::array<size_t, 2048> start{};
            for (const Item& item : m_items)
                ++start[(item.hash >> shift) & 0x7FF];
            size_t at = 0;
            for (size_t& s : start)
                at += std::exchange(s, at);
            for (const Item& item : m_items)
                sorted[start[(item.hash >> shift) & 0x7FF]++] = item;
            m_items.swap(sorted);
        }
    }
    // Files a number in its place at once.
    void add(quint32 hash, quint32 value)
    {
        const auto place = std::upper_bound(m_items.begin(), m_items.end(), hash,
                                            [](quint32 h, const Item& item) { return h < item.hash; });
        m_items.insert(place, {hash, value});
    }
    // Calls found with each number filed under hash.
    template <typename Found>
    void forEach(quint32 hash, const Found& found) const
    {
        auto item = std::lower_bound(m_items.begin(), m_items.end(), hash,
                                     [](const Item& item, quint32 h) { return item.hash < h; });
        for (; item != m_items.end() && item->hash == hash; ++item)
            found(item->value);
    }
    // Every number from on is one more (a line inserted before them).
    void shift(quint32 from)
    {
        for (Item& item : m_items) {
            if (item.value >= from)
                ++item.value;
        }
    }

private:
    struct Item
    {
        quint32 hash;
        quint32 value;
    };
    std::vector<Item> m_items;
};

// The files read or written in this process, each with the state it was read or written in.
struct CachedSettings
{
    QByteArray stamp;
    UserSettings settings;
};

QHash<QString, CachedSettings>& cache()
{
    static QHash<QString, CachedSettings> files;
    return files;
}

} // namespace

struct UserSettings::Index
{
    QList<qsizetype> sections; // the lines of the section headers, in file order
    HashTable entries;         // each entry's line, under its path
    HashTable sectionPaths;    // each section's number under its path and its levels' paths above it
    bool built = false;

    // Files a section's number under its path (case-folded) and its levels' paths above it.
    void fileSection(qsizetype s, const QString& folded)
    {
        for (qsizetype at = folded.indexOf(u'/'); at >= 0; at = folded.indexOf(u'/', at + 1))
            file(sectionPaths, hashOf(QStringView(folded).first(at)), s);
        file(sectionPaths, hashOf(folded), s);
    }
    // Files a number: gathered while the index is built, in its place after.
    void file(HashTable& table, quint32 hash, qsizetype value)
    {
        if (built)
            table.add(hash, quint32(value));
        else
            table.gather(hash, quint32(value));
    }
};

UserSettings::UserSettings(IniFile file) : m_file(std::move(file))
{
    if (m_file.loadFailed())
        m_readError = m_file.error();
}

QString UserSettings::FileName(const QString& application)
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u"/KLV/"_s + application +
           u".ini"_s;
}

UserSettings UserSettings::Read(const QString& application)
{
    const QString path = FileName(application);
    const QByteArray stamp = UserFile::State(path);
    const auto cached = cache().constFind(path);
    if (!stamp.isEmpty() && cached != cache().cend() && cached->stamp == stamp)
        return cached->settings;
    IniFile file(path);
    file.load();
    UserSettings settings(std::move(file));
    if (stamp.isEmpty() || settings.readFailed()) {
        cache().remove(path);
    } else {
        // Indexed once: the copies handed out share it.
        settings.index();
        cache().insert(path, CachedSettings{stamp, settings});
    }
    return settings;
}

std::optional<UserSettings> UserSettings::Known(const QString& application)
{
    const QString path = FileName(application);
    const auto cached = cache().constFind(path);
    if (cached == cache().cend())
        return std::nullopt;
    const QByteArray stamp = UserFile::State(path);
    if (stamp.isEmpty() || cached->stamp != stamp)
        return std::nullopt;
    return cached->settings;
}

QString UserSettings::KeyPath(const QString& group, const QString& key)
{
    return pathOf(group, key);
}

bool UserSettings::Update(const QString& application, const std::function<IniFile::Change(UserSettings&)>& change,
                          UserFileError* error)
{
    const QString path = FileName(application);
    // The folder of the settings is made as it always was; a folder that cannot be made
    // makes the write fail with the system's reason.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The settings as last known: the file is read anew under its lock, and when it holds the
    // same bytes still, their lines and index are taken from these rather than found again.
    // Otherwise they go as soon as that is seen, so that a large file is not held twice.
    std::optional<UserSettings> known;
    if (const auto cached = cache().constFind(path); cached != cache().cend())
        known.emplace(cached->settings);
    cache().remove(path);
    bool refused = false;
    std::optional<UserSettings> changed;
    const bool done = IniFile::Update(
        path,
        [&](IniFile& file) {
            const bool same = known && known->m_index && file.sharesLines(known->m_file);
            changed.emplace(UserSettings(std::move(file)));
            if (same)
                changed->m_index = std::move(known->m_index);
            known.reset();
            IniFile::Change result = change(*changed);
            // Saved from here, and taken back as written (its lines as the file holds them now)
            // once it is, so that the file's old and new bytes are not held longer than the save.
            file = std::move(changed->m_file);
            if (result == IniFile::Change::Refuse) {
                refused = true;
                result = IniFile::Change::Keep;
            }
            return result;
        },
        error,
        [&](const IniFile& written) {
            changed->m_file = written;
            // The file holds what was written: the next read takes it from here, not from the
            // disk. Its state is taken while the lock keeps our own programs from changing it.
            const QByteArray stamp = UserFile::State(path);
            if (stamp.isEmpty()) {
                cache().remove(path);
                return;
            }
            changed->index();
            cache().insert(path, CachedSettings{stamp, *changed});
        },
        known ? &known->m_file : nullptr);
    if (done && refused) {
        if (error)
            *error = UserFileError::Of(UserFileError::Kind::Refused, u"The key cannot be stored"_s);
        return false;
    }
    return done;
}

QString UserSettings::pathOf(const QString& group, const QString& key)
{
    QString path = group;
    path.replace(u'\\', u'/');
    return normalised(path + u'/' + key);
}

const UserSettings::Index& UserSettings::index() const
{
    if (m_index)
        return *m_index;
    auto built = std::make_shared<Index>();
    Index& index = *built;
    const qsizetype count = m_file.lineCount();
    index.entries.reserve(count);
    // The path of the section the lines are in: its hash with the "/" that joins it to a key
    // (nothing for a section without a path), and the path itself once an entry needs it.
    PathHash section;
    qsizetype current = -1;
    std::optional<QString> currentPath = QString();
    QString name;
    for (qsizetype i = 0; i < count; ++i) {
        IniFile::LineKind kind = IniFile::LineKind::Other;
        QByteArrayView ascii;
        const bool read = m_file.asciiLineKind(i, &kind, &ascii);
        if (read && kind == IniFile::LineKind::Other)
            continue;
        const bool plain = read && isPlainName(ascii);
        if (!plain)
            kind = m_file.lineKind(i, &name);
        if (kind == IniFile::LineKind::Section) {
            current = index.sections.size();
            index.sections.append(i);
            section = PathHash();
            if (plain && ascii.compare("general", Qt::CaseInsensitive) != 0) {
                // Its own path, of one level.
                section.addLower(ascii);
                index.sectionPaths.gather(section.value(), quint32(current));
                currentPath.reset();
            } else {
                currentPath = normalised(SettingsFormat::Section(name));
                const QString folded = caseFolded(*currentPath);
                index.fileSection(current, folded);
                section.add(folded);
                if (folded.isEmpty())
                    continue;
            }
            section.add(u'/');
        } else if (kind == IniFile::LineKind::Entry) {
            if (plain) {
                PathHash path = section;
                path.addLower(ascii);
                index.entries.gather(path.value(), quint32(i));
                continue;
            }
            if (!currentPath)
                currentPath = headerPath(index.sections[current]);
            const QString path = normalised(*currentPath + u'/' + SettingsFormat::Key(name));
            index.entries.gather(hashOf(caseFolded(path)), quint32(i));
        }
    }
    index.entries.sort();
    index.sectionPaths.sort();
    index.built = true;
    m_index = std::move(built);
    return *m_index;
}

UserSettings::Index& UserSettings::ownIndex()
{
    index();
    if (m_index.use_count() > 1)
        m_index = std::make_shared<Index>(*m_index);
    return *m_index;
}

QString UserSettings::headerPath(qsizetype line) const
{
    QString name;
    m_file.lineKind(line, &name);
    return normalised(SettingsFormat::Section(name));
}

QString UserSettings::sectionPath(qsizetype s) const
{
    return s < 0 ? QString() : headerPath(index().sections[s]);
}

qsizetype UserSettings::sectionOf(qsizetype line) const
{
    const QList<qsizetype>& sections = index().sections;
    return std::upper_bound(sections.cbegin(), sections.cend(), line) - sections.cbegin() - 1;
}

QString UserSettings::entryPath(qsizetype line, const QString& section) const
{
    QString name;
    m_file.lineKind(line, &name);
    return normalised(section + u'/' + SettingsFormat::Key(name));
}

QString UserSettings::entryPath(qsizetype line) const
{
    return entryPath(line, sectionPath(sectionOf(line)));
}

qsizetype UserSettings::sectionBegin(qsizetype s) const
{
    return s < 0 ? 0 : index().sections[s] + 1;
}

qsizetype UserSettings::sectionEnd(qsizetype s) const
{
    const QList<qsizetype>& sections = index().sections;
    return s + 1 < sections.size() ? sections[s + 1] : m_file.lineCount();
}

QList<qsizetype> UserSettings::entriesAt(const QString& folded) const
{
    QList<qsizetype> lines;
    index().entries.forEach(hashOf(folded), [&](quint32 line) {
        if (m_file.lineKind(line) == IniFile::LineKind::Entry && caseFolded(entryPath(line)) == folded)
            lines.append(line);
    });
    std::sort(lines.begin(), lines.end());
    return lines;
}

qsizetype UserSettings::find(const QString& path) const
{
    const QString folded = caseFolded(path);
    qsizetype first = -1;
    index().entries.forEach(hashOf(folded), [&](quint32 line) {
        if ((first < 0 || line < first) && caseFolded(entryPath(line)) == folded)
            first = line;
    });
    return first;
}

QList<qsizetype> UserSettings::sectionsAt(const QString& folded, bool inside) const
{
    QList<qsizetype> found;
    index().sectionPaths.forEach(hashOf(folded), [&](quint32 s) {
        const QString path = caseFolded(sectionPath(s));
        if (path == folded || (inside && within(path, folded)))
            found.append(s);
    });
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

QList<qsizetype> UserSettings::sectionsAbove(const QString& folded) const
{
    QList<qsizetype> found{-1};
    found += sectionsAt(QString(), false);
    for (qsizetype at = folded.indexOf(u'/'); at >= 0; at = folded.indexOf(u'/', at + 1))
        found += sectionsAt(folded.first(at), false);
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

void UserSettings::insertIndexedLine(qsizetype at, const QString& text)
{
    m_file.insertLine(at, text);
    if (!m_index)
        return;
    QString name;
    const IniFile::LineKind kind = m_file.lineKind(at, &name);
    const bool last = at + 1 == m_file.lineCount();
    // A section ahead of other lines changes their paths: the index is built anew when needed.
    if (kind == IniFile::LineKind::Section && !last) {
        m_index.reset();
        return;
    }
    Index& index = ownIndex();
    if (!last) {
        index.entries.shift(quint32(at));
        for (auto s = std::lower_bound(index.sections.begin(), index.sections.end(), at); s != index.sections.end();
             ++s)
            ++*s;
    }
    if (kind == IniFile::LineKind::Section) {
        index.sections.append(at);
        index.fileSection(index.sections.size() - 1, caseFolded(normalised(SettingsFormat::Section(name))));
    } else if (kind == IniFile::LineKind::Entry) {
        index.entries.add(hashOf(caseFolded(entryPath(at))), quint32(at));
    }
}

bool UserSettings::contains(const QString& group, const QString& key) const
{
    return find(pathOf(group, key)) >= 0;
}

QString UserSettings::value(const QString& group, const QString& key, const QString& Default) const
{
    const qsizetype line = find(pathOf(group, key));
    return line >= 0 ? SettingsFormat::Value(m_file.rawValue(line)) : Default;
}

QString UserSettings::storedKey(const QString& group, const QString& key) const
{
    const qsizetype line = find(pathOf(group, key));
    return line >= 0 ? entryPath(line).section(u'/', -1) : QString();
}

QStringList UserSettings::childKeys(const QString& group) const
{
    const QString groupFolded = caseFolded(pathOf(group, QString()));
    // The sections that may hold its keys: those of its path and below, and those above it.
    QList<qsizetype> sections;
    if (groupFolded.isEmpty()) {
        sections.append(-1);
        for (qsizetype s = 0; s < index().sections.size(); ++s)
            sections.append(s);
    } else {
        sections = sectionsAbove(groupFolded) + sectionsAt(groupFolded, true);
        std::sort(sections.begin(), sections.end());
        sections.erase(std::unique(sections.begin(), sections.end()), sections.end());
    }
    QStringList keys;
    QSet<QString> seen;
    for (const qsizetype s : std::as_const(sections)) {
        const QString section = sectionPath(s);
        for (qsizetype line = sectionBegin(s); line < sectionEnd(s); ++line) {
            if (m_file.lineKind(line) != IniFile::LineKind::Entry)
                continue;
            const QString path = entryPath(line, section);
            const QString folded = caseFolded(path);
            if (!groupFolded.isEmpty() && !within(folded, groupFolded))
                continue;
            const QString rest = groupFolded.isEmpty() ? folded : folded.mid(groupFolded.size() + 1);
            if (rest.contains(u'/') || seen.contains(rest))
                continue;
            seen.insert(rest);
            keys.append(path.section(u'/', -1));
        }
    }
    return keys;
}

QString UserSettings::spelled(const QString& path) const
{
    QStringList levels = path.split(u'/');
    for (qsizetype i = 0; i + 1 < levels.size(); ++i) {
        const QString prefix = caseFolded(levels.mid(0, i + 1).join(u'/'));
        // The first section of the path or within it, else the first entry.
        if (const QList<qsizetype> sections = sectionsAt(prefix, true); !sections.isEmpty()) {
            levels[i] = sectionPath(sections.first()).section(u'/', int(i), int(i));
            continue;
        }
        for (const qsizetype s : sectionsAbove(prefix)) {
            const QString section = sectionPath(s);
            bool found = false;
            for (qsizetype line = sectionBegin(s); !found && line < sectionEnd(s); ++line) {
                if (m_file.lineKind(line) != IniFile::LineKind::Entry)
                    continue;
                const QString entry = entryPath(line, section);
                const QString folded = caseFolded(entry);
                if (folded == prefix || within(folded, prefix)) {
                    levels[i] = entry.section(u'/', int(i), int(i));
                    found = true;
                }
            }
            if (found)
                break;
        }
    }
    return levels.join(u'/');
}

bool UserSettings::setValue(const QString& group, const QString& key, const QString& value, Spelling spelling)
{
    const QString path = pathOf(group, key);
    if (normalised(key).isEmpty() || path.isEmpty())
        return false;
    const QString stored = SettingsFormat::StoredValue(value);
    if (const qsizetype line = find(path); line >= 0) {
        QString name;
        m_file.lineKind(line, &name);
        if (spelling == Spelling::Given) {
            // The levels before the key stay as the file wrote them.
            const qsizetype levels = name.lastIndexOf(u'\\') + 1;
            name = name.left(levels) + SettingsFormat::StoredKey(path.section(u'/', -1));
        }
        // The same path without regard to case: the index holds it as it was.
        m_file.setLine(line, name + u'=' + stored);
        return true;
    }
    // A new key: into the most specific section that holds its group, else into a new one.
    const QString full = spelled(path);
    const QString folded = caseFolded(full);
    const QStringList levels = full.split(u'/');
    qsizetype best = -1;
    qsizetype depth = 0;
    if (levels.size() == 1) {
        const QList<qsizetype> general = sectionsAt(QString(), false);
        best = general.isEmpty() ? -1 : general.first();
    } else {
        for (depth = levels.size() - 1; best < 0 && depth > 0; --depth) {
            const QList<qsizetype> sections = sectionsAt(caseFolded(levels.mid(0, depth).join(u'/')), false);
            best = sections.isEmpty() ? -1 : sections.first();
        }
        ++depth;
    }
    if (best >= 0) {
        const QString line = SettingsFormat::StoredKey(levels.mid(depth).join(u'/')) + u'=' + stored;
        // Behind the section's last entry, before the blank lines that part it from the next.
        const qsizetype header = index().sections[best];
        qsizetype insertAt = sectionEnd(best);
        while (insertAt > header + 1 && m_file.lineText(insertAt - 1).trimmed().isEmpty())
            --insertAt;
        insertIndexedLine(insertAt, line);
    } else {
        const qsizetype count = m_file.lineCount();
        if (count > 0 && !m_file.lineText(count - 1).trimmed().isEmpty())
            insertIndexedLine(count, QString());
        const bool general = levels.size() == 1;
        insertIndexedLine(m_file.lineCount(),
                          u'[' + SettingsFormat::StoredSection(general ? QString() : levels.first()) + u']');
        insertIndexedLine(m_file.lineCount(),
                          SettingsFormat::StoredKey(levels.mid(general ? 0 : 1).join(u'/')) + u'=' + stored);
    }
    Q_UNUSED(folded);
    return true;
}

bool UserSettings::remove(const QString& group, const QString& key)
{
    const QString target = caseFolded(pathOf(group, key));
    if (target.isEmpty())
        return false;
    std::vector<bool> gone(size_t(m_file.lineCount()), false);
    const auto drop = [&gone](qsizetype first, qsizetype end) {
        for (qsizetype i = first; i < end; ++i)
            gone[size_t(i)] = true;
    };
    bool any = false;
    // A group goes with its sections, whatever they hold.
    if (key.isEmpty()) {
        for (const qsizetype s : sectionsAt(target, true)) {
            drop(index().sections[s], sectionEnd(s));
            any = true;
        }
    }
    // Its keys and the key in other sections; a section they leave empty goes with them. (The
    // keys of a group in sections of its own path and below have gone with them.)
    QList<qsizetype> lines;
    if (!key.isEmpty()) {
        lines = entriesAt(target);
    } else {
        for (const qsizetype s : sectionsAbove(target)) {
            const QString section = sectionPath(s);
            for (qsizetype line = sectionBegin(s); line < sectionEnd(s); ++line) {
                if (m_file.lineKind(line) == IniFile::LineKind::Entry &&
                    within(caseFolded(entryPath(line, section)), target))
                    lines.append(line);
            }
        }
    }
    QList<qsizetype> emptied;
    for (const qsizetype line : std::as_const(lines)) {
        if (gone[size_t(line)])
            continue;
        drop(line, line + 1);
        any = true;
        if (const qsizetype s = sectionOf(line); s >= 0)
            emptied.append(s);
    }
    for (const qsizetype s : std::as_const(emptied)) {
        bool empty = true;
        for (qsizetype i = sectionBegin(s); empty && i < sectionEnd(s); ++i)
            empty = gone[size_t(i)] || m_file.lineText(i).trimmed().isEmpty();
        if (empty)
            drop(index().sections[s], sectionEnd(s));
    }
    if (!any)
        return false;
    m_file.removeLines(gone);
    m_index.reset();
    return true;
}
