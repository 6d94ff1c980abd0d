#include "ServerWaitNotice.h"

#include "MainModul.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

ServerWaitNotice::ServerWaitNotice(QWidget* window, const QString& what, const QElapsedTimer& since, bool brokenOff)
    : QDialog(window), m_what(what), m_since(since), m_brokenOff(brokenOff)
{
    setObjectName(u"ServerWaitNotice"_s);
    setWindowTitle(u"KLVViewer"_s);
    setModal(false);
    m_text = new QLabel(this);
    m_text->setObjectName(u"WaitText"_s);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    // Wide enough that the wait reads in a few lines.
    m_text->setMinimumWidth(m_text->fontMetrics().averageCharWidth() * 48);
    m_break = new QPushButton(MainModul::GetMessageTextByNr(1452), this);
    m_break->setObjectName(u"BreakButton"_s);
    m_break->setVisible(!brokenOff);
    connect(m_break, &QPushButton::clicked, this, [this] {
        if (!m_brokenOff)
            Q_EMIT breakClicked();
    });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_break);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text, 1);
    layout->addLayout(buttons);
    // Looked at a few times a second, so that the seconds shown are never a tick behind.
    m_tick.setInterval(250);
    connect(&m_tick, &QTimer::timeout, this, [this] { update(); });
    m_tick.start();
    update();
}

QString ServerWaitNotice::text() const
{
    return m_text->text();
}

void ServerWaitNotice::showBrokenOff(const QString& what, const QElapsedTimer& since)
{
    m_brokenOff = true;
    m_what = what;
    m_since = since;
    m_break->hide();
    update();
}

void ServerWaitNotice::setBreakEnabled(bool enabled)
{
    m_break->setEnabled(enabled);
}

void ServerWaitNotice::reject()
{
    // Esc breaks the wait off as Break does; a change broken off already cannot be taken back,
    // and Esc only puts its notice away.
    if (!m_brokenOff) {
        if (m_break->isEnabled())
            Q_EMIT breakClicked();
        return;
    }
    QDialog::reject();
}

void ServerWaitNotice::update()
{
    const qint64 seconds = m_since.elapsed() / 1000;
    if (m_brokenOff) {
        m_text->setText(MainModul::FormatMessage(
            1812,
            u"{1}: waiting for the server's answer since the break ({2} s). The break does not take it back: the "
            "server may have done it already, and only its answer tells."_s,
            m_what, seconds));
    } else {
        m_text->setText(
            MainModul::FormatMessage(1817, u"{1}: waiting for the server's answer ({2} s)."_s, m_what, seconds));
    }
}
