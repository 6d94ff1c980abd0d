#include "QueryStatusBar.h"

#include "KLVMessage.h"
#include "MainModul.h"
#include "QueryContext.h"
#include "QueryRules.h"
#include "StatusPanel.h"

#include <QEvent>
#include <QTimer>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

QueryStatusBar::QueryStatusBar(QWidget* parent) : QStatusBar(parent)
{
    setObjectName(u"StatusBar"_s);
    setSizeGripEnabled(false);
    // Captioned with message numbers until the window is localised.
    const int captions[PanelCount] = {159, 160, 177, 161, 162, 163};
    for (int p = 1; p <= PanelCount; ++p) {
        const bool fitted = p <= 4;
        auto* panel = new StatusPanel(fitted, this);
        // The messages and the selection keep room for the start of their text.
        if (!fitted)
            panel->setLeastChars(MessageChars);
        panel->setObjectName(u"Panel"_s + QString::number(p));
        panel->setText(QString::number(captions[p - 1]));
        addWidget(panel, fitted ? 0 : 1);
        connect(panel, &StatusPanel::clicked, this, [this, p] {
            const QString text = panelText(p);
            if (text.isEmpty())
                return;
            if (p == 5)
                MainModul::ShowMessageBox(MainModul::GetMessageTextByNr(147) + u"\r\n\r\n"_s + text);
            else if (p == 6)
                Q_EMIT selectionClicked();
        });
        m_panels.append(panel);
    }
}

StatusPanel* QueryStatusBar::panel(int panel) const
{
    return panel >= 1 && panel <= m_panels.size() ? m_panels[panel - 1] : nullptr;
}

QString QueryStatusBar::panelText(int panel) const
{
    const StatusPanel* p = this->panel(panel);
    return p ? p->text() : QString();
}

void QueryStatusBar::setPanelText(int panel, const QString& text, const QString& detail)
{
    StatusPanel* p = this->panel(panel);
    if (!p)
        return;
    if (panel == 4) {
        m_count = text;
        m_countDetail = detail;
        if (m_silentSeconds > 0)
            return showSilence(m_silentSeconds);
    }
    if (p->text() == text && p->detail() == detail)
        return;
    const QSize before = p->sizeHint();
    p->setText(text, detail);
    // The status bar lays its widgets out anew only when its height changes: a panel that
    // needs another width has it laid out here.
    if (p->sizeHint() != before)
        reformat();
}

void QueryStatusBar::changeEvent(QEvent* event)
{
    QStatusBar::changeEvent(event);
    // The window's fonts reach the panels after the bar: they are laid out once all have them.
    if (event->type() == QEvent::FontChange)
        QTimer::singleShot(0, this, [this] { reformat(); });
}

void QueryStatusBar::showTableCount(int tables)
{
    m_tableCountHeld = false;
    setPanelText(1, QString::number(tables) + u' ' + MainModul::GetMessageTextByNr(125));
}

void QueryStatusBar::holdTableCount(bool held)
{
    m_tableCountHeld = held;
    if (held)
        setPanelText(1, QString());
}

void QueryStatusBar::showFieldCount(const QString& table, int fields)
{
    if (table.isEmpty() && fields == 0) {
        setPanelText(2, QString());
        return;
    }
    setPanelText(2, table + u": "_s + QString::number(fields) + u' ' + MainModul::GetMessageTextByNr(128));
}

void QueryStatusBar::appendMessage(const QSharedPointer<KLVMessage>& message)
{
    if (!message)
        return;
    const QString line = QueryRules::MessageLine(int(message->MsgType()), message->Text());
    if (line.isEmpty())
        return;
    const QString now = panelText(5);
    setPanelText(5, now.isEmpty() ? line : now + u"\r\n"_s + line);
}

void QueryStatusBar::countLists(QTreeWidget* tables, QTreeWidget* fields, const QueryContext* context)
{
    m_tables = tables;
    m_fields = fields;
    m_context = context;
    for (QAbstractItemModel* model : {tables->model(), fields->model()}) {
        const bool isTables = model == tables->model();
        const auto follow = [this, isTables] {
            if (!isTables)
                countFields();
            else if (!m_tableCountHeld)
                showTableCount(m_tables->topLevelItemCount());
        };
        connect(model, &QAbstractItemModel::rowsInserted, this, follow);
        connect(model, &QAbstractItemModel::rowsRemoved, this, follow);
        connect(model, &QAbstractItemModel::modelReset, this, follow);
    }
}

void QueryStatusBar::countFields()
{
    if (m_fields && m_context)
        showFieldCount(m_context->aktTableName, m_fields->topLevelItemCount());
}

void QueryStatusBar::clearRunPanels()
{
    setPanelText(5, QString());
    setPanelText(6, QString());
}

void QueryStatusBar::showSilence(int seconds)
{
    m_silentSeconds = seconds;
    StatusPanel* p = panel(4);
    QString text = m_count;
    if (seconds > 0) {
        const QString silence =
            MainModul::FormatMessage(1822, u"no answer from the server for {1} s"_s, QString::number(seconds));
        text = text.isEmpty() ? silence : text + u" - "_s + silence;
    }
    if (p->text() == text && p->detail() == m_countDetail)
        return;
    const QSize before = p->sizeHint();
    p->setText(text, m_countDetail);
    if (p->sizeHint() != before)
        reformat();
}

void QueryStatusBar::showBrokenOff()
{
    const QString count = m_count;
    const QString note = MainModul::GetMessageTextByNr(36);
    setPanelText(4, count.isEmpty() ? note : count + u" - "_s + note, MainModul::GetMessageTextByNr(35));
}
