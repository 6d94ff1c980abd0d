#pragma once

class ConditionsPanel;
class FieldListPane;
class PaneSplitter;
class QWidget;
class QueryContext;
class QueryStatusBar;
class ResultPane;
class TableListPane;

// The query window's panes as they stand in it: the table list "TabellenListe" and the field
// list "FeldListe" side by side in "TabFldSplit", which a change of the window's width shares
// half and half; that splitter over the result list in "DatenSplit", where the result list
// takes a change of the height; the conditions frame below them and the status bar at the
// bottom. The gap between the panes and the splitters' handles are margin twips wide.
class QueryLayout
{
public:
    // Builds the panes on the window's context into window's layout.
    static QueryLayout build(QWidget* window, QueryContext* context, int margin);

    TableListPane* tables = nullptr;
    FieldListPane* fields = nullptr;
    ResultPane* results = nullptr;
    ConditionsPanel* conditions = nullptr;
    QueryStatusBar* statusBar = nullptr;
    PaneSplitter* tabFldSplit = nullptr;
    PaneSplitter* datenSplit = nullptr;
};
