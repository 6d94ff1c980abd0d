// The export of a real query window against klvserver: a fresh query with the window's
// selection and checked fields (what went over the wire), every field when none is checked,
// with descriptions as captions, the shown rows in the column order the user dragged, server
// messages and the start button while the server is asked, the query asked before the target
// is touched (a refusal asks nothing more, a declined target breaks the query off), cancel
// mid-way, and a query window or the main window closing while the export runs.
#include "ExportDialog.h"
#include "ExportProgressDialog.h"
#include "ExportValue.h"
#include "MainMenus.h"
#include "QueryExportHandoff.h"
#include "QueryTag.h"
#include "TestEnvironment.h"
#include "UserInput.h"
#include "ViewerEinstellungenDialog.h"
#include "ViewerTest.h"
#include "ViewerTestMain.h"
#include "export_support.h"

#include <QCheckBox>
#include <QDrag>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonObject>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>

using namespace Qt::StringLiterals;
using namespace MainModul;
using namespace ViewerTest;
using namespace ExportTest;

namespace {

// Reads the dialog's field list from top to bottom. Without a role it gives each item's
// first-column text; with a role it gives the string stored under that role in the first column.
// An empty list gives an empty result.
QStringList exportFields(const ExportDialog* dialog, int role = -1)
{
    QStringList result;
    for (int i = 0; i < dialog->feldListe()->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = dialog->feldListe()->topLevelItem(i);
        result.append(role < 0 ? item->text(0) : item->data(0, role).toString());
    }
    return result;
}

// Replaces a line edit's text the way a user would: it focuses the box, Ctrl+A selects what is
// there, and the typed keys then overwrite it instead of appending. The box is found by object
// name and is not checked for null, so a wrong name crashes the test.
void type(QWidget* dialog, const QString& name, const QString& text)
{
    auto* box = dialog->findChild<QLineEdit*>(name);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, text);
}

// Clicks the named push button at its centre with a real mouse event. The button's enabled state
// and its clicked signal apply exactly as for a user. The name must exist in the window, since the
// pointer is not checked.
void clickButton(QWidget* window, const QString& name)
{
    auto* button = window->findChild<QPushButton*>(name);
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
}

// Runs the event loop until no export is running. Returns true if that happens within 60 seconds
// and false on timeout. If no export was running, it returns at once.
bool exportEnded()
{
    return QTest::qWaitFor([] { return !ExportDialog::IsExportRunning(); }, 60000);
}

} // namespace

// Each test logs on in init, opens a table in the query window and checks fields. It then opens
// the export dialog, either directly or through the menus, and starts it. Finally it compares what
// reached the server and what was written with what the window's own run of the same selection
// lists. cleanup unloads the shared progress dialog before closing the viewer, so its title, count
// and messages do not carry over.
class QueryExportTest : public QueryWindowTest
{
    Q_OBJECT

    QTemporaryDir files;
    // A test's files go into a temporary folder that exists as long as the test object does.
    QString path(const QString& name) const { return files.filePath(name); }

    // Builds the source from the current query window and hands it over as the menus would, with
    // the kind and the shown-rows flag. A caller given here takes the place of the window in the
    // source. The handoff may return null, and refusalsBeforeTheDialogIsTouched relies on that.
    ExportDialog* exportDialog(int kind, bool shownRows, QObject* caller = nullptr)
    {
        QueryExportSource source = QueryExportSource::FromWindow(form);
        if (caller)
            source.window = caller;
        return QueryExportHandoff::ShowExportDialog(source, kind, shownRows);
    }

    // The result list's own menu, as the user reaches it: a right click on its first row, then
    // Export, then the export named action; the export dialog it opens, or null.
    ExportDialog* exportFromResultListMenu(const QString& action)
    {
        ResultListView* list = form->datenListe();
        UserInput::rightClick(list->viewport(), list->visualRect(list->model()->index(0, 0)).center());
        QMenu* popup = viewer.window->menus().menu(u"DatenlisteMenue"_s);
        // Each menu level is waited for before the next click, because a popup that is not yet
        // shown cannot be hit by action geometry. Any wait that times out makes the method return
        // null.
        if (!QTest::qWaitFor([popup] { return popup->isVisible(); }, 2000))
            return nullptr;
        QMenu* exports = viewer.window->menus().menu(u"DatenExportierenMenue"_s);
        QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(exports->menuAction()).center());
        if (!QTest::qWaitFor([exports] { return exports->isVisible(); }, 2000))
            return nullptr;
        QTest::mouseClick(exports, Qt::LeftButton, {},
                          exports->actionGeometry(viewer.window->menus().action(action)).center());
        // The menu action opens the single default dialog instance, so the test fetches that
        // instance rather than getting it from the click.
        ExportDialog* dialog = ExportDialog::DefaultInstance();
        return QTest::qWaitFor([dialog] { return dialog->isVisible(); }, 2000) ? dialog : nullptr;
    }

    // The articles, a row per record, alive and filed (260 in blocks of 200), their number
    // checked.
    bool openArticlesARowARecord()
    {
        if (!openTable(form, u"Artikel:Artikel"_s))
            return false;
        // Row selection is switched on and the filing kind whose item data is 3 is chosen.
        // findData gives -1 when no item holds that data, and setCurrentIndex(-1) would then clear
        // the box.
        QTest::mouseClick(form->findChild<QAbstractButton*>(u"ZeilenSelektion"_s), Qt::LeftButton);
        auto* kind = form->findChild<QComboBox*>(u"Ablageart"_s);
        kind->setCurrentIndex(kind->findData(3));
        check(form, {u"nummer"_s});
        return true;
    }

private Q_SLOTS:
    // Every test starts logged on; a failed log-on fails the test before anything else runs.
    void init() { QVERIFY(logOn()); }
    void cleanup()
    {
        // The progress dialog is one default instance shared by all tests. Unloading it here keeps
        // one test's end state from showing in the next.
        ExportProgressDialog::DefaultInstance()->Unload();
        QVERIFY(closeViewer());
    }

    void aFreshQueryExportsTheCheckedFieldsWithTheWindowsSelection()
    {
        MessageBoxes boxes;
        QVERIFY(openTable(form, u"Kunde:Kunde"_s));
        check(form, {u"nummer"_s, u"name"_s, u"ort"_s});
        form->findChild<QLineEdit*>(u"Kriterien"_s)->setText(u"ort=Berlin"_s);
        form->findChild<QRadioButton*>(u"Absteigend"_s)->setChecked(true);
        // Shown rows off: the export runs a fresh query built from the window's table, criteria,
        // direction and checked fields. The dialog must show that selection as taken over.
        ExportDialog* dialog = exportDialog(0, false);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);
        QCOMPARE(exportFields(dialog), (QStringList{u"nummer"_s, u"name"_s, u"ort"_s}));
        // The tag role holds the query's field name; each checked field carries the prefix 0:, the
        // same form the sent query lists them in.
        QCOMPARE(exportFields(dialog, ExportDialog::FieldTagRole),
                 (QStringList{u"0:nummer"_s, u"0:name"_s, u"0:ort"_s}));
        QCOMPARE(dialog->findChild<QLineEdit*>(u"Tabelle"_s)->text(), u"Kunde:Kunde"_s);
        QCOMPARE(dialog->findChild<QLineEdit*>(u"Bedingungen"_s)->text(), u"ort=Berlin"_s);
        QVERIFY(dialog->findChild<QRadioButton*>(u"Absteigend"_s)->isChecked());
        QCOMPARE(dialog->findChild<QLineEdit*>(u"AblageartText"_s)->text(),
                 form->findChild<QComboBox*>(u"Ablageart"_s)->currentText());
        type(dialog, u"ExportDateiName"_s, path(u"berlin.exp"_s));
        // Only what arrives after this point is counted, so the log-on and table opening do not
        // show up among the sent queries.
        server.clearReceived();
        clickButton(dialog, u"StartButton"_s);
        // A fresh query's progress stands beside the window, which stays usable.
        QCOMPARE(ExportProgressDialog::DefaultInstance()->windowModality(), Qt::NonModal);
        QVERIFY(exportEnded());
        QVERIFY(boxes.texts.isEmpty());

        const QStringList sent = queries(server);
        // Exactly one query was sent. The window had not been run yet, so this is the export's own
        // query.
        QCOMPARE(sent.size(), 1);
        QVERIFY2(sent[0].contains(u"ort=Berlin"_s) && sent[0].contains(u"@richtung=rueckw"_s), qPrintable(sent[0]));
        QVERIFY2(sent[0].contains(u"|0:nummer,0:name,0:ort|"_s), qPrintable(sent[0]));
        // Each line keeps its carriage return once split on line feed. The text after the last
        // line feed is empty, which is why the row count is lines.size() - 2.
        const QList<QByteArray> lines = readFile(path(u"berlin.exp"_s)).split('\n');
        QCOMPARE(lines.first(), QByteArray("nummer;name;ort\r"));
        // The same selection run in the window gives the same rows.
        clickButton(form, u"StartQueryButton"_s);
        ResultListView* data = form->datenListe();
        QVERIFY(data->rowCount() > 0);
        QCOMPARE(lines.size() - 2, data->rowCount());
        for (int row = 0; row < data->rowCount(); ++row)
            QCOMPARE(QString::fromUtf8(lines[row + 1]), data->rowTexts(row).mid(0, 3).join(u';') + u'\r');
    }

    void fileExportWritesTheRowsInTheOrderTheWindowShows()
    {
        MessageBoxes boxes;
        QVERIFY(openTable(form, u"Kunde:Kunde"_s));
        check(form, {u"nummer"_s, u"name"_s});
        auto* order = form->findChild<QLineEdit*>(u"Sortierung"_s);
        order->setFocus();
        // The sort order is typed into the window's own box; the dialog opened through the File
        // menu must carry it over unchanged.
        QTest::keyClicks(order, u"name.rueckw"_s);

        // File, Export, Text file, with the mouse.
        const MainMenus& menus = viewer.window->menus();
        QMenuBar* bar = viewer.window->menuBar();
        QMenu* file = menus.menu(u"DateiMenue"_s);
        QMenu* exports = menus.menu(u"ExportMenue"_s);
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(file->menuAction()).center());
        QVERIFY(QTest::qWaitFor([file] { return file->isVisible(); }, 2000));
        QTest::mouseClick(file, Qt::LeftButton, {}, file->actionGeometry(exports->menuAction()).center());
        QVERIFY(QTest::qWaitFor([exports] { return exports->isVisible(); }, 2000));
        QTest::mouseClick(exports, Qt::LeftButton, {},
                          exports->actionGeometry(menus.action(u"ExportDateiMenue"_s)).center());
        ExportDialog* dialog = ExportDialog::DefaultInstance();
        QVERIFY(QTest::qWaitFor([dialog] { return dialog->isVisible(); }, 2000));
        QCOMPARE(dialog->findChild<QLineEdit*>(u"Sortierung"_s)->text(), u"name.rueckw"_s);
        type(dialog, u"ExportDateiName"_s, path(u"ordered.exp"_s));
        server.clearReceived();
        clickButton(dialog, u"StartButton"_s);
        QVERIFY(exportEnded());
        QVERIFY2(boxes.texts.isEmpty(), qPrintable(boxes.texts.join(u'|')));

        // The server was asked for that order, and the file has the rows in it: the order the
        // window's own run of the selection lists them in.
        const QStringList sent = queries(server);
        QCOMPARE(sent.size(), 1);
        // The order goes to the server as part of the query, not as sorting done by the client
        // afterwards.
        QVERIFY2(sent[0].contains(u"@ordnung=name.rueckw"_s), qPrintable(sent[0]));
        QList<QByteArray> lines = readFile(path(u"ordered.exp"_s)).split('\n');
        lines.removeFirst(); // the captions
        lines.removeLast();  // after the last line end
        clickButton(form, u"StartQueryButton"_s);
        ResultListView* data = form->datenListe();
        QCOMPARE(lines.size(), data->rowCount());
        QList<int> numbers;
        for (int row = 0; row < data->rowCount(); ++row) {
            QCOMPARE(QString::fromUtf8(lines[row]), data->rowTexts(row).mid(0, 2).join(u';') + u'\r');
            numbers.append(data->rowTexts(row)[0].toInt());
        }
        // Not the order of the record numbers.
        QVERIFY(numbers.size() > 2);
        // With more than two rows, numbers that are not in ascending order show that the file
        // follows the name order and not the records' own numbering.
        QVERIFY(!std::is_sorted(numbers.cbegin(), numbers.cend()));
    }

    void aFreshQueryGoesIntoAWorkbookAndATableWithTheServersTypes()
    {
        Answers boxes;
        QVERIFY(openTable(form, u"Kunde:Kunde"_s));
        check(form, {u"nummer"_s, u"umsatz"_s, u"kredlim"_s, u"gruendung"_s, u"kontakt"_s, u"besuch"_s, u"aktiv"_s});
        // Two exports from the same window: first a workbook (kind 1), then a database file (kind
        // 2). Each types into the name box of its own page.
        ExportDialog* dialog = exportDialog(1, false);
        type(dialog, u"ExportExcelName"_s, path(u"kunde.xlsx"_s));
        clickButton(dialog, u"StartButton"_s);
        QVERIFY(exportEnded());
        dialog = exportDialog(2, false);
        type(dialog, u"ExportDBName"_s, path(u"kunde.sqlite"_s));
        auto* prefix = dialog->findChild<QCheckBox*>(u"DBFelderMitTabPraefix"_s);
        // The click lands near the left edge where the indicator is, so it toggles the box. The
        // next check proves the box was on and is now off.
        QTest::mouseClick(prefix, Qt::LeftButton, Qt::NoModifier, QPoint(4, prefix->height() / 2));
        QVERIFY(!prefix->isChecked());
        clickButton(dialog, u"StartButton"_s);
        QVERIFY(exportEnded());
        // Each export ends with one message box, and the boxes come in the order the exports ran.
        QCOMPARE(boxes.texts, (QStringList{GetMessageTextByNr(247), GetMessageTextByNr(242)}));

        // The values the window shows, read back typed as the field types say.
        clickButton(form, u"StartQueryButton"_s);
        ResultListView* data = form->datenListe();
        QVERIFY(data->rowCount() > 100);
        // Row 0 of the workbook holds the captions. That is why the book has one row more than the
        // list and each data row is read at row + 1.
        const QJsonArray book = workbookContent(path(u"kunde.xlsx"_s))[u"rows"_s].toArray();
        const QJsonArray table = sqliteRows(
            path(u"kunde.sqlite"_s), u"SELECT nummer, typeof(nummer) AS tn, umsatz, typeof(umsatz) AS tu, kredlim, "
                                     "gruendung, kontakt, aktiv FROM \"Kunde:Kunde\" ORDER BY rowid"_s);
        QCOMPARE(book.size(), data->rowCount() + 1);
        QCOMPARE(table.size(), data->rowCount());
        QStringList header;
        for (const QJsonValue& cell : book[0].toArray())
            header.append(cell[1].toString());
        const auto shown = [&](int row, const QString& name) {
            // Values are looked up by query tag through columnOfTag, so the comparison does not
            // depend on column positions.
            return data->rowTexts(row)[data->columnOfTag(u"0:"_s + name)];
        };
        const auto inBook = [&](int row, const QString& name) { return book[row + 1][header.indexOf(name)].toArray(); };
        for (int row = 0; row < data->rowCount(); ++row) {
            const double number = shown(row, u"nummer"_s).toDouble();
            // The money fields are parsed with the same ExportValue function the export uses, so
            // text and stored number are compared as numbers.
            const double umsatz = *ExportValue::Number(shown(row, u"umsatz"_s), 2);
            const double kredlim = *ExportValue::Number(shown(row, u"kredlim"_s), 2);
            const QDate gruendung = *ExportValue::Date(shown(row, u"gruendung"_s));
            const QDateTime kontakt = *ExportValue::DateTime(shown(row, u"kontakt"_s));
            QCOMPARE(inBook(row, u"nummer"_s)[1].toDouble(), number);
            QCOMPARE(inBook(row, u"umsatz"_s)[1].toDouble(), umsatz);
            QCOMPARE(inBook(row, u"kredlim"_s)[1].toDouble(), kredlim);
            // A date-only field is stored in the workbook as a date-time at midnight, so the ISO
            // date gets T00:00:00 appended.
            QCOMPARE(inBook(row, u"gruendung"_s)[1].toString(), gruendung.toString(Qt::ISODate) + u"T00:00:00"_s);
            QCOMPARE(inBook(row, u"kontakt"_s)[1].toString(), kontakt.toString(Qt::ISODate));
            // For besuch only the cell kind is checked; its value is not compared.
            QCOMPARE(inBook(row, u"besuch"_s)[0].toString(), u"time"_s);
            QCOMPARE(inBook(row, u"aktiv"_s)[1].toString(), shown(row, u"aktiv"_s));

            const QJsonObject record = table[row].toObject();
            QCOMPARE(record[u"nummer"_s].toDouble(), number);
            // typeof gives SQLite's storage class. The whole-number field must be integer and
            // umsatz must be real, not text.
            QCOMPARE(record[u"tn"_s].toString(), u"integer"_s);
            QCOMPARE(record[u"umsatz"_s].toDouble(), umsatz);
            QCOMPARE(record[u"tu"_s].toString(), u"real"_s);
            QCOMPARE(record[u"kredlim"_s].toDouble(), kredlim);
            QCOMPARE(record[u"gruendung"_s].toString(), gruendung.toString(Qt::ISODate));
            // SQLite holds the date-time as text with a space between date and time, unlike the
            // workbook's ISO form with T.
            QCOMPARE(record[u"kontakt"_s].toString(), kontakt.toString(u"yyyy-MM-dd HH:mm:ss"_s));
            // The flag is stored as 1 or 0, derived from the shown text read as a boolean.
            QCOMPARE(record[u"aktiv"_s].toInt(), ErpText2Bool(shown(row, u"aktiv"_s)) ? 1 : 0);
        }
    }

    void withoutACheckedFieldEveryFieldGoesWithItsDescription()
    {
        // The viewer setting is changed before the table opens, so the window's fields are set up
        // with it.
        viewer.window->viewerSettingsDialog()->findChild<QRadioButton*>(u"ColumnHeadersDesc"_s)->setChecked(true);
        QVERIFY(openTable(form, u"Artikel:Artikel"_s));
        // With no field checked, the dialog must list every field of the window, in the window's
        // order.
        QVERIFY(checkedKeys(form->feldListe()).isEmpty());
        ExportDialog* dialog = exportDialog(3, false);
        QTreeWidget* fields = form->feldListe();
        QCOMPARE(dialog->feldListe()->topLevelItemCount(), fields->topLevelItemCount());
        for (int i = 0; i < fields->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* field = fields->topLevelItem(i);
            const QTreeWidgetItem* item = dialog->feldListe()->topLevelItem(i);
            const QString tag = field->data(0, ListViewHelpers::RowTagRole).toString();
            // The caption shown in the dialog is part 4 of the window field's tag. The key and the
            // query field name are also taken from that same field.
            QCOMPARE(item->text(0), QueryTag::Tag2Field(tag, 4));
            QCOMPARE(item->data(0, ExportDialog::FieldKeyRole), field->data(0, QueryForm::RowKeyRole));
            QCOMPARE(item->data(0, ExportDialog::FieldTagRole).toString(), QueryTag::FieldTag2QueryFldName(tag));
            // The second column, read as a boolean, agrees with part 6 of the tag read as a
            // boolean.
            QCOMPARE(ErpText2Bool(item->text(1)), QueryTag::ToBool(QueryTag::Tag2Field(tag, 6)));
        }
        // The table part's fields are offered as the XML record's id and caption.
        auto* id = dialog->findChild<QComboBox*>(u"XMLSatzIDFeld"_s);
        QVERIFY(id->count() > 1);
        // Item 0 of the id box is skipped. Every later item's data is a 1-based position in the
        // dialog's field list, and the field there must read true in its second column.
        for (int i = 1; i < id->count(); ++i)
            QVERIFY(ErpText2Bool(dialog->feldListe()->topLevelItem(id->itemData(i).toInt() - 1)->text(1)));
        // Cancelling closes the dialog without starting anything, so cleanup finds no export
        // running.
        clickButton(dialog, u"AbbruchButton"_s);
    }

    void shownRowsFollowTheColumnOrderTheUserDragged()
    {
        QVERIFY(openTable(form, u"Kunde:Kunde"_s));
        check(form, {u"nummer"_s, u"name"_s, u"ort"_s});
        clickButton(form, u"StartQueryButton"_s);
        ResultListView* data = form->datenListe();
        QVERIFY(data->rowCount() > 0);
        // The user drags "ort" in front of the other columns.
        QHeaderView* header = data->horizontalHeader();
        QWidget* strip = header->viewport();
        // The column is found by tag before the drag. Its logical index stays the same while its
        // visual position changes.
        const int ort = data->columnOfTag(u"0:ort"_s);
        const QPoint from(header->sectionViewportPosition(ort) + header->sectionSize(ort) / 2, header->height() / 2);
        const QPoint to(2, header->height() / 2);
        // The drag is done as a press, ten small moves towards the left edge, and a release, as a
        // user's mouse would move.
        QTest::mousePress(strip, Qt::LeftButton, Qt::NoModifier, from);
        for (int step = 1; step <= 10; ++step)
            QTest::mouseMove(strip, from + (to - from) * step / 10);
        QTest::mouseRelease(strip, Qt::LeftButton, Qt::NoModifier, to);
        // columnPosition gives the visual position. The logical index ort is unchanged, so
        // shown[ort] below still finds the ort texts.
        QCOMPARE(data->columnPosition(ort), 0);

        // The result list's own menu: Export, then HTML.
        ExportDialog* dialog = exportFromResultListMenu(u"DatenExportierenHTMLMenue"_s);
        QVERIFY(dialog);
        // The dialog lists the fields in the visual order left by the drag, not in the checked
        // order nummer, name, ort.
        QCOMPARE(exportFields(dialog), (QStringList{u"ort"_s, u"nummer"_s, u"name"_s}));
        type(dialog, u"HTMLDateiName"_s, path(u"shown.html"_s));
        clickButton(dialog, u"StartButton"_s);
        // Unlike a fresh query, an export of the shown rows makes the progress window application
        // modal.
        QCOMPARE(ExportProgressDialog::DefaultInstance()->windowModality(), Qt::ApplicationModal);
        QVERIFY(exportEnded());

        const QJsonArray rows = htmlContent(path(u"shown.html"_s))[u"rows"_s].toArray();
        QList<QStringList> cells;
        for (const QJsonValue& row : rows) {
            // Only rows marked as data are collected; the HTML's caption rows are left out.
            if (row[u"data"_s].toBool())
                cells.append(row[u"cells"_s].toVariant().toStringList());
        }
        QCOMPARE(cells.size(), data->rowCount());
        for (int row = 0; row < data->rowCount(); ++row) {
            const QStringList shown = data->rowTexts(row);
            QCOMPARE(cells[row], (QStringList{shown[ort], shown[data->columnOfTag(u"0:nummer"_s)],
                                              shown[data->columnOfTag(u"0:name"_s)]}));
        }
    }

    void exitWhileAnExportWaitsForABlockEndsTheProgramOnceTheWaitIsOver()
    {
        MessageBoxes boxes;
        QVERIFY(openArticlesARowARecord());
        ExportDialog* dialog = exportDialog(0, false);
        type(dialog, u"ExportDateiName"_s, path(u"exit.exp"_s));
        // A short drain time for the break, so the wait for an answer that never comes ends soon.
        setBreakDrainTimeout(500);
        // The second block does not come, nor an answer to its break.
        const auto arrived = stallFirst(server, u"GNR|"_s);
        KLVViewerWindow* main = viewer.window.get();
        bool keptDuringTheWait = false;
        // Once the held-back request has arrived, Exit is chosen from the File menu. At that
        // moment the session must still exist, because the wait has not yet unwound.
        whenTrue([arrived] { return arrived->load(); },
                 [main, &keptDuringTheWait] {
                     UserInput::chooseMenuEntry(main->menuBar(), main->menus().menu(u"DateiMenue"_s),
                                                main->menus().action(u"BeendenMenue"_s));
                     // The wait for the block still unwinds: the session stays until it has.
                     keptDuringTheWait = main->TAV() != nullptr;
                 });
        clickButton(dialog, u"StartButton"_s);
        QVERIFY(QTest::qWaitFor([arrived] { return arrived->load(); }, 10000));
        // The session goes only after the wait is over, so this waits for it. keptDuringTheWait
        // proves it did not go at once.
        QTRY_VERIFY(!main->TAV());
        QVERIFY(keptDuringTheWait);
        QVERIFY(!main->isVisible());
    }

    void theExportOfARunBrokenOffSaysSoWhenItEnds()
    {
        MessageBoxes boxes;
        // One row per record, alive and filed: 260, in blocks of 200.
        QVERIFY(openArticlesARowARecord());
        // The second block does not come; the break is answered a moment later.
        const auto arrived = stallFirst(server, u"GNR|"_s, 300);
        // When the held-back request arrives, the window's break button is clicked. The run then
        // ends with the first block of 200 rows.
        whenTrue([arrived] { return arrived->load(); }, [this] { clickButton(form, u"BreakQueryButton"_s); });
        clickButton(form, u"StartQueryButton"_s);
        QVERIFY(arrived->load());
        ResultListView* data = form->datenListe();
        QCOMPARE(data->rowCount(), 200);

        // Result list > Export > Text file.
        const auto exportShownRows = [this](const QString& file) {
            ExportDialog* dialog = exportFromResultListMenu(u"DatenExportierenDateiMenue"_s);
            QVERIFY(dialog);
            type(dialog, u"ExportDateiName"_s, path(file));
            clickButton(dialog, u"StartButton"_s);
            QVERIFY(exportEnded());
        };
        const auto endMessages = [] {
            QStringList texts;
            // The progress window's message list as plain texts, read after each export.
            const auto* list = ExportProgressDialog::DefaultInstance()->findChild<QListWidget*>(u"MeldungenListe"_s);
            for (int i = 0; i < list->count(); ++i)
                texts.append(list->item(i)->text());
            return texts;
        };
        exportShownRows(u"broken.exp"_s);
        ExportProgressDialog* progress = ExportProgressDialog::DefaultInstance();
        // Finished, with every row the list held, and the end says whose rows they were.
        QCOMPARE(progress->windowTitle(), FormatMessage(297, QString(), 200));
        QCOMPARE(endMessages(), QStringList{FormatMessage(1823, QString(), 200, 260)});
        // 201 line ends: one for the caption line and one for each of the 200 rows.
        QCOMPARE(readFile(path(u"broken.exp"_s)).count('\n'), 201);
        // Unloaded so the second export's title and messages start empty.
        progress->Unload();

        // A run read to its end leaves nothing to say.
        server.setScript({});
        clickButton(form, u"StartQueryButton"_s);
        QCOMPARE(data->rowCount(), 260);
        exportShownRows(u"whole.exp"_s);
        QCOMPARE(progress->windowTitle(), FormatMessage(297, QString(), 260));
        QVERIFY(endMessages().isEmpty());
        QVERIFY2(boxes.texts.isEmpty(), qPrintable(boxes.texts.join(u'|')));
    }

    void aRowPulledOutOfTheListCarriesItsRecordsDragData()
    {
        QVERIFY(openTable(form, u"Kunde:Kunde"_s));
        check(form, {u"nummer"_s, u"name"_s});
        clickButton(form, u"StartQueryButton"_s);
        ResultListView* data = form->datenListe();
        QVERIFY(data->rowCount() > 1);
        const QPoint from = data->visualRect(data->model()->index(1, 0)).center();
        QTest::mousePress(data->viewport(), Qt::LeftButton, {}, from);
        // Moving beyond the start drag distance starts a drag, and the release ends it. Nothing
        // takes the drop, so the drag object still exists as a child of the list.
        QTest::mouseMove(data->viewport(), from + QPoint(0, QApplication::startDragDistance() + 5));
        QTest::mouseRelease(data->viewport(), Qt::LeftButton, {},
                            from + QPoint(0, QApplication::startDragDistance() + 5));
        // The drag is over (nothing takes a drop here), its object not yet gone.
        const QDrag* drag = data->findChild<QDrag*>();
        QVERIFY(drag);
        const QByteArray carried = drag->mimeData()->data(u"CF_WEXA_GUI_DRAGDROP"_s);
        const QString ref = data->rowTag(1);
        QVERIFY(!ref.isEmpty());
        // Compared byte for byte: the row's tag, character 24, (1,1), character 24 and [pos]=0,
        // encoded as UTF-16 little endian.
        QCOMPARE(carried, utf16le(ref + QChar(24) + u"(1,1)"_s + QChar(24) + u"[pos]=0"_s));
    }

    void theServerIsAskedOnceAndItsMessagesAreShown()
    {
        MessageBoxes boxes;
        // Only the export's query line (EXQ|) is scripted: one message, a 200 ms pause, then the
        // normal answer. Returning false leaves all other lines to the server's default handling.
        server.setScript([](int, const QString& line, bool, KlvScriptReply& reply) {
            if (!line.startsWith(u"EXQ|"_s))
                return false;
            reply.sendLine(u"S|0|Preparing the export|INFO|1"_s);
            reply.delay(200);
            reply.defaultAnswer();
            return true;
        });
        QVERIFY(openTable(form, u"Kunde:Kunde"_s));
        check(form, {u"nummer"_s});
        ExportDialog* dialog = exportDialog(0, false);
        type(dialog, u"ExportDateiName"_s, path(u"once.exp"_s));
        auto* start = dialog->findChild<QPushButton*>(u"StartButton"_s);
        auto* messages = ExportProgressDialog::DefaultInstance()->findChild<QListWidget*>(u"MeldungenListe"_s);
        bool offWhileAsked = false;
        // The server's message arrives while the start waits for its answer: a second press
        // then does nothing.
        connect(messages->model(), &QAbstractItemModel::rowsInserted, this, [&] {
            offWhileAsked = !start->isEnabled();
            QTest::mouseClick(start, Qt::LeftButton);
        });
        server.clearReceived();
        clickButton(dialog, u"StartButton"_s);
        QVERIFY(exportEnded());
        server.setScript({});
        QVERIFY(offWhileAsked);
        QCOMPARE(queries(server).size(), 1);
        // The server's text appears after the text of message 21 and a space.
        QCOMPARE(messages->item(0)->text(), GetMessageTextByNr(21) + u" Preparing the export"_s);
        // A message arriving from the server expands the progress window.
        QVERIFY(ExportProgressDialog::DefaultInstance()->isExpanded());
        QVERIFY(boxes.texts.isEmpty());
    }

    void theServerIsAskedBeforeTheTargetIsTouched()
    {
        // A database file whose table of the export's name the user had.
        const QString database = path(u"order.sqlite"_s);
        // The sqlite3 tool creates the table the export will name, with one row holding kept. A
        // null result from run fails the test.
        QVERIFY(!run(u"/usr/bin/sqlite3"_s, {database, u"CREATE TABLE \"Auftrag:Auftrag\" (old); "
                                                       "INSERT INTO \"Auftrag:Auftrag\" VALUES ('kept');"_s})
                     .isNull());
        const auto oldTableKept = [database] {
            return sqliteValue(database, u"SELECT group_concat(old) FROM \"Auftrag:Auftrag\""_s) == u"kept"_s;
        };
        QVERIFY(openTable(form, u"Auftrag:Auftrag"_s));
        check(form, {u"nummer"_s, u"kunde"_s});
        form->findChild<QCheckBox*>(u"ZeilenSelektion"_s)->setChecked(false);
        ExportDialog* dialog = exportDialog(2, false);
        type(dialog, u"ExportDBName"_s, database);
        auto* start = dialog->findChild<QPushButton*>(u"StartButton"_s);

        // The server refuses the query: that is all the user is told, and no question about
        // the table comes first.
        server.setScript([](int, const QString& line, bool, KlvScriptReply& reply) {
            if (!line.startsWith(u"EXQ|"_s))
                return false;
            // The export's query is answered with NAK, so the export is refused before any
            // question about the table.
            reply.sendLine(u"NAK|0|Tabelle gesperrt|1104|"_s);
            return true;
        });
        Answers boxes;
        clickButton(dialog, u"StartButton"_s);
        server.setScript({});
        QCOMPARE(boxes.texts.size(), 1);
        QVERIFY2(boxes.texts[0].startsWith(GetMessageTextByNr(140) + u"\r\n"_s), qPrintable(boxes.texts[0]));
        QVERIFY(boxes.texts[0].contains(u"Tabelle gesperrt"_s));
        // After the refusal the dialog stays open with start enabled and no export running.
        QVERIFY(dialog->isVisible() && start->isEnabled() && !ExportDialog::IsExportRunning());
        QVERIFY(oldTableKept());

        // The query runs, the user keeps the table: the query sent is broken off on the server,
        // nothing is written, and the dialog stays for another try.
        boxes.texts.clear();
        // Cancel answers the one box that comes, the question about replacing the existing table.
        boxes.answers = {QMessageBox::Cancel};
        server.clearReceived();
        clickButton(dialog, u"StartButton"_s);
        QCOMPARE(boxes.texts,
                 QStringList{GetMessageTextByNr(240) + u" Auftrag:Auftrag\r\n"_s + GetMessageTextByNr(239)});
        QCOMPARE(queries(server).size(), 1);
        // The break-off line may reach the server after the click has returned, so the test waits
        // for it.
        QVERIFY(QTest::qWaitFor([this] { return !linesStartingWith(server, u"BRQ|"_s).isEmpty(); }, 5000));
        QVERIFY(dialog->isVisible() && start->isEnabled() && !ExportDialog::IsExportRunning());
        QVERIFY(oldTableKept());
        QVERIFY(!ExportProgressDialog::DefaultInstance()->isVisible());

        // The query window closes while the question is open: the start ends there, whatever
        // the answer, and nothing is written.
        boxes.texts.clear();
        QWidget* window = viewer.window->mdiArea()->subWindowList().first();
        // onBox runs while the question is open and closes the query window behind it.
        boxes.onBox = [window](const QString&) { window->close(); };
        clickButton(dialog, u"StartButton"_s);
        boxes.onBox = {};
        QCOMPARE(boxes.texts.size(), 1);
        QVERIFY(start->isEnabled() && !ExportDialog::IsExportRunning());
        QVERIFY(oldTableKept());
        QVERIFY(!ExportProgressDialog::DefaultInstance()->isVisible());
        // QPointer turns null once the form is deleted. The deletion may come after later events,
        // so QTRY waits for it.
        const QPointer<QueryForm> closed(form);
        QTRY_VERIFY(!closed);

        // The next try on the same connection replaces the table with every record.
        boxes.texts.clear();
        clickButton(dialog, u"StartButton"_s);
        QVERIFY(exportEnded());
        // Only one box this time; the export then runs to its end.
        QCOMPARE(boxes.texts.size(), 1);
        const QString count = ExportProgressDialog::DefaultInstance()->findChild<QLineEdit*>(u"AnzahlSaetze"_s)->text();
        QVERIFY(count.toInt() > 200);
        // The final count in the progress window is more than one block of 200, and the table
        // holds exactly that many rows.
        QCOMPARE(sqliteValue(database, u"SELECT count(*) FROM \"Auftrag:Auftrag\""_s), count);
    }

    void aCancelMidWayEndsAFreshQueryWithTheRowsSoFar()
    {
        QVERIFY(openTable(form, u"Auftrag:Auftrag"_s));
        check(form, {u"nummer"_s, u"kunde"_s});
        form->findChild<QCheckBox*>(u"ZeilenSelektion"_s)->setChecked(false);
        ExportDialog* dialog = exportDialog(3, false);
        type(dialog, u"XMLDateiName"_s, path(u"cancel.xml"_s));
        dialog->findChild<QComboBox*>(u"XMLSatzIDFeld"_s)->setCurrentIndex(0);
        ExportProgressDialog* progress = ExportProgressDialog::DefaultInstance();
        auto* count = progress->findChild<QLineEdit*>(u"AnzahlSaetze"_s);
        // When the count shows 100, the progress window's cancel is clicked. The file must then
        // hold exactly those 100 records.
        connect(count, &QLineEdit::textChanged, this, [progress](const QString& text) {
            if (text == u"100"_s)
                clickButton(progress, u"AbbrechenButton"_s);
        });
        server.clearReceived();
        clickButton(dialog, u"StartButton"_s);
        QVERIFY(exportEnded());
        // xmllint accepts the cut-off file, so the writer closed it properly on cancel.
        QVERIFY(xmllintAccepts(path(u"cancel.xml"_s), false));
        QCOMPARE(xmlRecords(path(u"cancel.xml"_s)).toArray().size(), 100);
        QCOMPARE(count->text(), u"100"_s);
        QCOMPARE(progress->windowTitle(), FormatMessage(1225, QString(), u"100"_s));
        // The cancel also breaks the fresh query off on the server.
        QVERIFY(!linesStartingWith(server, u"BRQ|"_s).isEmpty());
    }

    void closingTheWindowsEndsTheExportWithTheRowsWritten()
    {
        // Every box is answered No.
        MessageBoxes boxes(QMessageBox::No);
        FollowUps followUps;
        // First the query window closes mid-export, then the whole main window. The second pass
        // logs on again because the first pass reset the viewer.
        for (const bool mainWindow : {false, true}) {
            if (mainWindow)
                QVERIFY(logOn());
            QVERIFY(openTable(form, u"Auftrag:Auftrag"_s));
            check(form, {u"nummer"_s});
            const QString file = path(mainWindow ? u"main.xml"_s : u"query.xml"_s);
            ExportDialog* dialog = exportDialog(3, false);
            type(dialog, u"XMLDateiName"_s, file);
            dialog->findChild<QCheckBox*>(u"XMLStdAppStarten"_s)->setChecked(true);
            auto* count = ExportProgressDialog::DefaultInstance()->findChild<QLineEdit*>(u"AnzahlSaetze"_s);
            // The window to close: either the main window itself or the query window's MDI
            // sub-window.
            QWidget* closing = mainWindow ? static_cast<QWidget*>(viewer.window.get())
                                          : viewer.window->mdiArea()->subWindowList().first();
            // The connection is kept so it can be removed after the run. Otherwise the next pass's
            // count changes would also fire this pass's close.
            const QMetaObject::Connection once =
                connect(count, &QLineEdit::textChanged, this, [closing](const QString& text) {
                    if (text == u"100"_s)
                        closing->close();
                });
            clickButton(dialog, u"StartButton"_s);
            QVERIFY(exportEnded());
            disconnect(once);
            QVERIFY(xmllintAccepts(file, false));
            const qsizetype written = xmlRecords(file).toArray().size();
            // At least the 100 records written before the close. The upper bound of 400 shows that
            // the close ended the export early.
            QVERIFY2(written >= 100 && written < 400, qPrintable(QString::number(written)));
            // Starting the XML's application was asked for, yet no start follows an export ended
            // by a closing window.
            QVERIFY(followUps.starts.isEmpty());
            QCoreApplication::processEvents();
            // After the query window closes, no sub-window is left. The viewer is reset so the
            // main-window pass starts from a fresh log-on.
            if (!mainWindow) {
                QCOMPARE(viewer.window->mdiArea()->subWindowList().size(), 0);
                viewer.reset();
            }
        }
    }

    void refusalsBeforeTheDialogIsTouched()
    {
        MessageBoxes boxes;
        QueryForm empty;
        // A query form never filled gives no dialog, and only one message is shown.
        QVERIFY(!QueryExportHandoff::ShowExportDialog(QueryExportSource::FromWindow(&empty), 0, false));
        QCOMPARE(boxes.texts, QStringList{GetMessageTextByNr(139)});

        // While an export runs, a second one is refused.
        QVERIFY(openTable(form, u"Auftrag:Auftrag"_s));
        check(form, {u"nummer"_s});
        form->findChild<QCheckBox*>(u"ZeilenSelektion"_s)->setChecked(false);
        ExportDialog* dialog = exportDialog(0, false);
        type(dialog, u"ExportDateiName"_s, path(u"first.exp"_s));
        auto* count = ExportProgressDialog::DefaultInstance()->findChild<QLineEdit*>(u"AnzahlSaetze"_s);
        bool refused = false;
        // At the count of 100, a second export is tried while the first runs. The handoff returns
        // null, and its refusal is the last box shown.
        connect(count, &QLineEdit::textChanged, this, [&](const QString& text) {
            if (text == u"100"_s)
                refused = !exportDialog(4, false);
        });
        clickButton(dialog, u"StartButton"_s);
        QVERIFY(exportEnded());
        QVERIFY(refused);
        QCOMPARE(boxes.texts.last(), GetMessageTextByNr(281));
        // The first goes on to its end: the header and every record, as the final count says.
        QVERIFY(count->text().toInt() > 100);
        // One line end for each record the final count names, plus one for the captions.
        QCOMPARE(readFile(path(u"first.exp"_s)).count('\n'), count->text().toInt() + 1);
    }
};

VIEWER_TEST_MAIN(QueryExportTest)

#include "moc_export_support.cpp"
#include "queryexport_qtest.moc"
