// The editor on the wire: how transactions begin and end, sub-editors, status and option
// requests, field values and properties, free texts, rows, and where its messages go.
#include "KLVBoundEditField.h"
#include "KLVEditField.h"
#include "KLVResultSet.h"
#include "KLVSockComm.h"
#include "editor_scripted.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

namespace {

using EditorWireTest = ScriptedEditorTest;

// Builds a string of n copies of c, so the free-text cases below can hit piece boundaries exactly,
// e.g. repeated(u'a', 2000) is one full piece.
QString repeated(QChar c, qsizetype n)
{
    return QString(n, c);
}

} // namespace

TEST_F(EditorWireTest, BeginLinesNameDatabaseGroupAndReferenceKind)
{
    // With no transaction open, every begin line carries 0 in its id field. A group joins the
    // database as "10:2", copies and edits by reference leave the database field empty with kind
    // REF, number/search-word calls use NUMSW, and a pipe inside a command argument goes out
    // escaped as "a\|b".
    EXPECT_TRUE(editor->BeginEditNew(u"10"_s, QString()));
    EXPECT_TRUE(editor->BeginEditNew(u"10"_s, u"2"_s));
    EXPECT_TRUE(editor->BeginEditNewCopy(u"(10,2,5)"_s));
    EXPECT_TRUE(editor->BeginEditNewCopy(u"K-100"_s, u"10"_s));
    EXPECT_TRUE(editor->BeginEdit(u"(10,1,7)"_s));
    EXPECT_TRUE(editor->BeginEdit(u"K-100"_s, u"10"_s));
    EXPECT_TRUE(editor->BeginDelete(u"(10,1,7)"_s));
    EXPECT_TRUE(editor->BeginView(u"K-100"_s, u"10"_s));
    EXPECT_TRUE(editor->BeginEditCmd(u"43"_s, u"a|b"_s));
    EXPECT_TRUE(editor->BeginEditOperation(editGet, u"65"_s, QString(), refTypeNumSW, u"12"_s));
    EXPECT_TRUE(editor->BeginEditOperationM(editStore, u"10"_s, u"1"_s, refTypeRef, u"(10,1,7)"_s, u"M3"_s, u"P"_s));
    EXPECT_EQ(received(), (QStringList{u"NEW|0|10|EMPTY|"_s, u"NEW|0|10:2|EMPTY|"_s, u"NEW|0||REF|(10,2,5)"_s,
                                       u"NEW|0|10|NUMSW|K-100"_s, u"UPD|0||REF|(10,1,7)"_s, u"UPD|0|10|NUMSW|K-100"_s,
                                       u"DEL|0||REF|(10,1,7)"_s, u"VIE|0|10|NUMSW|K-100"_s, u"EDI|0|DO|43||a\\|b||"_s,
                                       u"EDI|0|GET|65|NUMSW|12||"_s, u"EDI|0|STORE|10:1|REF|(10,1,7)|M3|P"_s}));
}

TEST_F(EditorWireTest, ActionOrReferenceKindOutsideItsEnumerationIsRefusedBeforeSending)
{
    // Action values 0 and 19 and reference kind 4 lie outside what BeginEditOperation accepts;
    // each throws KLVRuntimeError instead of returning false.
    EXPECT_THROW(editor->BeginEditOperation(Edit_Action(0), u"10"_s, QString(), refTypeRef, u"x"_s), KLVRuntimeError);
    EXPECT_THROW(editor->BeginEditOperation(Edit_Action(19), u"10"_s, QString(), refTypeRef, u"x"_s), KLVRuntimeError);
    EXPECT_THROW(editor->BeginEditOperation(editGet, u"10"_s, QString(), Edit_RefType(4), u"x"_s), KLVRuntimeError);
    // Checks that the range check happens before anything is written to the connection.
    EXPECT_TRUE(received().isEmpty());
}

TEST_F(EditorWireTest, TransactionIdOfTheBeginAnswerTravelsWithEveryLaterCommand)
{
    // The second field of the ACK to NEW, "T42", becomes the editor's transaction id.
    once(u"NEW|0|"_s, {u"ACK|T42"_s});
    ASSERT_TRUE(editor->BeginEditNew(u"10"_s));
    EXPECT_EQ(editor->EditTID(), u"T42"_s);
    EXPECT_TRUE(editor->SetFieldVal(u"name"_s, u"Meier"_s));
    EXPECT_TRUE(editor->EndEditSave());
    EXPECT_TRUE(editor->EndEditCancel());
    EXPECT_TRUE(editor->SaveReload());
    // Save, cancel and SaveReload, all acknowledged by the scripted server, leave the id at T42
    // rather than resetting it.
    EXPECT_EQ(editor->EditTID(), u"T42"_s);
    // mid(1) drops the NEW line. Each later command carries T42; SFV also carries row 0 and a
    // trailing flag of 0.
    EXPECT_EQ(received().mid(1), (QStringList{u"SFV|T42|0|name|Meier|0"_s, u"COM|T42"_s, u"CAN|T42"_s, u"SAV|T42"_s}));

    // A refused begin leaves no transaction behind.
    once(u"UPD|"_s, {u"NAK|0|Record locked|1009|"_s});
    EXPECT_FALSE(editor->BeginEdit(u"(10,1,7)"_s));
    // After the NAK the id falls back to "0". The NAK's third field becomes the last error text
    // and its fourth the error number 1009.
    EXPECT_EQ(editor->EditTID(), u"0"_s);
    EXPECT_EQ(editor->GetLastError(), u"Record locked"_s);
    EXPECT_EQ(editor->GetLastKLVError()->Number(), 1009);
}

TEST_F(EditorWireTest, RefusalCarriesTheServersErrorMessagesAndLaterSuccessClearsIt)
{
    begin();
    // The E line, read as E|tid|text|kind|number|row|field, arrives before the NAK. It is kept as
    // a detail message of the NAK's error, while the NAK's own message and context fill Message()
    // and Context().
    once(u"SFV|"_s, {u"E|77|Value too long|FIELD|311|0|name"_s, u"NAK|77|Field refused|311|ctx"_s});
    EXPECT_FALSE(editor->SetFieldVal(u"name"_s, repeated(u'x', 50)));
    const QSharedPointer<KLVError> error = editor->GetLastKLVError();
    EXPECT_EQ(error->Message(), u"Field refused"_s);
    EXPECT_EQ(error->Context(), u"ctx"_s);
    ASSERT_EQ(error->ErrorMessages().size(), 1);
    EXPECT_EQ(error->ErrorMessages()[0]->FieldName(), u"name"_s);

    EXPECT_TRUE(editor->SetFieldVal(u"name"_s, u"x"_s));
    // A later acknowledged command empties the last error, so an empty GetLastError() after a call
    // means that call succeeded.
    EXPECT_TRUE(editor->GetLastError().isEmpty());
}

TEST_F(EditorWireTest, ServerMessagesRaiseEventsOrGoToTheCollectors)
{
    begin();
    QStringList events;
    // The signals pass their values as non-const references, so the lambdas must take them that
    // way to connect.
    QObject::connect(editor.data(), &KLVEditor::ErrorMessage,
                     [&](QString& text, int& number, int& row, QString& field) {
                         events << u"error %1 %2 %3 %4"_s.arg(text).arg(number).arg(row).arg(field);
                     });
    QObject::connect(editor.data(), &KLVEditor::StatusMessage,
                     [&](QString& text, int& number) { events << u"status %1 %2"_s.arg(text).arg(number); });
    QObject::connect(editor.data(), &KLVEditor::TextMessage, [&](QString text) { events << u"text "_s + text; });
    QObject::connect(editor.data(), &KLVEditor::MessageReceived,
                     [&](QSharedPointer<KLVMessage>& m) { events << u"received "_s + m->Text(); });

    // An error with row 2, a status with number 12, a TEXT-kind status and the closing ACK. The
    // expected events show that each message first raises its own signal and then MessageReceived.
    const QStringList answer = {u"E|77|Bad value|FIELD|311|2|menge"_s, u"S|77|Saved|INFO|12"_s, u"S|77|Hello|TEXT"_s,
                                u"ACK|77"_s};
    on(u"SFV|"_s, answer);
    EXPECT_TRUE(editor->SetFieldVal(u"menge"_s, u"1"_s, 2));
    EXPECT_EQ(events, (QStringList{u"error Bad value 311 2 menge"_s, u"received Bad value"_s, u"status Saved 12"_s,
                                   u"received Saved"_s, u"text Hello"_s, u"received Hello"_s}));

    events.clear();
    // Once collectors are set, error and status messages go into them and raise neither their own
    // signal nor MessageReceived. TEXT messages still raise both, as the two remaining events
    // show.
    auto errors = QSharedPointer<KLVMessageCollector>::create();
    auto statuses = QSharedPointer<KLVMessageCollector>::create();
    editor->setErrorMessageCollector(errors);
    editor->setStatusMessageCollector(statuses);
    EXPECT_TRUE(editor->SetFieldVal(u"menge"_s, u"1"_s, 2));
    EXPECT_EQ(events, (QStringList{u"text Hello"_s, u"received Hello"_s}));
    ASSERT_EQ(errors->MessageCount(), 1);
    // Collector messages are numbered from 1, so GetMessage(1) is the single error, with its row
    // 2.
    EXPECT_EQ(errors->GetMessage(1)->FieldRow(), 2);
    EXPECT_EQ(statuses->MessageCount(), 1);
}

TEST_F(EditorWireTest, IsActiveAsksForTheStateOnlyOfAnEditTransaction)
{
    begin();
    // A VIEW transaction makes IsActive return false after one GTS; STATE is never asked, as the
    // single received line shows.
    on(u"GTS|77|TATYPE"_s, {u"D|77|TATYPE|VIEW"_s, u"EOD|77"_s});
    EXPECT_FALSE(editor->IsActive());
    EXPECT_EQ(received(), QStringList{u"GTS|77|TATYPE"_s});

    // The later on() for the same command is the one answered, as the true result below bears out.
    // With EDIT, IsActive goes on to ask STATE and is true only for ACTIVE.
    on(u"GTS|77|TATYPE"_s, {u"D|77|TATYPE|EDIT"_s, u"EOD|77"_s});
    on(u"GTS|77|STATE"_s, {u"D|77|STATE|ACTIVE"_s, u"EOD|77"_s});
    EXPECT_TRUE(editor->IsActive());
    on(u"GTS|77|STATE"_s, {u"D|77|STATE|DONE"_s, u"EOD|77"_s});
    EXPECT_FALSE(editor->IsActive());
}

TEST_F(EditorWireTest, StatusShortcutsReadTheirKeys)
{
    begin();
    // The row count is taken from the leading number of "12 rows", giving 12. HASTABLE "1" reads
    // as true and MODIFIED "0" as false.
    on(u"GTS|77|NUMROWS"_s, {u"D|77|NUMROWS|12 rows"_s, u"EOD|77"_s});
    on(u"GTS|77|HASTABLE"_s, {u"D|77|HASTABLE|1"_s, u"EOD|77"_s});
    on(u"GTS|77|MODIFIED"_s, {u"D|77|MODIFIED|0"_s, u"EOD|77"_s});
    on(u"GTS|77|REF"_s, {u"D|77|REF|(10,1,7)"_s, u"EOD|77"_s});
    on(u"GTS|77|EDITDBNR"_s, {u"D|77|EDITDBNR|10"_s, u"EOD|77"_s});
    on(u"GTS|77|ROW"_s, {u"D|77|ROW|3"_s, u"EOD|77"_s});
    EXPECT_EQ(editor->GetRowCount(), 12);
    EXPECT_TRUE(editor->HasTablePart());
    EXPECT_FALSE(editor->IsModified());
    EXPECT_EQ(editor->GetEditRef(), u"(10,1,7)"_s);
    EXPECT_EQ(editor->GetEditDatabaseNr(), u"10"_s);
    EXPECT_EQ(editor->GetCurrentRow(), 3);
    // GetEditorStatus reads any key; the shortcuts above are reads of fixed keys.
    EXPECT_EQ(editor->GetEditorStatus(u"REF"_s), u"(10,1,7)"_s);
}

TEST_F(EditorWireTest, StatusAnswerWithoutRecordIsErrorSixteenAndAnEmptyRowIsZero)
{
    begin();
    // An answer with only EOD gives an empty value and error text 16. The error object's Number()
    // stays 0, because the text is not a server error number.
    on(u"GTS|77|NUM"_s, {u"EOD|77"_s});
    EXPECT_EQ(editor->GetEditID(), QString());
    EXPECT_EQ(editor->GetLastError(), Common::GetErrorText(16));
    EXPECT_EQ(editor->GetLastKLVError()->Number(), 0);

    // An empty current row has no number: it is no row, not a crash.
    on(u"GTS|77|ROW"_s, {u"D|77|ROW|"_s, u"EOD|77"_s});
    EXPECT_EQ(editor->GetCurrentRow(), 0);
    EXPECT_TRUE(editor->GetLastError().isEmpty());
    // A non-numeric row also gives 0, but unlike the empty row it leaves an error starting with
    // error text 1.
    on(u"GTS|77|ROW"_s, {u"D|77|ROW|first"_s, u"EOD|77"_s});
    EXPECT_EQ(editor->GetCurrentRow(), 0);
    EXPECT_TRUE(editor->GetLastError().startsWith(Common::GetErrorText(1)));
}

TEST_F(EditorWireTest, OptionsGoAsShowAndSetWithTheirKeywords)
{
    begin();
    // SHO asks for an option with a trailing "|0", and SET sends its keyword. An unrecognised
    // STOREROWMODE value still maps to klvStoreRowModeDeleteTail, and "JA" reads as true.
    on(u"SHO|77|UPDATEMODE"_s, {u"D|77|UPDATEMODE|ERRABORT"_s, u"EOD|77"_s});
    on(u"SHO|77|STOREROWMODE"_s, {u"D|77|STOREROWMODE|whatever"_s, u"EOD|77"_s});
    on(u"SHO|77|TRUNCTEXT"_s, {u"D|77|TRUNCTEXT|JA"_s, u"EOD|77"_s});
    on(u"SHO|77|AUTOROUND"_s, {u"EOD|77"_s});
    on(u"SET|77|"_s, {u"ACK|77"_s});
    EXPECT_EQ(editor->GetUpdateMode(), klvUpdateModeErrAbort);
    EXPECT_EQ(editor->GetStoreRowMode(), klvStoreRowModeDeleteTail);
    EXPECT_TRUE(editor->IsTruncateTextValues());
    // AUTOROUND's answer has no record, so it reads as false and leaves error text 16, checked on
    // the next line.
    EXPECT_FALSE(editor->IsAutoround());
    EXPECT_EQ(editor->GetLastError(), Common::GetErrorText(16));
    EXPECT_TRUE(editor->SetUpdateMode(klvUpdateModeBatch));
    EXPECT_TRUE(editor->SetStoreRowMode(klvStoreRowModeDeleteNone));
    EXPECT_TRUE(editor->SetTruncateTextValues(false));
    EXPECT_TRUE(editor->SetAutoround(true));
    // The setters send BATCH and DELNONE for the enumeration values, and 0 or 1 for the booleans.
    EXPECT_EQ(received(),
              (QStringList{u"SHO|77|UPDATEMODE|0"_s, u"SHO|77|STOREROWMODE|0"_s, u"SHO|77|TRUNCTEXT|0"_s,
                           u"SHO|77|AUTOROUND|0"_s, u"SET|77|UPDATEMODE|BATCH"_s, u"SET|77|STOREROWMODE|DELNONE"_s,
                           u"SET|77|TRUNCTEXT|0"_s, u"SET|77|AUTOROUND|1"_s}));
}

TEST_F(EditorWireTest, MessageContextMarksLaterErrorsOfTheLibrary)
{
    begin();
    // The context goes to the server at once as SET|77|CONTEXT.
    EXPECT_TRUE(editor->SetMessageContext(u"order 7"_s));
    EXPECT_EQ(received(), QStringList{u"SET|77|CONTEXT|order 7"_s});
    on(u"GTS|"_s, {u"EOD|77"_s});
    editor->GetEditRef();
    // An error raised later, here the record-less GTS answer, carries the context set earlier.
    EXPECT_EQ(editor->GetLastKLVError()->Context(), u"order 7"_s);
}

TEST_F(EditorWireTest, SubEditorTakesTheAnswersIdAndKnowsItsParent)
{
    begin();
    // The SUB line carries the sub-editor's id field 0, then the parent's id 77, the row 3 and the
    // button name. The ACK's "S9" becomes the sub-editor's own id.
    once(u"SUB|"_s, {u"ACK|S9"_s});
    QSharedPointer<KLVEditor> sub = editor->OpenSubEditor(u"bpos"_s, u"3"_s);
    ASSERT_TRUE(sub);
    EXPECT_EQ(received(), QStringList{u"SUB|0|77|3|bpos"_s});
    EXPECT_EQ(sub->EditTID(), u"S9"_s);
    EXPECT_TRUE(sub->IsSubEditor());
    EXPECT_EQ(sub->GetParentEditor(), editor);
    // The sub-editor shares the parent's session and sends its commands under S9, not 77.
    EXPECT_EQ(sub->Session(), session);
    EXPECT_FALSE(editor->IsSubEditor());
    EXPECT_TRUE(sub->SetFieldVal(u"text"_s, u"x"_s));
    EXPECT_EQ(received().last(), u"SFV|S9|0|text|x|0"_s);

    // Its own next begin makes it a top-level editor.
    EXPECT_TRUE(sub->BeginEditNew(u"10"_s));
    // A begin on the sub-editor clears its parent link, so IsSubEditor and GetParentEditor both
    // report none.
    EXPECT_FALSE(sub->IsSubEditor());
    EXPECT_FALSE(sub->GetParentEditor());
}

TEST_F(EditorWireTest, RefusedSubEditorIsNullAndTheParentKeepsTheReason)
{
    begin();
    once(u"SUB|"_s, {u"NAK|0|No such button|1020|"_s});
    // A refused SUB yields a null pointer, so the reason can only be read from the parent's last
    // error.
    EXPECT_FALSE(editor->OpenSubEditor(u"nobutton"_s));
    EXPECT_EQ(editor->GetLastError(), u"No such button"_s);
}

TEST_F(EditorWireTest, FieldValuesGoWithRowNumberOrRowSelection)
{
    begin();
    // SFV carries tid, row or row selection, field, value and a last flag. SetFieldValI with true
    // sets that flag to 1, and an empty row selection leaves the row field empty. RFV resets a
    // field and has no value or flag.
    EXPECT_TRUE(editor->SetFieldVal(u"menge"_s, u"5"_s, 2));
    EXPECT_TRUE(editor->SetFieldVal2(u"menge"_s, u"5"_s, u"*"_s));
    EXPECT_TRUE(editor->SetFieldValI(u"menge"_s, u"6"_s, 0, true));
    EXPECT_TRUE(editor->SetFieldValI2(u"menge"_s, u"a|b"_s, QString(), true));
    EXPECT_TRUE(editor->ResetFieldVal(u"menge"_s, 4));
    EXPECT_TRUE(editor->ResetFieldVal2(u"menge"_s));
    once(u"SFV|"_s, {u"NAK|77|refused|5|"_s});
    // The refused SFV still appears in the received lines: the NAK is the answer, and the command
    // was sent.
    EXPECT_FALSE(editor->SetFieldVal(u"menge"_s, u"x"_s));
    EXPECT_EQ(received(), (QStringList{u"SFV|77|2|menge|5|0"_s, u"SFV|77|*|menge|5|0"_s, u"SFV|77|0|menge|6|1"_s,
                                       u"SFV|77||menge|a\\|b|1"_s, u"RFV|77|4|menge"_s, u"RFV|77||menge"_s,
                                       u"SFV|77|0|menge|x|0"_s}));
}

TEST_F(EditorWireTest, PropertyGettersReadTheirColumnOfTheFieldsRow)
{
    begin();
    // The record's columns after row and field are value, old value, modifiable, modified, TAV
    // type, KLV type, length, skip, screen protection, display priority, edit priority, custom and
    // alias. Each getter below reads one of them, e.g. 11 for length and 2 for
    // klvScrProtCoreControlled.
    on(u"GFV|"_s, {u"D|77|3|menge|12,5|10|1|1|N8.2|N|11|1|2|C|D|1|1"_s, u"EOD|77"_s});
    EXPECT_EQ(editor->GetFieldVal(u"menge"_s, 3), u"12,5"_s);
    EXPECT_EQ(editor->GetOldFieldVal(u"menge"_s, 3), editor->GetOldFieldVal2(u"menge"_s, u"3"_s));
    EXPECT_EQ(editor->GetOldFieldVal(u"menge"_s, 3), u"10"_s);
    EXPECT_TRUE(editor->FieldIsModifiable(u"menge"_s, 3));
    EXPECT_TRUE(editor->FieldIsModified(u"menge"_s, 3));
    EXPECT_EQ(editor->GetFieldTAVArt(u"menge"_s, 3), u"N8.2"_s);
    EXPECT_EQ(editor->GetFieldKLVType(u"menge"_s, 3), u"N"_s);
    EXPECT_EQ(editor->GetFieldLength(u"menge"_s, 3), 11);
    EXPECT_TRUE(editor->FieldIsSkip(u"menge"_s, 3));
    EXPECT_EQ(editor->GetFieldScrProtection(u"menge"_s, 3), klvScrProtCoreControlled);
    EXPECT_EQ(editor->GetFieldPrioDisp(u"menge"_s, 3), u"C"_s);
    EXPECT_EQ(editor->GetFieldPrioEdit(u"menge"_s, 3), u"D"_s);
    EXPECT_TRUE(editor->FieldIsCustom(u"menge"_s, 3));
    EXPECT_TRUE(editor->FieldIsAlias(u"menge"_s, 3));
    // Each getter sends its own GFV request; GetOldFieldVal2 with row "3" produces the same line
    // as row number 3.
    EXPECT_EQ(received().first(), u"GFV|77|3|menge"_s);
    EXPECT_EQ(received()[2], u"GFV|77|3|menge"_s);

    server().clearReceived();
    editor->GetFieldVal(u"x"_s, 0);
    editor->GetFieldVal2(u"x"_s);
    // Row 0 goes as "0", while GetFieldVal2 without a row selection leaves the row field empty.
    EXPECT_EQ(received(), (QStringList{u"GFV|77|0|x"_s, u"GFV|77||x"_s}));
}

TEST_F(EditorWireTest, EmptyScreenProtectionIsModifiableAndEmptyLengthIsZero)
{
    begin();
    // An empty protection column reads as klvScrProtModifiable and an empty length column as 0,
    // neither setting an error.
    on(u"GFV|"_s, {u"D|77|0|kunde|K1|K1|1|0|A10|A||0||A|A|0|0"_s, u"EOD|77"_s});
    EXPECT_EQ(editor->GetFieldScrProtection(u"kunde"_s), klvScrProtModifiable);
    EXPECT_EQ(editor->GetFieldLength(u"kunde"_s), 0);
    EXPECT_TRUE(editor->GetLastError().isEmpty());
}

TEST_F(EditorWireTest, UnknownFieldIsErrorSixteenAndAnEmptyNameIsAProgrammingFault)
{
    begin();
    on(u"GFV|77|0|nofield"_s, {u"D|77|0|nofield|x|x|1|0|-|A|5|0|3|A|A|0|0"_s, u"EOD|77"_s});
    // Even with a record for "nofield" in the answer, the value comes back empty with error text
    // 16. The other getters then give false and 0.
    EXPECT_EQ(editor->GetFieldVal(u"nofield"_s), QString());
    EXPECT_EQ(editor->GetLastError(), Common::GetErrorText(16));
    EXPECT_FALSE(editor->FieldIsModifiable(u"nofield"_s));
    EXPECT_EQ(editor->GetFieldLength(u"nofield"_s), 0);

    on(u"GFV|77|0|gone"_s, {u"EOD|77"_s});
    EXPECT_EQ(editor->GetFieldTAVArt(u"gone"_s), QString());
    EXPECT_EQ(editor->GetLastError(), Common::GetErrorText(16));

    server().clearReceived();
    try {
        // An empty field name throws KLVRuntimeError with number 31. It sends nothing and sets no
        // last error.
        editor->GetFieldVal(QString());
        ADD_FAILURE() << "no run-time error";
    } catch (const KLVRuntimeError& e) {
        EXPECT_EQ(e.number(), 31);
    }
    EXPECT_TRUE(editor->GetLastError().isEmpty());
    EXPECT_TRUE(received().isEmpty());
}

TEST_F(EditorWireTest, RowOfARowSelectionIsAskedSilently)
{
    begin();
    int events = 0;
    QObject::connect(editor.data(), &KLVEditor::ErrorMessage, [&](QString&, int&, int&, QString&) { ++events; });
    // The E line comes before the record, yet no ErrorMessage event fires while the row is looked
    // up. The row 4 is read from the record, and reporting is back on afterwards.
    on(u"GFV|77|last|zn"_s, {u"E|77|just so|X|1|0|zn"_s, u"D|77|4|zn|4|4|0|0|N3|N|3|0|1|A|A|0|0"_s, u"EOD|77"_s});
    EXPECT_EQ(editor->GetRowFromRowSpec(u"last"_s), 4);
    EXPECT_EQ(events, 0);
    EXPECT_TRUE(editor->messageReporting());

    // Servers before 3.09 know the row by another name.
    auto older = QSharedPointer<KLV>::create();
    // Lowering the client version changes the field asked for to "tabnr,id". The id is 0 because
    // this editor has no transaction.
    older->setClientKLVVersion(u"3.05"_s);
    ASSERT_TRUE(logOn(*older));
    QSharedPointer<KLVEditor> oldEditor = older->CreateEditor();
    server().clearReceived();
    oldEditor->GetRowFromRowSpec(u"*"_s);
    EXPECT_EQ(received(), QStringList{u"GFV|0|*|tabnr,id"_s});
}

TEST_F(EditorWireTest, FreeTextGoesInPiecesOfTwoThousandCharacters)
{
    begin();
    // Exactly 2000 characters go in one SFT, 2001 go as 2000 plus 1, and an empty text still sends
    // one SFT with nothing after the field.
    EXPECT_TRUE(editor->SetFText2(u"ftext"_s, repeated(u'a', 2000)));
    EXPECT_EQ(received(), QStringList{u"SFT|77||ftext|"_s + repeated(u'a', 2000)});

    server().clearReceived();
    EXPECT_TRUE(editor->SetFText(u"ftext"_s, repeated(u'b', 2000) + u'c', 1));
    EXPECT_EQ(received(), (QStringList{u"SFT|77|1|ftext|"_s + repeated(u'b', 2000), u"SFT|77|1|ftext|c"_s}));

    server().clearReceived();
    EXPECT_TRUE(editor->SetFText2(u"ftext"_s, QString()));
    EXPECT_EQ(received(), QStringList{u"SFT|77||ftext|"_s});

    // A character beyond the basic plane is never cut in two at a piece's end.
    server().clearReceived();
    // The clef is two UTF-16 units, so the text is 1999 + 2 + 1 = 2002 units. Cutting at 2000
    // would split the pair, so the first piece stops at 1999 and the pair opens the second.
    const QString clef = QString::fromUtf16(u"\U0001D11E");
    EXPECT_TRUE(editor->SetFText2(u"ftext"_s, repeated(u'd', 1999) + clef + u'e'));
    EXPECT_EQ(received(), (QStringList{u"SFT|77||ftext|"_s + repeated(u'd', 1999), u"SFT|77||ftext|"_s + clef + u'e'}));

    // A refused piece ends the transfer.
    server().clearReceived();
    once(u"SFT|"_s, {u"NAK|77|too long|17|"_s});
    // 4500 characters would take three pieces, but the NAK to the first stops the transfer after
    // one line and leaves the NAK's text as last error.
    EXPECT_FALSE(editor->SetFText2(u"ftext"_s, repeated(u'f', 4500)));
    EXPECT_EQ(received().size(), 1);
    EXPECT_EQ(editor->GetLastError(), u"too long"_s);
}

TEST_F(EditorWireTest, FreeTextFromFileReadsUtf8OrWindows1252AndReportsMissingFiles)
{
    begin();
    QTemporaryDir dir;
    const QString empty = dir.filePath(u"empty.txt"_s);
    const QString utf8 = dir.filePath(u"utf8.txt"_s);
    const QString ansi = dir.filePath(u"ansi.txt"_s);
    QFile(empty).open(QIODevice::WriteOnly);
    {
        QFile f(utf8);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write((u"Größe\r\n"_s + repeated(u'x', 2000)).toUtf8());
    }
    {
        QFile f(ansi);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Gr\xf6\xdf"
                "e \x80");
    }

    // An empty file succeeds without sending any SFT.
    EXPECT_TRUE(editor->SetFTextFromFile(u"ftext"_s, empty));
    EXPECT_TRUE(received().isEmpty());

    EXPECT_TRUE(editor->SetFTextFromFile(u"ftext"_s, utf8, 2));
    // "Größe\r\n" is 7 characters, so the first piece is those 7 plus 1993 x = 2000 and the second
    // holds the remaining 7 x. Pieces are counted before CR and LF are escaped as \r and \n on the
    // wire.
    EXPECT_EQ(received(), (QStringList{u"SFT|77|2|ftext|Größe\\r\\n"_s + repeated(u'x', 1993),
                                       u"SFT|77|2|ftext|"_s + repeated(u'x', 7)}));

    server().clearReceived();
    EXPECT_TRUE(editor->SetFTextFromFile2(u"ftext"_s, ansi));
    // These bytes are not valid UTF-8, so the file is read as Windows-1252, giving "Größe €".
    EXPECT_EQ(received(), QStringList{u"SFT|77||ftext|Größe €"_s});

    server().clearReceived();
    EXPECT_FALSE(editor->SetFTextFromFile(u"ftext"_s, dir.filePath(u"missing.txt"_s)));
    // A missing file gives error text 20, then CR LF and further text, and sends nothing.
    EXPECT_TRUE(editor->GetLastError().startsWith(Common::GetErrorText(20) + u"\r\n"_s));
    EXPECT_GT(editor->GetLastError().size(), Common::GetErrorText(20).size() + 2);
    EXPECT_TRUE(received().isEmpty());
}

TEST_F(EditorWireTest, FreeTextIsReadUntilAnEmptyPieceOrTheWantedLength)
{
    begin();
    // GFT asks START with a maximum of 20000, then NEXT until a record with an empty text comes.
    // 20000 + 300 characters take three requests.
    once(u"GFT|77||ftext|START|20000|0"_s, {u"D|77|"_s + repeated(u'a', 20000), u"EOD|77"_s});
    once(u"GFT|77||ftext|NEXT|20000|0"_s, {u"D|77|"_s + repeated(u'b', 300), u"EOD|77"_s});
    once(u"GFT|77||ftext|NEXT|20000|0"_s, {u"D|77|"_s, u"EOD|77"_s});
    EXPECT_EQ(editor->GetFText2(u"ftext"_s), repeated(u'a', 20000) + repeated(u'b', 300));
    EXPECT_EQ(received().size(), 3);

    server().clearReceived();
    once(u"GFT|77|0|ftext|START|20000|0"_s, {u"D|77|"_s + repeated(u'a', 20000), u"EOD|77"_s});
    // With 25000 wanted, the NEXT request asks only for the 5000 still missing and keeps 5000 of
    // the 6000 sent. Reaching the length ends the read without asking for an empty piece.
    once(u"GFT|77|0|ftext|NEXT|5000|0"_s, {u"D|77|"_s + repeated(u'b', 6000), u"EOD|77"_s});
    EXPECT_EQ(editor->GetFText(u"ftext"_s, 0, 25000), repeated(u'a', 20000) + repeated(u'b', 5000));
    EXPECT_EQ(received(), (QStringList{u"GFT|77|0|ftext|START|20000|0"_s, u"GFT|77|0|ftext|NEXT|5000|0"_s}));

    server().clearReceived();
    once(u"GFT|77|0|ftext|START|100|0"_s, {u"D|77|"_s + repeated(u'c', 150), u"EOD|77"_s});
    // A START asking for 100 that is answered with 150 is cut to 100 in one request.
    EXPECT_EQ(editor->GetFText(u"ftext"_s, 0, 100), repeated(u'c', 100));
    EXPECT_EQ(received().size(), 1);

    // A failing later piece ends the text where it is, with the failure as last error.
    once(u"GFT|77||ftext|START"_s, {u"D|77|abc"_s, u"EOD|77"_s});
    once(u"GFT|77||ftext|NEXT"_s, {u"NAK|77|gone|9|"_s});
    EXPECT_EQ(editor->GetFText2(u"ftext"_s), u"abc"_s);
    EXPECT_EQ(editor->GetLastError(), u"gone"_s);

    // The next read starts without that error: an error after it means a text cut short,
    // none means the text is whole.
    once(u"GFT|77||ftext|START"_s, {u"D|77|xyz"_s, u"EOD|77"_s});
    once(u"GFT|77||ftext|NEXT"_s, {u"D|77|"_s, u"EOD|77"_s});
    EXPECT_EQ(editor->GetFText2(u"ftext"_s), u"xyz"_s);
    EXPECT_TRUE(editor->GetLastError().isEmpty());
}

TEST_F(EditorWireTest, FreeTextIntoFileFailsWhenAReadFailsAndLeavesTheFileAsItWas)
{
    begin();
    QTemporaryDir dir;
    const QString target = dir.filePath(u"out.txt"_s);
    // The escaped \r\n in the answer is written to the file as real CR LF, in UTF-8.
    once(u"GFT|77|0|ftext|START|20000|0"_s, {u"D|77|Größe\\r\\nzwei"_s, u"EOD|77"_s});
    once(u"GFT|77|0|ftext|NEXT|20000|0"_s, {u"D|77|"_s, u"EOD|77"_s});
    ASSERT_TRUE(editor->GetFTextIntoFile(u"ftext"_s, target));
    QFile written(target);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), u"Größe\r\nzwei"_s.toUtf8());
    written.close();

    once(u"GFT|77|0|ftext|START|20000|0"_s, {u"D|77|new text"_s, u"EOD|77"_s});
    once(u"GFT|77|0|ftext|NEXT|20000|0"_s, {u"NAK|77|connection to the text store lost|88|"_s});
    // The NAK on the NEXT piece makes the call fail; the file keeps the text written before.
    EXPECT_FALSE(editor->GetFTextIntoFile(u"ftext"_s, target));
    EXPECT_EQ(editor->GetLastError(), u"connection to the text store lost"_s);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), u"Größe\r\nzwei"_s.toUtf8());
    written.close();

    // An answer without a record is no end of text either.
    once(u"GFT|77|0|ftext|START|20000|0"_s, {u"EOD|77"_s});
    // A START answered without a record fails with error text 16 and creates no file.
    EXPECT_FALSE(editor->GetFTextIntoFile(u"ftext"_s, dir.filePath(u"other.txt"_s)));
    EXPECT_EQ(editor->GetLastError(), Common::GetErrorText(16));
    EXPECT_FALSE(QFile::exists(dir.filePath(u"other.txt"_s)));

    EXPECT_FALSE(editor->GetFTextIntoFile(u"ftext"_s, dir.filePath(u"no/such/dir/x.txt"_s)));
    // A path in a missing directory gives error text 22 followed by CR LF.
    EXPECT_TRUE(editor->GetLastError().startsWith(Common::GetErrorText(22) + u"\r\n"_s));
}

TEST_F(EditorWireTest, RowCommandsCarryTheirRowSelections)
{
    begin();
    EXPECT_TRUE(editor->InsertRow(3));
    EXPECT_TRUE(editor->InsertRow2());
    EXPECT_TRUE(editor->DeleteRow(2));
    EXPECT_TRUE(editor->DeleteRows(u"4-6"_s));
    EXPECT_TRUE(editor->DeleteAllRows());
    EXPECT_TRUE(editor->MoveRow(2, 5));
    // MoveRows returns a QVariant holding a bool, not a plain bool; the next line checks that
    // type.
    const QVariant moved = editor->MoveRows(u"1,3"_s, u"7"_s);
    EXPECT_EQ(moved.typeId(), QMetaType::Bool);
    EXPECT_TRUE(moved.toBool());
    // RIN carries a row or nothing, RDL a row, a range or "*" for all rows, and RMV the rows to
    // move and the target.
    EXPECT_EQ(received(), (QStringList{u"RIN|77|3"_s, u"RIN|77|"_s, u"RDL|77|2"_s, u"RDL|77|4-6"_s, u"RDL|77|*"_s,
                                       u"RMV|77|2|5"_s, u"RMV|77|1,3|7"_s}));

    once(u"RMV|"_s, {u"NAK|77|no such row|30|"_s});
    EXPECT_FALSE(editor->MoveRows(u"9"_s, u"1"_s).toBool());
    EXPECT_EQ(editor->GetLastError(), u"no such row"_s);
    once(u"RIN|"_s, {u"NAK|77|table full|31|"_s});
    EXPECT_FALSE(editor->InsertRow(99));
}

TEST_F(EditorWireTest, BreakReachesTheServerWhileABeginWaits)
{
    // The scripted answer to UPD is held for 3 s; the timer calls Break after 100 ms while
    // BeginEdit is still waiting.
    once(u"UPD|"_s, {u"delay:3000"_s, u"ACK|5"_s});
    QTimer::singleShot(100, [this] { editor->Break(); });
    EXPECT_FALSE(editor->BeginEdit(u"(10,1,7)"_s));
    // No begin() ran, so the BRQ carries id 0 like the UPD. The begin fails and leaves the id at
    // "0".
    EXPECT_EQ(received(), (QStringList{u"UPD|0||REF|(10,1,7)"_s, u"BRQ|0"_s}));
    EXPECT_EQ(editor->EditTID(), u"0"_s);
    EXPECT_FALSE(editor->GetLastError().isEmpty());
}

TEST_F(EditorWireTest, ABreakWhileASaveWaitsEndsItWithTheServersAnswerToIt)
{
    begin();
    // The server breaks the save off: its refusal is the save's answer, and says so.
    QTimer::singleShot(100, [this] { editor->Break(); });
    // The COM answer is held for 60 s and BRQ is not scripted, so the failure comes from the
    // break. The error text names COM, with API code 32.
    once(u"COM|"_s, {u"delay:60000"_s, u"ACK|{tid}"_s});
    EXPECT_FALSE(editor->EndEditSave());
    EXPECT_EQ(editor->GetLastError(), u"Request \"COM\" broken off by BRQ"_s);
    EXPECT_EQ(editor->GetLastKLVError()->ApiErrorCode(), 32);

    // The server had saved when the break came: its answer comes all the same, and the save
    // is reported as done, with the server's message.
    QStringList status;
    QObject::connect(editor.data(), &KLVEditor::StatusMessage, [&](QString& text, int&) { status << text; });
    QTimer::singleShot(100, [this] { editor->Break(); });
    // Now COM gets no answer at all and the BRQ is answered with a status and an ACK. That ACK
    // ends the save as done and delivers the status message.
    once(u"COM|"_s, {u"delay:60000"_s});
    once(u"BRQ|"_s, {u"S|77|Datensatz gespeichert|EDIT|100"_s, u"ACK|77"_s});
    EXPECT_TRUE(editor->EndEditSave()) << editor->GetLastError().toStdString();
    EXPECT_TRUE(editor->GetLastError().isEmpty());
    EXPECT_EQ(status, QStringList{u"Datensatz gespeichert"_s});

    // Each answer was its command's: the next command has its own.
    once(u"GTS|77|TATYPE"_s, {u"D|77|TATYPE|EDIT"_s, u"ACK|77"_s});
    EXPECT_EQ(editor->GetEditorStatus(u"TATYPE"_s), u"EDIT"_s);
    // Five lines were sent, and the GTS received its own scripted EDIT answer, not one left over
    // from COM or BRQ.
    EXPECT_EQ(received(), (QStringList{u"COM|77"_s, u"BRQ|77"_s, u"COM|77"_s, u"BRQ|77"_s, u"GTS|77|TATYPE"_s}));
}

TEST_F(EditorWireTest, ASaveAnsweredLateAfterTheBreakIsReportedSavedAndTheWaitIsShown)
{
    begin();
    KLVSockComm* connection = session->Connection();
    // The connection waits up to 10 s after a break for the interrupted command's answer.
    connection->setBreakDrainTimeout(10000);
    QList<bool> waits;
    QObject::connect(connection, &KLVSockComm::answerAwaitedAfterBreak, [&](bool awaiting) { waits << awaiting; });
    // The server had saved; its answer comes 1.5 s after the break.
    once(u"COM|"_s, {u"delay:60000"_s});
    once(u"BRQ|"_s, {u"delay:1500"_s, u"S|77|Datensatz gespeichert|EDIT|100"_s, u"ACK|77"_s});
    KLVSockComm::AwaitedAnswer seen;
    bool awaitedThen = false;
    QTimer::singleShot(100, [this] { editor->Break(); });
    // At 700 ms, about 600 ms after the break, the connection should report that it awaits COM,
    // with roughly 9400 ms of its 10000 left. Hence msSinceBreak of at least 500 and msLeft
    // between 8000 and 10000.
    QTimer::singleShot(700, [&] { awaitedThen = connection->awaitsAnswerAfterBreak(&seen); });
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(editor->EndEditSave()) << editor->GetLastError().toStdString();
    // The save returns only after the BRQ answer, held for 1.5 s, so at least 1500 ms pass.
    EXPECT_GE(clock.elapsed(), 1500);
    EXPECT_TRUE(editor->GetLastError().isEmpty());
    // Meanwhile the connection told what it waited for and how long.
    EXPECT_TRUE(awaitedThen);
    EXPECT_EQ(seen.command, u"COM"_s);
    EXPECT_GE(seen.msSinceBreak, 500);
    EXPECT_GT(seen.msLeft, 8000);
    EXPECT_LE(seen.msLeft, 10000);
    // answerAwaitedAfterBreak fires true when the wait starts and false when it ends, once each.
    EXPECT_EQ(waits, (QList<bool>{true, false}));
    EXPECT_FALSE(connection->awaitsAnswerAfterBreak());
    // The answer was the save's: the next command has its own.
    once(u"GTS|77|TATYPE"_s, {u"D|77|TATYPE|EDIT"_s, u"ACK|77"_s});
    EXPECT_EQ(editor->GetEditorStatus(u"TATYPE"_s), u"EDIT"_s);
}

TEST_F(EditorWireTest, ASaveNeverAnsweredAfterTheBreakEndsWithItsOutcomeUnknown)
{
    begin();
    KLVSockComm* connection = session->Connection();
    // With only 300 ms allowed after the break and BRQ held for 60 s, the wait ends by timeout,
    // well within the 5 s checked below.
    connection->setBreakDrainTimeout(300);
    QList<bool> waits;
    QObject::connect(connection, &KLVSockComm::answerAwaitedAfterBreak, [&](bool awaiting) { waits << awaiting; });
    once(u"COM|"_s, {u"delay:60000"_s});
    once(u"BRQ|"_s, {u"delay:60000"_s});
    QTimer::singleShot(100, [this] { editor->Break(); });
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(editor->EndEditSave());
    EXPECT_LT(clock.elapsed(), 5000);
    // Not a failed save: whether the server saved is not known.
    EXPECT_EQ(editor->GetLastKLVError()->ApiErrorCode(), 33);
    EXPECT_EQ(editor->GetLastError(), Common::GetErrorText(33));
    EXPECT_NE(Common::GetErrorText(33), Common::GetErrorText(32));
    EXPECT_EQ(waits, (QList<bool>{true, false}));
    // Nothing that comes later could be told from that answer: the connection is given up.
    EXPECT_FALSE(session->IsConnected());
    EXPECT_FALSE(editor->BeginEditNew(u"10"_s));
    EXPECT_EQ(editor->GetLastKLVError()->ApiErrorCode(), 5);
}

TEST_F(EditorWireTest, EditorWhoseSessionIsGoneFailsInsteadOfTouchingItsConnection)
{
    auto raw = std::make_unique<KLV>();
    ASSERT_TRUE(logOn(*raw));
    QSharedPointer<KLVEditor> orphan = raw->CreateEditor();
    // The editor was made from a KLV owned by a unique_ptr, and that KLV is destroyed here.
    raw.reset();
    // Both a begin and Break then leave error text 5 rather than using the connection.
    EXPECT_FALSE(orphan->BeginEditNew(u"10"_s));
    EXPECT_EQ(orphan->GetLastError(), Common::GetErrorText(5));
    orphan->Break();
    EXPECT_EQ(orphan->GetLastError(), Common::GetErrorText(5));
}

TEST_F(EditorWireTest, EditorKeepsItsSessionAlive)
{
    QWeakPointer<KLV> weak = session;
    QSharedPointer<KLVEditor> kept = editor;
    // Dropping the fixture's own pointers to session and editor does not end the session: the kept
    // editor still holds it.
    session.reset();
    editor.reset();
    ASSERT_FALSE(weak.isNull());
    // The weak pointer still resolves to a connected session, so the kept editor can begin a
    // transaction on it.
    EXPECT_TRUE(weak.toStrongRef()->IsConnected());
    EXPECT_TRUE(kept->BeginEditNew(u"10"_s));
}
