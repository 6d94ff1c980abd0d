/*
 * Builds the options page for XML export: a file name with a chooser, two lists that pick the
 * record's id field and caption field, and check boxes for empty fields and for starting a program
 * afterwards. Each control is bound to a stored setting, some kept per caption and some shared.
 * setFields fills the two lists from the export's fields and preselects entries. createWriter
 * reads the controls at that moment into ExportXmlWriter::Options. The stored id and caption texts
 * only take effect on the next setFields call, because nothing else reads them.
 */
#include "ExportXmlPage.h"

#include "ExportChoosers.h"
#include "ExportXmlWriter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

constexpr int MsgFileChooser = 254;
constexpr int MsgAllFiles = 258;
constexpr int MsgXmlFiles = 1201;

using Scope = ExportSettings::Scope;

} // namespace

ExportXmlPage::ExportXmlPage(QWidget* parent)
    : ExportOptionsPage(parent), m_file(lineEdit(u"XMLDateiName"_s)), m_idField(new QComboBox(this)),
      m_captionField(new QComboBox(this)), m_suppressEmpty(checkBox(u"XMLLeerfelderUnterdruecken"_s, u"271"_s)),
      m_startProgram(checkBox(u"XMLAppStarten"_s, u"221"_s)), m_program(lineEdit(u"XMLAppName"_s)),
      m_startDesktopApp(checkBox(u"XMLStdAppStarten"_s, u"222"_s))
{
    m_idField->setObjectName(u"XMLSatzIDFeld"_s);
    m_captionField->setObjectName(u"XMLBeschrFeld"_s);
    m_idField->setMinimumContentsLength(20);
    m_captionField->setMinimumContentsLength(20);
    auto* fileChooser = chooserButton(u"XMLDateiDialogButton"_s);
    auto* programChooser = chooserButton(u"XMLAppDialogButton"_s);

    auto* grid = new QGridLayout(this);
    grid->addWidget(label(u"XMLDateiNameLabel"_s, u"216"_s), 0, 0);
    grid->addWidget(m_file, 0, 1, 1, 2);
    grid->addWidget(fileChooser, 0, 3);
    grid->addWidget(label(u"XMLSatzIDFeldLabel"_s, u"269"_s), 1, 0);
    grid->addWidget(m_idField, 1, 1);
    grid->addWidget(label(u"XMLBeschrFeldLabel"_s, u"270"_s), 2, 0);
    grid->addWidget(m_captionField, 2, 1);
    grid->addWidget(m_suppressEmpty, 3, 0, 1, 4);
    grid->addWidget(m_startProgram, 4, 0);
    grid->addWidget(m_program, 4, 1, 1, 2);
    grid->addWidget(programChooser, 4, 3);
    grid->addWidget(m_startDesktopApp, 5, 0, 1, 4);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(6, 1);

    enableWith(m_startProgram, {m_program, programChooser});
    excludeEachOther(m_startProgram, m_startDesktopApp);
    // The chosen path is written into m_file, offered with the two filters in the order given.
    connect(fileChooser, &QPushButton::clicked, this, [this] {
        ExportChoosers::SaveFile(
            this, m_file, MsgFileChooser, u"xml"_s,
            {ExportChoosers::Filter(MsgXmlFiles, u"*.xml"_s), ExportChoosers::Filter(MsgAllFiles, u"*"_s)}, true);
    });
    connect(programChooser, &QPushButton::clicked, this, [this] { ExportChoosers::ProgramFile(this, m_program); });

    bind(m_file, {u"XMLFileName"_s, Scope::PerCaption, u"{folder}/{name}.xml"_s, true});
    // The id field is stored by its caption text, not by its number. Loading only keeps the text
    // in m_storedIdField, and setFields later matches it against the captions it adds.
    bind(
        {u"XMLRecIdFld"_s, Scope::PerCaption, QString()}, [this](const QString& value) { m_storedIdField = value; },
        [this] { return m_idField->currentText(); });
    // Works like the id field: the stored caption text waits in m_storedCaptionField until
    // setFields matches it.
    bind(
        {u"XMLDescrFld"_s, Scope::PerCaption, QString()},
        [this](const QString& value) { m_storedCaptionField = value; },
        [this] { return m_captionField->currentText(); });
    bind(m_suppressEmpty, {u"XMLSuppressEmptyFields"_s, Scope::Shared, u"1"_s});
    bind(m_startProgram, {u"StartXMLApp"_s, Scope::Shared, u"0"_s});
    bind(m_program, {u"XMLAppName"_s, Scope::Shared, QString()});
    bind(m_startDesktopApp, {u"StartXMLStdApp"_s, Scope::Shared, u"0"_s});
}

void ExportXmlPage::setFields(const QList<ExportField>& fields)
{
    // Both lists get the same entries in the same order. That lets one entry index serve both of
    // them below.
    m_idField->clear();
    m_captionField->clear();
    // The empty first entry carries 0, so "no field" reaches createWriter as 0. A real field
    // carries its position in fields plus one.
    m_idField->addItem(QString(), 0);
    m_captionField->addItem(QString(), 0);
    for (int i = 0; i < int(fields.size()); ++i) {
        // Only fields of the table part can name or caption a record.
        if (!fields[i].tablePart)
            continue;
        const QString& text = fields[i].caption;
        // The data is the position in the whole list, not in the combo. For example, fields [a
        // (table), b (not table), c (table)] give entries "", a→1, c→3.
        m_idField->addItem(text, i + 1);
        m_captionField->addItem(text, i + 1);
        const int entry = m_idField->count() - 1;
        // With nothing stored, the first caption that starts with "num" is chosen, since the check
        // needs the selection still at 0. With a stored text, the last caption equal to it wins.
        if (m_storedIdField.isEmpty() ? m_idField->currentIndex() == 0 && text.startsWith(u"num"_s)
                                      : text == m_storedIdField)
            m_idField->setCurrentIndex(entry);
        // Same rule for the caption list, but the default is a caption exactly equal to "name".
        if (m_storedCaptionField.isEmpty() ? m_captionField->currentIndex() == 0 && text == u"name"_s
                                           : text == m_storedCaptionField)
            m_captionField->setCurrentIndex(entry);
    }
}

std::unique_ptr<ExportWriter> ExportXmlPage::createWriter(const ExportJob& job) const
{
    ExportXmlWriter::Options options;
    options.fileName = m_file->text();
    // An empty entry, or a combo that was never filled, gives an invalid or 0 value, and toInt
    // turns either into 0.
    options.recordIdField = m_idField->currentData().toInt();
    options.captionField = m_captionField->currentData().toInt();
    options.suppressEmptyFields = m_suppressEmpty->isChecked();
    options.startProgram = m_startProgram->isChecked();
    options.program = m_program->text();
    options.startDesktopApp = m_startDesktopApp->isChecked();
    return std::make_unique<ExportXmlWriter>(job, options);
}

QWidget* ExportXmlPage::focusControl(int option) const
{
    // Only the FileName option has a control here; every other option returns nullptr.
    return option == ExportXmlWriter::FileName ? m_file : nullptr;
}
