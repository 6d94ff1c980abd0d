/*
 * Builds a four-tab settings dialog for the viewer, fills its controls from ViewerConfig and
 * writes them back. Controls are found again by object name through button() and fontControl, so
 * the names given in buildControls tie together construction, the signal connections, loading and
 * saving. LoadKLVViewerSettings fills the controls from the store. showEvent records the
 * column-heading choice and redraws both font panels. accept, which reject also reaches, saves the
 * query and font settings in one batch and asks the main window to redo its column headings when
 * that choice changed. Font changes reach open windows through main-window methods called by name
 * as soon as they are chosen, so closing the dialog cannot take them back.
 */
#include "ViewerEinstellungenDialog.h"

#include "FormSupport.h"
#include "MainModul.h"
#include "SettingsStore.h"
#include "ViewerConfig.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaMethod>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace MainModul;
using Key = ViewerConfig::Key;

namespace {

// These are message numbers for GetMessageTextByNr. The two font titles also serve, as digit
// strings, as the captions of the two font group boxes.
constexpr int MsgFormFontTitle = 588;
constexpr int MsgDataFontTitle = 589;
constexpr int MsgFontDialogTitle = 590;
// HelpTopic uses this one for any tab index outside 0 to 3.
constexpr int MsgHelpOtherTab = 914;
constexpr int MsgHelpFirstTab = 922; // 922 to 925: tabs 0 to 3

// Option buttons are set one by one as the store says: choosing one clears the others of its
// group, and clearing one may leave the group without a choice, which an exclusive group would
// not let go of by itself.
void setOption(QAbstractButton* button, bool on)
{
    // A null button, or one already in the wanted state, is left alone, so no toggled signal fires
    // for it.
    if (!button || button->isChecked() == on)
        return;
    if (on) {
        button->setChecked(true);
        return;
    }
    // With auto-exclusive on, a checked button of a group refuses to uncheck itself. Exclusivity
    // is switched off around setChecked(false) and then restored. For example, if
    // ColumnHeadersNames is checked and the store says false for both heading options, neither
    // stays checked.
    const bool exclusive = button->autoExclusive();
    button->setAutoExclusive(false);
    button->setChecked(false);
    button->setAutoExclusive(exclusive);
}

// A method of the main window, called by name; nothing when it lacks it.
bool callMain(const char* signature, QGenericArgument a0 = QGenericArgument(), QGenericArgument a1 = QGenericArgument())
{
    // The main window is looked up on each call. The result is false when there is no main window,
    // when it has no method with that signature, or when invoke fails.
    QObject* main = App().MainForm.data();
    if (!main)
        return false;
    // Normalising lets callers write signatures with spacing that differs from the meta-object's
    // own form.
    const int index = main->metaObject()->indexOfMethod(QMetaObject::normalizedSignature(signature).constData());
    // A direct connection runs the method before invoke returns, so a QFont& argument has been
    // written by then.
    return index >= 0 && main->metaObject()->method(index).invoke(main, Qt::DirectConnection, a0, a1);
}

} // namespace

ViewerEinstellungenDialog::ViewerEinstellungenDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(u"ViewerEinstellungenDialog"_s);
    setWindowTitle(u"1350"_s);
    buildControls();
    // This runs after buildControls, so every named child already exists when it runs.
    InitFormCommon(this);
    // Only the data sample gets its font here. ShowFontSample sets both samples again on every
    // show.
    if (QLabel* dataSample = fontControl<QLabel>(u"SampleText", 1))
        dataSample->setFont(App().DataFont);
    m_tabs->setCurrentIndex(0);
    // The third tab's controls are read by nothing: it stays out of sight.
    m_tabs->setTabVisible(2, false);
    // The toggled connection only reacts to later changes, so the field's enabled state is matched
    // to the checkbox once here.
    m_logfileName->setEnabled(isChecked(u"ProtokAktiv"));
    // From here on App().ViewerSettingsForm points at this dialog.
    App().ViewerSettingsForm = this;
}

ViewerEinstellungenDialog::~ViewerEinstellungenDialog() = default;

void ViewerEinstellungenDialog::buildControls()
{
    m_tabs = FormSupport::named(new QTabWidget(this), u"ViewerEinstellungenTab"_s);

    // Tab 0: log, column headings, what is saved.
    auto* general = new QWidget(m_tabs);
    auto* generalLayout = new QVBoxLayout(general);
    auto* logBox = FormSupport::named(new QGroupBox(u"1355"_s, general), u"ProtokollFrame"_s);
    auto* logLayout = new QGridLayout(logBox);
    // The checkbox spans all three columns, above the label, field and open button.
    logLayout->addWidget(FormSupport::named(new QCheckBox(u"1356"_s, logBox), u"ProtokAktiv"_s), 0, 0, 1, 3);
    logLayout->addWidget(FormSupport::named(new QLabel(u"1357"_s, logBox), u"LogfileNameLabel"_s), 1, 0);
    m_logfileName = FormSupport::named(new QLineEdit(logBox), u"LogfileName"_s);
    m_logfileName->setMinimumWidth(260);
    logLayout->addWidget(m_logfileName, 1, 1);
    logLayout->addWidget(FormSupport::named(new QPushButton(u"1358"_s, logBox), u"OpenLogFileButton"_s), 1, 2);
    // Only column 1 stretches, so the log file field takes any extra width.
    logLayout->setColumnStretch(1, 1);
    generalLayout->addWidget(logBox);

    auto* headBox = FormSupport::named(new QGroupBox(u"1359"_s, general), u"ColumnHeadersFrame"_s);
    auto* headLayout = new QVBoxLayout(headBox);
    // Both radio buttons have headBox as parent, so auto-exclusivity makes them one group.
    headLayout->addWidget(FormSupport::named(new QRadioButton(u"1360"_s, headBox), u"ColumnHeadersNames"_s));
    headLayout->addWidget(FormSupport::named(new QRadioButton(u"1361"_s, headBox), u"ColumnHeadersDesc"_s));
    generalLayout->addWidget(headBox);

    auto* saveBox = FormSupport::named(new QGroupBox(general), u"SpeichernFrame"_s);
    auto* saveLayout = new QVBoxLayout(saveBox);
    saveLayout->addWidget(FormSupport::named(new QCheckBox(u"1362"_s, saveBox), u"SaveViewerSettings"_s));
    saveLayout->addWidget(FormSupport::named(new QCheckBox(u"1363"_s, saveBox), u"SaveWindowState"_s));
    generalLayout->addWidget(saveBox);
    generalLayout->addStretch();
    m_tabs->addTab(general, u"1351"_s);

    // Tab 1: saved queries.
    auto* queries = new QWidget(m_tabs);
    auto* queriesLayout = new QVBoxLayout(queries);
    auto* storeBox = FormSupport::named(new QGroupBox(u"1382"_s, queries), u"AbfrageAblageFrame"_s);
    auto* storeLayout = new QGridLayout(storeBox);
    storeLayout->addWidget(FormSupport::named(new QCheckBox(u"1364"_s, storeBox), u"SaveQueryAuto"_s), 0, 0, 1, 2);
    storeLayout->addWidget(FormSupport::named(new QCheckBox(u"1365"_s, storeBox), u"SaveQueryByUser"_s), 1, 0, 1, 2);
    // The two directory options share storeBox as parent and so form one group. Their toggled
    // handlers swap the directory text when the choice moves.
    storeLayout->addWidget(FormSupport::named(new QRadioButton(u"1366"_s, storeBox), u"SaveQueryIndivDir"_s), 2, 0, 1,
                           2);
    storeLayout->addWidget(FormSupport::named(new QRadioButton(u"1367"_s, storeBox), u"SaveQueryInMand"_s), 3, 0, 1, 2);
    storeLayout->addWidget(FormSupport::named(new QLabel(u"1368"_s, storeBox), u"SaveQueryDirLabel"_s), 4, 0);
    m_saveQueryDir = FormSupport::named(new QLineEdit(storeBox), u"SaveQueryDir"_s);
    m_saveQueryDir->setMinimumWidth(300);
    storeLayout->addWidget(m_saveQueryDir, 4, 1);
    storeLayout->setColumnStretch(1, 1);
    queriesLayout->addWidget(storeBox);

    auto* changeBox = FormSupport::named(new QGroupBox(u"1369"_s, queries), u"QueryChangeFrame"_s);
    auto* changeLayout = new QVBoxLayout(changeBox);
    changeLayout->addWidget(FormSupport::named(new QRadioButton(u"1370"_s, changeBox), u"QueryChangeDontSave"_s));
    changeLayout->addWidget(FormSupport::named(new QRadioButton(u"1371"_s, changeBox), u"QueryChangeAskUser"_s));
    changeLayout->addWidget(FormSupport::named(new QRadioButton(u"1372"_s, changeBox), u"QueryChangeSaveAlways"_s));
    queriesLayout->addWidget(changeBox);
    queriesLayout->addStretch();
    m_tabs->addTab(queries, u"1352"_s);

    // The empty third tab keeps the font tab at index 3, which HelpTopic maps to MsgHelpFirstTab +
    // 3.
    m_tabs->addTab(new QWidget(m_tabs), u"1353"_s);

    // Tab 3: the two fonts, each with its own sample.
    auto* fonts = new QWidget(m_tabs);
    auto* fontsLayout = new QVBoxLayout(fonts);
    // Two identical boxes are built: index 0 for the form font and 1 for the data font. Their
    // child widgets share object names and differ only in the "Index" property, which fontControl
    // uses to pick one.
    for (int index : {0, 1}) {
        auto* box = new QGroupBox(QString::number(index == 0 ? MsgFormFontTitle : MsgDataFontTitle), fonts);
        box->setObjectName(index == 0 ? u"FormFontFrame"_s : u"DataFontFrame"_s);
        auto* grid = new QGridLayout(box);
        auto* choose = new QPushButton(u"1374"_s, box);
        choose->setObjectName(index == 0 ? u"FormFontButton"_s : u"DataFontButton"_s);
        // This sets a child's object name and its "Index" property, and returns the widget so it
        // can go straight into a layout call.
        auto indexed = [index](QWidget* w, const char16_t* name) {
            w->setObjectName(QString::fromUtf16(name));
            w->setProperty("Index", index);
            return w;
        };
        grid->addWidget(new QLabel(u"1380"_s, box), 0, 0);
        grid->addWidget(indexed(new QLabel(box), u"FontNameLabel"), 0, 1);
        grid->addWidget(new QLabel(u"1381"_s, box), 1, 0);
        grid->addWidget(indexed(new QLabel(box), u"FontSizeLabel"), 1, 1);
        auto* styles = new QHBoxLayout;
        const QList<QPair<const char16_t*, QString>> boxes{{u"FontBoldBox", u"1375"_s},
                                                           {u"FontItalicBox", u"1376"_s},
                                                           {u"FontUnderlineBox", u"1377"_s},
                                                           {u"FontStrikethroughBox", u"1378"_s}};
        for (const auto& [name, caption] : boxes) {
            auto* styleBox = new QCheckBox(caption, box);
            // They show the font; the font dialog changes it.
            styleBox->setEnabled(false);
            styles->addWidget(indexed(styleBox, name));
        }
        styles->addStretch();
        grid->addLayout(styles, 2, 0, 1, 2);
        auto* sample = new QLabel(u"1379"_s, box);
        sample->setMinimumHeight(36);
        sample->setFrameShape(QFrame::StyledPanel);
        grid->addWidget(indexed(sample, u"SampleText"), 3, 0, 1, 2);
        // The choose button spans the name and size rows in column 2, held at the top.
        grid->addWidget(choose, 0, 2, 2, 1, Qt::AlignTop);
        grid->setColumnStretch(1, 1);
        fontsLayout->addWidget(box);
    }
    fontsLayout->addStretch();
    m_tabs->addTab(fonts, u"1354"_s);

    auto* help = FormSupport::named(new QPushButton(u"1346"_s, this), u"HilfeButton"_s);
    auto* ok = FormSupport::named(new QPushButton(u"1344"_s, this), u"OKButton"_s);
    ok->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(help);
    buttons->addStretch();
    buttons->addWidget(ok);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addLayout(buttons);

    connect(button(u"ProtokAktiv"), &QAbstractButton::toggled, m_logfileName, &QWidget::setEnabled);
    // With an empty file name the button does nothing.
    connect(button(u"OpenLogFileButton"), &QAbstractButton::clicked, this, [this] {
        if (!m_logfileName->text().isEmpty())
            OpenFileWithAssociatedApp(m_logfileName->text());
    });
    // Only the option that becomes checked writes the field. Each switch therefore shows the
    // stored directory of the new choice and drops any unsaved edit in the field.
    connect(button(u"SaveQueryIndivDir"), &QAbstractButton::toggled, this, [this](bool on) {
        if (on)
            m_saveQueryDir->setText(ViewerConfig::get(Key::QuerySaveDirIndiv));
    });
    connect(button(u"SaveQueryInMand"), &QAbstractButton::toggled, this, [this](bool on) {
        if (on)
            m_saveQueryDir->setText(ViewerConfig::get(Key::QuerySaveDirMand));
    });
    // ChooseFont changes App().FormFont in place, through its reference parameter.
    connect(button(u"FormFontButton"), &QAbstractButton::clicked, this,
            [this] { ChooseFont(App().FormFont, GetMessageTextByNr(MsgFormFontTitle)); });
    connect(button(u"DataFontButton"), &QAbstractButton::clicked, this,
            [this] { ChooseFont(App().DataFont, GetMessageTextByNr(MsgDataFontTitle)); });
    // OK goes to the overridden accept, which saves before closing.
    connect(ok, &QAbstractButton::clicked, this, &ViewerEinstellungenDialog::accept);
    connect(help, &QAbstractButton::clicked, this, &ViewerEinstellungenDialog::ShowHelpForTab);

    // With WidgetWithChildrenShortcut, F1 works while the focus is anywhere inside the dialog.
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    f1->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f1, &QShortcut::activated, this, &ViewerEinstellungenDialog::ShowHelpForTab);
    auto* print = new QShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Print), this);
    print->setContext(Qt::WidgetWithChildrenShortcut);
    connect(print, &QShortcut::activated, this, [this] { PrintFormHardcopy(this); });
}

QAbstractButton* ViewerEinstellungenDialog::button(const char16_t* name) const
{
    // Descendants are searched by object name. Q_ASSERT catches a missing name only in debug
    // builds.
    auto* b = findChild<QAbstractButton*>(QString::fromUtf16(name));
    Q_ASSERT(b);
    return b;
}

bool ViewerEinstellungenDialog::isChecked(const char16_t* name) const
{
    return button(name)->isChecked();
}

// ---- Stored settings ---------------------------------------------------------------------

void ViewerEinstellungenDialog::LoadKLVViewerSettings()
{
    // setChecked emits toggled, which also sets the enabled state of the log file field.
    button(u"ProtokAktiv")->setChecked(ViewerConfig::getBool(Key::Logging));
    m_logfileName->setText(ViewerConfig::get(Key::Logfile));
    button(u"SaveQueryAuto")->setChecked(ViewerConfig::getBool(Key::QueryAutoSave));
    button(u"SaveQueryByUser")->setChecked(ViewerConfig::getBool(Key::QuerySaveByUser));
    // One after the other: with both stored the second wins, and its directory shows.
    setOption(button(u"SaveQueryIndivDir"), ViewerConfig::getBool(Key::QuerySaveIndiv));
    setOption(button(u"SaveQueryInMand"), ViewerConfig::getBool(Key::QuerySaveInMand));
    button(u"SaveViewerSettings")->setChecked(ViewerConfig::getBool(Key::SaveViewerSettings));
    button(u"SaveWindowState")->setChecked(ViewerConfig::getBool(Key::SaveWindowState));
    // Don't-save wins over save-always, and ask-user is the choice when neither is stored. Because
    // setOption(true) on an auto-exclusive button clears the others, exactly one of the three ends
    // up checked.
    if (ViewerConfig::getBool(Key::QueryChangeDontSave))
        setOption(button(u"QueryChangeDontSave"), true);
    else if (ViewerConfig::getBool(Key::QueryChangeSaveAlways))
        setOption(button(u"QueryChangeSaveAlways"), true);
    else
        setOption(button(u"QueryChangeAskUser"), true);
    // If both heading flags are stored false, the second call unchecks whatever was checked, and
    // neither heading option stays chosen.
    setOption(button(u"ColumnHeadersNames"), ViewerConfig::getBool(Key::ColHeadersNames));
    setOption(button(u"ColumnHeadersDesc"), ViewerConfig::getBool(Key::ColHeadersDesc));
    // The main window writes the stored fonts straight into App().FormFont and App().DataFont. If
    // it lacks LoadFontSettings, the fonts stay as they are.
    callMain("LoadFontSettings(QString,QFont&)", Q_ARG(QString, u"Form"_s), Q_ARG(QFont&, App().FormFont));
    callMain("LoadFontSettings(QString,QFont&)", Q_ARG(QString, u"Data"_s), Q_ARG(QFont&, App().DataFont));
    // Only the data sample is set here. showEvent redraws both panels.
    if (QLabel* dataSample = fontControl<QLabel>(u"SampleText", 1))
        dataSample->setFont(App().DataFont);
}

void ViewerEinstellungenDialog::SaveKLVViewerSettings()
{
    // The Batch lives until the method returns, so every write below is part of one batch.
    const SettingsStore::Batch save;
    // With SaveViewerSettings unchecked, logging, query and heading values keep what is stored.
    // Only the two save flags below are written.
    if (isChecked(u"SaveViewerSettings")) {
        ViewerConfig::setBool(Key::Logging, isChecked(u"ProtokAktiv"));
        ViewerConfig::set(Key::Logfile, m_logfileName->text());
        SaveQuerySettingsBoxes();
        ViewerConfig::setBool(Key::ColHeadersNames, isChecked(u"ColumnHeadersNames"));
        ViewerConfig::setBool(Key::ColHeadersDesc, isChecked(u"ColumnHeadersDesc"));
    }
    // These two flags are always written, so unchecking SaveViewerSettings is itself remembered.
    ViewerConfig::setBool(Key::SaveViewerSettings, isChecked(u"SaveViewerSettings"));
    ViewerConfig::setBool(Key::SaveWindowState, isChecked(u"SaveWindowState"));
}

void ViewerEinstellungenDialog::SaveQuerySettingsBoxes()
{
    ViewerConfig::setBool(Key::QueryAutoSave, isChecked(u"SaveQueryAuto"));
    ViewerConfig::setBool(Key::QuerySaveByUser, isChecked(u"SaveQueryByUser"));
    ViewerConfig::setBool(Key::QuerySaveIndiv, isChecked(u"SaveQueryIndivDir"));
    ViewerConfig::setBool(Key::QuerySaveInMand, isChecked(u"SaveQueryInMand"));
    // The directory text goes only to the key of the chosen option. When SaveQueryIndivDir is not
    // checked, whether InMand or nothing is chosen, the text goes to QuerySaveDirMand.
    ViewerConfig::set(isChecked(u"SaveQueryIndivDir") ? Key::QuerySaveDirIndiv : Key::QuerySaveDirMand,
                      m_saveQueryDir->text());
    ViewerConfig::setBool(Key::QueryChangeDontSave, isChecked(u"QueryChangeDontSave"));
    ViewerConfig::setBool(Key::QueryChangeAskUser, isChecked(u"QueryChangeAskUser"));
    ViewerConfig::setBool(Key::QueryChangeSaveAlways, isChecked(u"QueryChangeSaveAlways"));
}

void ViewerEinstellungenDialog::SaveFontSettings(const QString& prefix, const QFont& font)
{
    ViewerConfig::set(Key::FontName, font.family(), prefix);
    // The size is stored as whole points. For example, 10.5 points becomes "11" through qRound,
    // while the size label shows "10.5".
    ViewerConfig::set(Key::FontSize, QString::number(qRound(font.pointSizeF())), prefix);
    // The prefix ("Form" or "Data") picks the group the keys are written under.
    ViewerConfig::setBool(Key::FontBold, font.bold(), prefix);
    ViewerConfig::setBool(Key::FontItalic, font.italic(), prefix);
    ViewerConfig::setBool(Key::FontUnderline, font.underline(), prefix);
    ViewerConfig::setBool(Key::FontStrikethrough, font.strikeOut(), prefix);
}

// ---- Fonts -------------------------------------------------------------------------------

void ViewerEinstellungenDialog::ChooseFont(QFont& font, const QString& title)
{
    bool ok = false;
    // The current font is the dialog's starting choice. The window title joins the font dialog
    // message, a space and the caller's title.
    const QFont chosen = QFontDialog::getFont(&ok, font, this, GetMessageTextByNr(MsgFontDialogTitle) + u' ' + title);
    if (ok) {
        // Only the family, size and four style flags are copied into the target, so its other
        // properties stay as they were.
        font.setFamily(chosen.family());
        // A font sized in pixels reports a point size of -1. In that case the target keeps its old
        // size.
        if (chosen.pointSizeF() > 0)
            font.setPointSizeF(chosen.pointSizeF());
        font.setBold(chosen.bold());
        font.setItalic(chosen.italic());
        font.setStrikeOut(chosen.strikeOut());
        font.setUnderline(chosen.underline());
        // What is open takes the font at once, this dialog as well; its samples then show
        // the two fonts again.
        callMain("ApplyFonts()");
        // The identity test limits SetElementsSize to changes of the form font.
        if (&font == &App().FormFont)
            callMain("SetElementsSize()");
    }
    // Both panels are redrawn even when the font dialog was cancelled.
    ShowFontSample(0, App().FormFont);
    ShowFontSample(1, App().DataFont);
}

void ViewerEinstellungenDialog::ShowFontSample(int index, const QFont& font)
{
    if (auto* name = fontControl<QLabel>(u"FontNameLabel", index))
        name->setText(font.family());
    if (auto* size = fontControl<QLabel>(u"FontSizeLabel", index))
        size->setText(QString::number(font.pointSizeF()));
    if (auto* b = fontControl<QCheckBox>(u"FontBoldBox", index))
        b->setChecked(font.bold());
    if (auto* b = fontControl<QCheckBox>(u"FontItalicBox", index))
        b->setChecked(font.italic());
    if (auto* b = fontControl<QCheckBox>(u"FontUnderlineBox", index))
        b->setChecked(font.underline());
    if (auto* b = fontControl<QCheckBox>(u"FontStrikethroughBox", index))
        b->setChecked(font.strikeOut());
    if (auto* sample = fontControl<QLabel>(u"SampleText", index))
        sample->setFont(font);
}

// ---- Showing and closing -----------------------------------------------------------------

void ViewerEinstellungenDialog::showEvent(QShowEvent* event)
{
    // This is the baseline that accept compares with, to tell whether the column headings need
    // redoing.
    m_namesAtActivation = isChecked(u"ColumnHeadersNames");
    ShowFontSample(0, App().FormFont);
    ShowFontSample(1, App().DataFont);
    QDialog::showEvent(event);
}

void ViewerEinstellungenDialog::okClicked()
{
    // Query settings and both fonts are saved whatever SaveViewerSettings says. They go into one
    // batch, like SaveKLVViewerSettings.
    const SettingsStore::Batch save;
    SaveQuerySettingsBoxes();
    SaveFontSettings(u"Form"_s, App().FormFont);
    SaveFontSettings(u"Data"_s, App().DataFont);
}

void ViewerEinstellungenDialog::accept()
{
    // Saving comes before QDialog::accept hides the dialog.
    okClicked();
    QDialog::accept();
    // Headings are redone only when the names option differs from the one at show time. The
    // baseline is then updated, so a second accept with no change does nothing.
    if (isChecked(u"ColumnHeadersNames") != m_namesAtActivation) {
        m_namesAtActivation = isChecked(u"ColumnHeadersNames");
        callMain("UpdateAllQueryDataColumnHeaders()");
    }
}

void ViewerEinstellungenDialog::reject()
{
    // Without a cancel, closing the dialog is its OK: the changes are in effect already.
    accept();
}

// ---- Help --------------------------------------------------------------------------------

QString ViewerEinstellungenDialog::HelpTopic() const
{
    const int tab = m_tabs->currentIndex();
    // Tabs 0 to 3 map to MsgHelpFirstTab + tab, so tab 3 gives 925. An index of -1, or anything
    // outside that range, falls back to MsgHelpOtherTab.
    return GetMessageTextByNr(tab >= 0 && tab <= 3 ? MsgHelpFirstTab + tab : MsgHelpOtherTab);
}

void ViewerEinstellungenDialog::ShowHelpForTab()
{
    ShowHelpTopic(HelpTopic());
}
