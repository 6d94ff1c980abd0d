// The program's start as main() drives it: Qt's own texts (the buttons of message boxes, the
// file dialog) speak the language the start chose, German after "-l D", English after "-l E",
// and the file dialog writes sizes and dates as that language does, in columns that show them
// whole.
#include "StartUp.h"
#include "ViewerTest.h"
#include "ViewerTestMain.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>

#include <utility>

using namespace Qt::StringLiterals;
using namespace ViewerTest;

namespace {

// What Qt says on a question's buttons and in the file dialog the export's choosers show.
QStringList qtTexts()
{
    QMessageBox box(QMessageBox::Question, QString(), QString(), QMessageBox::Yes | QMessageBox::No);
    QFileDialog chooser;
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    chooser.setAcceptMode(QFileDialog::AcceptSave);
    const auto* buttons = chooser.findChild<QDialogButtonBox*>();
    return {box.button(QMessageBox::Yes)->text(), box.button(QMessageBox::No)->text(),
            buttons->button(QDialogButtonBox::Cancel)->text(), chooser.findChild<QLabel*>(u"lookInLabel"_s)->text(),
            chooser.findChild<QLabel*>(u"fileNameLabel"_s)->text()};
}

// What a user sees of a folder in the export's file chooser (Qt's own dialog) switched to its
// detail view: the size, type and date of the file the chooser proposes, whether it is still
// chosen, the cells that the columns cut, and whether the columns fit the view's width.
struct ChooserView
{
    QStringList file;
    bool chosen = false;
    QStringList cut;
    bool fits = false;
};

ChooserView chooserView(const QString& folder, const QString& fileName)
{
    ChooserView seen;
    QFileDialog chooser(nullptr, u"Export"_s, folder);
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    chooser.setAcceptMode(QFileDialog::AcceptSave);
    chooser.selectFile(folder + u'/' + fileName);
    chooser.show();
    if (!QTest::qWaitForWindowExposed(&chooser))
        return seen;
    auto* view = chooser.findChild<QTreeView*>(u"treeView"_s);
    QTest::mouseClick(chooser.findChild<QToolButton*>(u"detailModeButton"_s), Qt::LeftButton);
    if (!view || !view->isVisible())
        return seen;
    const QAbstractItemModel* model = view->model();
    // Both entries listed, with their details read.
    if (!QTest::qWaitFor([&] {
            return model->rowCount(view->rootIndex()) == 2 &&
                   !model->index(0, 3, view->rootIndex()).data().toString().isEmpty() &&
                   !model->index(1, 2, view->rootIndex()).data().toString().isEmpty();
        }))
        return seen;
    QTest::qWait(50); // the columns follow the listing
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 4; ++column) {
            const QModelIndex index = model->index(row, column, view->rootIndex());
            if (view->visualRect(index).width() <
                static_cast<QAbstractItemView*>(view)->sizeHintForIndex(index).width())
                seen.cut.append(index.data().toString());
            if (index.siblingAtColumn(0).data().toString() == fileName && column > 0)
                seen.file.append(index.data().toString());
        }
    }
    seen.fits = view->header()->length() <= view->viewport()->width();
    const QModelIndexList selected = view->selectionModel()->selectedRows();

    seen.chosen = chooser.findChild<QLineEdit*>(u"fileNameEdit"_s)->text() == fileName && selected.size() == 1 &&
                  selected.first().data().toString() == fileName;
    return seen;
}

} // namespace

class StartUpTest : public QObject
{
    Q_OBJECT

private:
    KlvServer server;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(server.start());
        loadTexts();
    }

    void cleanupTestCase() { server.stop(); }

    void qtsOwnTextsSpeakTheLanguageOfTheStart()
    {
        if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + u"/qtbase_de.qm"_s))
            QSKIP("Qt's German translations are not installed (Debian package qt6-translations-l10n)");
        clearSettings();
        storeConnection(u"Demo"_s, u"127.0.0.1"_s, server.port(), u"100"_s, u"admin"_s);
        const std::pair<QString, QStringList> starts[] = {
            {u"D"_s, {u"&Ja"_s, u"&Nein"_s, u"Abbrechen"_s, u"Suchen in:"_s, u"Datei&name:"_s}},
            {u"E"_s, {u"&Yes"_s, u"&No"_s, u"Cancel"_s, u"Look in:"_s, u"File &name:"_s}},
        };
        for (const auto& [language, expected] : starts) {
            StartUp start(App());
            // Logged on without a window, as a start with "-e" is.
            const std::optional<int> ended =
                start.Main({u"-l"_s, language, u"-c"_s, u"Demo"_s, u"-p"_s, u"secret"_s, u"-e"_s, u"1"_s});
            QVERIFY2(!ended, qPrintable(language));
            const QStringList texts = qtTexts();
            start.Finish();
            QCOMPARE(texts, expected);
        }
    }

    void theFileChooserWritesSizesAndDatesInTheLanguageOfTheStart()
    {
        if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + u"/qtbase_de.qm"_s))
            QSKIP("Qt's German translations are not installed (Debian package qt6-translations-l10n)");
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QVERIFY(QDir(folder.path()).mkdir(u"Archiv"_s));
        QFile file(folder.filePath(u"Kunden.csv"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(QByteArray(174000, 'x')), 174000);
        QVERIFY(file.setFileTime(QDateTime(QDate(2026, 12, 13), QTime(8, 5)), QFileDevice::FileModificationTime));
        file.close();

        clearSettings();
        storeConnection(u"Demo"_s, u"127.0.0.1"_s, server.port(), u"100"_s, u"admin"_s);
        QMap<QString, ChooserView> seen;
        for (const QString& language : {u"D"_s, u"E"_s}) {
            StartUp start(App());
            const std::optional<int> ended =
                start.Main({u"-l"_s, language, u"-c"_s, u"Demo"_s, u"-p"_s, u"secret"_s, u"-e"_s, u"1"_s});
            QVERIFY2(!ended, qPrintable(language));
            seen[language] = chooserView(folder.path(), u"Kunden.csv"_s);
            start.Finish();
        }
        const ChooserView& german = seen[u"D"_s];
        QCOMPARE(german.file, (QStringList{u"169,92 KiB"_s, u"CSV-Dokument"_s, u"13.12.26 08:05"_s}));
        QVERIFY2(german.chosen, "the proposed file is no longer chosen");
        QCOMPARE(german.cut, QStringList());
        QVERIFY2(german.fits, "the columns are wider than the view");
        // Back in English (the system's formats when the system speaks English).
        const ChooserView& english = seen[u"E"_s];
        QCOMPARE(english.file.size(), 3);
        QCOMPARE(english.file.mid(0, 2), (QStringList{u"169.92 KiB"_s, u"CSV document"_s}));
        QVERIFY2(english.file.at(2).contains(u"8:05"_s) && !english.file.at(2).contains(u"13.12."_s),
                 qPrintable(english.file.at(2)));
        QVERIFY(english.chosen);
        QCOMPARE(english.cut, QStringList());
    }
};

VIEWER_TEST_MAIN(StartUpTest)
#include "startup_qtest.moc"
