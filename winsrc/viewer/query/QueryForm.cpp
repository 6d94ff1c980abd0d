/*
 * Runs one query window. It builds its panes through QueryLayout, owns the QueryContext they
 * share, and turns their signals into its own methods. Most entry points first check refused(), so
 * that no second server request starts while a run, a catalogue wait or a pending close is under
 * way. They then open a ServerWait::Scope, so the Break button can end the wait. Choosing a table
 * runs mayLeaveQuery, then showTable, then the field list, key list and storage kinds, and finally
 * the main window's saved-query loading. The main window is called by member name through
 * MemberCall. After each step that may wait on the server, a QPointer guard checks that the window
 * still exists before it is touched again.
 */
#include "QueryForm.h"

#include "ChildWindowFrame.h"
#include "ConditionsPanel.h"
#include "FieldListPane.h"
#include "FormSupport.h"
#include "KLV.h"
#include "KLVMessage.h"
#include "KLVMessageCollector.h"
#include "KLVQuery.h"
#include "KLVSelection.h"
#include "MainModul.h"
#include "MemberCall.h"
#include "PaneSplitter.h"
#include "QueryExportHandoff.h"
#include "QueryKeys.h"
#include "QueryLayout.h"
#include "QueryPaneSizes.h"
#include "QueryRules.h"
#include "QueryRun.h"
#include "QueryStatusBar.h"
#include "QueryStringForm.h"
#include "QueryTag.h"
#include "ResultDragData.h"
#include "ResultListView.h"
#include "ResultPane.h"
#include "SchluesselSchaetzenForm.h"
#include "ServerWait.h"
#include "TableListPane.h"
#include "Twips.h"
#include "ViewerConfig.h"

#include <QCloseEvent>
#include <QPushButton>
#include <QSplitter>

using namespace Qt::StringLiterals;
using namespace MainModul;

namespace {

QueryForm::KeyInfoHandler& keyInfoHandler()
{
    // One handler, shared by every query window, stays empty until SetKeyInfoHandler is called;
    // while empty, key info does nothing.
    static QueryForm::KeyInfoHandler handler;
    return handler;
}

QString section()
{
    return QString::fromUtf16(QueryForm::SettingsSection);
}

} // namespace

void QueryForm::SetKeyInfoHandler(KeyInfoHandler handler)
{
    keyInfoHandler() = std::move(handler);
}

QueryForm::QueryForm(QWidget* parent) : QWidget(parent)
{
    setObjectName(u"QueryForm"_s);
    setWindowTitle(u"1450"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    m_frame = new ChildWindowFrame(this, section());
    m_wait = new ServerWait(this);
    // QueryRun keeps pointers to the context and the wait, so it can be made before the context's
    // queries exist.
    m_run = std::make_unique<QueryRun>(this, &m_context, m_wait);

    // The window's two queries; the auxiliary one collects its errors for the messages.
    if (const QSharedPointer<KLV> tav = QueryContext::session()) {
        m_context.query = tav->CreateQuery();
        m_context.tmpQuery = tav->CreateQuery();
    }
    // The collector is made in every case, so tmpCollector is never null.
    m_context.tmpCollector = QSharedPointer<KLVMessageCollector>::create();
    if (m_context.query) {
        m_context.query->setEnableQueryMetaData(true);
        connect(m_context.query.data(), &KLVQuery::MessageReceived, this,
                [this](QSharedPointer<KLVMessage>& message) { m_statusBar->appendMessage(message); });
    }
    if (m_context.tmpQuery) {
        m_context.tmpQuery->setEnableQueryMetaData(true);
        m_context.tmpQuery->setErrorMessageCollector(m_context.tmpCollector);
    }

    const QueryLayout panes = QueryLayout::build(this, &m_context, Margin);
    m_tables = panes.tables;
    m_fields = panes.fields;
    m_results = panes.results;
    m_conditions = panes.conditions;
    m_statusBar = panes.statusBar;
    m_tabFldSplit = panes.tabFldSplit;
    m_datenSplit = panes.datenSplit;
    // The window says so beside the count of what it read, and there too that the server has
    // not answered for a while.
    connect(m_wait, &ServerWait::brokenOff, m_statusBar, &QueryStatusBar::showBrokenOff);
    connect(m_wait, &ServerWait::serverSilent, m_statusBar, &QueryStatusBar::showSilence);
    // Every wait of the window can be broken off with its Break button, as a run can: the
    // table list read, a field list, a key list.
    connect(m_wait, &ServerWait::busyChanged, this, [this](bool busy) {
        if (!m_run->isRunning())
            m_conditions->breakButton()->setEnabled(busy);
    });
    m_paneSizes = new QueryPaneSizes(this, m_tabFldSplit, m_datenSplit, m_tables, section());
    connectPanes();
    // The window sees keys before its controls.
    FormSupport::watchKeys(this);
    InitFormCommon(this);
    // Runs after InitFormCommon and before the settings are restored, so restored sizes meet the
    // minimums.
    m_paneSizes->keepMinimums(m_fields, m_results, m_results->view());
    RestoreQueryWindowSettings();
    // The query-string window is made once, hidden, so its refresh signal is wired from the start.
    ensureQueryStringWindow();

    resize(sizeHint());
}

QSize QueryForm::sizeHint() const
{
    return QSize(Twips::toPixelsX(9600), Twips::toPixelsY(7200));
}

QueryForm::~QueryForm()
{
    // Ends the frame's connections before the window's members go.
    ChildWindowFrame::endConnections(this);
}

void QueryForm::connectPanes()
{
    connect(m_tables, &TableListPane::tableChosen, this, [this] { openSelectedTable(); });
    connect(m_fields, &FieldListPane::rowActivated, this, [this](QTreeWidgetItem* item) { fieldRowActivated(item); });
    connect(m_fields, &FieldListPane::fieldRemoving, this,
            [this](const QString& key) { m_results->view()->removeColumn(m_results->view()->columnOfKey(key)); });
    connect(m_fields, &FieldListPane::statusPanelsCleared, this, [this] { ClearStatusPanels(); });
    connect(m_results, &ResultPane::rowActivated, this, [this] { GUIOeffnen(false); });
    connect(m_conditions, &ConditionsPanel::startClicked, this, [this] { AbfrageStarten(); });
    connect(m_conditions, &ConditionsPanel::breakClicked, this, [this] { BreakQuery(); });
    connect(m_conditions, &ConditionsPanel::keyInfoClicked, this, [this] { keyInfoClicked(); });
    connect(m_conditions, &ConditionsPanel::estimateClicked, this, [this] { keyEstimationClicked(); });
    connect(m_statusBar, &QueryStatusBar::selectionClicked, this, [this] { ShowQueryStringWindow(); });

    m_statusBar->countLists(m_tables, m_fields, &m_context);
    // Rows that went outside a run (another table, a saved query loaded) take their count,
    // their server messages and the selection that read them along.
    connect(m_results, &ResultPane::rowsCleared, this, [this] {
        if (m_run->isRunning())
            return;
        setPanel(4, QString());
        ClearStatusPanels();
        setProperty("RunBrokenOffAt", QVariant());
        setProperty("RunBrokenOffTotal", QVariant());
    });
}

QTreeWidget* QueryForm::tabellenListe() const
{
    return m_tables;
}

QTreeWidget* QueryForm::feldListe() const
{
    return m_fields;
}

ResultListView* QueryForm::datenListe() const
{
    return m_results->view();
}

QSplitter* QueryForm::tablesAndFields() const
{
    return m_tabFldSplit;
}

QSplitter* QueryForm::listsAndResults() const
{
    return m_datenSplit;
}

const ListViewColumnArray& QueryForm::tableColumns() const
{
    return m_tables->columns();
}

const ListViewColumnArray& QueryForm::fieldColumns() const
{
    return m_fields->columns();
}

// ---- Frame ------------------------------------------------------------------------------

void QueryForm::InitControls()
{
    // Start is enabled only when the table list was filled. A refused fill leaves the button as it
    // was.
    if (FillTabellenListe())
        m_conditions->startButton()->setEnabled(true);
}

QString QueryForm::panelText(int panel) const
{
    return m_statusBar->panelText(panel);
}

void QueryForm::setPanel(int panel, const QString& text)
{
    m_statusBar->setPanelText(panel, text);
}

void QueryForm::ClearStatusPanels()
{
    m_statusBar->clearRunPanels();
}

QueryStringForm* QueryForm::ensureQueryStringWindow()
{
    // The window is made on first use and refilled through SetQueryStringWindowValues each time it
    // asks.
    if (!m_queryStringWindow) {
        m_queryStringWindow = new QueryStringForm(this);
        connect(m_queryStringWindow, &QueryStringForm::RequestRefresh, this, [this] { SetQueryStringWindowValues(); });
    }
    return m_queryStringWindow;
}

void QueryForm::SetQueryStringWindowValues()
{
    if (!m_queryStringWindow)
        return;
    // The window looks the table up on the server.
    ServerWait::Scope busy = waitScope();
    // The window's own server lookup joins the scope, so Break ends it as well.
    busy.on(m_queryStringWindow->lookupQuery());
    const QSharedPointer<KLVSelection> selection = GetSelection();
    m_queryStringWindow->SetQueryString(m_context.aktTableName, m_context.aktTableID, selection->SelString(),
                                        BuildFldLst());
}

void QueryForm::ShowQueryStringWindow()
{
    QueryStringForm* w = ensureQueryStringWindow();
    SetQueryStringWindowValues();
    w->show();
    w->raise();
}

bool QueryForm::refused() const
{
    // This is the guard that every user action checks: a run, a catalogue wait, or a close waiting
    // for one of them.
    return m_run->isRunning() || m_wait->isBusy() || m_wait->isClosePending();
}

bool QueryForm::isQueryRunning() const
{
    return m_run->isRunning();
}

bool QueryForm::isBusy() const
{
    return m_wait->isBusy();
}

void QueryForm::breakOff()
{
    // A run is broken off in preference to a catalogue wait.
    if (m_run->isRunning())
        m_run->breakOff();
    else
        m_wait->breakOff();
}

ServerWait::Scope QueryForm::waitScope()
{
    // The window's catalogue reads wait on its auxiliary query, its run on its query.
    return ServerWait::Scope(m_wait, 0, m_context.tmpQuery, m_context.query);
}

// ---- Window state and layout --------------------------------------------------------------

void QueryForm::ResizeForm()
{
    // Qt keeps a window in the normal state at least this large; maximised it fills its frame.
    m_frame->applyLeastSize();
}

void QueryForm::ResizeControlsHorizontal(int& TabListWidth)
{
    m_paneSizes->setTableListWidth(TabListWidth);
}

void QueryForm::ResizeControlsVertical(int& TabListHeight)
{
    m_paneSizes->setTableListHeight(TabListHeight);
}

// ---- Events -----------------------------------------------------------------------------

bool QueryForm::event(QEvent* event)
{
    // The export and data-list menus are turned off after SetMenues, so during a run they stay off
    // whatever SetMenues set.
    if (event->type() == QEvent::WindowActivate && App().MainForm) {
        MemberCall::Invoke(App().MainForm, "SetMenues", {QVariant::fromValue<QWidget*>(this)});
        // The menus of a running query stay off.
        if (m_run->isRunning()) {
            FormSupport::setMainEntryEnabled(u"ExportMenue"_s, false);
            FormSupport::setMainEntryEnabled(u"DatenlisteMenue"_s, false);
        }
    }
    return QWidget::event(event);
}

bool QueryForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* control = qobject_cast<QWidget*>(watched);
        // Only keys for this window or its descendants in the same top-level window are handled
        // here; QueryKeys' answer decides whether the key is consumed.
        if (control && (control == this || (isAncestorOf(control) && control->window() == window())))
            return QueryKeys::Handle(*this, control, static_cast<QKeyEvent*>(event));
    }
    return QWidget::eventFilter(watched, event);
}

void QueryForm::closeEvent(QCloseEvent* event)
{
    // A running query, or a catalogue request, is broken off first; the window closes once
    // it has ended.
    if (m_run->isRunning())
        m_run->breakOff();
    if (!m_wait->mayClose(event))
        return;
    if (m_queryStringWindow) {
        m_queryStringWindow->close();
        delete m_queryStringWindow;
    }
    // Cancel on the saved-query question keeps the window open.
    if (!mayLeaveQuery()) {
        event->ignore();
        return;
    }
    // Settings and extra tables are saved only once the close goes ahead.
    SaveQueryWindowSettings();
    SaveExtraTables();
    event->accept();
    hide();
    MemberCall::Invoke(App().MainForm, "QueryWindowClosed");
}

// ---- Run and result list ------------------------------------------------------------------

QString QueryForm::BuildFldLst() const
{
    return m_results->fieldList();
}

void QueryForm::InsertDataColumn(QTreeWidgetItem* FeldlisteItem, int& Breite)
{
    m_results->insertColumn(FeldlisteItem, Breite);
}

bool QueryForm::UpdateDataColumns()
{
    // Columns do not change during a run; false tells the caller nothing was done.
    if (m_run->isRunning())
        return false;
    // followCheckedFields is limited to MaxDataColumns. Its failure shows message 168 and returns
    // false.
    if (!m_results->followCheckedFields(m_fields, MaxDataColumns)) {
        ShowMessageBox(GetMessageTextByNr(168));
        return false;
    }
    return true;
}

bool QueryForm::UpdateDataColumns(bool flag)
{
    // The flag has no effect; both overloads behave alike.
    Q_UNUSED(flag);
    return UpdateDataColumns();
}

void QueryForm::UpdateDataColumnHeaderText()
{
    m_results->updateCaptions(m_fields);
}

void QueryForm::ResortDataColumns()
{
    m_results->orderLikeFields(m_fields);
}

void QueryForm::ResortDatenListe(int& column)
{
    m_results->resort(column);
}

void QueryForm::ShowAnzSaetze(int Anzahl, int Schaetzzahl)
{
    // Panel 4 holds the count, built from the number read and the estimate.
    setPanel(4, QueryRules::CountText(Anzahl, Schaetzzahl));
}

void QueryForm::BreakQuery()
{
    breakOff();
}

void QueryForm::AbfrageStarten()
{
    // A start during a wait or a run is ignored without a message.
    if (refused())
        return;
    m_run->start();
}

bool QueryForm::ReadRecordOrigin(QString& ref, int& dnr, int& gruppe)
{
    ref = m_results->view()->selectedRowTag();
    const ServerWait::Scope busy = waitScope();
    // The auxiliary query reads the origin, so the user's query and its rows stay as they are.
    return ResultDragData::ReadRecordOrigin(m_context.tmpQuery.data(), ref, dnr, gruppe);
}

void QueryForm::GUIOeffnen(bool Aendern)
{
    // Without a selected result row nothing is sent.
    if (m_results->view()->selectedRow() < 0)
        return;
    // The record's origin and the session's words for the GUI client come from the server.
    ServerWait::Scope busy = waitScope();
    busy.on(QueryContext::session());
    QString ref;
    int dnr = -1;
    int gruppe = -1;
    ReadRecordOrigin(ref, dnr, gruppe);
    if (!ref.isEmpty())
        SendGuiCommand(QString(), ref, Aendern ? 2 : 4);
}

void QueryForm::ShowExportDialog(int ExportType, bool RowsFromCaller)
{
    QueryExportHandoff::ShowExportDialog(QueryExportSource::FromWindow(this), ExportType, RowsFromCaller);
}

QString QueryForm::GetResultField(int& row, QString& fieldKey)
{
    return m_results->view()->GetResultField(row, fieldKey);
}

// ---- Table list and extra tables ----------------------------------------------------------

bool QueryForm::FillTabellenListe()
{
    // Refused means false. When the user keeps the query, the answer is whether the old list still
    // has rows, so InitControls can still enable Start.
    if (refused())
        return false;
    if (!mayLeaveQuery())
        return m_tables->topLevelItemCount() > 0;
    const ServerWait::Scope busy = waitScope();
    return fillTableList();
}

bool QueryForm::mayLeaveQuery()
{
    // As before a close: the query shown is saved or asked about while the window still
    // shows it; Cancel keeps it.
    const QPointer<QueryForm> self(this);
    // Entry 1 is an in-out argument that the main window answers; 2 means Cancel.
    QVariantList check{QVariant::fromValue<QWidget*>(this), 1};
    MemberCall::Invoke(App().MainForm, "CheckQuerySettingsChanges", check);
    // A window destroyed during the question counts as not leaving.
    return self && check.value(1).toInt() != 2;
}

bool QueryForm::fillTableList()
{
    // The window is emptied: no table, and so no saved query either, which could otherwise
    // be asked about against the emptied controls or written under an empty table name. The
    // caller asked about the query before.
    // No count until the server answered: the list is not there yet.
    m_statusBar->holdTableCount(true);
    m_context.showTable();
    ClearForm();
    setPanel(3, QString());
    setPanel(4, QString());
    m_conditions->startButton()->setEnabled(false);

    const QPointer<QueryForm> self(this);
    const bool filled = m_tables->fill();
    // fill waits on the server, and the window may be gone when it returns.
    if (!self)
        return false;
    // A read broken off shows no count: what the server holds is not known.
    m_statusBar->holdTableCount(false);
    // A read that was broken off shows no count.
    if (!m_wait->wasBrokenOff())
        m_statusBar->showTableCount(m_tables->topLevelItemCount());
    m_tables->setFocus();
    // Start follows whether the list could be filled.
    m_conditions->startButton()->setEnabled(filled);
    return filled;
}

bool QueryForm::IsExtraTable(const QString& tableName) const
{
    return m_tables->isExtraTable(tableName);
}

void QueryForm::AddExtraTable()
{
    if (refused())
        return;
    const ServerWait::Scope busy = waitScope();
    m_tables->addExtraTable();
}

void QueryForm::ChangeTableName()
{
    if (refused())
        return;
    const ServerWait::Scope busy = waitScope();
    m_tables->changeTableName();
}

void QueryForm::RemoveExtraTable()
{
    if (!refused())
        m_tables->removeExtraTable();
}

void QueryForm::SelectTableColumns()
{
    if (refused())
        return;
    const ServerWait::Scope busy = waitScope();
    // The columns chosen take effect with the refill; kept when the user stays with the query.
    const ListViewColumnArray before = m_tables->columns();
    if (!m_tables->chooseColumns())
        return;
    // The refill applies the new columns; a user who keeps the query gets the old columns back.
    if (mayLeaveQuery())
        fillTableList();
    else
        m_tables->columns() = before;
}

void QueryForm::ResortTabellenListe(int& column)
{
    m_tables->resort(column);
}

void QueryForm::openSelectedTable()
{
    QTreeWidgetItem* item = m_tables->selectedRow();
    if (!item)
        return;
    const QString tag = CatalogueListPane::rowTag(item);
    // Tag field 3 is the table id and field 11 the has-table flag.
    BuildTableInfos(item->text(0), QueryTag::Tag2Field(tag, 3), QueryTag::ToBool(QueryTag::Tag2Field(tag, 11)), true);
}

void QueryForm::BuildTableInfos(const QString& TableName, const QString& TableID, bool HasTable, bool SetFocusFeldliste)
{
    if (refused())
        return;
    // The inner method runs inside this scope, so its steps need not open scopes of their own.
    const ServerWait::Scope busy = waitScope();
    buildTableInfos(TableName, TableID, HasTable, SetFocusFeldliste);
}

void QueryForm::buildTableInfos(const QString& TableName, const QString& TableID, bool HasTable, bool SetFocusFeldliste)
{
    const QPointer<QueryForm> self(this);

    // The query shown so far is saved or asked about before anything changes; Cancel stays.
    if (!mayLeaveQuery())
        return;

    // Every path out that the window survives resets the pointer to 0.
    FormSupport::setMousePointer(11);
    m_context.showTable(TableName, TableID, HasTable);

    fillFieldList(false);
    // A connection found lost there is told once: the key list asks it nothing more.
    if (!self || ConnectionLost()) {
        FormSupport::setMousePointer(0);
        return;
    }
    fillKeyList();
    if (!self)
        return;
    FillAblageart();
    // The rows of the previous table go before the main window loads the new table's saved query.
    m_results->view()->clearRows();
    setPanel(4, QString());

    MemberCall::Invoke(App().MainForm, "FillTableQueries", {QVariant::fromValue<QWidget*>(this), TableName});
    QVariantList load{QVariant::fromValue<QWidget*>(this), TableName, TableID, GetMessageTextByNr(126), HasTable};
    // The main window gets the table's name, id, message 126's text and the has-table flag, in
    // that order.
    MemberCall::Invoke(App().MainForm, "GetQuerySettings", load);
    if (!self)
        return;
    if (SetFocusFeldliste)
        SetFieldVisible(1);
    FormSupport::setMousePointer(0);
}

// ---- Field list -----------------------------------------------------------------------------

void QueryForm::FillFeldListe(bool SaveCheckedState)
{
    if (refused())
        return;
    const ServerWait::Scope busy = waitScope();
    fillFieldList(SaveCheckedState);
}

void QueryForm::fillFieldList(bool SaveCheckedState)
{
    const QPointer<QueryForm> self(this);
    ClearStatusPanels();
    // Start stays off while the fill waits, and comes back only when a table list exists.
    m_conditions->startButton()->setEnabled(false);
    m_fields->fill(SaveCheckedState);
    if (!self)
        return;
    m_statusBar->countFields();
    // The query-string window follows the new field list.
    SetQueryStringWindowValues();
    m_conditions->startButton()->setEnabled(m_tables->topLevelItemCount() > 0);
}

bool QueryForm::InsertFeld(const QString& FldName, const QStringList& FldFields,
                           const QList<QSharedPointer<KLVQueryFieldMetaData>>& MetaData, bool FldIsExtra,
                           bool CheckField, bool SelectField, int Position)
{
    return m_fields->insertFeld(FldName, FldFields, MetaData, FldIsExtra, CheckField, SelectField, Position);
}

void QueryForm::SetFieldVisible(int FldIndex)
{
    m_fields->setFieldVisible(FldIndex);
}

void QueryForm::SelectFieldColumns()
{
    if (refused())
        return;
    const ServerWait::Scope busy = waitScope();
    // A refill only follows a change of columns, and keeps the fields' checked states.
    if (m_fields->chooseColumns())
        fillFieldList(true);
}

void QueryForm::ResortFeldListe(int column)
{
    m_fields->resort(column);
}

void QueryForm::SetAllFieldsSelection(int Range, int Mode)
{
    m_fields->setAllFieldsSelection(Range, Mode);
}

void QueryForm::SetFieldSelection(int Index, int Mode)
{
    m_fields->setFieldSelection(Index, Mode);
}

int QueryForm::InsertExtraFeld(const QString& ExtraFeldName, bool SelectField, int& Position, bool CheckField)
{
    // The member the saved-query storage adds a stored field by: one the server refuses is
    // dropped without a word, as a stored query is read on every opening of its table.
    const ServerWait::Scope busy = waitScope();
    return m_fields->insertExtraFeld(ExtraFeldName, SelectField, Position, CheckField, false);
}

int QueryForm::InsertVerknFeld(const QString& name, bool SelectField, int& Position, bool CheckField)
{
    return m_fields->insertVerknFeld(name, SelectField, Position, CheckField);
}

void QueryForm::AddExtraFeld(bool Manuell)
{
    // Extra fields need a current table.
    if (refused() || m_context.aktTableName.isEmpty())
        return;
    const ServerWait::Scope busy = waitScope();
    m_fields->addExtraFeld(Manuell);
}

void QueryForm::ChangeExtraFeld(const QString& FldKey, bool Manuell)
{
    // Only keys that IsExtraFeldKey accepts can be changed.
    if (refused() || !IsExtraFeldKey(FldKey))
        return;
    const ServerWait::Scope busy = waitScope();
    m_fields->changeExtraFeld(FldKey, Manuell);
}

void QueryForm::DeleteExtraFeld(const QString& FldKey)
{
    if (!refused())
        m_fields->deleteExtraFeld(FldKey);
}

QString QueryForm::ShowVerknAuswahlForm(QTreeWidgetItem* FeldlisteItem)
{
    return m_fields->showVerknAuswahlForm(FeldlisteItem);
}

void QueryForm::fieldRowActivated(QTreeWidgetItem* item)
{
    if (refused())
        return;
    const ServerWait::Scope busy = waitScope();
    m_fields->activateRow(item);
}

// ---- Keys, storage kinds and selection --------------------------------------------------------

void QueryForm::FillKeyListe()
{
    if (refused())
        return;
    const ServerWait::Scope busy = waitScope();
    fillKeyList();
}

void QueryForm::fillKeyList()
{
    const QPointer<QueryForm> self(this);
    m_conditions->startButton()->setEnabled(false);
    m_conditions->fillKeys();
    // The window may have closed while the keys were read.
    if (self)
        m_conditions->startButton()->setEnabled(m_tables->topLevelItemCount() > 0);
}

void QueryForm::keyInfoClicked()
{
    ShowSchluesselInfo(m_context.aktTableName, m_context.aktTableID, m_conditions->keyName());
}

void QueryForm::ShowSchluesselInfo(const QString& TableName, const QString& TableID, const QString& SchlName)
{
    // Nothing happens without a table, without a key, or with the no-key entry.
    if (TableName.isEmpty() || SchlName.isEmpty() || SchlName == App().NoKeyText)
        return;
    if (keyInfoHandler())
        keyInfoHandler()(QueryContext::session(), TableName, TableID, SchlName);
}

void QueryForm::keyEstimationClicked()
{
    // With no table open, message 139 is shown and focus returns to the table list.
    if (m_context.aktTableID.isEmpty()) {
        ShowMessageBox(GetMessageTextByNr(139));
        m_tables->setFocus();
        return;
    }
    // With auto-save on, the query is saved under message 126's text before the estimate.
    if (ViewerFlag(u"SaveQueryAuto"_s, ViewerConfig::Key::QueryAutoSave))
        MemberCall::Invoke(App().MainForm, "SaveQuerySettings",
                           {QVariant::fromValue<QWidget*>(this), m_context.aktTableName, GetMessageTextByNr(126)});
    SchluesselSchaetzenForm::DefaultInstance()->SchaetzungZeigen(QueryContext::session(), this);
}

bool QueryForm::Key4AblageartExists(int AblArt) const
{
    return m_conditions->key4AblageartExists(AblArt);
}

void QueryForm::FillAblageart()
{
    m_conditions->fillStorageKinds();
}

QSharedPointer<KLVSelection> QueryForm::GetSelection() const
{
    return m_conditions->selection();
}

// ---- Templates and window state -------------------------------------------------------------

void QueryForm::LoadRohlingProperties(QString& ref)
{
    const ServerWait::Scope busy = waitScope();
    const QPointer<QueryForm> self(this);
    m_conditions->loadTemplate(ref);
    // A loaded template no longer belongs to a saved query, so the saved query's name is cleared.
    if (self)
        m_context.aktQueryName.clear();
}

void QueryForm::GetCurrentFieldList(QString& fields, QString& widths) const
{
    m_results->currentFieldList(fields, widths);
}

void QueryForm::ClearForm()
{
    // Panels and lists are emptied; the result list loses its columns, not just its rows.
    ClearStatusPanels();
    m_tables->clear();
    m_fields->clear();
    m_results->view()->removeAllColumns();
    m_conditions->clear();
}

void QueryForm::ReloadForm()
{
    if (refused())
        return;
    // The question is asked here because fillTableList itself never asks.
    if (!mayLeaveQuery())
        return;
    const ServerWait::Scope busy = waitScope();
    // The id is taken before fillTableList, whose showTable clears it.
    const QString id = m_context.aktTableID;
    const QPointer<QueryForm> self(this);
    fillTableList();
    if (!self || id.isEmpty())
        return;
    // The previous table is found again by its id.
    QTreeWidgetItem* item = m_tables->rowOfTableId(id);
    if (!item)
        return;
    m_tables->setCurrentItem(item);
    item->setSelected(true);
    m_tables->scrollToItem(item);
    const QString tag = CatalogueListPane::rowTag(item);
    // The inner method is called because refused() and the scope were handled above.
    buildTableInfos(item->text(0), id, QueryTag::ToBool(QueryTag::Tag2Field(tag, 11)), true);
}

void QueryForm::SaveExtraTables()
{
    m_tables->saveExtraTables();
}

void QueryForm::SaveQueryWindowSettings()
{
    // Nothing is written while saving window state is off, and the window's place is not saved
    // either.
    if (!FormSupport::saveWindowState())
        return;
    m_frame->savePlace();
    m_paneSizes->save();
    m_tables->saveColumnLayout(section());
    m_fields->saveColumnLayout(section());
}

void QueryForm::RestoreQueryWindowSettings()
{
    // The window's place comes with its frame (ChildWindowFrame); here the panes.
    m_paneSizes->restore();
    m_tables->restoreColumnLayout(section());
    m_fields->restoreColumnLayout(section());
}

QString QueryForm::FieldArray2Tag(const QStringList& record) const
{
    return QueryTag::FieldArray2Tag(record);
}

QString QueryForm::Tag2Field(const QString& tag, int position) const
{
    return QueryTag::Tag2Field(tag, position);
}

void QueryForm::Tag2Field(const QString& tag, int position, QString& value) const
{
    value = QueryTag::Tag2Field(tag, position);
}

QString QueryForm::FieldTag2QueryFldName(const QString& tag) const
{
    return QueryTag::FieldTag2QueryFldName(tag);
}
