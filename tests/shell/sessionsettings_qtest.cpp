// The session-settings dialog: its stored settings and defaults, the option sets of the three
// display modes, Cancel and OK, the language lists and samples from the stand-in server, and
// the session flag switch.
#include "KLV.h"
#include "KLVEinstellungenDialog.h"
#include "KLVQuery.h"
#include "KlvServer.h"
#include "MainModul.h"
#include "MessageBoxes.h"
#include "SettingsStore.h"
#include "TestEnvironment.h"
#include "ViewerTestMain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace Qt::StringLiterals;
using ViewerTest::MessageBoxes;
using namespace MainModul;

namespace {

// Receives the push of the settings, as the main window does.
class FakeMainWindow : public QWidget
{
    Q_OBJECT
public:
    // Each call to SetKLVSessionSettings appends its flag here, so a test can count the pushes and
    // see whether each one carried a data-language change.
    QList<bool> pushes;
    // Q_INVOKABLE makes the method callable by name through Qt's meta-object system; the bool is
    // taken by reference to match that call, and only its value is recorded.
    Q_INVOKABLE void SetKLVSessionSettings(bool& WithLanguage) { pushes << WithLanguage; }
};

// Runs act on the dialog once it shows modally.
void whenShown(QDialog* dialog, std::function<void()> act)
{
    // The timer has no parent because it must outlive this function and keep firing while the
    // dialog runs its own modal loop; it deletes itself with deleteLater once it has acted.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, dialog, act] {
        // Polling every 10 ms until the dialog is the active modal widget makes act run inside the
        // dialog's modal loop, after it is shown; earlier ticks return without doing anything.
        if (QApplication::activeModalWidget() != dialog)
            return;
        // Stopping before act runs keeps a slow act, or one that enters an event loop, from being
        // started a second time by the next tick.
        timer->stop();
        timer->deleteLater();
        act();
    });
    timer->start(10);
}

void answerInputBox(const QString& text)
{
    // Same polling pattern, but it waits for whatever QInputDialog becomes modal; it must be armed
    // before the code that opens the box, because that code blocks until the box is answered.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, text] {
        auto* box = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        if (!box)
            return;
        timer->stop();
        timer->deleteLater();
        // Setting the text and then accepting acts like a user who types the value and presses OK.
        box->setTextValue(text);
        box->accept();
    });
    timer->start(10);
}

QString stored(const QString& section, const QString& key)
{
    return SettingsStore::GetSetting(App().RegAppName, section, key, u"<none>"_s);
}

} // namespace

class SessionSettingsTest : public QObject
{
    Q_OBJECT

private:
    KlvServer server;
    QSharedPointer<KLV> session;
    // Message boxes shown during a test leave their texts in boxes.texts and get boxes.answer,
    // which starts as Yes.
    MessageBoxes boxes{QMessageBox::Yes};

    // Finds a button by object name and aborts the whole run with qFatal if none exists, instead
    // of handing null to the caller.
    static QAbstractButton* b(QWidget* d, const char16_t* name)
    {
        auto* button = d->findChild<QAbstractButton*>(QString::fromUtf16(name));
        if (!button)
            qFatal("no control %s", qPrintable(QString::fromUtf16(name)));
        return button;
    }

    // Ctrl+Shift+F on the dialog, active again after the boxes.texts before.
    static void flagShortcut(QWidget* d)
    {
        // The dialog is activated and awaited so that the key press goes to it and not to a window
        // left active by the previous boxes.
        d->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(d));
        QTest::keyClick(d, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    }

    // The session's flag, as the test asks the server itself.
    bool flagSet(int flag) const
    {
        // IsFlagSet is asked while an OwnWaits object is alive, the same guard the tests keep
        // around their other direct server requests.
        const ViewerTest::OwnWaits own;
        return session->IsFlagSet(flag);
    }

    // Returns the text of a QLineEdit with that name, or else of a QLabel with that name.
    static QString text(QWidget* d, const char16_t* name)
    {
        if (auto* edit = d->findChild<QLineEdit*>(QString::fromUtf16(name)))
            return edit->text();
        return d->findChild<QLabel*>(QString::fromUtf16(name))->text();
    }

    // Collects the object names of all checked, checkable buttons; sorting them makes the
    // comparison independent of child order.
    static QStringList checkedOptions(QWidget* d)
    {
        QStringList names;
        for (QAbstractButton* button : d->findChildren<QAbstractButton*>()) {
            if (button->isCheckable() && button->isChecked())
                names << button->objectName();
        }
        names.sort();
        return names;
    }

    // Deletes the four sections the dialog reads and writes, so each test starts from the designed
    // defaults.
    static void clearSettings()
    {
        for (const QString& section :
             {u"Settings"_s, u"Settings\\Operating"_s, u"Settings\\Output"_s, u"Settings\\Universal"_s})
            SettingsStore::DeleteSetting(App().RegAppName, section);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(server.start());
        session = QSharedPointer<KLV>::create();
        const ViewerTest::OwnWaits own;
        QVERIFY2(session->BeginSessionUser(u"127.0.0.1"_s, server.port(), u"100"_s, u"admin"_s, u"secret"_s),
                 qPrintable(session->GetLastError()));
    }

    // Runs before each test; clearing MainSession means a dialog asks the server nothing unless
    // the test sets a session itself.
    void init()
    {
        clearSettings();
        boxes.texts.clear();
        App().MainSession.clear();
    }

    void cleanupTestCase()
    {
        session->EndSession();
        server.stop();
    }

    void withoutStoredSettingsTheDesignedDefaultsShow()
    {
        KLVEinstellungenDialog d;
        // Constructing the dialog registers it as App().SessionSettingsForm.
        QCOMPARE(App().SessionSettingsForm.data(), static_cast<QWidget*>(&d));
        d.LoadKLVSessionSettings();
        QCOMPARE(checkedOptions(&d),
                 (QStringList{u"AufzDarstText"_s, u"BoolDarstTAV"_s, u"DatumTAV4"_s, u"DezPunktKomma"_s,
                              u"DisplaymodeOperating"_s, u"FTextDarstExt"_s, u"UsePasswordLang"_s, u"VarLangDeutsch"_s,
                              u"VerweisDarstRef"_s, u"ZahlenDarstTAV"_s, u"ZeilenumbruchLF"_s}));
        QCOMPARE(text(&d, u"FTLaenge"), u"300"_s);
        QCOMPARE(text(&d, u"DatasetSize"), u"200"_s);
        // Mode 0 is Operating; in it the output-language combo is disabled, and the free-text
        // length stays disabled while the extended free-text option is checked.
        QCOMPARE(d.CurrentDisplayMode(), 0);
        QVERIFY(!d.findChild<QComboBox*>(u"AusgabeSprache"_s)->isEnabled());
        QVERIFY(!d.findChild<QComboBox*>(u"AktSprache"_s)->isEnabled());
        QVERIFY(!d.findChild<QLineEdit*>(u"FTLaenge"_s)->isEnabled());
        // No languages have been loaded yet, so both codes are empty.
        QCOMPARE(d.GetAktSprKZ(), QString());
        QCOMPARE(d.GetAktOutputSpr(), QString());
        // Loading writes nothing.
        QVERIFY(SettingsStore::GetAllKeys(App().RegAppName, u"Settings\\Operating"_s).isEmpty());
    }

    void storedSettingsAreReadAsDocumented()
    {
        // The mixed-case value still selects Universal (mode 2 below), so the display mode is read
        // without regard to case.
        SettingsStore::SaveSetting(App().RegAppName, u"Settings"_s, u"DisplayMode"_s, u"uNiVeRsAl"_s);
        SettingsStore::SaveSetting(App().RegAppName, u"Settings"_s, u"FTextMode"_s, u"ext"_s);
        SettingsStore::SaveSetting(App().RegAppName, u"Settings"_s, u"FTextLen"_s, u"80"_s);
        SettingsStore::SaveSetting(App().RegAppName, u"Settings"_s, u"LineBreak"_s, u"CRLF"_s);
        SettingsStore::SaveSetting(App().RegAppName, u"Settings"_s, u"TrimValues"_s, u"1"_s);
        SettingsStore::SaveSetting(App().RegAppName, u"Settings"_s, u"VarLang"_s, u"E"_s);
        SettingsStore::SaveSetting(App().RegAppName, u"Settings"_s, u"UsePasswordLang"_s, u"0"_s);
        SettingsStore::SaveSetting(App().RegAppName, u"Settings"_s, u"DatasetSize"_s, u"50"_s);
        for (const auto& [key, value] : QList<QPair<QString, QString>>{{u"VerwMode"_s, u"SW"_s},
                                                                       {u"DateMode"_s, u"SORT"_s},
                                                                       {u"NumMode"_s, u"RAW"_s},
                                                                       {u"DecimalPoint"_s, u"PERIOD"_s},
                                                                       {u"BoolMode"_s, u"NUM"_s},
                                                                       {u"EnumMode"_s, u"BRIEFDESC"_s}})
            SettingsStore::SaveSetting(App().RegAppName, u"Settings\\Universal"_s, key, value);
        KLVEinstellungenDialog d;
        d.LoadKLVSessionSettings();
        QCOMPARE(d.CurrentDisplayMode(), 2);
        QCOMPARE(
            checkedOptions(&d),
            (QStringList{u"AufzDarstBriefDesc"_s, u"BoolDarstNum"_s, u"DatumSort"_s, u"DezPunktPunkt"_s,
                         u"DisplaymodeUniversal"_s, u"FTextDarstText"_s, u"FeldwerteTrimmen"_s, u"VarLangEnglisch"_s,
                         u"VerweisDarstSuchwort"_s, u"ZahlenDarstRoh"_s, u"ZeilenumbruchCRLF"_s}));
        QCOMPARE(text(&d, u"FTLaenge"), u"80"_s);
        QCOMPARE(text(&d, u"DatasetSize"), u"50"_s);
        // The data-language combo is enabled in Universal mode, unlike in the default Operating
        // mode.
        QVERIFY(d.findChild<QComboBox*>(u"AktSprache"_s)->isEnabled());
        // The other modes' sections stay untouched.
        QVERIFY(SettingsStore::GetAllKeys(App().RegAppName, u"Settings\\Operating"_s).isEmpty());
        QVERIFY(SettingsStore::GetAllKeys(App().RegAppName, u"Settings\\Output"_s).isEmpty());
    }

    void eachDisplayModeKeepsItsOwnOptions()
    {
        KLVEinstellungenDialog d;
        d.LoadKLVSessionSettings();
        // Options changed in Operating mode must survive a switch to Output and back.
        b(&d, u"VerweisDarstNummer")->click();
        b(&d, u"DatumSort")->click();
        b(&d, u"DisplaymodeOutput")->click();
        QCOMPARE(d.CurrentDisplayMode(), 1);
        QVERIFY(d.findChild<QComboBox*>(u"AusgabeSprache"_s)->isEnabled());
        // Output mode shows its own defaults (REF, TAV4), not Operating's choices.
        QVERIFY(b(&d, u"VerweisDarstRef")->isChecked());
        QVERIFY(b(&d, u"DatumTAV4")->isChecked());
        // The switch wrote Operating's current choices to its section before loading Output's.
        QCOMPARE(stored(u"Settings\\Operating"_s, u"VerwMode"_s), u"NUM"_s);
        QCOMPARE(stored(u"Settings\\Operating"_s, u"DateMode"_s), u"SORT"_s);

        // The switch back stores Output's BoolMode and restores Operating's own choices.
        b(&d, u"BoolDarstNum")->click();
        b(&d, u"DisplaymodeOperating")->click();
        QVERIFY(b(&d, u"VerweisDarstNummer")->isChecked());
        QVERIFY(b(&d, u"DatumSort")->isChecked());
        QVERIFY(b(&d, u"BoolDarstTAV")->isChecked());
        QCOMPARE(stored(u"Settings\\Output"_s, u"BoolMode"_s), u"NUM"_s);
        QVERIFY(!d.findChild<QComboBox*>(u"AusgabeSprache"_s)->isEnabled());
    }

    void cancelPutsBackTheSettingsInEffect()
    {
        FakeMainWindow main;
        App().MainForm = &main;
        // The viewer settings say not to store: an OK holds for this run only.
        SettingsStore::SaveSetting(App().RegAppName, u"Settings"_s, u"SaveViewerSettings"_s, u"0"_s);
        KLVEinstellungenDialog d;
        d.LoadKLVSessionSettings();
        // whenShown is armed before DialogZeigen because DialogZeigen blocks in the modal loop
        // until the dialog is closed.
        whenShown(&d, [&] {
            b(&d, u"VerweisDarstNummer")->click();
            b(&d, u"OKButton")->click();
        });
        d.DialogZeigen();
        // Result is 1 after OK and 3 after Cancel (checked below).
        QCOMPARE(d.Result(), 1);
        // One push, with false: the data language did not change.
        QCOMPARE(main.pushes, QList<bool>{false});
        // With SaveViewerSettings at 0, OK writes nothing to the store.
        QCOMPARE(stored(u"Settings"_s, u"DisplayMode"_s), u"<none>"_s);

        whenShown(&d, [&] {
            b(&d, u"VerweisDarstSuchwort")->click();
            b(&d, u"DisplaymodeOutput")->click(); // stores Operating's options for the switch
            b(&d, u"FeldwerteTrimmen")->click();
            d.findChild<QLineEdit*>(u"DatasetSize"_s)->setText(u"7"_s);
            b(&d, u"AbbrechenButton")->click();
        });
        d.DialogZeigen();
        // Cancel pushes nothing, so the count stays at the one push from OK.
        QCOMPARE(d.Result(), 3);
        QCOMPARE(main.pushes.size(), 1);
        // Cancel restores the state the earlier OK put in effect: Operating mode, reference by
        // number, no trimming and a block size of 200.
        QCOMPARE(d.CurrentDisplayMode(), 0);
        QVERIFY(b(&d, u"DisplaymodeOperating")->isChecked());
        QVERIFY(b(&d, u"VerweisDarstNummer")->isChecked()); // what OK put in effect, not the store
        QVERIFY(!b(&d, u"FeldwerteTrimmen")->isChecked());
        QCOMPARE(text(&d, u"DatasetSize"), u"200"_s);
        QVERIFY(!d.findChild<QComboBox*>(u"AusgabeSprache"_s)->isEnabled());
        // The reference sample follows the restored choice: message 505, a CRLF, then "100201".
        QCOMPARE(text(&d, u"BeispielVerweis"), GetMessageTextByNr(505) + u"\r\n100201"_s);
        // The Operating section written during the mode switch is empty again after Cancel.
        QVERIFY(SettingsStore::GetAllKeys(App().RegAppName, u"Settings\\Operating"_s).isEmpty());

        // Closing the window is a cancel too.
        whenShown(&d, [&] {
            b(&d, u"DatumSort")->click();
            // Closing the window reverts the DatumSort click just as Cancel would.
            d.close();
        });
        d.DialogZeigen();
        QVERIFY(b(&d, u"DatumTAV4")->isChecked());
        // App() outlives this test while main is destroyed at the end of the scope, so the pointer
        // is reset here.
        App().MainForm = nullptr;
    }

    void okPushesAndStoresTheSettings()
    {
        FakeMainWindow main;
        App().MainForm = &main;
        KLVEinstellungenDialog d;
        d.LoadKLVSessionSettings();
        {
            const ViewerTest::OwnWaits own; // the main window asks, in its own wait
            // The query fills both language lists from the server.
            d.LoadLanguages(session->CreateQuery());
        }
        // Selects the data language by its code, "D", before the dialog is shown.
        d.SetAktSprache(u"D"_s, true);
        whenShown(&d, [&] {
            b(&d, u"UsePasswordLang")->click();
            // Index 1 is the second language, stored below as Lang "E"; index 1 of the output list
            // becomes "en".
            d.findChild<QComboBox*>(u"AktSprache"_s)->setCurrentIndex(1);
            b(&d, u"DisplaymodeOutput")->click();
            d.findChild<QComboBox*>(u"AusgabeSprache"_s)->setCurrentIndex(1);
            b(&d, u"ZahlenDarstRoh")->click();
            b(&d, u"FTextDarstText")->click();
            d.findChild<QLineEdit*>(u"FTLaenge"_s)->setText(u"120"_s);
            b(&d, u"OKButton")->click();
        });
        d.DialogZeigen();
        // The data language went from D to E, so the push carries true.
        QCOMPARE(main.pushes, QList<bool>{true}); // the data language changed
        QCOMPARE(stored(u"Settings"_s, u"DisplayMode"_s), u"Output"_s);
        QCOMPARE(stored(u"Settings"_s, u"Lang"_s), u"E"_s);
        QCOMPARE(stored(u"Settings"_s, u"AusgabeSprache"_s), u"en"_s);
        QCOMPARE(stored(u"Settings"_s, u"UsePasswordLang"_s), u"0"_s);
        QCOMPARE(stored(u"Settings"_s, u"FTextMode"_s), u"TEXT"_s);
        QCOMPARE(stored(u"Settings"_s, u"FTextLen"_s), u"120"_s);
        // Options the user did not touch, such as LineBreak, TrimValues, VarLang and DatasetSize,
        // are stored too, with their current values.
        QCOMPARE(stored(u"Settings"_s, u"LineBreak"_s), u"LF"_s);
        QCOMPARE(stored(u"Settings"_s, u"TrimValues"_s), u"0"_s);
        QCOMPARE(stored(u"Settings"_s, u"VarLang"_s), u"D"_s);
        QCOMPARE(stored(u"Settings"_s, u"DatasetSize"_s), u"200"_s);
        QCOMPARE(stored(u"Settings\\Output"_s, u"NumMode"_s), u"RAW"_s);
        // The per-mode options go to the Output section because Output was the mode in effect at
        // OK.
        QCOMPARE(stored(u"Settings\\Output"_s, u"VerwMode"_s), u"REF"_s);

        // The stored settings come back in a dialog of the next run.
        KLVEinstellungenDialog next;
        // A new dialog reading the store stands in for the next run of the program.
        next.LoadKLVSessionSettings();
        QCOMPARE(next.CurrentDisplayMode(), 1);
        QVERIFY(b(&next, u"ZahlenDarstRoh")->isChecked());
        {
            const ViewerTest::OwnWaits own; // the main window asks, in its own wait
            next.LoadLanguages(session->CreateQuery());
        }
        // The stored output language takes effect once the lists are loaded.
        QCOMPARE(next.GetAktOutputSpr(), u"en"_s);

        // No data language chosen stores "".
        KLVEinstellungenDialog none;
        // This dialog never loaded settings or languages, and its OK still writes Lang, as an
        // empty string rather than leaving it absent.
        whenShown(&none, [&] { b(&none, u"OKButton")->click(); });
        none.DialogZeigen();
        QCOMPARE(stored(u"Settings"_s, u"Lang"_s), QString());
        App().MainForm = nullptr;
    }

    void theLanguagesComeFromTheServerEachOnce()
    {
        KLVEinstellungenDialog d;
        // An output language set before the lists exist is kept and applied when they are loaded
        // (checked below as "en").
        d.SetAktOutputSpr(u"en"_s); // asked for before the lists exist
        // Loading twice leaves two entries per list, not four: each load replaces the lists.
        for (int round = 0; round < 2; ++round) {
            const ViewerTest::OwnWaits own; // the main window asks, in its own wait
            d.LoadLanguages(session->CreateQuery());
        }
        auto* akt = d.findChild<QComboBox*>(u"AktSprache"_s);
        auto* out = d.findChild<QComboBox*>(u"AusgabeSprache"_s);
        QCOMPARE(akt->count(), 2);
        QCOMPARE(out->count(), 2);
        QCOMPARE(d.GetAktSprKZ(), QString());
        d.SetAktSprache(u"E"_s, true);
        QCOMPARE(d.GetAktSprKZ(), u"E"_s);
        // Passing false selects by the entry's displayed text; the first entry's code is "D".
        d.SetAktSprache(akt->itemText(0), false);
        QCOMPARE(d.GetAktSprKZ(), u"D"_s);
        // An unknown code leaves the current choice, D, in place.
        d.SetAktSprache(u"X"_s, true);
        QCOMPARE(d.GetAktSprKZ(), u"D"_s);
        QCOMPARE(d.GetAktOutputSpr(), u"en"_s);
        d.SetAktOutputSpr(u"de"_s);
        QCOMPARE(d.GetAktOutputSpr(), u"de"_s);
        out->setCurrentIndex(-1);
        QCOMPARE(d.GetAktOutputSpr(), u"de"_s); // none chosen: the first entry's
        // Loading with no query empties the lists.
        d.LoadLanguages(nullptr);
        QCOMPARE(akt->count(), 0);

        // A stored code the server does not list: the first entry is in force, and shown.
        KLVEinstellungenDialog other;
        // "(68)" is not among the server's codes, so the first entry is used.
        other.SetAktOutputSpr(u"(68)"_s);
        {
            const ViewerTest::OwnWaits own; // the main window asks, in its own wait
            other.LoadLanguages(session->CreateQuery());
        }
        auto* shown = other.findChild<QComboBox*>(u"AusgabeSprache"_s);
        QCOMPARE(shown->currentIndex(), 0);
        QCOMPARE(other.GetAktOutputSpr(), u"de"_s);
    }

    void theYesNoExampleSpeaksTheServersWordOnceItIsKnown()
    {
        // ErpTrueText is program-wide, so the old value is saved here and put back below.
        const QString before = App().ErpTrueText;
        KLVEinstellungenDialog d;
        d.LoadKLVSessionSettings();
        App().ErpTrueText = u"jawohl"_s; // the logon brings the server's words after the dialog was made
        QString shown;
        // A zero-delay timer fires once the modal loop of DialogZeigen runs, so the sample is read
        // as shown; reject then ends the loop.
        QTimer::singleShot(0, &d, [&d, &shown] {
            shown = text(&d, u"BeispielBool");
            d.reject();
        });
        d.DialogZeigen();
        App().ErpTrueText = before;
        // The sample ends with the word set after the dialog was built, so it is taken when the
        // dialog is shown.
        QVERIFY2(shown.endsWith(u"jawohl"_s), qPrintable(shown));
    }

    void samplesFollowTheChoices()
    {
        KLVEinstellungenDialog d;
        d.LoadKLVSessionSettings();
        const QString prefix = GetMessageTextByNr(505) + u"\r\n"_s;
        // Default sample: two leading spaces, then the number with a comma as its decimal
        // separator.
        QCOMPARE(text(&d, u"BeispielZahl"), prefix + u"  1234567,89"_s);
        b(&d, u"DezPunktPunkt")->click();
        QCOMPARE(text(&d, u"BeispielZahl"), prefix + u"  1234567.89"_s);
        // Raw numbers ignore the decimal-separator choice, and the comma option is disabled.
        b(&d, u"ZahlenDarstRoh")->click();
        QCOMPARE(text(&d, u"BeispielZahl"), prefix + u"1234567.89"_s);
        QVERIFY(!b(&d, u"DezPunktKomma")->isEnabled());
        // Without trimming, the quoted sample keeps its leading spaces; with trimming they are
        // removed.
        QCOMPARE(text(&d, u"BeispielTrimValues"), prefix + u"\"     1,234.56\""_s);
        b(&d, u"FeldwerteTrimmen")->click();
        QCOMPARE(text(&d, u"BeispielTrimValues"), prefix + u"\"1,234.56\""_s);
        b(&d, u"FTextDarstText")->click();
        QVERIFY(d.findChild<QLineEdit*>(u"FTLaenge"_s)->isEnabled());
        QCOMPARE(text(&d, u"BeispielFreitext"), prefix + GetMessageTextByNr(524));
        b(&d, u"VarLangEnglisch")->click();
        QCOMPARE(text(&d, u"BeispielVarLang"), prefix + u"searchExt"_s);
        b(&d, u"AufzDarstCode")->click();
        QCOMPARE(text(&d, u"BeispielAufzaehlung"), prefix + u"(69)"_s);

        // The formatted number is the server's, asked through the main session by a dialog the
        // user sees (in its own wait); a hidden one does not ask.
        b(&d, u"ZahlenDarstExt")->click();
        // With no main session, the extended number sample shows the raw value.
        QCOMPARE(text(&d, u"BeispielZahl"), prefix + u"1234567.89"_s); // no session yet
        App().MainSession = session;
        QString expected;
        {
            const ViewerTest::OwnWaits own;
            // The expected text is asked of the server directly, with the field type "RDT10.2".
            expected = session->CreateQuery()->TestGetFieldValue(u"RDT10.2"_s, u"1234567.89"_s);
        }
        QVERIFY(!expected.isEmpty());
        // Clearing the log means the TFV checks below see only the dialog's own requests.
        server.clearReceived();
        // Switching away and back redraws the sample; a hidden dialog still shows the raw value
        // and sends no TFV.
        b(&d, u"ZahlenDarstRoh")->click();
        b(&d, u"ZahlenDarstExt")->click();
        QCOMPARE(text(&d, u"BeispielZahl"), prefix + u"1234567.89"_s);
        QVERIFY(server.receivedLines().filter(u"TFV|"_s).isEmpty());
        // Once the dialog is visible, the same switch asks the server and shows its formatted
        // value.
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        b(&d, u"ZahlenDarstRoh")->click();
        b(&d, u"ZahlenDarstExt")->click();
        QCOMPARE(text(&d, u"BeispielZahl"), prefix + expected);
        QVERIFY(!server.receivedLines().filter(u"TFV|"_s).isEmpty());
    }

    void theBlockSizeTakesDigitsOnly()
    {
        KLVEinstellungenDialog d;
        auto* size = d.findChild<QLineEdit*>(u"DatasetSize"_s);
        // Letters, the minus sign and the space are dropped as they are typed, so only "1234"
        // remains.
        size->clear();
        QTest::keyClicks(size, u"1a2-3 4"_s);
        QCOMPARE(size->text(), u"1234"_s);
    }

    void ctrlShiftFSwitchesASessionFlag()
    {
        // The flag switch needs a main session to ask and to set the flag.
        App().MainSession = session;
        KLVEinstellungenDialog d;
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        d.activateWindow();

        server.clearReceived();
        boxes.answer = QMessageBox::Yes;
        // The input box is armed before the shortcut opens it; "7" is the flag, and the Yes answer
        // to the confirm box switches it on.
        answerInputBox(u"7"_s);
        flagShortcut(&d);
        QCOMPARE(boxes.texts, QStringList{u"Aktueller Wert: False\r\nUmschalten?"_s});
        QVERIFY(flagSet(7));
        // The switch reaches the server as a SET TESTFLAG line with the flag number and 1.
        QVERIFY(server.receivedLines().contains(u"SET|0|TESTFLAG|7|1"_s));

        // A number beyond the 32-bit range is no flag; 0 and less ask nothing.
        boxes.texts.clear();
        server.clearReceived();
        // 99999999999 does not fit in 32 bits, so message 1347 is shown and no flag request is
        // sent.
        answerInputBox(u"99999999999"_s);
        flagShortcut(&d);
        QCOMPARE(boxes.texts.size(), 1);
        QVERIFY(boxes.texts.first().startsWith(GetMessageTextByNr(1347)));
        // 0 brings no confirm box and no request, so the box count stays at 1.
        answerInputBox(u"0"_s);
        flagShortcut(&d);
        QCOMPARE(boxes.texts.size(), 1);
        QVERIFY(server.receivedLines().filter(u"TESTFLAG"_s).isEmpty());

        // A flag above 32767 is switched like any other.
        answerInputBox(u"40000"_s);
        flagShortcut(&d);
        // 40000 is sent unchanged, which shows the flag is not held to 16 bits.
        QVERIFY(server.receivedLines().contains(u"SET|0|TESTFLAG|40000|1"_s));
        // The dialog is hidden so the next test finds no window of this one still shown.
        d.hide();
    }
};

VIEWER_TEST_MAIN(SessionSettingsTest)

#include "sessionsettings_qtest.moc"
