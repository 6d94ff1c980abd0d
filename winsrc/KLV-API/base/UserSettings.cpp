#include "UserSettings.h"

#include "SettingsFormat.h"
#include "UserFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>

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
    // The settings as last known go now: the file is read anew under its lock, and a large one
    // is not held twice meanwhile.
    cache().remove(path);
    bool refused = false;
    std::optional<UserSettings> changed;
    const bool done = IniFile::Update(
        path,
        [&](IniFile& file) {
            changed.emplace(UserSettings(std::move(file)));
            IniFile::Change result = change(*changed);
            // Shared with the settings, which are kept once the file is written.
            file = changed->m_file;
            if (result == IniFile::Change::Refuse) {
                refused = true;
                result = IniFile::Change::Keep;
            }
            return result;
        },
        error,
        [&](const IniFile&) {
            // The file holds what was written: the next read takes it from here, not from the
            // disk. Its state is taken while the lock keeps our own programs from changing it.
            const QByteArray stamp = UserFile::State(path);
            if (stamp.isEmpty()) {
                cache().remove(path);
                return;
            }
            changed->index();
            cache().insert(path, CachedSettings{stamp, *changed});
        });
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

void UserSettings::index() const
{
    if (m_indexed)
        return;
    m_entries.clear();
    m_sections.clear();
    m_first.clear();
    m_entries.reserve(m_file.lineCount());
    m_first.reserve(m_file.lineCount());
    QString section;
    QString name;
    for (qsizetype i = 0; i < m_file.lineCount(); ++i) {
        const IniFile::LineKind kind = m_file.lineKind(i, &name);
        if (kind == IniFile::LineKind::Section) {
            section = normalised(SettingsFormat::Section(name));
            m_sections.append({i, section, caseFolded(section)});
        } else if (kind == IniFile::LineKind::Entry) {
            const QString path = normalised(section + u'/' + SettingsFormat::Key(name));
            const QString folded = caseFolded(path);
            // The first entry of a path counts.
            if (!m_first.contains(folded))
                m_first.insert(folded, i);
            m_entries.append({i, path, folded});
        }
    }
    m_indexed = true;
}

const UserSettings::Entry* UserSettings::find(const QString& path) const
{
    index();
    const auto it = m_first.constFind(caseFolded(path));
    if (it == m_first.cend())
        return nullptr;
    const auto entry = std::lower_bound(m_entries.cbegin(), m_entries.cend(), it.value(),
                                        [](const Entry& e, qsizetype line) { return e.line < line; });
    return entry == m_entries.cend() ? nullptr : &*entry;
}

qsizetype UserSettings::sectionEnd(qsizetype s) const
{
    return s + 1 < m_sections.size() ? m_sections[s + 1].line : m_file.lineCount();
}

void UserSettings::insertIndexedLine(qsizetype at, const QString& text)
{
    const bool last = at >= m_file.lineCount();
    m_file.insertLine(at, text);
    if (!m_indexed)
        return;
    if (!last) {
        const auto later = [at](const auto& item) { return item.line >= at; };
        for (auto e = std::find_if(m_entries.begin(), m_entries.end(), later); e != m_entries.end(); ++e)
            ++e->line;
        for (auto s = std::find_if(m_sections.begin(), m_sections.end(), later); s != m_sections.end(); ++s)
            ++s->line;
        for (auto f = m_first.begin(); f != m_first.end(); ++f) {
            if (f.value() >= at)
                ++f.value();
        }
    }
    QString name;
    const IniFile::LineKind kind = m_file.lineKind(at, &name);
    if (kind == IniFile::LineKind::Section) {
        const QString path = normalised(SettingsFormat::Section(name));
        const auto place =
            std::find_if(m_sections.begin(), m_sections.end(), [at](const Section& s) { return s.line > at; });
        m_sections.insert(place, {at, path, caseFolded(path)});
    } else if (kind == IniFile::LineKind::Entry) {
        // The section it is in: the last one that begins before it.
        const auto after =
            std::find_if(m_sections.cbegin(), m_sections.cend(), [at](const Section& s) { return s.line > at; });
        const QString section = after == m_sections.cbegin() ? QString() : std::prev(after)->path;
        const QString path = normalised(section + u'/' + SettingsFormat::Key(name));
        const QString folded = caseFolded(path);
        const auto first = m_first.find(folded);
        if (first == m_first.end())
            m_first.insert(folded, at);
        else if (first.value() > at)
            first.value() = at;
        const auto place = std::lower_bound(m_entries.begin(), m_entries.end(), at,
                                            [](const Entry& e, qsizetype line) { return e.line < line; });
        m_entries.insert(place, {at, path, folded});
    }
}

bool UserSettings::contains(const QString& group, const QString& key) const
{
    return find(pathOf(group, key)) != nullptr;
}

QString UserSettings::value(const QString& group, const QString& key, const QString& Default) const
{
    const Entry* entry = find(pathOf(group, key));
    return entry ? SettingsFormat::Value(m_file.rawValue(entry->line)) : Default;
}

QString UserSettings::storedKey(const QString& group, const QString& key) const
{
    const Entry* entry = find(pathOf(group, key));
    return entry ? entry->path.section(u'/', -1) : QString();
}

QStringList UserSettings::childKeys(const QString& group) const
{
    index();
    const QString groupFolded = caseFolded(pathOf(group, QString()));
    QStringList keys;
    QSet<QString> seen;
    for (const Entry& e : std::as_const(m_entries)) {
        const bool inGroup = groupFolded.isEmpty() ? true : within(e.folded, groupFolded);
        if (!inGroup)
            continue;
        const QString rest = groupFolded.isEmpty() ? e.folded : e.folded.mid(groupFolded.size() + 1);
        if (rest.contains(u'/') || seen.contains(rest))
            continue;
        seen.insert(rest);
        keys.append(e.path.section(u'/', -1));
    }
    return keys;
}

QString UserSettings::spelled(const QString& path) const
{
    QStringList levels = path.split(u'/');
    for (qsizetype i = 0; i + 1 < levels.size(); ++i) {
        const QString prefix = caseFolded(levels.mid(0, i + 1).join(u'/'));
        const auto spell = [&](const QString& stored, const QString& folded) {
            if (folded != prefix && !within(folded, prefix))
                return false;
            levels[i] = stored.section(u'/', int(i), int(i));
            return true;
        };
        bool found = false;
        for (qsizetype s = 0; !found && s < m_sections.size(); ++s)
            found = spell(m_sections[s].path, m_sections[s].folded);
        for (qsizetype e = 0; !found && e < m_entries.size(); ++e)
            found = spell(m_entries[e].path, m_entries[e].folded);
    }
    return levels.join(u'/');
}

bool UserSettings::setValue(const QString& group, const QString& key, const QString& value, Spelling spelling)
{
    const QString path = pathOf(group, key);
    if (normalised(key).isEmpty() || path.isEmpty())
        return false;
    const QString stored = SettingsFormat::StoredValue(value);
    if (const Entry* entry = find(path)) {
        QString name;
        m_file.lineKind(entry->line, &name);
        if (spelling == Spelling::Given) {
            // The levels before the key stay as the file wrote them.
            const qsizetype levels = name.lastIndexOf(u'\\') + 1;
            name = name.left(levels) + SettingsFormat::StoredKey(path.section(u'/', -1));
            // The same key in the given spelling: only its last level's spelling changes.
            Entry& changed = m_entries[entry - m_entries.constData()];
            changed.path = changed.path.left(changed.path.lastIndexOf(u'/') + 1) + path.section(u'/', -1);
        }
        m_file.setLine(entry->line, name + u'=' + stored);
        return true;
    }
    // A new key: into the most specific section that holds its group, else into a new one.
    const QString full = spelled(path);
    const QString folded = caseFolded(full);
    const QStringList levels = full.split(u'/');
    const Section* best = nullptr;
    for (const Section& s : std::as_const(m_sections)) {
        const bool holds = levels.size() == 1 ? s.path.isEmpty() : !s.path.isEmpty() && within(folded, s.folded);
        if (holds && (!best || s.path.size() > best->path.size()))
            best = &s;
    }
    if (best) {
        const qsizetype depth = best->path.isEmpty() ? 0 : best->path.count(u'/') + 1;
        const QString line = SettingsFormat::StoredKey(levels.mid(depth).join(u'/')) + u'=' + stored;
        // Behind the section's last entry, before the blank lines that part it from the next.
        const qsizetype header = best->line;
        qsizetype insertAt = sectionEnd(best - m_sections.constData());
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
    return true;
}

bool UserSettings::remove(const QString& group, const QString& key)
{
    index();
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
        for (const Section& s : std::as_const(m_sections)) {
            if (s.folded == target || within(s.folded, target)) {
                drop(s.line, m_file.sectionEnd(s.line));
                any = true;
            }
        }
    }
    // Its keys and the key in other sections; a section they leave empty goes with them.
    QList<qsizetype> emptied;
    for (const Entry& e : std::as_const(m_entries)) {
        const bool matches = key.isEmpty() ? within(e.folded, target) : e.folded == target;
        if (!matches || gone[size_t(e.line)])
            continue;
        drop(e.line, e.line + 1);
        any = true;
        for (qsizetype s = m_sections.size() - 1; s >= 0; --s) {
            if (m_sections[s].line < e.line) {
                emptied.append(m_sections[s].line);
                break;
            }
        }
    }
    for (const qsizetype header : std::as_const(emptied)) {
        const qsizetype end = m_file.sectionEnd(header);
        bool empty = true;
        for (qsizetype i = header + 1; empty && i < end; ++i)
            empty = gone[size_t(i)] || m_file.lineText(i).trimmed().isEmpty();
        if (empty)
            drop(header, end);
    }
    if (!any)
        return false;
    for (qsizetype i = m_file.lineCount() - 1; i >= 0; --i) {
        if (gone[size_t(i)])
            m_file.removeLines(i, 1);
    }
    m_indexed = false;
    return true;
}
