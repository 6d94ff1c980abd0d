// The logon component as its callers and users meet it: the logon run with and without the
// dialog, the connection-data dialog's changes to the store, keys and languages.
#include "ChildRun.h"
#include "ConnectionStore.h"
#include "DialogDriver.h"
#include "KLVLogon.h"
#include "TestEnvironment.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

#include <tuple>
#include <vector>

using namespace Qt::StringLiterals;
using klvutils::ConnectionStore;
using namespace DialogDriver;

namespace {

// Lists the item texts of the connection combo box "Verbindungen" in display order.
QStringList entries(QWidget* logon)
{
    auto* list = child<QComboBox>(logon, u"Verbindungen"_s);
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->itemText(i);
    return out;
}

// Clears the box and then types through QTest::keyClicks, so the text goes through key events and
// the box's validator as a user's would. The port case, where "12a3" becomes "123", depends on
// this.
void retype(QWidget* w, const QString& box, const QString& text)
{
    auto* edit = child<QLineEdit>(w, box);
    edit->clear();
    QTest::keyClicks(edit, text);
}

// Reads the store's raw file for before-and-after comparisons. A missing file gives an empty array
// instead of a failure.
QByteArray iniContent(const QString& app)
{
    QFile f(TestEnvironment::settingsDir() + u"/KLV/"_s + app + u".ini"_s);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Several outputs in one text, so a failed comparison shows them all.
QString field(const QString& v)
{
    return v;
}
QString field(int v)
{
    return QString::number(v);
}
QString field(bool v)
{
    return v ? u"true"_s : u"false"_s;
}
// Joins several results with '|' into one string, using the field overloads for text, int and
// bool. For example, fields(u"h0"_s, 1, false) gives "h0|1|false", and a failed comparison shows
// every part.
template <class... T>
QString fields(const T&... v)
{
    return QStringList{field(v)...}.join(u'|');
}

// What the caller passes and gets back.
struct Args
{
    // The defaults act as markers: a result of "h0|1|m0|u0|p0" proves that a call left every
    // output untouched.
    QString host = u"h0"_s;
    int port = 1;
    QString mandant = u"m0"_s;
    QString user = u"u0"_s;
    QString password = u"p0"_s;
};

} // namespace

// Drives KLVLogon through its real windows. run() returns only after its windows close, so each
// test first registers whenShown handlers; a handler runs when a window of that name appears and
// may register the next one, giving the user's steps in order. cleanup fails the test if any
// registered handler never ran.
class LogonTest : public QObject
{
    Q_OBJECT

    // Every test has settings of its own.
    QString app() const { return QString::fromLatin1(QTest::currentTestFunction()); }

    // Stores A (flag set, user "ua") and B (no user name), with A last used. Several tests depend
    // on exactly this content.
    void storeAB()
    {
        ConnectionStore store(app());
        store.write(u"A"_s, u"host-a"_s, 7001, u"ma"_s, true, u"ua"_s);
        store.write(u"B"_s, u"host-b"_s, 7002, u"mb"_s, false, QString());
        store.setLastUsed(u"A"_s);
    }

    // Passes the Args fields as in/out references, so the test sees what the component wrote back.
    // showDialog false takes the path without the logon window.
    KLVLogon::Logon_Result run(KLVLogon& logon, Args& a, bool showDialog = true)
    {
        return logon.GetKLVLogonInfoUser(app(), a.host, a.port, a.mandant, a.user, a.password, showDialog);
    }

    // The user makes a new connection "C" and saves it; the save is refused with message,
    // the user cancels the connection dialog and then the logon.
    void expectNewConnectionRefused(const QString& message)
    {
        // Language 9 gives the English message text the caller compares against. The handlers
        // nest: the logon window opens the connection dialog, its save brings up the message box,
        // and accepting that box shows the connection dialog again, which is then cancelled. The
        // innermost handler is registered before accept() so that it is in place when the dialog
        // reappears.
        KLVLogon logon;
        logon.setLanguage(9);
        whenShown(u"Logon"_s, [message](QWidget* w) {
            whenShown(u"ConnectionData"_s, [message](QWidget* d) {
                whenShown(u"QMessageBox"_s, [message](QWidget* w) {
                    QCOMPARE(static_cast<QMessageBox*>(w)->text(), message);
                    whenShown(u"ConnectionData"_s, [](QWidget* again) { click(again, u"AbbruchButton"_s); });
                    static_cast<QMessageBox*>(w)->accept();
                });
                retype(d, u"ConnName"_s, u"C"_s);
                click(d, u"SpeichernButton"_s);
            });
            click(w, u"NeueVerbindung"_s);
            click(w, u"AbbruchButton"_s);
        });
        Args a;
        QCOMPARE(run(logon, a), KLVLogon::logonAbort);
    }

private Q_SLOTS:
    // Fails the test when a whenShown handler is still waiting, meaning a window the steps
    // expected never appeared.
    void cleanup() { QVERIFY2(finishPendingActs(), "a window the test waited for was not shown"); }

    void choosingAStoredConnectionReturnsItsDataAndRemembersIt()
    {
        // B is made the last-used entry, so the window opens on B with the user box disabled.
        // Choosing A fills in "ua". The typed user and password come back to the caller, A becomes
        // last used, and the password must not reach the file.
        storeAB();
        ConnectionStore(app()).setLastUsed(u"B"_s);
        KLVLogon logon;
        logon.setLanguage(9);
        whenShown(u"Logon"_s, [](QWidget* w) {
            QCOMPARE(child<QComboBox>(w, u"Verbindungen"_s)->currentText(), u"B"_s);
            QVERIFY(!child<QLineEdit>(w, u"UserName"_s)->isEnabled());
            choose(w, u"A"_s);
            QCOMPARE(child<QLineEdit>(w, u"UserName"_s)->text(), u"ua"_s);
            retype(w, u"UserName"_s, u"typed"_s);
            QTest::keyClicks(child<QLineEdit>(w, u"Passwort"_s), u"s3cret"_s);
            click(w, u"OKButton"_s);
        });
        Args a;
        a.password.clear();
        QCOMPARE(run(logon, a), KLVLogon::logonOK);
        QCOMPARE(a.host, u"host-a"_s);
        QCOMPARE(a.port, 7001);
        QCOMPARE(a.mandant, u"ma"_s);
        QCOMPARE(a.user, u"typed"_s);
        QCOMPARE(a.password, u"s3cret"_s);
        QCOMPARE(ConnectionStore(app()).lastUsed(), u"A"_s);
        QVERIFY(!iniContent(app()).contains("s3cret"));
    }

    void cancelAndClosingChangeNothing()
    {
        // Cancel and closing the window both give logonAbort after another entry was chosen, with
        // every caller value and the file unchanged. The same KLVLogon serves both rounds.
        storeAB();
        const QByteArray before = iniContent(app());
        KLVLogon logon;
        for (const bool byClose : {false, true}) {
            whenShown(u"Logon"_s, [byClose](QWidget* w) {
                choose(w, u"B"_s);
                if (byClose)
                    w->close();
                else
                    click(w, u"AbbruchButton"_s);
            });
            Args a;
            QCOMPARE(run(logon, a), KLVLogon::logonAbort);
            QCOMPARE(fields(a.host, a.port, a.mandant, a.user, a.password), u"h0|1|m0|u0|p0"_s);
        }
        QCOMPARE(iniContent(app()), before);
    }

    void withoutDialogTheLastUsedConnectionIsReadAndNothingWritten()
    {
        // Without the dialog, the last-used A is read and the password stays the caller's "p0".
        // GetKLVLogonInfo, which has no user argument, reads the same, and nothing is written.
        storeAB();
        const QByteArray before = iniContent(app());
        KLVLogon logon;
        Args a;
        QCOMPARE(run(logon, a, false), KLVLogon::logonOK);
        QCOMPARE(fields(a.host, a.port, a.mandant, a.user, a.password), u"host-a|7001|ma|ua|p0"_s);

        Args b;
        QCOMPARE(logon.GetKLVLogonInfo(app(), b.host, b.port, b.mandant, b.password), KLVLogon::logonOK);
        QCOMPARE(b.host, u"host-a"_s);
        QCOMPARE(iniContent(app()), before);
    }

    void aPasswordIsShownForOneLogonOnly()
    {
        // The window shows the password passed to that call. In the second round an empty password
        // is passed, and the box must be empty rather than showing the "given" of the earlier
        // calls.
        storeAB();
        KLVLogon logon;
        Args a;
        a.password = u"given"_s;
        run(logon, a, false);
        for (const QString& expected : {u"given"_s, u""_s}) {
            whenShown(u"Logon"_s, [expected](QWidget* w) {
                QCOMPARE(child<QLineEdit>(w, u"Passwort"_s)->text(), expected);
                click(w, u"AbbruchButton"_s);
            });
            a.password = expected;
            QCOMPARE(run(logon, a), KLVLogon::logonAbort);
        }
    }

    void userNameBoxFollowsTheChosenConnection()
    {
        // The user box is enabled, and takes focus, only for a connection with the flag set. Text
        // typed for "With" comes back after a switch to "Without", where the box reads empty. OK
        // on "Without" returns an empty user in place of "passed".
        ConnectionStore store(app());
        store.write(u"With"_s, u"h"_s, 1, u"m"_s, true, QString());
        store.write(u"Without"_s, u"h"_s, 1, u"m"_s, false, QString());
        store.setLastUsed(u"Without"_s);
        KLVLogon logon;
        whenShown(u"Logon"_s, [](QWidget* w) {
            auto* user = child<QLineEdit>(w, u"UserName"_s);
            QVERIFY(!user->isEnabled());
            QCOMPARE(user->text(), u""_s);
            choose(w, u"With"_s);
            QVERIFY(user->isEnabled());
            QCOMPARE(w->focusWidget(), user);
            QTest::keyClicks(user, u"typed"_s);
            choose(w, u"Without"_s);
            QCOMPARE(user->text(), u""_s);
            choose(w, u"With"_s);
            QCOMPARE(user->text(), u"typed"_s);
            choose(w, u"Without"_s);
            click(w, u"OKButton"_s);
        });
        Args a;
        a.user = u"passed"_s;
        QCOMPARE(run(logon, a), KLVLogon::logonOK);
        QCOMPARE(a.user, u""_s);
    }

    void okWithoutAChoiceAsksAgain()
    {
        // The last-used name "Gone" is not stored, so no entry is selected. OK then shows an error
        // box, and after it is accepted the logon window opens again, where B is chosen.
        storeAB();
        ConnectionStore(app()).setLastUsed(u"Gone"_s);
        KLVLogon logon;
        logon.setLanguage(9);
        whenShown(u"Logon"_s, [](QWidget* w) {
            QCOMPARE(child<QComboBox>(w, u"Verbindungen"_s)->currentIndex(), -1);
            whenShown(u"QMessageBox"_s, [](QWidget* box) {
                QCOMPARE(static_cast<QMessageBox*>(box)->text(),
                         u"Can't connect:\nNo connection information selected"_s);
                whenShown(u"Logon"_s, [](QWidget* again) {
                    choose(again, u"B"_s);
                    click(again, u"OKButton"_s);
                });
                static_cast<QMessageBox*>(box)->accept();
            });
            click(w, u"OKButton"_s);
        });
        Args a;
        QCOMPARE(run(logon, a), KLVLogon::logonOK);
        QCOMPARE(a.host, u"host-b"_s);
    }

    void aNamedConnectionIsReadWithoutDialogAndAnUnknownOneIsAFailure()
    {
        storeAB();
        KLVLogon logon;
        logon.setLanguage(9);
        Args a;
        bool withUserName = false;
        // The name is matched without regard to case ("b" finds B), while ConnectionName keeps the
        // spelling that was passed.
        QCOMPARE(logon.GetKLVConnInfoUser(app(), u"b"_s, a.host, a.port, a.mandant, withUserName), KLVLogon::logonOK);
        QCOMPARE(fields(a.host, a.port, a.mandant, withUserName), u"host-b|7002|mb|false"_s);
        QCOMPARE(logon.ConnectionName(), u"b"_s);

        // This handler fails the test if an unknown name ever opens the logon window.
        whenShown(
            u"Logon"_s, [](QWidget*) { QFAIL("no dialog for a connection that is not stored"); }, false);
        Args b;
        logon.setConnectionName(u"Nope"_s);
        // An unknown connection gives logonUnknownConnection and a message naming it, and no
        // output changes. A later successful call clears the error.
        QCOMPARE(run(logon, b), KLVLogon::logonUnknownConnection);
        QCOMPARE(logon.GetLastError(), u"The connection \"Nope\" is not stored."_s);
        QCOMPARE(logon.GetKLVConnInfo(app(), u"Nope"_s, b.host, b.port, b.mandant), KLVLogon::logonUnknownConnection);
        QCOMPARE(fields(b.host, b.port, b.mandant, b.password), u"h0|1|m0|p0"_s);
        QCOMPARE(logon.GetKLVConnInfo(app(), u"A"_s, b.host, b.port, b.mandant), KLVLogon::logonOK);
        QCOMPARE(logon.GetLastError(), QString());
    }

    void aNewConnectionIsStoredAndFoundAfterARestart()
    {
        {
            KLVLogon logon;
            logon.setLanguage(9);
            whenShown(u"Logon"_s, [](QWidget* w) {
                // With nothing stored, the list holds a single "Default" entry. The name, mandant
                // and user typed below contain ';' and '/', which the record format must carry
                // through.
                QCOMPARE(entries(w), QStringList{u"Default"_s});
                whenShown(u"ConnectionData"_s, [](QWidget* d) {
                    QCOMPARE(d->windowTitle(), u"New connection data"_s);
                    QCOMPARE(child<QLineEdit>(d, u"Port"_s)->text(), u"6550"_s);
                    retype(d, u"ConnName"_s, u"Prod;1/2"_s);
                    retype(d, u"Host"_s, u"erp.example.com"_s);
                    retype(d, u"Port"_s, u"7000"_s);
                    retype(d, u"Mandant"_s, u"m;x"_s);
                    child<QCheckBox>(d, u"MitUsername"_s)->setChecked(true);
                    retype(d, u"UserName"_s, u"dom;meier"_s);
                    click(d, u"SpeichernButton"_s);
                });
                click(w, u"NeueVerbindung"_s);
                // After the save, the new entry is selected, its user name is shown and focus is
                // in the password box.
                QCOMPARE(entries(w), (QStringList{u"Default"_s, u"Prod;1/2"_s}));
                QCOMPARE(child<QComboBox>(w, u"Verbindungen"_s)->currentText(), u"Prod;1/2"_s);
                QCOMPARE(child<QLineEdit>(w, u"UserName"_s)->text(), u"dom;meier"_s);
                QCOMPARE(w->focusWidget(), child<QLineEdit>(w, u"Passwort"_s));
                click(w, u"OKButton"_s);
            });
            Args a;
            QCOMPARE(run(logon, a), KLVLogon::logonOK);
        }
        // Everything of the component is gone; a new one reads what was stored.
        KLVLogon logon;
        Args a;
        QCOMPARE(run(logon, a, false), KLVLogon::logonOK);
        QCOMPARE(fields(a.host, a.port, a.mandant, a.user), u"erp.example.com|7000|m;x|dom;meier"_s);
        QCOMPARE(ConnectionStore(app()).names(), QStringList{u"Prod;1/2"_s});
    }

    void renamingReplacesTheRecordAndItsEntry()
    {
        storeAB();
        KLVLogon logon;
        whenShown(u"Logon"_s, [](QWidget* w) {
            // A is renamed twice, the second time only in case. Each save replaces the entry
            // instead of adding one, so the store ends with "a2" and no "A". The record keeps A's
            // host and user with the new port.
            for (const QString& newName : {u"A2"_s, u"a2"_s}) {
                whenShown(u"ConnectionData"_s, [newName](QWidget* d) {
                    retype(d, u"ConnName"_s, newName);
                    retype(d, u"Port"_s, u"7100"_s);
                    click(d, u"SpeichernButton"_s);
                });
                click(w, u"VerbindungAendern"_s);
                QCOMPARE(entries(w), (QStringList{u"B"_s, newName}));
                QCOMPARE(child<QComboBox>(w, u"Verbindungen"_s)->currentText(), newName);
            }
            click(w, u"AbbruchButton"_s);
        });
        Args a;
        run(logon, a);
        const ConnectionStore store(app());
        QCOMPARE(store.names(), (QStringList{u"B"_s, u"a2"_s}));
        QCOMPARE(store.storedName(u"A"_s), QString());
        bool withUserName = false;
        store.read(u"a2"_s, a.host, a.port, a.mandant, withUserName, a.user);
        QCOMPARE(fields(a.host, a.port, a.user), u"host-a|7100|ua"_s);
    }

    void deletingRemovesTheRecordAndItsEntry()
    {
        storeAB();
        KLVLogon logon;
        logon.setLanguage(9);
        whenShown(u"Logon"_s, [](QWidget* w) {
            // The delete dialog is the same ConnectionData window, showing the current name, and
            // its Speichern button confirms. Afterwards nothing is selected and the user box is
            // disabled.
            whenShown(u"ConnectionData"_s, [](QWidget* d) {
                QCOMPARE(d->windowTitle(), u"Delete connection data"_s);
                QCOMPARE(child<QLineEdit>(d, u"ConnName"_s)->text(), u"A"_s);
                click(d, u"SpeichernButton"_s);
            });
            click(w, u"VerbindungLoeschen"_s);
            QCOMPARE(entries(w), QStringList{u"B"_s});
            QCOMPARE(child<QComboBox>(w, u"Verbindungen"_s)->currentIndex(), -1);
            QVERIFY(!child<QLineEdit>(w, u"UserName"_s)->isEnabled());
            click(w, u"AbbruchButton"_s);
        });
        Args a;
        run(logon, a);
        QCOMPARE(ConnectionStore(app()).names(), QStringList{u"B"_s});
    }

    void savingUnderAnExistingNameUpdatesTheOneEntry()
    {
        storeAB();
        KLVLogon logon;
        whenShown(u"Logon"_s, [](QWidget* w) {
            whenShown(u"ConnectionData"_s, [](QWidget* d) {
                // A new connection named "b" matches the stored B without regard to case. The list
                // keeps two entries, now showing the new spelling, and OK returns the new host.
                retype(d, u"ConnName"_s, u"b"_s);
                retype(d, u"Host"_s, u"host-new"_s);
                click(d, u"SpeichernButton"_s);
            });
            click(w, u"NeueVerbindung"_s);
            QCOMPARE(entries(w), (QStringList{u"A"_s, u"b"_s}));
            QCOMPARE(child<QComboBox>(w, u"Verbindungen"_s)->currentText(), u"b"_s);
            click(w, u"OKButton"_s);
        });
        Args a;
        QCOMPARE(run(logon, a), KLVLogon::logonOK);
        QCOMPARE(a.host, u"host-new"_s);
        QCOMPARE(ConnectionStore(app()).names().size(), 2);
    }

    void aFailedSaveIsShownAndTheDialogsStayUsable()
    {
        // The settings file of one program where another's folder should be; the caller's name
        // holds markup, which the box shows as it is.
        ConnectionStore(app()).setLastUsed(u"x"_s);
        // setLastUsed has just created app()'s INI file, and this name runs the store's path
        // through that file as a folder, so saving fails. The box must show the path with "<i>" as
        // plain text, and after it the dialog reopens with the typed name. OK on the Default entry
        // returns the defaults, and the failed last-used write is logged as the warning that
        // ignoreMessage expects.
        const QString blocked = app() + u".ini/<i>App"_s;
        KLVLogon logon;
        logon.setLanguage(9);
        whenShown(u"Logon"_s, [](QWidget* w) {
            whenShown(u"ConnectionData"_s, [](QWidget* d) {
                whenShown(u"QMessageBox"_s, [](QWidget* w) {
                    auto* box = static_cast<QMessageBox*>(w);
                    QVERIFY(box->text().startsWith(u"The connection data could not be saved"_s));
                    QVERIFY(box->text().contains(u"/<i>App.ini"_s));
                    QCOMPARE(box->textFormat(), Qt::PlainText);
                    whenShown(u"ConnectionData"_s, [](QWidget* again) {
                        QCOMPARE(child<QLineEdit>(again, u"ConnName"_s)->text(), u"Typed"_s);
                        click(again, u"AbbruchButton"_s);
                    });
                    box->accept();
                });
                retype(d, u"ConnName"_s, u"Typed"_s);
                click(d, u"SpeichernButton"_s);
            });
            click(w, u"NeueVerbindung"_s);
            QCOMPARE(entries(w), QStringList{u"Default"_s});
            click(w, u"OKButton"_s);
        });
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"last-used connection could not be saved"_s));
        Args a;
        QCOMPARE(logon.GetKLVLogonInfoUser(blocked, a.host, a.port, a.mandant, a.user, a.password, true),
                 KLVLogon::logonOK);
        QCOMPARE(fields(a.host, a.port, a.mandant), u"|6550|erp"_s);
    }

    void aReadOnlySettingsFileIsToldWithTheReasonAndKept()
    {
        storeAB();
        const QString file = ConnectionStore(app()).fileName();
        const QByteArray held = iniContent(app());
        // The refusal message names the file and gives read-only as the reason. The file's bytes
        // must stay as they were, and write permission is restored afterwards.
        QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup));
        expectNewConnectionRefused(u"The connection data could not be saved to \""_s + file +
                                   u"\".\nThe file is read-only."_s);
        QCOMPARE(iniContent(app()), held);
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    }

    void aSettingsFolderThatTakesNoNewFileIsToldAsTheReason()
    {
        // A folder's permissions hold for an ordinary user only: run as root, the test runs
        // again as one.
        if (ChildRun::privileged()) {
            const ChildRun::Result child = ChildRun::unprivileged({QString::fromLatin1(QTest::currentTestFunction())});
            if (!child.started)
                QSKIP("no ordinary user to run as here");
            QVERIFY2(child.exitCode == 0, qPrintable(child.output));
            return;
        }
        const QString file = ConnectionStore(app()).fileName();
        QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
        // The expected message gives the folder in canonical form, but the file as fileName()
        // gives it. The scope guard restores write permission even if a check fails, and no file
        // may be created.
        const QString folder = QFileInfo(QFileInfo(file).absolutePath()).canonicalFilePath();
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        const auto writable = qScopeGuard(
            [folder] { QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); });
        expectNewConnectionRefused(u"The connection data could not be saved to \""_s + file + u"\".\nThe folder "_s +
                                   folder + u" is not writable."_s);
        QVERIFY(!QFile::exists(file));
    }

    void connectionDataTakesOnlyWhatCanBeStored()
    {
        // The port box takes digits only, and Save is disabled for ports above 65535 and for a
        // name of spaces only. Clearing MitUsername disables the user box but keeps its text.
        // After the cancels nothing is stored.
        KLVLogon logon;
        whenShown(u"Logon"_s, [](QWidget* w) {
            whenShown(u"ConnectionData"_s, [](QWidget* d) {
                auto* save = child<QPushButton>(d, u"SpeichernButton"_s);
                QCOMPARE(d->focusWidget(), child<QLineEdit>(d, u"Host"_s)); // the first empty box
                retype(d, u"Port"_s, u"12a3"_s);
                QCOMPARE(child<QLineEdit>(d, u"Port"_s)->text(), u"123"_s);
                retype(d, u"Port"_s, u"70000"_s);
                QVERIFY(!save->isEnabled());
                retype(d, u"Port"_s, u"65535"_s);
                QVERIFY(save->isEnabled());
                retype(d, u"ConnName"_s, u"  "_s);
                QVERIFY(!save->isEnabled());
                auto* user = child<QLineEdit>(d, u"UserName"_s);
                user->setText(u"kept"_s);
                child<QCheckBox>(d, u"MitUsername"_s)->setChecked(false);
                QVERIFY(!user->isEnabled());
                QCOMPARE(user->text(), u"kept"_s);
                click(d, u"AbbruchButton"_s);
            });
            click(w, u"NeueVerbindung"_s);
            click(w, u"AbbruchButton"_s);
        });
        Args a;
        run(logon, a);
        QVERIFY(ConnectionStore(app()).names().isEmpty());
    }

    void functionKeysRaiseKeyPressed()
    {
        // Releasing a key raises KeyPressed with the form name, key code and shift state. Only F1
        // in the logon window and Shift+F16 in the connection dialog appear in the expected list,
        // so F17 and Return must raise nothing.
        KLVLogon logon;
        std::vector<std::tuple<QString, int, int>> keys;
        connect(&logon, &KLVLogon::KeyPressed, this,
                [&keys](QString& form, int& code, int& shift) { keys.emplace_back(form, code, shift); });
        whenShown(u"Logon"_s, [](QWidget* w) {
            auto* password = child<QLineEdit>(w, u"Passwort"_s);
            QTest::keyRelease(password, Qt::Key_F1);
            QTest::keyRelease(password, Qt::Key_F17);
            QTest::keyRelease(password, Qt::Key_Return);
            whenShown(u"ConnectionData"_s, [](QWidget* d) {
                QTest::keyRelease(child<QLineEdit>(d, u"Host"_s), Qt::Key_F16, Qt::ShiftModifier);
                click(d, u"AbbruchButton"_s);
            });
            click(w, u"NeueVerbindung"_s);
            click(w, u"AbbruchButton"_s);
        });
        Args a;
        run(logon, a);
        QStringList got;
        for (const auto& [form, code, shift] : keys)
            got << fields(form, code, shift);
        QCOMPARE(got, (QStringList{u"Logon|112|0"_s, u"ConnectionData|127|1"_s}));
    }

    void everyCaptionFollowsTheLanguage()
    {
        // Languages 0 and 12 fall back to 9, and 7 gives German texts. A change made while the
        // window is open updates its captions at once, and the connection dialog opened afterwards
        // follows it. The loop checks that each named control is a direct child of the window.
        KLVLogon logon;
        logon.setLanguage(0);
        QCOMPARE(logon.Language(), 9);
        whenShown(u"Logon"_s, [&logon](QWidget* w) {
            for (const char16_t* name :
                 {u"Label5", u"Verbindungen", u"NeueVerbindung", u"VerbindungAendern", u"VerbindungLoeschen", u"Label1",
                  u"UserName", u"PasswortLabel", u"Passwort", u"OKButton", u"AbbruchButton"})
                QVERIFY(w->findChild<QWidget*>(QString::fromUtf16(name), Qt::FindDirectChildrenOnly));
            QCOMPARE(w->windowTitle(), u"Connect to KLV server"_s);
            QCOMPARE(child<QPushButton>(w, u"OKButton"_s)->text(), u"Co&nnect"_s);
            logon.setLanguage(7);
            QCOMPARE(w->windowTitle(), u"KLV-Verbindung herstellen"_s);
            QCOMPARE(child<QLabel>(w, u"Label5"_s)->text(), u"&Verbindung"_s);
            whenShown(u"ConnectionData"_s, [](QWidget* d) {
                QCOMPARE(d->windowTitle(), u"Verbindungsdaten ändern"_s);
                QCOMPARE(child<QCheckBox>(d, u"MitUsername"_s)->text(), u"Mit Benutzer&namen anmelden"_s);
                click(d, u"AbbruchButton"_s);
            });
            click(w, u"VerbindungAendern"_s);
            click(w, u"AbbruchButton"_s);
        });
        Args a;
        run(logon, a);
        QCOMPARE(logon.Language(), 7);
        logon.setLanguage(12);
        QCOMPARE(logon.Language(), 9);
    }

    // The caller's wait for the session it opens: once it lasts, the window says which server
    // it waits for; closing it breaks the wait off, once. A wait that ends by itself takes the
    // window along.
    void theCallersWaitShowsTheServerAndClosingItBreaksItOff()
    {
        KLVLogon logon;
        logon.setLanguage(9);
        QPointer<QWidget> window;
        whenShown(u"LogonWait"_s, [&window](QWidget* w) {
            window = w;
            QCOMPARE(w->findChild<QLabel*>(u"WaitText"_s)->text(), u"Connecting to erp1 (port 6550) ..."_s);
            w->close();
        });
        int breaks = 0;
        // Broken off, the attempt fails; it never ends by itself.
        const auto attempt = [&breaks] { return !QTest::qWaitFor([&breaks] { return breaks > 0; }, 10000); };
        // Closing the window calls the break function exactly once. The attempt then returns
        // false, so WaitForLogon fails and reports itself broken off, and the window is hidden.
        QVERIFY(!logon.WaitForLogon(u"erp1"_s, 6550, attempt, [&breaks] { ++breaks; }));
        QCOMPARE(breaks, 1);
        QVERIFY(logon.LogonWaitBrokenOff());
        QVERIFY(window && !window->isVisible());

        // This attempt succeeds once the window is visible, so the wait ends by itself. The
        // broken-off flag is cleared and the window hidden again.
        QVERIFY(logon.WaitForLogon(
            u"erp1"_s, 6550, [&window] { return QTest::qWaitFor([&window] { return window->isVisible(); }, 10000); },
            [] {}));
        QVERIFY(!logon.LogonWaitBrokenOff());
        QVERIFY(!window->isVisible());
    }

    void membersAreReachableByName()
    {
        // ConnectionName and Language work as Qt properties, and GetKLVLogonInfo can be called by
        // name with reference arguments. No window is handled, and the call returns B, set by
        // property, rather than the last-used A.
        storeAB();
        KLVLogon logon;
        QVERIFY(logon.setProperty("ConnectionName", u"B"_s));
        QVERIFY(logon.setProperty("Language", 7));
        QCOMPARE(logon.property("Language").toInt(), 7);
        Args a;
        KLVLogon::Logon_Result rc = KLVLogon::logonAbort;
        QVERIFY(QMetaObject::invokeMethod(&logon, "GetKLVLogonInfo", Q_RETURN_ARG(KLVLogon::Logon_Result, rc),
                                          Q_ARG(QString, app()), Q_ARG(QString&, a.host), Q_ARG(int&, a.port),
                                          Q_ARG(QString&, a.mandant), Q_ARG(QString&, a.password)));
        QCOMPARE(rc, KLVLogon::logonOK);
        QCOMPARE(fields(a.host, a.port), u"host-b|7002"_s);
    }
};

int main(int argc, char** argv)
{
    // Settings are redirected first, so every store and component in the run uses the test's
    // folder.
    TestEnvironment::redirectSettings();
    QApplication app(argc, argv);
    LogonTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "logon_qtest.moc"
