/*
 * Builds the HTML format's page of the export dialog and turns its controls into an
 * ExportHtmlWriter. The constructor lays the controls out on a grid, connects the file and colour
 * choosers, and then binds every control to its stored setting in the order the settings are read.
 * The four colour rows are driven by one table, which both places the boxes and binds them, so the
 * two always agree. createWriter copies the controls' current values into the writer's Options.
 * focusControl maps the writer's option numbers back to the boxes that hold them.
 */
#include "ExportHtmlPage.h"

#include "ExportChoosers.h"
#include "ExportHtmlWriter.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

constexpr int MsgFileChooser = 254;
constexpr int MsgAllFiles = 258;
constexpr int MsgHtmlFiles = 1202;

using Scope = ExportSettings::Scope;

} // namespace

ExportHtmlPage::ExportHtmlPage(QWidget* parent)
    : ExportOptionsPage(parent), m_file(lineEdit(u"HTMLDateiName"_s)),
      m_withHeading(checkBox(u"HTMLMitUeberschrift"_s, u"273"_s)), m_borderSize(lineEdit(u"HTMLRahmenDicke"_s)),
      m_showInBrowser(checkBox(u"HTMLDateiInBrowserZeigen"_s, u"272"_s))
{
    // The writer's default options supply the stored defaults of the border size and of every
    // colour.
    const ExportHtmlWriter::Options defaults;
    auto* fileChooser = chooserButton(u"HTMLDateiDialogButton"_s);
    m_borderSize->setMaximumWidth(80);

    auto* grid = new QGridLayout(this);
    grid->addWidget(label(u"HTMLDateiNameLabel"_s, u"216"_s), 0, 0);
    grid->addWidget(m_file, 0, 1, 1, 4);
    grid->addWidget(fileChooser, 0, 5);
    grid->addWidget(m_withHeading, 1, 0, 1, 6);
    grid->addWidget(label(u"HTMLRahmenDickeLabel"_s, u"274"_s), 2, 0);
    grid->addWidget(m_borderSize, 2, 1);
    grid->addWidget(label(u"HTMLForegroundLabel"_s, u"279"_s), 3, 1);
    grid->addWidget(label(u"HTMLBackgroundLabel"_s, u"280"_s), 3, 3);
    // One row of colour boxes. The pointers name the page's members that the loop fills in. A null
    // background makes the row a single box, as the border colour is.
    struct ColorRow
    {
        QString label;
        QString message;
        QLineEdit** foreground;
        QString fgName;
        QString fgButton;
        QString fgDefault;
        QLineEdit** background;
        QString bgName;
        QString bgButton;
        QString bgDefault;
    };
    const ColorRow rows[] = {
        {u"HTMLHeaderLabel"_s, u"275"_s, &m_headerForeground, u"HTMLFGColorHeader"_s, u"HTMLFGHeaderButton"_s,
         defaults.headerForeground, &m_headerBackground, u"HTMLBGColorHeader"_s, u"HTMLBGHeaderButton"_s,
         defaults.headerBackground},
        {u"HTMLEvenLabel"_s, u"276"_s, &m_evenForeground, u"HTMLFGColorEven"_s, u"HTMLFGEvenButton"_s,
         defaults.evenForeground, &m_evenBackground, u"HTMLBGColorEven"_s, u"HTMLBGEvenButton"_s,
         defaults.evenBackground},
        {u"HTMLOddLabel"_s, u"277"_s, &m_oddForeground, u"HTMLFGColorOdd"_s, u"HTMLFGOddButton"_s,
         defaults.oddForeground, &m_oddBackground, u"HTMLBGColorOdd"_s, u"HTMLBGOddButton"_s, defaults.oddBackground},
        {u"HTMLBorderColorLabel"_s, u"278"_s, &m_borderColor, u"HTMLBorderColor"_s, u"HTMLBorderColorButton"_s,
         defaults.borderColor, nullptr, QString(), QString(), QString()},
    };
    // Rows 0 to 3 hold the file, the heading box, the border size and the column labels. The four
    // colour rows therefore take rows 4 to 7, and the browser box takes row 8.
    int row = 4;
    for (const ColorRow& r : rows) {
        grid->addWidget(label(r.label, r.message), row, 0);
        *r.foreground = colorBox(r.fgName, r.fgButton);
        grid->addWidget(*r.foreground, row, 1);
        // colorBox has just appended this box's chooser button, so last() is that button.
        grid->addWidget(m_colorButtons.last(), row, 2);
        if (r.background) {
            *r.background = colorBox(r.bgName, r.bgButton);
            grid->addWidget(*r.background, row, 3);
            grid->addWidget(m_colorButtons.last(), row, 4);
        }
        ++row;
    }
    grid->addWidget(m_showInBrowser, row, 0, 1, 6);
    // Only the foreground and background columns grow with the window. The file name spans columns
    // 1 to 4, so it grows with both.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    // An empty stretching row below the browser box (row 9) keeps the controls at the top of the
    // page.
    grid->setRowStretch(row + 1, 1);

    connect(fileChooser, &QPushButton::clicked, this, [this] {
        ExportChoosers::SaveFile(
            this, m_file, MsgFileChooser, u"html"_s,
            {ExportChoosers::Filter(MsgHtmlFiles, u"*.html"_s), ExportChoosers::Filter(MsgAllFiles, u"*"_s)}, true);
    });

    // In the order the settings were always read: the file, the heading, the border, then the
    // colours of the rows above.
    bind(m_file, {u"HTMLFileName"_s, Scope::PerCaption, u"{folder}/{name}.html"_s, true});
    // The file name bound above is stored per caption and marked as the target name, so store
    // writes it only with withTargetName. This setting and all those after it are shared across
    // captions.
    bind(m_withHeading, {u"HTMLWithHeading"_s, Scope::Shared, u"1"_s});
    bind(m_borderSize, {u"HTMLBorderSize"_s, Scope::Shared, defaults.borderSize});
    // The colours are bound in the table's order: header foreground and background, then even,
    // then odd, then the border colour.
    for (const ColorRow& r : rows) {
        bind(*r.foreground, {r.fgName, Scope::Shared, r.fgDefault});
        if (r.background)
            bind(*r.background, {r.bgName, Scope::Shared, r.bgDefault});
    }
    bind(m_showInBrowser, {u"HTMLShowFileInBrowser"_s, Scope::Shared, u"0"_s});
}

// Creates a colour box and its chooser button. The button is appended to m_colorButtons so the
// constructor can place it beside the box. The click handler captures this box, so each button
// opens the colour chooser for its own box.
QLineEdit* ExportHtmlPage::colorBox(const QString& name, const QString& buttonName)
{
    QLineEdit* box = lineEdit(name);
    QPushButton* button = chooserButton(buttonName);
    m_colorButtons.append(button);
    connect(button, &QPushButton::clicked, this, [this, box] { ExportChoosers::HtmlColor(this, box); });
    return box;
}

// Takes the values as the controls hold them at call time; the texts are passed on unchecked. The
// border size stays text.
std::unique_ptr<ExportWriter> ExportHtmlPage::createWriter(const ExportJob& job) const
{
    ExportHtmlWriter::Options options;
    options.fileName = m_file->text();
    options.withHeading = m_withHeading->isChecked();
    options.borderSize = m_borderSize->text();
    options.headerForeground = m_headerForeground->text();
    options.headerBackground = m_headerBackground->text();
    options.evenForeground = m_evenForeground->text();
    options.evenBackground = m_evenBackground->text();
    options.oddForeground = m_oddForeground->text();
    options.oddBackground = m_oddBackground->text();
    options.borderColor = m_borderColor->text();
    options.showInBrowser = m_showInBrowser->isChecked();
    return std::make_unique<ExportHtmlWriter>(job, options);
}

// Any option without a case here, including options the page has no control for, gives null.
QWidget* ExportHtmlPage::focusControl(int option) const
{
    switch (option) {
    case ExportHtmlWriter::FileName:
        return m_file;
    case ExportHtmlWriter::BorderSizeBox:
        return m_borderSize;
    case ExportHtmlWriter::HeaderForegroundBox:
        return m_headerForeground;
    case ExportHtmlWriter::HeaderBackgroundBox:
        return m_headerBackground;
    case ExportHtmlWriter::EvenForegroundBox:
        return m_evenForeground;
    case ExportHtmlWriter::EvenBackgroundBox:
        return m_evenBackground;
    case ExportHtmlWriter::OddForegroundBox:
        return m_oddForeground;
    case ExportHtmlWriter::OddBackgroundBox:
        return m_oddBackground;
    case ExportHtmlWriter::BorderColorBox:
        return m_borderColor;
    default:
        return nullptr;
    }
}
