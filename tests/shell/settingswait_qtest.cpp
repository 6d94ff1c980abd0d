// The session settings sent to a klvserver that stops answering, as a user meets it: File >
// Session settings, an option changed, OK. The main window shows the wait with Break; the
// settings whose answer never came are named; a query started meanwhile is refused with a word;
// and File > Exit during the wait asks, since the settings change the session on the server,
// and ends the program once the wait is over, the session and the dialogs going only then.
#include "KLVEinstellungenDialog.h"
#include "MainMenus.h"
#include "ServerWaitNotice.h"
#include "SessionSettingsPush.h"
#include "ViewerTest.h"
#include "ViewerTestMain.h"

#include <QAbstractButton>
#include <QPointer>

using namespace Qt::StringLiterals;
using namespace MainModul;
using namespace ViewerTest;

namespace {

QString settingsName()
{
    return GetMessageTextByNr(1818);
}

// The options the dialog's OK sends, by their names, from the display mode on, with the
// decimal point of the ERP's number form the dialog starts with.
QStringList optionsFromTheDisplayModeOn()
{
    QStringList names;
    for (const int message : {1303, 1342, 1307, 1326, 1323, 1312, 1316, 1320, 1330, 1333, 1336, 1339})
        names.append(SessionSettingsPush::OptionName(message));
    return names;
}

// A click on the window's button (or option button) of that name, as the user gives it.
void press(QWidget* window, const QString& name)
{
    auto* button = window->findChild<QAbstractButton*>(name);
    QVERIFY2(button, qPrintable(name));
    QTest::mouseClick(button, Qt::LeftButton);
}

ServerWaitNotice* shownNotice(QWidget* window)
{
    auto* notice = window->findChild<ServerWaitNotice*>();
    return notice && notice->isVisible() ? notice : nullptr;
}

} // namespace

class SettingsWaitTest : public QueryWindowTest
{
    Q_OBJECT

    KLVViewerWindow* main() const { return viewer.window.get(); }

    bool chooseFileEntry(const QString& entry) const
    {
        return UserInput::chooseMenuEntry(main()->menuBar(), main()->menus().menu(u"DateiMenue"_s),
                                          main()->menus().action(entry));
    }

    // File > Session settings: dates sortable, OK. Returns once the settings went out (or did
    // not).
    bool sendChangedSettings()
    {
        server.clearReceived();
        whenShown(u"KLVEinstellungenDialog"_s, [](QWidget* w) {
            press(w, u"DatumSort"_s);
            press(w, u"OKButton"_s);
        });
        return chooseFileEntry(u"KLVSettingsMenue"_s);
    }

private Q_SLOTS:
    void settingsWhoseAnswerNeverComesAreShownBrokenOffAndNamed()
    {
        MessageBoxes boxes;
        setBreakDrainTimeout(600);
        // The server takes the first option and then stops answering, its break as well.
        const auto arrived = stallFirst(server, u"SET|"_s);
        QString waiting;
        whenTrue([this] { return shownNotice(main()) != nullptr; },
                 [this, &waiting] {
                     ServerWaitNotice* notice = shownNotice(main());
                     waiting = notice->text();
                     press(notice, u"BreakButton"_s);
                 });
        QVERIFY(sendChangedSettings());
        QVERIFY(arrived->load());

        // What was awaited and for how long, then what may not have reached the server: the
        // option whose answer never came and everything after it, with the way back.
        QCOMPARE(waiting, FormatMessage(1817, QString(), settingsName(), 1));
        QCOMPARE(boxes.texts.size(), 1);
        const QString told = boxes.texts.first();
        QVERIFY2(told.startsWith(FormatMessage(1820, QString(), optionsFromTheDisplayModeOn().join(u", "_s))),
                 qPrintable(told));
        QVERIFY2(told.endsWith(ConnectionLostText()), qPrintable(told));
        // Nothing went out after the option broken off.
        QCOMPARE(linesStartingWith(server, u"SET|"_s).size(), 1);
        QCOMPARE(linesStartingWith(server, u"BRQ|"_s).size(), 1);
        QVERIFY(!shownNotice(main()));
    }

    void aQueryStartedWhileTheSettingsGoOutIsRefusedWithAWord()
    {
        MessageBoxes boxes;
        QVERIFY(openTable(form, u"Artikel:Artikel"_s));
        const auto arrived = slowFirst(server, u"SET|"_s, 1200);
        QStringList toldDuring;
        whenTrue([arrived] { return arrived->load(); },
                 [this, &boxes, &toldDuring] {
                     press(form, u"StartQueryButton"_s);
                     toldDuring = boxes.texts;
                 });
        QVERIFY(sendChangedSettings());
        QCOMPARE(toldDuring, QStringList{GetMessageTextByNr(1821)});
        QVERIFY(queries(server).isEmpty());
        // Once they arrived, the query runs with them.
        press(form, u"StartQueryButton"_s);
        QTRY_COMPARE(queries(server).size(), 1);
        QCOMPARE(boxes.texts.size(), 1);
    }

    void exitWhileTheSettingsWaitAsksAndTheProgramEndsOnceTheWaitIsOver()
    {
        // The question is agreed to.
        MessageBoxes boxes(QMessageBox::Yes);
        setBreakDrainTimeout(800);
        const auto arrived = stallFirst(server, u"SET|"_s);
        const QPointer<KLVEinstellungenDialog> dialog = main()->sessionSettingsDialog();
        bool keptDuringTheWait = false;
        whenTrue([arrived] { return arrived->load(); },
                 [this, &dialog, &keptDuringTheWait] {
                     chooseFileEntry(u"BeendenMenue"_s);
                     // Off the screen once the user lets it go; what the wait uses stays.
                     keptDuringTheWait =
                         QTest::qWaitFor([this] { return !main()->isVisible(); }, 3000) && dialog && main()->TAV();
                 });
        QVERIFY(sendChangedSettings());
        QVERIFY(arrived->load());
        // The settings change the session on the server: the user was told that the outcome
        // is not known yet.
        QCOMPARE(boxes.texts, QStringList{FormatMessage(1813, QString(), settingsName())});
        QVERIFY(keptDuringTheWait);
        // Once the wait is over the program ends, the session and the dialogs with it.
        QTRY_VERIFY(!main()->TAV());
        QVERIFY(!dialog);
        QVERIFY(!main()->isVisible());
        QCOMPARE(linesStartingWith(server, u"SET|"_s).size(), 1);
    }
};

VIEWER_TEST_MAIN(SettingsWaitTest)

#include "settingswait_qtest.moc"
