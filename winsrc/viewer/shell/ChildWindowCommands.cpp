/*
 * Main-window menu commands act on whichever child window is active. A query window or an infosys
 * window is told by its object name, and the selected row of a named tree list is found in it. The
 * command then goes to the window by member name through MemberCall::Invoke, with arguments taken
 * from the row's text or from its tab-separated tag. The Enable functions set the enabled state of
 * menu actions from the same lists. Commands that reach the server run inside a ServerWait scope
 * of the window.
 */
#include "ChildWindowCommands.h"

#include "KLV.h"
#include "ListViewHelpers.h"
#include "MainMenus.h"
#include "MainModul.h"
#include "MemberCall.h"
#include "QueryForm.h"
#include "QueryTag.h"
#include "ServerWait.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

// Only the object name decides; a null window is no query window, so every command guarded by this
// check does nothing for it.
bool ChildWindowCommands::IsQueryForm(const QWidget* window)
{
    return window && window->objectName() == u"QueryForm";
}

bool ChildWindowCommands::IsInfosysForm(const QWidget* window)
{
    return window && window->objectName() == u"InfosysForm";
}

// The current item wins when it is selected; otherwise the first entry selectedItems returns. A
// null window, no list of that name or an empty selection all give null.
QTreeWidgetItem* ChildWindowCommands::SelectedItem(const QWidget* window, const QString& listName)
{
    const auto* list = window ? window->findChild<QTreeWidget*>(listName) : nullptr;
    if (!list)
        return nullptr;
    QTreeWidgetItem* item = list->currentItem();
    if (item && item->isSelected())
        return item;
    const QList<QTreeWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

// The index is 1-based over the tag's tab-separated fields: for the tag "a\tb\tc", index 2 gives
// "b". A null item, an index below 1 or an index past the last field gives an empty string,
// because QList::value returns a default for an index outside the list.
QString ChildWindowCommands::TagField(const QTreeWidgetItem* item, int index)
{
    if (!item || index < 1)
        return QString();
    return item->data(0, ListViewHelpers::RowTagRole).toString().split(u'\t').value(index - 1);
}

QString ChildWindowCommands::FieldKey(const QTreeWidgetItem* item)
{
    return item ? item->data(0, QueryForm::RowKeyRole).toString() : QString();
}

// Rename and remove are enabled only in a query window whose table list has a selected row with a
// non-empty tag; a missing action is skipped.
void ChildWindowCommands::EnableExtraTableMenu(const QWidget* window, const MainMenus& menus)
{
    const QTreeWidgetItem* item = IsQueryForm(window) ? SelectedItem(window, u"TabellenListe"_s) : nullptr;
    const bool enable = item && !item->data(0, ListViewHelpers::RowTagRole).toString().isEmpty();
    for (const char16_t* name : {u"TabListeChangeTableNameMenue", u"TabListeRemoveTableMenue"}) {
        if (QAction* a = menus.action(QString::fromUtf16(name)))
            a->setEnabled(enable);
    }
}

// With no selected field, all four entries are disabled. With a selection, only add and expression
// mode are switched on here. Choosing columns depends only on whether the field list has rows.
void ChildWindowCommands::EnableFieldListMenu(const QWidget* window, const MainMenus& menus)
{
    const auto* list = window ? window->findChild<QTreeWidget*>(u"FeldListe"_s) : nullptr;
    const bool selected = SelectedItem(window, u"FeldListe"_s) != nullptr;
    const auto set = [&menus](const char16_t* name, bool on) {
        if (QAction* a = menus.action(QString::fromUtf16(name)))
            a->setEnabled(on);
    };
    if (!selected) {
        for (const char16_t* name :
             {u"VerknHinzufuegenMenue", u"VerknAendernMenue", u"VerknEntfernenMenue", u"FeldExpModusMenue"})
            set(name, false);
    } else {
        // Change and remove keep the state the query window gave them.
        set(u"VerknHinzufuegenMenue", true);
        set(u"FeldExpModusMenue", true);
    }
    set(u"FldListeSpaltenWaehlenMenue", list && list->topLevelItemCount() > 0);
}

// A missing view or model disables all four entries. Show and change need a selection, saving
// needs at least one column, and exporting needs at least one row.
void ChildWindowCommands::EnableDataListMenu(const QWidget* window, const MainMenus& menus)
{
    const auto* view = window ? window->findChild<QAbstractItemView*>(u"DatenListe"_s) : nullptr;
    const QAbstractItemModel* model = view ? view->model() : nullptr;
    const bool selected = view && view->selectionModel() && view->selectionModel()->hasSelection();
    const bool columns = model && model->columnCount() > 0;
    const bool rows = model && model->rowCount() > 0;
    const auto set = [&menus](const char16_t* name, bool on) {
        if (QAction* a = menus.action(QString::fromUtf16(name)))
            a->setEnabled(on);
    };
    set(u"DatensatzZeigenMenue", selected);
    set(u"DatensatzAendernMenue", selected);
    set(u"AbfrageSpeichernMenue", columns);
    set(u"DatenExportierenMenue", rows);
}

// Menu entries count from 1 and the window's method from 0, so entry 1 sorts by column 0.
void ChildWindowCommands::SortTableList(QWidget* window, int entryIndex)
{
    if (IsQueryForm(window))
        MemberCall::Invoke(window, "ResortTabellenListe", {entryIndex - 1});
}

void ChildWindowCommands::BuildFieldListOfSelectedTable(QWidget* window)
{
    if (!IsQueryForm(window))
        return;
    const QTreeWidgetItem* item = SelectedItem(window, u"TabellenListe"_s);
    if (!item)
        return;
    // The table part comes from the table's record, as a double click on the row takes it: a
    // table without one must not open as if it had rows to select.
    MemberCall::Invoke(window, "BuildTableInfos",
                       {item->text(0), TagField(item, 3), QueryTag::ToBool(TagField(item, 11)), true});
}

// The arguments are the row's text, tag field 3 and the key name, as BuildFieldListOfSelectedTable
// takes them.
void ChildWindowCommands::ShowKeyInfo(QWidget* window, const QString& keyName)
{
    if (!IsQueryForm(window))
        return;
    const QTreeWidgetItem* item = SelectedItem(window, u"TabellenListe"_s);
    if (!item)
        return;
    MemberCall::Invoke(window, "ShowSchluesselInfo", {item->text(0), TagField(item, 3), keyName});
}

// The 1-based entry becomes a 0-based index, as in SortTableList.
void ChildWindowCommands::SortFieldList(QWidget* window, int entryIndex)
{
    if (IsQueryForm(window))
        MemberCall::Invoke(window, "ResortFeldListe", {entryIndex - 1});
}

void ChildWindowCommands::AddLinkField(QWidget* window)
{
    if (IsQueryForm(window))
        MemberCall::Invoke(window, "AddExtraFeld", {false});
}

void ChildWindowCommands::ChangeLinkField(QWidget* window)
{
    const QTreeWidgetItem* item = IsQueryForm(window) ? SelectedItem(window, u"FeldListe"_s) : nullptr;
    if (item)
        MemberCall::Invoke(window, "ChangeExtraFeld", {FieldKey(item), false});
}

void ChildWindowCommands::RemoveLinkField(QWidget* window)
{
    const QTreeWidgetItem* item = IsQueryForm(window) ? SelectedItem(window, u"FeldListe"_s) : nullptr;
    if (item)
        MemberCall::Invoke(window, "DeleteExtraFeld", {FieldKey(item)});
}

// A selected link field, as MainModul::IsVerknFeld judges its text, is changed in expression mode;
// any other selected field starts a new expression field instead.
void ChildWindowCommands::ExpressionField(QWidget* window)
{
    const QTreeWidgetItem* item = IsQueryForm(window) ? SelectedItem(window, u"FeldListe"_s) : nullptr;
    if (!item)
        return;
    if (MainModul::IsVerknFeld(item->text(0)))
        MemberCall::Invoke(window, "ChangeExtraFeld", {FieldKey(item), true});
    else
        MemberCall::Invoke(window, "AddExtraFeld", {true});
}

void ChildWindowCommands::SetActiveFieldsSelection(QWidget* window, int scope, int action)
{
    if (IsQueryForm(window))
        MemberCall::Invoke(window, "SetAllFieldsSelection", {scope, action});
}

void ChildWindowCommands::RunSelectedInfosys(QWidget* window)
{
    if (const QTreeWidgetItem* item = SelectedItem(window, u"InfosysListe"_s)) {
        // The session's words for the GUI client come from the server, in the window's wait.
        const ServerWait::Scope busy(ServerWait::of(window), 0, App().MainSession.toStrongRef());
        MainModul::RunInfosysInGui(item->text(0));
    }
}

// Works like RunSelectedInfosys, but views the entry and waits in the catalogue window.
void ChildWindowCommands::ViewSelectedInfosys(QWidget* catalogue)
{
    if (const QTreeWidgetItem* item = SelectedItem(catalogue, u"InfosysListe"_s)) {
        const ServerWait::Scope busy(ServerWait::of(catalogue), 0, App().MainSession.toStrongRef());
        MainModul::ViewInfosysInGui(item->text(0));
    }
}

// Returns false and calls nothing when there is no selected row or no infosys window. Otherwise
// InitControls is called before BuildInfosysInfos, in that order.
bool ChildWindowCommands::OpenSelectedInfosys(QWidget* window, QWidget* infosysWindow)
{
    const QTreeWidgetItem* item = SelectedItem(window, u"InfosysListe"_s);
    if (!item || !infosysWindow)
        return false;
    // The catalogue keeps each row's record in its tag (number, search word, description are
    // its fields 2, 3 and 7), whichever columns it shows; a row without one gives its columns.
    const bool record = !item->data(0, ListViewHelpers::RowTagRole).toString().isEmpty();
    // Without a tag, the second, third and seventh columns stand in for tag fields 2, 3 and 7.
    const QString number = record ? TagField(item, 2) : item->text(1);
    const QString searchWord = record ? TagField(item, 3) : item->text(2);
    const QString description = record ? TagField(item, 7) : item->text(6);
    MemberCall::Invoke(infosysWindow, "InitControls");
    MemberCall::Invoke(infosysWindow, "BuildInfosysInfos", {number, searchWord, description});
    return true;
}
