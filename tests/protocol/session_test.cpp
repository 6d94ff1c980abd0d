// A session against the stand-in server: opening, logon, character sets, options, locks,
// transactions, batches, breaks, and how every wait ends when the server misbehaves or goes.
#include "Common.h"
#include "KLV.h"
#include "KLVQuery.h"
#include "KLVResultSet.h"
#include "KLVSockComm.h"
#include "KLVTraceWindow.h"
#include "KLVWait.h"
#include "KlvServerFixture.h"
#include "TraceForm.h"
#include "UserSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

QSettings librarySettings()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, u"KLV"_s, u"KLV-API"_s);
}

class SessionTest : public KlvServerFixture
{
protected:
    void SetUp() override
    {
        KlvServerFixture::SetUp();
        // Removing the Config group after the base setup means that a switch written by an earlier
        // test, such as UseUnicode=0, cannot turn a later session into ANSI.
        librarySettings().remove(u"Config"_s);
    }
    void TearDown() override
    {
        // The script is cleared while the fixture's server still exists, so a scripted answer from
        // one test never answers the next test's lines.
        server().setScript({});
        librarySettings().remove(u"Config"_s);
        KlvServerFixture::TearDown();
    }

    // The message language is set before any call whose error text is compared with
    // Common::GetErrorText, so both sides come from the same table.
    QSharedPointer<KLV> newSession()
    {
        auto session = QSharedPointer<KLV>::create();
        Common::InitMessageLanguage(9);
        return session;
    }

    // EXPECT rather than ASSERT reports a failed logon but still hands the session back. The
    // received lines are cleared afterwards, so a test's received() shows only what it sent after
    // the logon.
    QSharedPointer<KLV> openSession(const QString& mandant = u"100"_s, const QString& password = u"secret"_s)
    {
        auto session = newSession();
        EXPECT_TRUE(session->BeginSession(u"127.0.0.1"_s, port(), mandant, password))
            << session->GetLastError().toStdString();
        server().clearReceived();
        return session;
    }

    // server() is reached through a const_cast so these const helpers can use it. QList::value
    // gives an empty string when nothing was received, so lastReceived never reads out of range.
    // Each call takes a fresh copy of the received lines.
    QStringList received() const { return const_cast<SessionTest*>(this)->server().receivedLines(); }
    QString lastReceived() const { return received().value(received().size() - 1); }

    // Runs action from the event loop once the server has received count lines.
    void whenReceived(int count, std::function<void()> action)
    {
        // Polls every 10 ms and re-arms itself until the server holds count lines. The action
        // therefore runs inside the event loop that a blocking session call spins while it waits.
        // There is no limit: the polling only stops once the count is met.
        QTimer::singleShot(10, [this, count, action] {
            if (server().receivedLines().size() >= count)
                action();
            else
                whenReceived(count, action);
        });
    }
};

class PlainGreetingTest : public SessionTest
{
protected:
    KlvServerOptions serverOptions() const override
    {
        KlvServerOptions options;
        options.versionGreeting = false;
        return options;
    }
};

} // namespace

TEST_F(SessionTest, OpeningWithVersionGreetingChangesTheMandantFirst)
{
    auto session = newSession();
    ASSERT_TRUE(session->BeginSessionUser(u"127.0.0.1"_s, port(), u"100"_s, u"admin"_s, u"secret"_s))
        << session->GetLastError().toStdString();
    EXPECT_TRUE(session->IsConnected());
    const QStringList lines = received();
    // The three lines come in a fixed order: the mandant change, then the logon, then the
    // character set request.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], u"CHM|0|100"_s);
    const QString host = QHostInfo::localHostName();
    // The logon's fourth field is empty because CHM has already chosen mandant 100. The host name
    // appears twice, and the user "admin" sits just before the closing 0.
    EXPECT_EQ(lines[1], u"LGN|0|secret||3.31|"_s + host + u"|KLV-API 2.27 Rev 0|"_s + host + u"|127.0.0.1|admin|0"_s);
    EXPECT_EQ(lines[2], u"SET|0|CHARSET|UTF-8"_s);
    EXPECT_EQ(session->AppName(), u"KLV-API 2.27 Rev 0"_s);
    // Unicode is true only because the server accepted the SET CHARSET UTF-8 request.
    EXPECT_TRUE(session->Connection()->Unicode());
    EXPECT_EQ(session->GetMandantID(), u"100"_s);
    EXPECT_TRUE(session->GetLastError().isEmpty());
}

TEST_F(PlainGreetingTest, OpeningWithoutVersionSendsTheMandantInTheLogon)
{
    auto session = newSession();
    session->setAppName(u"Tester"_s);
    ASSERT_TRUE(session->BeginSession(u"127.0.0.1"_s, port(), u"100"_s, u"secret"_s))
        << session->GetLastError().toStdString();
    const QStringList lines = received();
    ASSERT_GE(lines.size(), 1);
    // Without the CHM step, the mandant "100" fills the fourth logon field, and the user field
    // before the closing 0 stays empty because BeginSession names no user.
    EXPECT_TRUE(lines[0].startsWith(u"LGN|0|secret|100|3.31|"_s)) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(u"|Tester|"_s));
    EXPECT_TRUE(lines[0].endsWith(u"|127.0.0.1||0"_s));
}

TEST_F(SessionTest, GreetingMustBeTheStatusLineWithItsNumber)
{
    struct Case
    {
        QString greeting;
        bool accepted;
        bool changesMandant;
    };
    // Only a greeting with code S, five fields and VERSION in the fourth field leads to CHM. The
    // greeting with a different fourth field is accepted but sends the mandant in the logon
    // instead. The short form, the E code and the other number are all refused.
    const QList<Case> cases = {{u"S|0|x|VERSION|2797"_s, true, true},
                               {u"S|0|x|y|2797"_s, true, false},
                               {u"S|0|x|2797"_s, false, false},
                               {u"E|0|x|VERSION|2797"_s, false, false},
                               {u"S|0|x|VERSION|2798"_s, false, false}};
    for (const Case& c : cases) {
        server().clearReceived();
        // Returning false for any line other than the greeting leaves the logon and charset lines
        // to the server's default answers. Returning true replaces only the greeting.
        server().setScript([greeting = c.greeting](int, const QString&, bool isGreeting, KlvScriptReply& reply) {
            if (!isGreeting)
                return false;
            reply.sendLine(greeting);
            return true;
        });
        auto session = newSession();
        const bool opened = session->BeginSession(u"127.0.0.1"_s, port(), u"100"_s, u"secret"_s);
        EXPECT_EQ(opened, c.accepted) << c.greeting.toStdString();
        if (c.accepted) {
            // value(0) gives an empty string when nothing arrived, so a missing first line counts
            // as "no CHM".
            EXPECT_EQ(received().value(0) == u"CHM|0|100"_s, c.changesMandant) << c.greeting.toStdString();
            session->EndSession();
        } else {
            // A refused greeting is not an error from the server: the text is error 1 joined by
            // CRLF to the raw greeting line, and the KLV error number stays 0.
            EXPECT_EQ(session->GetLastError(), Common::GetErrorText(1) + u"\r\n"_s + c.greeting);
            EXPECT_EQ(session->GetLastKLVError()->Number(), 0);
            EXPECT_FALSE(session->IsConnected());
        }
    }
}

// A wrong password and an unknown mandant 999 both fail with the server's own error number. The
// third call shows that the failures leave the object able to open with valid data.
TEST_F(SessionTest, RefusedLogonKeepsTheServersErrorAndDisconnects)
{
    auto session = newSession();
    EXPECT_FALSE(session->BeginSession(u"127.0.0.1"_s, port(), u"100"_s, u"wrong"_s));
    EXPECT_FALSE(session->IsConnected());
    EXPECT_FALSE(session->GetLastError().isEmpty());
    EXPECT_NE(session->GetLastKLVError()->Number(), 0);

    EXPECT_FALSE(session->BeginSession(u"127.0.0.1"_s, port(), u"999"_s, u"secret"_s));
    EXPECT_FALSE(session->GetLastError().isEmpty());
    EXPECT_FALSE(session->IsConnected());

    // The same object opens once the data is right.
    EXPECT_TRUE(session->BeginSession(u"127.0.0.1"_s, port(), u"200"_s, u"secret2"_s));
}

// The log and the trace are both switched on before the logon, so every line of the session is
// written while the password is in play.
TEST_F(SessionTest, PasswordNeverShowsInTheLogOrTrace)
{
    QTemporaryDir dir;
    const QString logName = dir.filePath(u"klv.log"_s);
    auto session = newSession();
    session->setLogFile(logName);
    session->setTag(u"T1"_s);
    TraceForm::instance()->clear();
    session->setTraceMode(true);
    ASSERT_TRUE(session->BeginSession(u"127.0.0.1"_s, port(), u"100"_s, u"secret"_s));
    EXPECT_TRUE(session->EndSession());
    session->setTraceMode(false);
    session->setLogFile(QString());

    QFile file(logName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString log = QString::fromUtf8(file.readAll());
    EXPECT_FALSE(log.contains(u"secret"_s));
    EXPECT_TRUE(log.contains(u"[T1] Send("_s));
    // The password field of the logged logon line reads "*"; the line's other fields stay as sent.
    EXPECT_TRUE(log.contains(u"): [LGN|0|*||3.31|"_s));
    EXPECT_TRUE(log.contains(u"[T1] Recv("_s));
    EXPECT_TRUE(log.contains(u"[T1] Connect: Host=127.0.0.1 Port="_s));
    // The number in Send(...) matches the five characters of "END|0".
    EXPECT_TRUE(log.contains(u"[T1] Send(5): [END|0]"_s));
    EXPECT_TRUE(log.contains(u"[T1] Disconnect"_s));

    const QStringList trace = TraceForm::instance()->lines();
    EXPECT_TRUE(trace.contains(u"Trace eingeschaltet"_s));
    EXPECT_TRUE(trace.contains(u">doBeginSession"_s));
    EXPECT_TRUE(trace.contains(u"<doBeginSession OK"_s));
    EXPECT_TRUE(trace.contains(u"<EndSession"_s));
    // Each trace line is checked on its own, so a password hidden in any line fails the test and
    // names that line.
    for (const QString& line : trace)
        EXPECT_FALSE(line.contains(u"secret"_s)) << line.toStdString();
}

TEST_F(SessionTest, AnsiSendsOneBytePerUmlaut)
{
    // The switch is written before the session opens; the test expects it to take effect at logon
    // time, not later.
    librarySettings().setValue(u"Config/UseUnicode"_s, u"0"_s);
    auto session = openSession();
    EXPECT_FALSE(session->Connection()->Unicode());
    ASSERT_TRUE(session->SetMessageContext(u"Bär"_s));
    // Under ANSI, ä goes out as the single byte E4 rather than as the two-byte UTF-8 form.
    EXPECT_EQ(server().receivedRawLines().last(), QByteArray("SET|0|CONTEXT|B\xE4r"));
    EXPECT_EQ(session->GetMessageContext(), u"Bär"_s);

    // Text that ANSI cannot hold is refused, never sent as "?".
    server().clearReceived();
    // A character outside the ANSI set makes the call fail with error 18. The stored context stays
    // "Bär".
    EXPECT_FALSE(session->SetMessageContext(u"\u4E2D"_s));
    EXPECT_TRUE(session->GetLastError().startsWith(Common::GetErrorText(18)));
    EXPECT_EQ(session->GetMessageContext(), u"Bär"_s);
    // Only the getter's SHO reached the server, which shows that the refused SET was never sent.
    EXPECT_EQ(received(), QStringList{u"SHO|0|CONTEXT|0"_s});
}

TEST_F(SessionTest, LibrarySettingsInWindows1252ReadAsWhatTheyAre)
{
    // The library's settings as the Windows program left them: a note with characters that
    // Latin-1 would read as control characters, beside the switch to ANSI.
    const QString file = UserSettings::FileName(u"KLV-API"_s);
    // The folder may not exist yet on a fresh machine, so it is created before the file is
    // written.
    QDir().mkpath(QFileInfo(file).absolutePath());
    {
        // The inner block closes the file before librarySetting reads it.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[Config]\r\nNote=5 \x80 \x84neu\x93 \x96 alt\r\nUseUnicode=0\r\n");
    }
    // The expected string is what the Windows-1252 reading gives for those bytes. Reading them as
    // Latin-1 would give control characters instead.
    EXPECT_EQ(KLVSockComm::librarySetting(u"Note"_s), u"5 \u20ac \u201eneu\u201c \u2013 alt"_s);
    auto session = openSession();
    EXPECT_FALSE(session->Connection()->Unicode());
}

TEST_F(SessionTest, OldClientVersionStaysAnsi)
{
    auto session = newSession();
    // A client version of 3.0 makes the logon ask for ANSI instead of UTF-8.
    session->setClientKLVVersion(u"3.0"_s);
    ASSERT_TRUE(session->BeginSession(u"127.0.0.1"_s, port(), u"100"_s, u"secret"_s));
    EXPECT_EQ(received().last(), u"SET|0|CHARSET|ANSI"_s);
    EXPECT_FALSE(session->Connection()->Unicode());
    // The version only changes while no session is open; this call while connected leaves 3.0 in
    // place.
    session->setClientKLVVersion(u"3.31"_s); // ignored while connected
    EXPECT_EQ(session->ClientKLVVersion(), u"3.0"_s);
}

TEST_F(SessionTest, Utf8SendsTwoBytesPerUmlaut)
{
    auto session = openSession();
    ASSERT_TRUE(session->SetMessageContext(u"Bär \u4E2D"_s));
    // In UTF-8, ä takes two bytes and the CJK character takes three.
    EXPECT_EQ(server().receivedRawLines().last(), QByteArray("SET|0|CONTEXT|B\xC3\xA4r \xE4\xB8\xAD"));
    EXPECT_EQ(session->GetMessageContext(), u"Bär \u4E2D"_s);
}

TEST_F(SessionTest, RefusedCharsetKeepsTheTransportInAnsi)
{
    // The server answers the charset request with NAK, yet the logon still succeeds; only the
    // transport stays in ANSI.
    answerOnce(u"SET|0|CHARSET"_s, [](KlvScriptReply& reply) { reply.sendLine(u"NAK|0|no UTF-8 here|5|"_s); });
    auto session = newSession();
    ASSERT_TRUE(session->BeginSession(u"127.0.0.1"_s, port(), u"100"_s, u"secret"_s));
    EXPECT_FALSE(session->Connection()->Unicode());
}

TEST_F(SessionTest, EveryOptionRoundTrips)
{
    auto s = openSession();
    // Each setter is followed by its getter, which asks the server again, so the value is read
    // back rather than taken from a local copy.
    for (auto mode : {klvDispModeOperating, klvDispModeOutput, klvDispModeUniversal}) {
        EXPECT_TRUE(s->SetDisplayMode(mode));
        EXPECT_EQ(s->GetDisplayMode(), mode);
    }
    // The first SET/SHO pair shows the wire form: SET sends the option's word, and SHO sends the
    // option name followed by 0.
    EXPECT_EQ(received()[0], u"SET|0|DISPLAYMODE|OPERATING"_s);
    EXPECT_EQ(received()[1], u"SHO|0|DISPLAYMODE|0"_s);
    for (auto mode : {klvDecimalPointComma, klvDecimalPointPeriod}) {
        EXPECT_TRUE(s->SetDecimalPoint(mode));
        EXPECT_EQ(s->GetDecimalPoint(), mode);
    }
    for (auto mode : {klvVerwModeRef, klvVerwModeNum, klvVerwModeSW, klvVerwModeExt}) {
        EXPECT_TRUE(s->SetVerwMode(mode));
        EXPECT_EQ(s->GetVerwMode(), mode);
    }
    // The received lines are cleared so that index 0 and index 1 below belong to the first
    // date-mode pair.
    server().clearReceived();
    for (auto mode : {klvDateModeTAV4, klvDateModeSort, klvDateModeTAV}) {
        EXPECT_TRUE(s->SetDateMode(mode));
        EXPECT_EQ(s->GetDateMode(), mode);
    }
    EXPECT_EQ(received()[0], u"SET|0|DATEMODE|TAV4"_s);
    // The getter spells the option name as "DateMode", unlike the setter's "DATEMODE".
    EXPECT_EQ(received()[1], u"SHO|0|DateMode|0"_s);
    for (auto mode : {klvNumModeRaw, klvNumModeExt, klvNumModeTAV}) {
        EXPECT_TRUE(s->SetNumberMode(mode));
        EXPECT_EQ(s->GetNumberMode(), mode);
    }
    for (auto mode : {klvBoolModeNum, klvBoolModeTAV}) {
        EXPECT_TRUE(s->SetBoolMode(mode));
        EXPECT_EQ(s->GetBoolMode(), mode);
    }
    for (auto mode : {klvEnumModeCode, klvEnumModeBriefDesc, klvEnumModeText}) {
        EXPECT_TRUE(s->SetEnumMode(mode));
        EXPECT_EQ(s->GetEnumMode(), mode);
    }
    for (auto mode : {klvUpdateModeBatch, klvUpdateModeStrict, klvUpdateModeErrAbort, klvUpdateModeStandard}) {
        EXPECT_TRUE(s->SetUpdateMode(mode));
        EXPECT_EQ(s->GetUpdateMode(), mode);
    }
    for (auto mode : {klvStoreRowModeDeleteTailModified, klvStoreRowModeDeleteNone, klvStoreRowModeDeleteTail}) {
        EXPECT_TRUE(s->SetStoreRowMode(mode));
        EXPECT_EQ(s->GetStoreRowMode(), mode);
    }
    for (auto mode : {klvLineBreakCRLF, klvLineBreakLF}) {
        EXPECT_TRUE(s->SetLineBreak(mode));
        EXPECT_EQ(s->GetLineBreak(), mode);
    }
    for (auto language : {klvVarLangEnglish, klvVarLangGerman}) {
        EXPECT_TRUE(s->SetVariableLanguage(language));
        EXPECT_EQ(s->GetVariableLanguage(), language);
    }
    for (bool on : {true, false}) {
        EXPECT_TRUE(s->SetFOPMode(on));
        EXPECT_EQ(s->GetFOPMode(), on);
        EXPECT_TRUE(s->SetTrimValues(on));
        EXPECT_EQ(s->IsTrimValues(), on);
        EXPECT_TRUE(s->SetTruncateTextValues(on));
        EXPECT_EQ(s->IsTruncateTextValues(), on);
        EXPECT_TRUE(s->SetAutoround(on));
        EXPECT_EQ(s->IsAutoround(), on);
        EXPECT_TRUE(s->EnableLongLockMessages(on));
        EXPECT_EQ(s->LongLockMessagesEnabled(), on);
        EXPECT_TRUE(s->EnableNotes(on));
        EXPECT_EQ(s->NotesEnabled(), on);
        EXPECT_TRUE(s->EnableTextMessages(on));
        EXPECT_EQ(s->TextMessagesEnabled(), on);
    }
    // The single letter E also changes the derived language code to ENG and the ISO form to en-GB.
    EXPECT_TRUE(s->SetTAVLanguage(u"E"_s));
    EXPECT_EQ(s->GetTAVLanguage(), u"E"_s);
    EXPECT_EQ(s->GetLanguageCode(), u"ENG"_s);
    EXPECT_EQ(s->GetLanguageISO(), u"en-GB"_s);
    EXPECT_TRUE(s->SetSessionOption(u"LANG"_s, u"D"_s));
    EXPECT_EQ(s->GetSessionOption(u"LANG"_s), u"D"_s);
    EXPECT_FALSE(s->IsMaintMode());
}

TEST_F(SessionTest, FreeTextAndLockBehaviourCarryTheirLengths)
{
    auto s = openSession();
    // length starts at -1, so a getter that failed to write it would show up in the first check.
    int length = -1;
    EXPECT_TRUE(s->SetFTMode(klvFTModeText));
    // Text mode without a length sends the length 300. Text-all and extended mode report 0 or no
    // length.
    EXPECT_EQ(lastReceived(), u"SET|0|FTMODE|TEXT:300"_s);
    EXPECT_EQ(s->GetFTMode(length), klvFTModeText);
    EXPECT_EQ(length, 300);
    EXPECT_TRUE(s->SetFTMode(klvFTModeTextAll));
    EXPECT_EQ(s->GetFTMode(length), klvFTModeTextAll);
    EXPECT_EQ(length, 0);
    EXPECT_TRUE(s->SetFTMode(klvFTModeExt));
    EXPECT_EQ(s->GetFTMode(length), klvFTModeExt);

    // The wait time is attached to the word as WAIT:30 and read back through the same
    // out-parameter; NoWait reads back as 0.
    EXPECT_TRUE(s->SetLockBehavior(klvLockBehaviorWait, 30));
    EXPECT_EQ(lastReceived(), u"SET|0|LOCKBEHAVIOR|WAIT:30"_s);
    EXPECT_EQ(s->GetLockBehavior(length), klvLockBehaviorWait);
    EXPECT_EQ(length, 30);
    EXPECT_TRUE(s->SetLockBehavior(klvLockBehaviorNoWait));
    EXPECT_EQ(s->GetLockBehavior(length), klvLockBehaviorNoWait);
    EXPECT_EQ(length, 0);
}

TEST_F(SessionTest, InvalidOptionValuesAreRefusedWithoutSending)
{
    auto s = openSession();
    // Each refusal has its own error text: decimal point 15, date mode 2, the four code modes 3,
    // free text 19 and lock behaviour 30.
    EXPECT_FALSE(s->SetDecimalPoint(KLV_Decimalpoint(2)));
    EXPECT_EQ(s->GetLastError(), Common::GetErrorText(15));
    EXPECT_FALSE(s->SetDateMode(KLV_DateMode(5)));
    EXPECT_EQ(s->GetLastError(), Common::GetErrorText(2));
    EXPECT_FALSE(s->SetVerwMode(KLV_VerwMode(9)));
    EXPECT_FALSE(s->SetNumberMode(KLV_NumMode(9)));
    EXPECT_FALSE(s->SetBoolMode(KLV_BoolMode(9)));
    EXPECT_FALSE(s->SetEnumMode(KLV_EnumMode(9)));
    EXPECT_EQ(s->GetLastError(), Common::GetErrorText(3));
    EXPECT_FALSE(s->SetFTMode(klvFTModeNone));
    EXPECT_EQ(s->GetLastError(), Common::GetErrorText(19));
    EXPECT_FALSE(s->SetLockBehavior(KLV_LockBehavior(3)));
    EXPECT_EQ(s->GetLastError(), Common::GetErrorText(30));
    // None of the refused values reached the server.
    EXPECT_TRUE(received().isEmpty());

    // Values the type does not name fall back to a default word.
    EXPECT_TRUE(s->SetDisplayMode(KLV_DisplayMode(9)));
    EXPECT_EQ(lastReceived(), u"SET|0|DISPLAYMODE|OPERATING"_s);
    EXPECT_TRUE(s->SetLineBreak(KLV_LineBreak(4)));
    EXPECT_EQ(lastReceived(), u"SET|0|LINEBREAK|CRLF"_s);

    // A refusal of the server leaves its error; the getter answers member 0.
    EXPECT_FALSE(s->SetSessionOption(u"DISPLAYMODE"_s, u"BOGUS"_s));
    EXPECT_NE(s->GetLastKLVError()->Number(), 0);
    EXPECT_EQ(s->GetSessionOption(u"NOSUCHOPTION"_s), QString());
    EXPECT_FALSE(s->GetLastError().isEmpty());
}

TEST_F(SessionTest, InformationFlagsDatesAndAllOptions)
{
    auto s = openSession();
    // The version "3.31" comes from the server through SHO KLVVersion, not from the client's own
    // setting.
    EXPECT_EQ(s->GetKLVVersion(), u"3.31"_s);
    EXPECT_EQ(received().last(), u"SHO|0|KLVVersion|0"_s);
    EXPECT_FALSE(s->GetWEXAVersion().isEmpty());
    EXPECT_FALSE(s->GetTAVVersion().isEmpty());
    EXPECT_FALSE(s->GetWEXAVersionNumber().isEmpty());
    EXPECT_EQ(s->GetMandantID(), u"100"_s);
    EXPECT_FALSE(s->GetMandantName().isEmpty());
    EXPECT_FALSE(s->GetMandantDir().isEmpty());
    EXPECT_FALSE(s->GetMandantDirUNC().isEmpty());
    EXPECT_FALSE(s->GetHomeDir().isEmpty());
    EXPECT_FALSE(s->GetHomeDirUNC().isEmpty());
    EXPECT_FALSE(s->GetServerPID().isEmpty());
    EXPECT_FALSE(s->GetGUIDDESrvName().isEmpty());
    EXPECT_FALSE(s->GetNewVersionString().isEmpty());
    EXPECT_FALSE(s->GetDBClientID().isEmpty());
    EXPECT_FALSE(s->GetOperatorCode().isEmpty());
    EXPECT_FALSE(s->GetPasswordRef().isEmpty());

    server().clearReceived();
    EXPECT_FALSE(s->GetDate().isEmpty());
    // The sort form of the date always has eight characters. The mode travels in brackets inside
    // the SHO name, as the next check shows.
    EXPECT_EQ(s->GetDate(int(klvDateModeSort)).size(), 8);
    EXPECT_EQ(received(), (QStringList{u"SHO|0|DATE|0"_s, u"SHO|0|DATE(SORT)|0"_s}));

    EXPECT_FALSE(s->IsFlagSet(5));
    // Setting a flag sends TESTFLAG with the number and 1 or 0, and asking for it sends SHO
    // TESTFLAG with the number. The check on flag 6 shows that flags do not share state.
    EXPECT_TRUE(s->SetFlag(5, true));
    EXPECT_TRUE(s->IsFlagSet(5));
    EXPECT_FALSE(s->IsFlagSet(6));
    EXPECT_TRUE(s->SetFlag(5, false));
    EXPECT_FALSE(s->IsFlagSet(5));
    EXPECT_TRUE(received().contains(u"SET|0|TESTFLAG|5|1"_s));
    EXPECT_TRUE(received().contains(u"SHO|0|TESTFLAG|5|0"_s));

    server().clearReceived();
    const QList<QStringList> all = s->GetAllSessionOptions();
    // An empty option name in SHO asks for every option at once. Each row is a name/value pair,
    // and CHARSET reads UTF-8 because the session opened in Unicode.
    EXPECT_EQ(received(), QStringList{u"SHO|0||0"_s});
    ASSERT_GE(all.size(), 20);
    for (const QStringList& row : all)
        EXPECT_EQ(row.size(), 2);
    EXPECT_TRUE(std::any_of(all.begin(), all.end(),
                            [](const QStringList& row) { return row[0] == u"CHARSET"_s && row[1] == u"UTF-8"_s; }));
}

TEST_F(SessionTest, OneTimePasswordsAreValidOnce)
{
    auto s = openSession();
    // The password comes from the open session and then lets a second object log on as admin
    // exactly once; the repeat with the same value is refused.
    const QString once = s->GetOneTimePWD();
    ASSERT_FALSE(once.isEmpty());
    auto other = newSession();
    EXPECT_TRUE(other->BeginSessionUser(u"127.0.0.1"_s, port(), u"100"_s, u"admin"_s, once))
        << other->GetLastError().toStdString();
    other->EndSession();
    EXPECT_FALSE(other->BeginSessionUser(u"127.0.0.1"_s, port(), u"100"_s, u"admin"_s, once));

    server().clearReceived();
    // SET OTPWUSER names the user. With the second argument true the name goes as OTPWWEBUSER, and
    // an unknown user gives an empty string.
    EXPECT_TRUE(s->GetOneTimePWDUser(u"admin"_s).size() > 0);
    EXPECT_EQ(received().first(), u"SET|0|OTPWUSER|admin"_s);
    EXPECT_EQ(s->GetOneTimePWDUser(u"nobody"_s, true), QString());
    EXPECT_EQ(received().last(), u"SET|0|OTPWWEBUSER|nobody"_s);
}

TEST_F(SessionTest, CloneLogsOnWithAOneTimePasswordAndCopiesTheModes)
{
    auto s = newSession();
    ASSERT_TRUE(s->BeginSessionUser(u"127.0.0.1"_s, port(), u"100"_s, u"admin"_s, u"secret"_s));
    s->setDatasetSize(77);
    ASSERT_TRUE(s->SetDateMode(klvDateModeSort));
    ASSERT_TRUE(s->SetNumberMode(klvNumModeRaw));
    ASSERT_TRUE(s->SetTAVLanguage(u"E"_s));
    server().clearReceived();
    // Clone first asks for a one-time password with SHO ONETIMEPWD and logs on with it. It copies
    // the dataset size 77 and the date, number and TAV language modes.
    QSharedPointer<KLV> copy = s->Clone();
    ASSERT_TRUE(copy) << s->GetLastError().toStdString();
    EXPECT_TRUE(copy->IsConnected());
    EXPECT_EQ(copy->DatasetSize(), 77);
    EXPECT_EQ(copy->GetDateMode(), klvDateModeSort);
    EXPECT_EQ(copy->GetNumberMode(), klvNumModeRaw);
    EXPECT_EQ(copy->GetTAVLanguage(), u"E"_s);
    EXPECT_EQ(received().first(), u"SHO|0|ONETIMEPWD|0"_s);
    // The original password never appears in any line the clone sent.
    EXPECT_FALSE(received().join(u'\n').contains(u"|secret|"_s));

    // A session that was never opened cannot be cloned, so the result is null.
    EXPECT_FALSE(newSession()->Clone());
}

TEST_F(SessionTest, OneTimePasswordsNeverShowInTheLogOrTrace)
{
    QTemporaryDir dir;
    const QString logName = dir.filePath(u"klv.log"_s);
    auto s = newSession();
    ASSERT_TRUE(s->BeginSessionUser(u"127.0.0.1"_s, port(), u"100"_s, u"admin"_s, u"secret"_s));
    s->setLogFile(logName);
    TraceForm::instance()->clear();
    s->setTraceMode(true);
    QSharedPointer<KLV> copy = s->Clone();
    ASSERT_TRUE(copy);
    s->setTraceMode(true); // a new session object switches the trace off
    EXPECT_FALSE(s->GetOneTimePWDUser(u"admin"_s).isEmpty());
    s->setTraceMode(false);
    s->setLogFile(QString());

    // Every one-time password the server sent shows "*" where its value was.
    const QRegularExpression shown(u"D\\|[^|]*\\|ONETIMEPWD\\|([^|\r\n]*)"_s);
    QFile file(logName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString log = QString::fromUtf8(file.readAll());
    int masked = 0;
    for (auto it = shown.globalMatch(log); it.hasNext();) {
        const QString value = it.next().captured(1);
        EXPECT_EQ(value, u"*"_s);
        // Adding the bool counts one for each masked value.
        masked += value == u"*"_s;
    }
    // Two masked values are expected in the log and exactly one in the trace; a mismatch in either
    // count fails the test.
    EXPECT_EQ(masked, 2); // the clone's logon, and the password for another user
    QStringList traced;
    for (const QString& line : TraceForm::instance()->lines()) {
        for (auto it = shown.globalMatch(line); it.hasNext();)
            traced << it.next().captured(1);
    }
    EXPECT_EQ(traced, QStringList{u"*"_s});
}

TEST_F(SessionTest, ReLoginSendsANewLogonAndKeepsTheLastErrorOnRefusal)
{
    auto s = newSession();
    ASSERT_TRUE(s->BeginSessionUser(u"127.0.0.1"_s, port(), u"100"_s, u"admin"_s, u"secret"_s));
    server().clearReceived();
    // The earlier error is cleared so the test can see where the refusal lands.
    s->ClearLastError();
    EXPECT_FALSE(s->ReLogin(u"wrong"_s));
    // ReLogin sends a fresh LGN with the new password and an empty mandant field.
    EXPECT_TRUE(received().first().startsWith(u"LGN|0|wrong||3.31|"_s));
    // The refusal leaves GetLastError empty; its message is found as the result set's current
    // error.
    EXPECT_TRUE(s->GetLastError().isEmpty());
    EXPECT_FALSE(s->resultSet()->GetCurrentError()->Message().isEmpty());
}

TEST_F(SessionTest, AlreadyConnectedSendsNothing)
{
    auto s = openSession();
    // A second BeginSession on an open object fails with error 24 before anything is sent and
    // leaves the connection open.
    EXPECT_FALSE(s->BeginSession(u"127.0.0.1"_s, port(), u"100"_s, u"secret"_s));
    EXPECT_EQ(s->GetLastError(), Common::GetErrorText(24));
    EXPECT_TRUE(s->IsConnected());
    EXPECT_TRUE(received().isEmpty());
}

TEST_F(SessionTest, EndSessionSendsEndAndTheObjectOpensAgain)
{
    auto s = openSession();
    EXPECT_TRUE(s->EndSession());
    EXPECT_FALSE(s->IsConnected());
    // The server reads asynchronously, so the test waits for END|0 to arrive before checking.
    ASSERT_TRUE(server().waitForReceived(1));
    EXPECT_EQ(received(), QStringList{u"END|0"_s});
    EXPECT_TRUE(s->BeginSession(u"127.0.0.1"_s, port(), u"100"_s, u"secret"_s));

    auto never = newSession();
    // EndSession on an object that never connected returns false.
    EXPECT_FALSE(never->EndSession());
    EXPECT_FALSE(never->IsConnected());
}

TEST_F(SessionTest, ReleasedSessionSaysGoodbye)
{
    {
        // Dropping the last shared pointer at the end of this block is enough to make the session
        // send END|0.
        auto s = openSession();
    }
    ASSERT_TRUE(server().waitForReceived(1));
    EXPECT_EQ(received(), QStringList{u"END|0"_s});
}

TEST_F(SessionTest, RefusedConnectionReportsTheSocketError)
{
    // The port is taken before the server stops, so the connect goes to a port that no longer
    // listens.
    const quint16 freePort = port();
    server().stop();
    auto s = newSession();
    EXPECT_FALSE(s->BeginSession(u"127.0.0.1"_s, freePort, u"100"_s, u"secret"_s));
    EXPECT_FALSE(s->GetLastError().isEmpty());
    EXPECT_FALSE(s->IsConnected());
}

TEST_F(SessionTest, MissingGreetingEndsWithConnectionFailed)
{
    // Returning true for the greeting without sending a line swallows it, so the client waits for
    // a greeting that never comes.
    server().setScript([](int, const QString&, bool isGreeting, KlvScriptReply&) { return isGreeting; });
    auto s = newSession();
    // The short timeout ends the wait after 200 ms with error 4.
    s->Connection()->setConnectTimeout(200);
    EXPECT_FALSE(s->BeginSession(u"127.0.0.1"_s, port(), u"100"_s, u"secret"_s));
    EXPECT_EQ(s->GetLastError(), Common::GetErrorText(4));
    EXPECT_FALSE(s->IsConnected());
}

TEST_F(SessionTest, ServerClosingMidAnswerFailsTheCallWithAbortedConnection)
{
    auto s = openSession();
    answerOnce(u"SHO|0|MANDANT"_s, [](KlvScriptReply& reply) {
        reply.sendLine(u"D|0|MANDANT|halb"_s);
        reply.close();
    });
    // A half answer followed by a close yields an empty value and error 5, and the session counts
    // as disconnected.
    EXPECT_EQ(s->GetMandantName(), QString());
    EXPECT_EQ(s->GetLastError(), Common::GetErrorText(5));
    EXPECT_FALSE(s->IsConnected());
    // Every later call fails at once instead of waiting.
    EXPECT_FALSE(s->SetTrimValues(true));
    EXPECT_EQ(s->GetLastError(), Common::GetErrorText(5));
}

TEST_F(SessionTest, LinesSplitAcrossReadsWithEmptyLinesInBetween)
{
    auto s = openSession();
    answerOnce(u"SHO|0|MANDNAME"_s, [](KlvScriptReply& reply) {
        // The answer starts with an empty line and arrives in four pieces split inside words. The
        // pieces must be joined into "D|0|MANDNAME|100" and "ACK|0", and the empty lines skipped.
        reply.sendRaw("\r\nD|0|MAND");
        reply.delay(50);
        reply.sendRaw("NAME|1");
        reply.delay(50);
        reply.sendRaw("00\r\n\r\nAC");
        reply.delay(50);
        reply.sendRaw("K|0\r\n");
    });
    EXPECT_EQ(s->GetMandantID(), u"100"_s);
    EXPECT_TRUE(s->GetLastError().isEmpty());
    // The second call gets the same answer, which shows that nothing from the split reply was left
    // in the buffer.
    EXPECT_EQ(s->GetMandantID(), u"100"_s);
}

TEST_F(SessionTest, GarbageAndUnknownCodesFailTheirRequestAndCloseTheConnection)
{
    auto s = openSession();
    // Even with the rest of the answer there, whose the lines behind it are cannot be told.
    answerOnce(u"SHO|0|MANDNAME"_s, [](KlvScriptReply& reply) {
        // The unknown code comes first, so the valid D and EOD lines behind it are not used.
        reply.sendLine(u"XYZ|0|what"_s);
        reply.sendLine(u"D|0|MANDNAME|999"_s);
        reply.sendLine(u"EOD|0|SHO|1|1"_s);
    });
    EXPECT_EQ(s->GetMandantID(), QString());
    // The error text is error 1 plus the offending line, and ApiErrorCode 1. The connection is
    // closed, so the next call fails at once with error 5.
    EXPECT_EQ(s->GetLastError(), Common::GetErrorText(1) + u"\r\nXYZ|0|what"_s);
    EXPECT_EQ(s->GetLastKLVError()->ApiErrorCode(), 1);
    EXPECT_FALSE(s->IsConnected());
    EXPECT_EQ(s->GetMandantID(), QString());
    EXPECT_EQ(s->GetLastError(), Common::GetErrorText(5));

    s = openSession();
    // A line with no recognisable code is handled like an unknown code.
    answerOnce(u"SHO|0|MANDNAME"_s, [](KlvScriptReply& reply) { reply.sendLine(u"!!garbage!!"_s); });
    EXPECT_EQ(s->GetMandantID(), QString());
    EXPECT_EQ(s->GetLastError(), Common::GetErrorText(1) + u"\r\n!!garbage!!"_s);
    EXPECT_FALSE(s->IsConnected());
    EXPECT_EQ(s->GetMandantID(), QString());
    EXPECT_EQ(s->GetLastError(), Common::GetErrorText(5));
}

TEST_F(SessionTest, OneMegabyteFieldTravelsBothWays)
{
    auto s = openSession();
    QString big;
    big.reserve(1 << 20);
    // The loop appends until the text reaches at least 1,048,576 UTF-16 units. Each piece holds
    // the field separator "|", a backslash, an umlaut and a line break, and all of them must come
    // back unchanged.
    for (int i = 0; big.size() < (1 << 20); ++i)
        big += u"Zeile "_s + QString::number(i) + u" | mit \\ und ä\n"_s;
    ASSERT_TRUE(s->SetMessageContext(big)) << s->GetLastError().toStdString();
    EXPECT_EQ(s->GetMessageContext(), big);
}

TEST_F(SessionTest, ServerEndMidAnswerEndsTheSessionRequest)
{
    auto s = openSession();
    // END|0 arriving in the middle of an answer ends the request, and the data already received is
    // not returned.
    answerOnce(u"SHO|0|MANDNAME"_s, [](KlvScriptReply& reply) {
        reply.sendLine(u"D|0|MANDNAME|100"_s);
        reply.sendLine(u"END|0"_s);
    });
    EXPECT_EQ(s->GetMandantID(), QString());
}

TEST_F(SessionTest, ForeignAnswerIsDiscardedAndNeverReachesTheNextRequest)
{
    auto s = openSession();
    auto query = s->defaultQuery();
    // Dataset size 1 puts 1 into the EXQ line, so the first answer holds one record and the second
    // record needs a GNR.
    query->setDatasetSize(1);
    int gnr = 0;
    // gnr is captured by reference, so only the first GNR|5 gets the foreign lines.
    server().setScript([&gnr](int, const QString& line, bool greeting, KlvScriptReply& reply) {
        if (greeting)
            return false;
        if (line.startsWith(u"EXQ|"_s)) {
            // The BOD line gives this query the transaction id 5.
            reply.sendLine(u"BOD|5||3"_s);
            reply.sendLine(u"D|5|eins"_s);
            reply.sendLine(u"EOD|5|||F"_s);
            return true;
        }
        if (line == u"GNR|5"_s && gnr++ == 0) {
            // The rest of some other transaction's answer turns up first.
            reply.sendLine(u"D|7|fremd"_s);
            reply.sendLine(u"D|7|fremd2"_s);
            reply.sendLine(u"EOD|7|||T"_s);
            return true;
        }
        return false;
    });
    ASSERT_TRUE(s->StartQuery(u"KUNDEN"_s, QString(), QString(), u"nummer"_s));
    EXPECT_EQ(received().last(), u"EXQ|0|KUNDEN|nummer|1|0||||0|0"_s);
    // The first record comes from the EXQ answer itself. The second fetch sends GNR|5 and gets
    // lines for id 7.
    ASSERT_TRUE(s->GetNextRecord());
    EXPECT_EQ(s->GetField(1), u"eins"_s);
    EXPECT_FALSE(s->GetNextRecord());
    // A failed fetch is no end of the data: the wrong transaction id is the last error.
    EXPECT_EQ(query->resultSet()->GetCurrentError()->Message(), Common::GetErrorText(12));
    EXPECT_EQ(s->GetLastError(), query->GetLastError());
    EXPECT_FALSE(s->GetLastError().isEmpty());
    // Nor is anything behind it trusted: the next command finds the connection closed.
    EXPECT_EQ(s->GetMandantID(), QString());
    EXPECT_EQ(s->GetLastKLVError()->ApiErrorCode(), 5);
}

// Starting a second transaction while one runs, and aborting when none runs, both fail with an
// error text.
TEST_F(SessionTest, TransactionsAndTheirRefusals)
{
    auto s = openSession();
    EXPECT_TRUE(s->StartTransaction());
    EXPECT_FALSE(s->StartTransaction());
    EXPECT_FALSE(s->GetLastError().isEmpty());
    EXPECT_TRUE(s->CommitTransaction());
    EXPECT_TRUE(s->StartTransaction());
    EXPECT_TRUE(s->AbortTransaction());
    EXPECT_FALSE(s->AbortTransaction());
    // Only the first four lines are compared: the refused START is still sent, so the server is
    // the one that refuses.
    EXPECT_EQ(received().mid(0, 4), (QStringList{u"TA|0|START"_s, u"TA|0|START"_s, u"TA|0|COMMIT"_s, u"TA|0|START"_s}));
}

TEST_F(SessionTest, LockLinesCarryTheirWords)
{
    auto s = openSession();
    EXPECT_TRUE(s->SetAppLock(klvAppLockBackup));
    // An app lock without further arguments goes out as EXCLUSIVE with WAIT, and a release sends
    // UNLOCK with an empty last field.
    EXPECT_EQ(lastReceived(), u"LCK|0|APP|BACKUP|EXCLUSIVE|WAIT"_s);
    EXPECT_TRUE(s->ReleaseAppLock(klvAppLockBackup));
    EXPECT_EQ(lastReceived(), u"LCK|0|APP|BACKUP|UNLOCK|"_s);
    EXPECT_TRUE(s->SetStringLock(u"x"_s, klvLockModeModify, int(klvLockBehaviorWait), 10));
    EXPECT_EQ(lastReceived(), u"LCK|0|STRING|x|MODIFY|WAIT:10"_s);
    EXPECT_TRUE(s->ReleaseStringLock(u"x"_s));
    EXPECT_EQ(lastReceived(), u"LCK|0|STRING|x|UNLOCK|"_s);
    EXPECT_FALSE(s->SetAppLock(KLV_AppLock(7)));
    // The unnamed lock number is still sent, with an empty name. The false result and the error
    // come from the server's refusal.
    EXPECT_EQ(lastReceived(), u"LCK|0|APP||EXCLUSIVE|WAIT"_s);
    EXPECT_FALSE(s->GetLastError().isEmpty());
}

TEST_F(SessionTest, SecondSessionIsRefusedOrWaitsForTheLock)
{
    auto first = openSession();
    auto second = openSession();
    ASSERT_TRUE(first->SetStringLock(u"Auftrag 4711"_s));
    // With NoWait, the lock held by the first session is refused at once.
    EXPECT_FALSE(second->SetStringLock(u"Auftrag 4711"_s, klvLockModeExclusive, int(klvLockBehaviorNoWait)));
    EXPECT_FALSE(second->GetLastError().isEmpty());

    // While the second session waits for the lock, the first one still talks to its server
    // over its own connection and releases it.
    bool released = false;
    // After the clear, the first received line is the second session's LCK, so the release starts
    // only once the infinite wait is under way.
    server().clearReceived();
    // released is captured by reference and set inside the event loop that the second session's
    // wait spins.
    whenReceived(1, [&] { released = first->ReleaseStringLock(u"Auftrag 4711"_s); });
    EXPECT_TRUE(second->SetStringLock(u"Auftrag 4711"_s, klvLockModeExclusive, int(klvLockBehaviorWaitInfinite)))
        << second->GetLastError().toStdString();
    EXPECT_TRUE(released);
    EXPECT_TRUE(second->ReleaseStringLock(u"Auftrag 4711"_s));
}

TEST_F(SessionTest, BreakReachesTheServerDuringASlowAnswer)
{
    auto s = openSession();
    // Break is called once the XSH line has arrived, while ExecuteShell still waits for its
    // answer.
    whenReceived(1, [&] { s->Break(); });
    EXPECT_EQ(s->ExecuteShell(u"sleep 20000"_s), -1);
    // The interrupted command returns -1 with ApiErrorCode 32. BRQ|0 follows the XSH line on the
    // same connection.
    EXPECT_EQ(s->GetLastKLVError()->ApiErrorCode(), 32);
    ASSERT_TRUE(server().waitForReceived(2));
    const QStringList lines = received();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], u"XSH|0|sleep 20000|0|0"_s);
    EXPECT_EQ(lines[1], u"BRQ|0"_s);
    EXPECT_TRUE(s->IsConnected());
    // After the break the connection still works, and the shell's exit number 3 is returned.
    EXPECT_EQ(s->ExecuteShell(u"exit 3"_s), 3);
}

TEST_F(SessionTest, ShellCommandAnswersItsNumber)
{
    auto s = openSession();
    // The true argument puts 1 into the fourth XSH field, and the exit number 42 is returned.
    EXPECT_EQ(s->ExecuteShell(u"exit 42"_s, true), 42);
    EXPECT_EQ(lastReceived(), u"XSH|0|exit 42|1|0"_s);
    answerOnce(u"XSH|"_s, [](KlvScriptReply& reply) { reply.sendLine(u"ACK|0"_s); });
    // An ACK with no data line gives no number, so the result is -1.
    EXPECT_EQ(s->ExecuteShell(u"exit 1"_s), -1);
}

TEST_F(SessionTest, BatchWithOneRefusalReportsNotAllCommandsSucceeded)
{
    auto s = openSession();
    KLVResultSet* rs = s->resultSet();
    // Each line is sent at once with the true flag; FinishBatchCommands then reads all three
    // answers.
    rs->SendCommandLineBatch(u"SET|0|TRIMVALUES|1"_s, true);
    rs->SendCommandLineBatch(u"SET|0|DISPLAYMODE|BOGUS"_s, true);
    rs->SendCommandLineBatch(u"SET|0|AUTOROUND|1"_s, true);
    // One refusal among three makes the whole batch fail with error 27, yet the lines after it
    // still took effect, as IsAutoround shows.
    EXPECT_FALSE(rs->FinishBatchCommands(u"0"_s));
    EXPECT_EQ(rs->GetCurrentError()->Message(), Common::GetErrorText(27));
    EXPECT_EQ(received(), (QStringList{u"SET|0|TRIMVALUES|1"_s, u"SET|0|DISPLAYMODE|BOGUS"_s, u"SET|0|AUTOROUND|1"_s}));
    EXPECT_TRUE(s->IsAutoround());

    rs->SendCommandLineBatch(u"SET|0|TRIMVALUES|0"_s, true);
    rs->SendCommandLineBatch(u"SET|0|AUTOROUND|0"_s, true);
    EXPECT_TRUE(rs->FinishBatchCommands(u"0"_s));
    EXPECT_FALSE(s->IsAutoround());
}

TEST_F(SessionTest, ServerMessagesGoToCollectorsOrEvents)
{
    auto s = openSession();
    QStringList events;
    QObject::connect(s.data(), &KLV::ErrorMessage, [&](QString& m) { events << u"error:"_s + m; });
    QObject::connect(s.data(), &KLV::StatusMessage, [&](QString& m) { events << u"status:"_s + m; });
    QObject::connect(s.data(), &KLV::TextMessage, [&](QString& m) { events << u"text:"_s + m; });
    QObject::connect(s.data(), &KLV::MessageReceived,
                     [&](QSharedPointer<KLVMessage>& m) { events << u"received:"_s + m->Text(); });
    // E lines emit ErrorMessage, and S lines emit StatusMessage or TextMessage depending on the
    // INFO or TEXT in their fourth field. Each is followed by MessageReceived with the same text.
    const auto script = [](KlvScriptReply& reply) {
        reply.sendLine(u"E|0|Fehler|ERR|11|0|"_s);
        reply.sendLine(u"S|0|Stand|INFO|12"_s);
        reply.sendLine(u"S|0|Notiz|TEXT|0"_s);
        reply.sendLine(u"ACK|0"_s);
    };
    answerOnce(u"TA|0|START"_s, script);
    EXPECT_TRUE(s->StartTransaction());
    EXPECT_EQ(events, (QStringList{u"error:Fehler"_s, u"received:Fehler"_s, u"status:Stand"_s, u"received:Stand"_s,
                                   u"text:Notiz"_s, u"received:Notiz"_s}));

    events.clear();
    auto errors = QSharedPointer<KLVMessageCollector>::create();
    s->setErrorMessageCollector(errors);
    // setProperty returning true shows that TextMessageCollector is a declared property. The same
    // collector now gathers both error and text messages.
    EXPECT_TRUE(s->setProperty("TextMessageCollector", QVariant::fromValue(errors)));
    answerOnce(u"TA|0|COMMIT"_s, script);
    EXPECT_TRUE(s->CommitTransaction());
    // Messages with a collector emit no events at all; only the status message still does.
    EXPECT_EQ(events, (QStringList{u"status:Stand"_s, u"received:Stand"_s}));
    EXPECT_EQ(errors->GetAllMessagesText(u","_s), u"Fehler,Notiz"_s);
}

TEST_F(SessionTest, ShortcutsWorkOnTheDefaultQueryAndShareItsLastError)
{
    auto s = openSession();
    QStringList events;
    QObject::connect(s.data(), &KLV::ErrorMessage, [&](QString& m) { events << m; });
    server().setScript([](int, const QString& line, bool greeting, KlvScriptReply& reply) {
        if (greeting)
            return false;
        // The script answers table names with one record. It answers field and key names with an E
        // line followed by NAK, and a query with one record in transaction 3.
        if (line.startsWith(u"GTN|"_s)) {
            reply.sendLine(u"D|0|KUNDEN|Kunden"_s);
            reply.sendLine(u"EOD|0|||T"_s);
            return true;
        }
        if (line.startsWith(u"GFN|"_s) || line.startsWith(u"GKN|"_s)) {
            reply.sendLine(u"E|0|Tabelle fehlt|ERR|4|0|"_s);
            reply.sendLine(u"NAK|0|Tabelle unbekannt|4|"_s);
            return true;
        }
        if (line.startsWith(u"EXQ|"_s)) {
            reply.sendLine(u"D|3|(1,2,3)|Meier"_s);
            reply.sendLine(u"EOD|3|||T"_s);
            return true;
        }
        return false;
    });
    EXPECT_TRUE(s->GetTableNames());
    // GetTableNames goes through the default query, so GetNextRecord and GetField read its result.
    EXPECT_EQ(lastReceived(), u"GTN|0||50|0"_s);
    EXPECT_TRUE(s->GetNextRecord());
    EXPECT_EQ(s->GetField(2), u"Kunden"_s);

    EXPECT_FALSE(s->GetFieldNames(u"NIX"_s));
    EXPECT_EQ(lastReceived(), u"GFN|0|NIX||50|QUERY|0"_s);
    // The last error is the NAK's text. The E line's text goes to the ErrorMessage event and into
    // the one entry of ErrorMessages.
    EXPECT_EQ(s->GetLastError(), u"Tabelle unbekannt"_s);
    // The session hands out the default query's error object itself, not a copy.
    EXPECT_EQ(s->GetLastKLVError(), s->defaultQuery()->GetLastKLVError());
    EXPECT_EQ(s->GetLastKLVError()->ErrorMessages().size(), 1);
    EXPECT_EQ(events, QStringList{u"Tabelle fehlt"_s});
    EXPECT_FALSE(s->GetKeyNames(u"NIX"_s));
    EXPECT_EQ(lastReceived(), u"GKN|0|NIX||50|0"_s);

    EXPECT_TRUE(s->StartQuery(u"KUNDEN"_s, u"name=M*"_s, u"nummer"_s, u"id,name"_s, 10));
    const QString withMaxRec = lastReceived();
    EXPECT_TRUE(s->StartQuery(u"KUNDEN"_s, u"name=M*"_s, u"nummer"_s, u"id,name"_s));
    EXPECT_EQ(lastReceived(), withMaxRec);
    // The maxRec argument 10 does not change the line. The sort order is placed before the filter
    // as @sort=nummer, and 50 is sent in the same field either way.
    EXPECT_EQ(withMaxRec, u"EXQ|0|KUNDEN,@sort=nummer;name=M*|id,name|50|0||||0|0"_s);

    EXPECT_TRUE(s->GetRecordByRef(u"KUNDEN"_s, u"(1,2,3)"_s, u"id,name"_s));
    // A reference lookup becomes a query on id with @ablageart=beides.
    EXPECT_EQ(lastReceived(), u"EXQ|0|KUNDEN,@ablageart=beides;id=(1,2,3)|id,name|50|0||||0|0"_s);
    EXPECT_EQ(s->GetField(2), u"Meier"_s);
    server().clearReceived();
    // The all-zero reference is refused with error 7 before anything is sent.
    EXPECT_FALSE(s->GetRecordByRef(u"KUNDEN"_s, u"(0,0,0)"_s, u"id"_s));
    EXPECT_EQ(s->GetLastError(), Common::GetErrorText(7));
    EXPECT_TRUE(received().isEmpty());
    // Reading a field keeps the query's last error, and the session takes it over.
    s->ClearLastError();
    // Reading a field puts the query's error 7 back into the session's last error, even after
    // ClearLastError.
    EXPECT_EQ(s->GetField(1), u"(1,2,3)"_s);
    EXPECT_EQ(s->GetLastError(), Common::GetErrorText(7));
}

TEST_F(SessionTest, EachConnectionServesItsOwnRequestsWhileAnotherWaits)
{
    auto slow = openSession();
    auto quick = openSession();
    // The slow answer only ends with the break, which comes after the quick session's answer.
    QString answeredMeanwhile;
    // This fires once the slow XSH has arrived. The quick session's request and answer complete
    // before the break ends the slow one.
    whenReceived(1, [&] {
        answeredMeanwhile = quick->GetMandantID();
        slow->Break();
    });
    EXPECT_EQ(slow->ExecuteShell(u"sleep 20000"_s), -1);
    EXPECT_EQ(answeredMeanwhile, u"100"_s);
    ASSERT_TRUE(server().waitForReceived(3));
    // The server's record of lines shows the quick SHO between the slow XSH and its BRQ.
    EXPECT_EQ(received(), (QStringList{u"XSH|0|sleep 20000|0|0"_s, u"SHO|0|MANDNAME|0"_s, u"BRQ|0"_s}));
}

TEST_F(SessionTest, SessionProperties)
{
    auto s = newSession();
    // Zero and negative sizes are stored as 1, and a new query takes over the session's size.
    s->setDatasetSize(0);
    EXPECT_EQ(s->DatasetSize(), 1);
    s->setDatasetSize(-5);
    EXPECT_EQ(s->DatasetSize(), 1);
    EXPECT_EQ(s->CreateQuery()->DatasetSize(), 1);
    const QString host = QHostInfo::localHostName();
    // The first name gives "-", while the other two give the local host name.
    EXPECT_EQ(s->ClientStationName(u"12345678901234#abcde"_s), u"-"_s);
    EXPECT_EQ(s->ClientStationName(u"12345678901234#"_s), host);
    EXPECT_EQ(s->ClientStationName(u"secret"_s), host);
}

TEST(SessionTrace, TraceOnlyWithTheVariableExactlyOne)
{
    // The window is installed before any session object exists, so a session that switches tracing
    // on can show it.
    KLVTraceWindow::Install();
    // Only the exact value "1" turns tracing on; "true" leaves it off.
    qputenv("KLVAPITRACE", "true");
    KLV off;
    EXPECT_FALSE(off.TraceMode());
    qputenv("KLVAPITRACE", "1");
    KLV on;
    EXPECT_TRUE(on.TraceMode());
    EXPECT_TRUE(TraceForm::instance()->isVisible());
    on.setTraceMode(false);
    // Switching the trace off on one object also reads as off on the other.
    EXPECT_FALSE(off.TraceMode()); // library-wide
    EXPECT_FALSE(TraceForm::instance()->isVisible());
    // The variable is removed so later tests start without tracing.
    qunsetenv("KLVAPITRACE");
}

TEST_F(SessionTest, RequestFromAnEventHandlerQueuesBehindTheRunningOne)
{
    auto s = openSession();
    QString fromHandler;
    // The handler starts a new request while StartTransaction is still waiting for its answer.
    QObject::connect(s.data(), &KLV::StatusMessage, [&](QString&) { fromHandler = s->GetMandantID(); });
    // The status line comes first and the default answer only after 50 ms, so the handler runs
    // while the transaction's reply is still open.
    answerOnce(u"TA|0|START"_s, [](KlvScriptReply& reply) {
        reply.sendLine(u"S|0|Transaktion läuft|INFO|1"_s);
        reply.delay(50);
        reply.defaultAnswer();
    });
    EXPECT_TRUE(s->StartTransaction());
    EXPECT_EQ(fromHandler, u"100"_s);
    // The SHO from the handler reaches the server after TA START, and its answer "100" still comes
    // back to the handler.
    EXPECT_EQ(received(), (QStringList{u"TA|0|START"_s, u"SHO|0|MANDNAME|0"_s}));
    EXPECT_TRUE(s->CommitTransaction());
}

TEST_F(SessionTest, SendOnlyAndReadOnlyRequests)
{
    auto s = openSession();
    KLVResultSet* rs = s->resultSet();
    // The true flag sends the line without reading its answer; ReceiveAnswer below collects it.
    EXPECT_TRUE(rs->SendCommandLine(u"XSH|0|exit 5|0|0"_s, u"0"_s, true));
    // The answer arrives before anyone reads it: it is the read-only request's, no stray data.
    KLVWait arrived;
    // The wait wakes on the connection's activity signal and checks for received bytes, for at
    // most 10000 ms.
    arrived.wakeOn(s->Connection(), &KLVSockComm::activity);
    ASSERT_TRUE(arrived.until([&s] { return s->Connection()->bytesReceived() > 0; }, 10000));
    // Processing events lets the session handle the arrived bytes first. It stays connected, so
    // they were not treated as stray data.
    QCoreApplication::processEvents();
    EXPECT_TRUE(s->IsConnected());
    ASSERT_TRUE(rs->ReceiveAnswer(u"0"_s));
    // The answer's first record holds the exit number 5 in field 1.
    ASSERT_TRUE(rs->SetCurrRecord(1, true));
    EXPECT_EQ(rs->GetFieldVal(1), u"5"_s);
    EXPECT_EQ(received(), QStringList{u"XSH|0|exit 5|0|0"_s});
}

TEST_F(SessionTest, AQueryKeepsItsSessionAliveButTheSessionsDefaultQueryDoesNot)
{
    // The query and a weak pointer outlive the block; only the weak pointer can show when the
    // session is gone.
    QSharedPointer<KLVQuery> query;
    QWeakPointer<KLV> weak;
    {
        auto s = openSession();
        weak = s;
        query = s->CreateQuery();
    }
    // The caller dropped its session and goes on with the query.
    ASSERT_FALSE(weak.isNull());
    // The session is still usable through the query after the caller's last pointer went away.
    EXPECT_TRUE(query->GetTableNames()) << query->GetLastError().toStdString();
    EXPECT_EQ(query->Session(), weak.toStrongRef());
    // With the last query the session goes, though it holds a default query of its own.
    query.reset();
    EXPECT_TRUE(weak.isNull());
}
