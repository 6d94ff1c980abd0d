#include "IniFile.h"

#include "TextFileDecoder.h"
#include "UserFile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSet>
#include <QStringEncoder>
#include <QThread>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

int lockWaitMs = 2000;

std::function<void(bool)>& lockWaitListener()
{
    static std::function<void(bool)> listener;
    return listener;
}

bool hasLineBreak(const QString& text)
{
    return text.contains(u'\n') || text.contains(u'\r');
}

bool hasOuterBlanks(const QString& text)
{
    return !text.isEmpty() && (text.front().isSpace() || text.back().isSpace());
}

bool equalNames(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// What a line is, and where its name lies in it; the same for a line of text and for one of
// ASCII bytes (QLatin1StringView), whose blanks are the same characters.
template <typename View>
IniFile::LineKind kindIn(View line, View* name)
{
    const View trimmed = line.trimmed();
    if (trimmed.startsWith(u'[')) {
        qsizetype end = trimmed.indexOf(u']');
        if (end < 0)
            end = trimmed.size();
        *name = trimmed.mid(1, end - 1).trimmed();
        return IniFile::LineKind::Section;
    }
    if (trimmed.startsWith(u';'))
        return IniFile::LineKind::Other;
    const qsizetype eq = trimmed.indexOf(u'=');
    if (eq < 0)
        return IniFile::LineKind::Other;
    *name = trimmed.left(eq).trimmed();
    return IniFile::LineKind::Entry;
}

IniFile::LineKind kindOf(const QString& line, QString* name)
{
    // Views: the lines of a large file are looked at without a copy of each.
    QStringView found;
    const IniFile::LineKind kind = kindIn(QStringView(line), &found);
    if (name && kind != IniFile::LineKind::Other)
        *name = found.toString();
    return kind;
}

bool isAscii(QByteArrayView bytes)
{
    uchar any = 0;
    for (const char c : bytes)
        any |= uchar(c);
    return any < 0x80;
}

// Where the first CR or LF at or after from lies in [from, end), or end.
const char* lineBreak(const char* from, const char* end)
{
    const char* p = from;
    while (p < end && *p != '\n' && *p != '\r')
        ++p;
    return p;
}

// Waits up to lockWaitMs for try_ to succeed, telling the listener while it waits; whether it
// did.
template <typename Try>
bool waitFor(const Try& try_)
{
    if (try_())
        return true;
    const std::function<void(bool)> listener = lockWaitListener();
    if (listener)
        listener(true);
    QElapsedTimer waited;
    waited.start();
    bool taken = false;
    while (!taken && waited.elapsed() < lockWaitMs) {
        QThread::msleep(20);
        taken = try_();
    }
    if (listener)
        listener(false);
    return taken;
}

QString lockFileName(const QString& realPath)
{
    const QFileInfo info(realPath);
    return info.absolutePath() + u"/."_s + info.fileName() + u".lock"_s;
}

// Takes the lock, waiting a moment for another program that holds it; false only when that
// program still holds it then. A lock that cannot be made at all (a folder that cannot be
// written) is no reason to stop: the write itself then fails and tells why.
bool takeLock(QLockFile& lock)
{
    return waitFor([&lock] { return lock.tryLock(0) || lock.error() != QLockFile::LockFailedError; });
}

// The lock a file holds on itself while it is changed: a write lock on its open file (an open
// file description lock, which neither the readers' nor the in-place writer's flock() meets).
// A lock file beside a name does not serve a file with a second name (a hard link, perhaps in
// another folder, has a lock file of its own), nor a file whose folder takes no lock file; such
// a file is locked here as well, so that programs saving it through any name take turns.
class OwnLock
{
public:
    ~OwnLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // False only when another program holds the lock for longer than lockWaitMs. A file that
    // is not there, not a regular file or not writable by this user has no such lock to take
    // (its save makes it anew or fails and says why).
    bool take(const QString& realPath, bool lockFileMade)
    {
        const QByteArray name = QFile::encodeName(realPath);
        struct stat info = {};
        if (::stat(name.constData(), &info) != 0 || !S_ISREG(info.st_mode) || (info.st_nlink < 2 && lockFileMade))
            return true;
        m_fd = ::open(name.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (m_fd < 0)
            return true;
        if (::fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode))
            return true;
        return waitFor([this] {
            struct flock lock = {};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            return ::fcntl(m_fd, F_OFD_SETLK, &lock) == 0 || (errno != EAGAIN && errno != EACCES && errno != EINTR);
        });
    }

private:
    int m_fd = -1;
};

} // namespace

namespace {

// The end of a line of text that begins at start: the index of its line-end character (or of
// the text's end), and that of the next line.
std::pair<qsizetype, qsizetype> lineAt(const QString& text, qsizetype start)
{
    const qsizetype size = text.size();
    qsizetype end = start;
    while (end < size && text[end] != u'\n' && text[end] != u'\r')
        ++end;
    qsizetype next = end;
    if (next < size)
        next += (text[next] == u'\r' && next + 1 < size && text[next + 1] == u'\n') ? 2 : 1;
    return {end, next};
}

} // namespace

IniFile::End IniFile::endKind(qsizetype length, bool cr)
{
    if (length == 0)
        return End::None;
    if (length == 2)
        return End::CrLf;
    return cr ? End::Cr : End::Lf;
}

QByteArrayView IniFile::endBytes(End end)
{
    switch (end) {
    case End::None:
        return {};
    case End::Lf:
        return "\n";
    case End::Cr:
        return "\r";
    case End::CrLf:
        return "\r\n";
    }
    return {};
}

IniFile::IniFile(const QString& path) : m_path(path) {}

bool IniFile::load()
{
    return load(nullptr);
}

bool IniFile::load(const IniFile& known)
{
    return load(&known);
}

bool IniFile::sharesLines(const IniFile& other) const
{
    return m_lines.isSharedWith(other.m_lines) && m_bytes.isSharedWith(other.m_bytes) && m_texts.isEmpty() &&
           other.m_texts.isEmpty();
}

bool IniFile::load(const IniFile* known)
{
    m_lines.clear();
    m_texts.clear();
    m_bytes.clear();
    m_contiguous = true;
    m_prefix.clear();
    m_encoding = Encoding::Bytes;
    m_lineEnd = "\r\n";
    m_error = {};
    m_loadFailed = false;
    m_loadError = {};
    if (m_path.isEmpty()) {
        m_error = UserFileError::Of(UserFileError::Kind::Refused, u"No file name"_s);
        return false;
    }
    const auto failed = [this](const UserFileError& why) {
        m_lines.clear();
        m_texts.clear();
        m_bytes.clear();
        m_loadFailed = true;
        m_error = why;
        m_loadError = why;
        return false;
    };
    UserFile::ReadResult read = UserFile::Read(m_path);
    if (read.status != UserFile::ReadStatus::Read) {
        if (read.status == UserFile::ReadStatus::Failed)
            return failed(read.error);
        m_error = UserFileError::System(ENOENT);
        return false;
    }
    m_bytes = std::move(read.bytes);
    // The bytes of a file read before, unchanged since: its lines are these bytes' lines.
    if (known && known->m_encoding == Encoding::Bytes && known->m_texts.isEmpty() && known->m_contiguous &&
        !known->m_loadFailed && known->m_bytes == m_bytes) {
        m_bytes = known->m_bytes;
        m_lines = known->m_lines;
        m_prefix = known->m_prefix;
        m_lineEnd = known->m_lineEnd;
        return true;
    }
    if (m_bytes.startsWith("\xFF\xFE") || m_bytes.startsWith("\xFE\xFF")) {
        // UTF-16 (regedit, Notepad): read and written whole in it, each line as text.
        m_encoding = m_bytes.startsWith("\xFF\xFE") ? Encoding::Utf16LE : Encoding::Utf16BE;
        const QString text = TextFileDecoder::decode(m_bytes);
        m_bytes.clear();
        if (text.contains(u'\n') && !text.contains(u"\r\n"_s))
            m_lineEnd = "\n";
        for (qsizetype start = 0; start < text.size();) {
            const auto [end, next] = lineAt(text, start);
            if (m_lines.size() >= MaxLines)
                return failed(UserFileError::System(EFBIG));
            m_lines.append(~m_texts.size());
            m_texts.append(
                {text.mid(start, end - start), endKind(next - end, next > end && text[end] == u'\r'), false});
            start = next;
        }
        return true;
    }
    const QByteArrayView view(m_bytes);
    qsizetype start = 0;
    if (view.startsWith("\xEF\xBB\xBF")) {
        m_prefix = view.first(3).toByteArray();
        start = 3;
    }
    // Each line's beginning, in one pass; the file's line ends are LF where it has LF and no
    // CR LF.
    const char* const data = view.data();
    const char* const stop = data + view.size();
    bool lf = false;
    bool crLf = false;
    if (start < view.size())
        m_lines.append(start);
    for (const char* p = data + start; p < stop; ++p) {
        if (uchar(*p) > '\r' || (*p != '\n' && *p != '\r'))
            continue;
        if (*p == '\r' && p + 1 < stop && p[1] == '\n') {
            crLf = true;
            ++p;
        } else if (*p == '\n') {
            lf = true;
        }
        if (p + 1 < stop) {
            if (m_lines.size() >= MaxLines)
                return failed(UserFileError::System(EFBIG));
            m_lines.append(p + 1 - data);
        }
    }
    if (lf && !crLf)
        m_lineEnd = "\n";
    m_contiguous = true;
    return true;
}

std::pair<qsizetype, qsizetype> IniFile::bytesLineAt(qsizetype offset) const
{
    const char* const data = m_bytes.constData();
    const char* const stop = data + m_bytes.size();
    const char* const end = lineBreak(data + offset, stop);
    qsizetype next = end - data;
    if (end < stop)
        next += (*end == '\r' && end + 1 < stop && end[1] == '\n') ? 2 : 1;
    return {end - data, next};
}

QByteArray IniFile::content(QList<qsizetype>* pieces) const
{
    const auto endOf = [this](qsizetype i, End end, bool changed) {
        // A line that was last without a line end gets one when lines follow it now.
        if (end == End::None && (i + 1 < m_lines.size() || changed))
            return QByteArrayView(m_lineEnd);
        return endBytes(end);
    };
    if (m_encoding != Encoding::Bytes) {
        QString text;
        for (qsizetype i = 0; i < m_lines.size(); ++i) {
            const Text& line = textOf(m_lines[i]);
            text += line.text + QLatin1StringView(endOf(i, line.end, line.changed));
        }
        QStringEncoder utf16(m_encoding == Encoding::Utf16LE ? QStringEncoder::Utf16LE : QStringEncoder::Utf16BE);
        return (m_encoding == Encoding::Utf16LE ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF")) +
               QByteArray(utf16.encode(text));
    }
    QByteArray out = m_prefix;
    out.reserve(m_bytes.size() + 64);
    // Unchanged lines that follow each other in the bytes are written in one piece: a run from
    // runStart whose last line begins at last. While no line was removed, unchanged lines that
    // follow each other in the file lie one behind the other in the bytes, and only a run's
    // last line is looked at for where it ends.
    qsizetype runStart = -1;
    qsizetype last = -1;
    const auto close = [&](bool followed) {
        if (runStart < 0)
            return;
        const auto [end, next] = bytesLineAt(last);
        if (next == end) {
            // The file's last line, which had no line end: it gets one when lines follow it now.
            out.append(QByteArrayView(m_bytes).sliced(runStart, end - runStart));
            if (followed)
                out += m_lineEnd;
        } else {
            out.append(QByteArrayView(m_bytes).sliced(runStart, next - runStart));
        }
        runStart = -1;
    };
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const qsizetype line = m_lines[i];
        if (isText(line)) {
            close(true);
            if (pieces)
                pieces->append(out.size());
            const Text& text = textOf(line);
            out += text.text.toUtf8();
            out += endOf(i, text.end, text.changed);
            continue;
        }
        if (!m_contiguous)
            close(true);
        if (runStart < 0) {
            runStart = line;
            if (pieces)
                pieces->append(out.size());
        }
        last = line;
    }
    close(false);
    return out;
}

bool IniFile::save()
{
    m_error = {};
    if (m_path.isEmpty()) {
        m_error = UserFileError::Of(UserFileError::Kind::Refused, u"No file name"_s);
        return false;
    }
    // What could not be read would be lost by writing what was.
    if (m_loadFailed) {
        m_error = m_loadError;
        return false;
    }
    const bool bytes = m_encoding == Encoding::Bytes;
    QList<qsizetype> pieces;
    QByteArray written = content(bytes ? &pieces : nullptr);
    m_error = UserFile::Replace(m_path, written);
    if (m_error.failed())
        return false;
    // What was written is what the file reads as now: its lines lie in it, unchanged.
    if (bytes) {
        // Where each line begins in what was written: its piece's place, and for a line of a
        // run its distance from the run's first line (the pieces in content()'s order).
        qsizetype piece = -1;
        qsizetype runStart = -1;
        for (qsizetype& line : m_lines) {
            if (isText(line)) {
                line = pieces[++piece];
                runStart = -1;
                continue;
            }
            if (runStart < 0 || !m_contiguous) {
                runStart = line;
                ++piece;
            }
            line = pieces[piece] + (line - runStart);
        }
        m_bytes = std::move(written);
        m_texts.clear();
        m_contiguous = true;
    }
    return true;
}

QString IniFile::LockFileName(const QString& path)
{
    return lockFileName(UserFile::RealPath(path));
}

int IniFile::LockWaitMs()
{
    return lockWaitMs;
}

void IniFile::SetLockWaitMs(int milliseconds)
{
    lockWaitMs = milliseconds;
}

void IniFile::SetLockWaitListener(std::function<void(bool waiting)> listener)
{
    lockWaitListener() = std::move(listener);
}

std::function<void(bool waiting)> IniFile::LockWaitListener()
{
    return lockWaitListener();
}

bool IniFile::Update(const QString& path, const std::function<Change(IniFile&)>& change, UserFileError* error,
                     const std::function<void(const IniFile&)>& saved, const IniFile* known)
{
    const auto fail = [error](const UserFileError& why) {
        if (error)
            *error = why;
        return false;
    };
    if (path.isEmpty())
        return fail(UserFileError::Of(UserFileError::Kind::Refused, u"No file name"_s));
    const QString realPath = UserFile::RealPath(path);
    QLockFile lock(lockFileName(realPath));
    if (!takeLock(lock))
        return fail(UserFileError::Of(UserFileError::Kind::Busy));
    OwnLock ownLock;
    if (!ownLock.take(realPath, lock.isLocked()))
        return fail(UserFileError::Of(UserFileError::Kind::Busy));
    IniFile file(path);
    if (!file.load(known) && file.loadFailed())
        return fail(file.error());
    switch (change(file)) {
    case Change::Keep:
        return true;
    case Change::Refuse:
        return fail(file.error());
    case Change::Save:
        break;
    }
    if (!file.save())
        return fail(file.error());
    if (saved)
        saved(file);
    return true;
}

QString IniFile::lineText(qsizetype index) const
{
    const qsizetype line = m_lines[index];
    if (isText(line))
        return textOf(line).text;
    return TextFileDecoder::decodeMixed(lineBytes(index));
}

QByteArrayView IniFile::lineBytes(qsizetype index) const
{
    const qsizetype line = m_lines[index];
    if (isText(line))
        return {};
    return QByteArrayView(m_bytes).sliced(line, bytesLineAt(line).first - line);
}

bool IniFile::asciiLineKind(qsizetype index, LineKind* kind, QByteArrayView* name) const
{
    const QByteArrayView bytes = lineBytes(index);
    if (isText(m_lines[index]) || !isAscii(bytes))
        return false;
    QLatin1StringView found;
    *kind = kindIn(QLatin1StringView(bytes), &found);
    *name = *kind == LineKind::Other ? QByteArrayView() : QByteArrayView(found.data(), found.size());
    return true;
}

IniFile::LineKind IniFile::lineKind(qsizetype index, QString* name) const
{
    LineKind kind = LineKind::Other;
    QByteArrayView ascii;
    if (asciiLineKind(index, &kind, &ascii)) {
        if (name && kind != LineKind::Other)
            *name = QString::fromLatin1(ascii);
        return kind;
    }
    return kindOf(lineText(index), name);
}

QString IniFile::rawValue(qsizetype index) const
{
    const qsizetype line = m_lines[index];
    if (!isText(line)) {
        // "=" is one byte in UTF-8 and in Windows-1252 alike, and no part of another character.
        const QByteArrayView bytes = lineBytes(index);
        const qsizetype eq = bytes.indexOf('=');
        return eq < 0 ? QString() : TextFileDecoder::decodeMixed(bytes.sliced(eq + 1));
    }
    const QString& text = textOf(line).text;
    const qsizetype eq = text.indexOf(u'=');
    return eq < 0 ? QString() : text.mid(eq + 1);
}

void IniFile::setLine(qsizetype index, const QString& text)
{
    qsizetype& line = m_lines[index];
    if (isText(line)) {
        Text& changed = m_texts[~line];
        changed.text = text;
        changed.changed = true;
        return;
    }
    // It keeps the line end it was read with.
    const auto [end, next] = bytesLineAt(line);
    const End kind = endKind(next - end, next > end && m_bytes[end] == '\r');
    line = ~m_texts.size();
    m_texts.append({text, kind, true});
}

void IniFile::insertLine(qsizetype index, const QString& text)
{
    m_lines.insert(index, ~m_texts.size());
    m_texts.append({text, End::None, true});
}

void IniFile::removeLines(qsizetype index, qsizetype count)
{
    m_lines.remove(index, count);
    m_contiguous = false;
}

void IniFile::removeLines(const std::vector<bool>& gone)
{
    qsizetype kept = 0;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        if (size_t(i) >= gone.size() || !gone[size_t(i)])
            m_lines[kept++] = m_lines[i];
    }
    m_lines.resize(kept);
    m_contiguous = false;
}

QString IniFile::unquote(const QString& rawValue)
{
    const QString v = rawValue.trimmed();
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        return v.mid(1, v.size() - 2);
    return v;
}

QString IniFile::quoteIfNeeded(const QString& value)
{
    const bool quotedLook =
        value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front();
    if (hasOuterBlanks(value) || quotedLook)
        return u'"' + value + u'"';
    return value;
}

qsizetype IniFile::findSection(const QString& section) const
{
    const QString wanted = section.trimmed();
    QString name;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        if (lineKind(i, &name) == LineKind::Section && equalNames(name, wanted))
            return i;
    }
    return -1;
}

qsizetype IniFile::sectionEnd(qsizetype headerIndex) const
{
    qsizetype i = headerIndex + 1;
    while (i < m_lines.size() && lineKind(i) != LineKind::Section)
        ++i;
    return i;
}

qsizetype IniFile::findKey(qsizetype headerIndex, const QString& key) const
{
    const qsizetype end = sectionEnd(headerIndex);
    const QString wanted = key.trimmed();
    QString name;
    for (qsizetype i = headerIndex + 1; i < end; ++i) {
        if (lineKind(i, &name) == LineKind::Entry && equalNames(name, wanted))
            return i;
    }
    return -1;
}

bool IniFile::contains(const QString& section, const QString& key) const
{
    const qsizetype header = findSection(section);
    return header >= 0 && findKey(header, key) >= 0;
}

QString IniFile::value(const QString& section, const QString& key, const QString& Default) const
{
    const qsizetype header = findSection(section);
    if (header < 0)
        return Default;
    const qsizetype index = findKey(header, key);
    if (index < 0)
        return Default;
    return unquote(rawValue(index));
}

QStringList IniFile::sectionNames() const
{
    QStringList names;
    QSet<QString> seen;
    QString name;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        if (lineKind(i, &name) != LineKind::Section || name.isEmpty())
            continue;
        const QString folded = name.toCaseFolded();
        if (!seen.contains(folded)) {
            seen.insert(folded);
            names.append(name);
        }
    }
    return names;
}

IniFile::Values IniFile::values() const
{
    Values values;
    // The keys of the section being read; null in a section whose name came before.
    QHash<QString, QString>* keys = nullptr;
    QString name;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const LineKind kind = lineKind(i, &name);
        if (kind == LineKind::Section) {
            const QString folded = name.toCaseFolded();
            keys = values.m_sections.contains(folded) ? nullptr : &values.m_sections[folded];
        } else if (kind == LineKind::Entry && keys) {
            const QString folded = name.toCaseFolded();
            if (!keys->contains(folded))
                keys->insert(folded, unquote(rawValue(i)));
        }
    }
    return values;
}

QString IniFile::Values::value(const QString& section, const QString& key, const QString& Default) const
{
    const auto s = m_sections.constFind(section.trimmed().toCaseFolded());
    if (s == m_sections.cend())
        return Default;
    const auto k = s->constFind(key.trimmed().toCaseFolded());
    return k == s->cend() ? Default : k.value();
}

QStringList IniFile::keys(const QString& section) const
{
    QStringList names;
    const qsizetype header = findSection(section);
    if (header < 0)
        return names;
    const qsizetype end = sectionEnd(header);
    QString name;
    for (qsizetype i = header + 1; i < end; ++i) {
        if (lineKind(i, &name) == LineKind::Entry)
            names.append(name);
    }
    return names;
}

bool IniFile::setValue(const QString& section, const QString& key, const QString& value)
{
    m_error = {};
    const auto refuse = [this](const QString& why) {
        m_error = UserFileError::Of(UserFileError::Kind::Refused, why);
        return false;
    };
    if (section.isEmpty() || hasLineBreak(section) || section.contains(u']') || hasOuterBlanks(section))
        return refuse(u"The section name cannot be stored: "_s + section);
    if (key.isEmpty() || hasLineBreak(key) || key.contains(u'=') || key.startsWith(u'[') || key.startsWith(u';') ||
        hasOuterBlanks(key))
        return refuse(u"The key name cannot be stored: "_s + key);
    if (hasLineBreak(value))
        return refuse(u"A value with a line break cannot be stored under "_s + key);
    const QString stored = quoteIfNeeded(value);
    const qsizetype header = findSection(section);
    if (header < 0) {
        insertLine(m_lines.size(), u'[' + section + u']');
        insertLine(m_lines.size(), key + u'=' + stored);
        return true;
    }
    const qsizetype index = findKey(header, key);
    if (index >= 0) {
        // The key keeps the spelling the file gave it.
        QString name;
        lineKind(index, &name);
        setLine(index, name + u'=' + stored);
        return true;
    }
    // A new key goes behind the section's last entry, before the blank lines that part it
    // from the next section.
    qsizetype insertAt = sectionEnd(header);
    while (insertAt > header + 1 && lineText(insertAt - 1).trimmed().isEmpty())
        --insertAt;
    insertLine(insertAt, key + u'=' + stored);
    return true;
}

bool IniFile::removeKey(const QString& section, const QString& key)
{
    const qsizetype header = findSection(section);
    if (header < 0)
        return false;
    const qsizetype index = findKey(header, key);
    if (index < 0)
        return false;
    removeLines(index, 1);
    return true;
}

bool IniFile::removeSection(const QString& section)
{
    const qsizetype header = findSection(section);
    if (header < 0)
        return false;
    removeLines(header, sectionEnd(header) - header);
    return true;
}

QString IniFile::ReadIniString(const QString& path, const QString& section, const QString& key, const QString& Default)
{
    IniFile file(path);
    if (!file.load())
        return Default;
    return file.value(section, key, Default).left(MaxValueLength);
}

bool IniFile::WriteIniString(const QString& path, const QString& section, const QString& key, const QString& value,
                             UserFileError* error)
{
    return Update(
        path, [&](IniFile& file) { return file.setValue(section, key, value) ? Change::Save : Change::Refuse; }, error);
}

QStringList IniFile::ReadSectionNames(const QString& path)
{
    IniFile file(path);
    file.load();
    return file.sectionNames();
}

bool IniFile::DeleteIniSection(const QString& path, const QString& section, UserFileError* error)
{
    // A file that is not there has nothing to remove, and is not made.
    if (!QFileInfo::exists(path))
        return true;
    return Update(
        path, [&](IniFile& file) { return file.removeSection(section) ? Change::Save : Change::Keep; }, error);
}

bool IniFile::DeleteIniKey(const QString& path, const QString& section, const QString& key, UserFileError* error)
{
    if (!QFileInfo::exists(path))
        return true;
    return Update(
        path, [&](IniFile& file) { return file.removeKey(section, key) ? Change::Save : Change::Keep; }, error);
}
