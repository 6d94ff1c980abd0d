/*
 * Provides what every format page shares: building named controls, binding controls to stored
 * settings, and linking check boxes to the controls they govern. A page's constructor calls bind
 * for each setting. load and store then walk the bindings in that order, so a box's toggled
 * handlers run while later settings are still to come. Entries marked as the target name can be
 * left out of store and fetched through targetNames.
 */
#include "ExportOptionsPage.h"

#include "ExportWriter.h"
#include "SettingsStore.h"
#include "ViewerConfig.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

ExportOptionsPage::ExportOptionsPage(QWidget* parent) : QWidget(parent) {}

ExportOptionsPage::~ExportOptionsPage() = default;

// By default a page takes nothing from the caption; pages that need it override this.
void ExportOptionsPage::setCaption(const QString& caption)
{
    Q_UNUSED(caption);
}

void ExportOptionsPage::setFields(const QList<ExportField>& fields)
{
    Q_UNUSED(fields);
}

void ExportOptionsPage::load(const QString& caption)
{
    // Bindings are read in the order they were bound. A check box that an earlier value disables
    // is then left as it is by its own read.
    for (const Binding& binding : std::as_const(m_bindings))
        binding.read(ExportSettings::Read(binding.entry, caption));
}

void ExportOptionsPage::store(const QString& caption, bool withTargetName) const
{
    // The batch is held across every write of the loop.
    const SettingsStore::Batch save;
    for (const Binding& binding : m_bindings) {
        // With withTargetName false, entries marked targetName are skipped, and all other entries
        // are still written.
        if (withTargetName || !binding.entry.targetName)
            ExportSettings::Write(binding.entry, caption, binding.written());
    }
}

QList<std::pair<ExportSettings::Entry, QString>> ExportOptionsPage::targetNames() const
{
    QList<std::pair<ExportSettings::Entry, QString>> names;
    for (const Binding& binding : m_bindings) {
        // Only the target-name entries are returned, each paired with its control's current value.
        if (binding.entry.targetName)
            names.append({binding.entry, binding.written()});
    }
    return names;
}

void ExportOptionsPage::bind(const ExportSettings::Entry& entry, std::function<void(const QString&)> read,
                             std::function<QString()> written)
{
    m_bindings.append({entry, std::move(read), std::move(written)});
}

void ExportOptionsPage::bind(QCheckBox* box, const ExportSettings::Entry& entry)
{
    bind(
        entry,
        [box](const QString& value) {
            const std::optional<bool> checked = ViewerConfig::parseBool(value);
            // A value parseBool cannot read, or a disabled box, leaves the box unchanged.
            if (checked && box->isEnabled())
                box->setChecked(*checked);
        },
        [box] { return box->isChecked() ? u"1"_s : u"0"_s; });
}

void ExportOptionsPage::bind(QLineEdit* box, const ExportSettings::Entry& entry)
{
    bind(
        entry, [box](const QString& value) { box->setText(value); }, [box] { return box->text(); });
}

QLabel* ExportOptionsPage::label(const QString& name, const QString& message)
{
    auto* label = new QLabel(message, this);
    label->setObjectName(name);
    // The texts come from the message files, which a user may change.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLineEdit* ExportOptionsPage::lineEdit(const QString& name)
{
    auto* box = new QLineEdit(this);
    box->setObjectName(name);
    return box;
}

QCheckBox* ExportOptionsPage::checkBox(const QString& name, const QString& message)
{
    auto* box = new QCheckBox(message, this);
    box->setObjectName(name);
    return box;
}

QPushButton* ExportOptionsPage::chooserButton(const QString& name)
{
    auto* button = new QPushButton(u"..."_s, this);
    button->setObjectName(name);
    // Keeps the chooser from acting as the dialog's default button when it has focus.
    button->setAutoDefault(false);
    button->setMaximumWidth(40);
    return button;
}

void ExportOptionsPage::enableWith(QCheckBox* box, const QList<QWidget*>& dependents, bool whenTicked)
{
    const auto apply = [dependents, whenTicked](bool ticked) {
        for (QWidget* w : dependents)
            w->setEnabled(ticked == whenTicked);
    };
    connect(box, &QCheckBox::toggled, this, apply);
    // Applied once now, so the dependents match the box's current state. For example, with
    // whenTicked false and the box ticked, they start disabled.
    apply(box->isChecked());
}

void ExportOptionsPage::excludeEachOther(QCheckBox* first, QCheckBox* second)
{
    // Only ticking acts; unticking one never ticks the other, so both may be unticked. The
    // toggled(false) this causes does nothing, so the two handlers do not loop.
    connect(first, &QCheckBox::toggled, second, [second](bool ticked) {
        if (ticked)
            second->setChecked(false);
    });
    connect(second, &QCheckBox::toggled, first, [first](bool ticked) {
        if (ticked)
            first->setChecked(false);
    });
}
