#include "ConnectionStore.h"

#include "UserSettings.h"

using namespace Qt::StringLiterals;

namespace klvutils {

namespace {

const QString connInfosSection = u"ConnInfos"_s;
const QString connectionSection = u"Connection"_s;
const QString lruKey = u"LRU"_s;

// What a connection without a record reads as.
const QString defaultRecord = u";6550;erp;0"_s;

// Fields are joined by ";", so a ";" inside a field is written as "%3B" and the "%" itself
// as "%25". A record without either character is stored exactly as before, and only these
// two sequences are read back, so records written without the escape read unchanged.
QString encodeField(const QString& field)
{
    QString out;
    out.reserve(field.size());
    for (const QChar c : field) {
        if (c == u'%')
            out += u"%25"_s;
        else if (c == u';')
            out += u"%3B"_s;
        else
            out += c;
    }
    return out;
}

// Connection names become keys, in which "/" and "\" would part levels of a path: they are
// written "%2F" and "%5C" (and "%" itself "%25"), as the store has always written them.
QString encodeKey(const QString& name)
{
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        if (c == u'%')
            out += u"%25"_s;
        else if (c == u'/')
            out += u"%2F"_s;
        else if (c == u'\\')
            out += u"%5C"_s;
        else
            out += c;
    }
    return out;
}

// Reads back the sequences of the two encoders above; every other "%" stays as it is.
QString decodePercent(const QString& text)
{
    if (!text.contains(u'%'))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'%' && i + 2 < text.size()) {
            const QString hex = text.mid(i + 1, 2).toUpper();
            if (hex == u"25"_s || hex == u"3B"_s || hex == u"2F"_s || hex == u"5C"_s) {
                out += QChar(hex.toUShort(nullptr, 16));
                i += 2;
                continue;
            }
        }
        out += text.at(i);
    }
    return out;
}

// The key under which a connection of this name is stored (its names compared as read), or
// an empty text.
QString storedKey(const UserSettings& settings, const QString& section, const QString& name)
{
    if (name.isEmpty())
        return {};
    const QStringList keys = settings.childKeys(section);
    for (const QString& k : keys) {
        if (decodePercent(k).compare(name, Qt::CaseInsensitive) == 0)
            return k;
    }
    return {};
}

} // namespace

ConnectionStore::ConnectionStore(const QString& application) : m_application(application) {}

QStringList ConnectionStore::names() const
{
    QStringList keys = UserSettings::Read(m_application).childKeys(connInfosSection);
    for (QString& k : keys)
        k = decodePercent(k);
    return keys;
}

QString ConnectionStore::storedName(const QString& name) const
{
    return decodePercent(storedKey(UserSettings::Read(m_application), connInfosSection, name));
}

void ConnectionStore::read(const QString& name, QString& host, int& port, QString& mandant, bool& withUserName,
                           QString& userName) const
{
    const UserSettings settings = UserSettings::Read(m_application);
    const QString key = storedKey(settings, connInfosSection, name);
    const QString value = key.isEmpty() ? defaultRecord : settings.value(connInfosSection, key);
    const QStringList fields = value.isEmpty() ? QStringList() : value.split(u';');

    if (fields.size() > 0)
        host = decodePercent(fields.at(0));
    if (fields.size() > 1) {
        bool ok = false;
        const int p = decodePercent(fields.at(1)).trimmed().toInt(&ok);
        if (ok)
            port = p;
    }
    if (port == 0)
        port = DefaultPort;
    if (fields.size() > 2)
        mandant = decodePercent(fields.at(2));
    if (mandant.isEmpty())
        mandant = u"erp"_s;
    if (fields.size() > 3)
        withUserName = fields.at(3) == u"1"_s;
    if (fields.size() > 4)
        userName = decodePercent(fields.at(4));
}

bool ConnectionStore::setText(const QString& section, const QString& name, const QString& value)
{
    m_error = {};
    if (name.isEmpty()) {
        m_error = UserFileError::Of(UserFileError::Kind::Refused, u"A connection needs a name"_s);
        return false;
    }
    const QString key = encodeKey(name);
    return UserSettings::Update(
        m_application,
        [&](UserSettings& settings) {
            // A name that differs only in case is the same entry: it takes the new spelling, in
            // its place.
            const QString existing = storedKey(settings, section, name);
            if (!existing.isEmpty() && existing.compare(key, Qt::CaseInsensitive) != 0)
                settings.remove(section, existing);
            return settings.setValue(section, key, value, UserSettings::Spelling::Given) ? IniFile::Change::Save
                                                                                         : IniFile::Change::Refuse;
        },
        &m_error);
}

bool ConnectionStore::write(const QString& name, const QString& host, int port, const QString& mandant,
                            bool withUserName, const QString& userName)
{
    const QString value = encodeField(host) + u';' + QString::number(port) + u';' + encodeField(mandant) + u';' +
                          (withUserName ? u"1"_s : u"0"_s) + u';' + encodeField(userName);
    return setText(connInfosSection, name, value);
}

bool ConnectionStore::remove(const QString& name)
{
    m_error = {};
    if (storedKey(UserSettings::Read(m_application), connInfosSection, name).isEmpty())
        return true;
    return UserSettings::Update(
        m_application,
        [&](UserSettings& settings) {
            const QString key = storedKey(settings, connInfosSection, name);
            return !key.isEmpty() && settings.remove(connInfosSection, key) ? IniFile::Change::Save
                                                                            : IniFile::Change::Keep;
        },
        &m_error);
}

QString ConnectionStore::lastUsed() const
{
    return UserSettings::Read(m_application).value(connectionSection, lruKey);
}

bool ConnectionStore::setLastUsed(const QString& name)
{
    return setText(connectionSection, lruKey, name);
}

QString ConnectionStore::fileName() const
{
    return UserSettings::FileName(m_application);
}

} // namespace klvutils
