/*
 * Turns the query window's current state into one export request and opens the export with it.
 * FromWindow reads the window by the object names of its controls and by its dynamic properties
 * into a QueryExportSource; a control that is not found leaves its default. ShowExportDialog
 * copies that source into an ExportRequest and chooses the export fields in one of two ways. For
 * rows taken from the window, the fields are the result list's columns in their on-screen order.
 * Otherwise they are the checked field-list rows, or all of them when none is checked.
 * QueryFld2ExportFld builds one export field from a field-list row's tag record.
 */
#include "QueryExportHandoff.h"

#include "FieldListPane.h"
#include "ListViewHelpers.h"
#include "MainModul.h"
#include "QueryTag.h"
#include "ResultListView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHash>
#include <QLineEdit>
#include <QRadioButton>
#include <QTreeWidget>

using namespace Qt::StringLiterals;
using namespace MainModul;

namespace {

// The message shown when the window has no field list, or an empty one.
constexpr int MsgNoFields = 139;

// The row's catalogue record lives in column 0 under RowTagRole. A null row gives an empty string,
// so field lookups on a row that is not there yield empty fields.
QString rowTag(const QTreeWidgetItem* item)
{
    return item ? item->data(0, ListViewHelpers::RowTagRole).toString() : QString();
}

// The field key stored with the row; empty for a null row.
QString rowKey(const QTreeWidgetItem* item)
{
    return item ? item->data(0, FieldListPane::RowKeyRole).toString() : QString();
}

// A recursive search by object name; a null window gives null, so FromWindow also works without a
// window.
template <class T>
T* find(QWidget* window, const QString& name)
{
    return window ? window->findChild<T*>(name) : nullptr;
}

// The current item counts only while it is selected; otherwise the first selected item is used,
// and null when nothing is selected.
QTreeWidgetItem* selectedRow(QTreeWidget* list)
{
    if (!list)
        return nullptr;
    QTreeWidgetItem* item = list->currentItem();
    if (item && item->isSelected())
        return item;
    const QList<QTreeWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

} // namespace

QueryExportSource QueryExportSource::FromWindow(QWidget* window)
{
    QueryExportSource source;
    source.window = window;
    source.fieldList = find<QTreeWidget>(window, u"FeldListe"_s);
    source.resultList = find<ResultListView>(window, u"DatenListe"_s);
    source.tableRow = selectedRow(find<QTreeWidget>(window, u"TabellenListe"_s));
    if (window) {
        source.tableName = window->property("AktTableName").toString();
        source.tableId = window->property("AktTableID").toString();
        const QVariant at = window->property("RunBrokenOffAt");
        // A property that is not set reads as -1. The window clears both properties when its rows
        // go outside a run.
        source.brokenOffAt = at.isValid() ? at.toInt() : -1;
        const QVariant total = window->property("RunBrokenOffTotal");
        source.brokenOffTotal = total.isValid() ? total.toInt() : -1;
    }
    if (auto* box = find<QLineEdit>(window, u"Kriterien"_s))
        source.criteria = box->text();
    if (auto* box = find<QLineEdit>(window, u"Sortierung"_s))
        source.order = box->text();
    if (auto* box = find<QComboBox>(window, u"Schluessel"_s))
        source.key = box->currentText();
    if (auto* box = find<QComboBox>(window, u"Ablageart"_s)) {
        source.storageKindText = box->currentText();
        // The storage kind is taken only when the item data converts to an int; otherwise the
        // default 9 stays.
        bool isNumber = false;
        const int kind = box->currentData().toInt(&isNumber);
        if (isNumber)
            source.storageKind = kind;
    }
    if (auto* button = find<QRadioButton>(window, u"UNDVerknuepfung"_s))
        source.andJunction = button->isChecked();
    if (auto* button = find<QRadioButton>(window, u"Aufsteigend"_s))
        source.ascending = button->isChecked();
    if (auto* box = find<QCheckBox>(window, u"ZeilenSelektion"_s))
        source.byRows = box->isChecked();
    return source;
}

ExportRequest::Field QueryExportHandoff::QueryFld2ExportFld(const QTreeWidgetItem* fieldItem)
{
    ExportRequest::Field field;
    // A null row gives a default-constructed field.
    if (!fieldItem)
        return field;
    const QString tag = rowTag(fieldItem);
    field.key = rowKey(fieldItem);
    // The caption is tag field 4 while ColumnHeadersDesc is on, else the row's visible text. Field
    // 6 holds the table-part flag and field 5 the type code.
    field.caption = ViewerFlag(u"ColumnHeadersDesc"_s, ViewerConfig::Key::ColHeadersDesc) ? QueryTag::Tag2Field(tag, 4)
                                                                                          : fieldItem->text(0);
    field.tablePart = QueryTag::ToBool(QueryTag::Tag2Field(tag, 6));
    field.tag = QueryTag::FieldTag2QueryFldName(tag);
    field.typeCode = QueryTag::Tag2Field(tag, 5);
    return field;
}

ExportDialog* QueryExportHandoff::ShowExportDialog(const QueryExportSource& source, int ExportType, bool RowsFromCaller)
{
    // Refused before any request is built, so nothing is opened and the caller gets null.
    if (!source.fieldList || source.fieldList->topLevelItemCount() == 0) {
        ShowMessageBox(GetMessageTextByNr(MsgNoFields));
        return nullptr;
    }
    ExportRequest request;
    request.exportType = ExportType;
    // A selected table row wins over the window's properties: its text is the caption and its tag
    // field 3 the id.
    request.caption = source.tableRow ? source.tableRow->text(0) : source.tableName;
    request.tableId = source.tableRow ? QueryTag::Tag2Field(rowTag(source.tableRow), 3) : source.tableId;
    request.caller = source.window;
    request.rowsFromCaller = RowsFromCaller;
    // A row count is given only for rows from the window; without a result list it stays 0.
    request.rowCount = RowsFromCaller && source.resultList ? source.resultList->rowCount() : 0;
    // The rows shown are what a run broken off had read: the export's end says so.
    if (RowsFromCaller && source.brokenOffAt >= 0) {
        request.rowsNote = source.brokenOffTotal >= 0
                               ? FormatMessage(1823, QString(), source.brokenOffAt, source.brokenOffTotal)
                               : FormatMessage(1824, QString(), source.brokenOffAt);
    }
    request.criteria = source.criteria;
    request.andJunction = source.andJunction;
    request.byRows = source.byRows;
    request.order = source.order;
    request.key = source.key;
    request.storageKindText = source.storageKindText;
    request.storageKind = source.storageKind;
    request.ascending = source.ascending;

    if (RowsFromCaller) {
        // The field list's rows by key (the first of a key), found once per column.
        QHash<QString, const QTreeWidgetItem*> fieldRows;
        for (int i = 0; i < source.fieldList->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* row = source.fieldList->topLevelItem(i);
            if (const QString key = rowKey(row); !fieldRows.contains(key))
                fieldRows.insert(key, row);
        }
        // The columns as the user sees them, in the order they were dragged into.
        ResultListView* list = source.resultList;
        const int columns = list ? list->columnCount() : 0;
        // Positions are mapped to logical columns so the export follows the order on screen, not
        // the order of insertion.
        for (int position = 0; position < columns; ++position) {
            const int column = list->columnAtPosition(position);
            const QString key = list->columnKey(column);
            // A column whose key has no field row gets an empty tag, so its type code and
            // table-part field are read from an empty record.
            const QString tag = rowTag(fieldRows.value(key));
            ExportRequest::Field field;
            field.key = key;
            field.caption = list->columnCaption(column);
            field.tablePart = QueryTag::ToBool(QueryTag::Tag2Field(tag, 6));
            // The tag comes from the result list's column, unlike QueryFld2ExportFld, which
            // derives it from the field row.
            field.tag = list->columnTag(column);
            field.typeCode = QueryTag::Tag2Field(tag, 5);
            request.fields.append(field);
        }
    } else {
        // Only top-level rows are visited; child rows are never exported.
        for (int i = 0; i < source.fieldList->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* field = source.fieldList->topLevelItem(i);
            if (field->checkState(0) == Qt::Checked)
                request.fields.append(QueryFld2ExportFld(field));
        }
        // No field chosen: every field is exported.
        if (request.fields.isEmpty()) {
            for (int i = 0; i < source.fieldList->topLevelItemCount(); ++i)
                request.fields.append(QueryFld2ExportFld(source.fieldList->topLevelItem(i)));
        }
    }
    return ExportRequest::Open(request);
}
