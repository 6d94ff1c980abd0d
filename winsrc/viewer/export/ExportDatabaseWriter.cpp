/*
 * Writes an export into a table of an SQLite file (m_sqlite) or of an ODBC data source (m_source),
 * and only the one chosen by the options is ever created. The calls go in order: checkTarget
 * checks the names, confirmTarget asks to create a missing file, connects, checks the table name's
 * length and asks before replacing a table, open connects again if needed and begins the table,
 * writeRow hands each row over, finish commits it, and endNotes and startFollowUp follow. Every
 * failure passes through failureOf for its message and through discard, which rolls back, closes
 * and removes a file this writer created.
 */
#include "ExportDatabaseWriter.h"

#include "ExportFollowUp.h"
#include "ExportPrompt.h"
#include "MainModul.h"
#include "OdbcTableWriter.h"
#include "SqliteTableWriter.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

using namespace Qt::StringLiterals;
using namespace MainModul;

namespace {

constexpr int MsgNoDatabaseName = 237;
constexpr int MsgTableExists = 240;
constexpr int MsgOverwrite = 239;
constexpr int MsgCreateFile = 242;
constexpr int MsgOpenFailed = 243;
constexpr int MsgCreateFailed = 244;
constexpr int MsgDropFailed = 245;
constexpr int MsgTableFailed = 246;
constexpr int MsgNoTableName = 285;
constexpr int MsgRow = 287;
constexpr int MsgCommitFailed = 298;
constexpr int MsgInsertFailed = 1218;
constexpr int MsgRowFailed = 1219;
constexpr int MsgNameTooLong = 1220;
constexpr int MsgRefusedRows = 1221;
constexpr int MsgCancelKeptOld = 1222;
constexpr int MsgConnectionLost = 1223;
constexpr int MsgTransactionLost = 1224;

// The C library's text for an errno value, decoded from the local 8-bit encoding.
QString systemText(int errorNumber)
{
    return QString::fromLocal8Bit(std::strerror(errorNumber));
}

// A database's text in one line, for the list of notes.
QString oneLine(const QString& text)
{
    // simplified turns line breaks and runs of white space into single spaces.
    return text.simplified();
}

} // namespace

ExportDatabaseWriter::ExportDatabaseWriter(ExportJob job, Options options)
    : ExportWriter(std::move(job)), m_options(std::move(options)), m_odbc(m_options.target == Target::Odbc),
      m_file(m_options.database), m_table(m_options.table)
{}

ExportDatabaseWriter::~ExportDatabaseWriter()
{
    // An export never finished leaves no open transaction behind and no file this writer created.
    discard();
}

QString ExportDatabaseWriter::OdbcDatabaseName(const QString& text)
{
    // The driver puts "DSN=" before anything that names no driver or server itself: a
    // connection string that starts with its own "DSN=" would be named twice.
    const QString trimmed = text.trimmed();
    // "DSN=Sales" becomes "Sales"; "DSN=x;DRIVER=y" stays whole, because it names its driver
    // itself. The test ignores case.
    if (trimmed.startsWith(u"DSN="_s, Qt::CaseInsensitive) && !trimmed.contains(u"DRIVER="_s, Qt::CaseInsensitive) &&
        !trimmed.contains(u"SERVER="_s, Qt::CaseInsensitive))
        return trimmed.mid(4);
    return trimmed;
}

ExportCheck ExportDatabaseWriter::checkTarget()
{
    // A data source may be left to the driver.
    if (!m_odbc && m_file.isEmpty())
        return ExportCheck::Refused(GetMessageTextByNr(MsgNoDatabaseName), Database);
    // A table name of only white space counts as none.
    if (m_table.trimmed().isEmpty())
        return ExportCheck::Refused(GetMessageTextByNr(MsgNoTableName), Table);
    // A folder given as the file is refused as an open failure with EISDIR.
    if (!m_odbc && QFileInfo(m_file).isDir())
        return ExportCheck::Refused(ExportFailure{MsgOpenFailed, systemText(EISDIR), EISDIR}.text(), Database);
    return {};
}

ExportCheck ExportDatabaseWriter::confirmTarget()
{
    // Reset on every call, so an earlier answer to the create question does not carry over.
    m_createFile = false;
    if (!m_odbc && !QFileInfo::exists(m_file)) {
        // A folder that is not there is said before the user is asked for a new file.
        if (!ExportFailure::MissingFolder(m_file).isEmpty())
            return ExportCheck::Refused(ExportFailure::Creating(MsgCreateFailed, m_file, ENOENT).text(), Database);
        // Declining is refused with no option code, so no control gets the focus.
        if (!prompt().ask(GetMessageTextByNr(MsgCreateFile), ExportPrompt::Choice::YesNo))
            return ExportCheck::Refused(ExportFailure{MsgOpenFailed, systemText(ENOENT), ENOENT}.text());
        m_createFile = true;
    }
    ExportFailure failure;
    if (!connect(failure))
        return ExportCheck::Refused(failure.text());
    // The server would shorten the name without a word, and the next export into it fail.
    const int limit = m_source ? m_source->maxTableNameBytes() : 0;
    // The limit counts UTF-8 bytes: "Überweisungsliste" has 17 characters but 18 bytes, so a limit
    // of 17 refuses it. A limit of 0 (SQLite, or one the source does not give) skips the check.
    if (limit > 0 && m_table.toUtf8().size() > limit) {
        discard();
        return ExportCheck::Refused(FormatMessage(MsgNameTooLong, QString(), limit) + u' ' + m_table, Table);
    }
    // m_replace is kept for begin in open, which then replaces the existing table.
    m_replace = tableExists(m_table);
    if (m_replace) {
        const QString question =
            GetMessageTextByNr(MsgTableExists) + u' ' + m_table + u"\r\n"_s + GetMessageTextByNr(MsgOverwrite);
        if (!prompt().ask(question, ExportPrompt::Choice::OkCancel)) {
            // The connection is dropped before the decline, so a later open connects again and
            // replaces nothing.
            discard();
            return ExportCheck::Declined();
        }
    }
    return {};
}

bool ExportDatabaseWriter::connect(ExportFailure& failure)
{
    // Any earlier connection goes first, so at most one table writer is open.
    close();
    std::optional<DatabaseError> error;
    if (m_odbc) {
        m_source = std::make_unique<OdbcTableWriter>();
        error = m_source->open(OdbcDatabaseName(m_file));
    } else {
        m_sqlite = std::make_unique<SqliteTableWriter>();
        error = m_sqlite->open(m_file, m_createFile);
        // Set only when the file exists after opening, so discard removes nothing but a file this
        // call made.
        if (m_createFile && QFileInfo::exists(m_file))
            m_createdFile = true;
    }
    if (error) {
        // The failure is mapped while m_table and the error are still at hand, then everything
        // opened is discarded.
        failure = failureOf(*error);
        discard();
        return false;
    }
    return true;
}

bool ExportDatabaseWriter::tableExists(const QString& name) const
{
    // Needs a connection: the table writer of the chosen kind must exist.
    return m_odbc ? m_source->tableExists(name) : m_sqlite->tableExists(name);
}

ExportFailure ExportDatabaseWriter::failureOf(const DatabaseError& error) const
{
    using S = DatabaseError::Step;
    // Only the table's own steps (creating it, preparing the insert) name the table in their text.
    const QString table = m_table + u": "_s;
    switch (error.step) {
    case S::Open:
        return {MsgOpenFailed, error.text, error.number};
    case S::CreateFile:
        return {MsgCreateFailed, error.text, error.number};
    case S::DropOld:
        return {MsgDropFailed, error.text, error.number};
    case S::CreateTable:
        return {MsgTableFailed, table + error.text, error.number};
    case S::Prepare:
        return {MsgInsertFailed, table + error.text, error.number};
    case S::Write:
        return {MsgRowFailed, error.text, error.number};
    case S::Commit:
        return {MsgCommitFailed, error.text, error.number};
    case S::ConnectionLost:
        return {MsgConnectionLost, error.text, error.number};
    case S::TransactionLost:
        return {MsgTransactionLost, error.text, error.number};
    }
    // Reached only for a step value outside the listed ones.
    return {MsgRowFailed, error.text, error.number};
}

bool ExportDatabaseWriter::open(ExportFailure& failure)
{
    // The connection made by confirmTarget is reused.
    const bool connected = m_odbc ? m_source && m_source->isOpen() : m_sqlite && m_sqlite->isOpen();
    if (!connected) {
        // Without the checks nothing is made and nothing replaced: a table of the name stays,
        // and the new one is refused.
        if (!m_odbc && !QFileInfo::exists(m_file)) {
            // Without confirmTarget no file is created: a missing file is an open failure.
            failure = {MsgOpenFailed, systemText(ENOENT), ENOENT};
            return false;
        }
        m_createFile = false;
        m_replace = false;
        if (!connect(failure))
            return false;
    }
    const bool withPrefix = m_options.withTablePrefix;
    const QList<DatabaseColumn> columns =
        DatabaseColumn::ForFields(job().fields, withPrefix, m_odbc, m_odbc ? m_source->maxColumnNameBytes() : 0);
    const std::optional<DatabaseError> error =
        m_odbc ? m_source->begin(m_table, columns, m_replace) : m_sqlite->begin(m_table, columns, m_replace);
    if (error) {
        failure = failureOf(*error);
        discard();
        return false;
    }
    // Counters and flags start afresh for each table begun.
    m_begun = true;
    m_rows = 0;
    m_notKept = 0;
    m_refused.clear();
    m_refusedCount = 0;
    m_cancelled = false;
    m_keptOld = false;
    return true;
}

ExportWriter::Step ExportDatabaseWriter::take(const TableWriteResult& result, ExportFailure& failure, bool ask)
{
    Step step = Step::Continue;
    // Every refusal is counted, but only the first NamedRefusals are kept for endNotes.
    for (const TableWriteResult::Refusal& refusal : result.refused) {
        ++m_refusedCount;
        ++m_notKept;
        if (m_refused.size() < NamedRefusals)
            m_refused.append(refusal);
        // Once the user has chosen to cancel, or when no question is wanted, later refusals are
        // only counted.
        if (!ask || step != Step::Continue)
            continue;
        const QString text = GetMessageTextByNr(MsgRowFailed) + u"\r\n"_s + refusal.text + u"\r\n"_s +
                             GetMessageTextByNr(MsgRow) + u' ' + QString::number(refusal.row);
        // The row is left out, or the export ends with the rows so far.
        if (!prompt().ask(text, ExportPrompt::Choice::OkCancel))
            step = Step::Cancel;
    }
    // A failure ends the export whatever the refusals said, after they were counted.
    if (result.failure) {
        failure = failureOf(*result.failure);
        discard();
        return Step::Fail;
    }
    return step;
}

ExportWriter::Step ExportDatabaseWriter::writeRow(const QStringList& values, qint64 row, ExportFailure& failure)
{
    // A row before a successful open fails with the insert message and no database text.
    if (!m_begun) {
        failure = {MsgInsertFailed, QString(), 0};
        return Step::Fail;
    }
    // m_rows counts every row handed over, refused ones as well.
    ++m_rows;
    return take(m_odbc ? m_source->write(values, row) : m_sqlite->write(values, row), failure, true);
}

bool ExportDatabaseWriter::finish(ExportFailure& failure)
{
    if (!m_begun) {
        failure = {MsgInsertFailed, QString(), 0};
        discard();
        return false;
    }
    // With an existing table to replace, everything written is rolled back and every row counts as
    // not kept.
    if (m_cancelled && m_replace) {
        // A cancelled export replaces nothing: the user's table stays as it was.
        discard();
        m_keptOld = true;
        m_notKept = m_rows;
        return true;
    }
    if (m_odbc) {
        // The rows still held go now; their refusals are told in the notes.
        if (take(m_source->finish(), failure, false) == Step::Fail)
            return false;
    } else if (const std::optional<DatabaseError> error = m_sqlite->commit()) {
        failure = failureOf(*error);
        discard();
        return false;
    }
    m_begun = false;
    // Cleared before close, so a finished file is kept and not removed.
    m_createdFile = false;
    close();
    return true;
}

QStringList ExportDatabaseWriter::endNotes() const
{
    QStringList notes;
    if (m_keptOld) {
        // The kept-table note stands alone; refusals of the rolled-back rows are not listed.
        notes.append(FormatMessage(MsgCancelKeptOld, QString(), m_table));
        return notes;
    }
    if (m_refusedCount == 0)
        return notes;
    notes.append(FormatMessage(MsgRefusedRows, QString(), m_refusedCount));
    for (const TableWriteResult::Refusal& refusal : m_refused)
        notes.append(GetMessageTextByNr(MsgRow) + u' ' + QString::number(refusal.row) + u": "_s +
                     oneLine(refusal.text));
    // An ellipsis marks refusals counted but not named.
    if (m_refusedCount > m_refused.size())
        notes.append(u"\u2026"_s);
    return notes;
}

void ExportDatabaseWriter::discard()
{
    m_begun = false;
    // A data source's pending work is discarded and an SQLite transaction rolled back before both
    // writers are closed.
    if (m_source)
        m_source->discard();
    if (m_sqlite)
        m_sqlite->rollback();
    close();
    // The created file is removed only after close has released it.
    if (m_createdFile)
        QFile::remove(m_file);
    m_createdFile = false;
}

void ExportDatabaseWriter::close()
{
    m_source.reset();
    m_sqlite.reset();
}

// Starts the desktop program for the written file only for SQLite and only when asked.
void ExportDatabaseWriter::startFollowUp()
{
    // A data source has no file for a program to open.
    if (!m_odbc && m_options.startProgram)
        ExportFollowUp::OpenWithDesktopApp(m_file);
}
