#pragma once

#include "KLV.h"
#include "KLVError.h"
#include "KLVSockComm.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QTimer>
#include <QWeakPointer>

#include <functional>

class QCloseEvent;
class QWidget;
class ServerWaitNotice;

// A window that waits for the server. The library's waits keep the window's message loop
// running, so while one of the window's actions waits the user can go on working: the window
// is busy then (it refuses, or defers, what would run into the request), and every wait can
// be broken off by the user: Esc and the window's Stop or Break button (breakOff), and
// closing the window, which breaks the wait off and closes the window once the wait has
// ended. A read ends at once when it is broken off, so the window closes at once. A request
// that changes the server (a save, a delete, the release of a lock) goes on after its break,
// since only the server's answer tells what the server did: while the library says so the
// window shows that wait (what it waits for, time passing), and closing the window then asks,
// saying that the server may have done it, and hides the window at once when the user closes
// anyway.
// A wait that goes on while the window is not shown (a window filled before it shows)
// shows it after a moment, so that there is always a window to break it off in.
// When the last wait ends the main window looks whether the connection is still there; a
// connection lost is told once, in a message that says how to log on again, as soon as no
// window waits (tellConnectionLost).
//
// What a break-off breaks is what the waits named: each Scope names the objects it waits on
// (queries, editors, sessions: anything with Break()).
//
// Every wait on the server runs in a scope of its window (ServerWaitWatch finds one that does
// not and guards it in the window it most likely belongs to). A window without a place of its
// own to show its wait in has the kit show it (Scope::tellWait): once the wait lasts, a notice
// beside the window says what it waits for and since when, with Break. While the server has
// sent nothing for a while during a wait, the window hears of it each second (serverSilent).
class ServerWait : public QObject
{
    Q_OBJECT

public:
    // How long a wait may run before a hidden window shows.
    static constexpr int ShowHiddenAfterMs = 400;
    // How long a change broken off may wait for the server's answer before the window shows
    // that wait (or, closing, asks).
    static constexpr int ChangeWaitShownAfterMs = 400;
    // How long a wait the kit tells (Scope::tellWait) runs before its notice shows.
    static constexpr int WaitShownAfterMs = 1000;
    // How long the server may send nothing during a wait before the window hears of it.
    static constexpr int SilenceShownAfterMs = 2000;
    // The window's property that tells others (the main window) that it closes once its wait
    // has ended.
    static constexpr const char* ClosePendingProperty = "ClosePending";
    // The window's property that is true while it waits (a window shown during its wait is
    // not filled yet).
    static constexpr const char* BusyProperty = "Busy";

    explicit ServerWait(QWidget* window);
    ~ServerWait() override;

    // The wait of the window widget stands in: of the nearest of it and its parents that has
    // one; null when none has.
    static ServerWait* of(const QWidget* widget);

    // The window is busy while a scope lives; the first one sets the main window's pointer
    // (11 hourglass, 13 arrow with hourglass, 0 leaves it) and the last one puts it back.
    class Scope
    {
    public:
        explicit Scope(ServerWait* wait, int pointer = 11);
        template <class... T>
        Scope(ServerWait* wait, int pointer, const QSharedPointer<T>&... objects) : Scope(wait, pointer)
        {
            (on(objects), ...);
        }
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

        // The scope waits on object (too): a break-off breaks it.
        template <class T>
        void on(const QSharedPointer<T>& object)
        {
            if (m_wait && object)
                m_wait->m_breakers.append({this,
                                           [weak = object.toWeakRef()] {
                                               if (const QSharedPointer<T> o = weak.toStrongRef())
                                                   o->Break();
                                           },
                                           [weak = object.toWeakRef()] { return connectionOf(weak.toStrongRef()); }});
        }

        // The scope's wait changes the server (a save, a delete, the release of a lock): what
        // names the change for the user ("the save of the record") where the kit tells its
        // wait after a break; without it the kit names the command the library waits on.
        void changesServer(const QString& what);
        // The window shows nothing of this wait itself: the kit shows it once it lasts, named
        // what ("The session settings"), with the seconds it has lasted and Break.
        void tellWait(const QString& what);
        // A break-off breaks whatever the scope's own wait waits on, as the library names it
        // (the connection being made, the request of a session): for a wait on an object the
        // window does not hold yet (a session being copied).
        void onItsWaits();

    private:
        template <class T>
        static KLVSockComm* connectionOf(const QSharedPointer<T>& object)
        {
            if constexpr (requires { object->Connection(); })
                return object ? object->Connection() : nullptr;
            else if constexpr (requires { object->Session(); }) {
                const QSharedPointer<KLV> session = object ? object->Session() : nullptr;
                return session ? session->Connection() : nullptr;
            } else
                return nullptr;
        }

        QPointer<ServerWait> m_wait;
        // Where the watch counted this scope.
        int m_level = -1;
    };

    // The library's code of a request that was broken off.
    static constexpr int BrokenOffError = 32;
    // True when object's last request was broken off: its refusal is no news to the user,
    // who broke it off, and the window tells that once the wait has ended.
    template <class T>
    static bool wasBrokenOff(const QSharedPointer<T>& object)
    {
        const QSharedPointer<KLVError> error = object ? object->GetLastKLVError() : nullptr;
        return error && error->ApiErrorCode() == BrokenOffError;
    }

    // The library's code of a change broken off whose answer did not come before the
    // connection was given up: whether the server made it is not known.
    static constexpr int OutcomeUnknownError = 33;
    template <class T>
    static bool outcomeUnknown(const QSharedPointer<T>& object)
    {
        const QSharedPointer<KLVError> error = object ? object->GetLastKLVError() : nullptr;
        return error && error->ApiErrorCode() == OutcomeUnknownError;
    }

    bool isBusy() const { return m_busy > 0; }
    // The program's connection is lost (the library gave it up, or the server went): the user
    // is told once, in a message that says how to log on again, as soon as no window waits. A
    // window's own message that said so already (MainModul::ServerErrorText) counts.
    static void tellConnectionLost();
    // What a window says of a change whose outcome is unknown (outcomeUnknown): that the
    // server may have made it, and, the connection being given up then, how to log on again.
    static QString outcomeUnknownText(const QString& what);
    bool isClosePending() const { return m_closePending; }
    // True once the user broke the present wait off (Esc, Stop, a close), until the next wait
    // begins after an idle window.
    bool wasBrokenOff() const { return m_brokenOff; }

    // The user breaks the wait off: every object the open scopes wait on is broken off.
    // Nothing happens while the window does not wait.
    void breakOff();
    // The user broke the wait off in a way of the window's own (it broke its requests off
    // itself): it counts and is told as a break-off.
    void markBrokenOff();
    // For the window's closeEvent: true when the window may close now; else the event is
    // ignored, the wait broken off, and the window closes once the wait has ended.
    bool mayClose(QCloseEvent* event);
    // The window closes itself (its OK button, a fill that failed): now, or once the wait
    // has ended.
    void closeWindow();

Q_SIGNALS:
    // The last scope ended, and neither a close is pending nor did the user break it off.
    void idle();
    // The last scope of a wait the user broke off ended, with the window still there.
    void brokenOff();
    // The user closed the window anyway while a change of the server waits for its answer:
    // it is hidden now and closes once the wait has ended.
    void closedAnyway();
    // The window began to wait (true), or its last scope ended (false).
    void busyChanged(bool busy);
    // The server has sent nothing for seconds while the window waits for it: told each second
    // from SilenceShownAfterMs on, and with 0 once a line comes or the wait ends.
    void serverSilent(int seconds);

private:
    struct Breaker
    {
        const Scope* scope;
        std::function<void()> breakIt;
        std::function<KLVSockComm*()> connection;
    };
    struct Change
    {
        const Scope* scope;
        QString what;
    };

    void begin(int pointer);
    void end(const Scope* scope);
    void scheduleClose();
    void showHiddenWindow();
    // True while a request of the waits, broken off, still waits for the server's answer (a
    // change of the server, as the library tells); what names it.
    bool awaitsChange(QString* what) const;
    void changeStillWaits();
    void askCloseDuringChange(const QString& what);
    void showChangeWait();
    void showWaitNotice();
    void closeNotice();
    void lookAtSilence();
    void endSilence();
    static void tellPendingLoss();

    static inline int s_busyWaits = 0;
    static inline bool s_lossToTell = false;
    // The session whose loss is to be told: a session logged on since has lost nothing.
    static inline QWeakPointer<KLV> s_lossOf;

    QWidget* m_window;
    QList<Breaker> m_breakers;
    QList<Change> m_changes;
    // The waits the kit shows, by what they are named.
    QList<Change> m_told;
    QPointer<ServerWaitNotice> m_notice;
    QTimer m_showTimer;
    QTimer m_changeTimer;
    QTimer m_waitTimer;
    QTimer m_silenceTick;
    QElapsedTimer m_brokenSince;
    QElapsedTimer m_waitingSince;
    // Since when the server has sent nothing during a wait, and what had come by then.
    QElapsedTimer m_quietSince;
    qint64 m_bytesSeen = -1;
    int m_silentSeconds = 0;
    int m_busy = 0;
    int m_pointer = 0;
    bool m_closePending = false;
    bool m_closeScheduled = false;
    bool m_brokenOff = false;
    bool m_reportBreak = false;
    bool m_asking = false;
};
