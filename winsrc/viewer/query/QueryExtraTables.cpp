/*
 * Keeps the extra tables that the query window adds beside the catalogue and stores them per
 * database in one section of an ini file. Each table name maps, without regard to case, to its
 * database. A separate list keeps the databases in the order they were first met. Names kept
 * through keepListed are held per database as well. entries merges the table-list rows that are
 * extra tables with those kept names into one comma-joined value per known database. save writes
 * those values through IniFile::Update, and load reads one database's value back. Database keys
 * pass through normalizedDb on every path, so the same database written in different ways gives
 * the same key.
 */
#include "QueryExtraTables.h"

#include "FileTrouble.h"
#include "IniFile.h"
#include "NumberText.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Lower-casing makes every lookup by table name case-insensitive.
QString nameKey(const QString& name)
{
    return name.toLower();
}

} // namespace

QString QueryExtraTables::normalizedDb(const QString& db)
{
    // A text whose value is a finite whole number below 1e15 is keyed by its integer form, so a
    // value read as 12.0 becomes "12". Other texts stay as trimmed.
    const QString t = db.trimmed();
    if (NumberText::isNumber(t)) {
        const double v = NumberText::leadingValue(t);
        if (std::isfinite(v) && v == std::trunc(v) && std::abs(v) < 1e15)
            return QString::number(qint64(v));
    }
    return t;
}

// ",a, B ,,b" gives ["a","B"]: empty parts are dropped, and a later duplicate is dropped without
// regard to case, so the first spelling stays.
QStringList QueryExtraTables::SplitNames(const QString& list)
{
    QStringList names;
    for (const QString& part : list.split(u',')) {
        const QString name = part.trimmed();
        if (!name.isEmpty() && !names.contains(name, Qt::CaseInsensitive))
            names.append(name);
    }
    return names;
}

void QueryExtraTables::clear()
{
    m_databases.clear();
    m_dbByName.clear();
    m_listed.clear();
}

void QueryExtraTables::keepListed(const QString& db, const QString& name)
{
    const QString key = normalizedDb(db);
    // operator[] creates the database's entry even for an empty name. entries still shows only
    // databases that addDatabase knows.
    QStringList& names = m_listed[key];
    if (!name.isEmpty() && !names.contains(name, Qt::CaseInsensitive))
        names.append(name);
}

void QueryExtraTables::addDatabase(const QString& db)
{
    // The order of first addition is the order in which entries returns the databases; an empty
    // key is never added.
    const QString key = normalizedDb(db);
    if (!key.isEmpty() && !m_databases.contains(key))
        m_databases.append(key);
}

void QueryExtraTables::registerTable(const QString& name, const QString& db)
{
    // An empty name is ignored before its database is recorded.
    if (name.isEmpty())
        return;
    addDatabase(db);
    const QString key = nameKey(name);
    // The first registration of a name keeps its database; a later one for another database only
    // adds that database to the list.
    if (!m_dbByName.contains(key))
        m_dbByName.insert(key, normalizedDb(db));
}

void QueryExtraTables::unregister(const QString& name)
{
    // The database stays in the list, so entries still returns it, possibly with an empty value.
    m_dbByName.remove(nameKey(name));
}

void QueryExtraTables::rename(const QString& oldName, const QString& newName, const QStringList& rowTexts)
{
    // The database is read before the old mapping may be removed. The old mapping stays while some
    // row still carries the old name. A non-extra old name (empty database) adds nothing for the
    // new one.
    const QString db = databaseOf(oldName);
    if (!rowTexts.contains(oldName, Qt::CaseInsensitive))
        m_dbByName.remove(nameKey(oldName));
    if (db.isEmpty() || newName.isEmpty())
        return;
    const QString key = nameKey(newName);
    if (!m_dbByName.contains(key))
        m_dbByName.insert(key, db);
}

bool QueryExtraTables::isExtraTable(const QString& name) const
{
    // True only when a non-empty database is mapped to the name.
    return !m_dbByName.value(nameKey(name)).isEmpty();
}

QString QueryExtraTables::databaseOf(const QString& name) const
{
    return m_dbByName.value(nameKey(name));
}

QList<QPair<QString, QString>> QueryExtraTables::entries(const QStringList& rowTexts) const
{
    // Rows come first, then the kept names, with duplicates dropped without regard to case. For
    // databases ["3"], a row "Kunden" mapped to "3", and kept names "Artikel" and "kunden", the
    // result is ("3","Kunden,Artikel"). Each known database yields a pair even when its value is
    // empty, and kept names under an unknown database are left out.
    QMap<QString, QStringList> byDb;
    const auto add = [&byDb](const QString& db, const QString& name) {
        QStringList& names = byDb[db];
        if (!names.contains(name, Qt::CaseInsensitive))
            names.append(name);
    };
    for (const QString& row : rowTexts) {
        if (isExtraTable(row))
            add(databaseOf(row), row);
    }
    for (auto it = m_listed.cbegin(); it != m_listed.cend(); ++it) {
        for (const QString& name : it.value())
            add(it.key(), name);
    }
    QList<QPair<QString, QString>> result;
    for (const QString& db : m_databases)
        result.append({db, byDb.value(db).join(u',')});
    return result;
}

bool QueryExtraTables::save(const QString& file, const QStringList& rowTexts, QString* errorText) const
{
    // No file name means failure; no databases means success without touching the file.
    if (file.isEmpty())
        return false;
    const QList<QPair<QString, QString>> list = entries(rowTexts);
    if (list.isEmpty())
        return true;
    // A directory that is not there yet is made; if that fails the write below fails too.
    QDir().mkpath(QFileInfo(file).absolutePath());
    // The file holds the query window's other sections as well: one that could not be read is
    // left alone (Update writes nothing then), and another window's entries written meanwhile
    // stay, as the file is read again under its lock.
    bool refused = false;
    QString refusal;
    UserFileError error;
    const bool written = IniFile::Update(
        file,
        [&](IniFile& ini) {
            for (const auto& [db, value] : list) {
                // A refused key does not stop the loop; the other databases are still written, and
                // the last error text is kept.
                if (!ini.setValue(QString::fromUtf16(Section), db, value)) {
                    refused = true;
                    refusal = ini.errorString();
                }
            }
            return IniFile::Change::Save;
        },
        &error);
    // A failed write takes precedence over a refused key in the reported text.
    if (errorText) {
        if (!written)
            *errorText = FileTrouble::Reason(error);
        else if (refused)
            *errorText = refusal;
    }
    return written && !refused;
}

QString QueryExtraTables::load(const QString& file, const QString& db)
{
    if (file.isEmpty())
        return QString();
    // The database is normalized as in save, so the key read matches the one written; the value
    // comes back trimmed.
    return IniFile::ReadIniString(file, QString::fromUtf16(Section), normalizedDb(db), QString()).trimmed();
}
