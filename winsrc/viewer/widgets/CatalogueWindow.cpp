/*
 * Provides the shared frame of a catalogue window: query-filled QTreeWidget lists with an OK
 * button, a help button, key handling, a context menu and a stored layout. Lists are made by
 * makeList and registered by keepListLayout, and makePanes and setBody lay them out. finishLoad
 * must come after registration, since it loads stored columns only for registered lists. showEvent
 * loads stored list positions once the first layout has run. closeEvent, after ServerWait has
 * agreed to the close, saves columns, positions and the window's place in one settings batch. A
 * ServerWait object tracks a running fill: it drives the busy and closing state, the Escape
 * break-off and the end-of-fill callback.
 */
#include "CatalogueWindow.h"

#include "ChildWindowFrame.h"
#include "FormSupport.h"
#include "HeadedSplitter.h"
#include "KLV.h"
#include "KLVQuery.h"
#include "KLVQueryMetaData.h"
#include "LayoutStore.h"
#include "ListViewHelpers.h"
#include "MainModul.h"
#include "MemberCall.h"
#include "PopupMenu.h"
#include "QueryTag.h"
#include "ServerWait.h"
#include "SettingsStore.h"
#include "Twips.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace MainModul;

CatalogueWindow::CatalogueWindow(const QString& name, const QString& caption, const QString& section,
                                 int helpTopicMessage, QWidget* parent)
    : QWidget(parent), m_section(section), m_helpTopicMessage(helpTopicMessage)
{
    setObjectName(name);
    setWindowTitle(caption);
    // The window is the one of its kind: closed, it goes, and the next opening makes it anew.
    setAttribute(Qt::WA_DeleteOnClose);
    m_frame = new ChildWindowFrame(this, section);
    m_wait = new ServerWait(this);
    // When the wait is broken off, a message is shown, unless a close is pending (showMessage
    // checks that).
    connect(m_wait, &ServerWait::idle, this, [this] { fillEnded(); });
    connect(m_wait, &ServerWait::brokenOff, this, [this] { showMessage(GetMessageTextByNr(35)); });
    m_okButton = new QPushButton(u"32"_s, this);
    m_okButton->setObjectName(u"OKButton"_s);
    connect(m_okButton, &QPushButton::clicked, this, [this] { okClicked(); });
}

CatalogueWindow::~CatalogueWindow()
{
    // Signals of all children are blocked, so none reach this window while it is being destroyed.
    ChildWindowFrame::endConnections(this);
}

QSize CatalogueWindow::sizeHint() const
{
    // The default size, given in twips, grows to at least what the layout needs.
    return QSize(Twips::toPixelsX(11000), Twips::toPixelsY(6600)).expandedTo(minimumSizeHint());
}

int CatalogueWindow::margin() const
{
    // The margin is at least one pixel, so a design margin that converts to 0 still leaves a gap.
    return std::max(1, Twips::toPixelsX(DesignMargin));
}

bool CatalogueWindow::isBusy() const
{
    return m_wait->isBusy();
}

bool CatalogueWindow::refused() const
{
    // While a fill runs or a close is pending, the window is refused.
    return m_wait->isBusy() || m_wait->isClosePending();
}

bool CatalogueWindow::closing() const
{
    return m_wait->isClosePending();
}

bool CatalogueWindow::brokenOff() const
{
    return m_wait->wasBrokenOff();
}

void CatalogueWindow::closeWindow()
{
    m_wait->closeWindow();
}

QTreeWidget* CatalogueWindow::makeList(const QString& name, const QString& tag)
{
    auto* list = new QTreeWidget(this);
    list->setObjectName(name);
    list->setProperty("Tag", tag);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setSortingEnabled(false); // a header click sorts through SortListViewByColumn
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setAllColumnsShowFocus(true);
    list->header()->setSectionsMovable(true);
    list->header()->setStretchLastSection(false);
    ListViewHelpers::ConnectHeaderSorting(list);
    // Right-clicking a list opens popupMenu for that list, at the click's global position.
    PopupMenu::attach(list, [this, list](const QPoint& at, bool) { popupMenu(list, at); });
    return list;
}

HeadedSplitter* CatalogueWindow::makePanes(QWidget* leftHeading, QWidget* left, QWidget* rightHeading, QWidget* right)
{
    auto* split = new HeadedSplitter(this);
    split->splitter()->setHandleWidth(margin());
    // Equal stretch gives each pane half of any spare width.
    split->addPane(leftHeading, left, 1);
    split->addPane(rightHeading, right, 1);
    return split;
}

void CatalogueWindow::setBody(QLayout* above, QWidget* panes, const QList<QWidget*>& bottomRow, QWidget* statusBar)
{
    const int m = margin();
    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(m);
    for (QWidget* w : bottomRow)
        bottom->addWidget(w);
    bottom->addStretch(1);
    bottom->addWidget(m_okButton);
    bottom->addWidget(FormSupport::helpButton(this, m_helpTopicMessage));

    auto* layout = new QVBoxLayout(this);
    // With a status bar the bottom margin is 0, so the bar sits on the window's lower edge.
    layout->setContentsMargins(m, m, m, statusBar ? 0 : m);
    layout->setSpacing(m);
    if (above)
        layout->addLayout(above);
    // The panes take all spare height.
    layout->addWidget(panes, 1);
    layout->addLayout(bottom);
    if (statusBar)
        layout->addWidget(statusBar);
}

void CatalogueWindow::keepListLayout(QTreeWidget* list, ListViewColumnArray* columns, bool withPosition)
{
    // Only registered lists take part in column loading, focus lookup, key routing and saving.
    m_keptLists.append({list, columns, withPosition});
}

void CatalogueWindow::finishLoad()
{
    InitFormCommon(this);
    for (const KeptList& kept : std::as_const(m_keptLists)) {
        // A list registered with null columns skips this load, but still gets its position at
        // first show and is still saved.
        if (kept.columns)
            LoadListViewColumns(kept.list, m_section, false, kept.columns);
    }
    FormSupport::watchKeys(this);
}

QSharedPointer<KLVQuery> CatalogueWindow::createQuery(const QSharedPointer<KLV>& session)
{
    // A null session gives a null query.
    QSharedPointer<KLVQuery> query = session ? session->CreateQuery() : nullptr;
    if (query)
        query->setEnableQueryMetaData(true);
    return query;
}

QSharedPointer<KLV> CatalogueWindow::mainSession()
{
    return App().MainSession.toStrongRef();
}

void CatalogueWindow::clearList(QTreeWidget* list)
{
    list->clear();
    ListViewHelpers::SetListViewSorting(list, false, -1, Qt::AscendingOrder);
}

void CatalogueWindow::showAnswer(QTreeWidget* list, ListViewColumnArray& columns, int messageBase, int tagField,
                                 const QSharedPointer<KLVQuery>& query, QProgressBar* progress)
{
    const QSharedPointer<KLVQueryMetaData> meta = query->GetQueryMetaData();
    BuildListViewColumns(list, messageBase, columns,
                         meta ? meta->GetFieldMetaDataArray() : QList<QSharedPointer<KLVQueryFieldMetaData>>());
    const bool records = tagField == RecordTag;
    // Rows that are to take their records keep the answer's order until they have them.
    if (records)
        list->header()->setSectionsClickable(false);
    // view becomes null if the list is destroyed while FillListViewFromQuery runs, and then the
    // method stops.
    const QPointer<QTreeWidget> view(list);
    // A negative tagField is passed on as 0.
    FillListViewFromQuery(query, list, columns, progress, std::max(0, tagField));
    if (!records || !view)
        return;
    // The query is walked again from its first record, and row i takes a tag made from record i.
    // The loop stops early when the records run out.
    if (query->GetFirstRecord()) {
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            list->topLevelItem(i)->setData(0, ListViewHelpers::RowTagRole,
                                           QueryTag::FieldArray2Tag(query->GetFields()));
            if (!query->GetNextRecord())
                break;
        }
    }
    list->header()->setSectionsClickable(true);
}

QString CatalogueWindow::errInfo(const QSharedPointer<KLVQuery>& query)
{
    // A null query gives an empty string.
    if (!query)
        return QString();
    const QSharedPointer<KLVError> error = query->GetLastKLVError();
    // The KLV error's info is preferred. Without one, the query's last error text is used.
    return error ? error->ErrInfo() : query->GetLastError();
}

void CatalogueWindow::showRefusal(const QString& headline, const QString& detail)
{
    // A lost connection is told as every window tells it, with the way back.
    if (!brokenOff())
        showMessage(headline + u"\r\n"_s + ServerErrorText(detail));
}

void CatalogueWindow::showMessage(const QString& text)
{
    // Once a close is pending, messages are dropped.
    if (!closing())
        ShowMessageBox(text);
}

QTreeWidget* CatalogueWindow::focusedList() const
{
    const QWidget* focus = focusWidget();
    if (!focus)
        return nullptr;
    for (const KeptList& kept : m_keptLists) {
        // Focus on a child of a list, not only on the list itself, counts as that list's focus.
        if (focus == kept.list || kept.list->isAncestorOf(focus))
            return kept.list;
    }
    return nullptr;
}

bool CatalogueWindow::handleKey(QWidget* control, const QKeyEvent* key)
{
    Q_UNUSED(control);
    const Qt::KeyboardModifiers mods = FormSupport::shiftState(key);
    if (FormSupport::helpOrHardcopyKey(this, key, m_helpTopicMessage))
        return true;
    QTreeWidget* list = focusedList();
    switch (key->key()) {
    case Qt::Key_Escape:
        // Escape is handled only while a fill runs. It first calls breakFill, then tells the wait
        // to break off.
        if (!isBusy())
            return false;
        breakFill();
        m_wait->breakOff();
        return true;
    case Qt::Key_F5:
        // F5 with any modifier is passed on. Plain F5 is consumed even when no list has the focus.
        if (mods != Qt::NoModifier)
            return false;
        if (list)
            refreshList(list);
        return true;
    case Qt::Key_F7:
        if (mods != Qt::NoModifier)
            return false;
        SelectColumns();
        return true;
    case Qt::Key_C:
        // Text boxes keep their own copy.
        if (mods != Qt::ControlModifier || !list)
            return false;
        CopyListViewToClipboard(list);
        return true;
    default:
        return false;
    }
}

QMenu* CatalogueWindow::contextMenuFor(QTreeWidget* list) const
{
    Q_UNUSED(list);
    // Every list gets the main window's UniversalContextMenue.
    return mainMenu(u"UniversalContextMenue"_s);
}

void CatalogueWindow::popupMenu(QTreeWidget* list, const QPoint& globalPos)
{
    QMenu* menu = contextMenuFor(list);
    if (!menu)
        return;
    // The list takes the focus before the menu opens, so focusedList finds it for the menu's
    // commands.
    list->setFocus(Qt::PopupFocusReason);
    PopupMenu::open(menu, globalPos);
}

QMenu* CatalogueWindow::mainMenu(const QString& name) const
{
    return FormSupport::mainMenu(name);
}

bool CatalogueWindow::event(QEvent* event)
{
    // On activation, the main window's SetMenues is called with this window.
    if (event->type() == QEvent::WindowActivate && App().MainForm)
        MemberCall::Invoke(App().MainForm, "SetMenues", {QVariant::fromValue<QWidget*>(this)});
    return QWidget::event(event);
}

bool CatalogueWindow::eventFilter(QObject* watched, QEvent* event)
{
    auto* control = qobject_cast<QWidget*>(watched);
    // Only key presses in this window or its descendants are handled here. Everything else goes to
    // the base filter.
    if (event->type() != QEvent::KeyPress || !control || (control != this && !isAncestorOf(control)))
        return QWidget::eventFilter(watched, event);
    // A key goes to the list it was typed in, also when another control had the focus.
    for (const KeptList& kept : std::as_const(m_keptLists)) {
        if ((control == kept.list || kept.list->isAncestorOf(control)) && focusWidget() != kept.list)
            kept.list->setFocus(Qt::OtherFocusReason);
    }
    // handleKey's true consumes the key, while false lets it through.
    return handleKey(control, static_cast<QKeyEvent*>(event));
}

void CatalogueWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Stored positions are loaded only on the first show.
    if (m_shown)
        return;
    m_shown = true;
    // A stored width reaches the splitter once the panes have the sizes of the window as it
    // shows (maximised, it has its size only once its layout has run).
    QTimer::singleShot(0, this, [this] {
        for (const KeptList& kept : std::as_const(m_keptLists)) {
            if (kept.withPosition)
                LoadListViewColumns(kept.list, m_section, true, nullptr);
        }
    });
}

void CatalogueWindow::closeEvent(QCloseEvent* event)
{
    if (isBusy())
        breakFill();
    // When mayClose returns false, the method returns with no save and no accept.
    if (!m_wait->mayClose(event))
        return;
    // A window that never showed keeps the layout stored before.
    if (m_shown && FormSupport::saveWindowState())
        saveLayout();
    event->accept();
}

void CatalogueWindow::saveLayout()
{
    // The lists and the place are one save of the settings file.
    const SettingsStore::Batch save;
    // Each list is saved with its own position flag and columns. savePlace then stores the
    // window's place along with m_placedControls.
    for (const KeptList& kept : std::as_const(m_keptLists))
        SaveListViewColumns(kept.list, m_section, kept.withPosition, kept.columns);
    m_frame->savePlace(m_placedControls);
}
