// Every window and dialog of the program, opened the way the program opens it, keeps its
// panes inside itself and apart from each other at its smallest and at its opening size.
#include "ConnectionDataDialog.h"
#include "ExportDialog.h"
#include "KLVLogon.h"
#include "LogonDialog.h"
#include "MainMenus.h"
#include "SchlInfoForm.h"
#include "SchluesselSchaetzenForm.h"
#include "TestEnvironment.h"
#include "TraceForm.h"
#include "ViewerTest.h"
#include "ViewerTestMain.h"
#include "WindowGeometry.h"

#include <QAction>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>

using namespace Qt::StringLiterals;
using namespace ViewerTest;

// The test cases share one logon and one open query window, made in initTestCase. Most slots
// gather every fault into one list and fail once with all of them joined, so a single run names
// each window that breaks rather than stopping at the first.
class WindowsTest : public QueryWindowTest
{
    Q_OBJECT

private:
    // The faults of a window at its smallest and at the size it opened in.
    static QStringList faultsOf(QWidget* window)
    {
        // A child window sits in a QMdiSubWindow frame, so its opening size is the frame's size. A
        // dialog with no such frame opens at its own size.
        QWidget* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget());
        const QSize opened = frame ? frame->size() : window->size();
        return WindowGeometry::problemsAtMinimumAndSize(window, opened);
    }

    // Triggers the main window's menu entry and checks the modal dialog it opens.
    QStringList faultsOfModal(const QString& entry, const QString& dialog)
    {
        QStringList faults;
        bool shown = false;
        // The callback is registered before the trigger because a modal dialog blocks the trigger
        // until it closes. The callback checks the dialog while it is up and then rejects it, so
        // the trigger returns.
        whenShown(dialog, [&faults, &shown](QWidget* w) {
            shown = true;
            faults = faultsOf(w);
            qobject_cast<QDialog*>(w)->reject();
        });
        viewer.window->menus().action(entry)->trigger();
        // A dialog that never appears would leave the list empty and pass, so its absence is added
        // as a fault instead.
        if (!shown)
            faults.append(dialog + u" did not open"_s);
        return faults;
    }

    // Triggers the main window's menu entry and checks the child window it shows.
    QStringList faultsOfChild(const QString& entry)
    {
        QMdiArea* area = viewer.window->mdiArea();
        viewer.window->menus().action(entry)->trigger();
        // The new window is taken to be the active one. If the query window is still active,
        // nothing new came up, and that counts as a fault.
        QMdiSubWindow* sub = area->activeSubWindow();
        if (!sub || !sub->isVisible() || sub->widget() == form)
            return {entry + u" opened no window"_s};
        return faultsOf(sub->widget());
    }

private Q_SLOTS:
    // The server, the logon and the Kunde:Kunde table are set up once for all tests. A failure
    // here stops the run before any window is checked.
    void initTestCase()
    {
        QVERIFY(startServer());
        QVERIFY(logOn());
        QVERIFY(openTable(form, u"Kunde:Kunde"_s));
    }

    void cleanupTestCase()
    {
        QVERIFY(closeViewer());
        server.stop();
    }

    // The tests share the one logon of initTestCase.
    void init() {}
    void cleanup() {}

    // The check itself is tested on a plain 200x100 window. Two panes side by side pass. Right
    // moved to x 90 overlaps Left by 10 pixels, giving one fault. At x 150 it reaches 50 pixels
    // past the window's right edge, again one fault. Height 0 leaves it no room, one fault.
    // Hidden, it is not counted at all.
    void theCheckFindsPanesOutsideOverlappingOrWithoutRoom()
    {
        QWidget window;
        window.resize(200, 100);
        const auto pane = [&window](const QString& name, const QRect& r) {
            auto* w = new QWidget(&window);
            w->setObjectName(name);
            w->setGeometry(r);
            return w;
        };
        pane(u"Left"_s, QRect(0, 0, 100, 100));
        QWidget* right = pane(u"Right"_s, QRect(100, 0, 100, 100));
        window.show();
        QVERIFY(WindowGeometry::problems(&window).isEmpty());
        right->setGeometry(90, 0, 100, 100);
        QCOMPARE(WindowGeometry::problems(&window).size(), 1);
        right->setGeometry(150, 0, 100, 100);
        QCOMPARE(WindowGeometry::problems(&window).size(), 1);
        right->setGeometry(100, 0, 100, 0);
        QCOMPARE(WindowGeometry::problems(&window).size(), 1);
        right->hide();
        QVERIFY(WindowGeometry::problems(&window).isEmpty());
        // A label narrower than its text cannot be read.
        auto* label = new QLabel(u"Search word"_s, &window);
        // At 20 pixels the label is narrower than "Search word" needs. It overlaps nothing, since
        // Right is hidden and Left ends at 100, so its cut text is the window's only fault.
        label->setGeometry(110, 0, 20, 20);
        label->show();
        QCOMPARE(WindowGeometry::problems(&window).size(), 1);
        QVERIFY(WindowGeometry::problems(&window).first().contains(u"is cut"_s));
    }

    void theMainWindowAndTheQueryWindow()
    {
        // The program has its own icon, which the child windows show too.
        QVERIFY(!QApplication::windowIcon().availableSizes().isEmpty());
        // Equal cache keys show that the query window carries the very icon set on the
        // application.
        QCOMPARE(form->windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());
        // The main window has no frame, so its own current size is its opening size.
        QStringList faults = WindowGeometry::problemsAtMinimumAndSize(viewer.window.get(), viewer.window->size());
        faults += faultsOf(form);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"\n"_s)));
    }

    void theDialogsOfTheMainWindow_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("dialog");
        // Each row names the menu action and the object name of the dialog it opens. whenShown
        // finds the dialog by that object name.
        QTest::newRow("about") << u"UeberMenue"_s << u"AboutDialog"_s;
        QTest::newRow("session settings") << u"KLVSettingsMenue"_s << u"KLVEinstellungenDialog"_s;
        QTest::newRow("viewer settings") << u"ViewerSettingsMenue"_s << u"ViewerEinstellungenDialog"_s;
        QTest::newRow("saved queries") << u"AbfragenVerwaltenMenue"_s << u"QueryListForm"_s;
        QTest::newRow("column chooser") << u"TabListeSpaltenWaehlenMenue"_s << u"SpaltenWahlForm"_s;
        QTest::newRow("client") << u"MandInfoMenue"_s << u"MandInfoForm"_s;
    }

    void theDialogsOfTheMainWindow()
    {
        QFETCH(QString, entry);
        QFETCH(QString, dialog);
        const QStringList faults = faultsOfModal(entry, dialog);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"\n"_s)));
    }

    void theDialogsOfTheQueryWindow()
    {
        QStringList faults;
        // The query-string window is shown directly and closed after the check, so later tests
        // start without it.
        form->ShowQueryStringWindow();
        faults += faultsOf(form->queryStringWindow());
        form->queryStringWindow()->close();

        int shown = 0;
        const auto check = [&faults, &shown](QWidget* w) {
            ++shown;
            faults += faultsOf(w);
            qobject_cast<QDialog*>(w)->reject();
        };
        whenShown(u"SchluesselSchaetzenForm"_s, check);
        // Both dialogs go through check, which rejects them. shown must reach 2, so a dialog that
        // never opened fails the test even when no faults were found.
        SchluesselSchaetzenForm::DefaultInstance()->SchaetzungZeigen(viewer.window->TAV(), form);
        // The reference-path chooser, as Insert in the field list opens it.
        whenShown(u"VerknAuswahlForm"_s, check);
        // Insert is sent to the field list as the user's key press would reach it.
        QTest::keyClick(form->feldListe(), Qt::Key_Insert);
        QCOMPARE(shown, 2);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"\n"_s)));
    }

    void theInformationWindows_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::newRow("databases") << u"DBInfoMenue"_s;
        QTest::newRow("enumerations") << u"AufzInfoMenue"_s;
        QTest::newRow("references") << u"VerwInfoMenue"_s;
        QTest::newRow("messages") << u"MeldungsInfoMenue"_s;
        QTest::newRow("information systems") << u"InfosystemInfoMenue"_s;
    }

    void theInformationWindows()
    {
        QFETCH(QString, entry);
        const QStringList faults = faultsOfChild(entry);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"\n"_s)));
    }

    void aMinimisedInformationWindowIsAnIconBarAndComesBackWhole()
    {
        QMdiArea* area = viewer.window->mdiArea();
        // The enumerations window is made normal first, then its minimum size and normal place are
        // kept to compare against after the round trip through minimised.
        viewer.window->menus().action(u"AufzInfoMenue"_s)->trigger();
        QMdiSubWindow* sub = area->activeSubWindow();
        QVERIFY(sub && sub->widget() != form);
        sub->showNormal();
        QTRY_VERIFY(!sub->isMaximized());
        const QSize least = sub->minimumSize();
        const QRect normal = sub->geometry();
        sub->showMinimized();
        QTRY_VERIFY(sub->isMinimized());
        QTest::qWait(50); // the frame's deferred work, done
        // Its title bar alone, whatever least size the contents need.
        const int titleBar = sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, sub);
        // Minimised, the frame may be at most two title bars high and must be narrower than the
        // contents' minimum width. This shows that the contents' minimum is not kept on the icon
        // bar.
        QVERIFY2(sub->height() <= 2 * titleBar && sub->width() < least.width(),
                 qPrintable(u"%1x%2"_s.arg(sub->width()).arg(sub->height())));
        sub->showNormal();
        // Place and minimum may come back only after showNormal returns, so QTRY waits for both.
        QTRY_COMPARE(sub->geometry(), normal);
        QTRY_COMPARE(sub->minimumSize(), least);
        QVERIFY2(faultsOf(sub->widget()).isEmpty(), qPrintable(faultsOf(sub->widget()).join(u"\n"_s)));
        // Closed so that activeSubWindow in later tests finds only the windows those tests open.
        sub->close();
    }

    void theInformationSystemWindowAndTheKeyInformation()
    {
        QStringList faults;
        QMdiArea* area = viewer.window->mdiArea();
        // The new window is expected to be the active one, identified by the object name
        // InfosysForm.
        viewer.window->AddInfosysForm();
        QMdiSubWindow* sub = area->activeSubWindow();
        QVERIFY(sub && sub->widget()->objectName() == u"InfosysForm"_s);
        faults += faultsOf(sub->widget());
        sub->close();

        bool shown = false;
        whenShown(u"SchlInfoForm"_s, [&faults, &shown](QWidget* w) {
            shown = true;
            faults += faultsOf(w);
            qobject_cast<QDialog*>(w)->reject();
        });
        SchlInfoForm* keyInfo = SchlInfoForm::DefaultInstance();
        QString key;
        bool ok = false;
        // FillSchlInfo fills the key information for the open table's current ID and reports
        // success through ok. exec comes only after that, and the whenShown callback rejects the
        // dialog so exec returns.
        keyInfo->FillSchlInfo(viewer.window->TAV(), u"Kunde:Kunde"_s, form->AktTableID(), key, ok);
        QVERIFY(ok);
        keyInfo->exec();
        QVERIFY(shown);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"\n"_s)));
    }

    void theExportDialogOnEachOfItsPages()
    {
        QStringList faults;
        // Kinds 0 to 4 each open the one shared dialog instance on a page. Each is checked and
        // rejected before the next kind opens it again.
        for (int kind = 0; kind <= 4; ++kind) {
            form->ShowExportDialog(kind, false);
            ExportDialog* dialog = ExportDialog::DefaultInstance();
            QVERIFY(dialog->isVisible());
            faults += faultsOf(dialog);
            dialog->reject();
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"\n"_s)));
    }

    void theExportDialogInGerman()
    {
        // The dialog made anew in German, whose headers are longer.
        delete ExportDialog::DefaultInstance();
        // German texts are loaded before the dialog is built anew, since the old instance was just
        // deleted. loadEnglishTexts at the end restores English for the later tests.
        QVERIFY(App().MessageTexts.LoadFile(QCoreApplication::applicationDirPath() + u"/msg_de.txt"_s));
        form->ShowExportDialog(0, false);
        ExportDialog* dialog = ExportDialog::DefaultInstance();
        QStringList faults = dialog->isVisible() ? faultsOf(dialog) : QStringList{u"no dialog"_s};
        // The first column gave way to the last one's header, and takes its width back.
        QHeaderView* header = dialog->feldListe()->header();
        // The dialog goes wide at 1100, narrow at 780, then wide again. The first column must
        // shrink at 780 and, back at 1100, be exactly as wide as the first time, so the width it
        // gave up is returned.
        dialog->resize(1100, dialog->height());
        const int roomy = header->sectionSize(0);
        dialog->resize(780, dialog->height());
        const int narrow = header->sectionSize(0);
        dialog->resize(1100, dialog->height());
        if (!(narrow < roomy && header->sectionSize(0) == roomy))
            faults.append(u"the field list's first column: %1 wide, %2 narrow, %3 again"_s.arg(roomy).arg(narrow).arg(
                header->sectionSize(0)));
        dialog->reject();
        // Deleted once more so the next use builds the dialog with English headers.
        delete ExportDialog::DefaultInstance();
        QVERIFY(loadEnglishTexts());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"\n"_s)));
    }

    void theLogonDialogsAndTheTraceWindow()
    {
        QStringList faults;
        // Both logon dialogs are plain local objects, checked at the size they are built with. The
        // trace window is a shared instance, so it is hidden again rather than deleted.
        klvutils::LogonDialog logon;
        faults += faultsOf(&logon);
        klvutils::ConnectionDataDialog connection;
        faults += faultsOf(&connection);
        TraceForm* trace = TraceForm::instance();
        faults += faultsOf(trace);
        trace->hide();
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"\n"_s)));
    }
};

VIEWER_TEST_MAIN(WindowsTest)

#include "windows_qtest.moc"
