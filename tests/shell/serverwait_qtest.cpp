// The kit's wait for a change of the server, as a window that saves a record uses it against
// klvserver: a break does not end the save's wait, which the window shows with what it waits
// for and the time passing; the answer that comes tells the outcome, and when none comes
// before the connection is given up the window says that the outcome is unknown; closing the
// window meanwhile asks, saying what is not known, and closes at once when the user agrees.
// A wait no window opened is shown and broken off in the main window, whose close breaks it
// too, and fails the test that makes it.
#include "KLVEditor.h"
#include "MainMenus.h"
#include "ServerWait.h"
#include "ServerWaitNotice.h"
#include "ViewerTest.h"
#include "ViewerTestMain.h"

#include <QCloseEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>

#include <atomic>
#include <memory>

using namespace Qt::StringLiterals;
using namespace MainModul;
using namespace ViewerTest;

namespace {

const QString SaveName = u"The save of the record"_s;

// A window that saves its editor's record in a wait of the kit and tells the outcome.
class SavingWindow : public QWidget
{
public:
    explicit SavingWindow(const QSharedPointer<KLVEditor>& editor) : wait(new ServerWait(this)), m_editor(editor)
    {
        setAttribute(Qt::WA_DeleteOnClose);
        saveButton = new QPushButton(u"Save"_s, this);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(saveButton);
        connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
    }

    QPushButton* saveButton;
    ServerWait* wait;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape)
            wait->breakOff();
        else
            QWidget::keyPressEvent(event);
    }

    void closeEvent(QCloseEvent* event) override
    {
        if (wait->mayClose(event))
            QWidget::closeEvent(event);
    }

private:
    void save()
    {
        bool saved = false;
        {
            ServerWait::Scope busy(wait, 11, m_editor);
            busy.changesServer(SaveName);
            saved = m_editor->EndEditSave();
        }
        if (wait->isClosePending())
            return;
        if (saved)
            ShowMessageBox(u"Saved."_s);
        else if (ServerWait::outcomeUnknown(m_editor))
            ShowMessageBox(ServerWait::outcomeUnknownText(SaveName));
        else
            ShowMessageBox(u"Not saved: "_s + ServerErrorText(m_editor->GetLastError()));
    }

    QSharedPointer<KLVEditor> m_editor;
};

ServerWaitNotice* noticeOf(QWidget* window)
{
    auto* notice = window->findChild<ServerWaitNotice*>();
    return notice && notice->isVisible() ? notice : nullptr;
}

// Set for the run of this program that makes a wait no window opened.
const char* const UnguardedChild = "KLV_TEST_UNGUARDED_CHILD";

} // namespace

class ServerWaitTest : public QueryWindowTest
{
    Q_OBJECT

private:
    QSharedPointer<KLVEditor> editor;
    QPointer<SavingWindow> window;

    // A record opened for change in a window of its own.
    void openRecord()
    {
        const OwnWaits own;
        editor = viewer.window->TAV()->CreateEditor();
        QVERIFY2(editor->BeginEdit(u"10002"_s, u"1"_s), qPrintable(editor->GetLastError()));
        QVERIFY(editor->SetFieldVal(u"ort"_s, u"Kiel"_s));
        window = new SavingWindow(editor);
        window->show();
        server.clearReceived();
    }

    // The server holds the save: its break gets no answer, and the save's acknowledgement
    // comes ackMs after the break (never when negative). The flag tells when the save came.
    std::shared_ptr<std::atomic_bool> holdSave(int ackMs)
    {
        auto arrived = std::make_shared<std::atomic_bool>(false);
        auto tid = std::make_shared<QString>();
        server.setScript([arrived, tid, ackMs](int, const QString& line, bool greeting, KlvScriptReply& reply) {
            if (greeting)
                return false;
            if (line.startsWith(u"BRQ|"_s) && arrived->load()) {
                if (ackMs >= 0) {
                    reply.delay(ackMs);
                    reply.sendLine(u"ACK|"_s + *tid);
                }
                return true;
            }
            if (!line.startsWith(u"COM|"_s) || arrived->load())
                return false;
            *tid = line.section(u'|', 1, 1);
            arrived->store(true);
            reply.delay(600000);
            return true;
        });
        return arrived;
    }

private Q_SLOTS:
    void cleanup()
    {
        const OwnWaits own;
        delete window;
        editor.reset();
        QVERIFY(closeViewer());
    }

    void aBrokenSaveShowsItsWaitAndIsReportedSavedWhenTheAnswerComes()
    {
        MessageBoxes boxes;
        openRecord();
        setBreakDrainTimeout(5000);
        const auto arrived = holdSave(2500);
        QString shownDuring;
        bool busyAfterBreak = false;
        whenTrue([arrived] { return arrived->load(); },
                 [this, &shownDuring, &busyAfterBreak] {
                     QTest::keyClick(window, Qt::Key_Escape);
                     busyAfterBreak = window->wait->isBusy();
                     QTimer::singleShot(1300, window, [this, &shownDuring] {
                         if (ServerWaitNotice* notice = noticeOf(window))
                             shownDuring = notice->text();
                     });
                 });
        QTest::mouseClick(window->saveButton, Qt::LeftButton);
        QVERIFY(arrived->load());
        // The break did not end the wait: the save's answer did, and it was told as saved.
        QVERIFY(busyAfterBreak);
        QCOMPARE(boxes.texts, QStringList{u"Saved."_s});
        // What it waits for, and the seconds since the break.
        QVERIFY2(shownDuring == FormatMessage(1812, QString(), SaveName, 1) ||
                     shownDuring == FormatMessage(1812, QString(), SaveName, 2),
                 qPrintable(shownDuring));
        QVERIFY(shownDuring.startsWith(SaveName + u": "_s));
        QVERIFY(!noticeOf(window));
        QVERIFY(viewer.window->TAV()->IsConnected());
        QCOMPARE(linesStartingWith(server, u"BRQ|"_s).size(), 1);
    }

    void aBrokenSaveNeverAnsweredIsToldAsOutcomeUnknownOnce()
    {
        MessageBoxes boxes;
        openRecord();
        setBreakDrainTimeout(400);
        const auto arrived = holdSave(-1);
        whenTrue([arrived] { return arrived->load(); }, [this] { QTest::keyClick(window, Qt::Key_Escape); });
        QTest::mouseClick(window->saveButton, Qt::LeftButton);
        QVERIFY(arrived->load());
        // Not "not saved": the record may have been saved. The connection is given up, and
        // the same message gives the way back; no second message repeats it.
        QCOMPARE(boxes.texts.size(), 1);
        QVERIFY2(boxes.texts.first().startsWith(FormatMessage(1814, QString(), SaveName)),
                 qPrintable(boxes.texts.first()));
        QVERIFY2(boxes.texts.first().endsWith(u"\r\n"_s + ConnectionLostText()), qPrintable(boxes.texts.first()));
        QVERIFY(!viewer.window->TAV()->IsConnected());
        QTest::qWait(300);
        QCOMPARE(boxes.texts.size(), 1);
    }

    void closingDuringASaveAsksAndClosesAtOnceWhenTheUserAgrees()
    {
        // The first close is refused, the second agreed to.
        MessageBoxes boxes({QMessageBox::No, QMessageBox::Yes});
        openRecord();
        setBreakDrainTimeout(5000);
        const auto arrived = holdSave(1500);
        bool openAfterNo = false;
        bool hiddenAfterYes = false;
        whenTrue([arrived] { return arrived->load(); },
                 [this, &boxes, &openAfterNo, &hiddenAfterYes] {
                     // The close breaks the save off; as the server does not answer the break,
                     // the user is asked after a moment.
                     window->close();
                     const bool asked = QTest::qWaitFor([&boxes] { return !boxes.texts.isEmpty(); }, 1000);
                     openAfterNo = asked && window && window->isVisible() && window->wait->isBusy() && noticeOf(window);
                     // Asked again, and at once now; agreed to, the window goes at once.
                     window->close();
                     hiddenAfterYes = boxes.texts.size() == 2 && window && !window->isVisible();
                 });
        QTest::mouseClick(window->saveButton, Qt::LeftButton);
        QVERIFY(arrived->load());
        // Both questions say what is not known yet.
        const QString question = FormatMessage(1813, QString(), SaveName);
        QCOMPARE(boxes.texts, (QStringList{question, question}));
        QVERIFY(openAfterNo);
        QVERIFY(hiddenAfterYes);
        // It is gone once the save's answer came, and tells nothing of it.
        QTRY_VERIFY(!window);
        QCOMPARE(boxes.texts.size(), 2);
        QCOMPARE(linesStartingWith(server, u"BRQ|"_s).size(), 1);
    }

    void aWaitNoWindowOpenedIsShownAndBrokenOffInTheMainWindow()
    {
        KLVViewerWindow* main = viewer.window.get();
        const QString awaited = FormatMessage(1815, QString(), u"SHO"_s);
        QString shown;
        QString version = u"unread"_s;
        server.clearReceived();
        {
            UnguardedWaitsRecorder unguarded;
            const auto arrived = stallFirst(server, u"SHO|"_s);
            whenTrue([main] { return noticeOf(main) != nullptr; },
                     [main, &shown] {
                         ServerWaitNotice* notice = noticeOf(main);
                         shown = notice->text();
                         QTest::mouseClick(notice->findChild<QPushButton*>(u"BreakButton"_s), Qt::LeftButton);
                     });
            // A read of the session's that no window guards.
            version = main->TAV()->GetTAVVersion();
            QVERIFY(arrived->load());
            QCOMPARE(unguarded.waits.size(), 1);
            QCOMPARE(unguarded.waits.first().command, u"SHO"_s);
        }
        // Shown with what it waits for and the seconds; Break ended the read at once, although
        // the server answers neither the read nor its break.
        QCOMPARE(shown, FormatMessage(1817, QString(), awaited, 1));
        QVERIFY(version.isEmpty());
        // The server takes its lines in a thread of its own.
        QTRY_COMPARE(linesStartingWith(server, u"BRQ|"_s).size(), 1);
        QVERIFY(!noticeOf(main));
        QVERIFY(!main->property(ServerWait::BusyProperty).toBool());
    }

    void aWaitNoWindowOpenedUnderAModalDialogIsBrokenOffInTheDialog()
    {
        // The dialog in front takes the input: the wait shows there, where Break can be clicked.
        QDialog dialog(viewer.window.get());
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        server.clearReceived();
        bool shownInTheDialog = false;
        QString version = u"unread"_s;
        {
            UnguardedWaitsRecorder unguarded;
            const auto arrived = stallFirst(server, u"SHO|"_s);
            whenTrue([&dialog] { return noticeOf(&dialog) != nullptr; },
                     [this, &dialog, &shownInTheDialog] {
                         shownInTheDialog =
                             !noticeOf(viewer.window.get()) || noticeOf(viewer.window.get()) == noticeOf(&dialog);
                         // Esc in the notice breaks the wait as its Break button does.
                         QTest::keyClick(noticeOf(&dialog), Qt::Key_Escape);
                     });
            version = viewer.window->TAV()->GetTAVVersion();
            QVERIFY(arrived->load());
            QCOMPARE(unguarded.waits.size(), 1);
        }
        QVERIFY(shownInTheDialog);
        QVERIFY(version.isEmpty());
        // The server takes its lines in a thread of its own.
        QTRY_COMPARE(linesStartingWith(server, u"BRQ|"_s).size(), 1);
        QVERIFY(!noticeOf(&dialog));
    }

    void exitDuringAWaitNoWindowOpenedBreaksItAndEnds()
    {
        KLVViewerWindow* main = viewer.window.get();
        server.clearReceived();
        {
            UnguardedWaitsRecorder unguarded;
            const auto arrived = stallFirst(server, u"SHO|"_s);
            whenTrue([arrived] { return arrived->load(); },
                     [main] {
                         UserInput::chooseMenuEntry(main->menuBar(), main->menus().menu(u"DateiMenue"_s),
                                                    main->menus().action(u"BeendenMenue"_s));
                     });
            main->TAV()->GetTAVVersion();
            QCOMPARE(unguarded.waits.size(), 1);
        }
        // A read: broken off at once, and the program ended then, its session with it.
        QTRY_VERIFY(!main->TAV());
        QVERIFY(!main->isVisible());
        QTRY_COMPARE(linesStartingWith(server, u"BRQ|"_s).size(), 1);
    }

    void aWaitNoWindowOpenedFailsTheTest()
    {
        // This program again, making such a wait in a test of its own, fails that test.
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(UnguardedChild), u"1"_s);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {u"unguardedWaitInAChild"_s});
        QVERIFY(child.waitForFinished(60000));
        const QString output = QString::fromLocal8Bit(child.readAll());
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QVERIFY2(child.exitCode() != 0, qPrintable(output));
        QVERIFY2(output.contains(u"FAIL!  : ServerWaitTest::unguardedWaitInAChild() a wait on the server outside every "
                                 "window's wait: "_s +
                                 FormatMessage(1815, QString(), u"SHO"_s)),
                 qPrintable(output));
    }

    void unguardedWaitInAChild()
    {
        if (qEnvironmentVariableIsEmpty(UnguardedChild))
            QSKIP("run by aWaitNoWindowOpenedFailsTheTest");
        viewer.window->TAV()->GetTAVVersion();
    }

    void aWindowThatDoesNotNameItsChangeShowsTheRequestItWaitsOn()
    {
        MessageBoxes boxes;
        {
            const OwnWaits own;
            editor = viewer.window->TAV()->CreateEditor();
            QVERIFY2(editor->BeginEdit(u"10002"_s, u"1"_s), qPrintable(editor->GetLastError()));
        }
        QWidget plain;
        ServerWait wait(&plain);
        plain.show();
        setBreakDrainTimeout(5000);
        const auto arrived = holdSave(1000);
        QString shown;
        whenTrue([arrived] { return arrived->load(); },
                 [&wait, &plain, &shown] {
                     wait.breakOff();
                     const bool shownSoon = QTest::qWaitFor([&plain] { return noticeOf(&plain) != nullptr; }, 1000);
                     if (ServerWaitNotice* notice = shownSoon ? noticeOf(&plain) : nullptr)
                         shown = notice->text();
                 });
        bool saved = false;
        {
            ServerWait::Scope busy(&wait, 0, editor);
            saved = editor->EndEditSave();
        }
        QVERIFY(saved);
        QVERIFY2(shown.startsWith(FormatMessage(1815, QString(), u"COM"_s) + u": "_s), qPrintable(shown));
        QVERIFY(!noticeOf(&plain));
        QVERIFY(boxes.texts.isEmpty());
    }
};

VIEWER_TEST_MAIN(ServerWaitTest)
#include "serverwait_qtest.moc"
