// Saved queries between query windows and their INI files: a query saved from a window comes
// back into another, field entries find their rows (or become extra fields), changed queries
// are saved or asked about as the viewer settings say, and the menus of saved queries follow
// the table.
#include "ChildRun.h"
#include "FileTrouble.h"
#include "IniFile.h"
#include "LockHolder.h"
#include "MainModul.h"
#include "MessageBoxes.h"
#include "SavedQuerySettings.h"
#include "SavedQueryStore.h"
#include "SavedQueryWindow.h"
#include "TestEnvironment.h"
#include "ViewerEinstellungenDialog.h"
#include "ViewerTestMain.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cerrno>
#include <cstring>

using namespace Qt::StringLiterals;
using ViewerTest::MessageBoxes;
using namespace MainModul;

namespace {

// A query window as the storage sees it: the documented controls, window values and members,
// with a field list for a table with a head part (0) and a table part (1).
class FakeQueryForm : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString AktTableName MEMBER AktTableName)
    Q_PROPERTY(QString AktTableID MEMBER AktTableID)
    Q_PROPERTY(bool AktTableHasTable MEMBER AktTableHasTable)
    Q_PROPERTY(QString AktQueryName MEMBER AktQueryName)

public:
    // Each Akt member is exposed as a Q_PROPERTY, so code holding only a QWidget* can read and set
    // it by name. aWindowWithoutTheMembersIsLeftAlone sets the same names on a bare QWidget with
    // setProperty.
    QString AktTableName = u"2:1"_s;
    // Passed to LoadRohlingProperties when a template is loaded, which is why the tests look for
    // the call text "LoadRohlingProperties (12,24,2)".
    QString AktTableID = u"(12,24,2)"_s;
    bool AktTableHasTable = true;
    // Empty until a load or save names a query. CheckQuerySettingsChanges compares the window with
    // the file only while this holds a name other than "Default" or empty.
    QString AktQueryName;

    // Each row shows only the field name, while RowKeyRole carries the full key "name#part#kind".
    // For example, "abmenge#1#S" is shown as "abmenge".
    QTreeWidget* fields = new QTreeWidget(this);
    // The result columns. The header item holds each column's tag "part:name" in Qt::UserRole and
    // its width in Qt::UserRole + 1.
    QTreeWidget* data = new QTreeWidget(this);
    QLineEdit* kriterien = new QLineEdit(this);
    QLineEdit* sortierung = new QLineEdit(this);
    QComboBox* schluessel = new QComboBox(this);
    QComboBox* ablageart = new QComboBox(this);
    QCheckBox* zeilen = new QCheckBox(this);
    QRadioButton* auf = new QRadioButton(this);
    QRadioButton* ab = new QRadioButton(this);
    // und and oder share this parent, and auf and ab share the form. Each pair is therefore
    // auto-exclusive, and checking one button unchecks its partner.
    QWidget* junctions = new QWidget(this);
    QRadioButton* und = new QRadioButton(junctions);
    QRadioButton* oder = new QRadioButton(junctions);
    // Its six labels must be named Panel1 to Panel6, because panel3() looks its label up by object
    // name.
    QStatusBar* status = new QStatusBar(this);

    // InsertExtraFeld adds a row only for a name in this list and refuses every other name.
    QStringList extraFieldsAccepted; // expressions the server would take
    // Each Q_INVOKABLE except GetCurrentFieldList and InsertDataColumn appends a line here, in
    // call order, so tests can check which calls the storage made and in what sequence.
    QStringList calls;

    FakeQueryForm()
    {
        fields->setObjectName(u"FeldListe"_s);
        data->setObjectName(u"DatenListe"_s);
        kriterien->setObjectName(u"Kriterien"_s);
        sortierung->setObjectName(u"Sortierung"_s);
        schluessel->setObjectName(u"Schluessel"_s);
        ablageart->setObjectName(u"Ablageart"_s);
        zeilen->setObjectName(u"ZeilenSelektion"_s);
        auf->setObjectName(u"Aufsteigend"_s);
        ab->setObjectName(u"Absteigend"_s);
        und->setObjectName(u"UNDVerknuepfung"_s);
        oder->setObjectName(u"ODERVerknuepfung"_s);
        status->setObjectName(u"StatusBar"_s);
        // Creates Panel1 to Panel6 in order. A missing Panel3 would make panel3() dereference a
        // null pointer.
        for (int i = 1; i <= 6; ++i) {
            auto* panel = new QLabel(status);
            panel->setObjectName(u"Panel"_s + QString::number(i));
            status->addWidget(panel);
        }
        // The sort keys the window offers. Index 0 is "Default", and a stored SortKey is matched
        // against this text.
        schluessel->addItems({u"Default"_s, u"nummer"_s, u"such"_s});
        // Each entry carries a number as item data, and the tests read currentData rather than the
        // index. Index 2 carries 2, and the last entry carries 9.
        const QList<QPair<QString, int>> kinds{{u"alle"_s, 0}, {u"aktiv"_s, 1}, {u"abgelegt"_s, 2}, {u"beide"_s, 9}};
        for (const auto& [text, number] : kinds)
            ablageart->addItem(text, number);
        // Three head fields (part 0) and three table-part fields (part 1), all of kind S. Rows
        // added by InsertExtraFeld use kind E.
        for (const QString& key :
             {u"nummer#0#S"_s, u"name#0#S"_s, u"preis#0#S"_s, u"nummer#1#S"_s, u"abmenge#1#S"_s, u"stpreis#1#S"_s})
            addField(key);
        // reset() goes through SetAllFieldsSelection, so every new form starts with
        // "SetAllFieldsSelection 1 2" already in calls. Tests that need only the storage's calls
        // clear the list first.
        reset();
    }

    // The window after a table switch: nothing chosen, first entries, ascending, AND.
    void reset()
    {
        kriterien->clear();
        sortierung->clear();
        schluessel->setCurrentIndex(0);
        ablageart->setCurrentIndex(0);
        // Enabled again because a test disables row selection to check that a stored value is then
        // ignored.
        zeilen->setEnabled(true);
        zeilen->setChecked(false);
        auf->setChecked(true);
        und->setChecked(true);
        // Action 2 unchecks every field row.
        SetAllFieldsSelection(1, 2);
        data->clear();
        // With no columns left, GetCurrentFieldList leaves its out parameters as they were.
        data->setColumnCount(0);
    }

    // Appends a row under the field list and returns it unchecked, so callers can check it
    // afterwards, as InsertExtraFeld does.
    QTreeWidgetItem* addField(const QString& key)
    {
        auto* item = new QTreeWidgetItem(fields, {key.section(u'#', 0, 0)});
        item->setData(0, SavedQueryWindow::RowKeyRole, key);
        item->setCheckState(0, Qt::Unchecked);
        return item;
    }

    // Returns keys in list order, not in the order they were checked. After the mixed field
    // entries the result is nummer#0, nummer#1, abmenge#1, stpreis#1, then the appended
    // preis*2#0#E.
    QStringList checkedKeys() const
    {
        QStringList keys;
        for (int i = 0; i < fields->topLevelItemCount(); ++i) {
            if (fields->topLevelItem(i)->checkState(0) == Qt::Checked)
                keys << fields->topLevelItem(i)->data(0, SavedQueryWindow::RowKeyRole).toString();
        }
        return keys;
    }

    // The result columns as "tag width".
    QStringList columns() const
    {
        QStringList cols;
        for (int c = 0; c < data->columnCount(); ++c)
            cols << data->headerItem()->data(c, Qt::UserRole).toString() + u' ' +
                        data->headerItem()->data(c, Qt::UserRole + 1).toString();
        return cols;
    }

    QString panel3() const { return status->findChild<QLabel*>(u"Panel3"_s)->text(); }

    // Joins the header tags and widths with commas, giving "0:name,1:abmenge" and "2000,900" after
    // fillQuery. With no columns it returns early and writes nothing.
    Q_INVOKABLE void GetCurrentFieldList(QString& fieldList, QString& widths)
    {
        if (data->columnCount() == 0)
            return;
        QStringList names, w;
        for (int c = 0; c < data->columnCount(); ++c) {
            names << data->headerItem()->data(c, Qt::UserRole).toString();
            w << data->headerItem()->data(c, Qt::UserRole + 1).toString();
        }
        fieldList = names.join(u',');
        widths = w.join(u',');
    }

    // scope is only recorded. Action 1 checks every row, action 3 inverts each row, and any other
    // action, such as 2, unchecks all rows.
    Q_INVOKABLE void SetAllFieldsSelection(int scope, int action)
    {
        calls << u"SetAllFieldsSelection %1 %2"_s.arg(scope).arg(action);
        for (int i = 0; i < fields->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = fields->topLevelItem(i);
            const bool on = action == 1 || (action == 3 && item->checkState(0) != Qt::Checked);
            item->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
        }
    }

    // Records the reference, puts a marker text into kriterien and clears AktQueryName. When the
    // template test later finds "Default" there, the caller must have set it after this call.
    Q_INVOKABLE void LoadRohlingProperties(QString& reference)
    {
        calls << u"LoadRohlingProperties "_s + reference;
        kriterien->setText(u"from template"_s);
        AktQueryName.clear();
    }

    // Records the arguments and returns 2 for a name not in extraFieldsAccepted without adding
    // anything. An accepted name gets a new row "name#0#E", checked as checkField says, and
    // returns 1.
    Q_INVOKABLE int InsertExtraFeld(const QString& name, bool selectField, int& position, bool checkField)
    {
        calls << u"InsertExtraFeld %1 %2 %3 %4"_s.arg(name).arg(selectField).arg(position).arg(checkField);
        if (!extraFieldsAccepted.contains(name))
            return 2;
        addField(name + u"#0#E"_s)->setCheckState(0, checkField ? Qt::Checked : Qt::Unchecked);
        return 1;
    }

    // A width below 1 becomes 1440 and is written back through the reference. For the key
    // "nummer#1#S" the header text is "nummer" and the tag is "1:nummer".
    Q_INVOKABLE void InsertDataColumn(QTreeWidgetItem* item, int& width)
    {
        if (width < 1)
            width = 1440;
        const QString key = item->data(0, SavedQueryWindow::RowKeyRole).toString();
        const int c = data->columnCount();
        data->setColumnCount(c + 1);
        data->headerItem()->setText(c, key.section(u'#', 0, 0));
        data->headerItem()->setData(c, Qt::UserRole, QString(key.section(u'#', 1, 1) + u':' + key.section(u'#', 0, 0)));
        data->headerItem()->setData(c, Qt::UserRole + 1, width);
    }

    // Only recorded. The load test expects it as the last call, after the fields and columns are
    // set.
    Q_INVOKABLE bool UpdateDataColumns()
    {
        calls << u"UpdateDataColumns"_s;
        return true;
    }
};

// Stands in for the saved-query list dialog.
class FakeQueryListForm : public QDialog
{
    Q_OBJECT
    Q_PROPERTY(int DialogResult MEMBER DialogResult)

public:
    // exec() sets 1 when ok is true and 2 otherwise.
    int DialogResult = 2;
    QTreeWidget* list = new QTreeWidget(this);
    QString table, file;
    int choose = -1; // the row the user picks, -1 for none
    // Chooses the result exec() reports: true for OK, false for cancel.
    bool ok = true;

    FakeQueryListForm()
    {
        setObjectName(u"QueryListForm"_s);
        list->setObjectName(u"QueryList"_s);
    }

    // Keeps both arguments so the test can check that the storage passed the window's table and
    // the file that file() names. The list then shows the query names read from that file.
    Q_INVOKABLE void LoadQueryList(QString& tableName, QString& iniFile)
    {
        table = tableName;
        file = iniFile;
        list->clear();
        for (const QString& name : SavedQuerySettings::QueryNames(iniFile))
            new QTreeWidgetItem(list, {name});
    }

    // Returns at once, without an event loop. When choose is at least 0 it first makes that row
    // current; with -1 the current item is left as it was.
    int exec() override
    {
        if (choose >= 0)
            list->setCurrentItem(list->topLevelItem(choose));
        DialogResult = ok ? 1 : 2;
        return DialogResult;
    }
};

// Returns an empty array when the file cannot be opened.
QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes into path until the disk it is on is full.
void fillDisk(const QString& path)
{
    // Unbuffered, so each write reaches the file at once and a short write shows when the disk is
    // full.
    QFile filler(path);
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return;
    const QByteArray block(4096, 'f');
    // Whole 4096-byte blocks first, then single bytes, so the space left after the last whole
    // block is used up as well.
    while (filler.write(block) == block.size()) {
    }
    while (filler.write("f", 1) == 1) {
    }
}

// Answers the next input box with text (or cancels it when text is null).
void answerInputBox(const QString& text)
{
    // The input dialog is modal and opens inside the call made after this one, so the timer must
    // be started first. It polls every 10 ms until the active modal widget is a QInputDialog.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, text] {
        auto* box = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        if (!box)
            return;
        // The timer is disposed of only once a dialog has been found, so polls that come before
        // the dialog opens keep it alive.
        timer->deleteLater();
        timer->stop();
        if (text.isNull()) {
            box->reject();
        } else {
            box->setTextValue(text);
            box->accept();
        }
    });
    timer->start(10);
}

} // namespace

// One temporary directory holds every INI file. The viewer settings dialog is made once and
// adjusted per test, and boxes collects the message box texts and gives the configured answer.
class SavedQueriesTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;
    ViewerEinstellungenDialog* viewer = nullptr;
    MessageBoxes boxes;

    // table is taken by value, so the replace does not touch the caller's string. For example,
    // "2:1" becomes "2_1.ini" inside dir.
    QString file(QString table = u"2:1"_s) const { return dir.filePath(table.replace(u':', u'_') + u".ini"_s); }

    // Looks the button up by object name and checks it. Its radio-button partners then uncheck,
    // which switches the viewer option.
    void choose(const char16_t* option)
    {
        viewer->findChild<QAbstractButton*>(QString::fromUtf16(option))->setChecked(true);
    }

    // A window with a query the user put together.
    void fillQuery(FakeQueryForm& w)
    {
        w.kriterien->setText(u"  name=\"Müller\""_s);
        w.sortierung->setText(u"name.rueckw"_s);
        w.schluessel->setCurrentIndex(2);
        w.ablageart->setCurrentIndex(2);
        w.zeilen->setChecked(true);
        w.ab->setChecked(true);
        w.oder->setChecked(true);
        // The widths differ from each other and from 1440, so the checks on a reloaded window show
        // the stored widths.
        int width = 2000;
        w.InsertDataColumn(w.fields->topLevelItem(1), width); // name, head part
        width = 900;
        w.InsertDataColumn(w.fields->topLevelItem(4), width); // abmenge, table part
    }

private Q_SLOTS:
    // Points the query files at the individual directory inside dir, so GetQuerySettingsFile
    // resolves to the paths file() builds.
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        viewer = new ViewerEinstellungenDialog;
        viewer->LoadKLVViewerSettings();
        viewer->findChild<QAbstractButton*>(u"SaveQueryByUser"_s)->setChecked(false);
        choose(u"SaveQueryIndivDir");
        viewer->findChild<QLineEdit*>(u"SaveQueryDir"_s)->setText(dir.path());
    }

    // Each test starts with no recorded messages, OK as the answer, the ask-user option and an
    // empty directory.
    void init()
    {
        boxes.texts.clear();
        boxes.answer = QMessageBox::Ok;
        choose(u"QueryChangeAskUser");
        for (const QString& f : QDir(dir.path()).entryList(QDir::Files))
            QFile::remove(dir.filePath(f));
    }

    void cleanupTestCase() { delete viewer; }

    void aQuerySavedFromOneWindowComesBackIntoAnother()
    {
        FakeQueryForm source;
        fillQuery(source);
        // Saving into a table with no file yet shows no message.
        QVERIFY(SavedQueryStore::SaveQuerySettings(&source, u"2:1"_s, u"Große Posten"_s));
        QVERIFY(boxes.texts.isEmpty());
        QCOMPARE(SavedQueryStore::GetQuerySettingsFile(u"2:1"_s), file());
        QCOMPARE(SavedQueryStore::GetTableQueries(u"2:1"_s), QStringList{u"Große Posten"_s});

        FakeQueryForm target;
        QString name = u"Große Posten"_s;
        // With the last argument true, the stored row selection is applied too. The later check on
        // noRows shows that this holds only while the check box is enabled.
        SavedQueryStore::GetQuerySettings(&target, u"2:1"_s, target.AktTableID, name, true);
        QCOMPARE(target.checkedKeys(), (QStringList{u"name#0#S"_s, u"abmenge#1#S"_s}));
        QCOMPARE(target.columns(), (QStringList{u"0:name 2000"_s, u"1:abmenge 900"_s}));
        QCOMPARE(target.kriterien->text(), u"  name=\"Müller\""_s);
        QCOMPARE(target.sortierung->text(), u"name.rueckw"_s);
        QCOMPARE(target.schluessel->currentText(), u"such"_s);
        QCOMPARE(target.ablageart->currentData().toInt(), 2);
        QVERIFY(target.zeilen->isChecked());
        QVERIFY(target.ab->isChecked());
        QVERIFY(target.oder->isChecked());
        QCOMPARE(target.AktQueryName, u"Große Posten"_s);
        // Panel 3 shows message 177, followed by a space and the query name.
        QCOMPARE(target.panel3(), GetMessageTextByNr(177) + u" Große Posten"_s);
        // A table that has the saved query does not fall back to its template.
        QVERIFY(!target.calls.contains(u"LoadRohlingProperties (12,24,2)"_s));

        // Row selection is taken only where the window allows it.
        FakeQueryForm noRows;
        noRows.zeilen->setEnabled(false);
        SavedQueryStore::GetQuerySettings(&noRows, u"2:1"_s, noRows.AktTableID, name, true);
        QVERIFY(!noRows.zeilen->isChecked());
    }

    void aTableWithoutSavedQueriesLoadsTheDefaults()
    {
        FakeQueryForm w;
        fillQuery(w);
        // With the columns removed, the later empty columns() shows that the defaults add no
        // column.
        w.data->setColumnCount(0);
        QCOMPARE(SavedQueryStore::GetTableQueries(u"3:1"_s), QStringList{u"Default"_s});
        QString name = u"Default"_s;
        // This table has no file. GetTableQueries still offers "Default", and loading it sets the
        // window to its defaults.
        SavedQueryStore::GetQuerySettings(&w, u"3:1"_s, w.AktTableID, name, false);
        QCOMPARE(w.ablageart->currentData().toInt(), 9);
        QVERIFY(w.und->isChecked());
        QVERIFY(w.auf->isChecked());
        QCOMPARE(w.schluessel->currentText(), u"Default"_s);
        QCOMPARE(w.kriterien->text(), QString());
        QVERIFY(!w.zeilen->isChecked());
        QCOMPARE(w.columns(), QStringList());
        // The ByRows default of the table counts when the query does not say.
        SavedQueryStore::GetQuerySettings(&w, u"3:1"_s, w.AktTableID, name, true);
        QVERIFY(w.zeilen->isChecked());
    }

    void aTemplateTableWithoutDefaultFieldsLoadsItsTemplate()
    {
        FakeQueryForm w;
        // A template table. Without saved fields, loading any name falls back to the template.
        w.AktTableName = u"Kundenvorlage"_s;
        QString name = u"Mine"_s;
        SavedQueryStore::GetQuerySettings(&w, w.AktTableName, w.AktTableID, name, false);
        QVERIFY(w.calls.contains(u"LoadRohlingProperties (12,24,2)"_s));
        QCOMPARE(w.AktQueryName, u"Default"_s);
        // The panel shows the requested name "Mine" even though AktQueryName became "Default".
        QCOMPARE(w.panel3(), GetMessageTextByNr(177) + u" Mine"_s);

        // Once "Default" holds fields the saved query is read instead.
        SavedQuerySettings def;
        // Only the field list is set. That is enough for "Default" to count as holding fields.
        def.Fields = u"0:nummer"_s;
        QVERIFY(def.write(file(u"Kundenvorlage"_s), u"Default"_s));
        FakeQueryForm again;
        again.AktTableName = u"Kundenvorlage"_s;
        name = u"Default"_s;
        SavedQueryStore::GetQuerySettings(&again, again.AktTableName, again.AktTableID, name, false);
        // The form logs "SetAllFieldsSelection 1 2" when it is built, which this filter does not
        // match, so an empty result means no template load.
        QVERIFY(again.calls.filter(u"LoadRohlingProperties"_s).isEmpty());
        QCOMPARE(again.checkedKeys(), QStringList{u"nummer#0#S"_s});
    }

    void fieldEntriesFindTheirRowsOrBecomeExtraFields()
    {
        SavedQuerySettings s;
        // A bare name twice takes the head field, then the table part's; an unknown
        // expression becomes an extra field; one the server refuses is dropped.
        s.Fields = u"0:nummer,nummer,preis*2,unbekannt,1:stpreis,abmenge"_s;
        // Widths pair with field entries by position: nummer#0 gets 100, nummer#1 gets "abc" and
        // keeps 100, preis*2 gets 301, and the refused unbekannt uses up 400. That leaves none for
        // stpreis and abmenge, which then get 1440.
        s.FieldWidths = u"100,abc,300.6,400"_s;
        QVERIFY(s.write(file(), u"Q"_s));
        FakeQueryForm w;
        w.extraFieldsAccepted = {u"preis*2"_s};
        SavedQueryStore::GetQuerySettingsFromIniFile(file(), &w, u"2:1"_s, u"Q"_s, false);
        QCOMPARE(w.checkedKeys(),
                 (QStringList{u"nummer#0#S"_s, u"nummer#1#S"_s, u"abmenge#1#S"_s, u"stpreis#1#S"_s, u"preis*2#0#E"_s}));
        // Widths: "abc" keeps the one before, 300.6 rounds, a missing width is 0 (the
        // window's own default then).
        QCOMPARE(w.columns(), (QStringList{u"0:nummer 100"_s, u"1:nummer 100"_s, u"0:preis*2 301"_s,
                                           u"1:stpreis 1440"_s, u"1:abmenge 1440"_s}));
        // Both unknown expressions are offered with selectField 0, position 0 and checkField 1.
        // Only preis*2 is in extraFieldsAccepted.
        QCOMPARE(w.calls.filter(u"InsertExtraFeld"_s),
                 (QStringList{u"InsertExtraFeld preis*2 0 0 1"_s, u"InsertExtraFeld unbekannt 0 0 1"_s}));
    }

    void oddStoredValuesFallBackAsDocumented()
    {
        QFile f(file());
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Raw bytes with CRLF lines, written without SavedQuerySettings, so the reader meets
        // values its own writer would not produce.
        f.write("[Q]\r\nAliveFlag=xyz\r\nAscending=yes\r\nAndJunction=-1\r\nSortKey=gibtsnicht\r\nByRows=0\r\n");
        f.close();
        FakeQueryForm w;
        // Index 1 is set beforehand, so keeping "nummer" shows that the unknown SortKey changed
        // nothing.
        w.schluessel->setCurrentIndex(1);
        SavedQueryStore::GetQuerySettingsFromIniFile(file(), &w, u"2:1"_s, u"Q"_s, true);
        QCOMPARE(w.ablageart->currentData().toInt(), 0); // not a number counts as 0
        // Ascending=yes leaves the descending button checked, and AndJunction=-1 ends with OR
        // chosen.
        QVERIFY(w.ab->isChecked());
        QVERIFY(w.oder->isChecked());
        QCOMPARE(w.schluessel->currentText(), u"nummer"_s); // a key the list lacks is not chosen
        QVERIFY(!w.zeilen->isChecked());
    }

    void unstorableNamesAndAMissingDirectoryAreToldAndNothingIsWritten()
    {
        FakeQueryForm w;
        fillQuery(w);
        // A bracket in the name is refused with a message starting with text 1390, and no file is
        // created.
        QVERIFY(!SavedQueryStore::SaveQuerySettings(&w, u"2:1"_s, u"[x]"_s));
        QCOMPARE(boxes.texts.size(), 1);
        QVERIFY(boxes.texts.first().startsWith(GetMessageTextByNr(1390)));
        QVERIFY(!QFile::exists(file()));

        viewer->findChild<QLineEdit*>(u"SaveQueryDir"_s)->setText(QString());
        const bool saved = SavedQueryStore::SaveQuerySettings(&w, u"2:1"_s, u"Q"_s);
        // Restored before the QVERIFY, which would otherwise return early and leave later tests
        // without a save directory.
        viewer->findChild<QLineEdit*>(u"SaveQueryDir"_s)->setText(dir.path());
        QVERIFY(!saved);
        QCOMPARE(boxes.texts.size(), 2);
        QCOMPARE(boxes.texts.last(), GetMessageTextByNr(1392));
        // A null window is refused without a message. The count of 3 below is made of texts 1390,
        // 1392 and 139.
        QVERIFY(!SavedQueryStore::SaveQuerySettings(nullptr, u"2:1"_s, u"Q"_s));

        // A window without a table has no file to save into, and no change to ask about.
        QVERIFY(!SavedQueryStore::SaveQuerySettings(&w, QString(), u"Q"_s));
        QCOMPARE(boxes.texts.last(), GetMessageTextByNr(139));
        QCOMPARE(SavedQueryStore::GetQuerySettingsFile(QString()), QString());
        w.setProperty("AktTableName", QString());
        w.setProperty("AktQueryName", u"Q"_s);
        int result = 0;
        SavedQueryStore::CheckQuerySettingsChanges(&w, result);
        QCOMPARE(result, 1);
        QCOMPARE(boxes.texts.size(), 3);
        // Hidden files are listed too, so no leftover temporary or lock file goes unnoticed.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    void aChangedQueryIsSavedOrAskedAboutAsTheSettingsSay()
    {
        FakeQueryForm w;
        fillQuery(w);
        QVERIFY(SavedQueryStore::SaveQuerySettings(&w, u"2:1"_s, u"Q"_s));
        w.AktQueryName = u"Q"_s;
        int result = 0;

        // Directly after the save the window matches the file. The result is 1 and nothing is
        // asked.
        SavedQueryStore::CheckQuerySettingsChanges(&w, result);
        QCOMPARE(result, 1);
        QVERIFY(boxes.texts.isEmpty());

        // Every stored value counts, the field list last.
        int width = 500;
        // Only the field list now differs, and that alone triggers the question.
        w.InsertDataColumn(w.fields->topLevelItem(0), width);
        boxes.answer = QMessageBox::No;
        SavedQueryStore::CheckQuerySettingsChanges(&w, result);
        // Answering No yields 7, Cancel yields 2 and Yes yields 1. Only Yes writes, and the new
        // column appears at the end of the stored Fields.
        QCOMPARE(result, 7);
        QCOMPARE(boxes.texts.size(), 1);
        QCOMPARE(boxes.texts.first(), GetMessageTextByNr(182) + u" Q\r\n"_s + GetMessageTextByNr(46));
        boxes.answer = QMessageBox::Cancel;
        SavedQueryStore::CheckQuerySettingsChanges(&w, result);
        QCOMPARE(result, 2);
        QVERIFY(!SavedQuerySettings::read(file(), u"Q"_s, {}).Fields.contains(u"0:nummer"_s));
        boxes.answer = QMessageBox::Yes;
        SavedQueryStore::CheckQuerySettingsChanges(&w, result);
        QCOMPARE(result, 1);
        QVERIFY(SavedQuerySettings::read(file(), u"Q"_s, {}).Fields.endsWith(u"0:nummer"_s));

        boxes.texts.clear();
        // Changes the junction back to AND. With SaveQueryAlways this is written without a
        // question, and AndJunction is stored as "1".
        w.und->setChecked(true);
        choose(u"QueryChangeSaveAlways");
        SavedQueryStore::CheckQuerySettingsChanges(&w, result);
        QCOMPARE(result, 1);
        QVERIFY(boxes.texts.isEmpty());
        QCOMPARE(SavedQuerySettings::read(file(), u"Q"_s, {}).AndJunction, u"1"_s);

        // With QueryChangeDontSave the changed criteria are neither asked about nor written, so
        // the file keeps the text fillQuery put there.
        w.kriterien->setText(u"other"_s);
        choose(u"QueryChangeDontSave");
        SavedQueryStore::CheckQuerySettingsChanges(&w, result);
        QCOMPARE(result, 1);
        QVERIFY(boxes.texts.isEmpty());
        QCOMPARE(SavedQuerySettings::read(file(), u"Q"_s, {}).Krit, u"  name=\"Müller\""_s);

        // A window showing no named query is never compared.
        choose(u"QueryChangeAskUser");
        for (const QString& name : {u"Default"_s, QString()}) {
            w.AktQueryName = name;
            SavedQueryStore::CheckQuerySettingsChanges(&w, result);
            QCOMPARE(result, 1);
            QVERIFY(boxes.texts.isEmpty());
        }
        // A null window also yields 1.
        SavedQueryStore::CheckQuerySettingsChanges(nullptr, result);
        QCOMPARE(result, 1);
    }

    void theMenusListTheTablesSavedQueries()
    {
        QMainWindow main;
        auto* data = main.menuBar()->addMenu(u"Daten"_s);
        QMenu* load = data->addMenu(u"load"_s);
        load->setObjectName(u"AbfrageLadenMenue"_s);
        QMenu* save = data->addMenu(u"save"_s);
        save->setObjectName(u"AbfrageSpeichernMenue"_s);
        auto* tab = new QMenu(&main);
        QMenu* tabLoad = tab->addMenu(u"tabload"_s);
        tabLoad->setObjectName(u"TabAbfrageLadenMenue"_s);

        // Lists each action as "index text queryname", followed by " hidden" for an invisible
        // entry.
        auto entries = [](QMenu* menu) {
            QStringList list;
            for (QAction* a : menu->actions())
                list << u"%1 %2 %3%4"_s.arg(SavedQueryStore::MenuIndex(a))
                            .arg(a->text(), SavedQueryStore::MenuQueryName(a),
                                 a->isVisible() ? QString() : u" hidden"_s);
            return list;
        };

        SavedQueryStore::FillTableQueries(&main, u"2:1"_s);
        const QString tmpl = GetMessageTextByNr(864);
        // For a table with no saved queries, the load menu holds "Default" and a hidden template
        // entry with text 864. The save menu starts with the new-name entry 858, which has an
        // empty query name.
        QCOMPARE(entries(load), (QStringList{u"0 Default Default"_s, u"1 "_s + tmpl + u' ' + tmpl + u" hidden"_s}));
        QCOMPARE(entries(tabLoad), entries(load));
        QCOMPARE(entries(save), (QStringList{u"0 "_s + GetMessageTextByNr(858) + u' ', u"1 Default Default"_s}));

        FakeQueryForm w;
        for (const QString& name : {u"Eins"_s, u"Zwei & Drei"_s, u"Vier"_s})
            QVERIFY(SavedQueryStore::SaveQuerySettings(&w, u"Vorlage"_s, name));
        SavedQueryStore::FillTableQueries(&main, u"Vorlage"_s);
        // An ampersand is doubled in the menu text, so it shows rather than making a shortcut,
        // while the query name keeps a single one.
        QCOMPARE(entries(load), (QStringList{u"0 Eins Eins"_s, u"1 "_s + tmpl + u' ' + tmpl,
                                             u"2 Zwei && Drei Zwei & Drei"_s, u"3 Vier Vier"_s}));
        QCOMPARE(entries(save), (QStringList{u"0 "_s + GetMessageTextByNr(858) + u' ', u"1 Eins Eins"_s,
                                             u"2 Zwei && Drei Zwei & Drei"_s, u"3 Vier Vier"_s}));

        // Back to a table with one saved query: the surplus entries go.
        SavedQueryStore::FillTableQueries(&main, u"2:1"_s);
        // Filling again for a table with fewer queries leaves two entries in each menu rather than
        // four.
        QCOMPARE(entries(load).size(), 2);
        QCOMPARE(entries(save).size(), 2);
        QCOMPARE(entries(tabLoad).size(), 2);
        // A null main window is accepted without effect.
        SavedQueryStore::FillTableQueries(nullptr, u"2:1"_s);
    }

    void savingFromTheMenuAsksForANameAndShowsIt()
    {
        QMainWindow main;
        QMenu* save = main.menuBar()->addMenu(u"save"_s);
        save->setObjectName(u"AbfrageSpeichernMenue"_s);
        SavedQueryStore::FillTableQueries(&main, u"2:1"_s);
        FakeQueryForm w;
        fillQuery(w);
        QAction* newName = save->actions().at(0);

        // Answered before the trigger, because MenuEntryTriggered blocks in the input dialog. The
        // stored name comes out trimmed.
        answerInputBox(u"  Meine Abfrage "_s);
        SavedQueryStore::MenuEntryTriggered(&main, &w, newName);
        QCOMPARE(SavedQueryStore::GetTableQueries(u"2:1"_s), QStringList{u"Meine Abfrage"_s});
        QCOMPARE(w.AktQueryName, u"Meine Abfrage"_s);
        QCOMPARE(w.panel3(), GetMessageTextByNr(177) + u" Meine Abfrage"_s);
        // The menu is filled again after the save, so entry 1 now names the new query.
        QCOMPARE(SavedQueryStore::MenuQueryName(save->actions().at(1)), u"Meine Abfrage"_s);

        // Cancel and an empty name save nothing; a bracket is refused with a message.
        answerInputBox(QString());
        SavedQueryStore::MenuEntryTriggered(&main, &w, save->actions().at(0));
        answerInputBox(u"   "_s);
        SavedQueryStore::MenuEntryTriggered(&main, &w, save->actions().at(0));
        answerInputBox(u"a]b"_s);
        SavedQueryStore::MenuEntryTriggered(&main, &w, save->actions().at(0));
        QCOMPARE(SavedQueryStore::GetTableQueries(u"2:1"_s), QStringList{u"Meine Abfrage"_s});
        // Of the three attempts, only "a]b" gives a message. Cancelling or an all-blank name saves
        // nothing quietly.
        QCOMPARE(boxes.texts.size(), 1);
        QCOMPARE(w.AktQueryName, u"Meine Abfrage"_s);

        // An existing entry saves under its own name without asking.
        w.kriterien->setText(u"neu"_s);
        SavedQueryStore::MenuEntryTriggered(&main, &w, save->actions().at(1));
        QCOMPARE(SavedQuerySettings::read(file(), u"Meine Abfrage"_s, {}).Krit, u"neu"_s);
        // With no window, triggering a save entry does nothing.
        SavedQueryStore::MenuEntryTriggered(&main, nullptr, save->actions().at(1));
    }

    void loadingFromTheMenuStartsAfresh()
    {
        QMainWindow main;
        QMenu* load = main.menuBar()->addMenu(u"load"_s);
        load->setObjectName(u"AbfrageLadenMenue"_s);
        FakeQueryForm source;
        fillQuery(source);
        QVERIFY(SavedQueryStore::SaveQuerySettings(&source, u"2:1"_s, u"Q"_s));
        SavedQueryStore::FillTableQueries(&main, u"2:1"_s);

        FakeQueryForm w;
        // Every field is checked and a data row added, so the load must visibly undo both.
        // Clearing calls afterwards leaves only the load's calls.
        w.SetAllFieldsSelection(1, 1);
        new QTreeWidgetItem(w.data, {u"old row"_s});
        w.calls.clear();
        SavedQueryStore::MenuEntryTriggered(&main, &w, load->actions().at(0));
        // The load first unchecks all fields and last refreshes the columns.
        QCOMPARE(w.calls.first(), u"SetAllFieldsSelection 1 2"_s);
        QCOMPARE(w.calls.last(), u"UpdateDataColumns"_s);
        QCOMPARE(w.checkedKeys(), (QStringList{u"name#0#S"_s, u"abmenge#1#S"_s}));
        QCOMPARE(w.data->topLevelItemCount(), 0);
        QCOMPARE(w.AktQueryName, u"Q"_s);

        // The template entry of a template table loads the template.
        w.AktTableName = u"Vorlage"_s;
        w.AktQueryName.clear();
        w.calls.clear();
        SavedQueryStore::MenuEntryTriggered(&main, &w, load->actions().at(1));
        QCOMPARE(w.calls, (QStringList{u"SetAllFieldsSelection 1 2"_s, u"LoadRohlingProperties (12,24,2)"_s,
                                       u"UpdateDataColumns"_s}));
    }

    void loadingAfterCancellingTheQuestionStillLoads()
    {
        FakeQueryForm w;
        fillQuery(w);
        QVERIFY(SavedQueryStore::SaveQuerySettings(&w, u"2:1"_s, u"A"_s));
        // reset() between the saves, so B stores the default values and an empty criteria text.
        w.reset();
        QVERIFY(SavedQueryStore::SaveQuerySettings(&w, u"2:1"_s, u"B"_s));
        w.AktQueryName = u"B"_s;
        w.kriterien->setText(u"changed"_s);
        boxes.answer = QMessageBox::Cancel;
        // B is changed, so loading A asks first. Cancel still loads A but does not write B.
        SavedQueryStore::LoadQueryIntoWindow(&w, u"A"_s, false);
        QCOMPARE(boxes.texts.size(), 1);
        QCOMPARE(w.AktQueryName, u"A"_s);
        QCOMPARE(SavedQuerySettings::read(file(), u"B"_s, {}).Krit, QString());
    }

    void theManagementDialogLoadsTheChosenQuery()
    {
        FakeQueryForm w;
        fillQuery(w);
        QVERIFY(SavedQueryStore::SaveQuerySettings(&w, u"2:1"_s, u"A"_s));
        w.reset();
        QVERIFY(SavedQueryStore::SaveQuerySettings(&w, u"2:1"_s, u"B"_s));

        FakeQueryListForm list;
        // Row 0 is "A", the first query saved.
        list.choose = 0;
        SavedQueryStore::ShowQuerySettingsDlg(&w, &list);
        QCOMPARE(list.table, u"2:1"_s);
        QCOMPARE(list.file, file());
        QCOMPARE(w.AktQueryName, u"A"_s);
        QCOMPARE(w.kriterien->text(), u"  name=\"Müller\""_s);

        // Cancelled, or OK without a chosen row: nothing is loaded.
        w.AktQueryName = u"A"_s;
        list.choose = 1;
        list.ok = false;
        SavedQueryStore::ShowQuerySettingsDlg(&w, &list);
        QCOMPARE(w.AktQueryName, u"A"_s);
        list.ok = true;
        list.choose = -1;
        list.list->clearSelection();
        SavedQueryStore::ShowQuerySettingsDlg(&w, &list);
        QCOMPARE(w.AktQueryName, u"A"_s);

        // Without a dialog, or without a window, nothing happens.
        list.setObjectName(u"SomethingElse"_s);
        SavedQueryStore::ShowQuerySettingsDlg(&w);
        SavedQueryStore::ShowQuerySettingsDlg(nullptr, &list);
    }

    void deletingRemovesTheSection()
    {
        FakeQueryForm w;
        QVERIFY(SavedQueryStore::SaveQuerySettings(&w, u"2:1"_s, u"A"_s));
        QVERIFY(SavedQueryStore::SaveQuerySettings(&w, u"2:1"_s, u"B"_s));
        // Deleting the last section leaves the table showing only "Default" again.
        SavedQueryStore::DeleteQuerySetting(u"2:1"_s, u"A"_s);
        QCOMPARE(SavedQueryStore::GetTableQueries(u"2:1"_s), QStringList{u"B"_s});
        SavedQueryStore::DeleteQuerySetting(u"2:1"_s, u"B"_s);
        QCOMPARE(SavedQueryStore::GetTableQueries(u"2:1"_s), QStringList{u"Default"_s});
    }

    void aFullDiskKeepsEveryQueryAndTellsTheSystemsReason()
    {
        // Runs again as a child with a small disk of its own, which the child fills.
        const QString folder = qEnvironmentVariable("KLV_FULL_DISK");
        // Without the variable this is the parent run. It repeats this test in a child process on
        // a small file system of its own, with the variable naming that disk.
        if (folder.isEmpty()) {
            QTemporaryDir disk;
            QProcessEnvironment env;
            env.insert(u"KLV_FULL_DISK"_s, disk.path());
            const ChildRun::Result child =
                ChildRun::onSmallDisk(disk.path(), 64, {QString::fromLatin1(QTest::currentTestFunction())}, env);
            if (!child.started)
                QSKIP("no file system of a process's own can be mounted here");
            QVERIFY2(child.exitCode == 0, qPrintable(child.output));
            return;
        }
        // Set only inside the child, so no later test of the parent sees the changed directory.
        viewer->findChild<QLineEdit*>(u"SaveQueryDir"_s)->setText(folder);
        const QString table = u"2:1"_s;
        const QString path = SavedQueryStore::GetQuerySettingsFile(table);
        FakeQueryForm w;
        fillQuery(w);
        // Forty saves give the file content that must survive the failed writes byte for byte.
        for (int i = 1; i <= 40; ++i)
            QVERIFY(SavedQueryStore::SaveQuerySettings(&w, table, u"Abfrage "_s + QString::number(i)));
        const QByteArray held = contents(path);
        fillDisk(folder + u"/filler"_s);

        // A new name and a changed query: neither is saved, each is told with the reason, and
        // the file stays as it was.
        const QString told =
            GetMessageTextByNr(1391) + u"\r\n"_s + path + u"\r\n"_s + QString::fromLocal8Bit(std::strerror(ENOSPC));
        QVERIFY(!SavedQueryStore::SaveQuerySettings(&w, table, u"Neu"_s));
        w.kriterien->setText(u"name=Neu*"_s);
        // Changing an existing query fails the same way as adding a new one.
        QVERIFY(!SavedQueryStore::SaveQuerySettings(&w, table, u"Abfrage 7"_s));
        QCOMPARE(boxes.texts, (QStringList{told, told}));
        QCOMPARE(contents(path), held);
        // Only the INI file and the filler remain, so the failed saves left no temporary files
        // behind.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), (QStringList{u"2_1.ini"_s, u"filler"_s}));

        // With room again the next save writes everything the file held, and the new query.
        QVERIFY(QFile::remove(folder + u"/filler"_s));
        QVERIFY(SavedQueryStore::SaveQuerySettings(&w, table, u"Neu"_s));
        const QStringList names = SavedQueryStore::GetTableQueries(table);
        QCOMPARE(names.size(), 41);
        QCOMPARE(names.last(), u"Neu"_s);
        QVERIFY(contents(path).startsWith(held));
    }

    void aFileTheUserMayNotWriteOrThatAnotherProgramIsChangingIsToldByNameAndReason()
    {
        FakeQueryForm w;
        fillQuery(w);
        QVERIFY(SavedQueryStore::SaveQuerySettings(&w, u"2:1"_s, u"A"_s));
        const QByteArray held = contents(file());
        // The file name part of the message; each case below appends its own reason.
        const QString told = GetMessageTextByNr(1391) + u"\r\n"_s + file() + u"\r\n"_s;

        // Read-only (root, too, keeps the mark): refused, and the file stays as it was.
        QVERIFY(QFile::setPermissions(file(), QFile::ReadOwner | QFile::ReadGroup));
        QVERIFY(!SavedQueryStore::SaveQuerySettings(&w, u"2:1"_s, u"B"_s));
        QCOMPARE(boxes.texts,
                 QStringList{told + FileTrouble::Reason(UserFileError::Of(UserFileError::Kind::ReadOnly))});
        QCOMPARE(contents(file()), held);
        // Write access returns before the busy case, so the final save of B can succeed.
        QVERIFY(QFile::setPermissions(file(), QFile::ReadOwner | QFile::WriteOwner));

        // Another program in the middle of a save: the save waits a moment, with a busy cursor,
        // then says so; nothing is written.
        boxes.texts.clear();
        // Restores the wait time and listener when the test ends, including an early return from a
        // failing check.
        const auto restore = qScopeGuard([ms = IniFile::LockWaitMs(), listener = IniFile::LockWaitListener()] {
            IniFile::SetLockWaitMs(ms);
            IniFile::SetLockWaitListener(listener);
        });
        const auto showWait = IniFile::LockWaitListener();
        QList<bool> busyCursor;
        // Chains to the previous listener, so its cursor handling still runs. After each call it
        // records whether a wait cursor is shown: true when waiting starts, false when it ends.
        IniFile::SetLockWaitListener([&](bool waiting) {
            showWait(waiting);
            const QCursor* cursor = QGuiApplication::overrideCursor();
            busyCursor.append(cursor && cursor->shape() == Qt::WaitCursor);
        });
        // A short wait keeps the test fast.
        IniFile::SetLockWaitMs(100);
        // Holds the lock on the file until release(), so the save finds the file busy.
        LockHolder other(file());
        QVERIFY(other.holding());
        QVERIFY(!SavedQueryStore::SaveQuerySettings(&w, u"2:1"_s, u"B"_s));
        QCOMPARE(busyCursor, (QList<bool>{true, false}));
        QCOMPARE(boxes.texts, QStringList{told + FileTrouble::Reason(UserFileError::Of(UserFileError::Kind::Busy))});
        QCOMPARE(contents(file()), held);
        // Once the lock is released, the same save succeeds.
        other.release();
        QVERIFY(SavedQueryStore::SaveQuerySettings(&w, u"2:1"_s, u"B"_s));
    }

    void aWindowWithoutTheMembersIsLeftAlone()
    {
        QWidget bare;
        bare.setProperty("AktTableName", u"2:1"_s);
        bare.setProperty("AktQueryName", u"Q"_s);
        // The window has the properties but none of the named controls. Saving it still returns
        // true.
        QVERIFY(SavedQueryStore::SaveQuerySettings(&bare, u"2:1"_s, u"Q"_s));
        QString name = u"Q"_s;
        SavedQueryStore::GetQuerySettings(&bare, u"2:1"_s, QString(), name, false);
        SavedQueryStore::LoadQueryIntoWindow(&bare, u"Q"_s, true);
        int result = 0;
        SavedQueryStore::CheckQuerySettingsChanges(&bare, result);
        QCOMPARE(result, 1);
        // Loading and checking left the window's query name unchanged, and the check reported 1
        // without a question.
        QCOMPARE(bare.property("AktQueryName").toString(), u"Q"_s);
    }
};

VIEWER_TEST_MAIN(SavedQueriesTest)

#include "savedqueries_qtest.moc"
