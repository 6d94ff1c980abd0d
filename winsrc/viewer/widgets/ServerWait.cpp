#include "ServerWait.h"

#include "ChildWindowFrame.h"
#include "FormSupport.h"
#include "LayoutStore.h"
#include "MainModul.h"
#include "MemberCall.h"
#include "ServerWaitNotice.h"
#include "ServerWaitWatch.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QScopedValueRollback>
#include <QWidget>

#include <utility>

using namespace Qt::StringLiterals;

ServerWait::ServerWait(QWidget* window) : QObject(window), m_window(window)
{
    m_showTimer.setSingleShot(true);
    m_showTimer.setInterval(ShowHiddenAfterMs);
    connect(&m_showTimer, &QTimer::timeout, this, [this] { showHiddenWindow(); });
    m_changeTimer.setSingleShot(true);
    m_changeTimer.setInterval(ChangeWaitShownAfterMs);
    connect(&m_changeTimer, &QTimer::timeout, this, [this] { changeStillWaits(); });
    m_waitTimer.setSingleShot(true);
    // Not early: the notice says how many seconds have passed.
    m_waitTimer.setTimerType(Qt::PreciseTimer);
    m_waitTimer.setInterval(WaitShownAfterMs);
    connect(&m_waitTimer, &QTimer::timeout, this, [this] { showWaitNotice(); });
    // Looked at a few times a second, so that the seconds told are never a tick behind.
    m_silenceTick.setInterval(250);
    connect(&m_silenceTick, &QTimer::timeout, this, [this] { lookAtSilence(); });
}

ServerWait::~ServerWait()
{
    // Scopes that outlive their window no longer count as waits.
    s_busyWaits -= m_busy;
}

ServerWait::Scope::Scope(ServerWait* wait, int pointer) : m_wait(wait)
{
    if (!m_wait)
        return;
    m_level = ServerWaitWatch::scopeOpened();
    m_wait->begin(pointer);
}

ServerWait::Scope::~Scope()
{
    if (m_level >= 0)
        ServerWaitWatch::scopeClosed(m_level);
    if (m_wait)
        m_wait->end(this);
}

void ServerWait::Scope::changesServer(const QString& what)
{
    if (m_wait)
        m_wait->m_changes.append({this, what});
}

void ServerWait::Scope::onItsWaits()
{
    if (!m_wait)
        return;
    // The wait this scope's code begins is the one at the scope's level.
    const int level = m_level;
    m_wait->m_breakers.append({this, [level] { ServerWaitWatch::breakWaitAt(level); },
                               [level] { return ServerWaitWatch::connectionAt(level); }});
}

ServerWait* ServerWait::of(const QWidget* widget)
{
    for (; widget; widget = widget->parentWidget()) {
        if (auto* wait = widget->findChild<ServerWait*>(QString(), Qt::FindDirectChildrenOnly))
            return wait;
    }
    return nullptr;
}

void ServerWait::Scope::tellWait(const QString& what)
{
    if (!m_wait)
        return;
    m_wait->m_told.append({this, what});
    if (!m_wait->m_notice && !m_wait->m_waitTimer.isActive())
        m_wait->m_waitTimer.start();
}

void ServerWait::begin(int pointer)
{
    ++s_busyWaits;
    if (m_busy++ == 0) {
        m_window->setProperty(BusyProperty, true);
        m_brokenOff = false;
        m_reportBreak = false;
        m_pointer = pointer;
        m_waitingSince.start();
        m_quietSince.start();
        m_bytesSeen = -1;
        m_silenceTick.start();
        if (pointer != 0)
            FormSupport::setMousePointer(pointer);
        if (!m_window->isVisible())
            m_showTimer.start();
        Q_EMIT busyChanged(true);
    }
}

void ServerWait::end(const Scope* scope)
{
    m_breakers.removeIf([scope](const Breaker& b) { return b.scope == scope; });
    m_changes.removeIf([scope](const Change& c) { return c.scope == scope; });
    m_told.removeIf([scope](const Change& c) { return c.scope == scope; });
    --s_busyWaits;
    // A notice of a change broken off stays while the change waits; one of a wait the kit
    // tells, while a wait it tells goes on.
    if (m_notice && (m_busy == 1 || (m_notice->isBrokenOff() ? !awaitsChange(nullptr) : m_told.isEmpty())))
        closeNotice();
    if (m_told.isEmpty())
        m_waitTimer.stop();
    if (--m_busy > 0)
        return;
    m_window->setProperty(BusyProperty, false);
    m_showTimer.stop();
    m_changeTimer.stop();
    m_silenceTick.stop();
    endSilence();
    Q_EMIT busyChanged(false);
    if (m_pointer != 0)
        FormSupport::setMousePointer(0);
    // A wait may have found the connection gone, also where the library gave it up without a
    // word from the socket (a time-out, an answer out of step): the main window shows it.
    MemberCall::Invoke(App().MainForm, "CheckConnection");
    if (s_busyWaits == 0 && s_lossToTell)
        QTimer::singleShot(0, qApp, &ServerWait::tellPendingLoss);
    if (m_asking)
        return;
    if (m_closePending) {
        scheduleClose();
        return;
    }
    // What was to follow the wait does not follow one the user broke off.
    if (std::exchange(m_reportBreak, false))
        Q_EMIT brokenOff();
    else
        Q_EMIT idle();
}

void ServerWait::breakOff()
{
    if (m_busy == 0)
        return;
    markBrokenOff();
    m_brokenSince.start();
    // Broken off once: a second Break would only send a second break.
    if (m_notice)
        m_notice->setBreakEnabled(false);
    // A break-off may end a wait at once, and its scope with it: the list is taken first.
    const QList<Breaker> breakers = m_breakers;
    for (const Breaker& b : breakers)
        b.breakIt();
    // A change goes on until the server answers: once it still waits after a moment (a
    // server that answers the break at once is not worth a word), the window says so.
    if (m_busy > 0 && awaitsChange(nullptr))
        m_changeTimer.start();
}

void ServerWait::changeStillWaits()
{
    QString what;
    if (m_busy == 0 || m_asking || !awaitsChange(&what))
        return;
    if (m_closePending)
        askCloseDuringChange(what);
    else
        showChangeWait();
}

bool ServerWait::awaitsChange(QString* what) const
{
    if (m_busy == 0)
        return false;
    for (const Breaker& b : m_breakers) {
        KLVSockComm* connection = b.connection ? b.connection() : nullptr;
        KLVSockComm::AwaitedAnswer awaited;
        if (!connection || !connection->awaitsAnswerAfterBreak(&awaited))
            continue;
        if (what) {
            // The window's name of the change, else the command the library waits on.
            *what = !m_changes.isEmpty()
                        ? m_changes.last().what
                        : MainModul::FormatMessage(1815, u"The request \"{1}\" to the server"_s, awaited.command);
        }
        return true;
    }
    return false;
}

void ServerWait::showChangeWait()
{
    QString what;
    if (m_busy == 0 || !awaitsChange(&what))
        return;
    if (!m_notice)
        m_notice = new ServerWaitNotice(m_window, what, m_brokenSince, true);
    else if (m_notice->isBrokenOff())
        return m_notice->show();
    else
        m_notice->showBrokenOff(what, m_brokenSince);
    // It goes when the answer came, also where the window's wait goes on.
    for (const Breaker& b : std::as_const(m_breakers)) {
        if (KLVSockComm* connection = b.connection ? b.connection() : nullptr)
            connect(connection, &KLVSockComm::answerAwaitedAfterBreak, m_notice, [notice = m_notice](bool awaiting) {
                if (!awaiting && notice) {
                    notice->hide();
                    notice->deleteLater();
                }
            });
    }
    m_notice->show();
}

void ServerWait::showWaitNotice()
{
    if (m_busy == 0 || m_told.isEmpty() || m_notice || m_closePending || m_asking)
        return;
    m_notice = new ServerWaitNotice(m_window, m_told.last().what, m_waitingSince, false);
    connect(m_notice, &ServerWaitNotice::breakClicked, this, &ServerWait::breakOff);
    if (m_brokenOff)
        m_notice->setBreakEnabled(false);
    m_notice->show();
}

void ServerWait::closeNotice()
{
    if (!m_notice)
        return;
    m_notice->hide();
    m_notice->deleteLater();
    m_notice = nullptr;
}

void ServerWait::lookAtSilence()
{
    // What came on the connections of the waits: a wait is silent while one of them waits on
    // the server and nothing comes. A window that works on what came is not waiting.
    const ServerWaitWatch* watch = ServerWaitWatch::Instance();
    qint64 bytes = 0;
    bool waiting = false;
    for (const Breaker& b : std::as_const(m_breakers)) {
        const KLVSockComm* connection = b.connection ? b.connection() : nullptr;
        if (!connection)
            continue;
        bytes += connection->bytesReceived();
        waiting = waiting || (watch && watch->waitsOn(connection));
    }
    if (!waiting || bytes != m_bytesSeen) {
        m_bytesSeen = bytes;
        m_quietSince.start();
    }
    const qint64 quiet = m_quietSince.elapsed();
    const int seconds = quiet >= SilenceShownAfterMs ? int(quiet / 1000) : 0;
    if (seconds != m_silentSeconds) {
        m_silentSeconds = seconds;
        Q_EMIT serverSilent(seconds);
    }
}

void ServerWait::endSilence()
{
    if (std::exchange(m_silentSeconds, 0) != 0)
        Q_EMIT serverSilent(0);
}

void ServerWait::markBrokenOff()
{
    if (m_busy == 0)
        return;
    m_brokenOff = true;
    m_reportBreak = !m_closePending;
}

bool ServerWait::mayClose(QCloseEvent* event)
{
    if (m_busy == 0) {
        m_closePending = false;
        m_closeScheduled = false;
        m_window->setProperty(ClosePendingProperty, false);
        return true;
    }
    event->ignore();
    // Asked already, or closing once the wait ends (a window its user closed anyway is
    // hidden meanwhile).
    if (m_asking || m_closePending)
        return false;
    m_closePending = true;
    m_window->setProperty(ClosePendingProperty, true);
    // A read ends at once, and the window closes with it. A change goes on until the server
    // answers: the user learns what is not known yet and decides, at once where the window
    // shows that wait already.
    QString what;
    if (m_notice && m_notice->isVisible() && awaitsChange(&what))
        askCloseDuringChange(what);
    else
        breakOff();
    return false;
}

void ServerWait::askCloseDuringChange(const QString& what)
{
    QMessageBox::StandardButton answer = QMessageBox::No;
    {
        // The wait may end while the user is asked: the answer decides what follows.
        const QScopedValueRollback asking(m_asking, true);
        answer = MainModul::ShowMessageBox(
            MainModul::FormatMessage(1813,
                                     u"{1} still waits for the server's answer: whether the server did it is not known "
                                     "yet, and it may have (the record may have been saved). Close anyway?"_s,
                                     what),
            QMessageBox::Yes | QMessageBox::No);
    }
    if (answer != QMessageBox::Yes) {
        // The window stays; the wait goes on, shown, and its break is told when it ends.
        m_closePending = false;
        m_window->setProperty(ClosePendingProperty, false);
        if (m_busy > 0) {
            m_reportBreak = true;
            showChangeWait();
        } else {
            // It ended while the user was asked.
            Q_EMIT brokenOff();
        }
        return;
    }
    if (m_busy == 0) {
        scheduleClose();
        return;
    }
    // The window goes from the screen now; it closes once the wait has ended, and what the
    // answer says is not told to a window its user closed.
    if (m_notice)
        m_notice->hide();
    LayoutStore::WindowOf(m_window)->hide();
    Q_EMIT closedAnyway();
}

void ServerWait::tellConnectionLost()
{
    if (!MainModul::ConnectionLost() || MainModul::ConnectionLossTold())
        return;
    // Not in the middle of a wait, whose window may tell it itself once the wait has ended;
    // and never from within the library's own signal that found the loss.
    const bool posted = s_lossToTell;
    s_lossToTell = true;
    s_lossOf = App().MainSession;
    if (s_busyWaits == 0 && !posted)
        QTimer::singleShot(0, qApp, &ServerWait::tellPendingLoss);
}

void ServerWait::tellPendingLoss()
{
    if (!s_lossToTell || s_busyWaits > 0)
        return;
    s_lossToTell = false;
    // A program its user is closing has nothing more to say of its connection.
    if (App().MainForm && App().MainForm->property(ClosePendingProperty).toBool())
        return;
    const QSharedPointer<KLV> lost = s_lossOf.toStrongRef();
    if (!lost || lost != App().MainSession.toStrongRef() || !MainModul::ConnectionLost() ||
        MainModul::ConnectionLossTold())
        return;
    MainModul::ShowMessageBox(MainModul::ConnectionLostText());
}

QString ServerWait::outcomeUnknownText(const QString& what)
{
    const QString text = MainModul::FormatMessage(
        1814,
        u"The server did not answer {1} after the break, and the connection was given up: whether the server did it "
        "is not known (the record may have been saved). Look before doing it again."_s,
        what);
    return MainModul::ConnectionLost() ? text + u"\r\n"_s + MainModul::ConnectionLostText() : text;
}

void ServerWait::closeWindow()
{
    m_closePending = true;
    m_window->setProperty(ClosePendingProperty, true);
    if (m_busy == 0)
        scheduleClose();
}

void ServerWait::scheduleClose()
{
    if (m_closeScheduled)
        return;
    m_closeScheduled = true;
    QTimer::singleShot(0, m_window, [this] {
        m_closeScheduled = false;
        // A window that stays (it asked its user, who said no) takes new actions again.
        if (!LayoutStore::WindowOf(m_window)->close()) {
            m_closePending = false;
            m_window->setProperty(ClosePendingProperty, false);
        }
    });
}

void ServerWait::showHiddenWindow()
{
    if (m_busy == 0 || m_closePending || m_window->isVisible())
        return;
    if (ChildWindowFrame* frame = ChildWindowFrame::of(m_window))
        frame->show();
    else
        m_window->show();
}
