/*
 * Writes export rows into a newly made SQLite table through the C API. open checks that the file
 * is a database. begin takes the write lock, drops the old table when asked, creates the new one
 * and prepares one INSERT that is reused for every row. write turns each text into an integer,
 * real, NULL or UTF-8 text according to its column kind, and packs the texts into one reused
 * buffer before binding. commit first redeclares text columns that received longer texts, then
 * commits. Calls go open, begin, write repeatedly, then commit or rollback; close and the
 * destructor roll back anything still open.
 */
#include "SqliteTableWriter.h"

#include "DatabaseValue.h"
#include "ExportValue.h"
#include "MainModul.h"

#include <QFile>

#include <sqlite3.h>

#include <cstring>

using namespace Qt::StringLiterals;

namespace {

// Another writer holds the file for at most this long before the export gives up.
constexpr int BusyMilliseconds = 5000;

// Quotes an SQL identifier by doubling inner double quotes. For example, my"tab becomes "my""tab".
QByteArray quoted(const QString& name)
{
    QString inner = name;
    inner.replace(u'"', u"\"\""_s);
    return '"' + inner.toUtf8() + '"';
}

// The file itself fails (full, unwritable, locked, broken): every further row would too.
bool fatal(int code)
{
    // The mask drops the extended part, so an extended I/O error code reads as SQLITE_IOERR. Codes
    // not listed here, such as a constraint failure, count as one refused row.
    switch (code & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_NOMEM:
    case SQLITE_READONLY:
    case SQLITE_INTERRUPT:
    case SQLITE_IOERR:
    case SQLITE_CORRUPT:
    case SQLITE_FULL:
    case SQLITE_CANTOPEN:
    case SQLITE_NOTADB:
        return true;
    default:
        return false;
    }
}

// For example, columns a INTEGER and b TEXT in table t give CREATE TABLE "t" ("a" INTEGER, "b"
// TEXT).
QByteArray createStatement(const QString& table, const QList<DatabaseColumn>& columns)
{
    QByteArray definitions;
    for (const DatabaseColumn& column : columns) {
        if (!definitions.isEmpty())
            definitions += ", ";
        definitions += quoted(column.name) + ' ' + column.sqlType.toUtf8();
    }
    return "CREATE TABLE " + quoted(table) + " (" + definitions + ')';
}

// The characters of a text, as SQLite's length() counts them: a surrogate pair is one.
qsizetype characters(QStringView text)
{
    // Starts from the UTF-16 length and subtracts one for each high/low pair. "a" followed by one
    // surrogate pair is 3 units and gives 2; a lone surrogate counts as one.
    qsizetype n = text.size();
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i].isHighSurrogate() && text[i + 1].isLowSurrogate()) {
            --n;
            ++i;
        }
    }
    return n;
}

} // namespace

SqliteTableWriter::SqliteTableWriter() = default;

// Closing rolls back a transaction that was never committed.
SqliteTableWriter::~SqliteTableWriter()
{
    close();
}

DatabaseError SqliteTableWriter::error(DatabaseError::Step step, int code) const
{
    // With a connection, the text is that connection's latest message; without one, SQLite's
    // generic text for the code.
    const char* text = m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(code);
    return {step, QString::fromUtf8(text), code};
}

std::optional<DatabaseError> SqliteTableWriter::exec(const char* sql, DatabaseError::Step step)
{
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        return std::nullopt;
    return error(step, sqlite3_extended_errcode(m_db));
}

std::optional<DatabaseError> SqliteTableWriter::open(const QString& file, bool create)
{
    // Any earlier file is rolled back and released first.
    close();
    const DatabaseError::Step step = create ? DatabaseError::Step::CreateFile : DatabaseError::Step::Open;
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    const int rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // sqlite3_open_v2 can hand back a handle even when it fails. The code is taken from the
        // handle before close() frees it.
        const DatabaseError failure = error(step, m_db ? sqlite3_extended_errcode(m_db) : rc);
        close();
        return failure;
    }
    // Extended codes make the reported errors more specific; fatal() masks them back down to the
    // primary code.
    sqlite3_extended_result_codes(m_db, 1);
    // A locked file is retried for up to BusyMilliseconds before the statement fails with
    // SQLITE_BUSY.
    sqlite3_busy_timeout(m_db, BusyMilliseconds);
    // The file is read on first use: something that is no database says so here.
    if (std::optional<DatabaseError> failure = exec("SELECT count(*) FROM sqlite_master", step)) {
        close();
        return failure;
    }
    return std::nullopt;
}

bool SqliteTableWriter::tableExists(const QString& name) const
{
    if (!m_db)
        return false;
    sqlite3_stmt* query = nullptr;
    // A query that fails to prepare reads as "no such table".
    if (sqlite3_prepare_v2(m_db, "SELECT 1 FROM main.sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE",
                           -1, &query, nullptr) != SQLITE_OK)
        return false;
    const QByteArray utf8 = name.toUtf8();
    // SQLITE_STATIC works here because utf8 outlives both the step and the finalize.
    sqlite3_bind_text(query, 1, utf8.constData(), int(utf8.size()), SQLITE_STATIC);
    const bool found = sqlite3_step(query) == SQLITE_ROW;
    sqlite3_finalize(query);
    return found;
}

std::optional<DatabaseError> SqliteTableWriter::begin(const QString& table, const QList<DatabaseColumn>& columns,
                                                      bool replace)
{
    using Step = DatabaseError::Step;
    // Without open() there is no connection, so the error has no text and code 0.
    if (!m_db)
        return DatabaseError{Step::Open, QString(), 0};
    // The write lock from the start: another writer makes the export wait or fail here, not
    // at its end.
    if (std::optional<DatabaseError> failure = exec("BEGIN IMMEDIATE", Step::Open))
        return failure;
    // Without replace, an existing table of the name makes CREATE TABLE fail as CreateTable. With
    // replace and no such table, DROP TABLE fails as DropOld. On any failure here the transaction
    // stays open until rollback() or close().
    if (replace) {
        if (std::optional<DatabaseError> failure =
                exec(QByteArray("DROP TABLE " + quoted(table)).constData(), Step::DropOld))
            return failure;
    }
    // Column names and placeholders are built in step. Columns a and b give "a", "b" and ?, ?.
    QByteArray names;
    QByteArray marks;
    for (const DatabaseColumn& column : columns) {
        if (!names.isEmpty()) {
            names += ", ";
            marks += ", ";
        }
        names += quoted(column.name);
        marks += '?';
    }
    if (std::optional<DatabaseError> failure = exec(createStatement(table, columns).constData(), Step::CreateTable))
        return failure;
    const QByteArray insert = "INSERT INTO " + quoted(table) + " (" + names + ") VALUES (" + marks + ')';
    // SQLITE_PREPARE_PERSISTENT because the one statement is stepped once per row until commit or
    // rollback.
    if (sqlite3_prepare_v3(m_db, insert.constData(), int(insert.size()), SQLITE_PREPARE_PERSISTENT, &m_insert,
                           nullptr) != SQLITE_OK) {
        m_insert = nullptr;
        return error(Step::Prepare, sqlite3_extended_errcode(m_db));
    }
    m_table = table;
    m_columns = columns;
    // Slots and length counts are sized to the column count and reset for each new table.
    m_slots.assign(size_t(columns.size()), Slot());
    m_longest.assign(size_t(columns.size()), 0);
    m_rowLongest.assign(size_t(columns.size()), 0);
    return std::nullopt;
}

// Grows the buffer to the larger of what is needed and double its size. For example, size 100 with
// 90 used and 20 asked becomes 200. A resize can move the data, which is why slots keep offsets
// rather than pointers.
char* SqliteTableWriter::room(qsizetype bytes)
{
    if (m_used + bytes > qsizetype(m_bytes.size()))
        m_bytes.resize(size_t(std::max(m_used + bytes, qsizetype(m_bytes.size()) * 2)));
    return m_bytes.data() + m_used;
}

void SqliteTableWriter::appendBytes(const char* bytes, qsizetype length, Slot& slot)
{
    std::memcpy(room(length), bytes, size_t(length));
    slot.type = Slot::Text;
    slot.offset = m_used;
    slot.length = length;
    m_used += length;
}

void SqliteTableWriter::appendText(QStringView text, Slot& slot)
{
    // requiredSpace is an upper bound. The slot and m_used take only the bytes actually written.
    char* start = room(m_utf8.requiredSpace(text.size()));
    char* end = m_utf8.appendToBuffer(start, text);
    slot.type = Slot::Text;
    slot.offset = m_used;
    slot.length = end - start;
    m_used += slot.length;
}

TableWriteResult SqliteTableWriter::write(const QStringList& values, qint64 row)
{
    using Kind = DatabaseColumn::Kind;
    if (!m_insert)
        return TableWriteResult::Failed({DatabaseError::Step::Prepare, QString(), 0});
    // First every value into its slot (the texts one after the other in one buffer), then the
    // binds, which point into the buffer.
    m_used = 0;
    for (qsizetype i = 0; i < m_columns.size(); ++i) {
        Slot& slot = m_slots[size_t(i)];
        slot.type = Slot::Null;
        // Columns past the end of values, and empty texts, are bound as NULL.
        if (i >= values.size() || values[i].isEmpty())
            continue;
        const QString& text = values[i];
        const DatabaseColumn& column = m_columns[i];
        switch (column.kind) {
        case Kind::Whole:
            // A text that is not a whole number falls through and is stored as the text itself.
            if (const std::optional<qint64> number = ExportValue::WholeNumber(text)) {
                slot.type = Slot::Whole;
                slot.whole = *number;
                continue;
            }
            break;
        case Kind::Real:
            if (const std::optional<double> number = ExportValue::Number(text, column.fractionDigits)) {
                slot.type = Slot::Real;
                slot.real = *number;
                continue;
            }
            break;
        case Kind::Bool:
            slot.type = Slot::Whole;
            // A Bool column always gets 0 or 1, never text.
            slot.whole = MainModul::ErpText2Bool(text) ? 1 : 0;
            continue;
        case Kind::Date:
        case Kind::DateTime: {
            // The buffer fits a date-time; a date uses only its shorter length.
            char iso[DatabaseValue::IsoDateTimeLength];
            const bool date = column.kind == Kind::Date;
            if (date ? DatabaseValue::IsoDate(text, iso) : DatabaseValue::IsoDateTime(text, iso)) {
                appendBytes(iso, date ? DatabaseValue::IsoDateLength : DatabaseValue::IsoDateTimeLength, slot);
                continue;
            }
            break;
        }
        case Kind::LineText:
            appendText(DatabaseValue::CrLfLines(text), slot);
            continue;
        case Kind::Text:
            // Counted only when the text might be longer than the column says.
            if (column.length > 0 && text.size() > column.length)
                m_rowLongest[size_t(i)] = characters(text);
            break;
        }
        // What does not read as the column's type goes as the text it is.
        appendText(text, slot);
    }
    for (int i = 0; i < int(m_slots.size()); ++i) {
        const Slot& slot = m_slots[size_t(i)];
        switch (slot.type) {
        case Slot::Null:
            sqlite3_bind_null(m_insert, i + 1);
            break;
        case Slot::Whole:
            sqlite3_bind_int64(m_insert, i + 1, slot.whole);
            break;
        case Slot::Real:
            sqlite3_bind_double(m_insert, i + 1, slot.real);
            break;
        case Slot::Text:
            // SQLITE_STATIC is enough because the buffer stays untouched until the step and reset
            // below.
            sqlite3_bind_text(m_insert, i + 1, m_bytes.data() + slot.offset, int(slot.length), SQLITE_STATIC);
            break;
        }
    }
    const int rc = sqlite3_step(m_insert);
    // The reset lets the statement run again for the next row; the outcome is already held in rc.
    sqlite3_reset(m_insert);
    for (size_t i = 0; i < m_rowLongest.size(); ++i) {
        if (rc == SQLITE_DONE)
            m_longest[i] = std::max(m_longest[i], m_rowLongest[i]);
        m_rowLongest[i] = 0;
    }
    if (rc == SQLITE_DONE)
        return {};
    const int code = sqlite3_extended_errcode(m_db);
    // A fatal code fails the whole export. Any other code refuses just this row, with SQLite's
    // message, and writing continues.
    if (fatal(rc))
        return TableWriteResult::Failed(error(DatabaseError::Step::Write, code));
    TableWriteResult result;
    result.refused.append({row, QString::fromUtf8(sqlite3_errmsg(m_db))});
    return result;
}

std::optional<DatabaseError> SqliteTableWriter::commit()
{
    // The INSERT is released first. After commit, write() fails with Prepare because m_insert is
    // null.
    finalize();
    if (!m_db)
        return DatabaseError{DatabaseError::Step::Commit, QString(), 0};
    // A failed widening is rolled back too, so the file is left as it was before begin().
    if (std::optional<DatabaseError> failure = widen()) {
        rollback();
        return failure;
    }
    if (std::optional<DatabaseError> failure = exec("COMMIT", DatabaseError::Step::Commit)) {
        rollback();
        return failure;
    }
    return std::nullopt;
}

std::optional<DatabaseError> SqliteTableWriter::widen()
{
    // This works on a copy; m_columns takes the new lengths only once the rebuild succeeded.
    QList<DatabaseColumn> columns = m_columns;
    bool longer = false;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const qsizetype longest = i < qsizetype(m_longest.size()) ? m_longest[size_t(i)] : 0;
        // Only columns with a declared length take part. For example, length 20 with a longest
        // text of 27 becomes VARCHAR(27).
        if (columns[i].length > 0 && longest > columns[i].length) {
            columns[i].length = int(longest);
            columns[i].sqlType = u"VARCHAR("_s + QString::number(longest) + u')';
            longer = true;
        }
    }
    if (!longer)
        return std::nullopt;
    // SQLite keeps a declaration as it was made: the rows go into a table declared anew, which
    // then takes the name, all in the export's transaction.
    QString work = m_table + u"_klvwiden"_s;
    // Adds 2, 3 and so on to the work name until no table has it.
    for (int n = 2; tableExists(work); ++n)
        work = m_table + u"_klvwiden"_s + QString::number(n);
    const QByteArray from = quoted(m_table);
    const QByteArray to = quoted(work);
    // One exec runs all four statements. SELECT * depends on the new table having the same column
    // order, and ORDER BY rowid keeps the rows in their written order.
    const QByteArray statements = createStatement(work, columns) + "; INSERT INTO " + to + " SELECT * FROM " + from +
                                  " ORDER BY rowid; DROP TABLE " + from + "; ALTER TABLE " + to + " RENAME TO " + from;
    if (std::optional<DatabaseError> failure = exec(statements.constData(), DatabaseError::Step::Commit))
        return failure;
    m_columns = columns;
    return std::nullopt;
}

void SqliteTableWriter::rollback()
{
    // The statement goes first so that nothing is left prepared on the connection.
    finalize();
    // A failed write may have ended the transaction already.
    if (m_db && !sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

void SqliteTableWriter::finalize()
{
    if (m_insert)
        sqlite3_finalize(m_insert);
    m_insert = nullptr;
}

void SqliteTableWriter::close()
{
    // Uncommitted work is dropped before the connection closes.
    rollback();
    if (m_db)
        sqlite3_close_v2(m_db);
    m_db = nullptr;
}
