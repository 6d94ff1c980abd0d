#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

class QLabel;
class QPushButton;

// What a window waits for, beside it (not modal, so the user may go on or close the window),
// until the wait ends. Two kinds: a wait its window shows nowhere else (the wait, the seconds it
// has lasted, and Break, also Esc), and a change of the server the user broke off, which goes
// on for the server's answer (the change, the seconds since the break, and that the server may
// have made it already). A wait of the first kind that is broken off and goes on becomes one of
// the second.
class ServerWaitNotice : public QDialog
{
    Q_OBJECT

public:
    // since: started when the wait began, or at the break (brokenOff).
    ServerWaitNotice(QWidget* window, const QString& what, const QElapsedTimer& since, bool brokenOff);

    QString text() const;
    bool isBrokenOff() const { return m_brokenOff; }
    // The change was broken off and waits for the server's answer; since: started at the break.
    void showBrokenOff(const QString& what, const QElapsedTimer& since);
    void setBreakEnabled(bool enabled);

Q_SIGNALS:
    // Break, or Esc, on a wait not broken off yet.
    void breakClicked();

protected:
    void reject() override;

private:
    void update();

    QString m_what;
    QLabel* m_text;
    QPushButton* m_break;
    QElapsedTimer m_since;
    QTimer m_tick;
    bool m_brokenOff;
};
