// The database table in a real PostgreSQL server of the test's own, through Debian's ODBC
// driver (psqlODBC, Unicode and ANSI; also a data source that rolls the whole transaction back
// on an error, "Protocol=7.4-1"), read back with psycopg2: columns that hold every value
// (the customer table with all its fields), refused rows named and no other row lost, an
// honest count, a broken connection, cancel, failure and a killed export that leave the old
// table as it was, a view on the old table, names the server cannot hold, a table of the name
// in another schema, and stale work tables.
#include "ExportQuerySource.h"
#include "ExportValue.h"
#include "KLV.h"
#include "KLVQuery.h"
#include "KlvSessionFixture.h"
#include "MainModul.h"
#include "OdbcTableWriter.h"
#include "PostgresServer.h"
#include "UnguardedWaits.h"
#include "database_support.h"

#include <QJsonArray>
#include <QProcess>
#include <gtest/gtest.h>

#include <csignal>

using namespace Qt::StringLiterals;
using namespace DatabaseTest;
using MainModul::FormatMessage;
using MainModul::GetMessageTextByNr;

namespace {

// The server of this program's tests: started by the first test that needs it, stopped after
// the last.
class TestServer : public ::testing::Environment
{
public:
    static PostgresServer* get(QString& problem, bool& missing)
    {
        static bool tried = false;
        if (!tried) {
            tried = true;
            if (PostgresServer::binFolder().isEmpty() || PostgresServer::odbcDriver(true).isEmpty() ||
                PostgresServer::odbcDriver(false).isEmpty()) {
                s_missing = true;
                s_problem = u"PostgreSQL or its ODBC driver is not installed (postgresql, odbc-postgresql)"_s;
            } else {
                s_server = std::make_unique<PostgresServer>();
                if (!s_server->start() || !s_server->addDataSource(u"klvpg"_s) ||
                    !s_server->addDataSource(u"klvpg_rollback"_s, u"Protocol=7.4-1"_s)) {
                    s_problem = s_server->errorString();
                    s_server.reset();
                }
            }
        }
        problem = s_problem;
        missing = s_missing;
        return s_server.get();
    }
    void TearDown() override { s_server.reset(); }

private:
    static inline std::unique_ptr<PostgresServer> s_server;
    static inline QString s_problem;
    static inline bool s_missing = false;
};

const auto* const testServerEnvironment = ::testing::AddGlobalTestEnvironment(new TestServer);

// What the Postgres tests share: the server, a clean database for each test, and readers.
class PostgresTest
{
protected:
    // Empty when the server is there and the database is clean; else why not.
    ::testing::AssertionResult setUpServer()
    {
        QString problem;
        bool missing = false;
        pg = TestServer::get(problem, missing);
        if (missing) {
            skipped = problem;
            return ::testing::AssertionSuccess();
        }
        if (!pg)
            return ::testing::AssertionFailure()
                   << "The test's PostgreSQL server did not start: " << problem.toStdString();
        if (!pg->execute(u"DROP SCHEMA IF EXISTS public CASCADE; DROP SCHEMA IF EXISTS other CASCADE; "
                         "CREATE SCHEMA public"_s))
            return ::testing::AssertionFailure() << pg->errorString().toStdString();
        return ::testing::AssertionSuccess();
    }

    QString connection(const QString& attributes = QString(), bool unicode = true) const
    {
        return pg->odbcConnection(attributes, unicode);
    }
    DatabaseExport pgJob(const QList<ExportField>& fields, const QString& source,
                         const QString& table = u"Kunde:Kunde"_s) const
    {
        return databaseJob(fields, Target::Odbc, source, table);
    }

    static QString quoted(const QString& name) { return u'"' + QString(name).replace(u'"', u"\"\""_s) + u'"'; }
    // A table the user had, with the rows "kept" and "too".
    void oldTable(const QString& table = u"Kunde:Kunde"_s, const QString& schema = u"public"_s)
    {
        ASSERT_TRUE(pg->execute(u"CREATE TABLE "_s + schema + u'.' + quoted(table) + u" (old text); INSERT INTO "_s +
                                schema + u'.' + quoted(table) + u" VALUES ('kept'), ('too')"_s))
            << pg->errorString().toStdString();
    }
    QString oldRows(const QString& table = u"Kunde:Kunde"_s, const QString& schema = u"public"_s)
    {
        return pg->value(u"SELECT string_agg(old, ',' ORDER BY old) FROM "_s + schema + u'.' + quoted(table));
    }
    // Every table and view of the user's schemas, "schema.name", in order.
    QString relations()
    {
        return pg->value(u"SELECT string_agg(n.nspname || '.' || c.relname, ',' ORDER BY n.nspname, c.relname) "
                         "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace WHERE c.relkind IN "
                         "('r', 'v') AND n.nspname NOT IN ('pg_catalog', 'information_schema')"_s);
    }
    // "name:type" of each column of a table of the public schema.
    QString columns(const QString& table = u"Kunde:Kunde"_s)
    {
        return pg->value(u"SELECT string_agg(column_name || ':' || data_type, '|' ORDER BY ordinal_position) "
                         "FROM information_schema.columns WHERE table_schema = 'public' AND table_name = '"_s +
                         QString(table).replace(u'\'', u"''"_s) + u'\'');
    }

    PostgresServer* pg = nullptr;
    QString skipped;
};

class Postgres : public ::testing::Test, public PostgresTest
{
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(loadEnglishTexts()); }
    void SetUp() override
    {
        ASSERT_TRUE(setUpServer());
        if (!skipped.isEmpty())
            GTEST_SKIP() << skipped.toStdString();
    }
};

// Numbered rows of a whole number and a text; the number of each row in refused is "abc",
// which an integer column refuses.
QList<QStringList> numberedRows(int count, const QList<int>& refused = {})
{
    QList<QStringList> rows;
    for (int n = 1; n <= count; ++n)
        rows.append({refused.contains(n) ? u"abc"_s : QString::number(n), u"Zeile \u00e4 "_s + QString::number(n)});
    return rows;
}

const QList<ExportField> numberedFields{typedField(u"nummer"_s, u"I9"_s), typedField(u"text"_s, u"GL40"_s)};

// The writer of a job whose checks have passed and whose table is open.
std::unique_ptr<ExportDatabaseWriter> openWriter(const DatabaseExport& job)
{
    auto writer = std::make_unique<DatabaseWriter>(job);
    ExportFailure failure;
    if (!checkAsTheDialogDoes(*writer) || !writer->open(failure)) {
        ADD_FAILURE() << failure.text().toStdString();
        return nullptr;
    }
    return writer;
}

} // namespace

TEST_F(Postgres, EveryValueFitsItsColumnAndReadsBackAsWritten)
{
    // An enumeration's text is far longer than its one-letter code, a reference's text than
    // its type says; names with quotes, a table-part prefix and characters beyond Latin-1.
    const QList<ExportField> fields{typedField(u"zahlart"_s, u"AK5"_s),    typedField(u"katref"_s, u"AZK131"_s),
                                    typedField(u"Name \"1\""_s, u"GL4"_s), typedField(u"nummer"_s, u"I6"_s),
                                    typedField(u"umsatz"_s, u"R12.2"_s),   typedField(u"aktiv"_s, u"B"_s),
                                    typedField(u"gruendung"_s, u"GD8"_s),  typedField(u"kontakt"_s, u"GD14"_s),
                                    typedField(u"notiz"_s, u"T80"_s)};
    const QString longText = QString(50, u'K') + u" \u00fc"_s;
    const QList<QStringList> rows{
        {u"\u00dcberweisung"_s, longText, u"O'Brien \"\u65e5\u672c\" \U0001F600"_s, u"123"_s, u"1.234,56"_s, u"1"_s,
         u"24.12.2023"_s, u"24.12.2023 10:30:15"_s, u"one\ntwo\r\nthree"_s},
        {u"Lastschrift"_s, QString(), QString(), QString(), QString(), u"0"_s, QString(), QString(), QString()},
        {u"bar"_s, u"x"_s, u"y"_s, u"-7"_s, u"0,5"_s, QString(), u"20240229"_s, u"20240229235959"_s, u"z"_s}};
    for (const bool unicode : {true, false}) {
        SCOPED_TRACE(unicode ? "Unicode driver" : "ANSI driver");
        ASSERT_TRUE(pg->execute(u"DROP TABLE IF EXISTS \"Kunde:Kunde\""_s));
        Answers boxes;
        DatabaseWriter writer(pgJob(fields, connection(QString(), unicode)));
        ExportFailure failure;
        ASSERT_TRUE(exportRows(writer, rows, failure)) << failure.text().toStdString();
        EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'|').toStdString();
        EXPECT_EQ(writer.rowsNotKept(), 0);
        EXPECT_TRUE(writer.endNotes().isEmpty());

        EXPECT_EQ(columns(), u"zahlart:text|katref:text|Name \"1\":text|nummer:integer|umsatz:double precision|"
                             "aktiv:smallint|gruendung:date|kontakt:timestamp without time zone|notiz:text"_s);
        const QJsonArray stored =
            pg->rows(u"SELECT zahlart, katref, \"Name \"\"1\"\"\", nummer, umsatz, aktiv, "
                     "gruendung, kontakt, notiz FROM \"Kunde:Kunde\" ORDER BY aktiv DESC NULLS LAST"_s);
        ASSERT_EQ(stored.size(), 3) << pg->errorString().toStdString();
        EXPECT_EQ(stored[0].toArray(),
                  (QJsonArray{u"\u00dcberweisung"_s, longText, u"O'Brien \"\u65e5\u672c\" \U0001F600"_s, 123, 1234.56,
                              1, u"2023-12-24"_s, u"2023-12-24T10:30:15"_s, u"one\r\ntwo\r\nthree"_s}));
        EXPECT_EQ(stored[1].toArray(), (QJsonArray{u"Lastschrift"_s, QJsonValue(), QJsonValue(), QJsonValue(),
                                                   QJsonValue(), 0, QJsonValue(), QJsonValue(), QJsonValue()}));
        EXPECT_EQ(stored[2].toArray(), (QJsonArray{u"bar"_s, u"x"_s, u"y"_s, -7, 0.5, QJsonValue(), u"2024-02-29"_s,
                                                   u"2024-02-29T23:59:59"_s, u"z"_s}));
    }
}

TEST_F(Postgres, ARefusedRowIsNamedAndTakesNoOtherRowWithIt)
{
    // Rows 17 and 150 are refused within full groups, row 250 in the last, short one (at the
    // end, when no question is left to ask); the second and third sources lose the whole
    // transaction on an error.
    const QList<int> refused{17, 150, 250};
    const QList<QStringList> rows = numberedRows(250, refused);
    qlonglong sum = 0;
    for (int n = 1; n <= 250; ++n)
        sum += refused.contains(n) ? 0 : n;
    for (const QString& source : {connection(), connection(u"Protocol=7.4-1;"_s), u"klvpg_rollback"_s}) {
        SCOPED_TRACE(source.toStdString());
        ASSERT_TRUE(pg->execute(u"DROP TABLE IF EXISTS \"Kunde:Kunde\""_s));
        Answers boxes;
        EngineRun run = runEngine(openWriter(pgJob(numberedFields, source)), rows);
        EXPECT_EQ(run.outcome, ExportEngine::Outcome::Completed);
        ASSERT_EQ(boxes.texts.size(), 2);
        EXPECT_TRUE(boxes.texts[0].startsWith(GetMessageTextByNr(1219))) << boxes.texts[0].toStdString();
        EXPECT_TRUE(boxes.texts[0].endsWith(GetMessageTextByNr(287) + u" 17"_s));
        EXPECT_TRUE(boxes.texts[0].contains(u"abc"_s));
        EXPECT_TRUE(boxes.texts[1].endsWith(GetMessageTextByNr(287) + u" 150"_s));
        // The count is of the rows in the table, and the notes name the others.
        EXPECT_EQ(run.finalCount, 247);
        ASSERT_EQ(run.notes.size(), 4);
        EXPECT_EQ(run.notes[0], FormatMessage(1221, QString(), 3));
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(
                run.notes[i + 1].startsWith(GetMessageTextByNr(287) + u' ' + QString::number(refused[i]) + u": "_s))
                << run.notes[i + 1].toStdString();
        EXPECT_EQ(pg->value(u"SELECT count(*) || ',' || sum(nummer) FROM \"Kunde:Kunde\""_s),
                  u"247,"_s + QString::number(sum));
        EXPECT_EQ(relations(), u"public.Kunde:Kunde"_s);
    }

    // Cancel at the question: the export ends with the rows so far, the rest of the refused
    // row's group included, and counts them.
    ASSERT_TRUE(pg->execute(u"DROP TABLE \"Kunde:Kunde\""_s));
    Answers boxes({QMessageBox::Cancel});
    EngineRun run = runEngine(openWriter(pgJob(numberedFields, connection())), rows);
    EXPECT_EQ(run.outcome, ExportEngine::Outcome::Cancelled);
    EXPECT_EQ(boxes.texts.size(), 1);
    EXPECT_EQ(run.finalCount, 99);
    EXPECT_EQ(pg->value(u"SELECT count(*) || ',' || max(nummer) FROM \"Kunde:Kunde\""_s), u"99,100"_s);
}

TEST_F(Postgres, ABrokenConnectionEndsTheExportWithOneMessageAndKeepsTheOldTable)
{
    const QList<QStringList> rows = numberedRows(2000);
    for (const QString& source : {connection(), connection(u"Protocol=7.4-1;"_s)}) {
        SCOPED_TRACE(source.toStdString());
        ASSERT_TRUE(pg->execute(u"DROP SCHEMA public CASCADE; CREATE SCHEMA public"_s));
        oldTable();
        Answers boxes;
        EngineRun run = runEngine(openWriter(pgJob(numberedFields, source)), rows, 1000,
                                  [this](ExportEngine*) { ASSERT_TRUE(pg->dropConnections()); });
        EXPECT_EQ(run.outcome, ExportEngine::Outcome::WriteFailed);
        EXPECT_EQ(run.failure.message, 1223) << run.failure.text().toStdString();
        // The last count is what the table holds of the export: nothing.
        EXPECT_EQ(run.finalCount, 0);
        // The question before the replace, and nothing after the break.
        EXPECT_EQ(boxes.texts.size(), 1) << boxes.texts.join(u'|').toStdString();
        EXPECT_EQ(oldRows(), u"kept,too"_s);
    }
    // Where every group commits by itself the work table outlives the connection; the next
    // export removes it.
    EXPECT_TRUE(relations().startsWith(u"public.Kunde:Kunde,public."_s + OdbcTableWriter::WorkPrefix));
    Answers boxes;
    DatabaseWriter writer(pgJob(numberedFields, connection(), u"neu"_s));
    ExportFailure failure;
    ASSERT_TRUE(exportRows(writer, numberedRows(3), failure)) << failure.text().toStdString();
    EXPECT_EQ(relations(), u"public.Kunde:Kunde,public.neu"_s);

    // As the dialog runs it: after the one message the progress window does not stay with a
    // count of rows that are not there.
    ASSERT_TRUE(pg->execute(u"DROP SCHEMA public CASCADE; CREATE SCHEMA public"_s));
    oldTable();
    Answers shown;
    const ProgressEnd end = runWithProgress(std::make_unique<DatabaseWriter>(pgJob(numberedFields, connection())), rows,
                                            1000, [this] { ASSERT_TRUE(pg->dropConnections()); });
    EXPECT_TRUE(end.started);
    EXPECT_EQ(end.end, ExportProgressDialog::End::Failed);
    EXPECT_EQ(end.caption, GetMessageTextByNr(1226));
    EXPECT_EQ(end.count, u"0"_s);
    ASSERT_EQ(shown.texts.size(), 2) << shown.texts.join(u'|').toStdString();
    EXPECT_TRUE(shown.texts[0].startsWith(GetMessageTextByNr(240)));
    EXPECT_TRUE(shown.texts[1].startsWith(GetMessageTextByNr(1223))) << shown.texts[1].toStdString();
    EXPECT_EQ(oldRows(), u"kept,too"_s);
}

TEST_F(Postgres, ACancelKeepsTheOldTableAndANewTableTakesTheRowsSoFar)
{
    oldTable();
    const QList<QStringList> rows = numberedRows(1000);
    // By the cancel button, and by the window that closes.
    const std::pair<ExportEngine::Outcome, std::function<void(ExportEngine*)>> ends[] = {
        {ExportEngine::Outcome::Cancelled, [](ExportEngine* engine) { engine->cancel(); }},
        {ExportEngine::Outcome::Closed, [](ExportEngine* engine) { engine->endNow(); }}};
    for (const auto& [outcome, end] : ends) {
        Answers boxes;
        EngineRun run = runEngine(openWriter(pgJob(numberedFields, connection())), rows, 150, end);
        EXPECT_EQ(run.outcome, outcome);
        EXPECT_EQ(run.finalCount, 0);
        EXPECT_EQ(run.notes, QStringList{FormatMessage(1222, QString(), u"Kunde:Kunde"_s)});
        EXPECT_EQ(oldRows(), u"kept,too"_s);
        EXPECT_EQ(relations(), u"public.Kunde:Kunde"_s);
    }
    {
        // A failure mid-way: the same.
        Answers boxes;
        std::unique_ptr<ExportDatabaseWriter> writer = openWriter(pgJob(numberedFields, connection()));
        ExportFailure failure;
        for (int n = 1; n <= 250; ++n)
            ASSERT_EQ(writer->writeRow(rows[n - 1], n, failure), ExportWriter::Step::Continue);
        writer->discard();
        EXPECT_EQ(oldRows(), u"kept,too"_s);
        EXPECT_EQ(relations(), u"public.Kunde:Kunde"_s);
    }
    Answers boxes;
    EngineRun run = runEngine(openWriter(pgJob(numberedFields, connection(), u"neu"_s)), rows, 150,
                              [](ExportEngine* engine) { engine->cancel(); });
    EXPECT_EQ(run.outcome, ExportEngine::Outcome::Cancelled);
    EXPECT_EQ(run.finalCount, 150);
    EXPECT_EQ(pg->value(u"SELECT count(*) || ',' || max(nummer) FROM neu"_s), u"150,150"_s);
}

// Run by the kill test as a program of its own: exports rows into the table of the
// connection given in the environment and kills itself after so many rows.
TEST(PostgresChild, DISABLED_ExportUntilKilled)
{
    ASSERT_TRUE(loadEnglishTexts());
    const QString source = qEnvironmentVariable("KLVPG_CHILD_SOURCE");
    const int rows = qEnvironmentVariableIntValue("KLVPG_CHILD_ROWS");
    ASSERT_FALSE(source.isEmpty());
    Answers boxes;
    std::unique_ptr<ExportDatabaseWriter> writer =
        openWriter(databaseJob(numberedFields, Target::Odbc, source, qEnvironmentVariable("KLVPG_CHILD_TABLE")));
    ASSERT_TRUE(writer);
    const QList<QStringList> values = numberedRows(rows);
    ExportFailure failure;
    for (int n = 1; n <= rows; ++n)
        ASSERT_EQ(writer->writeRow(values[n - 1], n, failure), ExportWriter::Step::Continue);
    std::raise(SIGKILL);
}

TEST_F(Postgres, AKilledExportLeavesTheOldTableAndNoTableUnderTheName)
{
    oldTable();
    const auto exportUntilKilled = [](const QString& source, const QString& table) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"KLVPG_CHILD_SOURCE"_s, source);
        environment.insert(u"KLVPG_CHILD_TABLE"_s, table);
        environment.insert(u"KLVPG_CHILD_ROWS"_s, u"1550"_s);
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(
            QCoreApplication::applicationFilePath(),
            {u"--gtest_also_run_disabled_tests"_s, u"--gtest_filter=PostgresChild.DISABLED_ExportUntilKilled"_s});
        ASSERT_TRUE(child.waitForFinished(120000));
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    };
    for (const QString& table : {u"Kunde:Kunde"_s, u"neu"_s}) {
        exportUntilKilled(connection(), table);
        EXPECT_EQ(oldRows(), u"kept,too"_s);
        EXPECT_EQ(relations(), u"public.Kunde:Kunde"_s);
    }
    // Where every group commits by itself, the work table stays, and the next export removes
    // it.
    exportUntilKilled(connection(u"Protocol=7.4-1;"_s), u"Kunde:Kunde"_s);
    EXPECT_EQ(oldRows(), u"kept,too"_s);
    const QString left = relations();
    EXPECT_TRUE(left.startsWith(u"public.Kunde:Kunde,public."_s + OdbcTableWriter::WorkPrefix)) << left.toStdString();
    EXPECT_EQ(pg->value(u"SELECT count(*) FROM "_s + left.section(u',', 1).section(u'.', 1)), u"1500"_s);
    Answers boxes;
    DatabaseWriter writer(pgJob(numberedFields, connection(u"Protocol=7.4-1;"_s), u"neu"_s));
    ExportFailure failure;
    ASSERT_TRUE(exportRows(writer, numberedRows(3), failure)) << failure.text().toStdString();
    EXPECT_EQ(relations(), u"public.Kunde:Kunde,public.neu"_s);
}

TEST_F(Postgres, StaleWorkTablesOfThisProgramGoAndNothingElse)
{
    // Of this program's names only work tables the statements reach; an old table set aside
    // holds a user's rows and is never taken for one.
    ASSERT_TRUE(pg->execute(u"CREATE SCHEMA other; CREATE TABLE public.klvviewer_work_0123456789ab (x int); "
                            "CREATE TABLE other.klvviewer_work_abcdefabcdef (x int); "
                            "CREATE TABLE public.klvviewer_work_mine (x int); "
                            "CREATE TABLE public.klvviewer_old_0123456789ab (x int)"_s));
    Answers boxes;
    DatabaseWriter writer(pgJob(numberedFields, u"klvpg"_s, u"neu"_s));
    ExportFailure failure;
    ASSERT_TRUE(exportRows(writer, numberedRows(3), failure)) << failure.text().toStdString();
    EXPECT_EQ(relations(), u"other.klvviewer_work_abcdefabcdef,public.klvviewer_old_0123456789ab,"
                           "public.klvviewer_work_mine,public.neu"_s);
}

TEST_F(Postgres, ReplacingATableAViewDependsOnShowsTheFailedStepAndKeepsTableAndView)
{
    const auto setUpTableAndView = [this] {
        ASSERT_TRUE(pg->execute(u"DROP SCHEMA public CASCADE; CREATE SCHEMA public"_s));
        oldTable();
        ASSERT_TRUE(pg->execute(u"CREATE VIEW kunden AS SELECT old FROM \"Kunde:Kunde\""_s));
    };
    const auto keptAsItWas = [this] {
        EXPECT_EQ(oldRows(), u"kept,too"_s);
        EXPECT_EQ(pg->value(u"SELECT string_agg(old, ',' ORDER BY old) FROM kunden"_s), u"kept,too"_s);
        EXPECT_EQ(relations(), u"public.Kunde:Kunde,public.kunden"_s);
    };
    for (const QString& source : {connection(), connection(u"Protocol=7.4-1;"_s)}) {
        SCOPED_TRACE(source.toStdString());
        setUpTableAndView();
        Answers boxes;
        DatabaseWriter writer(pgJob(numberedFields, source));
        ExportFailure failure;
        EXPECT_FALSE(exportRows(writer, numberedRows(150), failure));
        EXPECT_EQ(failure.message, 245);
        EXPECT_TRUE(failure.description.contains(u"depend"_s)) << failure.text().toStdString();
        keptAsItWas();
    }

    // Where the server commits DDL at once: the old table steps aside, the new one takes its
    // name, and when the old one cannot go, both steps are undone.
    const QList<DatabaseColumn> columns = DatabaseColumn::ForFields(numberedFields, false, true);
    for (const bool withView : {true, false}) {
        setUpTableAndView();
        if (!withView) {
            ASSERT_TRUE(pg->execute(u"DROP VIEW kunden"_s));
        }
        OdbcTableWriter table;
        table.setTransactionalDdl(false);
        ASSERT_FALSE(table.open(connection()));
        ASSERT_FALSE(table.begin(u"Kunde:Kunde"_s, columns, true));
        for (int n = 1; n <= 150; ++n)
            EXPECT_TRUE(table.write({QString::number(n), u"x"_s}, n).refused.isEmpty());
        const TableWriteResult result = table.finish();
        if (withView) {
            ASSERT_TRUE(result.failure);
            EXPECT_EQ(result.failure->step, DatabaseError::Step::DropOld);
            keptAsItWas();
        } else {
            EXPECT_FALSE(result.failure) << result.failure->text.toStdString();
            EXPECT_EQ(pg->value(u"SELECT count(*) FROM \"Kunde:Kunde\""_s), u"150"_s);
            EXPECT_EQ(relations(), u"public.Kunde:Kunde"_s);
        }
    }
}

TEST_F(Postgres, ANameTheServerCannotHoldIsRefusedBeforeAnythingIsMade)
{
    int option = -1;
    for (const QString& name : {QString(64, u'n'), QString(32, u'\u00e4')}) {
        Answers boxes;
        DatabaseWriter writer(pgJob(numberedFields, connection(), name));
        EXPECT_FALSE(checkAsTheDialogDoes(writer, &option));
        EXPECT_EQ(option, ExportDatabaseWriter::Table);
        EXPECT_EQ(boxes.texts, QStringList{FormatMessage(1220, QString(), 63) + u' ' + name});
    }
    EXPECT_EQ(relations(), QString());

    // A name of 63 bytes is the name of the table; column names the server cannot hold are cut
    // to what it holds, and kept apart.
    const QString name = QString(31, u'\u00e4') + u'n';
    const QString caption = QString(70, u'x');
    Answers boxes;
    DatabaseWriter writer(pgJob({field(caption), field(caption + u'b'), field(u"kurz"_s)}, connection(), name));
    ExportFailure failure;
    ASSERT_TRUE(exportRows(writer, {{u"1"_s, u"2"_s, u"3"_s}}, failure)) << failure.text().toStdString();
    EXPECT_EQ(relations(), u"public."_s + name);
    EXPECT_EQ(columns(name), QString(63, u'x') + u":text|"_s + QString(61, u'x') + u"_2:text|kurz:text"_s);
}

TEST_F(Postgres, ATableOfTheNameInAnotherSchemaOffThePathIsNotTheTarget)
{
    ASSERT_TRUE(pg->execute(u"CREATE SCHEMA other"_s));
    oldTable(u"Kunde:Kunde"_s, u"other"_s);
    ExportFailure failure;
    {
        Answers boxes;
        DatabaseWriter writer(pgJob(numberedFields, connection()));
        ASSERT_TRUE(exportRows(writer, numberedRows(5), failure)) << failure.text().toStdString();
        EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'|').toStdString();
    }
    {
        // Now there is one where the statements look: it is asked for and replaced.
        Answers boxes;
        DatabaseWriter writer(pgJob(numberedFields, connection()));
        ASSERT_TRUE(exportRows(writer, numberedRows(7), failure)) << failure.text().toStdString();
        EXPECT_EQ(boxes.texts, QStringList{GetMessageTextByNr(240) + u" Kunde:Kunde\r\n"_s + GetMessageTextByNr(239)});
    }
    EXPECT_EQ(pg->value(u"SELECT count(*) FROM public.\"Kunde:Kunde\""_s), u"7"_s);
    EXPECT_EQ(oldRows(u"Kunde:Kunde"_s, u"other"_s), u"kept,too"_s);
    EXPECT_EQ(relations(), u"other.Kunde:Kunde,public.Kunde:Kunde"_s);
}

namespace {

// The customer table of the stand-in server, exported as a query window hands it over.
class PostgresCustomers : public KlvSessionFixture, public PostgresTest
{
protected:
    // The test drives the work code through the library itself, without a window.
    ViewerTest::OwnWaits ownWaits;
    static void SetUpTestSuite() { ASSERT_TRUE(loadEnglishTexts()); }
    void SetUp() override
    {
        ASSERT_TRUE(setUpServer());
        if (!skipped.isEmpty())
            GTEST_SKIP() << skipped.toStdString();
        KlvSessionFixture::SetUp();
    }
};

} // namespace

TEST_F(PostgresCustomers, TheCustomerTableWithAllItsFieldsArrivesWhole)
{
    // Every head field of the catalogue, with the type code it gives, the hidden reference too.
    QStringList names;
    const QList<ExportField> fields = customerFields(*query, names);
    ASSERT_TRUE(names.contains(u"zahlart"_s));
    ASSERT_TRUE(names.contains(u"katref"_s));

    // What the library reads is the reference.
    ASSERT_TRUE(query->StartQueryZOA(u"1:1"_s, names.join(u',')));
    QList<QStringList> shown;
    while (query->GetNextRecord()) {
        QStringList row;
        for (int i = 1; i <= names.size(); ++i)
            row.append(query->GetField(i));
        shown.append(row);
    }
    ASSERT_GT(shown.size(), 100);

    ASSERT_TRUE(query->StartQueryZOA(u"1:1"_s, names.join(u',')));
    Answers boxes;
    auto writer = std::make_unique<DatabaseWriter>(pgJob(fields, connection()));
    ExportFailure failure;
    ASSERT_TRUE(checkAsTheDialogDoes(*writer) && writer->open(failure)) << failure.text().toStdString();
    EXPECT_EQ(exportQueryRows(query, std::move(writer), int(names.size())), shown.size());
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(u'|').toStdString();

    // Every text column holds the texts the window shows, the long ones too.
    QStringList select;
    QList<int> textColumns;
    const QList<DatabaseColumn> columns = DatabaseColumn::ForFields(fields, false, true);
    for (int i = 0; i < columns.size(); ++i) {
        if (columns[i].kind == DatabaseColumn::Kind::Text) {
            select.append(quoted(columns[i].name));
            textColumns.append(i);
        }
    }
    ASSERT_GT(textColumns.size(), 5);
    const QJsonArray stored =
        pg->rows(u"SELECT "_s + select.join(u", "_s) + u" FROM \"Kunde:Kunde\" ORDER BY "_s + quoted(u"nummer"_s));
    ASSERT_EQ(stored.size(), shown.size()) << pg->errorString().toStdString();
    const int numberColumn = int(names.indexOf(u"nummer"_s));
    std::sort(shown.begin(), shown.end(), [numberColumn](const QStringList& a, const QStringList& b) {
        return *ExportValue::WholeNumber(a[numberColumn]) < *ExportValue::WholeNumber(b[numberColumn]);
    });
    for (qsizetype row = 0; row < shown.size(); ++row) {
        for (qsizetype i = 0; i < textColumns.size(); ++i) {
            const QString value = shown[row][textColumns[i]];
            EXPECT_EQ(stored[row][i], value.isEmpty() ? QJsonValue() : QJsonValue(value))
                << names[textColumns[i]].toStdString() << " of row " << row;
        }
    }
}

// The shared test objects of export_support.h.
#include "moc_export_support.cpp"
