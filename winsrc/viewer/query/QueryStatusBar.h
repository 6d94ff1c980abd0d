#pragma once

#include <QList>
#include <QSharedPointer>
#include <QStatusBar>

class KLVMessage;
class QTreeWidget;
class QueryContext;
class StatusPanel;

// The query window's status bar "StatusBar" with its six panels "Panel1" to "Panel6": tables,
// fields, saved query and record count take the room their texts need; the server messages
// and the selection string share the rest, cut with an ellipsis, each at least MessageChars
// characters wide. A click on the messages shows
// them whole; a click on the selection string is reported (selectionClicked) for the window to
// show it.
class QueryStatusBar : public QStatusBar
{
    Q_OBJECT

public:
    static constexpr int PanelCount = 6;
    // Least width of the messages and selection panels, in characters.
    static constexpr int MessageChars = 4;

    explicit QueryStatusBar(QWidget* parent = nullptr);

    // Panels count from 1; texts are whole, whatever a panel shows of them.
    QString panelText(int panel) const;
    // detail: a longer account of the text, for the panel's tool tip.
    void setPanelText(int panel, const QString& text, const QString& detail = QString());
    StatusPanel* panel(int panel) const;

    // Panel 1: the tables listed; panel 2: the fields of the table shown (empty without
    // either).
    void showTableCount(int tables);
    // While the table list is read no count is shown (the list is not there yet); held, panel
    // 1 is empty and the list's rows are not counted until the next showTableCount.
    void holdTableCount(bool held);
    void showFieldCount(const QString& table, int fields);
    // Panels 1 and 2 follow the rows of the window's table and field lists from now on;
    // countFields: panel 2 anew, after the window's table changed.
    void countLists(QTreeWidget* tables, QTreeWidget* fields, const QueryContext* context);
    void countFields();
    // Panels 5 and 6 emptied: the messages and the selection of the last run.
    void clearRunPanels();
    // The wait for the server was broken off: said in short beside the record count, and in
    // full in the panel's tool tip.
    void showBrokenOff();
    // The server has sent nothing for seconds during the window's wait: said beside the
    // record count while it lasts; 0 takes it back.
    void showSilence(int seconds);
    // Panel 5 collects the status and error messages of the window's query, one a line.
    void appendMessage(const QSharedPointer<KLVMessage>& message);

Q_SIGNALS:
    void selectionClicked();

protected:
    void changeEvent(QEvent* event) override;

private:
    QList<StatusPanel*> m_panels;
    // Panel 4 as the window set it, without the word on a silent server.
    QString m_count;
    QString m_countDetail;
    int m_silentSeconds = 0;
    bool m_tableCountHeld = false;
    QTreeWidget* m_tables = nullptr;
    QTreeWidget* m_fields = nullptr;
    const QueryContext* m_context = nullptr;
};
