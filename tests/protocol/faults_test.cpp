// A session and its query against a server that misbehaves (scripted): lines that break the
// protocol, answers of other transactions, stray, late and doubled answers cut anywhere,
// stalls, the server ending the session, lines too long. In each, the call that meets the
// fault fails with its error after a correct part of its records at most, and every later
// command of the session gets its own answer or a clean error 5, never another command's
// data; logged on anew, the session works again.
#include "Common.h"
#include "KLV.h"
#include "KLVDispatch.h"
#include "KLVEditor.h"
#include "KLVQuery.h"
#include "KLVQueryMetaData.h"
#include "KLVResultSet.h"
#include "KLVSockComm.h"
#include "KlvScriptedSelection.h"
#include "KlvSessionFixture.h"
#include "WhenTrue.h"

#include "KLVWait.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

class FaultTest : public KlvSessionFixture
{
protected:
    // The server holds back its answer to every line that starts with one of stalled for a
    // minute, and answers a break only breakAnsweredAfterMs after it.
    void stallOn(QStringList stalled, int breakAnsweredAfterMs)
    {
        server().setScript(
            [stalled, breakAnsweredAfterMs](int, const QString& line, bool greeting, KlvScriptReply& reply) {
                if (greeting)
                    return false;
                if (line.startsWith(u"BRQ|"_s)) {
                    reply.delay(breakAnsweredAfterMs);
                    reply.defaultAnswer();
                    return true;
                }
                if (std::none_of(stalled.begin(), stalled.end(), [&](const QString& s) { return line.startsWith(s); }))
                    return false;
                reply.delay(60000);
                reply.defaultAnswer();
                return true;
            });
    }

    // Neither a further block nor an answer to a break ever comes.
    void neverAnswerFetchOrBreak()
    {
        server().setScript([](int, const QString& line, bool greeting, KlvScriptReply&) {
            return !greeting && (line.startsWith(u"GNR|"_s) || line.startsWith(u"BRQ|"_s));
        });
    }

    // The query's selection as the script serves it: two records in the first block, more
    // to fetch with GNR under transaction 5.
    void startScriptedQuery()
    {
        query->setDatasetSize(2);
        answerOnce(u"EXQ|"_s, {u"BOD|5||6"_s, u"D|5|1|eins"_s, u"D|5|2|zwei"_s, u"EOD|5|||F"_s});
        ASSERT_TRUE(query->StartQuery(u"KUNDEN"_s, u"nr,name"_s)) << query->GetLastError().toStdString();
        ASSERT_EQ(query->transactionId(), u"5"_s);
    }

    // The session still serves its own answers: the stand-in's Mandant, or a clean error 5
    // when the connection had to go.
    void expectOwnAnswerOrCleanEnd(bool connected)
    {
        if (connected) {
            EXPECT_EQ(session->GetMandantID(), u"100"_s) << session->GetLastError().toStdString();
            EXPECT_EQ(session->GetSessionOption(u"LANG"_s), u"D"_s);
            EXPECT_TRUE(session->IsConnected());
        } else {
            EXPECT_EQ(session->GetMandantID(), QString());
            EXPECT_EQ(session->GetLastError(), Common::GetErrorText(5));
            EXPECT_EQ(session->GetLastKLVError()->ApiErrorCode(), 5);
            EXPECT_FALSE(session->IsConnected());
        }
    }

    // After the connection was given up, a new one serves as before.
    void expectWorksOnANewConnection()
    {
        ASSERT_TRUE(logOn(*session)) << session->GetLastError().toStdString();
        expectOwnAnswerOrCleanEnd(true);
    }

    // A read of the selection either came to its end with all records, or stopped on an
    // error after the first records and nothing else.
    static void expectCorrectOrCorrectPrefix(const KlvSelectionRead& read, const QStringList& truth)
    {
        if (read.error == 0)
            EXPECT_EQ(read.values, truth);
        else
            EXPECT_EQ(read.values, truth.mid(0, read.values.size())) << "error " << read.error;
    }

    // Eight records in blocks of two, as a query reads them: the first with EXQ, three GNRs.
    static QStringList eightRecords()
    {
        QStringList records;
        for (int i = 1; i <= 8; ++i)
            records << QString::number(i) + u"|r"_s + QString::number(i);
        return records;
    }

    KLVDispatch* queue() { return session->Connection()->dispatcher(); }
};

} // namespace

TEST_F(FaultTest, ARecordOfAnotherTransactionInsideAQueryAnswerFailsTheStart)
{
    // Sent with id 0, the answer's own id is that of its first line.
    answerOnce(u"EXQ|"_s, {u"BOD|5||3"_s, u"D|5|1"_s, u"D|6|fremd"_s, u"D|5|2"_s, u"EOD|5|||T"_s});
    EXPECT_FALSE(query->StartQuery(u"KUNDEN"_s, u"nr"_s));
    EXPECT_EQ(query->GetLastError(), Common::GetErrorText(12));
    EXPECT_EQ(query->GetLastKLVError()->ApiErrorCode(), 12);
    // Nothing of that answer is handed out, and whose the rest is cannot be told.
    EXPECT_FALSE(query->GetNextRecord());
    EXPECT_EQ(query->GetRecordCount(), 0);
    expectOwnAnswerOrCleanEnd(false);
    expectWorksOnANewConnection();
}

TEST_F(FaultTest, AnotherTransactionsLinesInAFurtherBlockEndTheSelectionWithTheErrorKept)
{
    startScriptedQuery();
    answerOnce(u"GNR|5"_s, {u"D|7|fremd"_s, u"EOD|7|||T"_s});
    ASSERT_TRUE(query->GetNextRecord());
    ASSERT_TRUE(query->GetNextRecord());
    EXPECT_FALSE(query->GetNextRecord());
    EXPECT_EQ(query->GetLastError(), Common::GetErrorText(12));
    // The selection ended there: nothing more is asked for, the reason stays, and the
    // records already read are still there.
    server().clearReceived();
    EXPECT_FALSE(query->GetNextRecord());
    EXPECT_EQ(query->GetLastKLVError()->ApiErrorCode(), 12);
    EXPECT_TRUE(query->GetFirstRecord());
    EXPECT_EQ(query->GetField(2), u"eins"_s);
    EXPECT_EQ(query->GetLastKLVError()->ApiErrorCode(), 12);
    EXPECT_TRUE(server().receivedLines().isEmpty());
    EXPECT_EQ(query->GetRecordCount(), 2);
    expectOwnAnswerOrCleanEnd(false);
    expectWorksOnANewConnection();

    // Mid-block: the records of the block before the foreign line are no safer than it.
    startScriptedQuery();
    answerOnce(u"GNR|5"_s, {u"BOD|5||6"_s, u"D|5|3|drei"_s, u"D|8|fremd"_s, u"D|5|4|vier"_s, u"EOD|5|||T"_s});
    int read = 0;
    while (query->GetNextRecord())
        ++read;
    EXPECT_EQ(read, 2);
    EXPECT_EQ(query->GetRecordTotal(), 6);
    EXPECT_EQ(query->GetLastKLVError()->ApiErrorCode(), 12);
    expectOwnAnswerOrCleanEnd(false);
}

TEST_F(FaultTest, BytesBehindAnAnswersEndFailItAndCloseTheConnection)
{
    // A record behind the complete answer, in the same read: the answer it follows may be a
    // late copy itself, so it fails too.
    answerOnce(u"SHO|0|MANDNAME"_s, {u"BOD|0|SHO|1"_s, u"D|0|MANDNAME|100"_s, u"EOD|0|SHO|1|1"_s, u"D|0|PROBE|x"_s});
    EXPECT_EQ(session->GetMandantID(), QString());
    EXPECT_EQ(session->GetLastKLVError()->ApiErrorCode(), 1);
    EXPECT_TRUE(session->GetLastError().startsWith(Common::GetErrorText(1)));
    expectOwnAnswerOrCleanEnd(false);
    expectWorksOnANewConnection();

    // The whole answer twice.
    answerOnce(u"SHO|0|MANDNAME"_s, [](KlvScriptReply& reply) {
        reply.defaultAnswer();
        reply.defaultAnswer();
    });
    EXPECT_EQ(session->GetMandantID(), QString());
    EXPECT_EQ(session->GetLastKLVError()->ApiErrorCode(), 1);
    expectOwnAnswerOrCleanEnd(false);
    expectWorksOnANewConnection();
}

TEST_F(FaultTest, BytesThatArriveWhileNoCommandIsOutCloseTheConnection)
{
    // The answer's end comes alone; a stray record follows while the session is idle.
    answerOnce(u"SHO|0|MANDNAME"_s, [](KlvScriptReply& reply) {
        reply.defaultAnswer();
        reply.delay(100);
        reply.sendLine(u"D|0|PROBE|x"_s);
    });
    EXPECT_EQ(session->GetMandantID(), u"100"_s);
    KLVWait wait;
    wait.wakeOn(session->Connection(), &KLVSockComm::activity);
    // Those watching the connection learn of it at once.
    EXPECT_TRUE(wait.until([this] { return !session->IsConnected(); }, 2000));
    expectOwnAnswerOrCleanEnd(false);
    expectWorksOnANewConnection();
}

TEST_F(FaultTest, ACopyOfAnAnswerCutAfterItsFirstBytesAroundTheNextCommandIsNoAnswer)
{
    // The first two bytes of a copy of the first further block come with that block, the
    // rest before the next block: once, the queue dropped them and read the rest as a record.
    const KlvScriptedSelection selection(eightRecords(), 2);
    selection.install(server(), [&selection](int block) -> QList<KlvScriptedSelection::Piece> {
        if (block == 1)
            return {{selection.answer(1) + selection.answer(1).left(2)}};
        if (block == 2)
            return {{selection.answer(1).mid(2) + selection.answer(2)}};
        return {{selection.answer(block)}};
    });
    ASSERT_TRUE(selection.start(*query));
    const KlvSelectionRead read = readSelection(*query);
    expectCorrectOrCorrectPrefix(read, secondFields(selection.records()));
    EXPECT_EQ(read.values, (QStringList{u"r1"_s, u"r2"_s}));
    EXPECT_EQ(read.error, 1);
    EXPECT_LE(query->GetRecordCount(), 2);
    expectOwnAnswerOrCleanEnd(false);
    expectWorksOnANewConnection();
}

TEST_F(FaultTest, WholeCopiesOfAnAnswerAfterTheNextCommandNeverAnswerIt)
{
    // The copy of the first further block comes before the second, which it looks like.
    for (int copies = 1; copies <= 2; ++copies) {
        const KlvScriptedSelection selection(eightRecords(), 2);
        selection.install(server(), [&selection, copies](int block) -> QList<KlvScriptedSelection::Piece> {
            if (block == 2)
                return {{selection.answer(1).repeated(copies) + selection.answer(2)}};
            return {{selection.answer(block)}};
        });
        ASSERT_TRUE(selection.start(*query));
        const KlvSelectionRead read = readSelection(*query);
        expectCorrectOrCorrectPrefix(read, secondFields(selection.records()));
        EXPECT_EQ(read.values.size(), 4) << copies;
        EXPECT_EQ(read.error, 1);
        EXPECT_EQ(query->GetRecordCount(), 4);
        expectOwnAnswerOrCleanEnd(false);
        expectWorksOnANewConnection();
    }

    // An option query: the copy of the last option's answer comes before its own.
    EXPECT_EQ(session->GetSessionOption(u"MANDNAME"_s), u"100"_s);
    answerOnce(u"SHO|0|LANG"_s, [](KlvScriptReply& reply) {
        reply.sendRaw("BOD|0|SHO|1\r\nD|0|MANDNAME|100\r\nEOD|0|SHO|1|1\r\n");
        reply.defaultAnswer();
    });
    EXPECT_EQ(session->GetSessionOption(u"LANG"_s), QString());
    EXPECT_EQ(session->GetLastKLVError()->ApiErrorCode(), 1);
    expectWorksOnANewConnection();
}

TEST_F(FaultTest, AStrayLineSplitFromItsEndLineAroundAnOptionQueryAnswersNothing)
{
    // Once, the record went when the option query went out, its ACK was read as that query's
    // answer (no value: "TAV"), and every later option query was one answer behind.
    ASSERT_TRUE(session->SetDateMode(klvDateModeSort));
    server().setScript([](int, const QString& line, bool greeting, KlvScriptReply& reply) {
        if (greeting)
            return false;
        if (line.startsWith(u"SET|0|DATEMODE"_s)) {
            reply.defaultAnswer();
            reply.sendRaw("D|0|DATEMODE|TAV\r\n");
            return true;
        }
        if (line.startsWith(u"SHO|0|DATEMODE"_s)) {
            reply.sendRaw("ACK|0\r\n");
            reply.defaultAnswer();
            return true;
        }
        return false;
    });
    session->SetDateMode(klvDateModeSort);
    // The call either fails or answers what the server holds, never the stray value.
    const KLV_DateMode mode = session->GetDateMode();
    if (session->GetLastError().isEmpty())
        EXPECT_EQ(mode, klvDateModeSort);
    else
        EXPECT_NE(session->GetLastKLVError()->ApiErrorCode(), 0);
    EXPECT_FALSE(session->IsConnected());
    server().setScript({});
    expectWorksOnANewConnection();
    EXPECT_EQ(session->GetDateMode(), klvDateModeTAV4); // the new session's own
    EXPECT_EQ(session->GetDateMode(), klvDateModeTAV4); // and no answer behind
}

TEST_F(FaultTest, AContinuationAfterALaterBodIsAnUnexpectedLineNotPartOfTheLastRecord)
{
    query->setDatasetSize(2);
    answerOnce(u"EXQ|"_s, {u"BOD|5||4"_s, u"D|5|r1a|r1b"_s, u"D|5|r2a|r2b"_s, u"EOD|5|||F"_s});
    ASSERT_TRUE(query->StartQuery(u"KUNDEN"_s, u"a,b"_s));
    answerOnce(u"GNR|5"_s, {u"BOD|5||4"_s, u"DC|5|XX"_s, u"D|5|r3a|r3b"_s, u"EOD|5|||T"_s});
    ASSERT_TRUE(query->GetNextRecord());
    ASSERT_TRUE(query->GetNextRecord());
    EXPECT_EQ(query->GetField(2), u"r2b"_s);
    EXPECT_FALSE(query->GetNextRecord());
    EXPECT_EQ(query->GetLastKLVError()->ApiErrorCode(), 1);
    EXPECT_EQ(query->GetLastError(), Common::GetErrorText(1) + u"\r\nDC|5|XX"_s);
    ASSERT_TRUE(query->GetPrevRecord());
    ASSERT_TRUE(query->GetNextRecord());
    EXPECT_EQ(query->GetField(2), u"r2b"_s); // read again: not glued on
    EXPECT_EQ(query->GetRecordCount(), 2);
    expectOwnAnswerOrCleanEnd(false);
    expectWorksOnANewConnection();

    // The same after a second BOD inside one answer.
    answerOnce(u"EXQ|"_s, {u"BOD|0||2"_s, u"D|0|r1a|r1b"_s, u"BOD|0||2"_s, u"DC|0|XX"_s, u"EOD|0|||T"_s});
    EXPECT_FALSE(query->StartQuery(u"KUNDEN"_s, u"a,b"_s));
    EXPECT_EQ(query->GetLastKLVError()->ApiErrorCode(), 1);
    EXPECT_EQ(query->GetRecordCount(), 0);
    expectWorksOnANewConnection();
}

TEST_F(FaultTest, GarbageInAQueryAnswerIsNoRecordOfAnyLaterCommand)
{
    startScriptedQuery();
    answerOnce(u"GNR|5"_s, {u"BOD|5||6"_s, u"D|5|3|drei"_s, u"%%%garbage%%%"_s});
    int read = 0;
    while (query->GetNextRecord())
        ++read;
    EXPECT_EQ(read, 2); // the block's record before the garbage is no safer than it
    EXPECT_EQ(query->GetLastError(), Common::GetErrorText(1) + u"\r\n%%%garbage%%%"_s);
    // Where that answer would end cannot be told: the connection is given up.
    EXPECT_EQ(session->GetSessionOption(u"PROBE"_s), QString());
    EXPECT_EQ(session->GetLastError(), Common::GetErrorText(5));
    EXPECT_FALSE(query->StartQuery(u"KUNDEN"_s, u"nr"_s));
    EXPECT_EQ(query->GetLastError(), Common::GetErrorText(5));
}

TEST_F(FaultTest, TheServerEndingTheSessionInTheMiddleOfAnAnswerIsALostConnection)
{
    answerOnce(u"SHO|0|MANDNAME"_s, {u"BOD|0|SHO|1"_s, u"END|0"_s});
    EXPECT_EQ(session->GetMandantID(), QString());
    EXPECT_EQ(session->GetLastError(), Common::GetErrorText(5));
    expectOwnAnswerOrCleanEnd(false);
}

TEST_F(FaultTest, ALineLongerThanTheLimitFailsTheCallAndClosesTheConnection)
{
    session->setMaxLineLength(4096);
    EXPECT_EQ(session->MaxLineLength(), 4096);
    answerOnce(u"SHO|0|MANDNAME"_s, {u"BOD|0|SHO|1"_s, u"D|0|MANDNAME|"_s + QString(8000, u'x'), u"EOD|0|SHO|1|1"_s});
    EXPECT_EQ(session->GetMandantID(), QString());
    EXPECT_TRUE(session->GetLastError().startsWith(Common::GetErrorText(1)));
    EXPECT_EQ(session->GetLastKLVError()->ApiErrorCode(), 1);
    expectOwnAnswerOrCleanEnd(false);
}

TEST_F(FaultTest, ALineThatNeverEndsIsNotHeldWithoutBound)
{
    session->setMaxLineLength(4096);
    answerOnce(u"SHO|0|MANDNAME"_s, [](KlvScriptReply& reply) { reply.sendRaw(QByteArray(64 * 1024, 'x')); });
    EXPECT_EQ(session->GetMandantID(), QString());
    EXPECT_EQ(session->GetLastKLVError()->ApiErrorCode(), 1);
    EXPECT_EQ(session->Connection()->lineReader().pendingBytes(), 0);
    expectOwnAnswerOrCleanEnd(false);
}

TEST_F(FaultTest, BreakEndsAStalledFetchAtOnceAndTheLateAnswerIsSkipped)
{
    // The server stops on the selection itself, on a further block before any line of it,
    // and on a further block after part of it. The query is broken off from a timer during
    // the wait; the server answers again later (the rest of the broken answer 1.2 s after
    // the break), which is skipped.
    struct Stall
    {
        const char* name;
        QString command;
        QStringList before; // lines of the answer sent before the stall
        QStringList after;  // the rest, sent late
        int recordsKept;    // records of the query after the break
    };
    const QList<Stall> stalls = {
        {"selection", u"EXQ|"_s, {}, {u"BOD|5||6"_s, u"D|5|1|eins"_s, u"EOD|5|||F"_s}, 0},
        {"further block", u"GNR|5"_s, {}, {u"BOD|5||6"_s, u"D|5|3|drei"_s, u"EOD|5|||F"_s}, 2},
        {"part of a further block", u"GNR|5"_s, {u"BOD|5||6"_s, u"D|5|3|drei"_s}, {u"D|5|4|vier"_s, u"EOD|5|||F"_s}, 2},
    };
    session->Connection()->setBreakDrainTimeout(10000);
    for (const Stall& stall : stalls) {
        SCOPED_TRACE(stall.name);
        if (stall.command.startsWith(u"GNR"_s))
            startScriptedQuery();
        server().clearReceived();
        server().setScript([stall](int, const QString& line, bool greeting, KlvScriptReply& reply) {
            if (greeting)
                return false;
            if (line.startsWith(stall.command)) {
                for (const QString& l : stall.before)
                    reply.sendLine(l);
                return true; // and nothing more
            }
            if (line.startsWith(u"BRQ|"_s)) {
                reply.delay(1200);
                for (const QString& l : stall.after)
                    reply.sendLine(l);
                return true;
            }
            return false;
        });
        QElapsedTimer clock;
        QTimer::singleShot(100, [this] { query->Break(); });
        clock.start();
        if (stall.command.startsWith(u"EXQ"_s)) {
            EXPECT_FALSE(query->StartQuery(u"KUNDEN"_s, u"nr,name"_s));
        } else {
            ASSERT_TRUE(query->GetNextRecord());
            ASSERT_TRUE(query->GetNextRecord());
            EXPECT_FALSE(query->GetNextRecord());
        }
        EXPECT_LT(clock.elapsed(), 1000);
        EXPECT_EQ(query->GetLastError(), Common::GetErrorText(32));
        EXPECT_EQ(query->GetLastKLVError()->ApiErrorCode(), 32);
        // The blocks read before stay readable; the broken one is not handed out in part.
        EXPECT_EQ(query->GetRecordCount(), stall.recordsKept);
        if (stall.recordsKept > 0) {
            EXPECT_TRUE(query->GetFirstRecord());
            EXPECT_EQ(query->GetField(2), u"eins"_s);
        }
        // The late answer is no answer of the next command, which waits for it to be skipped.
        expectOwnAnswerOrCleanEnd(true);
        EXPECT_EQ(server().receivedLines().filter(u"BRQ|"_s).size(), 1);
        EXPECT_EQ(server().receivedLines().filter(u"GNR|"_s).size(), stall.command.startsWith(u"GNR"_s) ? 1 : 0);
        server().setScript({});
    }
}

TEST_F(FaultTest, BreakEndsAStalledCatalogueRequestOrLookupAtOnce)
{
    // The server stops on the request and refuses it only 700 ms after the break.
    session->Connection()->setBreakDrainTimeout(10000);
    stallOn({u"GTN|"_s, u"GMT|"_s, u"GRI|"_s, u"EXQ|"_s}, 700);
    const QList<std::pair<const char*, std::function<bool()>>> requests = {
        {"table names", [this] { return query->GetTableNames(); }},
        {"message text", [this] { return !query->GetMessageText(u"ALLG"_s, 12).isEmpty(); }},
        {"reference type", [this] { return query->GetRefTypeInfo(u"P1:1"_s); }},
        {"record by reference", [this] { return query->GetRecordByRef(u"KUNDEN"_s, u"(1,1,5)"_s, u"nr"_s); }},
    };
    for (const auto& [name, request] : requests) {
        SCOPED_TRACE(name);
        QElapsedTimer clock;
        QTimer::singleShot(100, [this] { query->Break(); });
        clock.start();
        EXPECT_FALSE(request());
        EXPECT_LT(clock.elapsed(), 500);
        EXPECT_EQ(query->GetLastKLVError()->ApiErrorCode(), 32);
        expectOwnAnswerOrCleanEnd(true);
    }
}

TEST_F(FaultTest, TheSessionsBreakEndsAStalledReadOfAnOptionAtOnce)
{
    // Reading an option only reads: the session's Break ends the wait at once, and the
    // server's answer, which comes 700 ms after the break, is skipped.
    session->Connection()->setBreakDrainTimeout(10000);
    stallOn({u"SHO|"_s}, 700);
    QElapsedTimer clock;
    QTimer::singleShot(100, [this] { session->Break(); });
    clock.start();
    EXPECT_EQ(session->GetSessionOption(u"LANG"_s), QString());
    EXPECT_LT(clock.elapsed(), 500);
    EXPECT_EQ(session->GetLastKLVError()->ApiErrorCode(), 32);
    server().setScript({});
    expectOwnAnswerOrCleanEnd(true);
}

TEST_F(FaultTest, ABreakOfARequestStillQueuedBehindAnotherSendsNothingAndTheOtherRunsOn)
{
    // The session's shell command runs at the server. A query's selection and an editor's
    // save queued behind it are broken off there: each ends at once as broken off, and no
    // "BRQ" goes out, which would break the shell command; an editor with nothing at the
    // server breaks nothing either.
    answerOnce(u"UPD|"_s, {u"ACK|77"_s});
    const QSharedPointer<KLVEditor> editor = session->CreateEditor();
    ASSERT_TRUE(editor->BeginEdit(u"(1,2,3)"_s));
    const QSharedPointer<KLVEditor> idle = session->CreateEditor();
    server().clearReceived();
    const auto queuedBehind = [this] { return queue()->queueLength() >= 2; };
    bool started = true;
    bool saved = true;
    int startError = 0;
    int saveError = 0;
    TestEvents::whenTrue([this] { return !server().receivedLines().isEmpty(); },
                         [&] {
                             TestEvents::whenTrue(queuedBehind, [this] { query->Break(); });
                             started = query->StartQuery(u"KUNDEN"_s, u"nr"_s);
                             startError = query->GetLastKLVError()->ApiErrorCode();
                             TestEvents::whenTrue(queuedBehind, [&editor] { editor->Break(); });
                             saved = editor->EndEditSave();
                             saveError = editor->GetLastKLVError()->ApiErrorCode();
                             idle->Break();
                         });
    EXPECT_EQ(session->ExecuteShell(u"sleep 3000"_s), 0) << session->GetLastError().toStdString();
    EXPECT_FALSE(started);
    EXPECT_EQ(startError, 32);
    EXPECT_FALSE(saved);
    EXPECT_EQ(saveError, 32);
    EXPECT_EQ(server().receivedLines(), QStringList{u"XSH|0|sleep 3000|0|0"_s});
    expectOwnAnswerOrCleanEnd(true);
}

TEST_F(FaultTest, ASessionCommandBrokenOffAndAnsweredWithSuccessAfterAllLeavesNoError)
{
    // The server had done what the session asked when the break came: its success comes
    // after the break, and the command reports it with no error left behind.
    struct Command
    {
        const char* name;
        QString line;
        QStringList answer;
        std::function<bool()> call;
    };
    const QList<Command> commands = {
        {"commit", u"TA|0|COMMIT"_s, {u"ACK|0"_s}, [this] { return session->CommitTransaction(); }},
        {"release of a lock",
         u"LCK|0|STRING|x|UNLOCK"_s,
         {u"ACK|0"_s},
         [this] { return session->ReleaseStringLock(u"x"_s); }},
        {"option", u"SET|0|TRIMVALUES"_s, {u"ACK|0"_s}, [this] { return session->SetTrimValues(true); }},
        {"shell command",
         u"XSH|0|exit 7"_s,
         {u"BOD|0|XSH|1"_s, u"D|0|7"_s, u"EOD|0|XSH|1|1"_s},
         [this] { return session->ExecuteShell(u"exit 7"_s) == 7; }},
    };
    session->Connection()->setBreakDrainTimeout(10000);
    for (const Command& command : commands) {
        SCOPED_TRACE(command.name);
        server().setScript([command](int, const QString& line, bool greeting, KlvScriptReply& reply) {
            if (greeting)
                return false;
            if (line.startsWith(u"BRQ|"_s)) {
                reply.delay(200);
                for (const QString& l : command.answer)
                    reply.sendLine(l);
                return true;
            }
            if (!line.startsWith(command.line))
                return false;
            reply.delay(60000);
            return true;
        });
        server().clearReceived();
        TestEvents::whenTrue([this] { return !server().receivedLines().isEmpty(); }, [this] { session->Break(); });
        EXPECT_TRUE(command.call());
        EXPECT_EQ(session->GetLastKLVError()->ApiErrorCode(), 0);
        EXPECT_EQ(session->GetLastError(), QString());
        EXPECT_EQ(server().receivedLines().value(1), u"BRQ|0"_s);
        server().setScript({});
        expectOwnAnswerOrCleanEnd(true);
    }
}

TEST_F(FaultTest, ACommandQueuedBehindASkippedAnswerWaitsBreakablyAndFailsWhenTheConnectionIsGivenUp)
{
    // A further block broken off while the server is stopped; it answers again 1.5 s later,
    // refusing the broken block.
    session->Connection()->setBreakDrainTimeout(10000);
    startScriptedQuery();
    server().setScript([](int, const QString& line, bool greeting, KlvScriptReply& reply) {
        if (greeting)
            return false;
        if (line.startsWith(u"BRQ|5"_s)) {
            reply.delay(1500);
            reply.sendLine(u"NAK|5|Request \"GNR\" broken off by BRQ|1011|"_s);
            return true;
        }
        return line.startsWith(u"GNR|"_s) || line.startsWith(u"BRQ|"_s);
    });
    ASSERT_TRUE(query->GetNextRecord());
    ASSERT_TRUE(query->GetNextRecord());
    QTimer::singleShot(100, [this] { query->Break(); });
    EXPECT_FALSE(query->GetNextRecord());
    EXPECT_EQ(query->GetLastKLVError()->ApiErrorCode(), 32);

    // The session's next command waits until that answer is skipped, and can be broken off
    // meanwhile: it ends at once, without reaching the server.
    QElapsedTimer clock;
    clock.start();
    QTimer::singleShot(100, [this] { session->Break(); });
    EXPECT_EQ(session->GetMandantID(), QString());
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_EQ(session->GetLastKLVError()->ApiErrorCode(), 32);
    EXPECT_TRUE(server().receivedLines().filter(u"SHO|"_s).isEmpty());
    // Once the answer came and was skipped, the next command has its own.
    expectOwnAnswerOrCleanEnd(true);
    // The break of a command that never went out sends nothing: the query's break is the
    // only one the server had.
    EXPECT_EQ(server().receivedLines().filter(u"BRQ|"_s), QStringList{u"BRQ|5"_s});

    // The same when the server never answers again: the next command fails with error 5
    // once the break time-out has passed without a line.
    session->Connection()->setBreakDrainTimeout(300);
    startScriptedQuery();
    neverAnswerFetchOrBreak();
    ASSERT_TRUE(query->GetNextRecord());
    ASSERT_TRUE(query->GetNextRecord());
    QTimer::singleShot(100, [this] { query->Break(); });
    EXPECT_FALSE(query->GetNextRecord());
    clock.restart();
    expectOwnAnswerOrCleanEnd(false);
    EXPECT_LT(clock.elapsed(), 5000);
}

TEST_F(FaultTest, AQueryReleasedWhileItsBlockAskedForAheadIsUnansweredLeavesTheConnectionInStep)
{
    // Blocks of two; the third further block, asked for ahead while the second is read,
    // comes 800 ms late, or never.
    for (const bool answersLate : {true, false}) {
        SCOPED_TRACE(answersLate ? "answered late" : "never answered");
        session->Connection()->setBreakDrainTimeout(answersLate ? 10000 : 300);
        auto fetches = std::make_shared<std::atomic_int>(0);
        server().setScript([fetches, answersLate](int, const QString& line, bool greeting, KlvScriptReply& reply) {
            if (!greeting && line.startsWith(u"EXQ|"_s)) {
                for (const QString& l : {u"BOD|5||20"_s, u"D|5|1|r1"_s, u"D|5|2|r2"_s, u"EOD|5|||F"_s})
                    reply.sendLine(l);
                return true;
            }
            if (greeting || !line.startsWith(u"GNR|5"_s))
                return false;
            const int k = ++*fetches;
            if (k == 3) {
                if (!answersLate)
                    return true;
                reply.delay(800);
            }
            const QString first = QString::number(2 * k + 1);
            const QString second = QString::number(2 * k + 2);
            reply.sendLine(u"BOD|5||20"_s);
            reply.sendLine(u"D|5|"_s + first + u"|r"_s + first);
            reply.sendLine(u"D|5|"_s + second + u"|r"_s + second);
            reply.sendLine(u"EOD|5|||F"_s);
            return true;
        });
        QSharedPointer<KLVQuery> reading = session->CreateQuery();
        reading->setDatasetSize(2);
        ASSERT_TRUE(reading->StartQuery(u"KUNDEN"_s, u"nr,name"_s));
        for (int n = 1; n <= 5; ++n)
            ASSERT_TRUE(reading->GetNextRecord()) << n;
        ASSERT_TRUE(server().waitForReceived(4)); // EXQ and three GNR, the last one ahead
        reading.reset();

        QElapsedTimer clock;
        clock.start();
        expectOwnAnswerOrCleanEnd(answersLate);
        EXPECT_LT(clock.elapsed(), 5000);
        server().setScript({});
        if (!answersLate)
            expectWorksOnANewConnection();
        server().clearReceived();
    }
}

TEST_F(FaultTest, TheSessionsBreakEndsAQuerysStalledReadAtOnceAndTheQueryKnows)
{
    // The further block takes a minute; the server refuses it 1.2 s after the break.
    session->Connection()->setBreakDrainTimeout(10000);
    startScriptedQuery();
    stallOn({u"GNR|"_s}, 1200);
    ASSERT_TRUE(query->GetNextRecord());
    ASSERT_TRUE(query->GetNextRecord());
    QElapsedTimer clock;
    QTimer::singleShot(100, [this] { session->Break(); });
    clock.start();
    EXPECT_FALSE(query->GetNextRecord());
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_EQ(query->GetLastKLVError()->ApiErrorCode(), 32);
    EXPECT_EQ(session->GetLastKLVError()->ApiErrorCode(), 32);
    // The query's selection ended as broken off: nothing more is asked for, the records read
    // stay, and the server's refusal of the broken block is no answer of the next command.
    EXPECT_FALSE(query->GetNextRecord());
    EXPECT_EQ(query->GetLastKLVError()->ApiErrorCode(), 32);
    EXPECT_TRUE(query->GetFirstRecord());
    EXPECT_EQ(query->GetField(2), u"eins"_s);
    expectOwnAnswerOrCleanEnd(true);
    EXPECT_EQ(server().receivedLines().filter(u"GNR|"_s).size(), 1);
    // The break went out with the session's own transaction id.
    EXPECT_EQ(server().receivedLines().filter(u"BRQ|"_s), QStringList{u"BRQ|0"_s});
}

TEST_F(FaultTest, AServerThatIgnoresTheBreakLosesTheConnectionAfterTheBreakTimeOut)
{
    startScriptedQuery();
    session->Connection()->setBreakDrainTimeout(300);
    neverAnswerFetchOrBreak();
    ASSERT_TRUE(query->GetNextRecord());
    ASSERT_TRUE(query->GetNextRecord());
    QTimer::singleShot(100, [this] { query->Break(); });
    EXPECT_FALSE(query->GetNextRecord());
    EXPECT_EQ(query->GetLastKLVError()->ApiErrorCode(), 32);
    EXPECT_EQ(query->GetRecordCount(), 2);
    // Nothing that came later could be told from the broken command's answer: a clean error 5.
    expectOwnAnswerOrCleanEnd(false);
    expectWorksOnANewConnection();
}

TEST_F(FaultTest, RecordsAndMetadataOf2000FieldsAreReadWholeAndWiderOnesFailTheQueryInStep)
{
    const auto numbered = [](const QString& head, int count) {
        QString line = head;
        for (int i = 1; i <= count; ++i)
            line += u'|' + QString::number(i);
        return line;
    };
    query->setEnableQueryMetaData(true);
    answerOnce(u"EXQ|"_s, {u"BOD|0||1"_s, numbered(u"DM|0|NAME"_s, 2000), numbered(u"DM|0|ORIGNAME"_s, 2000),
                           numbered(u"D|0"_s, 2000), u"EOD|0|||T"_s});
    ASSERT_TRUE(query->StartQuery(u"KUNDEN"_s, u"a,b"_s)) << query->GetLastError().toStdString();
    ASSERT_TRUE(query->GetNextRecord());
    EXPECT_EQ(query->GetFieldCount(), 2000);
    EXPECT_EQ(query->GetFields().last(), u"2000"_s);
    EXPECT_EQ(query->GetQueryMetaData()->GetFieldNames().size(), 2000);
    EXPECT_EQ(query->GetFieldN(u"1999"_s), u"1999"_s);

    // Past the limit the query fails saying why, hands nothing out, and the connection,
    // read to the answer's end, serves on.
    const int wider = KLVResultSet::MaxRecordFields + 1;
    for (const QString& line : {numbered(u"D|0"_s, wider), numbered(u"DM|0|NAME"_s, wider)}) {
        answerOnce(u"EXQ|"_s, {u"BOD|0||2"_s, u"D|0|1"_s, line, u"D|0|2"_s, u"EOD|0|||T"_s});
        EXPECT_FALSE(query->StartQuery(u"KUNDEN"_s, u"a,b"_s));
        EXPECT_EQ(query->GetLastKLVError()->ApiErrorCode(), 1);
        EXPECT_TRUE(query->GetLastError().contains(u"more than 100000"_s)) << query->GetLastError().toStdString();
        EXPECT_EQ(query->GetRecordCount(), 0);
        EXPECT_FALSE(query->GetNextRecord());
        expectOwnAnswerOrCleanEnd(true);
    }
}

TEST_F(FaultTest, ARequestTimeOutEndsAStalledWaitAndClosesTheConnection)
{
    EXPECT_EQ(session->RequestTimeout(), 0);
    session->setRequestTimeout(300);
    answerOnce(u"SHO|0|MANDNAME"_s, [](KlvScriptReply& reply) {
        reply.delay(60000);
        reply.defaultAnswer();
    });
    EXPECT_EQ(session->GetMandantID(), QString());
    EXPECT_EQ(session->GetLastError(), Common::GetErrorText(17));
    EXPECT_EQ(session->GetLastKLVError()->ApiErrorCode(), 17);
    expectOwnAnswerOrCleanEnd(false);
}

TEST_F(FaultTest, ALongAnswerThatKeepsComingOutlastsTheRequestTimeOut)
{
    session->setRequestTimeout(300);
    answerOnce(u"SHO|0|MANDNAME"_s, [](KlvScriptReply& reply) {
        reply.sendLine(u"BOD|0|SHO|1"_s);
        for (int i = 0; i < 4; ++i) {
            reply.delay(150);
            reply.sendLine(u"S|0|noch da|STAT|1"_s);
        }
        reply.sendLine(u"D|0|MANDNAME|100"_s);
        reply.sendLine(u"EOD|0|SHO|1|1"_s);
    });
    EXPECT_EQ(session->GetMandantID(), u"100"_s);
    EXPECT_TRUE(session->GetLastError().isEmpty());
}

TEST_F(FaultTest, DestroyingTheSessionEndsTheWaitOfItsQuery)
{
    // A session owned by a parent object rather than shared goes with its parent, whoever
    // still holds its queries.
    auto owner = std::make_unique<QObject>();
    auto* owned = new KLV(owner.get());
    ASSERT_TRUE(logOn(*owned));
    const QSharedPointer<KLVQuery> orphan = owned->CreateQuery();
    orphan->setDatasetSize(2);
    answerOnce(u"EXQ|"_s, {u"BOD|5||6"_s, u"D|5|1|eins"_s, u"D|5|2|zwei"_s, u"EOD|5|||F"_s});
    ASSERT_TRUE(orphan->StartQuery(u"KUNDEN"_s, u"nr,name"_s));
    answerOnce(u"GNR|5"_s, [](KlvScriptReply& reply) { reply.delay(60000); });
    ASSERT_TRUE(orphan->GetNextRecord());
    ASSERT_TRUE(orphan->GetNextRecord());
    QTimer::singleShot(100, [&owner] { owner.reset(); });
    EXPECT_FALSE(orphan->GetNextRecord());
    EXPECT_EQ(orphan->GetLastError(), Common::GetErrorText(5));
    EXPECT_TRUE(orphan->Session().isNull());
    EXPECT_FALSE(orphan->StartQuery(u"KUNDEN"_s, u"nr"_s));
    EXPECT_EQ(orphan->GetLastKLVError()->ApiErrorCode(), 5);
}

TEST_F(FaultTest, TheSocketKeepsItselfAliveAndSendsEachLineAtOnce)
{
    auto* socket = session->Connection()->findChild<QTcpSocket*>();
    ASSERT_NE(socket, nullptr);
    EXPECT_EQ(socket->socketOption(QAbstractSocket::KeepAliveOption).toInt(), 1);
    EXPECT_EQ(socket->socketOption(QAbstractSocket::LowDelayOption).toInt(), 1);
    // Idle, nothing runs: no timer ticks while nobody waits.
    EXPECT_FALSE(queue()->timerActive());
}
