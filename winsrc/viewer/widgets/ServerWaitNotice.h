#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

class QLabel;

// What a window waits for after the user broke off a change of the server: the change, the
// seconds since the break, and that the server may have made it already. It shows beside its
// window (not modal, so the user may go on or close the window) and goes when the wait ends.
class ServerWaitNotice : public QDialog
{
    Q_OBJECT

public:
    // since: started at the break.
    ServerWaitNotice(QWidget* window, const QString& what, const QElapsedTimer& since);

    QString text() const;

private:
    void update();

    QString m_what;
    QLabel* m_text;
    QElapsedTimer m_since;
    QTimer m_tick;
};
