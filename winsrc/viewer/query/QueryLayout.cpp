/*
 * Creates the query window's panes on one shared context, frames the three item views, nests the
 * lists in two PaneSplitter objects and lays everything into the window, returning the pointers
 * for the window to wire and size.
 */
#include "QueryLayout.h"

#include "ConditionsPanel.h"
#include "FieldListPane.h"
#include "FocusFrame.h"
#include "PaneSplitter.h"
#include "QueryStatusBar.h"
#include "ResultListView.h"
#include "ResultPane.h"
#include "TableListPane.h"
#include "Twips.h"

#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

QueryLayout QueryLayout::build(QWidget* window, QueryContext* context, int margin)
{
    // Kept at least 1 pixel so a margin that rounds to nothing still leaves a gap and a handle to
    // grab.
    const int hRand = std::max(1, Twips::toPixelsX(margin));
    const int vRand = std::max(1, Twips::toPixelsY(margin));

    QueryLayout l;
    l.tables = new TableListPane(context);
    l.fields = new FieldListPane(context);
    l.results = new ResultPane(context);
    l.conditions = new ConditionsPanel(context);
    l.statusBar = new QueryStatusBar;
    // The casts give the initializer list one element type; the result pane is framed through its
    // inner view.
    for (QAbstractItemView* list :
         {static_cast<QAbstractItemView*>(l.tables), static_cast<QAbstractItemView*>(l.fields),
          static_cast<QAbstractItemView*>(l.results->view())})
        FocusFrame::install(list);

    // A change of the window's width goes half to each list.
    l.tabFldSplit = new PaneSplitter(Qt::Horizontal, PaneSplitter::Change::Shared);
    l.tabFldSplit->setObjectName(u"TabFldSplit"_s);
    l.tabFldSplit->setHandleWidth(hRand);
    l.tabFldSplit->addWidget(l.tables);
    l.tabFldSplit->addWidget(l.fields);

    // The upper lists keep their height; the result list takes a change of the window's.
    l.datenSplit = new PaneSplitter(Qt::Vertical, PaneSplitter::Change::ToSecond);
    l.datenSplit->setObjectName(u"DatenSplit"_s);
    l.datenSplit->setHandleWidth(vRand);
    l.datenSplit->addWidget(l.tabFldSplit);
    l.datenSplit->addWidget(l.results);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(hRand, vRand, hRand, vRand);
    body->setSpacing(vRand);
    // Stretch 1 gives the splitters every change of height; the conditions frame keeps its own.
    body->addWidget(l.datenSplit, 1);
    body->addWidget(l.conditions, 0);

    auto* outer = new QVBoxLayout(window);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addLayout(body, 1);
    // Outside the margined body, so the status bar spans the window's full width.
    outer->addWidget(l.statusBar, 0);
    return l;
}
