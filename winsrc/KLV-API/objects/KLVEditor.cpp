/*
 * The editor of the client library: each public call builds a command line with a KLVCmdBuilder
 * made on first use, sends it through the KLVResultSet on the editor's connection under the
 * transaction id m_editTid, and reads the records of the answer back as field values, statuses or
 * options. A Begin... call has to come first. It goes out under id "0" and keeps the id the server
 * answers, and every later request of the transaction carries that id. Failures are kept in
 * m_lastError, which most public calls replace with an empty error first. Messages arriving on the
 * result set are passed on to collectors or signals. Field lists, edit objects and free texts are
 * built on the single-field requests, using batches for writes and pieced transfers for long
 * texts.
 */
#include "KLVEditor.h"
#include "AnsiCodec.h"
#include "Common.h"
#include "KLV.h"
#include "KLVBoundEditField.h"
#include "KLVCmdBuilder.h"
#include "KLVEditField.h"
#include "KLVEditFieldList.h"
#include "KLVEditFieldProperties.h"
#include "KLVEditObject.h"
#include "KLVResultSet.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QStringDecoder>
#include <QStringEncoder>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Index = Edit_Action - 1.
const char16_t* const kActionKeywords[] = {
    u"NEW",      u"UPDATE",    u"DELETE",   u"VIEW", u"GET",  u"RELEASE", u"DELIVERY", u"INVOICE", u"PAYMENT",
    u"REVERSAL", u"CALCULATE", u"TRANSFER", u"DO",   u"DONE", u"STORE",   u"REMOVE",   u"COPY",    u"MODIFY",
};
// Index = Edit_RefType - 1.
const char16_t* const kRefTypeKeywords[] = {u"EMPTY", u"NUMSW", u"REF"};

// The most characters SendFText puts into one request. pieceLength may take one fewer so that a
// surrogate pair is not split.
constexpr int kFTextPiece = 2000;
// The number of characters GetFText2 and GetFTextIntoFile2 ask for per read request. GetFText2
// asks for less for the last piece when a ReadLength is given.
constexpr int kFTextReadPiece = 20000;

// The leading number of a text, 0 when it has none ("12 rows" is 12), rounded half to even.
int leadingNumber(const QString& text)
{
    // Accepts blanks, an optional sign, digits with an optional decimal part (or a leading dot),
    // and an optional exponent. For " -2.5e1 rows" the match is " -2.5e1".
    static const QRegularExpression number(u"^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?"_s);
    const QRegularExpressionMatch match = number.match(text);
    if (!match.hasMatch())
        return 0;
    // The captured text includes the leading blanks, so it is trimmed before conversion. Under the
    // default rounding mode, nearbyint rounds half to even: "2.5" gives 2 and "3.5" gives 4.
    const double value = std::nearbyint(match.captured(0).trimmed().toDouble());
    // An infinite value ("1e400") or one outside int's range yields 0, so the cast below never
    // sees a value int cannot hold.
    if (!std::isfinite(value) || value > double(std::numeric_limits<int>::max()) ||
        value < double(std::numeric_limits<int>::min()))
        return 0;
    return int(value);
}

bool isFlagSet(const QString& text)
{
    // Only the exact text "1" counts: "01", " 1" and "true" are all false.
    return text == u"1"_s;
}

// A table-field list given as a variant counts only when it holds an array of text.
bool stringListFrom(const QVariant& value, QStringList& names)
{
    // A QStringList variant is taken as it is.
    if (value.typeId() == QMetaType::QStringList) {
        names = value.toStringList();
        return true;
    }
    // A QVariantList is copied element by element through toString. names is cleared first so that
    // nothing the caller put there survives.
    if (value.typeId() == QMetaType::QVariantList) {
        names.clear();
        for (const QVariant& element : value.toList())
            names.append(element.toString());
        return true;
    }
    // Any other type, an invalid variant included, leaves names untouched and returns false, and
    // the callers then set up no table part.
    return false;
}

// Free-text files are UTF-8 here; files written by the Windows program are Windows-1252.
QString decodeFileText(const QByteArray& bytes)
{
    // A stateless decoder run once over the whole byte array. If any sequence is invalid, the
    // whole text is decoded again with AnsiCodec, so a file is never read half in one encoding and
    // half in the other.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (utf8.hasError())
        text = AnsiCodec::decode(bytes);
    return text;
}

// Length of the next free-text piece from position, never ending between the two halves of
// a surrogate pair, which would arrive at the server as two broken characters.
qsizetype pieceLength(const QString& text, qsizetype position)
{
    // The rest of the text, capped at kFTextPiece.
    qsizetype length = std::min<qsizetype>(kFTextPiece, text.size() - position);
    const qsizetype end = position + length;
    // Example: a pair at indexes 1999 and 2000 of a longer text with position 0 gives end 2000, so
    // the length drops to 1999 and the next piece starts with the high surrogate. The length > 1
    // guard keeps every piece at least one unit long, so SendFText always advances.
    if (length > 1 && end < text.size() && text.at(end - 1).isHighSurrogate() && text.at(end).isLowSurrogate())
        --length;
    return length;
}

} // namespace

// The result set is a child of the editor and its messages come to routeMessage. m_lastError
// starts as an empty error, so GetLastError always has an object to read.
KLVEditor::KLVEditor(QObject* parent)
    : QObject(parent), m_lastError(QSharedPointer<KLVError>::create()), m_result(new KLVResultSet(this))
{
    connect(m_result, &KLVResultSet::MessageReceived, this, &KLVEditor::routeMessage);
}

KLVEditor::~KLVEditor()
{
    // The builder is created by builder() and owned here. m_result is deleted with its QObject
    // parent.
    delete m_builder;
}

// ---------------------------------------------------------------------------------------------
// Creation, errors, requests

void KLVEditor::SetConnection(KLVSockComm* connection)
{
    // The editor and its result set must use the same connection. newSiblingEditor passes it on to
    // editors made without a session.
    m_connection = connection;
    m_result->SetConnection(connection);
}

void KLVEditor::SetSession(KLV* session)
{
    // Keeps the raw pointer, a strong reference and whether a session was given at all. request
    // and Break use that flag to tell a lost session from none.
    m_session = session;
    m_sessionRef = session ? session->sharedFromThis() : QSharedPointer<KLV>();
    m_hadSession = session != nullptr;
}

QSharedPointer<KLV> KLVEditor::Session() const
{
    // Prefers the stored reference and otherwise derives one from the raw pointer. It returns null
    // when neither is set.
    if (m_sessionRef)
        return m_sessionRef;
    return m_session ? m_session->sharedFromThis() : QSharedPointer<KLV>();
}

KLVCmdBuilder& KLVEditor::builder()
{
    if (!m_builder)
        m_builder = new KLVCmdBuilder;
    return *m_builder;
}

void KLVEditor::ClearLastError()
{
    // A new object replaces the old one instead of emptying it. An error handed out earlier
    // (firstError in UpdateEditObject, or one taken from the result set) therefore keeps its
    // content.
    m_lastError = QSharedPointer<KLVError>::create();
}

void KLVEditor::SetApiError(const QString& message, int number, const QString& context, const KLVMessageList& messages)
{
    ClearLastError();
    m_lastError->SetError(number, message, context, messages);
}

void KLVEditor::setApiErrorCode(int code)
{
    // The message is the library's text for the code, with number 0 and the result set's current
    // context. The code itself is stored by the following call.
    SetApiError(Common::GetErrorText(code), 0, m_result->Context());
    m_lastError->setApiErrorCode(code);
}

void KLVEditor::setFileError(int code, const QString& description)
{
    // File errors put the system's description on a new line after the library's text.
    SetApiError(Common::GetErrorText(code) + u"\r\n"_s + description, 0, m_result->Context());
    m_lastError->setApiErrorCode(code);
}

void KLVEditor::takeCurrentError()
{
    // Shares the result set's error object itself, so the editor reports exactly what the failed
    // command left there.
    m_lastError = m_result->GetCurrentError();
}

QString KLVEditor::GetLastError() const
{
    return m_lastError->Message();
}

bool KLVEditor::request(const QString& line, const QString& tid)
{
    // The connection belongs to the session: once the session is gone there is none.
    if (m_hadSession && !m_session) {
        setApiErrorCode(5);
        return false;
    }
    // On success the answer's records stay current in m_result for the caller to read.
    if (m_result->ProcessCommand(tid, line, QString(), true))
        return true;
    takeCurrentError();
    return false;
}

void KLVEditor::routeMessage(const QSharedPointer<KLVMessage>& message)
{
    // With reporting off (during GetRowFromRowSpec), messages are dropped entirely, reaching
    // neither collectors nor signals.
    if (!m_messageReporting)
        return;
    // A collector that takes the message ends its routing, so no signal is emitted for it.
    if (m_collectors.collect(message))
        return;
    QString text = message->Text();
    int number = message->Number();
    // Error messages also carry the row and field they concern, status messages their number, and
    // any other type only its text. Every message routed this far is then also emitted whole as
    // MessageReceived.
    switch (message->MsgType()) {
    case messageTypeError: {
        int row = message->FieldRow();
        QString fieldName = message->FieldName();
        Q_EMIT ErrorMessage(text, number, row, fieldName);
        break;
    }
    case messageTypeStatus:
        Q_EMIT StatusMessage(text, number);
        break;
    default:
        Q_EMIT TextMessage(text);
    }
    QSharedPointer<KLVMessage> argument = message;
    Q_EMIT MessageReceived(argument);
}

bool KLVEditor::versionAtLeast(const QString& version) const
{
    // Without a session the library speaks its newest protocol.
    return !m_session || m_session->ClientKLVVersion().compare(version) >= 0;
}

int KLVEditor::integerFromAnswer(const QString& text)
{
    // An empty answer counts as 0 and sets no error.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return 0;
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    // Unlike leadingNumber, this is strict. "12 rows", "inf" or a value beyond int's range sets
    // error 1 together with the answer text and returns 0. Otherwise the value is rounded half to
    // even, so "2.5" gives 2.
    if (!ok || !std::isfinite(value) || std::abs(value) > double(std::numeric_limits<int>::max())) {
        SetApiError(Common::GetErrorText(1) + u"\r\n"_s + text, 0, m_result->Context());
        return 0;
    }
    return int(std::nearbyint(value));
}

// ---------------------------------------------------------------------------------------------
// Transactions

QString KLVEditor::RefTypeKeyword(const QString& database)
{
    // Used by BeginEditNewCopy: "REF" when no database is named, "NUMSW" otherwise.
    return database.isEmpty() ? u"REF"_s : u"NUMSW"_s;
}

bool KLVEditor::ExecuteBeginCommand(const QString& line)
{
    // Reset before sending, so a failed begin leaves "0" instead of the previous transaction's id.
    // The begin goes out under "0", and the new id comes from the answer through getTID.
    m_editTid = u"0"_s;
    ClearLastError();
    // A begun transaction is not a sub-editor's. OpenSubEditor sets its id without coming through
    // here.
    m_parentEditor.reset();
    if (!request(line, u"0"_s))
        return false;
    m_editTid = m_result->getTID();
    return true;
}

bool KLVEditor::BeginEditNew(const QString& DatabaseName, const QString& GroupName)
{
    Common::CallTrace trace("Editor.", "BeginEditNew");
    // A new record from nothing always asks for the "EMPTY" reference type and no template.
    return ExecuteBeginCommand(builder().buildNEW(u"0"_s, DatabaseName, GroupName, u"EMPTY"_s, QString()));
}

bool KLVEditor::BeginEditNewCopy(const QString& TemplateRefID, const QString& DatabaseName)
{
    Common::CallTrace trace("Editor.", "BeginEditNewCopy");
    return ExecuteBeginCommand(
        builder().buildNEW(u"0"_s, DatabaseName, QString(), RefTypeKeyword(DatabaseName), TemplateRefID));
}

bool KLVEditor::BeginEdit(const QString& RefID, const QString& DatabaseName)
{
    Common::CallTrace trace("Editor.", "BeginEdit");
    return ExecuteBeginCommand(builder().buildUPD(u"0"_s, DatabaseName, RefID));
}

bool KLVEditor::BeginDelete(const QString& RefID, const QString& DatabaseName)
{
    Common::CallTrace trace("Editor.", "BeginDelete");
    return ExecuteBeginCommand(builder().buildDEL(u"0"_s, DatabaseName, RefID));
}

bool KLVEditor::BeginView(const QString& RefID, const QString& DatabaseName)
{
    Common::CallTrace trace("Editor.", "BeginView");
    return ExecuteBeginCommand(builder().buildVIE(u"0"_s, DatabaseName, RefID));
}

bool KLVEditor::BeginEditOperation(Edit_Action EditAction, const QString& DatabaseName, const QString& GroupName,
                                   Edit_RefType EditRefType, const QString& EditRefID)
{
    return BeginEditOperationM(EditAction, DatabaseName, GroupName, EditRefType, EditRefID, QString(), QString());
}

bool KLVEditor::BeginEditOperationM(Edit_Action EditAction, const QString& DatabaseName, const QString& GroupName,
                                    Edit_RefType EditRefType, const QString& EditRefID, const QString& MenuChoice,
                                    const QString& AppParam)
{
    Common::CallTrace trace("Editor.", "BeginEditOperation");
    // The value is checked against the enum's first and last members, then indexed as value minus
    // one, so value 1 gives "NEW". An out-of-range value throws KLVRuntimeError 9 before anything
    // is sent, and the last error stays as it was.
    if (int(EditAction) < editNew || int(EditAction) > editModify || int(EditRefType) < refTypeEmpty ||
        int(EditRefType) > refTypeRef)
        throw KLVRuntimeError(9, u"Subscript out of range"_s);
    const QString action = QString::fromUtf16(kActionKeywords[int(EditAction) - 1]);
    const QString refType = QString::fromUtf16(kRefTypeKeywords[int(EditRefType) - 1]);
    return ExecuteBeginCommand(
        builder().buildEDI(u"0"_s, action, DatabaseName, GroupName, refType, EditRefID, MenuChoice, AppParam));
}

bool KLVEditor::BeginEditCmd(const QString& EditCmd, const QString& CmdArgs)
{
    Common::CallTrace trace("Editor.", "BeginEditCmd");
    // The command goes in the database position and its arguments in the reference-id position,
    // under the action "DO".
    return ExecuteBeginCommand(
        builder().buildEDI(u"0"_s, u"DO"_s, EditCmd, QString(), QString(), CmdArgs, QString(), QString()));
}

bool KLVEditor::EndEditSave()
{
    Common::CallTrace trace("Editor.", "EndEditSave");
    ClearLastError();
    // The transaction id stays as it is after the commit. The next Begin call replaces it.
    return request(builder().buildCOM(m_editTid));
}

bool KLVEditor::EndEditCancel()
{
    Common::CallTrace trace("Editor.", "EndEditCancel");
    ClearLastError();
    return request(builder().buildCAN(m_editTid));
}

bool KLVEditor::SaveReload()
{
    Common::CallTrace trace("Editor.", "SaveReload");
    ClearLastError();
    return request(builder().buildSAV(m_editTid));
}

void KLVEditor::Break()
{
    Common::CallTrace trace("Editor.", "Break");
    // The same guard as in request: no connection is left once the session is gone.
    if (m_hadSession && !m_session) {
        setApiErrorCode(5);
        return;
    }
    // A request of this editor that waits (a save, a record locked elsewhere) is broken off:
    // the server ends it early or has done it already, and its answer, which ends the
    // request, says which. With no answer within the break time-out the request fails with
    // error 33: whether the server did it is not known.
    const KLVDispatch::BreakOutcome outcome = m_result->breakRunning();
    // One still queued behind another's request is simply dropped, and an editor with nothing
    // at the server breaks nothing: a "BRQ" would break whatever the server is busy with for
    // someone else.
    if (outcome == KLVDispatch::BreakOutcome::BeforeSending) {
        // Nothing was sent, and the result set's error describes the dropped request.
        takeCurrentError();
        return;
    }
    // With no request running and no transaction at the server, there is nothing to break.
    if (outcome == KLVDispatch::BreakOutcome::NotRunning && Common::IsNoTID(m_editTid))
        return;
    const bool answerAwaited = outcome == KLVDispatch::BreakOutcome::AfterSending && m_result->runningBroken();
    // Sent without a wait, as every break.
    m_result->SendCommandLine(builder().buildBRQ(m_editTid), m_editTid, false);
    // When the answer of the broken request is awaited, that answer settles the error. In every
    // other case the result set's error is taken as soon as the break line is sent.
    if (!answerAwaited)
        takeCurrentError();
}

QSharedPointer<KLVEditor> KLVEditor::newSiblingEditor() const
{
    // An editor made through the session belongs to it like any other editor. Without a session, a
    // bare editor on the same connection is made.
    if (m_session)
        return m_session->CreateEditor();
    auto editor = QSharedPointer<KLVEditor>::create();
    editor->SetConnection(m_connection);
    return editor;
}

QSharedPointer<KLVEditor> KLVEditor::OpenSubEditor(const QString& SubeditButton, const QString& RowSpec)
{
    Common::CallTrace trace("Editor.", "OpenSubEditor");
    QSharedPointer<KLVEditor> sub = newSiblingEditor();
    // The parent link and the id "0" are set before the request. On failure the new editor is
    // dropped, and the error stays on this editor.
    sub->setParentEditor(sharedFromThis());
    sub->setEditTID(u"0"_s);
    // The line carries the new editor's id ("0"); this editor's own id travels as a field.
    const QString line = builder().buildSUB(sub->EditTID(), m_editTid, RowSpec, SubeditButton);
    if (!request(line, u"0"_s))
        return {};
    // The sub-editor's own transaction id is the one the server answered.
    sub->setEditTID(m_result->getTID());
    return sub;
}

bool KLVEditor::IsSubEditor() const
{
    // This stays true until the sub-editor begins a transaction of its own, because
    // ExecuteBeginCommand resets the parent.
    return !m_parentEditor.isNull();
}

QSharedPointer<KLVEditor> KLVEditor::GetParentEditor() const
{
    return m_parentEditor;
}

// ---------------------------------------------------------------------------------------------
// Status and options

bool KLVEditor::readTAStatus(const QString& key, QString& value)
{
    // Cleared first so that every failure leaves value empty.
    value.clear();
    if (!request(builder().buildGTS(m_editTid, key)))
        return false;
    // An answer without a first record counts as a failure with code 16. The status value is in
    // column 2 of record 1.
    if (!m_result->SetCurrRecord(1, true)) {
        setApiErrorCode(16);
        return false;
    }
    value = m_result->GetFieldVal(2);
    return true;
}

QString KLVEditor::GetTAStatus(const QString& key)
{
    QString value;
    // A failure is not returned. It stays in m_lastError, and the result is "".
    readTAStatus(key, value);
    return value;
}

QString KLVEditor::GetEditorStatus(const QString& StatusName)
{
    ClearLastError();
    return GetTAStatus(StatusName);
}

bool KLVEditor::IsActive()
{
    ClearLastError();
    // Two requests. The result is false when either fails or answers anything else.
    return GetTAStatus(u"TATYPE"_s) == u"EDIT"_s && GetTAStatus(u"STATE"_s) == u"ACTIVE"_s;
}

bool KLVEditor::HasTablePart()
{
    return isFlagSet(GetEditorStatus(u"HASTABLE"_s));
}

int KLVEditor::GetRowCount()
{
    // Lenient: "12 rows" gives 12 and nonsense gives 0 without an error. GetCurrentRow is strict
    // through integerFromAnswer.
    return leadingNumber(GetEditorStatus(u"NUMROWS"_s));
}

int KLVEditor::GetCurrentRow()
{
    return integerFromAnswer(GetEditorStatus(u"ROW"_s));
}

bool KLVEditor::IsModified()
{
    return isFlagSet(GetEditorStatus(u"MODIFIED"_s));
}

QString KLVEditor::GetEditRef()
{
    return GetEditorStatus(u"REF"_s);
}

QString KLVEditor::GetEditID()
{
    return GetEditorStatus(u"NUM"_s);
}

QString KLVEditor::GetEditDatabaseNr()
{
    return GetEditorStatus(u"EDITDBNR"_s);
}

QString KLVEditor::GetEditGroupNr()
{
    return GetEditorStatus(u"EDITGRPNR"_s);
}

QString KLVEditor::GetEditScreenNr()
{
    return GetEditorStatus(u"SCRNR"_s);
}

QString KLVEditor::GetEditPrio()
{
    return GetEditorStatus(u"PRIO"_s);
}

QString KLVEditor::GetEditorOption(const QString& OptionName)
{
    ClearLastError();
    // The same shape as readTAStatus, but through the option request, with the value in column 2
    // of record 1.
    if (!request(builder().buildSHO(m_editTid, OptionName, QString(), false)))
        return {};
    if (!m_result->SetCurrRecord(1, true)) {
        setApiErrorCode(16);
        return {};
    }
    return m_result->GetFieldVal(2);
}

bool KLVEditor::SetEditorOption(const QString& OptionName, const QString& Value)
{
    ClearLastError();
    return request(builder().buildSET(m_editTid, OptionName, Value, QString()));
}

KLV_UpdateMode KLVEditor::GetUpdateMode()
{
    return Common::UpdateModeFromWord(GetEditorOption(u"UPDATEMODE"_s));
}

bool KLVEditor::SetUpdateMode(KLV_UpdateMode Mode)
{
    return SetEditorOption(u"UPDATEMODE"_s, Common::UpdateModeWord(Mode));
}

KLV_StoreRowMode KLVEditor::GetStoreRowMode()
{
    return Common::StoreRowModeFromWord(GetEditorOption(u"STOREROWMODE"_s));
}

bool KLVEditor::SetStoreRowMode(KLV_StoreRowMode Mode)
{
    return SetEditorOption(u"STOREROWMODE"_s, Common::StoreRowModeWord(Mode));
}

bool KLVEditor::IsTruncateTextValues()
{
    return Common::ParseBool(GetEditorOption(u"TRUNCTEXT"_s));
}

bool KLVEditor::SetTruncateTextValues(bool Mode)
{
    return SetEditorOption(u"TRUNCTEXT"_s, Common::BoolToFlag(Mode));
}

bool KLVEditor::IsAutoround()
{
    return Common::ParseBool(GetEditorOption(u"AUTOROUND"_s));
}

bool KLVEditor::SetAutoround(bool Mode)
{
    return SetEditorOption(u"AUTOROUND"_s, Common::BoolToFlag(Mode));
}

bool KLVEditor::SetMessageContext(const QString& ContextStr)
{
    // The result set takes the context first, so error texts built from m_result->Context() carry
    // it even when the request below fails.
    m_result->setContext(ContextStr);
    return SetEditorOption(u"CONTEXT"_s, ContextStr);
}

QString KLVEditor::GetMessageContext()
{
    return GetEditorOption(u"CONTEXT"_s);
}

// ---------------------------------------------------------------------------------------------
// Field values

KLV_ScreenProtection KLVEditor::ScrProtectionFromText(const QString& text)
{
    // An empty answer means modifiable. Any other text is taken as the enum's number through
    // leadingNumber, so "2" gives KLV_ScreenProtection(2).
    if (text.isEmpty())
        return klvScrProtModifiable;
    return KLV_ScreenProtection(leadingNumber(text));
}

bool KLVEditor::GetFieldProperty(const QString& fieldName, const QString& rowSpec)
{
    ClearLastError();
    // An empty name throws instead of returning false.
    if (fieldName.isEmpty())
        throw KLVRuntimeError(31, u"GetFieldProperty: "_s + Common::GetErrorText(31));
    if (!request(builder().buildGFV(m_editTid, rowSpec, fieldName)))
        return false;
    // An answer whose column 7 (the one BuildEditField stores as the TAV kind) is "-" counts as no
    // answer for the field, with code 16.
    if (!m_result->SetCurrRecord(1, true) || m_result->GetFieldVal(7) == u"-"_s) {
        setApiErrorCode(16);
        return false;
    }
    return true;
}

QString KLVEditor::GetFieldPropertyColumn(const QString& rowSpec, const QString& fieldName, int column)
{
    if (!GetFieldProperty(fieldName, rowSpec))
        return {};
    // Record 1 is still current after GetFieldProperty, so any of the columns BuildEditField maps
    // can be read from it. The result is empty on failure.
    return m_result->GetFieldVal(column);
}

bool KLVEditor::SetFieldVal(const QString& FieldName, const QString& FieldVal, int Row)
{
    // Each int overload turns the row into its text row spec (row 3 becomes "3") and goes through
    // the RowSpec version.
    return SetFieldValI2(FieldName, FieldVal, QString::number(Row), false);
}

bool KLVEditor::SetFieldVal2(const QString& FieldName, const QString& FieldVal, const QString& RowSpec)
{
    return SetFieldValI2(FieldName, FieldVal, RowSpec, false);
}

bool KLVEditor::SetFieldValI(const QString& FieldName, const QString& FieldVal, int Row, bool IsInitialValue)
{
    return SetFieldValI2(FieldName, FieldVal, QString::number(Row), IsInitialValue);
}

bool KLVEditor::SetFieldValI2(const QString& FieldName, const QString& FieldVal, const QString& RowSpec,
                              bool IsInitialValue)
{
    ClearLastError();
    return request(builder().buildSFV(m_editTid, RowSpec, FieldName, FieldVal, IsInitialValue));
}

bool KLVEditor::ResetFieldVal(const QString& FieldName, int Row)
{
    return ResetFieldVal2(FieldName, QString::number(Row));
}

bool KLVEditor::ResetFieldVal2(const QString& FieldName, const QString& RowSpec)
{
    ClearLastError();
    return request(builder().buildRFV(m_editTid, RowSpec, FieldName));
}

QString KLVEditor::GetFieldVal(const QString& FieldName, int Row)
{
    return GetFieldVal2(FieldName, QString::number(Row));
}

QString KLVEditor::GetFieldVal2(const QString& FieldName, const QString& RowSpec)
{
    // Column 3 holds the current value, as in BuildEditField. GetOldFieldVal2 reads column 4.
    return GetFieldPropertyColumn(RowSpec, FieldName, 3);
}

QString KLVEditor::GetOldFieldVal(const QString& FieldName, int Row)
{
    return GetOldFieldVal2(FieldName, QString::number(Row));
}

QString KLVEditor::GetOldFieldVal2(const QString& FieldName, const QString& RowSpec)
{
    return GetFieldPropertyColumn(RowSpec, FieldName, 4);
}

bool KLVEditor::FieldIsModifiable(const QString& FieldName, int Row)
{
    return FieldIsModifiable2(FieldName, QString::number(Row));
}

bool KLVEditor::FieldIsModifiable2(const QString& FieldName, const QString& RowSpec)
{
    return isFlagSet(GetFieldPropertyColumn(RowSpec, FieldName, 5));
}

bool KLVEditor::FieldIsModified(const QString& FieldName, int Row)
{
    return FieldIsModified2(FieldName, QString::number(Row));
}

bool KLVEditor::FieldIsModified2(const QString& FieldName, const QString& RowSpec)
{
    return isFlagSet(GetFieldPropertyColumn(RowSpec, FieldName, 6));
}

QString KLVEditor::GetFieldTAVArt(const QString& FieldName, int Row)
{
    return GetFieldTAVArt2(FieldName, QString::number(Row));
}

QString KLVEditor::GetFieldTAVArt2(const QString& FieldName, const QString& RowSpec)
{
    return GetFieldPropertyColumn(RowSpec, FieldName, 7);
}

QString KLVEditor::GetFieldKLVType(const QString& FieldName, int Row)
{
    return GetFieldKLVType2(FieldName, QString::number(Row));
}

QString KLVEditor::GetFieldKLVType2(const QString& FieldName, const QString& RowSpec)
{
    return GetFieldPropertyColumn(RowSpec, FieldName, 8);
}

int KLVEditor::GetFieldLength(const QString& FieldName, int Row)
{
    return GetFieldLength2(FieldName, QString::number(Row));
}

int KLVEditor::GetFieldLength2(const QString& FieldName, const QString& RowSpec)
{
    if (!GetFieldProperty(FieldName, RowSpec))
        return 0;
    // The length goes through integerFromAnswer, so a non-numeric column sets an error and gives
    // 0.
    return integerFromAnswer(m_result->GetFieldVal(9));
}

bool KLVEditor::FieldIsSkip(const QString& FieldName, int Row)
{
    return FieldIsSkip2(FieldName, QString::number(Row));
}

bool KLVEditor::FieldIsSkip2(const QString& FieldName, const QString& RowSpec)
{
    return isFlagSet(GetFieldPropertyColumn(RowSpec, FieldName, 10));
}

KLV_ScreenProtection KLVEditor::GetFieldScrProtection(const QString& FieldName, int Row)
{
    return GetFieldScrProtection2(FieldName, QString::number(Row));
}

KLV_ScreenProtection KLVEditor::GetFieldScrProtection2(const QString& FieldName, const QString& RowSpec)
{
    return ScrProtectionFromText(GetFieldPropertyColumn(RowSpec, FieldName, 11));
}

QString KLVEditor::GetFieldPrioDisp(const QString& FieldName, int Row)
{
    return GetFieldPrioDisp2(FieldName, QString::number(Row));
}

QString KLVEditor::GetFieldPrioDisp2(const QString& FieldName, const QString& RowSpec)
{
    return GetFieldPropertyColumn(RowSpec, FieldName, 12);
}

QString KLVEditor::GetFieldPrioEdit(const QString& FieldName, int Row)
{
    return GetFieldPrioEdit2(FieldName, QString::number(Row));
}

QString KLVEditor::GetFieldPrioEdit2(const QString& FieldName, const QString& RowSpec)
{
    return GetFieldPropertyColumn(RowSpec, FieldName, 13);
}

bool KLVEditor::FieldIsCustom(const QString& FieldName, int Row)
{
    return FieldIsCustom2(FieldName, QString::number(Row));
}

bool KLVEditor::FieldIsCustom2(const QString& FieldName, const QString& RowSpec)
{
    return isFlagSet(GetFieldPropertyColumn(RowSpec, FieldName, 14));
}

bool KLVEditor::FieldIsAlias(const QString& FieldName, int Row)
{
    return FieldIsAlias2(FieldName, QString::number(Row));
}

bool KLVEditor::FieldIsAlias2(const QString& FieldName, const QString& RowSpec)
{
    return isFlagSet(GetFieldPropertyColumn(RowSpec, FieldName, 15));
}

int KLVEditor::GetRowFromRowSpec(const QString& RowSpec)
{
    // The request only translates the row selection: its messages concern nobody.
    struct ReportingOff
    {
        // Reporting is switched off for the rest of the scope and switched on again by the
        // destructor on every exit, exceptions included.
        explicit ReportingOff(bool& flag) : m_flag(flag) { m_flag = false; }
        ~ReportingOff() { m_flag = true; }
        bool& m_flag;
    } off(m_messageReporting);
    // Which probe field name is asked for depends on the server version. The row number comes from
    // column 1 (the row column, as in BuildEditField), and a failure gives 0.
    const QString probe = versionAtLeast(u"3.09"_s) ? u"zn"_s : u"tabnr,id"_s;
    return leadingNumber(GetFieldPropertyColumn(RowSpec, probe, 1));
}

// ---------------------------------------------------------------------------------------------
// Free texts

bool KLVEditor::SendFText(const QString& fieldName, const QString& text, const QString& rowSpec, bool sendEmpty)
{
    // Empty text is sent only when asked for: SetFText2 sends it, and SetFTextFromFile2 skips an
    // empty file.
    if (text.isEmpty() && !sendEmpty)
        return true;
    qsizetype position = 0;
    // do-while, so empty text still goes out as one empty piece. 4500 characters go out as 2000,
    // 2000 and 500. A failed piece stops the loop, and the pieces before it are already at the
    // server.
    do {
        const qsizetype length = pieceLength(text, position);
        if (!request(builder().buildSFT(m_editTid, rowSpec, fieldName, text.mid(position, length))))
            return false;
        position += length;
    } while (position < text.size());
    return true;
}

bool KLVEditor::SetFText(const QString& FieldName, const QString& FText, int Row)
{
    return SetFText2(FieldName, FText, QString::number(Row));
}

bool KLVEditor::SetFText2(const QString& FieldName, const QString& FText, const QString& RowSpec)
{
    ClearLastError();
    return SendFText(FieldName, FText, RowSpec, true);
}

bool KLVEditor::SetFTextFromFile(const QString& FieldName, const QString& FileName, int Row)
{
    return SetFTextFromFile2(FieldName, FileName, QString::number(Row));
}

bool KLVEditor::SetFTextFromFile2(const QString& FieldName, const QString& FileName, const QString& RowSpec)
{
    Common::CallTrace trace("Editor.", "SetFTextFromFile");
    ClearLastError();
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly)) {
        // Code 20 when the file cannot be opened and 21 when it cannot be read, each followed by
        // the system's description.
        setFileError(20, file.errorString());
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        setFileError(21, file.errorString());
        return false;
    }
    file.close();
    return SendFText(FieldName, decodeFileText(bytes), RowSpec, false);
}

bool KLVEditor::DoGetFText(const QString& fieldName, const QString& rowSpec, QString& piece, int length, bool first)
{
    piece.clear();
    // The first request starts reading and each later one continues where the last ended, so the
    // server keeps the read position between calls.
    const QString mode = first ? u"START"_s : u"NEXT"_s;
    if (!request(builder().buildGFT(m_editTid, rowSpec, fieldName, mode, length, 0)))
        return false;
    if (!m_result->SetCurrRecord(1, true)) {
        setApiErrorCode(16);
        return false;
    }
    // The piece is in column 1 of record 1.
    piece = m_result->GetFieldVal(1);
    return true;
}

QString KLVEditor::GetFText(const QString& FieldName, int Row, int ReadLength)
{
    return GetFText2(FieldName, QString::number(Row), ReadLength);
}

QString KLVEditor::GetFText2(const QString& FieldName, const QString& RowSpec, int ReadLength)
{
    // Cleared first, so that an error after the call says the text is incomplete: a piece
    // that could not be read ends the text as the empty piece of its end does.
    ClearLastError();
    QString text;
    qsizetype total = 0;
    int want = kFTextReadPiece;
    bool first = true;
    // ReadLength 0 reads until the server sends an empty piece. ReadLength 45000 asks for 20000,
    // 20000 and then 5000. A negative ReadLength sends no request and returns "".
    while (ReadLength == 0 || total < ReadLength) {
        if (ReadLength != 0 && total + want > ReadLength)
            want = int(ReadLength - total);
        QString piece;
        if (!DoGetFText(FieldName, RowSpec, piece, want, first) || piece.isEmpty())
            break;
        text += piece;
        first = false;
        total += piece.size();
    }
    // left() cuts off whatever the server sent beyond ReadLength.
    return ReadLength > 0 ? text.left(ReadLength) : text;
}

bool KLVEditor::GetFTextIntoFile(const QString& FieldName, const QString& FileName, int Row)
{
    return GetFTextIntoFile2(FieldName, FileName, QString::number(Row));
}

bool KLVEditor::GetFTextIntoFile2(const QString& FieldName, const QString& FileName, const QString& RowSpec)
{
    Common::CallTrace trace("Editor.", "GetFTextIntoFile");
    ClearLastError();
    // Written aside and put in place at the end, so a failed read leaves no half text behind.
    QSaveFile file(FileName);
    if (!file.open(QIODevice::WriteOnly)) {
        setFileError(22, file.errorString());
        return false;
    }
    // The text is always written as UTF-8. One encoder serves all pieces and keeps its state
    // between calls, so a surrogate pair split across two pieces still encodes to one character.
    QStringEncoder utf8(QStringEncoder::Utf8);
    QString piece;
    bool first = true;
    for (;;) {
        // A failed read discards what was written, and any existing file stays untouched.
        if (!DoGetFText(FieldName, RowSpec, piece, kFTextReadPiece, first)) {
            file.cancelWriting();
            return false;
        }
        first = false;
        if (piece.isEmpty())
            break;
        const QByteArray bytes = utf8(piece);
        if (file.write(bytes) != bytes.size()) {
            setFileError(23, file.errorString());
            file.cancelWriting();
            return false;
        }
    }
    // The commit puts the written file in place. Its failure is reported with code 23, like a
    // failed write.
    if (!file.commit()) {
        setFileError(23, file.errorString());
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Table rows

bool KLVEditor::InsertRow(int RowNumber)
{
    return InsertRow2(QString::number(RowNumber));
}

bool KLVEditor::InsertRow2(const QString& RowSpec)
{
    ClearLastError();
    return request(builder().buildRIN(m_editTid, RowSpec));
}

bool KLVEditor::DeleteRow(int RowNumber)
{
    return DeleteRows(QString::number(RowNumber));
}

bool KLVEditor::DeleteRows(const QString& RowSpec)
{
    ClearLastError();
    return request(builder().buildRDL(m_editTid, RowSpec));
}

bool KLVEditor::DeleteAllRows()
{
    // "*" selects every row.
    return DeleteRows(u"*"_s);
}

bool KLVEditor::MoveRow(int FromRow, int ToRow)
{
    // MoveRows returns the request's success as a bool in a variant.
    return MoveRows(QString::number(FromRow), QString::number(ToRow)).toBool();
}

QVariant KLVEditor::MoveRows(const QString& FromRows, const QString& ToRow)
{
    ClearLastError();
    return QVariant(request(builder().buildRMV(m_editTid, FromRows, ToRow)));
}

// ---------------------------------------------------------------------------------------------
// Fields and field lists

QSharedPointer<KLVEditField> KLVEditor::BuildEditField(const QString& name) const
{
    // Reads the result set's current record, so the caller must have positioned it. Column 2 is
    // the field's true name, while the name given is the one asked for.
    const auto column = [this](int n) { return m_result->GetFieldVal(n); };
    auto field = QSharedPointer<KLVEditField>::create();
    field->SetRow(Common::ToLong(column(1)));
    field->SetName(name);
    KLVEditFieldProperties& p = *field->GetProperties();
    p.setTrueName(column(2));
    p.setVal(column(3));
    p.setOldVal(column(4));
    p.setIsModifiable(isFlagSet(column(5)));
    p.setIsModified(isFlagSet(column(6)));
    p.setWEXAArt(column(7));
    p.setKLVType(column(8));
    p.setLength(Common::ToLong(column(9)));
    p.setIsSkip(isFlagSet(column(10)));
    p.setScrProtection(ScrProtectionFromText(column(11)));
    p.setPrioDisp(column(12));
    p.setPrioEdit(column(13));
    p.setIsCustom(isFlagSet(column(14)));
    p.setIsAlias(isFlagSet(column(15)));
    return field;
}

QString KLVEditor::JoinFieldList(const QStringList& names)
{
    // The names are joined with plain commas, with no blanks. An empty list gives an empty field
    // part.
    return names.join(u',');
}

QSharedPointer<KLVEditField> KLVEditor::CreateEditField(const QString& FieldName, int Row, const QString& NewValue)
{
    // A local field only, with no request. Its new value makes it pending for updateFields.
    auto field = QSharedPointer<KLVEditField>::create();
    field->SetName(FieldName);
    field->SetRow(Row);
    field->setNewVal(NewValue);
    return field;
}

QSharedPointer<KLVEditField> KLVEditor::GetEditField(const QString& FieldName, int Row)
{
    return GetEditField2(FieldName, QString::number(Row));
}

QSharedPointer<KLVEditField> KLVEditor::GetEditField2(const QString& FieldName, const QString& RowSpec)
{
    ClearLastError();
    if (!request(builder().buildGFV(m_editTid, RowSpec, FieldName)))
        return {};
    if (!m_result->SetCurrRecord(1, true)) {
        setApiErrorCode(16);
        return {};
    }
    return BuildEditField(FieldName);
}

QSharedPointer<KLVBoundEditField> KLVEditor::GetBoundEditField(const QString& FieldName, const QString& RowSpec)
{
    // The bound field is made and returned also when reading failed. It then gets a null field.
    QSharedPointer<KLVEditField> field = GetEditField2(FieldName, RowSpec);
    auto bound = QSharedPointer<KLVBoundEditField>::create();
    bound->InitBoundField(sharedFromThis(), field);
    return bound;
}

QSharedPointer<KLVEditFieldList> KLVEditor::GetEditFieldListA(const QStringList& FieldList, int Row)
{
    return GetEditFieldListA2(FieldList, QString::number(Row));
}

QSharedPointer<KLVEditFieldList> KLVEditor::GetEditFieldList(const QString& FieldList, int Row)
{
    return GetEditFieldList2(FieldList, QString::number(Row));
}

QSharedPointer<KLVEditFieldList> KLVEditor::GetEditFieldList2(const QString& FieldList, const QString& RowSpec)
{
    return GetEditFieldListA2(Common::SplitList(FieldList), RowSpec);
}

QSharedPointer<KLVEditFieldList> KLVEditor::GetEditFieldListA2(const QStringList& FieldList, const QString& RowSpec)
{
    ClearLastError();
    if (!request(builder().buildGFV(m_editTid, RowSpec, JoinFieldList(FieldList))))
        return {};
    // With no names given, the server answers every field, and the names come from column 2.
    const bool allFields = Common::IsEmptyList(FieldList);
    auto list = QSharedPointer<KLVEditFieldList>::create();
    qsizetype nameIndex = 0;
    int lastRow = 0;
    // The first record's row becomes the list's row. With names given, the records pair with them
    // by position, and surplus records end the list: names a and b answered with three records
    // give a and b. An answer with no record gives an empty list and no error.
    for (int record = 1; m_result->SetCurrRecord(record, true); ++record) {
        const int row = Common::ToLong(m_result->GetFieldVal(1));
        if (record == 1) {
            list->SetRow(row);
        } else {
            // The answer may go on into the next row: this list is one row's.
            if (row != lastRow)
                break;
            if (!allFields && ++nameIndex >= FieldList.size())
                break;
        }
        const QString name = allFields ? m_result->GetFieldVal(2) : FieldList[nameIndex];
        QSharedPointer<KLVEditField> field = BuildEditField(name);
        lastRow = field->Row();
        list->AddField(field);
    }
    return list;
}

QSharedPointer<KLVEditFieldList> KLVEditor::CreateEditFieldListA(const QStringList& FieldList, int Row)
{
    auto list = QSharedPointer<KLVEditFieldList>::create();
    list->InitFromNames(FieldList, Row);
    return list;
}

QSharedPointer<KLVEditFieldList> KLVEditor::CreateEditFieldListAW(const QStringList& FieldList,
                                                                  const QStringList& FieldValues, int Row)
{
    auto list = QSharedPointer<KLVEditFieldList>::create();
    list->InitFromNamesAndValues(FieldList, FieldValues, Row);
    return list;
}

QSharedPointer<KLVEditFieldList> KLVEditor::RefreshEditFieldList(const QSharedPointer<KLVEditFieldList>& FieldList)
{
    if (!FieldList) {
        ClearLastError();
        return {};
    }
    // Reads the same names for the same row again. A null list clears the error and returns null.
    return GetEditFieldListA(FieldList->FieldNames(), FieldList->Row());
}

bool KLVEditor::updateFields(KLVEditFieldList& list)
{
    // A name held twice stands for one field: it is sent once.
    QList<QSharedPointer<KLVEditField>> pending;
    QSet<const KLVEditField*> seen;
    for (int i = 1; i <= list.FieldCount(); ++i) {
        // Only fields with a new value are sent. A field object listed twice is caught by its
        // address.
        QSharedPointer<KLVEditField> field = list.GetFieldByNumber(i);
        if (field && field->HasNewVal() && !seen.contains(field.data())) {
            seen.insert(field.data());
            pending.append(field);
        }
    }
    if (pending.isEmpty())
        return true;
    // The result set takes at most this many lines for one batch; a part of the changes
    // must not go out alone.
    if (pending.size() > KLVResultSet::MaxBatchCommands || (m_hadSession && !m_session)) {
        setApiErrorCode(26);
        return false;
    }
    // Every field of the list goes to the list's row, given as a number.
    const QString rowSpec = QString::number(list.Row());
    for (const QSharedPointer<KLVEditField>& field : pending)
        m_result->SendCommandLineBatch(builder().buildSFV(m_editTid, rowSpec, field->Name(), field->NewVal(), false),
                                       true);
    // The queued lines go out together here. On failure the error keeps the server's messages
    // about the batch.
    if (!m_result->FinishBatchCommands(m_editTid)) {
        SetApiError(Common::GetErrorText(26), 0, m_result->Context(), m_result->GetCurrentError()->ErrorMessages());
        return false;
    }
    // Only now are the values at the server; until then the caller may send them again.
    for (const QSharedPointer<KLVEditField>& field : pending)
        field->ClearNewVal();
    return true;
}

QSharedPointer<KLVEditFieldList> KLVEditor::UpdateEditFields(const QSharedPointer<KLVEditFieldList>& FieldList,
                                                             bool Reload)
{
    Common::CallTrace trace("Editor.", "UpdateEditFields");
    ClearLastError();
    if (!FieldList)
        return {};
    // On failure, a reload gives null. Otherwise the list comes back with its values still
    // pending, ready to be sent again.
    if (!updateFields(*FieldList))
        return Reload ? QSharedPointer<KLVEditFieldList>() : FieldList;
    return Reload ? RefreshEditFieldList(FieldList) : FieldList;
}

KLVEditFieldListArray KLVEditor::LoadEditRows(const QStringList& fieldList, const QString& rowSpec)
{
    // The last error is not reset here. A failed request gives an empty array and leaves the
    // request's error.
    KLVEditFieldListArray rows;
    if (!request(builder().buildGFV(m_editTid, rowSpec, JoinFieldList(fieldList))))
        return rows;
    const bool allFields = Common::IsEmptyList(fieldList);
    QSharedPointer<KLVEditFieldList> current;
    qsizetype nameIndex = 0;
    int previousRow = 0;
    for (int record = 1; m_result->SetCurrRecord(record, true); ++record) {
        const int row = Common::ToLong(m_result->GetFieldVal(1));
        // Each change of row starts a new list and starts the names again. Names a and b for "*"
        // answered as (1,a) (1,b) (2,a) (2,b) give two lists of two fields.
        if (!current || row != previousRow) {
            current = QSharedPointer<KLVEditFieldList>::create();
            current->SetRow(row);
            rows.append(current);
            nameIndex = 0;
        } else {
            ++nameIndex;
        }
        previousRow = row;
        if (allFields)
            current->AddField(BuildEditField(m_result->GetFieldVal(2)));
        else if (nameIndex < fieldList.size())
            current->AddField(BuildEditField(fieldList[nameIndex]));
        // A row answering more fields than were asked for: the extra ones have no name here.
    }
    return rows;
}

KLVEditFieldListArray KLVEditor::GetEditRows(const QString& FieldList, const QString& RowSpec)
{
    return LoadEditRows(Common::SplitList(FieldList), RowSpec);
}

KLVEditFieldListArray KLVEditor::GetEditRowsA(const QStringList& FieldList, const QString& RowSpec)
{
    return LoadEditRows(FieldList, RowSpec);
}

// ---------------------------------------------------------------------------------------------
// Edit objects

bool KLVEditor::HasTablePartCompat()
{
    // Older servers have no table flag in their status, so a row count of at least one stands for
    // a table part.
    if (versionAtLeast(u"3.03"_s))
        return HasTablePart();
    return GetRowCount() >= 1;
}

void KLVEditor::BuildEditObjectRows(KLVEditObject& object, const QStringList& tableNames)
{
    // The server's row count caps the lists taken: a count of 3 with 5 lists read keeps the first
    // 3.
    const int count = GetRowCount();
    if (count > 0) {
        const KLVEditFieldListArray rows = LoadEditRows(tableNames, u"*"_s);
        for (qsizetype i = 0; i < std::min<qsizetype>(count, rows.size()); ++i)
            object.AddRowFieldList(rows[i]);
    }
    // Also when the rows could not be read: the object has a table part.
    if (!object.HasTablePart())
        object.InitRows(tableNames, 0);
}

void KLVEditor::BuildEditObjectRowsByRow(KLVEditObject& object, const QStringList& tableNames)
{
    // For older servers, row 1's names set the table layout, then rows 2 to the row count are read
    // one request each, stopping at the first failure.
    QSharedPointer<KLVEditFieldList> list = GetEditFieldListA(tableNames, 1);
    if (!list)
        return;
    object.InitRows(list->FieldNames(), 0);
    object.AddRowFieldList(list);
    const int count = GetRowCount();
    for (int row = 2; row <= count; ++row) {
        list = GetEditFieldListA(tableNames, row);
        if (!list)
            break;
        object.AddRowFieldList(list);
    }
}

QSharedPointer<KLVEditObject> KLVEditor::CreateEditObjectA(const QStringList& HeaderFieldList,
                                                           const QVariant& TableFieldList, int RowNumber)
{
    // Built locally without a request. A table part is set up only when TableFieldList holds a
    // list.
    auto object = QSharedPointer<KLVEditObject>::create();
    object->InitHeadFromNames(HeaderFieldList);
    QStringList tableNames;
    if (stringListFrom(TableFieldList, tableNames))
        object->InitRows(tableNames, RowNumber);
    return object;
}

QSharedPointer<KLVEditObject> KLVEditor::CreateEditObjectL(const QSharedPointer<KLVEditFieldList>& HeaderFieldList,
                                                           const QVariant& TableFieldList, int RowNumber)
{
    auto object = QSharedPointer<KLVEditObject>::create();
    object->InitHead(HeaderFieldList);
    QStringList tableNames;
    if (stringListFrom(TableFieldList, tableNames))
        object->InitRows(tableNames, RowNumber);
    return object;
}

QSharedPointer<KLVEditObject> KLVEditor::GetEditObject(const QString& HeaderFieldList, const QVariant& TableFieldList)
{
    const QStringList header = Common::SplitList(HeaderFieldList);
    // Here only a string variant gives a table part, and only when the server reports one. A list
    // variant is passed on as no table.
    if (TableFieldList.typeId() == QMetaType::QString && HasTablePartCompat())
        return GetEditObjectA(header, QVariant(Common::SplitList(TableFieldList.toString())));
    return GetEditObjectA(header, QVariant());
}

QSharedPointer<KLVEditObject> KLVEditor::GetEditObjectA(const QStringList& HeaderFieldList,
                                                        const QVariant& TableFieldList)
{
    Common::CallTrace trace("Editor.", "GetEditObjectA");
    ClearLastError();
    // The header is read as row 0. Without it there is no object.
    QSharedPointer<KLVEditFieldList> head = GetEditFieldListA(HeaderFieldList, 0);
    if (!head)
        return {};
    auto object = QSharedPointer<KLVEditObject>::create();
    object->InitHead(head);
    QStringList tableNames;
    // Servers from 3.06 on read all rows in one request, while older ones read them row by row.
    if (stringListFrom(TableFieldList, tableNames) && HasTablePartCompat()) {
        if (versionAtLeast(u"3.06"_s))
            BuildEditObjectRows(*object, tableNames);
        else
            BuildEditObjectRowsByRow(*object, tableNames);
    }
    return object;
}

QSharedPointer<KLVEditObject> KLVEditor::RefreshEditObject(const QSharedPointer<KLVEditObject>& EditObject)
{
    if (!EditObject) {
        ClearLastError();
        return {};
    }
    // Reads the same header names, and the table names only when the object already had a table
    // part.
    const QVariant tableNames = EditObject->HasTablePart() ? QVariant(EditObject->TableFieldNames()) : QVariant();
    return GetEditObjectA(EditObject->HeaderFieldNames(), tableNames);
}

QSharedPointer<KLVEditObject> KLVEditor::UpdateEditObject(const QSharedPointer<KLVEditObject>& EditObject, bool Reload)
{
    Common::CallTrace trace("Editor.", "UpdateEditObject");
    ClearLastError();
    if (!EditObject)
        return {};
    // Each step starts with a clean last error; the first failure is what the caller sees.
    QSharedPointer<KLVError> firstError;
    const auto note = [&](bool ok) {
        if (!ok && !firstError)
            firstError = m_lastError;
        return ok;
    };

    // The header fields go first, at row 0.
    note(updateFields(*EditObject->GetFields(0)));

    ClearLastError();
    QString count;
    // Without the server's row count, inserting rows would put them at a guess.
    if (note(readTAStatus(u"NUMROWS"_s, count))) {
        // Example: the server has 2 rows and the object 4. Rows 3 and 4 are inserted before their
        // fields are sent, and rows 1 and 2 are updated in place. Server rows beyond the object's
        // count are left alone.
        const int serverRows = leadingNumber(count);
        for (int row = 1; row <= EditObject->RowCount(); ++row) {
            // A row that could not be inserted shifts every later one: stop there.
            if (serverRows < row && !note(InsertRow(row)))
                break;
            ClearLastError();
            note(updateFields(*EditObject->GetFields(row)));
        }
    }

    // A reload clears the last error itself through GetEditObjectA, so the first failure is put
    // back only after it.
    QSharedPointer<KLVEditObject> result = Reload ? RefreshEditObject(EditObject) : EditObject;
    if (firstError)
        m_lastError = firstError;
    return result;
}
