/*
 * Builds and drives the export dialog: a read-only summary of the caller's selection, the field
 * list, and one options page per registered format, of which only the page for the export's kind
 * is shown. A caller fills it through SetExportProperties, which picks the kind through
 * SetupExportTabs and loads the page's stored settings, and then SetExportFldListe. StarteExport
 * reads the controls back into an ExportJob through currentJob and asks the page for a writer. The
 * writer checks its target, putting its questions through ask and tell, and then goes with the job
 * to an ExportRun parented to the dialog, which hides. When the run finishes, the target names are
 * stored if the target was written, and the dialog unloads itself; the file-level runningDialog
 * pointer lets IsExportRunning see the run from anywhere.
 */
#include "ExportDialog.h"

#include "ExportFormatRegistry.h"
#include "ExportOptionsPage.h"
#include "ExportProgressDialog.h"
#include "ExportRun.h"
#include "ExportWriter.h"
#include "FormSupport.h"
#include "KLVTAVArtInfo.h"
#include "KLVTools.h"
#include "ListViewHelpers.h"
#include "MainModul.h"
#include "QueryTag.h"
#include "ServerWait.h"
#include "SettingsStore.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace MainModul;

namespace {

// Message numbers looked up by GetMessageTextByNr when shown; the general help number is used when
// the export kind has no registered format.
constexpr int MsgNoRows = 282;
constexpr int MsgNoWriter = 296;
constexpr int MsgGeneralHelp = 908;

// Sets the object name that findChild later looks controls up by, and hands the widget back so
// that creating and naming fit in one expression.
template <class T>
T* named(const char16_t* name, T* widget)
{
    widget->setObjectName(QString::fromUtf16(name));
    return widget;
}

QLabel* label(const char16_t* name, const char16_t* message, QWidget* parent)
{
    auto* label = named(name, new QLabel(QString::fromUtf16(message), parent));
    // The texts come from the message files, which a user may change.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The dialog currently running an export; set from the start until the end.
QPointer<ExportDialog> runningDialog;

} // namespace

ExportDialog::ExportDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(u"ExportDialog"_s);
    // An accepted close destroys the dialog; StarteExport hides it instead, so a running export
    // keeps its owner.
    setAttribute(Qt::WA_DeleteOnClose);
    // The start of an export waits for the server here: Esc and closing break it off.
    m_wait = new ServerWait(this);
    buildControls();
    InitFormCommon(this);
    FormSupport::watchKeys(this);
}

ExportDialog::~ExportDialog()
{
    // The export goes with the dialog (the main window goes): the rows written so far are
    // kept. The run asks its prompt, this dialog, nothing more from here on.
    delete m_run;
}

// Creates the shared dialog under the main form on demand; a dialog that unloaded itself, or that
// was deleted so that the QPointer went null, is replaced by a new one on the next call.
ExportDialog* ExportDialog::DefaultInstance()
{
    // An unloaded dialog may wait for its deletion a little: the next use gets a new one, as
    // the first did.
    static QPointer<ExportDialog> instance;
    if (!instance || instance->m_unloaded) {
        instance = new ExportDialog(App().MainForm.data());
        // Without a parent nothing else owns the dialog, so it is deleted when the application is
        // about to quit.
        if (!instance->parent())
            QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [] { delete instance.data(); });
    }
    return instance;
}

// Looks only at the dialog that started the last export; runningDialog goes null when that dialog
// is deleted, and then the answer is false without creating an instance.
bool ExportDialog::IsExportRunning()
{
    return runningDialog && runningDialog->ExportAktiv();
}

bool ExportDialog::ExportAktiv() const
{
    // False before a start and after a failed start, which deletes m_run and sets it to null.
    return m_run && m_run->isRunning();
}

// ---- Controls -----------------------------------------------------------------------------

void ExportDialog::buildControls()
{
    // What is exported: the caller's caption and selection, shown as it was handed over.
    auto* selection = named(u"AuswahlFrame", new QGroupBox(u"203"_s, this));
    auto* sel = new QGridLayout(selection);
    // Read-only edits: SetExportProperties sets Tabelle and TabellenID, and currentJob reads them
    // all back by object name.
    auto readOnly = [selection](const char16_t* name) {
        auto* box = named(name, new QLineEdit(selection));
        box->setReadOnly(true);
        // Shown, not edited: the keyboard starts on the options.
        box->setFocusPolicy(Qt::ClickFocus);
        return box;
    };
    sel->addWidget(label(u"TabelleLabel", u"202", selection), 0, 0);
    sel->addWidget(readOnly(u"Tabelle"), 0, 1, 1, 3);
    auto* tableId = readOnly(u"TabellenID");
    // Kept as a hidden child so that findChild still finds it: it carries the table id into the
    // job without being shown.
    tableId->hide();
    sel->addWidget(label(u"BedingungenLabel", u"1457", selection), 1, 0);
    sel->addWidget(readOnly(u"Bedingungen"), 1, 1, 1, 3);
    sel->addWidget(label(u"SchluesselLabel", u"1455", selection), 2, 0);
    sel->addWidget(readOnly(u"Schluessel"), 2, 1);
    sel->addWidget(label(u"AblageartLabel", u"1456", selection), 2, 2);
    sel->addWidget(readOnly(u"AblageartText"), 2, 3);
    sel->addWidget(label(u"SortierungLabel", u"1458", selection), 3, 0);
    sel->addWidget(readOnly(u"Sortierung"), 3, 1, 1, 3);
    auto option = [selection](const char16_t* name, const char16_t* message) {
        auto* button = named(name, new QRadioButton(QString::fromUtf16(message), selection));
        // The radio buttons are disabled: they show the selection's state and are read by
        // currentJob, but the user cannot change them.
        button->setEnabled(false);
        return button;
    };
    auto* junction = new QButtonGroup(selection);
    auto* und = option(u"UNDVerknuepfung", u"1461");
    auto* oder = option(u"ODERVerknuepfung", u"1462");
    junction->addButton(und);
    junction->addButton(oder);
    // Default checks give each group exactly one checked button for currentJob to read, AND and
    // ascending.
    und->setChecked(true);
    auto* direction = new QButtonGroup(selection);
    auto* up = option(u"Aufsteigend", u"1459");
    auto* down = option(u"Absteigend", u"1460");
    direction->addButton(up);
    direction->addButton(down);
    up->setChecked(true);
    auto* byRows = named(u"ZeilenSelektion", new QCheckBox(u"1463"_s, selection));
    byRows->setEnabled(false);
    auto* options = new QHBoxLayout;
    options->addWidget(und);
    options->addWidget(oder);
    options->addSpacing(16);
    options->addWidget(up);
    options->addWidget(down);
    options->addSpacing(16);
    options->addWidget(byRows);
    options->addStretch(1);
    sel->addLayout(options, 4, 0, 1, 4);
    // Columns 1 and 3 hold the edits and share the extra width; the empty row 5 takes the spare
    // height so that the rows stay at the top.
    sel->setColumnStretch(1, 1);
    sel->setColumnStretch(3, 1);
    sel->setRowStretch(5, 1);

    auto* fieldsFrame = named(u"FelderFrame", new QGroupBox(u"1404"_s, this));
    // Holds the fields of the export, which the caller fills, for example through AddExportField;
    // column 0 holds the caption and the item data, column 1 the table-part text.
    m_feldListe = named(u"FeldListe", new QTreeWidget(fieldsFrame));
    m_feldListe->setRootIsDecorated(false);
    m_feldListe->setUniformRowHeights(true);
    m_feldListe->setColumnCount(2);
    m_feldListe->setHeaderLabels({u"1404"_s, u"1425"_s});
    // The kit's width, which gives way where the list is too narrow for the last header.
    ListViewHelpers::SetDefaultColumnWidth(m_feldListe, 0, 160);
    m_feldListe->setMinimumWidth(220);
    (new QVBoxLayout(fieldsFrame))->addWidget(m_feldListe);

    // One page per format, in the order of the kinds; the export's kind shows its own alone.
    m_tabs = named(u"ExportEinstellungenTab", new QTabWidget(this));
    // Every registered format gets a page, keyed by its kind in m_pages; SetupExportTabs later
    // hides every tab but the one for the export's kind.
    for (const ExportFormat& format : ExportFormatRegistry::Formats()) {
        ExportOptionsPage* page = format.makePage(m_tabs);
        m_pages.insert(format.kind, page);
        m_tabs->addTab(page, QString::number(format.tabMessage));
    }

    m_startButton = named(u"StartButton", new QPushButton(u"1451"_s, this));
    // Start is the default button, so Enter starts; the other buttons leave auto-default off, so
    // focusing them does not take Enter over.
    m_startButton->setDefault(true);
    m_abbruchButton = named(u"AbbruchButton", new QPushButton(u"33"_s, this));
    m_abbruchButton->setAutoDefault(false);
    auto* help = named(u"HilfeButton", new QPushButton(u"47"_s, this));
    help->setAutoDefault(false);
    connect(m_startButton, &QPushButton::clicked, this, &ExportDialog::StarteExport);
    // Cancel goes through reject, which only breaks off a start that is waiting instead of
    // closing.
    connect(m_abbruchButton, &QPushButton::clicked, this, &ExportDialog::reject);
    // The help topic follows the current kind and is read at the time of the click.
    connect(help, &QPushButton::clicked, this, [this] { ShowHelpTopic(GetMessageTextByNr(helpMessage())); });

    auto* top = new QHBoxLayout;
    top->addWidget(selection, 3);
    top->addWidget(fieldsFrame, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_startButton);
    buttons->addWidget(m_abbruchButton);
    buttons->addStretch(1);
    buttons->addWidget(help);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(m_tabs);
    layout->addLayout(buttons);
    resize(780, 560);
}

int ExportDialog::helpMessage() const
{
    // Falls back to the general help when no format is registered for m_exportType, for example
    // while it is still 0 before SetupExportTabs.
    const ExportFormat* format = ExportFormatRegistry::Find(m_exportType);
    return format ? format->helpMessage : MsgGeneralHelp;
}

bool ExportDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Help and hard-copy keys on a watched object are handled with the current kind's help message
    // and swallowed; other events pass on as usual.
    if (FormSupport::helpOrHardcopyKeyIn(this, watched, event, helpMessage()))
        return true;
    return QDialog::eventFilter(watched, event);
}

// ---- Set-up -------------------------------------------------------------------------------

void ExportDialog::SetExportProperties(const QString& caption, const QString& tableId, int exportType,
                                       bool rowsFromCaller, QObject* caller, int rowCount)
{
    // Relies on buildControls having made these edits; findChild would otherwise return null.
    findChild<QLineEdit*>(u"Tabelle"_s)->setText(caption);
    findChild<QLineEdit*>(u"TabellenID"_s)->setText(tableId);
    // Every page learns the caption, not only the one shown.
    for (ExportOptionsPage* page : std::as_const(m_pages))
        page->setCaption(caption);
    // The kind must be set before page() is used below, because page() looks up m_exportType.
    SetupExportTabs(exportType);
    m_rowsFromCaller = rowsFromCaller;
    m_caller = caller;
    m_callerRowCount = rowCount;
    // Only the chosen page loads its stored settings, keyed by the caption; a kind with no page
    // loads nothing.
    if (ExportOptionsPage* current = page())
        current->load(caption);
}

void ExportDialog::SetupExportTabs(int kind)
{
    m_exportType = kind;
    const ExportFormat* format = ExportFormatRegistry::Find(kind);
    setWindowTitle(format ? GetMessageTextByNr(format->captionMessage) : QString());
    // Tabs are hidden rather than removed, so the tab widget keeps every page for the next kind;
    // when the kind has no page, every tab is hidden.
    for (int i = 0; i < m_tabs->count(); ++i)
        m_tabs->setTabVisible(i, m_tabs->widget(i) == page());
    if (page())
        m_tabs->setCurrentWidget(page());
}

ExportOptionsPage* ExportDialog::page() const
{
    return m_pages.value(m_exportType);
}

void ExportDialog::SetExportFldListe(QTreeWidget* callerFieldList)
{
    // Held as a QPointer, so a caller list deleted later simply stops being searched by
    // currentJob.
    m_callerFieldList = callerFieldList;
    // The kind must already be set, since it picks the page, and FeldListe must already hold the
    // fields that currentJob reads.
    if (ExportOptionsPage* current = page())
        current->setFields(currentJob().fields);
}

QTreeWidgetItem* ExportDialog::AddExportField(QTreeWidget* list, const QString& key, const QString& caption,
                                              const QString& tablePartText, const QString& tag, const QString& typeCode)
{
    // The item goes straight into the list; key, tag and type code are stored on column 0 under
    // the role constants, which currentJob reads back.
    auto* item = new QTreeWidgetItem(list);
    item->setText(0, caption);
    item->setText(1, tablePartText);
    item->setData(0, FieldKeyRole, key);
    item->setData(0, FieldTagRole, tag);
    item->setData(0, FieldTypeRole, typeCode);
    return item;
}

ExportJob ExportDialog::currentJob() const
{
    const auto text = [this](const QString& name) { return findChild<QLineEdit*>(name)->text(); };
    const auto checked = [this](const QString& name) { return findChild<QAbstractButton*>(name)->isChecked(); };
    ExportJob job;
    job.exportType = m_exportType;
    job.caption = text(u"Tabelle"_s);
    job.tableId = text(u"TabellenID"_s);
    job.rowsFromCaller = m_rowsFromCaller;
    // The rows note only applies when the caller supplies the rows.
    job.rowsNote = m_rowsFromCaller ? m_rowsNote : QString();
    job.criteria = text(u"Bedingungen"_s);
    job.key = text(u"Schluessel"_s);
    // Caller rows come in the caller's order, so neither a sort key nor an order is sent; the key
    // is also dropped when it equals the application's no-key text.
    job.sortKey = m_rowsFromCaller || job.key == App().NoKeyText ? QString() : job.key;
    job.order = m_rowsFromCaller ? QString() : text(u"Sortierung"_s);
    job.storageKindText = text(u"AblageartText"_s);
    job.aliveFlag = m_exportAliveFlag;
    job.byRows = checked(u"ZeilenSelektion"_s);
    job.andJunction = checked(u"UNDVerknuepfung"_s);
    job.ascending = checked(u"Aufsteigend"_s);

    const KLVTools tools;
    for (int i = 0; i < m_feldListe->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = m_feldListe->topLevelItem(i);
        ExportField field;
        field.caption = item->text(0);
        field.key = item->data(0, FieldKeyRole).toString();
        field.tag = item->data(0, FieldTagRole).toString();
        // Column 1 holds the server's true or false text, which is turned into a bool here.
        field.tablePart = ErpText2Bool(item->text(1));
        QString typeCode = item->data(0, FieldTypeRole).toString();
        // Only when the item has no type code: the caller's list is searched by key, the code is
        // taken from the matching row's tag through QueryTag::Tag2Field, and the first non-empty
        // result ends the search; with no match or no caller list the code stays empty.
        for (int r = 0; typeCode.isEmpty() && m_callerFieldList && r < m_callerFieldList->topLevelItemCount(); ++r) {
            const QTreeWidgetItem* row = m_callerFieldList->topLevelItem(r);
            if (row->data(0, FieldKeyRole).toString() == field.key)
                typeCode = QueryTag::Tag2Field(row->data(0, FieldTagRole).toString(), 5);
        }
        field.type = tools.GetTAVArtInfo(typeCode);
        job.fields.append(field);
    }
    return job;
}

// ---- Start --------------------------------------------------------------------------------

bool ExportDialog::ask(const QString& question, Choice choice)
{
    // A yes/no question is true only on Yes, any other only on Ok; every other answer gives false.
    if (choice == Choice::YesNo)
        return ShowMessageBox(question, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    return ShowMessageBox(question, QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

void ExportDialog::tell(const QString& text)
{
    ShowMessageBox(text);
}

// Returns true when the check failed: it shows the check's message if there is one, and moves the
// focus to the page control named by the check's option so the user can correct it.
bool ExportDialog::refused(const ExportCheck& check)
{
    if (check.passed())
        return false;
    if (!check.message().isEmpty())
        ShowMessageBox(check.message());
    if (ExportOptionsPage* current = page()) {
        if (QWidget* control = current->focusControl(check.option()))
            control->setFocus();
    }
    return true;
}

void ExportDialog::setStarting(bool starting)
{
    // Disabling Start and Cancel stops a second start or a button close from slipping in through
    // the event loop that a message box runs.
    m_starting = starting;
    m_startButton->setEnabled(!starting);
    m_abbruchButton->setEnabled(!starting);
}

bool ExportDialog::busy() const
{
    // A start counts as busy from setStarting(true), through the run's own starting phase, until
    // the run stops; StarteExport, reject and closeEvent all test it.
    return m_starting || (m_run && (m_run->isStarting() || m_run->isRunning()));
}

void ExportDialog::StarteExport()
{
    // A second click while busy does nothing.
    if (busy())
        return;
    // Goes null if the dialog is deleted during a nested event loop, so each step after a question
    // tests it before touching members.
    const QPointer<ExportDialog> self(this);
    setStarting(true);
    // Every question may run the event loop, in which the dialog may go.
    const auto stop = [this, &self] {
        if (self)
            setStarting(false);
    };

    const ExportJob job = currentJob();
    ExportOptionsPage* current = page();
    std::unique_ptr<ExportWriter> writer = current ? current->createWriter(job) : nullptr;
    // Ends here with a message when the kind has no page or the page makes no writer.
    if (!writer) {
        ShowMessageBox(GetMessageTextByNr(MsgNoWriter));
        return stop();
    }
    // The writer's questions, such as whether to overwrite, come back to ask and tell here.
    writer->setPrompt(this);
    const ExportCheck check = writer->checkTarget();
    // The dialog was deleted during the writer's questions, so nothing of it may be touched, not
    // even to reset the buttons.
    if (!self)
        return;
    if (refused(check))
        return stop();
    // Caller rows with a count of 0 stop only after the target check, so its questions come first.
    if (m_rowsFromCaller && m_callerRowCount == 0) {
        ShowMessageBox(GetMessageTextByNr(MsgNoRows));
        return stop();
    }
    // Every setting of the kind is stored once the target's name passed; what the target
    // itself says (a logon, a table or workbook to replace) comes after the query started.
    // The target's name is stored once the export wrote it: a name that failed is not
    // offered again.
    current->store(job.caption, false);
    const QList<std::pair<ExportSettings::Entry, QString>> names = current->targetNames();

    m_run = new ExportRun(job, std::move(writer), m_caller.data(), m_callerRowCount, this);
    // Ties the run's lifetime to the dialog, so unloading the dialog also deletes the run.
    m_run->setParent(this);
    // The names and the caption are captured by value, so the stored values are the ones in force
    // at the start.
    connect(m_run, &ExportRun::finished, this, [this, names, caption = job.caption] {
        if (m_run && m_run->targetWritten()) {
            const SettingsStore::Batch save;
            for (const auto& [entry, value] : names)
                ExportSettings::Write(entry, caption, value);
        }
        // The dialog unloads at the end of every run, whether the target was written or not.
        unload();
    });
    // Set before the start, so IsExportRunning sees the run as soon as it counts as running.
    runningDialog = this;
    const ExportCheck started = m_run->start();
    // start may also run the event loop while it waits for the server, so the dialog's existence
    // is tested again.
    if (!self)
        return;
    setStarting(false);
    // A failed start drops the run and leaves the dialog open and usable, with the focus on the
    // option that the check names.
    if (!started.passed()) {
        delete m_run;
        m_run = nullptr;
        refused(started);
        return;
    }
    // Hidden rather than closed: a close would delete the dialog, and the running export with it.
    hide();
}

// ---- Running and the end --------------------------------------------------------------------

void ExportDialog::ExportAbbrechen()
{
    // Only asks the run to stop; the dialog unloads in the finished handler, not here.
    if (m_run)
        m_run->cancel();
}

void ExportDialog::unload()
{
    // Makes DefaultInstance build a new dialog even before deleteLater has taken effect.
    m_unloaded = true;
    hide();
    deleteLater();
}

void ExportDialog::reject()
{
    if (busy()) {
        // While busy, Esc and Cancel only break off the wait for the server and leave the dialog
        // open.
        m_wait->breakOff();
        return;
    }
    // The progress dialog was never shown for this dialog; nothing is stored.
    unload();
}

void ExportDialog::closeEvent(QCloseEvent* event)
{
    if (busy()) {
        // A start that waits for the server is broken off; the dialog stays.
        m_wait->breakOff();
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
    // A close that goes through marks the dialog unloaded, so DefaultInstance replaces it.
    if (event->isAccepted())
        m_unloaded = true;
}
