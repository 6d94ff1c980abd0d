/*
 * Implements the KLV session object over a line-based socket: it connects, checks the server's
 * greeting, logs in (sending the mandant first by CHM when the greeting carries VERSION),
 * negotiates the character set, and then turns each option, lock, transaction or shell call into
 * one protocol line built by KLVCmdBuilder. Every such line goes through KLVResultSet, which sends
 * it on the KLVSockComm connection, holds the answer records read with SetCurrRecord and
 * GetFieldVal, and keeps the error that takeCurrentError adopts. ReadSessionValue,
 * WriteSessionValue and the transaction, lock and shell calls first replace m_lastError with a
 * fresh object, so GetLastError reports only their own outcome. Messages the result set receives
 * pass through routeMessage to the collectors or to this object's signals, and Clone opens a
 * second connected session carrying the same modes.
 */
#include "KLV.h"
#include "Common.h"
#include "KLVCmdBuilder.h"
#include "KLVCmdParser.h"
#include "KLVDispatch.h"
#include "KLVRequest.h"
#include "KLVResultSet.h"
#include "KLVSockComm.h"

using namespace Qt::StringLiterals;

namespace {

// Serves both as the client version a new session starts with and as the answer of MaxKLVVersion;
// setClientKLVVersion can change the first only while no socket is connected.
const QString kMaxKLVVersion = u"3.31"_s;

// Writes ">Name" on entry and "<Name" on exit, or "<Name OK" / "<Name gescheitert" when the
// outcome is given.
class SessionTrace
{
public:
    explicit SessionTrace(const QString& name) : m_name(name) { Common::WriteTrace(u'>' + m_name); }
    ~SessionTrace()
    {
        // m_done is set by result(), so a scope that reported its outcome does not also write the
        // plain exit line: each scope writes exactly one exit marker.
        if (!m_done)
            Common::WriteTrace(u'<' + m_name);
    }
    // Returns its argument unchanged, so a caller can write return trace.result(ok) and trace the
    // outcome on the same line that leaves the function.
    bool result(bool ok)
    {
        m_done = true;
        Common::WriteTrace(u'<' + m_name + (ok ? u" OK"_s : u" gescheitert"_s));
        return ok;
    }

private:
    QString m_name;
    bool m_done = false;
};

} // namespace

// m_lastError starts as a created object, so GetLastError can dereference it before any command
// has run.
KLV::KLV(QObject* parent) : QObject(parent), m_lastError(QSharedPointer<KLVError>::create())
{
    // Tracing starts off; only the environment variable KLVAPITRACE holding exactly "1" switches
    // it on at construction.
    Common::SetTraceFlag(false);
    if (qEnvironmentVariable("KLVAPITRACE") == u"1"_s)
        setTraceMode(true);
    Common::InitMessageLanguage();
    // The dataset size starts at 50; Clone copies whatever value this session holds into the copy.
    m_datasetSize = 50;
    m_clientKLVVersion = kMaxKLVVersion;
    m_appName.clear();

    // The connection carries its own request queue: sessions never share one.
    m_connection = new KLVSockComm(this);
    // The result set is given the connection before any command can run, because every
    // ProcessCommand call in this file sends through it.
    m_resultSet = new KLVResultSet(this);
    m_resultSet->SetConnection(m_connection);
    // Everything the result set reports as a message reaches routeMessage, which decides between
    // the collectors and the signals.
    connect(m_resultSet, &KLVResultSet::MessageReceived, this, &KLV::routeMessage);

    makeDefaultQuery();
    ClearLastError();
}

// The connection and the result set are QObject children and go with this object; the builder is a
// plain pointer and must be deleted here.
KLV::~KLV()
{
    // The END line goes out with TID "0" and without waiting for an answer, and only while the
    // socket is still connected.
    if (m_connection && m_connection->SocketIsConnected())
        m_connection->SendLineNoWait(builder().buildEND(u"0"_s));
    m_defaultQuery.reset();
    delete m_builder;
}

// The builder is created on first use and owned by this object; the destructor may create it just
// to build END before deleting it.
KLVCmdBuilder& KLV::builder()
{
    if (!m_builder)
        m_builder = new KLVCmdBuilder;
    return *m_builder;
}

// ---------------------------------------------------------------------------------------------
// Errors and messages

QString KLV::GetLastError() const
{
    return m_lastError->Message();
}

// Replaces the error object instead of clearing it, so an error already handed out (as Clone takes
// from its copy) keeps its contents.
void KLV::ClearLastError()
{
    m_lastError = QSharedPointer<KLVError>::create();
}

// Starting from a fresh object means no number, text or code of an earlier error survives into the
// new one.
void KLV::SetApiError(const QString& message, int number, const QString& context)
{
    ClearLastError();
    m_lastError->SetError(number, message, context);
}

// Text comes from Common::GetErrorText for the code, the error number is 0, and the context is the
// result set's current one; the code itself is stored separately afterwards.
void KLV::setApiErrorCode(int code)
{
    SetApiError(Common::GetErrorText(code), 0, m_resultSet->Context());
    m_lastError->setApiErrorCode(code);
}

// Both the text and the code come from the connection, so this reports transport failures such as
// a refused connect.
void KLV::takeConnectionError()
{
    SetApiError(m_connection->getErrText(), 0, m_resultSet->Context());
    m_lastError->setApiErrorCode(m_connection->errorCode());
}

// Shares the result set's error object rather than copying it, so the server's own answer becomes
// the session's last error.
void KLV::takeCurrentError()
{
    m_lastError = m_resultSet->GetCurrentError();
}

void KLV::routeMessage(const QSharedPointer<KLVMessage>& message)
{
    // A message a collector takes is consumed: it raises none of the signals below.
    if (m_collectors.collect(message))
        return;
    QString text = message->Text();
    // Error and status messages get their own signals; every other type goes out as TextMessage,
    // and every uncollected message is emitted again as MessageReceived.
    switch (message->MsgType()) {
    case messageTypeError:
        Q_EMIT ErrorMessage(text);
        break;
    case messageTypeStatus:
        Q_EMIT StatusMessage(text);
        break;
    default:
        Q_EMIT TextMessage(text);
    }
    QSharedPointer<KLVMessage> argument = message;
    Q_EMIT MessageReceived(argument);
}

// ---------------------------------------------------------------------------------------------
// Properties

bool KLV::TraceMode() const
{
    return Common::TraceFlag();
}

// The trace sink, when one exists, follows the flag; the switch-on line is written only when
// tracing is turned on.
void KLV::setTraceMode(bool on)
{
    Common::SetTraceFlag(on);
    if (Common::TraceSink* sink = Common::GetTraceSink())
        sink->setShown(on);
    if (on)
        Common::WriteTrace(u"Trace eingeschaltet"_s);
}

QString KLV::LogFile() const
{
    return m_connection->GetLogFile();
}

void KLV::setLogFile(const QString& name)
{
    m_connection->SetLogFile(name);
}

// The version is sent in the LGN line and decides the charset, so a change while connected is
// ignored without an error.
void KLV::setClientKLVVersion(const QString& version)
{
    if (!IsConnected())
        m_clientKLVVersion = version;
}

QString KLV::MaxKLVVersion() const
{
    return kMaxKLVVersion;
}

// Joins the three numbers with dots, e.g. major 3, minor 1, revision 7 gives "3.1.7".
QString KLV::ProgVersion() const
{
    return QString::number(Common::VersionMajor()) + u'.' + QString::number(Common::VersionMinor()) + u'.' +
           QString::number(Common::VersionRevision());
}

int KLV::RequestTimeout() const
{
    return m_connection->requestTimeout();
}

void KLV::setRequestTimeout(int ms)
{
    m_connection->setRequestTimeout(ms);
}

int KLV::MaxLineLength() const
{
    return int(m_connection->maxLineLength());
}

void KLV::setMaxLineLength(int bytes)
{
    m_connection->setMaxLineLength(bytes);
}

void KLV::setTag(const QString& tag)
{
    m_tag = tag;
    m_connection->SetTag(tag);
}

// ---------------------------------------------------------------------------------------------
// Opening and ending

bool KLV::BeginSession(const QString& Host, int Port, const QString& Mandant, const QString& Password)
{
    return doBeginSession(Host, Port, Mandant, QString(), Password);
}

bool KLV::BeginSessionUser(const QString& Host, int Port, const QString& Mandant, const QString& UserName,
                           const QString& Password)
{
    return doBeginSession(Host, Port, Mandant, UserName, Password);
}

// Shared by both BeginSession forms; an empty user name is passed through to the LGN line
// unchanged.
bool KLV::doBeginSession(const QString& host, int port, const QString& mandant, const QString& userName,
                         const QString& password)
{
    // Every return goes through trace.result, so the exit trace line always carries OK or the
    // failure suffix.
    SessionTrace trace(u"doBeginSession"_s);
    ClearLastError();
    m_tid = u"0"_s;
    // An already connected session is refused with code 24 and its connection is left as it is.
    if (IsConnected()) {
        setApiErrorCode(24);
        return trace.result(false);
    }
    if (!m_connection->Connect(host, port)) {
        takeConnectionError();
        return trace.result(false);
    }

    bool timedOut = false;
    // GetLine waits at most the connect timeout and sets timedOut when it gave up, which the error
    // choice below needs.
    const QString greeting = m_connection->GetLine(m_connection->connectTimeout(), &timedOut);
    QStringList fields;
    KLVCmdParser::GetFieldsArray(greeting, fields, true, KLVResultSet::MaxAnswerFields);
    // The greeting is accepted only with at least five fields, the first "S" and the fifth "2797";
    // e.g. "S", a, b, "VERSION", "2797" is accepted and leads to the CHM step.
    const bool isGreeting = fields.size() >= 5 && fields[0] == u"S"_s && fields[4] == u"2797"_s;
    if (!isGreeting) {
        // Timed out gives code 4, an empty line on a closed socket gives code 5, anything else
        // gives code 1 with the received greeting appended; all three disconnect.
        if (timedOut)
            setApiErrorCode(4);
        else if (greeting.isEmpty() && !m_connection->SocketIsConnected())
            setApiErrorCode(5);
        else {
            SetApiError(Common::GetErrorText(1) + u"\r\n"_s + greeting, 0, m_resultSet->Context());
            m_lastError->setApiErrorCode(1);
        }
        m_connection->Disconnect();
        return trace.result(false);
    }

    QString logonMandant = mandant;
    // When the fourth greeting field is VERSION, the mandant goes in a CHM command first and the
    // LGN line then carries an empty mandant.
    if (fields[3] == u"VERSION"_s) {
        if (!m_resultSet->ProcessCommand(u"0"_s, builder().buildCHM(u"0"_s, mandant), QString(), true)) {
            // A refusal has no transport error: then the server's own answer tells why.
            if (!m_connection->getErrText().isEmpty())
                takeConnectionError();
            else
                takeCurrentError();
            m_connection->Disconnect();
            return trace.result(false);
        }
        logonMandant.clear();
    }

    // A failed login takes the result set's error, because the server answered and the transport
    // worked.
    if (!Login(logonMandant, userName, password)) {
        takeCurrentError();
        m_connection->Disconnect();
        return trace.result(false);
    }
    // The connection parameters are stored only after a full success; Clone reuses them to open
    // its copy.
    m_host = host;
    m_port = port;
    m_mandant = mandant;
    m_userName = userName;
    m_password = password;
    return trace.result(true);
}

// A password longer than 15 characters with '#' at index 14 gives "-" as station name; otherwise
// the local host name is used.
QString KLV::ClientStationName(const QString& password) const
{
    if (password.size() > 15 && password.at(14) == u'#')
        return u"-"_s;
    const QString host = m_connection->LocalHostName();
    const int sessionId = Common::GetTerminalSessionId();
    // A negative terminal session id leaves the bare host name, e.g. "PC1"; session id 2 gives
    // "PC1:2".
    return sessionId < 0 ? host : host + u':' + QString::number(sessionId);
}

bool KLV::Login(const QString& mandant, const QString& userName, const QString& password)
{
    const QString hostName = m_connection->LocalHostName();
    const QString ipAddress = m_connection->LocalIPAddr();
    const QString station = ClientStationName(password);
    const QString line = builder().buildLGN(u"0"_s, password, mandant, m_clientKLVVersion, hostName, m_appName, station,
                                            ipAddress, userName);
    // The trace and the protocol log never show the password.
    const QString masked = builder().buildLGN(u"0"_s, u"*"_s, mandant, m_clientKLVVersion, hostName, m_appName, station,
                                              ipAddress, userName);
    // The masked line is passed as the display form, while the real line is what goes to the
    // server.
    if (!m_resultSet->ProcessCommand(u"0"_s, line, masked, true))
        return false;

    // UseUnicode defaults to "1"; the version test is a plain string comparison, so "3.31" passes
    // against "3.1" but "3.09" does not.
    const QString useUnicode = KLVSockComm::librarySetting(u"UseUnicode"_s, u"1"_s);
    if (useUnicode != u"0"_s && m_clientKLVVersion.compare(u"3.1"_s) >= 0) {
        // Only a server that accepted UTF-8 sends it: until then the lines stay ANSI.
        if (WriteSessionValue(u"CHARSET"_s, u"UTF-8"_s))
            m_connection->setUnicode(true);
    } else {
        // The ANSI request's outcome is ignored: Login still reports success once LGN was
        // accepted.
        WriteSessionValue(u"CHARSET"_s, u"ANSI"_s);
    }
    return true;
}

// Sends LGN with empty mandant and user name; the new password is stored for Clone, which uses it
// for client versions below 3.11.
bool KLV::ReLogin(const QString& Passwort)
{
    SessionTrace trace(u"ReLogin"_s);
    const bool ok = Login(QString(), QString(), Passwort);
    m_password = Passwort;
    return ok;
}

// Disconnects even when the END line could not be sent; the return value reports only the send.
bool KLV::EndSession()
{
    SessionTrace trace(u"EndSession"_s);
    const bool sent = m_connection->SendLine(builder().buildEND(m_tid));
    m_connection->Disconnect();
    return sent;
}

bool KLV::IsConnected() const
{
    return m_connection->SocketIsConnected();
}

// The copy is a separate object with its own connection, so commands on it do not share this
// session's request queue.
QSharedPointer<KLV> KLV::Clone()
{
    auto copy = QSharedPointer<KLV>::create();
    copy->setClientKLVVersion(m_clientKLVVersion);
    copy->setAppName(m_appName);
    copy->setDatasetSize(m_datasetSize);
    // Without a connection no copy is returned, and this session's error is left as it was.
    if (!IsConnected())
        return {};

    // Client versions from "3.11" on (string comparison) log the copy in with a one-time password
    // read from the server instead of the stored one.
    const QString password = m_clientKLVVersion.compare(u"3.11"_s) >= 0 ? GetOneTimePWD() : m_password;
    // The copy goes with a failure: its reason stays with this session for the caller.
    if (!copy->BeginSessionUser(m_host, m_port, m_mandant, m_userName, password)) {
        m_lastError = copy->GetLastKLVError();
        return {};
    }

    // The && chain stops at the first failing mode, and the copy is ended, so a copy with a wrong
    // date, decimal or Verw mode is never returned.
    const bool baseModes = copy->SetDateMode(GetDateMode()) && copy->SetDecimalPoint(GetDecimalPoint()) &&
                           copy->SetVerwMode(GetVerwMode());
    if (!baseModes) {
        m_lastError = copy->GetLastKLVError();
        copy->EndSession();
        return {};
    }
    // These three modes are copied without checking their outcome; a failure here still returns
    // the copy.
    copy->SetNumberMode(GetNumberMode());
    copy->SetBoolMode(GetBoolMode());
    copy->SetEnumMode(GetEnumMode());
    int ftLen = 0;
    const KLV_FTMode ftMode = GetFTMode(ftLen);
    // FT mode is sent only when set, and the language only when it differs, each saving one round
    // trip.
    if (ftMode != klvFTModeNone)
        copy->SetFTMode(ftMode, ftLen);
    const QString language = GetTAVLanguage();
    if (language != copy->GetTAVLanguage())
        copy->SetTAVLanguage(language);
    return copy;
}

// ---------------------------------------------------------------------------------------------
// Options and information

bool KLV::sessionCommand(const QString& line, bool readsOnly)
{
    // The read-only flag is set just for this one command and reset afterwards whether or not it
    // succeeded.
    m_resultSet->setReadsOnly(readsOnly);
    const bool done = m_resultSet->ProcessCommand(u"0"_s, line, QString(), true);
    m_resultSet->setReadsOnly(false);
    if (!done) {
        takeCurrentError();
        return false;
    }
    // A Break that reached the command while it waited left its 32 here, but the server's
    // answer came and the command succeeded: that is what the caller learns.
    ClearLastError();
    return true;
}

// Sends SHO for one keyword and returns field 2 of the first answer record; on failure an empty
// string comes back, so only GetLastError tells an empty value from an error.
QString KLV::ReadSessionValue(const QString& keyword)
{
    ClearLastError();
    m_tid = u"0"_s;
    if (!sessionCommand(builder().buildSHO(m_tid, keyword, QString(), false), true))
        return {};
    if (!m_resultSet->SetCurrRecord(1, true))
        return {};
    return m_resultSet->GetFieldVal(2);
}

bool KLV::WriteSessionValue(const QString& keyword, const QString& value)
{
    ClearLastError();
    m_tid = u"0"_s;
    return sessionCommand(builder().buildSET(m_tid, keyword, value, QString()));
}

QString KLV::GetSessionOption(const QString& OptionName)
{
    return ReadSessionValue(OptionName);
}

bool KLV::SetSessionOption(const QString& OptionName, const QString& OptionVal)
{
    return WriteSessionValue(OptionName, OptionVal);
}

// Sends SHO with no keyword and walks records from 1 until SetCurrRecord fails, pairing field 1
// (name) with field 2 (value); a failed command gives an empty list.
QList<QStringList> KLV::GetAllSessionOptions()
{
    ClearLastError();
    m_tid = u"0"_s;
    if (!sessionCommand(builder().buildSHO(m_tid, QString(), QString(), false), true))
        return {};
    QList<QStringList> options;
    for (int n = 1; m_resultSet->SetCurrRecord(n, true); ++n)
        options.append({m_resultSet->GetFieldVal(1), m_resultSet->GetFieldVal(2)});
    return options;
}

KLV_DisplayMode KLV::GetDisplayMode()
{
    return Common::DisplayModeFromWord(ReadSessionValue(u"DISPLAYMODE"_s));
}

// No check of the word here: whatever DisplayModeWord returns is sent, empty or not.
bool KLV::SetDisplayMode(KLV_DisplayMode Mode)
{
    return WriteSessionValue(u"DISPLAYMODE"_s, Common::DisplayModeWord(Mode));
}

KLV_Decimalpoint KLV::GetDecimalPoint()
{
    return Common::DecimalPointFromWord(ReadSessionValue(u"DECIMALPOINT"_s));
}

bool KLV::SetDecimalPoint(KLV_Decimalpoint DecPoint)
{
    const QString word = Common::DecimalPointWord(DecPoint);
    // An empty word means the value has no protocol form: the call fails with code 15 and nothing
    // is sent.
    if (word.isEmpty()) {
        setApiErrorCode(15);
        return false;
    }
    return WriteSessionValue(u"DECIMALPOINT"_s, word);
}

KLV_VerwMode KLV::GetVerwMode()
{
    return Common::VerwModeFromWord(ReadSessionValue(u"VerwMode"_s));
}

bool KLV::SetVerwMode(KLV_VerwMode VerwMode)
{
    const QString word = Common::VerwModeWord(VerwMode);
    if (word.isEmpty()) {
        setApiErrorCode(3);
        return false;
    }
    return WriteSessionValue(u"VERWMODE"_s, word);
}

KLV_DateMode KLV::GetDateMode()
{
    return Common::DateModeFromWord(ReadSessionValue(u"DateMode"_s));
}

bool KLV::SetDateMode(KLV_DateMode DateMode)
{
    const QString word = Common::DateModeWord(DateMode);
    if (word.isEmpty()) {
        setApiErrorCode(2);
        return false;
    }
    return WriteSessionValue(u"DATEMODE"_s, word);
}

// FTLen is filled by the parser from the same answer that gives the mode.
KLV_FTMode KLV::GetFTMode(int& FTLen)
{
    return Common::FTModeFromWord(ReadSessionValue(u"FTMODE"_s), FTLen);
}

bool KLV::SetFTMode(KLV_FTMode FTMode, int FTLen)
{
    const QString word = Common::FTModeWord(FTMode, FTLen);
    if (word.isEmpty()) {
        setApiErrorCode(19);
        return false;
    }
    return WriteSessionValue(u"FTMODE"_s, word);
}

KLV_NumMode KLV::GetNumberMode()
{
    return Common::NumModeFromWord(ReadSessionValue(u"NumMode"_s));
}

bool KLV::SetNumberMode(KLV_NumMode NumMode)
{
    const QString word = Common::NumModeWord(NumMode);
    if (word.isEmpty()) {
        setApiErrorCode(3);
        return false;
    }
    return WriteSessionValue(u"NUMMODE"_s, word);
}

KLV_BoolMode KLV::GetBoolMode()
{
    return Common::BoolModeFromWord(ReadSessionValue(u"BoolMode"_s));
}

bool KLV::SetBoolMode(KLV_BoolMode BoolMode)
{
    const QString word = Common::BoolModeWord(BoolMode);
    if (word.isEmpty()) {
        setApiErrorCode(3);
        return false;
    }
    return WriteSessionValue(u"BOOLMODE"_s, word);
}

KLV_EnumMode KLV::GetEnumMode()
{
    return Common::EnumModeFromWord(ReadSessionValue(u"EnumMode"_s));
}

bool KLV::SetEnumMode(KLV_EnumMode EnumMode)
{
    const QString word = Common::EnumModeWord(EnumMode);
    if (word.isEmpty()) {
        setApiErrorCode(3);
        return false;
    }
    return WriteSessionValue(u"EnumMode"_s, word);
}

KLV_UpdateMode KLV::GetUpdateMode()
{
    return Common::UpdateModeFromWord(ReadSessionValue(u"UPDATEMODE"_s));
}

bool KLV::SetUpdateMode(KLV_UpdateMode Mode)
{
    return WriteSessionValue(u"UPDATEMODE"_s, Common::UpdateModeWord(Mode));
}

KLV_StoreRowMode KLV::GetStoreRowMode()
{
    return Common::StoreRowModeFromWord(ReadSessionValue(u"STOREROWMODE"_s));
}

bool KLV::SetStoreRowMode(KLV_StoreRowMode Mode)
{
    return WriteSessionValue(u"STOREROWMODE"_s, Common::StoreRowModeWord(Mode));
}

KLV_LineBreak KLV::GetLineBreak()
{
    return Common::LineBreakFromWord(ReadSessionValue(u"LINEBREAK"_s));
}

bool KLV::SetLineBreak(KLV_LineBreak Mode)
{
    return WriteSessionValue(u"LINEBREAK"_s, Common::LineBreakWord(Mode));
}

KLV_VariableLanguage KLV::GetVariableLanguage()
{
    return Common::VariableLanguageFromWord(ReadSessionValue(u"VARLANG"_s));
}

bool KLV::SetVariableLanguage(KLV_VariableLanguage Language)
{
    return WriteSessionValue(u"VARLANG"_s, Common::VariableLanguageWord(Language));
}

KLV_LockBehavior KLV::GetLockBehavior(int& Duration)
{
    return Common::LockBehaviorFromWord(ReadSessionValue(u"LOCKBEHAVIOR"_s), Duration);
}

bool KLV::SetLockBehavior(KLV_LockBehavior Behavior, int Duration)
{
    const QString word = Common::LockBehaviorWord(Behavior, Duration);
    // An unmappable behavior or duration fails with code 30 before anything is sent.
    if (word.isEmpty()) {
        setApiErrorCode(30);
        return false;
    }
    return WriteSessionValue(u"LOCKBEHAVIOR"_s, word);
}

bool KLV::GetFOPMode()
{
    return Common::ParseBool(ReadSessionValue(u"FOPMODE"_s));
}

bool KLV::SetFOPMode(bool FOPMode)
{
    return WriteSessionValue(u"FOPMODE"_s, Common::BoolToFlag(FOPMode));
}

QString KLV::GetTAVLanguage()
{
    return ReadSessionValue(u"LANG"_s);
}

bool KLV::SetTAVLanguage(const QString& Language)
{
    return WriteSessionValue(u"LANG"_s, Language);
}

QString KLV::GetLanguageCode()
{
    return ReadSessionValue(u"LANGCODE"_s);
}

QString KLV::GetLanguageISO()
{
    return ReadSessionValue(u"LANGISO"_s);
}

bool KLV::IsTrimValues()
{
    return Common::ParseBool(ReadSessionValue(u"TRIMVALUES"_s));
}

bool KLV::SetTrimValues(bool Mode)
{
    return WriteSessionValue(u"TRIMVALUES"_s, Common::BoolToFlag(Mode));
}

bool KLV::IsTruncateTextValues()
{
    return Common::ParseBool(ReadSessionValue(u"TRUNCTEXT"_s));
}

bool KLV::SetTruncateTextValues(bool Mode)
{
    return WriteSessionValue(u"TRUNCTEXT"_s, Common::BoolToFlag(Mode));
}

bool KLV::IsAutoround()
{
    return Common::ParseBool(ReadSessionValue(u"AUTOROUND"_s));
}

bool KLV::SetAutoround(bool Mode)
{
    return WriteSessionValue(u"AUTOROUND"_s, Common::BoolToFlag(Mode));
}

bool KLV::LongLockMessagesEnabled()
{
    return Common::ParseBool(ReadSessionValue(u"LONGLOCKMSG"_s));
}

bool KLV::EnableLongLockMessages(bool LongMessages)
{
    return WriteSessionValue(u"LONGLOCKMSG"_s, Common::BoolToFlag(LongMessages));
}

bool KLV::NotesEnabled()
{
    return Common::ParseBool(ReadSessionValue(u"SHOWNOTES"_s));
}

bool KLV::EnableNotes(bool Enable)
{
    return WriteSessionValue(u"SHOWNOTES"_s, Common::BoolToFlag(Enable));
}

bool KLV::TextMessagesEnabled()
{
    return Common::ParseBool(ReadSessionValue(u"SHOWTEXT"_s));
}

bool KLV::EnableTextMessages(bool Enable)
{
    return WriteSessionValue(u"SHOWTEXT"_s, Common::BoolToFlag(Enable));
}

QString KLV::GetMessageContext()
{
    return ReadSessionValue(u"CONTEXT"_s);
}

bool KLV::SetMessageContext(const QString& ContextStr)
{
    // The local context changes before the SET is sent, so errors raised from now on carry the new
    // context even if the server refuses it.
    m_resultSet->setContext(ContextStr);
    return WriteSessionValue(u"CONTEXT"_s, ContextStr);
}

bool KLV::IsFlagSet(int Flag)
{
    ClearLastError();
    m_tid = u"0"_s;
    // The flag number goes as SHO argument, and the state is read from field 3, not field 2 as in
    // ReadSessionValue; failure or no record gives false.
    if (!sessionCommand(builder().buildSHO(m_tid, u"TESTFLAG"_s, QString::number(Flag), false), true))
        return false;
    return m_resultSet->SetCurrRecord(1, true) && Common::ParseBool(m_resultSet->GetFieldVal(3));
}

bool KLV::SetFlag(int Flag, bool State)
{
    ClearLastError();
    m_tid = u"0"_s;
    return sessionCommand(builder().buildSET(m_tid, u"TESTFLAG"_s, QString::number(Flag), Common::BoolToFlag(State)));
}

QString KLV::GetKLVVersion()
{
    return ReadSessionValue(u"KLVVersion"_s);
}

QString KLV::GetWEXAVersion()
{
    return ReadSessionValue(u"WEXAVERSION"_s);
}

QString KLV::GetTAVVersion()
{
    return ReadSessionValue(u"TAVVersion"_s);
}

QString KLV::GetWEXAVersionNumber()
{
    return ReadSessionValue(u"WEXAVERSNUM"_s);
}

QString KLV::GetPasswordRef()
{
    return ReadSessionValue(u"PWDREF"_s);
}

QString KLV::GetMandantName()
{
    return ReadSessionValue(u"MANDANT"_s);
}

QString KLV::GetMandantID()
{
    return ReadSessionValue(u"MANDNAME"_s);
}

QString KLV::GetMandantDir()
{
    return ReadSessionValue(u"MANDDIR"_s);
}

QString KLV::GetMandantDirUNC()
{
    return ReadSessionValue(u"MANDDIRUNC"_s);
}

QString KLV::GetHomeDir()
{
    return ReadSessionValue(u"HOMEDIR"_s);
}

QString KLV::GetHomeDirUNC()
{
    return ReadSessionValue(u"HOMEDIRUNC"_s);
}

bool KLV::IsMaintMode()
{
    return Common::ParseBool(ReadSessionValue(u"MAINTMODE"_s));
}

QString KLV::GetServerPID()
{
    return ReadSessionValue(u"SERVERPID"_s);
}

QString KLV::GetGUIDDESrvName()
{
    return ReadSessionValue(u"GUIDDESRVNAME"_s);
}

QString KLV::GetOneTimePWD()
{
    return ReadSessionValue(u"ONETIMEPWD"_s);
}

QString KLV::GetNewVersionString()
{
    return ReadSessionValue(u"NEWVERSSTR"_s);
}

QString KLV::GetDate(const QVariant& DateMode)
{
    if (!DateMode.isValid())
        return ReadSessionValue(u"DATE"_s);
    // A valid argument is turned into a date mode word and sent as DATE(word); an invalid QVariant
    // asks for plain DATE.
    return ReadSessionValue(u"DATE("_s + Common::DateModeWord(DateMode.toInt()) + u')');
}

QString KLV::GetDBClientID()
{
    return ReadSessionValue(u"DBCLIENTID"_s);
}

QString KLV::GetOperatorCode()
{
    return ReadSessionValue(u"OPERATORCODE"_s);
}

QString KLV::GetOneTimePWDUser(const QString& ForUser, bool WebUser)
{
    // Two round trips: the user is set first, and only when that succeeds is the one-time password
    // read.
    if (!WriteSessionValue(WebUser ? u"OTPWWEBUSER"_s : u"OTPWUSER"_s, ForUser))
        return {};
    return GetOneTimePWD();
}

// ---------------------------------------------------------------------------------------------
// Transactions, locks, break, shell command

bool KLV::StartTransaction()
{
    ClearLastError();
    m_tid = u"0"_s;
    return sessionCommand(builder().buildTA(m_tid, u"START"_s));
}

bool KLV::CommitTransaction()
{
    ClearLastError();
    m_tid = u"0"_s;
    return sessionCommand(builder().buildTA(m_tid, u"COMMIT"_s));
}

bool KLV::AbortTransaction()
{
    ClearLastError();
    m_tid = u"0"_s;
    return sessionCommand(builder().buildTA(m_tid, u"ABORT"_s));
}

bool KLV::lockCommand(const QString& lockClass, const QString& name, int mode, const QString& behaviorWord)
{
    ClearLastError();
    m_tid = u"0"_s;
    // An unlock sends no behavior word, whatever the caller passed.
    const QString behavior = mode == klvLockModeUnlock ? QString() : behaviorWord;
    return sessionCommand(builder().buildLCK(m_tid, lockClass, name, Common::LockModeWord(mode), behavior));
}

bool KLV::SetAppLock(KLV_AppLock AppLockType, KLV_LockBehavior LockBehavior, int WaitDuration)
{
    return lockCommand(u"APP"_s, Common::AppLockWord(AppLockType), klvLockModeExclusive,
                       Common::LockBehaviorWord(LockBehavior, WaitDuration));
}

bool KLV::ReleaseAppLock(KLV_AppLock AppLockType)
{
    return lockCommand(u"APP"_s, Common::AppLockWord(AppLockType), klvLockModeUnlock, QString());
}

bool KLV::SetStringLock(const QString& LockName, KLV_LockMode LockMode, const QVariant& LockBehavior, int WaitDuration)
{
    // Without a valid behavior argument the lock waits without limit.
    const int behavior = LockBehavior.isValid() ? LockBehavior.toInt() : int(klvLockBehaviorWaitInfinite);
    return lockCommand(u"STRING"_s, LockName, LockMode, Common::LockBehaviorWord(behavior, WaitDuration));
}

bool KLV::ReleaseStringLock(const QString& LockName)
{
    return lockCommand(u"STRING"_s, LockName, klvLockModeUnlock, QString());
}

void KLV::Break()
{
    SessionTrace trace(u"KLV.Break"_s);
    ClearLastError();
    // Whatever runs on the connection (the session's own command or one of a query or an
    // editor) is broken off as its own object's Break would: one still queued ends at once,
    // and so does a query's; one that changes the server and went out goes on waiting for
    // the server's answer, which the break makes come early.
    KLVDispatch* dispatch = m_connection->dispatcher();
    // With nothing queued at the head the outcome stays NotRunning; BRQ is still sent, but no code
    // 32 is reported.
    KLVDispatch::BreakOutcome outcome = KLVDispatch::BreakOutcome::NotRunning;
    if (KLVRequest* running = dispatch->head())
        outcome = dispatch->breakRequest(running);
    // A request that had not gone out is simply dropped: the server has nothing of it to
    // break, and a "BRQ" would break whatever it is busy with for someone else.
    if (outcome == KLVDispatch::BreakOutcome::BeforeSending) {
        setApiErrorCode(32);
        return;
    }
    // Never a wait: the line goes out behind one still being sent, whenever the peer takes it.
    if (!m_connection->SendLineNoWait(builder().buildBRQ(m_tid)))
        takeConnectionError();
    else if (outcome != KLVDispatch::BreakOutcome::NotRunning)
        setApiErrorCode(32);
}

int KLV::ExecuteShell(const QString& ShellCmd, bool PassDownPWD)
{
    ClearLastError();
    m_tid = u"0"_s;
    // Field 1 of the first record is converted with Common::ToLong; a failed command, or no
    // record, gives -1 with the result set's error taken.
    if (!sessionCommand(builder().buildXSH(m_tid, ShellCmd, PassDownPWD)))
        return -1;
    if (m_resultSet->SetCurrRecord(1, true))
        return Common::ToLong(m_resultSet->GetFieldVal(1));
    takeCurrentError();
    return -1;
}
