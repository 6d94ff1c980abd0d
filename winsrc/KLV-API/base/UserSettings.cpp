#include "UserSettings.h"

#include "SettingsFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>

#include <utility>
#include <vector>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// A path with its levels between single "/": "a\\b" and "/a/b/" are "a/b".
QString normalised(const QString& path)
{
    return path.split(u'/', Qt::SkipEmptyParts).join(u'/');
}

bool within(const QString& folded, const QString& groupFolded)
{
    return folded.size() > groupFolded.size() && folded.startsWith(groupFolded) && folded[groupFolded.size()] == u'/';
}

// What tells one state of a file from another: a replaced file is a new inode, a file changed
// in place has a new time or size.
QByteArray stampOf(const QString& path)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return QByteArray();
    QByteArray stamp;
    for (const auto value :
         {qint64(info.st_dev), qint64(info.st_ino), qint64(info.st_size), qint64(info.st_mtim.tv_sec),
          qint64(info.st_mtim.tv_nsec), qint64(info.st_ctim.tv_sec), qint64(info.st_ctim.tv_nsec)})
        stamp += QByteArray::number(value) + ':';
    return stamp;
}

// The files read in this process, each with the state it was read in.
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
    const QByteArray stamp = stampOf(path);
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

bool UserSettings::Update(const QString& application, const std::function<IniFile::Change(UserSettings&)>& change,
                          UserFileError* error)
{
    const QString path = FileName(application);
    // The folder of the settings is made as it always was; a folder that cannot be made
    // makes the write fail with the system's reason.
    QDir().mkpath(QFileInfo(path).absolutePath());
    bool refused = false;
    const bool done = IniFile::Update(
        path,
        [&](IniFile& file) {
            UserSettings settings(std::move(file));
            IniFile::Change result = change(settings);
            file = std::move(settings.m_file);
            if (result == IniFile::Change::Refuse) {
                refused = true;
                result = IniFile::Change::Keep;
            }
            return result;
        },
        error);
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
    QString section;
    QString name;
    for (qsizetype i = 0; i < m_file.lineCount(); ++i) {
        const IniFile::LineKind kind = m_file.lineKind(i, &name);
        if (kind == IniFile::LineKind::Section) {
            section = normalised(SettingsFormat::Section(name));
            m_sections.append({i, section, section.toCaseFolded()});
        } else if (kind == IniFile::LineKind::Entry) {
            const QString path = normalised(section + u'/' + SettingsFormat::Key(name));
            const QString folded = path.toCaseFolded();
            // The first entry of a path counts.
            if (!m_first.contains(folded))
                m_first.insert(folded, m_entries.size());
            m_entries.append({i, path, folded});
        }
    }
    m_indexed = true;
}

const UserSettings::Entry* UserSettings::find(const QString& path) const
{
    index();
    const auto it = m_first.constFind(path.toCaseFolded());
    return it == m_first.cend() ? nullptr : &m_entries[it.value()];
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
    const QString groupFolded = pathOf(group, QString()).toCaseFolded();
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
        const QString prefix = levels.mid(0, i + 1).join(u'/').toCaseFolded();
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
            m_indexed = false;
        }
        m_file.setLine(entry->line, name + u'=' + stored);
        return true;
    }
    // A new key: into the most specific section that holds its group, else into a new one.
    const QString full = spelled(path);
    const QString folded = full.toCaseFolded();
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
        qsizetype insertAt = m_file.sectionEnd(best->line);
        while (insertAt > best->line + 1 && m_file.lineText(insertAt - 1).trimmed().isEmpty())
            --insertAt;
        m_file.insertLine(insertAt, line);
    } else {
        const qsizetype count = m_file.lineCount();
        if (count > 0 && !m_file.lineText(count - 1).trimmed().isEmpty())
            m_file.insertLine(count, QString());
        const bool general = levels.size() == 1;
        m_file.insertLine(m_file.lineCount(),
                          u'[' + SettingsFormat::StoredSection(general ? QString() : levels.first()) + u']');
        m_file.insertLine(m_file.lineCount(),
                          SettingsFormat::StoredKey(levels.mid(general ? 0 : 1).join(u'/')) + u'=' + stored);
    }
    m_indexed = false;
    return true;
}

bool UserSettings::remove(const QString& group, const QString& key)
{
    index();
    const QString target = pathOf(group, key).toCaseFolded();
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
