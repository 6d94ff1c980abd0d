#include "FileDialogLanguage.h"

#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QStyle>
#include <QTreeView>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The columns of QFileSystemModel.
constexpr int NameColumn = 0;
constexpr int SizeColumn = 1;
constexpr int TypeColumn = 2;
constexpr int DateColumn = 3;

// The file system model's sizes and dates, written by the default locale.
class LocaleFileModel : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files || (index.column() != SizeColumn && index.column() != DateColumn))
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        if (index.column() == SizeColumn)
            return files->isDir(source) ? QString() : QLocale().formattedDataSize(files->size(source));
        return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
    }
};

// Room for the widest size and date the default locale writes, whichever folder is shown.
int sampleWidth(const QTreeView& view, int column)
{
    const QLocale locale;
    QStringList samples;
    if (column == SizeColumn) {
        samples = {locale.formattedDataSize(1023), locale.formattedDataSize(1024 * 1024 - 1),
                   locale.formattedDataSize(qint64(1024) * 1024 * 1024 * 1024 - 1)};
    } else if (column == DateColumn) {
        samples = {locale.toString(QDateTime(QDate(2000, 12, 28), QTime(23, 58)), QLocale::ShortFormat)};
    }
    const QFontMetrics metrics(view.font());
    int width = 0;
    for (const QString& sample : std::as_const(samples))
        width = std::max(width, metrics.horizontalAdvance(sample));
    if (width == 0)
        return 0;
    // The item's text margins, as the style draws them.
    const int margin = view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1;
    return width + 2 * margin + metrics.horizontalAdvance(u' ');
}

// Widens the size, type and date columns to what they show (never narrows one), and gives the
// name column what is left of the view, down to a third of it.
void fitColumns(QTreeView* view)
{
    if (!view || !view->model())
        return;
    QHeaderView* header = view->header();
    for (const int column : {SizeColumn, TypeColumn, DateColumn}) {
        const int needed = std::max({sampleWidth(*view, column), header->sectionSizeHint(column),
                                     static_cast<QAbstractItemView*>(view)->sizeHintForColumn(column)});
        if (header->sectionSize(column) < needed)
            header->resizeSection(column, needed);
    }
    const int room = view->viewport()->width();
    const int excess = header->length() - room;
    if (excess > 0 && !header->isSectionHidden(NameColumn))
        header->resizeSection(NameColumn, std::max(room / 3, header->sectionSize(NameColumn) - excess));
}

} // namespace

void FileDialogLanguage::Install()
{
    static const QString name = u"FileDialogLanguage"_s;
    if (!qApp || qApp->findChild<FileDialogLanguage*>(name, Qt::FindDirectChildrenOnly))
        return;
    auto* filter = new FileDialogLanguage(qApp);
    filter->setObjectName(name);
    qApp->installEventFilter(filter);
}

void FileDialogLanguage::Apply(QFileDialog* dialog)
{
    // Once only; a dialog with a proxy model of its caller's keeps it.
    if (!dialog || dialog->proxyModel())
        return;
    auto* files = dialog->findChild<QFileSystemModel*>();
    auto* view = dialog->findChild<QTreeView*>(u"treeView"_s);
    if (!files || !view)
        return; // the desktop's dialog, which follows the desktop's locale
    // A new model clears the views' selection: the entries chosen (the file the dialog
    // proposes) are chosen again in it.
    QList<QPersistentModelIndex> chosen;
    if (QItemSelectionModel* selection = view->selectionModel()) {
        for (const QModelIndex& row : selection->selectedRows())
            chosen.append(row);
    }
    auto* model = new LocaleFileModel(dialog);
    dialog->setProxyModel(model);
    for (const QPersistentModelIndex& row : std::as_const(chosen)) {
        if (row.isValid())
            view->selectionModel()->select(model->mapFromSource(row),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    fitColumns(view);
    // Each folder the dialog lists widens the columns once its entries are read.
    connect(files, &QFileSystemModel::directoryLoaded, view, [view] { fitColumns(view); });
}

bool FileDialogLanguage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show) {
        if (auto* dialog = qobject_cast<QFileDialog*>(watched))
            Apply(dialog);
    }
    return QObject::eventFilter(watched, event);
}
