/*
 * Opens the export dialog for a window's request. It refuses while an export runs; otherwise it
 * fills the dialog's controls, by their object names, with the request's selection and rebuilds
 * its field list. The dialog is then shown application-modal and returned.
 */
#include "ExportRequest.h"

#include "ExportDialog.h"
#include "MainModul.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTreeWidget>

using namespace Qt::StringLiterals;
using namespace MainModul;

namespace {

constexpr int MsgExportRunning = 281;

} // namespace

ExportDialog* ExportRequest::Open(const ExportRequest& request)
{
    if (ExportDialog::IsExportRunning()) {
        ShowMessageBox(GetMessageTextByNr(MsgExportRunning));
        return nullptr;
    }
    ExportDialog* dialog = ExportDialog::DefaultInstance();
    dialog->SetExportProperties(request.caption, request.tableId, request.exportType, request.rowsFromCaller,
                                request.caller, request.rowCount);
    // A rows note applies only to the caller's own rows; a fresh query gets none.
    dialog->setRowsNote(request.rowsFromCaller ? request.rowsNote : QString());

    // The selection as the window shows it.
    const auto setText = [dialog](const QString& name, const QString& text) {
        // A control the dialog lacks is skipped without error.
        if (auto* box = dialog->findChild<QLineEdit*>(name))
            box->setText(text);
    };
    const auto setChecked = [dialog](const QString& name, bool on) {
        if (auto* button = dialog->findChild<QAbstractButton*>(name))
            button->setChecked(on);
    };
    setText(u"Bedingungen"_s, request.criteria);
    // Both buttons of each pair are set, so the pair never keeps an earlier state.
    setChecked(u"UNDVerknuepfung"_s, request.andJunction);
    setChecked(u"ODERVerknuepfung"_s, !request.andJunction);
    setChecked(u"ZeilenSelektion"_s, request.byRows);
    setText(u"Sortierung"_s, request.order);
    setText(u"Schluessel"_s, request.key);
    setText(u"AblageartText"_s, request.storageKindText);
    dialog->setExportAliveFlag(request.storageKind);
    setChecked(u"Aufsteigend"_s, request.ascending);
    setChecked(u"Absteigend"_s, !request.ascending);

    QTreeWidget* list = dialog->feldListe();
    // The list is cleared so fields from an earlier export do not remain.
    list->clear();
    for (const Field& field : request.fields)
        ExportDialog::AddExportField(list, field.key, field.caption, Bool2ErpText(field.tablePart), field.tag,
                                     field.typeCode);
    dialog->SetExportFldListe(nullptr);

    // Application-modal: the other windows wait until the dialog closes.
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    return dialog;
}
