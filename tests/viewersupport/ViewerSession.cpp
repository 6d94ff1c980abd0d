/*
 * Helpers that prepare the program's English texts, stored connections and settings, read the
 * lines KlvServer received and script its answers. The fixtures are built on these helpers: Viewer
 * logs the main window on, QueryWindowTest adds the server and a folder, and SessionTest keeps a
 * library session. The scripts of slowFirst and stallFirst share an atomic flag with the test,
 * which the first matching line sets. SessionTest's start and stop run under OwnWaits, so their
 * server waits count as the test's own.
 */
#include "ViewerSession.h"

#include "ConnectionStore.h"
#include "DialogDriver.h"
#include "KLV.h"
#include "KLVSockComm.h"
#include "KLVViewerWindow.h"
#include "KlvScriptReply.h"
#include "MainModul.h"
#include "QueryForm.h"
#include "SettingsStore.h"
#include "UnguardedWaits.h"
#include "ViewerConfig.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace ViewerTest {

void loadTexts()
{
    App().UILanguage = u"en"_s;
    App().UILangId = 9;
    MainModul::SetMessageDirectory(QCoreApplication::applicationDirPath());
    MainModul::LoadMessageFile();
    MainModul::InitAppGlobals();
}

bool loadEnglishTexts()
{
    // When the file cannot be read, the program-wide texts are not rebuilt.
    if (!App().MessageTexts.LoadFile(QCoreApplication::applicationDirPath() + u"/msg_en.txt"_s))
        return false;
    MainModul::InitAppGlobals();
    return true;
}

void storeConnection(const QString& name, const QString& host, int port, const QString& mandant, const QString& user)
{
    klvutils::ConnectionStore store(App().RegAppName);
    // The logon user is stored as used only when user is not empty.
    store.write(name, host, port, mandant, !user.isEmpty(), user);
}

void clearSettings()
{
    QFile::remove(SettingsStore::FileName(App().RegAppName));
}

QStringList linesStartingWith(const KlvServer& server, const QString& prefix)
{
    QStringList found;
    for (const QString& line : server.receivedLines()) {
        if (line.startsWith(prefix))
            found.append(line);
    }
    return found;
}

bool waitForLine(const KlvServer& server, const QString& line, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // The line is checked before the clock, so a line already received passes even with a timeout
    // of 0. qWait keeps events running between the 10 ms polls.
    while (!server.receivedLines().contains(line)) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QTest::qWait(10);
    }
    return true;
}

QStringList queries(const KlvServer& server)
{
    return linesStartingWith(server, u"EXQ|"_s);
}

std::shared_ptr<std::atomic_bool> slowFirst(KlvServer& server, const QString& prefix, int ms)
{
    auto arrived = std::make_shared<std::atomic_bool>(false);
    server.setScript([prefix, arrived, ms](int, const QString& line, bool greeting, KlvScriptReply& reply) {
        // exchange both marks the arrival and lets only the first match through: it returns false
        // once, then true for every later match.
        if (greeting || !line.startsWith(prefix) || arrived->exchange(true))
            return false;
        reply.delay(ms);
        reply.defaultAnswer();
        return true;
    });
    return arrived;
}

std::shared_ptr<std::atomic_bool> holdFirst(KlvServer& server, const QString& prefix)
{
    // 60000 ms is one minute.
    return slowFirst(server, prefix, 60000);
}

std::shared_ptr<std::atomic_bool> stallFirst(KlvServer& server, const QString& prefix, int lateMs)
{
    auto arrived = std::make_shared<std::atomic_bool>(false);
    server.setScript([prefix, arrived, lateMs](int, const QString& line, bool greeting, KlvScriptReply& reply) {
        if (greeting)
            return false;
        // A BRQ is taken only once the held line has arrived; with the default lateMs of -1 it is
        // swallowed without an answer.
        if (line.startsWith(u"BRQ|"_s) && arrived->load()) {
            // Taken by the script: what the held command would have answered is dropped.
            if (lateMs >= 0) {
                reply.delay(lateMs);
                reply.defaultAnswer();
            }
            return true;
        }
        if (!line.startsWith(prefix) || arrived->exchange(true))
            return false;
        // No answer is queued for the held line, only a 600000 ms delay.
        reply.delay(600000);
        return true;
    });
    return arrived;
}

void setBreakDrainTimeout(int ms)
{
    // Without a live main session nothing is set.
    if (const QSharedPointer<KLV> session = App().MainSession.toStrongRef())
        session->Connection()->setBreakDrainTimeout(ms);
}

QString statusPanel(const KLVViewerWindow& window, int n)
{
    // Panels are found by object name, so n = 2 looks for Panel2.
    const auto* label = window.statusBar()->findChild<QLabel*>(u"Panel"_s + QString::number(n));
    return label ? label->text() : u"<no panel>"_s;
}

QString configFile(const QString& dir)
{
    // The 100 is the Mandant that logOn stores for the Demo connection.
    return dir + u"/100/ViewerConfig.ini"_s;
}

// ---- The main window ---------------------------------------------------------------------

Viewer::Viewer() = default;
Viewer::~Viewer() = default;

bool Viewer::logOn(quint16 port, const QString& dir, bool firstRun)
{
    if (firstRun)
        clearSettings();
    storeConnection(u"Demo"_s, u"127.0.0.1"_s, port, u"100"_s, u"admin"_s);
    ViewerConfig::setBool(ViewerConfig::Key::QuerySaveIndiv, true);
    ViewerConfig::setBool(ViewerConfig::Key::QuerySaveInMand, false);
    ViewerConfig::setBool(ViewerConfig::Key::QuerySaveByUser, false);
    ViewerConfig::set(ViewerConfig::Key::QuerySaveDirIndiv, dir);
    ViewerConfig::setBool(ViewerConfig::Key::QueryAutoSave, false);
    window = std::make_unique<KLVViewerWindow>();
    QString name = u"Demo"_s;
    if (!window->StartUp(name, u"admin"_s, u"secret"_s, QString()))
        return false;
    window->show();
    // A logon counts only when the first query window exists.
    return form() != nullptr;
}

QueryForm* Viewer::form(int index) const
{
    const QList<QMdiSubWindow*> subs = window ? window->mdiArea()->subWindowList() : QList<QMdiSubWindow*>();
    // Without a window the list is empty, so any index gives nullptr.
    return index < subs.size() ? qobject_cast<QueryForm*>(subs[index]->widget()) : nullptr;
}

void Viewer::reset()
{
    if (window)
        window->close();
    window.reset();
}

bool QueryWindowTest::startServer()
{
    if (!server.start())
        return false;
    loadTexts();
    return true;
}

bool QueryWindowTest::logOn(const QString& folder, bool firstRun)
{
    // Only a null folder falls back to dir; an empty but non-null one is passed on as it is.
    form = viewer.logOn(server.port(), folder.isNull() ? dir.path() : folder, firstRun) ? viewer.form() : nullptr;
    return form != nullptr;
}

bool QueryWindowTest::logOnAgain()
{
    return logOn(QString(), false);
}

bool QueryWindowTest::closeViewer()
{
    // Pending dialog acts are finished while the main window still exists, and their result is
    // returned after the reset.
    const bool allShown = DialogDriver::finishPendingActs();
    viewer.reset();
    form = nullptr;
    return allShown;
}

// ---- A library session -------------------------------------------------------------------

void SessionTest::startSession()
{
    const OwnWaits own;
    QVERIFY(loadEnglishTexts());
    server = std::make_unique<KlvServer>();
    QVERIFY2(server->start(), qPrintable(server->errorString()));
    session = QSharedPointer<KLV>::create();
    QVERIFY2(session->BeginSession(u"127.0.0.1"_s, server->port(), u"100"_s, u"secret"_s),
             qPrintable(session->GetLastError()));
}

void SessionTest::recordBoxes()
{
    recorded = std::make_unique<MessageBoxes>();
}

void SessionTest::stopSession()
{
    const OwnWaits own;
    // The recorder goes first and puts back the handler it replaced; the session ends before the
    // server it is logged on to.
    recorded.reset();
    session.reset();
    server.reset();
}

} // namespace ViewerTest
