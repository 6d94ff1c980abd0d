/*
 * A settings dialog for how the viewer shows values. Each of three display modes keeps its own
 * choices for references, dates, numbers, decimal point, booleans and enumerations in its own
 * stored section, while free text, line break, trimming, field-name language, languages and block
 * size are one set for all modes. The constructor builds the controls, connects them and checks a
 * default in each group; LoadLanguages fills both language boxes from a server query, and
 * LoadKLVSessionSettings puts the stored values into the controls. DialogZeigen takes a snapshot,
 * runs the dialog modally, restores the snapshot unless OK was pressed, and otherwise hands over
 * to the main form and then saves. A ServerWait covers every server call, and OK, Cancel and
 * closing defer to it while it is busy.
 */
#include "KLVEinstellungenDialog.h"

#include "KLV.h"
#include "KLVQuery.h"
#include "MainModul.h"
#include "NumberText.h"
#include "ServerWait.h"
#include "SettingsStore.h"
#include "ViewerConfig.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMetaMethod>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScopeGuard>
#include <QShortcut>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace MainModul;

namespace {

constexpr int MsgSamplePrefix = 505;
constexpr int MsgFreeTextSample = 524;
constexpr int MsgEnumTextSample = 535;
constexpr int MsgHelpTopic = 913;
constexpr int MsgBadFlagNumber = 1347;

using Key = ViewerConfig::Key;

// One option group of a display mode: its key, and per button the stored word. Reading
// selects the button of the first word that matches exactly, else the last button; writing
// stores the word of the first checked button, else the last word.
struct OptionGroup
{
    // ViewerConfig key, read and written under the name of a display mode.
    Key key;
    QList<QPair<const char16_t*, const char16_t*>> buttons; // (control, word); the last is the fallback
};

// Built once, on the first call. The fallback is the last pair listed, which is not the last
// button on screen: an unknown reference word checks VerweisDarstRef, an unknown date word
// DatumTAV, and an unknown enumeration word AufzDarstText.
const QList<OptionGroup>& modeGroups()
{
    static const QList<OptionGroup> groups{
        {Key::VerwMode,
         {{u"VerweisDarstExt", u"EXT"},
          {u"VerweisDarstNummer", u"NUM"},
          {u"VerweisDarstSuchwort", u"SW"},
          {u"VerweisDarstRef", u"REF"}}},
        {Key::DateMode, {{u"DatumTAV4", u"TAV4"}, {u"DatumSort", u"SORT"}, {u"DatumTAV", u"TAV"}}},
        {Key::NumMode, {{u"ZahlenDarstRoh", u"RAW"}, {u"ZahlenDarstExt", u"EXT"}, {u"ZahlenDarstTAV", u"TAV"}}},
        {Key::DecimalPoint, {{u"DezPunktPunkt", u"PERIOD"}, {u"DezPunktKomma", u"COMMA"}}},
        {Key::BoolMode, {{u"BoolDarstNum", u"NUM"}, {u"BoolDarstTAV", u"TAV"}}},
        {Key::EnumMode,
         {{u"AufzDarstCode", u"CODE"}, {u"AufzDarstBriefDesc", u"BRIEFDESC"}, {u"AufzDarstText", u"TEXT"}}},
    };
    return groups;
}

// The viewer settings' check box, else its stored value.
bool saveViewerSettings()
{
    return ViewerFlag(u"SaveViewerSettings"_s, Key::SaveViewerSettings);
}

// The object name is what button(), check() and the snapshot find the control by, so every name
// passed here must be unique in the dialog.
QRadioButton* radio(QWidget* parent, const char16_t* name, const QString& caption)
{
    auto* b = new QRadioButton(caption, parent);
    b->setObjectName(QString::fromUtf16(name));
    return b;
}

QLabel* sampleLabel(QWidget* parent, const char16_t* name)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromUtf16(name));
    // The text is filled in later by showSample or UpdateNumberSample.
    l->setMinimumWidth(140);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return l;
}

// A group of option buttons (one per row) with an optional sample label beside them.
QGroupBox* optionGroup(QWidget* parent, const char16_t* name, const QString& title,
                       const QList<QPair<const char16_t*, QString>>& buttons, const char16_t* sample)
{
    auto* box = new QGroupBox(title, parent);
    box->setObjectName(QString::fromUtf16(name));
    auto* layout = new QGridLayout(box);
    int row = 0;
    for (const auto& [control, caption] : buttons)
        layout->addWidget(radio(box, control, caption), row++, 0);
    if (sample)
        layout->addWidget(sampleLabel(box, sample), 0, 1, qMax(row, 1), 1);
    layout->setColumnStretch(1, 1);
    return box;
}

} // namespace

KLVEinstellungenDialog::KLVEinstellungenDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(u"KLVEinstellungenDialog"_s);
    setWindowTitle(u"1300"_s);
    m_wait = new ServerWait(this);
    buildControls();
    InitFormCommon(this);
    m_samplePrefix = GetMessageTextByNr(MsgSamplePrefix);
    // Connections are made before the default checks below, so checking each default runs its
    // toggled handler: the display mode handler calls displayModeClicked(Operating), and each
    // sampled button shows its sample.
    connectControls();
    findChild<QTabWidget*>(u"OptionenTab"_s)->setCurrentIndex(0);
    // A form without stored settings shows the designed choices.
    check(u"DisplaymodeOperating");
    check(u"VerweisDarstRef");
    check(u"DatumTAV4");
    check(u"ZahlenDarstTAV");
    check(u"DezPunktKomma");
    check(u"BoolDarstTAV");
    check(u"AufzDarstText");
    check(u"FTextDarstExt");
    check(u"ZeilenumbruchLF");
    check(u"VarLangDeutsch");
    // Covers what the toggled handlers do not: the number sample and the trim check box, which
    // starts unchecked and so sends no toggle.
    showAllSamples();
    // The newest dialog replaces any earlier one in this slot.
    App().SessionSettingsForm = this;
}

KLVEinstellungenDialog::~KLVEinstellungenDialog() = default;

void KLVEinstellungenDialog::buildControls()
{
    auto* tabs = new QTabWidget(this);
    tabs->setObjectName(u"OptionenTab"_s);

    // Tab 0: how values are shown.
    auto* display = new QWidget(tabs);
    auto* grid = new QGridLayout(display);
    auto* modeBox = new QGroupBox(u"1303"_s, display);
    modeBox->setObjectName(u"DisplaymodeFrame"_s);
    auto* modeLayout = new QHBoxLayout(modeBox);
    modeLayout->addWidget(radio(modeBox, u"DisplaymodeOperating", u"1304"_s));
    modeLayout->addWidget(radio(modeBox, u"DisplaymodeOutput", u"1305"_s));
    modeLayout->addWidget(radio(modeBox, u"DisplaymodeUniversal", u"1306"_s));
    modeLayout->addStretch();
    // The mode box spans both columns of row 0; the option groups fill rows 1 and 2 beneath it.
    grid->addWidget(modeBox, 0, 0, 1, 2);
    grid->addWidget(optionGroup(display, u"VerweisFrame", u"1307"_s,
                                {{u"VerweisDarstRef", u"1308"_s},
                                 {u"VerweisDarstNummer", u"1309"_s},
                                 {u"VerweisDarstSuchwort", u"1310"_s},
                                 {u"VerweisDarstExt", u"1311"_s}},
                                u"BeispielVerweis"),
                    1, 0);
    grid->addWidget(optionGroup(display, u"DatumFrame", u"1312"_s,
                                {{u"DatumTAV", u"1313"_s}, {u"DatumTAV4", u"1314"_s}, {u"DatumSort", u"1315"_s}},
                                u"BeispielDatum"),
                    1, 1);

    auto* numberBox = new QGroupBox(u"1316"_s, display);
    numberBox->setObjectName(u"ZahlenFrame"_s);
    auto* numberLayout = new QGridLayout(numberBox);
    numberLayout->addWidget(radio(numberBox, u"ZahlenDarstTAV", u"1317"_s), 0, 0);
    numberLayout->addWidget(radio(numberBox, u"ZahlenDarstExt", u"1318"_s), 1, 0);
    numberLayout->addWidget(radio(numberBox, u"ZahlenDarstRoh", u"1319"_s), 2, 0);
    auto* pointBox = new QGroupBox(u"1320"_s, numberBox);
    pointBox->setObjectName(u"DezPunktFrame"_s);
    auto* pointLayout = new QVBoxLayout(pointBox);
    pointLayout->addWidget(radio(pointBox, u"DezPunktKomma", u"1321"_s));
    pointLayout->addWidget(radio(pointBox, u"DezPunktPunkt", u"1322"_s));
    // The decimal point box sits beside the three number buttons and spans their rows; the number
    // sample takes row 3 across both columns.
    numberLayout->addWidget(pointBox, 0, 1, 3, 1);
    numberLayout->addWidget(sampleLabel(numberBox, u"BeispielZahl"), 3, 0, 1, 2);
    grid->addWidget(numberBox, 2, 0);

    auto* right = new QVBoxLayout;
    right->addWidget(optionGroup(display, u"BoolFrame", u"1323"_s,
                                 {{u"BoolDarstTAV", u"1324"_s}, {u"BoolDarstNum", u"1325"_s}}, u"BeispielBool"));
    right->addWidget(
        optionGroup(display, u"AufzFrame", u"1326"_s,
                    {{u"AufzDarstText", u"1327"_s}, {u"AufzDarstCode", u"1328"_s}, {u"AufzDarstBriefDesc", u"1329"_s}},
                    u"BeispielAufzaehlung"));
    grid->addLayout(right, 2, 1);
    grid->setRowStretch(3, 1);
    tabs->addTab(display, u"1301"_s);

    // Tab 1: texts, languages and block size.
    auto* texts = new QWidget(tabs);
    auto* textGrid = new QGridLayout(texts);
    auto* freeBox = new QGroupBox(u"1330"_s, texts);
    freeBox->setObjectName(u"FreitextFrame"_s);
    auto* freeLayout = new QGridLayout(freeBox);
    freeLayout->addWidget(radio(freeBox, u"FTextDarstExt", u"1331"_s), 0, 0);
    freeLayout->addWidget(radio(freeBox, u"FTextDarstText", u"1332"_s), 1, 0);
    m_ftLaenge = new QLineEdit(freeBox);
    m_ftLaenge->setObjectName(u"FTLaenge"_s);
    m_ftLaenge->setMaximumWidth(70);
    freeLayout->addWidget(m_ftLaenge, 1, 1);
    freeLayout->addWidget(sampleLabel(freeBox, u"BeispielFreitext"), 0, 2, 2, 1);
    freeLayout->setColumnStretch(2, 1);
    textGrid->addWidget(freeBox, 0, 0, 1, 2);
    // The line-break group has no sample label.
    textGrid->addWidget(optionGroup(texts, u"ZeilenumbruchFrame", u"1333"_s,
                                    {{u"ZeilenumbruchLF", u"LF"_s}, {u"ZeilenumbruchCRLF", u"CR LF"_s}}, nullptr),
                        1, 0);
    textGrid->addWidget(optionGroup(texts, u"VarLangFrame", u"1336"_s,
                                    {{u"VarLangDeutsch", u"1337"_s}, {u"VarLangEnglisch", u"1338"_s}},
                                    u"BeispielVarLang"),
                        1, 1);

    auto* trimBox = new QGroupBox(texts);
    trimBox->setObjectName(u"TrimFrame"_s);
    auto* trimLayout = new QHBoxLayout(trimBox);
    auto* trim = new QCheckBox(u"1339"_s, trimBox);
    trim->setObjectName(u"FeldwerteTrimmen"_s);
    trimLayout->addWidget(trim);
    trimLayout->addWidget(sampleLabel(trimBox, u"BeispielTrimValues"), 1);
    textGrid->addWidget(trimBox, 2, 0, 1, 2);

    auto* langBox = new QGroupBox(texts);
    langBox->setObjectName(u"SpracheFrame"_s);
    auto* langLayout = new QGridLayout(langBox);
    auto* aktLabel = new QLabel(u"1340"_s, langBox);
    aktLabel->setObjectName(u"AktSpracheLabel"_s);
    m_aktSprache = new QComboBox(langBox);
    m_aktSprache->setObjectName(u"AktSprache"_s);
    auto* usePassword = new QCheckBox(u"1341"_s, langBox);
    usePassword->setObjectName(u"UsePasswordLang"_s);
    auto* outLabel = new QLabel(u"1342"_s, langBox);
    outLabel->setObjectName(u"AusgabeSpracheLabel"_s);
    m_ausgabeSprache = new QComboBox(langBox);
    m_ausgabeSprache->setObjectName(u"AusgabeSprache"_s);
    auto* sizeLabel = new QLabel(u"1343"_s, langBox);
    sizeLabel->setObjectName(u"DatasetSizeLabel"_s);
    m_datasetSize = new QLineEdit(langBox);
    m_datasetSize->setObjectName(u"DatasetSize"_s);
    m_datasetSize->setMaximumWidth(70);
    // Digits only, typed or pasted.
    m_datasetSize->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9]*"_s), m_datasetSize));
    langLayout->addWidget(aktLabel, 0, 0);
    langLayout->addWidget(m_aktSprache, 0, 1);
    langLayout->addWidget(usePassword, 1, 1);
    langLayout->addWidget(outLabel, 2, 0);
    langLayout->addWidget(m_ausgabeSprache, 2, 1);
    langLayout->addWidget(sizeLabel, 3, 0);
    langLayout->addWidget(m_datasetSize, 3, 1, Qt::AlignLeft);
    langLayout->setColumnStretch(1, 1);
    textGrid->addWidget(langBox, 3, 0, 1, 2);
    textGrid->setRowStretch(4, 1);
    tabs->addTab(texts, u"1302"_s);

    auto* help = new QPushButton(u"1346"_s, this);
    help->setObjectName(u"HilfeButton"_s);
    auto* ok = new QPushButton(u"1344"_s, this);
    ok->setObjectName(u"OKButton"_s);
    // As the default button, OK is what Enter presses, so it reaches okClicked.
    ok->setDefault(true);
    auto* cancel = new QPushButton(u"1345"_s, this);
    cancel->setObjectName(u"AbbrechenButton"_s);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(help);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addLayout(buttons);
}

void KLVEinstellungenDialog::connectControls()
{
    const QList<QPair<const char16_t*, int>> modes{
        {u"DisplaymodeOperating", Operating}, {u"DisplaymodeOutput", Output}, {u"DisplaymodeUniversal", Universal}};
    for (const auto& [name, mode] : modes) {
        // Each handler keeps its own copy of the mode. Only the button being checked reacts, and
        // not while restoreSnapshot puts an old state back.
        connect(button(name), &QAbstractButton::toggled, this, [this, mode = mode](bool on) {
            if (on && !m_restoring)
                displayModeClicked(mode);
        });
    }
    const QList<const char16_t*> sampled{u"DatumTAV",
                                         u"DatumTAV4",
                                         u"DatumSort",
                                         u"VerweisDarstExt",
                                         u"VerweisDarstNummer",
                                         u"VerweisDarstRef",
                                         u"VerweisDarstSuchwort",
                                         u"BoolDarstTAV",
                                         u"BoolDarstNum",
                                         u"AufzDarstText",
                                         u"AufzDarstCode",
                                         u"AufzDarstBriefDesc",
                                         u"FTextDarstExt",
                                         u"FTextDarstText",
                                         u"VarLangDeutsch",
                                         u"VarLangEnglisch"};
    for (const char16_t* name : sampled) {
        QAbstractButton* b = button(name);
        // Only the newly checked button shows its sample; the toggle of the button losing its
        // check is ignored.
        connect(b, &QAbstractButton::toggled, this, [this, b](bool on) {
            if (on)
                showSample(b);
        });
    }
    // The trim check box is no radio button, so its sample follows both states.
    connect(button(u"FeldwerteTrimmen"), &QAbstractButton::toggled, this,
            [this] { showSample(button(u"FeldwerteTrimmen")); });
    for (const char16_t* name :
         {u"ZahlenDarstTAV", u"ZahlenDarstExt", u"ZahlenDarstRoh", u"DezPunktKomma", u"DezPunktPunkt"}) {
        // Any change of number format or decimal point rebuilds the one number sample, which may
        // ask the server.
        connect(button(name), &QAbstractButton::toggled, this, [this](bool on) {
            if (on && !m_restoring)
                UpdateNumberSample();
        });
    }
    connect(button(u"UsePasswordLang"), &QAbstractButton::toggled, this,
            [this](bool on) { m_aktSprache->setEnabled(!on); });
    // m_outputCode follows the user's choice, except while LoadLanguages clears and fills the
    // list; an index of -1 or one past the code list is ignored.
    connect(m_ausgabeSprache, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_filling && index >= 0 && index < m_ausgabeSprachCodes.size())
            m_outputCode = m_ausgabeSprachCodes[index];
    });

    connect(findChild<QPushButton*>(u"OKButton"_s), &QPushButton::clicked, this, &KLVEinstellungenDialog::okClicked);
    connect(findChild<QPushButton*>(u"AbbrechenButton"_s), &QPushButton::clicked, this, &QDialog::reject);
    connect(findChild<QPushButton*>(u"HilfeButton"_s), &QPushButton::clicked, this,
            [] { ShowHelpTopic(GetMessageTextByNr(MsgHelpTopic)); });

    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    // These shortcuts act whenever focus is in the dialog or any of its children.
    f1->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f1, &QShortcut::activated, this, [] { ShowHelpTopic(GetMessageTextByNr(MsgHelpTopic)); });
    auto* print = new QShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Print), this);
    print->setContext(Qt::WidgetWithChildrenShortcut);
    connect(print, &QShortcut::activated, this, [this] { PrintFormHardcopy(this); });
    auto* flag = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F), this);
    flag->setContext(Qt::WidgetWithChildrenShortcut);
    connect(flag, &QShortcut::activated, this, &KLVEinstellungenDialog::ToggleSessionFlag);
}

// Callers use the result without a null check, so the name must be a checkable button's object
// name; Q_ASSERT stops debug builds on any other.
QAbstractButton* KLVEinstellungenDialog::button(const char16_t* name) const
{
    auto* b = findChild<QAbstractButton*>(QString::fromUtf16(name));
    Q_ASSERT(b);
    return b;
}

bool KLVEinstellungenDialog::isChecked(const char16_t* name) const
{
    return button(name)->isChecked();
}

void KLVEinstellungenDialog::check(const char16_t* name)
{
    button(name)->setChecked(true);
}

// Names of the per-mode sections in ViewerConfig; any other value gives an empty name.
QString KLVEinstellungenDialog::GetDisplayModeName(int mode)
{
    switch (mode) {
    case Operating:
        return u"Operating"_s;
    case Output:
        return u"Output"_s;
    case Universal:
        return u"Universal"_s;
    default:
        return QString();
    }
}

// ---- Languages ---------------------------------------------------------------------------

void KLVEinstellungenDialog::LoadLanguages(const QSharedPointer<KLVQuery>& query)
{
    // While the lists fill, the output language asked for stays what it was.
    m_filling = true;
    const auto filled = qScopeGuard([this] { m_filling = false; });
    // Each box and its code list are cleared together, so that entry i of a box always has code i.
    m_aktSprache->clear();
    m_aktSprachCodes.clear();
    m_ausgabeSprache->clear();
    m_ausgabeSprachCodes.clear();
    if (!query)
        return;
    // The current-language box is filled only when the first enumeration can be opened; the output
    // list is tried in either case.
    if (query->GetEnumPos(u"A72"_s).toBool()) {
        while (query->GetNextRecord()) {
            // The code is the character whose number field 1 holds (68 is "D").
            const auto number = NumberText::roundToInt32(NumberText::leadingValue(query->GetField(1)));
            // A missing number, 0, a value above 0xFFFF or a surrogate value gives an empty code,
            // which keeps the code list aligned with the box.
            const bool valid = number && *number > 0 && *number <= 0xFFFF && !QChar::isSurrogate(char16_t(*number));
            m_aktSprache->addItem(query->GetField(2));
            m_aktSprachCodes.append(valid ? QString(QChar(char16_t(*number))) : QString());
        }
    }
    // Nothing chosen until the caller chooses: "Lang" stores "" for no choice.
    m_aktSprache->setCurrentIndex(-1);
    // Without the second enumeration the output box stays empty, and the scope guard clears
    // m_filling on this return.
    if (!query->GetEnumPos(u"A159"_s).toBool())
        return;
    while (query->GetNextRecord()) {
        m_ausgabeSprache->addItem(query->GetField(2));
        // Field 2 is shown and field 4 is kept as the code.
        m_ausgabeSprachCodes.append(query->GetField(4));
    }
    m_ausgabeSprache->setCurrentIndex(-1);
    // The stored output language was asked for before the list existed. Without an entry of
    // its code the first entry is the one in force (GetAktOutputSpr), and the box shows it.
    SetAktOutputSpr(m_outputCode);
    // m_filling is still set here, so selecting the first entry does not overwrite m_outputCode: a
    // stored code missing from the list stays what was asked for.
    if (m_ausgabeSprache->currentIndex() < 0 && m_ausgabeSprache->count() > 0)
        m_ausgabeSprache->setCurrentIndex(0);
    m_filling = false;
}

void KLVEinstellungenDialog::SetAktSprache(const QString& text, bool byCode)
{
    // The first match wins; with no match the selection stays as it was. With byCode the codes are
    // compared, otherwise the shown texts.
    for (int i = 0; i < m_aktSprache->count(); ++i) {
        const QString candidate = byCode ? m_aktSprachCodes.value(i) : m_aktSprache->itemText(i);
        if (candidate == text) {
            m_aktSprache->setCurrentIndex(i);
            return;
        }
    }
}

QString KLVEinstellungenDialog::GetAktSprKZ() const
{
    // Empty when no entry is current, and also for an entry whose code was invalid when loaded.
    const int index = m_aktSprache->currentIndex();
    return index >= 0 ? m_aktSprachCodes.value(index) : QString();
}

QString KLVEinstellungenDialog::GetAktOutputSpr() const
{
    const int index = m_ausgabeSprache->currentIndex();
    if (index >= 0)
        return m_ausgabeSprachCodes.value(index);
    // An empty list gives an empty string.
    return m_ausgabeSprachCodes.value(0);
}

void KLVEinstellungenDialog::SetAktOutputSpr(const QString& code)
{
    // Kept even when the list lacks the code, so that a later LoadLanguages can still select it.
    m_outputCode = code;
    const qsizetype index = m_ausgabeSprachCodes.indexOf(code);
    if (index >= 0)
        m_ausgabeSprache->setCurrentIndex(int(index));
}

// ---- Stored settings ---------------------------------------------------------------------

void KLVEinstellungenDialog::LoadKLVSessionSettings()
{
    const QString mode = ViewerConfig::get(Key::DisplayMode);
    // Any other stored value, including an empty one, means Operating.
    if (mode.compare(u"Output"_s, Qt::CaseInsensitive) == 0)
        m_mode = Output;
    else if (mode.compare(u"Universal"_s, Qt::CaseInsensitive) == 0)
        m_mode = Universal;
    else
        m_mode = Operating;
    // The index is set first, so the button's click only sets the enabling.
    check(m_mode == Output      ? u"DisplaymodeOutput"
          : m_mode == Universal ? u"DisplaymodeUniversal"
                                : u"DisplaymodeOperating");
    // When the button was already checked, checking it sends no toggle; this call sets the output
    // language box's enabling anyway. Since old and new mode are equal here, it saves and loads
    // nothing.
    displayModeClicked(m_mode);

    // Before LoadLanguages this only remembers the code in m_outputCode.
    SetAktOutputSpr(ViewerConfig::get(Key::AusgabeSprache));
    LoadModeSettings();
    // Any stored word other than the exact "EXT" selects the text option; the line break ("CRLF")
    // and field-name language ("E") work the same way.
    check(ViewerConfig::get(Key::FTextMode) == u"EXT"_s ? u"FTextDarstExt" : u"FTextDarstText");
    m_ftLaenge->setText(ViewerConfig::get(Key::FTextLen));
    check(ViewerConfig::get(Key::LineBreak) == u"CRLF"_s ? u"ZeilenumbruchCRLF" : u"ZeilenumbruchLF");
    button(u"FeldwerteTrimmen")->setChecked(ViewerConfig::getBool(Key::TrimValues));
    check(ViewerConfig::get(Key::VarLang) == u"E"_s ? u"VarLangEnglisch" : u"VarLangDeutsch");
    button(u"UsePasswordLang")->setChecked(ViewerConfig::getBool(Key::UsePasswordLang));
    m_datasetSize->setText(ViewerConfig::get(Key::DatasetSize));
    // Buttons that were checked already sent no toggle, so every sample is redrawn here.
    showAllSamples();
}

void KLVEinstellungenDialog::LoadModeSettings()
{
    // Each group's word is read from the section of m_mode: for example, the date word "SORT"
    // checks DatumSort, and an absent word checks the fallback DatumTAV.
    const QString mode = GetDisplayModeName(m_mode);
    for (const OptionGroup& group : modeGroups()) {
        const QString word = ViewerConfig::get(group.key, mode);
        const char16_t* chosen = group.buttons.back().first;
        for (const auto& [control, value] : group.buttons) {
            if (word == QString::fromUtf16(value)) {
                chosen = control;
                break;
            }
        }
        check(chosen);
    }
}

void KLVEinstellungenDialog::SaveModeSettings(int mode)
{
    // Every write of the loop happens while this one batch is alive.
    const SettingsStore::Batch save;
    const QString modeName = GetDisplayModeName(mode);
    for (const OptionGroup& group : modeGroups()) {
        // The word of the checked button; the last word when none of the others is.
        QString word = QString::fromUtf16(group.buttons.back().second);
        for (const auto& [control, value] : group.buttons) {
            if (isChecked(control)) {
                word = QString::fromUtf16(value);
                break;
            }
        }
        ViewerConfig::set(group.key, word, modeName);
    }
}

void KLVEinstellungenDialog::SaveKLVSessionSettings()
{
    // Nothing is written unless the viewer's save flag is on. The other modes' sections keep what
    // displayModeClicked stored for them.
    if (!saveViewerSettings())
        return;
    const SettingsStore::Batch save;
    ViewerConfig::set(Key::DisplayMode, GetDisplayModeName(m_mode));
    ViewerConfig::set(Key::AusgabeSprache, GetAktOutputSpr());
    SaveModeSettings(m_mode);
    ViewerConfig::set(Key::FTextMode, isChecked(u"FTextDarstExt") ? u"EXT"_s : u"TEXT"_s);
    ViewerConfig::set(Key::FTextLen, m_ftLaenge->text());
    ViewerConfig::set(Key::LineBreak, isChecked(u"ZeilenumbruchCRLF") ? u"CRLF"_s : u"LF"_s);
    ViewerConfig::setBool(Key::TrimValues, isChecked(u"FeldwerteTrimmen"));
    ViewerConfig::set(Key::VarLang, isChecked(u"VarLangEnglisch") ? u"E"_s : u"D"_s);
    ViewerConfig::setBool(Key::UsePasswordLang, isChecked(u"UsePasswordLang"));
    // An empty code when no current language is chosen.
    ViewerConfig::set(Key::Lang, GetAktSprKZ());
    ViewerConfig::set(Key::DatasetSize, m_datasetSize->text());
}

// ---- Display mode, samples ---------------------------------------------------------------

void KLVEinstellungenDialog::displayModeClicked(int mode)
{
    const int old = m_mode;
    m_mode = mode;
    // The enabling is set even when the mode did not change; only Output mode lets the output
    // language be chosen.
    m_ausgabeSprache->setEnabled(mode == Output);
    if (old == mode)
        return;
    // The options on show belong to the old mode: they wait in its section until it returns.
    SaveModeSettings(old);
    LoadModeSettings();
    showAllSamples();
}

QString KLVEinstellungenDialog::FormatSampleText(const QString& text) const
{
    // The CR LF puts the prefix and the example on two lines of the label.
    return m_samplePrefix + u"\r\n"_s + text;
}

void KLVEinstellungenDialog::showSample(QAbstractButton* b)
{
    const QString name = b->objectName();
    auto show = [this](const char16_t* label, const QString& text) {
        if (auto* l = findChild<QLabel*>(QString::fromUtf16(label)))
            l->setText(FormatSampleText(text));
    };
    // Buttons not named here show nothing. The free-text buttons also enable the length field only
    // for the text option.
    if (name == u"DatumTAV"_s)
        show(u"BeispielDatum", u"03.10.99"_s);
    else if (name == u"DatumTAV4"_s)
        show(u"BeispielDatum", u"03.10.1999"_s);
    else if (name == u"DatumSort"_s)
        show(u"BeispielDatum", u"19991003"_s);
    else if (name == u"VerweisDarstExt"_s)
        show(u"BeispielVerweis", u"     4711"_s);
    else if (name == u"VerweisDarstNummer"_s)
        show(u"BeispielVerweis", u"100201"_s);
    else if (name == u"VerweisDarstRef"_s)
        show(u"BeispielVerweis", u"(3827,4,0)"_s);
    else if (name == u"VerweisDarstSuchwort"_s)
        show(u"BeispielVerweis", u"DEMO.123"_s);
    else if (name == u"BoolDarstTAV"_s)
        show(u"BeispielBool", Bool2ErpText(true));
    else if (name == u"BoolDarstNum"_s)
        show(u"BeispielBool", u"1"_s);
    else if (name == u"AufzDarstText"_s)
        show(u"BeispielAufzaehlung", GetMessageTextByNr(MsgEnumTextSample));
    else if (name == u"AufzDarstCode"_s)
        show(u"BeispielAufzaehlung", u"(69)"_s);
    else if (name == u"AufzDarstBriefDesc"_s)
        show(u"BeispielAufzaehlung", u"E"_s);
    else if (name == u"FTextDarstExt"_s) {
        show(u"BeispielFreitext", u"*"_s);
        m_ftLaenge->setEnabled(false);
    } else if (name == u"FTextDarstText"_s) {
        show(u"BeispielFreitext", GetMessageTextByNr(MsgFreeTextSample));
        m_ftLaenge->setEnabled(true);
    } else if (name == u"FeldwerteTrimmen"_s)
        show(u"BeispielTrimValues", b->isChecked() ? u"\"1,234.56\""_s : u"\"     1,234.56\""_s);
    else if (name == u"VarLangDeutsch"_s)
        show(u"BeispielVarLang", u"sucherw"_s);
    else if (name == u"VarLangEnglisch"_s)
        show(u"BeispielVarLang", u"searchExt"_s);
}

void KLVEinstellungenDialog::showAllSamples()
{
    // Radio buttons show only their checked member; the trim check box shows its sample in either
    // state. The number sample is done separately, as showSample does not handle it.
    for (QAbstractButton* b : findChildren<QAbstractButton*>()) {
        if (b->isCheckable() && (b->isChecked() || b->objectName() == u"FeldwerteTrimmen"_s))
            showSample(b);
    }
    UpdateNumberSample();
}

void KLVEinstellungenDialog::UpdateNumberSample()
{
    auto* label = findChild<QLabel*>(u"BeispielZahl"_s);
    const bool tav = isChecked(u"ZahlenDarstTAV");
    // The decimal point can only be chosen in the format that uses it.
    button(u"DezPunktKomma")->setEnabled(tav);
    button(u"DezPunktPunkt")->setEnabled(tav);
    QString sample;
    if (tav) {
        sample = isChecked(u"DezPunktKomma") ? u"  1234567,89"_s : u"  1234567.89"_s;
    } else if (isChecked(u"ZahlenDarstRoh")) {
        sample = u"1234567.89"_s;
    } else {
        // The server's own formatting; without a connection the value as it is kept. Only a
        // dialog the user sees asks the server, in its own wait: the samples are made anew
        // each time it shows.
        sample = u"1234567.89"_s;
        const QSharedPointer<KLV> session = App().MainSession.toStrongRef();
        if (session && session->IsConnected() && isVisible()) {
            const QSharedPointer<KLVQuery> query = session->CreateQuery();
            const ServerWait::Scope busy(m_wait, 0, query);
            const QString formatted = query ? query->TestGetFieldValue(u"RDT10.2"_s, sample) : QString();
            // An empty answer, or a single NUL character, keeps the unformatted value.
            if (!formatted.isEmpty() && formatted != QString(QChar(0)))
                sample = formatted;
        }
    }
    label->setText(FormatSampleText(sample));
}

// ---- Showing -----------------------------------------------------------------------------

void KLVEinstellungenDialog::DialogZeigen()
{
    // Only okClicked sets the result to 1; any other value means the dialog was not confirmed.
    m_result = 3;
    const QString language = m_aktSprache->currentText();
    // Taken before the dialog shows. It includes the per-mode sections, because switching modes
    // inside the dialog writes them at once.
    const Snapshot before = takeSnapshot();
    // The examples speak the server's words, which the logon brought after the dialog was made.
    // The number the server formats is asked once the dialog shows, where its wait can be seen
    // and broken off.
    showAllSamples();
    // Runs once exec has started and the dialog is visible, so the isVisible check in
    // UpdateNumberSample passes.
    QTimer::singleShot(0, this, [this] { UpdateNumberSample(); });
    exec();
    // Cancel, Esc and the close button all end here: controls and per-mode sections go back to the
    // snapshot.
    if (m_result != 1) {
        restoreSnapshot(before);
        return;
    }
    // Compares the shown text of the current language with its text before the dialog opened.
    bool languageChanged = m_aktSprache->currentText() != language;
    if (QObject* main = App().MainForm.data()) {
        const QMetaObject* meta = main->metaObject();
        // The by-reference signature comes first, so the main form may change the flag; otherwise
        // the by-value one is used, and if neither exists nothing is called.
        int index = meta->indexOfMethod("SetKLVSessionSettings(bool&)");
        if (index >= 0) {
            meta->method(index).invoke(main, Qt::DirectConnection, Q_ARG(bool&, languageChanged));
        } else if ((index = meta->indexOfMethod("SetKLVSessionSettings(bool)")) >= 0) {
            meta->method(index).invoke(main, Qt::DirectConnection, Q_ARG(bool, languageChanged));
        }
    }
    // Saved after the main form has taken the new settings.
    SaveKLVSessionSettings();
}

void KLVEinstellungenDialog::okClicked()
{
    m_result = 1;
    // While a server call waits, OK closes the wait's window instead of accepting at once;
    // m_result is already 1.
    if (m_wait->isBusy())
        m_wait->closeWindow();
    else
        accept();
}

void KLVEinstellungenDialog::reject()
{
    // Esc and Cancel both come here; while busy they break off the server call instead of closing
    // the dialog.
    if (m_wait->isBusy())
        m_wait->breakOff();
    else
        QDialog::reject();
}

void KLVEinstellungenDialog::closeEvent(QCloseEvent* event)
{
    // The close event only goes on to QDialog when the wait allows closing.
    if (m_wait->mayClose(event))
        QDialog::closeEvent(event);
}

KLVEinstellungenDialog::Snapshot KLVEinstellungenDialog::takeSnapshot() const
{
    Snapshot s;
    s.mode = m_mode;
    for (QAbstractButton* b : findChildren<QAbstractButton*>()) {
        // Checkable buttons are kept by object name, so restoring finds them the same way.
        if (b->isCheckable())
            s.checked.insert(b->objectName(), b->isChecked());
    }
    s.texts.insert(m_ftLaenge->objectName(), m_ftLaenge->text());
    s.texts.insert(m_datasetSize->objectName(), m_datasetSize->text());
    s.aktSprache = m_aktSprache->currentIndex();
    s.ausgabeSprache = m_ausgabeSprache->currentIndex();
    for (int mode : {Operating, Output, Universal}) {
        const QString modeName = GetDisplayModeName(mode);
        for (const OptionGroup& group : modeGroups()) {
            // The key is "mode name|key number"; an invalid QVariant marks a setting that was not
            // stored, and restoring removes it.
            s.modeSettings.insert(modeName + u'|' + QString::number(int(group.key)),
                                  ViewerConfig::isStored(group.key, modeName)
                                      ? QVariant(ViewerConfig::get(group.key, modeName))
                                      : QVariant());
        }
    }
    return s;
}

void KLVEinstellungenDialog::restoreSnapshot(const Snapshot& s)
{
    // Nothing of the mode switching may run while the old state comes back.
    m_restoring = true;
    m_mode = s.mode;
    // Option buttons first unchecked as a whole, so exclusive groups take the old choice.
    for (auto it = s.checked.cbegin(); it != s.checked.cend(); ++it) {
        if (QAbstractButton* b = findChild<QAbstractButton*>(it.key()); b && it.value())
            b->setChecked(true);
    }
    // Only check boxes are unchecked directly. A radio button loses its check when a sibling in
    // its group is checked by the loop above.
    for (auto it = s.checked.cbegin(); it != s.checked.cend(); ++it) {
        QAbstractButton* b = findChild<QAbstractButton*>(it.key());
        if (b && !it.value() && !qobject_cast<QRadioButton*>(b))
            b->setChecked(false);
    }
    m_ftLaenge->setText(s.texts.value(m_ftLaenge->objectName()));
    m_datasetSize->setText(s.texts.value(m_datasetSize->objectName()));
    m_aktSprache->setCurrentIndex(s.aktSprache);
    // m_filling is not set here, so the output box's handler sets m_outputCode to the code of the
    // restored entry; an index of -1 leaves it as it is.
    m_ausgabeSprache->setCurrentIndex(s.ausgabeSprache);
    m_ausgabeSprache->setEnabled(m_mode == Output);
    {
        const SettingsStore::Batch save;
        for (auto it = s.modeSettings.cbegin(); it != s.modeSettings.cend(); ++it) {
            const QString modeName = it.key().section(u'|', 0, 0);
            const auto key = Key(it.key().section(u'|', 1).toInt());
            // Sections written by mode switches during the dialog are rewritten, and ones that did
            // not exist before are removed.
            if (it.value().isValid())
                ViewerConfig::set(key, it.value().toString(), modeName);
            else
                ViewerConfig::remove(key, modeName);
        }
    }
    m_restoring = false;
    // Redraws every sample once, because the number handlers were silenced while restoring.
    showAllSamples();
}

// ---- Session flag ------------------------------------------------------------------------

void KLVEinstellungenDialog::ToggleSessionFlag()
{
    bool ok = false;
    // The dialog and prompt words are fixed German.
    const QString text =
        QInputDialog::getText(this, u"Flaggen"_s, u"Nummer"_s, QLineEdit::Normal, QString(), &ok).trimmed();
    if (!ok || text.isEmpty())
        return;
    // Flags run through the 32-bit range; anything else is no flag number.
    const std::optional<qint32> number =
        NumberText::isNumber(text) ? NumberText::roundToInt32(NumberText::leadingValue(text)) : std::nullopt;
    if (!number) {
        ShowMessageBox(GetMessageTextByNr(MsgBadFlagNumber) + u"\r\n"_s + text);
        return;
    }
    // Zero and negative numbers are ignored without a message.
    if (*number <= 0)
        return;
    const QSharedPointer<KLV> session = App().MainSession.toStrongRef();
    if (!session || !session->IsConnected())
        return;
    bool current = false;
    {
        const ServerWait::Scope busy(m_wait, 0, session);
        current = session->IsFlagSet(*number);
        // A broken-off read leaves the current value unknown, so no question is asked.
        if (m_wait->wasBrokenOff())
            return;
    }
    const QString question = u"Aktueller Wert: "_s + (current ? u"True"_s : u"False"_s) + u"\r\n"_s + u"Umschalten?"_s;
    // The write waits in a second scope of its own, after the question has been answered.
    if (ShowMessageBox(question, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes) {
        const ServerWait::Scope busy(m_wait, 0, session);
        session->SetFlag(*number, !current);
    }
}
