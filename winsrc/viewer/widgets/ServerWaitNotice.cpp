#include "ServerWaitNotice.h"

#include "MainModul.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

ServerWaitNotice::ServerWaitNotice(QWidget* window, const QString& what, const QElapsedTimer& since)
    : QDialog(window), m_what(what), m_since(since)
{
    setObjectName(u"ServerWaitNotice"_s);
    setWindowTitle(u"KLVViewer"_s);
    setModal(false);
    m_text = new QLabel(this);
    m_text->setObjectName(u"WaitText"_s);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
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

void ServerWaitNotice::update()
{
    m_text->setText(MainModul::FormatMessage(
        1812,
        u"{1}: waiting for the server's answer since the break ({2} s). The break does not take it back: the "
        "server may have done it already, and only its answer tells."_s,
        m_what, m_since.elapsed() / 1000));
}
