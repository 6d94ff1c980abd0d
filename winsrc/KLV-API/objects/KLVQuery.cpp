/*
 * KLVQuery runs read-only queries against a server through a KLVResultSet: each public start or
 * read entry clears the last error, resets the transaction id to "0", builds field metadata, then
 * sends one command line made by a lazily created KLVCmdBuilder. A successful answer may leave an
 * open transaction id, through which the navigation methods fetch further blocks on demand and,
 * once enough blocks were read, ask for the next block ahead. A failed block or a break is kept in
 * m_readError, ends the selection until the next command resets it, and is reported again on every
 * later move. Break ends the waiting command and the selection and sends at most one break line
 * per selection. Messages from the result set go to collectors first and otherwise leave as
 * signals.
 */
#include "KLVQuery.h"
#include "Common.h"
#include "KLV.h"
#include "KLVBoundEditField.h"
#include "KLVCmdBuilder.h"
#include "KLVDispatch.h"
#include "KLVEditField.h"
#include "KLVEditor.h"
#include "KLVResultSet.h"
#include "KLVSelection.h"
#include "KLVSockComm.h"

#include <utility>

using namespace Qt::StringLiterals;

KLVQuery::KLVQuery(QObject* parent)
    : QObject(parent), m_result(new KLVResultSet(this)), m_lastError(QSharedPointer<KLVError>::create())
{
    // Every message the result set reports passes routeMessage, so collectors get the first claim
    // before any signal is emitted.
    connect(m_result, &KLVResultSet::MessageReceived, this, &KLVQuery::routeMessage);
    // Everything a query asks only reads: a break ends it at once.
    m_result->setReadsOnly(true);
    // A break reported by the result set ends the selection the same way as Break does.
    connect(m_result, &KLVResultSet::brokenOff, this, &KLVQuery::endAsBrokenOff);
}

KLVQuery::~KLVQuery()
{
    // Only the builder is deleted here; builder() creates it lazily on first use, so it may still
    // be null.
    delete m_builder;
}

void KLVQuery::SetConnection(KLVSockComm* connection)
{
    m_result->SetConnection(connection);
}

void KLVQuery::SetSession(KLV* session, bool holdSession)
{
    m_session = session;
    // With holdSession the query keeps the session alive through m_sessionRef; otherwise only the
    // raw pointer is kept. A null session clears both.
    m_sessionRef = session && holdSession ? session->sharedFromThis() : QSharedPointer<KLV>();
}

QSharedPointer<KLV> KLVQuery::Session() const
{
    if (m_sessionRef)
        return m_sessionRef;
    // Without a held reference a shared pointer is made from the raw pointer on each call.
    return m_session ? m_session->sharedFromThis() : QSharedPointer<KLV>();
}

KLVCmdBuilder& KLVQuery::builder()
{
    // Created on first use and owned by the query until the destructor deletes it.
    if (!m_builder)
        m_builder = new KLVCmdBuilder;
    return *m_builder;
}

int KLVQuery::MaxResultsetSize() const
{
    // The maximum is the result set's data cache size; the query keeps no value of its own.
    return m_result->DataCacheSize();
}

void KLVQuery::setMaxResultsetSize(int size)
{
    m_result->setDataCacheSize(size);
}

// ---------------------------------------------------------------------------------------------
// Errors and messages

void KLVQuery::clearLastError()
{
    // An empty error of the query's own is never changed, so it can stay: a record loop then
    // makes no new object per record. One still held by the result set may yet be filled.
    const KLVError& e = *m_lastError;
    // After takeCurrentError, m_lastError is the very object the result set holds, so even an
    // empty one is replaced here: the result set may still write into it.
    if (e.Number() != 0 || !e.Message().isEmpty() || !e.Context().isEmpty() || e.messageCount() > 0 ||
        m_lastError == m_result->GetCurrentError())
        m_lastError = QSharedPointer<KLVError>::create();
}

void KLVQuery::setApiError(int code)
{
    // A new object is made each time because m_lastError may be shared with m_readError or with
    // the result set; writing into the old one would change those as well.
    m_lastError = QSharedPointer<KLVError>::create();
    m_lastError->SetError(0, Common::GetErrorText(code), m_result->Context());
    m_lastError->setApiErrorCode(code);
}

void KLVQuery::takeCurrentError()
{
    // The pointer is shared, not filled in: later changes the result set makes to its current
    // error show through m_lastError.
    m_lastError = m_result->GetCurrentError();
}

QString KLVQuery::GetLastError() const
{
    return m_lastError->Message();
}

void KLVQuery::routeMessage(const QSharedPointer<KLVMessage>& message)
{
    // A message a collector takes emits no signal at all, not even MessageReceived.
    if (m_collectors.collect(message))
        return;
    QString text = message->Text();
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
    // Sent for every message that no collector took, after the typed text signal.
    Q_EMIT MessageReceived(argument);
}

// ---------------------------------------------------------------------------------------------
// Metadata

void KLVQuery::loadResultMetaData()
{
    const KLVFieldMetaDataList columns = m_result->GetFieldMetaData();
    // Metadata is replaced only when it is enabled and the server sent columns; otherwise what the
    // field list or array built before sending stays in use.
    if (!m_enableQueryMetaData || columns.isEmpty())
        return;
    // A fresh object rather than a merge into the old one, so a pointer to the earlier metadata
    // handed out before is left unchanged.
    auto metaData = QSharedPointer<KLVQueryMetaData>::create();
    metaData->MergeServerMetaData(columns);
    m_metaData = metaData;
}

void KLVQuery::metaDataFromList(const QString& fieldList)
{
    auto metaData = QSharedPointer<KLVQueryMetaData>::create();
    metaData->InitFromList(fieldList);
    m_metaData = metaData;
}

bool KLVQuery::metaDataFromArray(const QStringList& names)
{
    // An empty array is refused like one whose first name is empty.
    if (names.isEmpty() || names.first().isEmpty()) {
        // On refusal m_metaData keeps whatever it held before.
        setApiError(14);
        return false;
    }
    auto metaData = QSharedPointer<KLVQueryMetaData>::create();
    metaData->InitFromArray(names);
    m_metaData = metaData;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Selections

bool KLVQuery::executeSelection(const KLVSelection& selection, const QString& fieldList, int blockSize, int offset,
                                const EditorContext& editor)
{
    // A negative size means the query's default; for example StartQueryZO with DatasetSize -1 asks
    // for m_datasetSize records per block.
    if (blockSize < 0)
        blockSize = m_datasetSize;
    // Read error, block count and break flag are reset before the command goes out, so a failure
    // or break of the previous selection cannot end this one.
    newResult();
    return openAnswer(builder().buildEXQ(m_tid, selection.KLVSelString(), fieldList, blockSize, offset, editor.tid,
                                         editor.row, editor.fieldName, m_timeOut, m_enableQueryMetaData));
}

bool KLVQuery::openAnswer(const QString& line)
{
    // The command is sent with the id the caller set, "0" for every public entry in this file.
    if (!m_result->ProcessCommand(m_tid, line, QString(), true)) {
        takeCurrentError();
        return false;
    }
    // The answer's id is what later block requests and a break refer to.
    m_tid = m_result->getTID();
    // Metadata is loaded only after success, so a failed start keeps the metadata built from the
    // caller's field list.
    loadResultMetaData();
    return true;
}

bool KLVQuery::startQuery(const QString& tableName, const QString& fieldList, const QString& krit,
                          const QString& sortKey, bool byRows, int aliveFlag, bool ascending, bool andJunction,
                          int offset, int blockSize)
{
    clearLastError();
    m_tid = u"0"_s;
    // Metadata comes from the caller's list before anything is sent, so GetFieldN has names to
    // look up even when the server sends no columns.
    metaDataFromList(fieldList);
    KLVSelection selection;
    selection.setTableName(tableName);
    selection.SetSelection(krit, sortKey, byRows, aliveFlag, ascending, andJunction);
    return executeSelection(selection, fieldList, blockSize, offset);
}

bool KLVQuery::startQueryArray(const QString& tableName, const QStringList& fieldNames, const QString& krit,
                               const QString& sortKey, bool byRows, int aliveFlag, bool ascending, bool andJunction,
                               int offset, int blockSize)
{
    clearLastError();
    m_tid = u"0"_s;
    if (!metaDataFromArray(fieldNames))
        return false;
    KLVSelection selection;
    selection.setTableName(tableName);
    selection.SetSelection(krit, sortKey, byRows, aliveFlag, ascending, andJunction);
    // The list sent to the server is rebuilt from the metadata, so the names looked up later and
    // the text sent always match.
    return executeSelection(selection, m_metaData->GetFieldList(), blockSize, offset);
}

bool KLVQuery::StartQuery(const QString& TableName, const QString& FieldList, const QString& Krit,
                          const QString& SortKey, bool Ascending, bool AndJunction)
{
    Common::CallTrace trace("Query.", "StartQuery");
    // Fixed here: records not by rows, every alive flag, offset 0 and the default block size.
    return startQuery(TableName, FieldList, Krit, SortKey, false, aliveFlagAll, Ascending, AndJunction, 0,
                      m_datasetSize);
}

bool KLVQuery::StartQueryN(const QString& TableName, const QStringList& FieldList, const QString& Krit,
                           const QString& SortKey, bool Ascending, bool AndJunction)
{
    Common::CallTrace trace("Query.", "StartQueryN");
    // Same fixed values as StartQuery, with the field names given as an array.
    return startQueryArray(TableName, FieldList, Krit, SortKey, false, aliveFlagAll, Ascending, AndJunction, 0,
                           m_datasetSize);
}

bool KLVQuery::StartQueryZ(const QString& TableName, const QString& FieldList, const QString& Krit,
                           const QString& SortKey, bool ByRows, bool Ascending, bool AndJunction)
{
    Common::CallTrace trace("Query.", "StartQueryZ");
    // Only the rows flag is taken from the caller; offset stays 0 and the block size the default.
    return startQuery(TableName, FieldList, Krit, SortKey, ByRows, aliveFlagAll, Ascending, AndJunction, 0,
                      m_datasetSize);
}

bool KLVQuery::StartQueryZN(const QString& TableName, const QStringList& FieldList, const QString& Krit,
                            const QString& SortKey, bool ByRows, bool Ascending, bool AndJunction)
{
    Common::CallTrace trace("Query.", "StartQueryZN");
    return startQueryArray(TableName, FieldList, Krit, SortKey, ByRows, aliveFlagAll, Ascending, AndJunction, 0,
                           m_datasetSize);
}

bool KLVQuery::StartQueryZO(const QString& TableName, const QString& FieldList, const QString& Krit,
                            const QString& SortKey, bool ByRows, bool Ascending, bool AndJunction, int Offset,
                            int DatasetSize)
{
    Common::CallTrace trace("Query.", "StartQueryZO");
    // Offset and block size are passed on; a negative DatasetSize falls back to the default in
    // executeSelection.
    return startQuery(TableName, FieldList, Krit, SortKey, ByRows, aliveFlagAll, Ascending, AndJunction, Offset,
                      DatasetSize);
}

bool KLVQuery::StartQueryZON(const QString& TableName, const QStringList& FieldList, const QString& Krit,
                             const QString& SortKey, bool ByRows, bool Ascending, bool AndJunction, int Offset,
                             int DatasetSize)
{
    Common::CallTrace trace("Query.", "StartQueryZON");
    return startQueryArray(TableName, FieldList, Krit, SortKey, ByRows, aliveFlagAll, Ascending, AndJunction, Offset,
                           DatasetSize);
}

bool KLVQuery::StartQueryZOA(const QString& TableName, const QString& FieldList, const QString& Krit,
                             const QString& SortKey, bool ByRows, int AliveFlag, bool Ascending, bool AndJunction,
                             int Offset, int DatasetSize)
{
    Common::CallTrace trace("Query.", "StartQueryZOA");
    // The one entry of the list form that lets the caller choose the alive flag.
    return startQuery(TableName, FieldList, Krit, SortKey, ByRows, AliveFlag, Ascending, AndJunction, Offset,
                      DatasetSize);
}

bool KLVQuery::StartQueryZOAN(const QString& TableName, const QStringList& FieldList, const QString& Krit,
                              const QString& SortKey, bool ByRows, int AliveFlag, bool Ascending, bool AndJunction,
                              int Offset, int DatasetSize)
{
    Common::CallTrace trace("Query.", "StartQueryZOAN");
    // Array form of StartQueryZOA: the names are checked before anything is sent.
    return startQueryArray(TableName, FieldList, Krit, SortKey, ByRows, AliveFlag, Ascending, AndJunction, Offset,
                           DatasetSize);
}

bool KLVQuery::StartQuerySel(const QSharedPointer<KLVSelection>& Selection, const QString& FieldList)
{
    Common::CallTrace trace("Query.", "StartQuerySel");
    clearLastError();
    m_tid = u"0"_s;
    // Metadata is replaced before the selection is checked, so even a refused null selection
    // leaves the new list's metadata behind.
    metaDataFromList(FieldList);
    if (!Selection) {
        setApiError(9);
        return false;
    }
    return executeSelection(*Selection, FieldList, m_datasetSize, 0);
}

bool KLVQuery::StartQuerySelN(const QSharedPointer<KLVSelection>& Selection, const QStringList& FieldNames)
{
    Common::CallTrace trace("Query.", "StartQuerySelN");
    clearLastError();
    m_tid = u"0"_s;
    // Here the names are checked first: with both an empty array and a null selection, the array
    // error is the one reported.
    if (!metaDataFromArray(FieldNames))
        return false;
    if (!Selection) {
        setApiError(9);
        return false;
    }
    return executeSelection(*Selection, m_metaData->GetFieldList(), m_datasetSize, 0);
}

bool KLVQuery::startFieldQuery(const QString& tableName, const QString& sortKey, const QString& krit,
                               const QString& fieldList, const QSharedPointer<KLVBoundEditField>& refField)
{
    // A null bound field yields neither editor nor field and is refused below.
    const QSharedPointer<KLVEditor> editor = refField ? refField->Editor() : QSharedPointer<KLVEditor>();
    const QSharedPointer<KLVEditField> field = refField ? refField->EditField() : QSharedPointer<KLVEditField>();
    if (!editor || !field) {
        // A field that could not be read has no place in an editor to choose for.
        setApiError(9);
        return false;
    }
    KLVSelection selection;
    selection.setTableName(tableName);
    selection.SetSelection(krit, sortKey);
    // The row goes as decimal text, for example row 3 becomes "3", together with the editor's
    // transaction id and the field name.
    const EditorContext context{editor->EditTID(), QString::number(field->Row()), field->Name()};
    return executeSelection(selection, fieldList, m_datasetSize, 0, context);
}

QVariant KLVQuery::StartFieldQuery(const QString& TableName, const QString& SortKey, const QString& Krit,
                                   const QString& FieldList, const QSharedPointer<KLVBoundEditField>& RefField)
{
    Common::CallTrace trace("Query.", "StartFieldQuery");
    clearLastError();
    m_tid = u"0"_s;
    metaDataFromList(FieldList);
    // The bool result is returned wrapped in a QVariant.
    return startFieldQuery(TableName, SortKey, Krit, FieldList, RefField);
}

QVariant KLVQuery::StartFieldQueryA(const QString& TableName, const QString& SortKey, const QString& Krit,
                                    const QStringList& FieldNames, const QSharedPointer<KLVBoundEditField>& RefField)
{
    Common::CallTrace trace("Query.", "StartFieldQueryA");
    clearLastError();
    m_tid = u"0"_s;
    // A refused array returns a QVariant holding false.
    if (!metaDataFromArray(FieldNames))
        return false;
    return startFieldQuery(TableName, SortKey, Krit, m_metaData->GetFieldList(), RefField);
}

QString KLVQuery::GetERPQueryString(const QString& Krit, const QString& Key, bool ByRows, int AliveFlag, bool Ascending,
                                    bool AndJunction) const
{
    KLVSelection selection;
    // Nothing is sent and no table is set: only the selection text the given criteria would
    // produce is returned.
    selection.SetSelection(Krit, Key, ByRows, AliveFlag, Ascending, AndJunction);
    return selection.SelString();
}

// ---------------------------------------------------------------------------------------------
// Records by reference

bool KLVQuery::recordByRef(const QString& tableName, const QString& ref, const QString& fieldList, bool byRows,
                           bool moveToFirst)
{
    KLVSelection selection;
    selection.setTableName(tableName);
    // For example ref "42" selects with "id=42", over both alive states, ascending and with AND.
    selection.SetSelection(u"id="_s + ref, QString(), byRows, aliveFlagBoth, true, true);
    if (!executeSelection(selection, fieldList, m_datasetSize, 0)) {
        // The answer's transaction id counts even when the query was refused.
        m_tid = m_result->getTID();
        return false;
    }
    // With moveToFirst the first record is made current at once, so the call is false when no
    // record came; otherwise the caller starts with GetFirstRecord.
    return moveToFirst ? m_result->MoveNext(true) : true;
}

bool KLVQuery::GetRecordByRef(const QString& TableName, const QString& Ref, const QString& FieldList)
{
    Common::CallTrace trace("Query.", "GetRecordByRef");
    clearLastError();
    m_tid = u"0"_s;
    // The reference is checked before the metadata is built, so a refused call keeps the previous
    // metadata.
    if (Common::IsNullRefText(Ref)) {
        setApiError(7);
        return false;
    }
    metaDataFromList(FieldList);
    return recordByRef(TableName, Ref, FieldList, false, true);
}

bool KLVQuery::GetRecordByRefN(const QString& TableName, const QString& Ref, const QStringList& FieldList)
{
    Common::CallTrace trace("Query.", "GetRecordByRefN");
    clearLastError();
    m_tid = u"0"_s;
    // The names are checked before the reference: with both bad, the array error is the one
    // reported.
    if (!metaDataFromArray(FieldList))
        return false;
    if (Common::IsNullRefText(Ref)) {
        setApiError(7);
        return false;
    }
    return recordByRef(TableName, Ref, m_metaData->GetFieldList(), false, true);
}

bool KLVQuery::GetRecordByRefR(const QString& TableName, const QString& Ref, const QString& FieldList, bool ByRows)
{
    Common::CallTrace trace("Query.", "GetRecordByRefR");
    clearLastError();
    m_tid = u"0"_s;
    if (Common::IsNullRefText(Ref)) {
        setApiError(7);
        return false;
    }
    metaDataFromList(FieldList);
    // Unlike GetRecordByRef, no record is made current; the result set stays before its first
    // record.
    return recordByRef(TableName, Ref, FieldList, ByRows, false);
}

bool KLVQuery::GetRecordByRefRN(const QString& TableName, const QString& Ref, const QStringList& FieldList, bool ByRows)
{
    Common::CallTrace trace("Query.", "GetRecordByRefRN");
    clearLastError();
    m_tid = u"0"_s;
    if (!metaDataFromArray(FieldList))
        return false;
    if (Common::IsNullRefText(Ref)) {
        setApiError(7);
        return false;
    }
    return recordByRef(TableName, Ref, m_metaData->GetFieldList(), ByRows, false);
}

bool KLVQuery::readRecord(const QString& ref, const QString& fieldList)
{
    newResult();
    // Only one record is asked for, not by rows, with the id the caller set.
    const QString line = builder().buildRDP(m_tid, ref, fieldList, false, 1, m_enableQueryMetaData);
    if (!m_result->ProcessCommand(m_tid, line, QString(), true)) {
        takeCurrentError();
        return false;
    }
    // One record needs no open transaction: the id stays "0".
    loadResultMetaData();
    // True only when a record came and became current.
    return m_result->MoveNext(true);
}

bool KLVQuery::ReadRecord(const QString& Ref, const QString& FieldList)
{
    Common::CallTrace trace("Query.", "ReadRecord");
    clearLastError();
    m_tid = u"0"_s;
    if (Common::IsNullRefText(Ref)) {
        setApiError(7);
        return false;
    }
    metaDataFromList(FieldList);
    return readRecord(Ref, FieldList);
}

bool KLVQuery::ReadRecordN(const QString& Ref, const QStringList& FieldList)
{
    Common::CallTrace trace("Query.", "ReadRecordN");
    clearLastError();
    m_tid = u"0"_s;
    if (!metaDataFromArray(FieldList))
        return false;
    if (Common::IsNullRefText(Ref)) {
        setApiError(7);
        return false;
    }
    return readRecord(Ref, m_metaData->GetFieldList());
}

bool KLVQuery::readRecords(const QString& refList, const QString& fieldList, bool byRows)
{
    // Checked before anything is sent, which also refuses an empty joined array from
    // ReadRecordsAN.
    if (refList.isEmpty()) {
        setApiError(7);
        return false;
    }
    newResult();
    // Each block holds up to m_datasetSize records; further ones come through navigation.
    const QString line = builder().buildRDP(m_tid, refList, fieldList, byRows, m_datasetSize, m_enableQueryMetaData);
    if (!m_result->ProcessCommand(m_tid, line, QString(), true)) {
        takeCurrentError();
        return false;
    }
    // Unlike readRecord, the answer's id is kept so that further blocks can be fetched.
    m_tid = m_result->getTID();
    loadResultMetaData();
    return true;
}

bool KLVQuery::ReadRecords(const QString& RefList, const QString& FieldList, bool ByRows)
{
    Common::CallTrace trace("Query.", "ReadRecords");
    clearLastError();
    m_tid = u"0"_s;
    metaDataFromList(FieldList);
    return readRecords(RefList, FieldList, ByRows);
}

bool KLVQuery::ReadRecordsN(const QString& RefList, const QStringList& FieldList, bool ByRows)
{
    Common::CallTrace trace("Query.", "ReadRecordsN");
    clearLastError();
    m_tid = u"0"_s;
    if (!metaDataFromArray(FieldList))
        return false;
    return readRecords(RefList, m_metaData->GetFieldList(), ByRows);
}

bool KLVQuery::ReadRecordsAN(const QStringList& RefList, const QStringList& FieldList, bool ByRows)
{
    Common::CallTrace trace("Query.", "ReadRecordsAN");
    clearLastError();
    m_tid = u"0"_s;
    if (!metaDataFromArray(FieldList))
        return false;
    // For example ["12", "34"] is sent as "12;34"; an empty array joins to "" and is refused in
    // readRecords.
    return readRecords(RefList.join(u';'), m_metaData->GetFieldList(), ByRows);
}

// ---------------------------------------------------------------------------------------------
// Navigation

void KLVQuery::newResult()
{
    m_readError.reset();
    // Counts only blocks fetched after the first answer, since openAnswer does not go through
    // settleBlock.
    m_blocksFetched = 0;
    m_breakSent = false;
}

bool KLVQuery::fetchNextBlock()
{
    // A further block keeps the numbering of the records already held. The one asked for
    // ahead is taken, and the one after it goes out as soon as this one is whole; else the
    // block is asked for now.
    int records = 0;
    const bool claiming = m_result->hasAhead();
    const bool ok = claiming ? m_result->claimAhead(builder().buildGNR(m_tid), &records)
                             : m_result->ProcessCommand(m_tid, builder().buildGNR(m_tid), QString(), false);
    // claimAhead reports the record count through its out-parameter; a direct fetch reads it from
    // the answer afterwards.
    if (!claiming)
        records = m_result->answerRecordCount();
    const bool fetched = settleBlock(ok, records);
    // The block after it, asked for already, is the caller's next only when this one came.
    if (claiming && !fetched)
        m_result->abandonAhead();
    return fetched;
}

bool KLVQuery::settleBlock(bool ok, int records)
{
    // Checked first, so a break that arrived while this block was awaited overrides even a
    // successful answer.
    if (m_readError) {
        // Broken off meanwhile: whatever the answer, the read ends here, as broken off.
        m_lastError = m_readError;
        return false;
    }
    if (!ok) {
        // A block that could not be fetched is no end of the data: the selection ends here,
        // and why stays, so that the caller can tell an incomplete read from a complete one.
        takeCurrentError();
        // The same object is shared; setApiError and clearLastError replace m_lastError with new
        // objects, so the stored read error is not overwritten.
        m_readError = m_lastError;
        return false;
    }
    if (records == 0 && !m_result->atEOF()) {
        // A block with nothing in it and no end would be asked for again and again.
        setApiError(16);
        m_readError = m_lastError;
        return false;
    }
    // Only a block that was settled here counts towards the read-ahead threshold.
    ++m_blocksFetched;
    return true;
}

void KLVQuery::readAhead()
{
    // Only a caller that reads on through further blocks reads the selection to its end (a
    // look-up or a list of the first rows stops within the first ones): it gets the next
    // block asked for while it reads this one, so that the server works meanwhile.
    if (m_blocksFetched < ReadAheadAfterBlocks || m_readError || m_result->atEOF() || Common::IsNoTID(m_tid))
        return;
    // Sent without waiting; fetchNextBlock later claims the answer instead of asking again.
    m_result->sendAhead(m_tid, builder().buildGNR(m_tid));
}

bool KLVQuery::moveToRecord(int n)
{
    // Navigation must run on the library's thread.
    Common::AssertLibraryThread(this);
    // A block read ahead that had to be taken in already (another request needed the
    // connection) is settled first: its failure ends the read as any block's does.
    if (!m_readError && m_result->aheadEnded())
        fetchNextBlock();
    if (m_readError) {
        // The records read before the failure stay; none after it will come.
        m_lastError = m_readError;
        // clearLastError is skipped on this path, so the stored read error is reported again after
        // every move.
        return m_result->SetCurrRecord(n, true);
    }
    clearLastError();
    bool fetched = false;
    // For example with 100 records held and n = 101, one block is fetched; if it brings 100 more,
    // the count is 200 and the loop stops.
    while (m_result->GetRecordCount() < n && !m_result->atEOF()) {
        if (!fetchNextBlock())
            break;
        fetched = true;
    }
    const bool moved = m_result->SetCurrRecord(n, true);
    // A move within blocks already held sends nothing ahead; only a move that needed a fetch may
    // start a read-ahead.
    if (moved && fetched)
        readAhead();
    return moved;
}

bool KLVQuery::GetFirstRecord()
{
    Common::CallTrace trace("Query.", "GetFirstRecord");
    return moveToRecord(1);
}

bool KLVQuery::GetNextRecord()
{
    Common::CallTrace trace("Query.", "GetNextRecord");
    // The target is one past the current record; whether it exists is found out by moveToRecord.
    return moveToRecord(m_result->GetCurrRecordNr() + 1);
}

bool KLVQuery::GetPrevRecord()
{
    Common::CallTrace trace("Query.", "GetPrevRecord");
    // Going back never fetches, since the records before the current one are already held.
    return moveToRecord(m_result->GetCurrRecordNr() - 1);
}

bool KLVQuery::GetRecordRelative(int MoveCount)
{
    Common::CallTrace trace("Query.", "GetRecordRelative");
    // A negative count moves back and fetches nothing; a positive one fetches until the target is
    // held or the data ends.
    return moveToRecord(m_result->GetCurrRecordNr() + MoveCount);
}

bool KLVQuery::GetRecordAbsolute(int RecordNumber)
{
    Common::CallTrace trace("Query.", "GetRecordAbsolute");
    // Fetches blocks until that number is held or the data ends, as every move does.
    return moveToRecord(RecordNumber);
}

bool KLVQuery::GetLastRecord()
{
    Common::CallTrace trace("Query.", "GetLastRecord");
    Common::AssertLibraryThread(this);
    if (m_readError) {
        m_lastError = m_readError;
    } else {
        clearLastError();
        // Every remaining block is fetched in turn; no read-ahead is started, as the loop runs to
        // the end of the data or a failure.
        while (!m_result->atEOF()) {
            if (!fetchNextBlock())
                break;
        }
    }
    // With a stored read error this is the last record held before the failure, not the last of
    // the selection.
    return m_result->SetCurrRecord(m_result->GetRecordCount(), true);
}

int KLVQuery::GetRecordCount() const
{
    // The records held so far, which grows as blocks are fetched; moveToRecord compares its target
    // with this count.
    return m_result->GetRecordCount();
}

int KLVQuery::GetRecordNumber() const
{
    return m_result->GetCurrRecordNr();
}

int KLVQuery::GetRecordTotal() const
{
    return m_result->GetRecordTotal();
}

// ---------------------------------------------------------------------------------------------
// Fields

int KLVQuery::GetFieldCount() const
{
    return m_result->GetFieldCount();
}

QString KLVQuery::GetField(int FieldNr) const
{
    // Reads from the current record by position.
    return m_result->GetFieldVal(FieldNr);
}

QString KLVQuery::GetFieldN(const QString& FieldName) const
{
    // Without metadata a name cannot be mapped to a position, so an empty string is returned.
    if (!m_metaData)
        return {};
    // The name is mapped to a position by the metadata, then read like GetField.
    return m_result->GetFieldVal(m_metaData->GetFieldNumber(FieldName));
}

QStringList KLVQuery::GetFields() const
{
    return m_result->GetFields();
}

// ---------------------------------------------------------------------------------------------
// Break

void KLVQuery::endAsBrokenOff()
{
    // The selection ends here: no further block is asked for, and the reason stays; a block
    // asked for ahead is not wanted.
    m_result->abandonAhead();
    // An existing break error is kept, so a second break leaves the first object in place; any
    // other read error, such as a failed block, gives way to the break.
    if (!m_readError || m_readError->ApiErrorCode() != 32) {
        auto broken = QSharedPointer<KLVError>::create();
        broken->SetError(0, Common::GetErrorText(32), m_result->Context());
        broken->setApiErrorCode(32);
        m_readError = broken;
    }
    // Since settleBlock checks m_readError first, any block answer arriving after this ends the
    // read as broken off.
    m_lastError = m_readError;
}

void KLVQuery::Break()
{
    Common::CallTrace trace("Query.", "Break");
    clearLastError();
    const bool processing = m_result->IsProcessing();
    // With no command running and no transaction open there is nothing to end.
    if (!processing && Common::IsNoTID(m_tid))
        return;
    // The command that waits ends at once (its answer is skipped when it comes), and so does
    // the selection.
    const KLVDispatch::BreakOutcome outcome = m_result->breakRunning();
    // Ends the selection before any line is sent, so even a failed send below leaves the read
    // broken off.
    endAsBrokenOff();
    // A command that had not gone out yet is simply dropped: the server has nothing to break,
    // and whatever it is busy with belongs to someone else.
    if (outcome == KLVDispatch::BreakOutcome::BeforeSending)
        return;
    // The selection has had its BRQ; the server needs no second one.
    if (std::exchange(m_breakSent, true))
        return;
    KLVSockComm* connection = m_result->connection();
    if (!connection) {
        // m_lastError is replaced, but m_readError keeps the break error, so the next move reports
        // the break again.
        setApiError(5);
        return;
    }
    // One line, without a wait: it goes out at once, or behind a line still being sent as
    // soon as the peer takes it, while the broken command's answer is skipped by the queue.
    if (!connection->SendLineNoWait(builder().buildBRQ(m_tid))) {
        // A failed send is reported with the connection's own text and code; the selection stays
        // broken off.
        m_lastError = QSharedPointer<KLVError>::create();
        m_lastError->SetError(0, connection->getErrText(), m_result->Context());
        m_lastError->setApiErrorCode(connection->errorCode());
    }
}
