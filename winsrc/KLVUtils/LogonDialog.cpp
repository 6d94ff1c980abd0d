/*
 * Builds the logon dialog: a list of stored connections with buttons to add, modify or delete one,
 * a user-name field, a password field, and connect and cancel buttons. Captions are message
 * numbers looked up through LogonTexts, and localise() passes the same lookup on to the
 * connection-data and wait dialogs. LoadConnectionList fills the list from ConnectionStore, and
 * every change of choice runs SetInputProperties, which reads that connection's record to enable
 * or disable the user-name field and then sets the focus. New, Modify and Delete go through
 * ShowConnData, which shows ConnectionDataDialog modally and repeats it until storeConnData
 * succeeds or the user cancels. showEvent() and done() keep m_aktion at 1 after acceptance and at
 * 2 otherwise.
 */
#include "LogonDialog.h"

#include "ConnectionDataDialog.h"
#include "ConnectionStore.h"
#include "FormKeyWatcher.h"
#include "KLVLogon.h"
#include "LogonWaitDialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace klvutils {

namespace {

// These helpers create a named child with no text; localise() fills in the caption later through
// m_captions.
QLabel* label(const QString& name, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    return l;
}

QPushButton* button(const QString& name, QWidget* parent)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(name);
    return b;
}

QLineEdit* lineEdit(const QString& name, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setMinimumWidth(220);
    return e;
}

// Only labels and buttons take a caption; a widget of any other type is left unchanged.
void setCaption(QWidget* widget, const QString& text)
{
    if (auto* l = qobject_cast<QLabel*>(widget))
        l->setText(text);
    else if (auto* b = qobject_cast<QAbstractButton*>(widget))
        b->setText(text);
}

} // namespace

LogonDialog::LogonDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(u"Logon"_s);

    m_label5 = label(u"Label5"_s, this);
    m_verbindungen = new QComboBox(this);
    m_verbindungen->setObjectName(u"Verbindungen"_s);
    m_verbindungen->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_verbindungen->setMinimumContentsLength(24);
    m_neueVerbindung = button(u"NeueVerbindung"_s, this);
    m_verbindungAendern = button(u"VerbindungAendern"_s, this);
    m_verbindungLoeschen = button(u"VerbindungLoeschen"_s, this);
    m_label1 = label(u"Label1"_s, this);
    m_userName = lineEdit(u"UserName"_s, this);
    // Disabled, the box takes the colour of the buttons so that it reads as "not asked for".
    QPalette palette = m_userName->palette();
    palette.setColor(QPalette::Disabled, QPalette::Base, palette.color(QPalette::Active, QPalette::Button));
    m_userName->setPalette(palette);
    m_passwortLabel = label(u"PasswortLabel"_s, this);
    m_passwort = lineEdit(u"Passwort"_s, this);
    m_passwort->setEchoMode(QLineEdit::Password);
    m_passwort->setStyleSheet(u"lineedit-password-character: 42"_s);
    m_okButton = button(u"OKButton"_s, this);
    // As the default button, OK is pressed by Enter in either line edit, which accepts the dialog.
    m_okButton->setDefault(true);
    m_abbruchButton = button(u"AbbruchButton"_s, this);

    // Buddies let the mnemonic in a label's caption, such as the P of "&Password", move focus to
    // the field beside it.
    m_label5->setBuddy(m_verbindungen);
    m_label1->setBuddy(m_userName);
    m_passwortLabel->setBuddy(m_passwort);

    auto* editButtons = new QHBoxLayout;
    editButtons->addWidget(m_neueVerbindung);
    editButtons->addWidget(m_verbindungAendern);
    editButtons->addWidget(m_verbindungLoeschen);
    editButtons->addStretch();

    auto* grid = new QGridLayout;
    grid->addWidget(m_label5, 0, 0);
    grid->addWidget(m_verbindungen, 0, 1);
    grid->addLayout(editButtons, 1, 1);
    grid->setRowMinimumHeight(2, 8);
    grid->addWidget(m_label1, 3, 0);
    grid->addWidget(m_userName, 3, 1);
    grid->addWidget(m_passwortLabel, 4, 0);
    grid->addWidget(m_passwort, 4, 1);
    grid->setColumnStretch(1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_okButton);
    buttons->addWidget(m_abbruchButton);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    // With a fixed size constraint, the dialog takes the layout's size hint and cannot be resized;
    // it regrows whenever the captions change length.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    setTabOrder(m_verbindungen, m_neueVerbindung);
    setTabOrder(m_neueVerbindung, m_verbindungAendern);
    setTabOrder(m_verbindungAendern, m_verbindungLoeschen);
    setTabOrder(m_verbindungLoeschen, m_userName);
    setTabOrder(m_userName, m_passwort);
    setTabOrder(m_passwort, m_okButton);
    setTabOrder(m_okButton, m_abbruchButton);

    // Each widget's caption is message n, found at 1000 + n or 2000 + n. For example, the OK
    // button's 26 reads "Ver&binden" in German and "Co&nnect" in English.
    m_captions = {{m_label5, 21}, {m_neueVerbindung, 22}, {m_verbindungAendern, 23}, {m_verbindungLoeschen, 24},
                  {m_label1, 28}, {m_passwortLabel, 25},  {m_okButton, 26},          {m_abbruchButton, 27}};

    // Key releases caught by the watcher and by the connection-data dialog both end in passKey,
    // which forwards them only while m_keyEventRecipient is set.
    connect(new FormKeyWatcher(this), &FormKeyWatcher::keyReleased, this, &LogonDialog::passKey);
    m_connectionData = new ConnectionDataDialog(this);
    m_connectionData->setModal(true);
    m_wait = new LogonWaitDialog(this);

    connect(m_okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_abbruchButton, &QPushButton::clicked, this, &QDialog::reject);
    // The activated signal fires only on a choice the user makes, so code that changes the index
    // itself calls SetInputProperties directly.
    connect(m_verbindungen, &QComboBox::activated, this, &LogonDialog::SetInputProperties);
    connect(m_neueVerbindung, &QPushButton::clicked, this, [this] {
        ShowConnData(u"N"_s);
        m_passwort->setFocus(Qt::OtherFocusReason);
    });
    connect(m_verbindungAendern, &QPushButton::clicked, this, [this] {
        ShowConnData(u"A"_s);
        m_passwort->setFocus(Qt::OtherFocusReason);
    });
    connect(m_verbindungLoeschen, &QPushButton::clicked, this, [this] {
        ShowConnData(u"L"_s);
        m_verbindungen->setFocus(Qt::OtherFocusReason);
    });
    connect(m_connectionData, &ConnectionDataDialog::keyReleased, this, &LogonDialog::passKey);

    // This must stay after m_connectionData and m_wait are created, because localise() calls into
    // both.
    LoadMessages(LogonTexts::systemLanguageId());
}

LogonDialog::~LogonDialog() = default;

void LogonDialog::LoadMessages(int lang)
{
    m_texts.setLanguage(lang);
    localise();
}

// Every caption follows the language now in force, also one shown before in another.
void LogonDialog::localise()
{
    setWindowTitle(GetMessageText(20));
    for (const auto& [widget, number] : m_captions)
        setCaption(widget, GetMessageText(number));
    m_connectionData->localise([this](int number) { return GetMessageText(number); });
    m_wait->localise([this](int number) { return GetMessageText(number); });
}

// If the current language has no text for the number, this falls back to the English text, then to
// the given default, then to a placeholder naming the number.
QString LogonDialog::GetMessageText(int msgNr, const QVariant& defaultText) const
{
    return m_texts.messageText(msgNr, defaultText);
}

void LogonDialog::LoadConnectionList()
{
    const ConnectionStore store(m_appl);
    const QStringList names = store.names();
    if (names.isEmpty()) {
        // Nothing stored yet: one entry that reads as the defaults, chosen, so that a first
        // logon needs no click in the list.
        FillConnList({GetMessageText(32, u"Default"_s)});
        // FillConnList leaves nothing chosen (index -1), so the single default entry has to be
        // chosen explicitly.
        m_verbindungen->setCurrentIndex(0);
        SetInputProperties();
        return;
    }
    FillConnList(names);
    const QString lastUsed = store.lastUsed();
    if (!lastUsed.isEmpty())
        selectConnection(lastUsed);
    // This runs even when the last-used name is not in the list; connectionText() is then empty.
    SetInputProperties();
}

// The list ends with nothing chosen; callers pick the entry afterwards.
void LogonDialog::FillConnList(const QStringList& names)
{
    m_verbindungen->clear();
    m_verbindungen->addItems(names);
    m_verbindungen->setCurrentIndex(-1);
}

bool LogonDialog::selectConnection(const QString& name)
{
    const int index = m_verbindungen->findText(name, Qt::MatchFixedString); // without regard to case
    if (index < 0)
        return false;
    m_verbindungen->setCurrentIndex(index);
    SetInputProperties();
    return true;
}

QString LogonDialog::connectionText() const
{
    // An empty name stands for "nothing chosen", so no stale text is ever read from an index of
    // -1.
    return m_verbindungen->currentIndex() >= 0 ? m_verbindungen->currentText() : QString();
}

void LogonDialog::ReadConnInfo(const QString& name, QString& host, int& port, QString& mandant, bool& withUserName,
                               QString& userName) const
{
    ConnectionStore(m_appl).read(name, host, port, mandant, withUserName, userName);
}

// Example: A stores user "x", B has no user name, and C asks for one but stores none. Choosing A
// shows "x". Choosing B remembers "x", then clears and disables the field. Choosing C shows "x"
// again.
void LogonDialog::SetInputProperties()
{
    QString host;
    int port = 0;
    QString mandant;
    bool withUserName = false;
    QString userName;
    ReadConnInfo(connectionText(), host, port, mandant, withUserName, userName);

    if (withUserName) {
        m_userName->setEnabled(true);
        if (!userName.isEmpty())
            m_userName->setText(userName);
        else if (!m_rememberedUserName.isEmpty())
            m_userName->setText(m_rememberedUserName);
        // When both the stored and the remembered names are empty, the field keeps what was typed,
        // and that text becomes the remembered name.
        m_rememberedUserName = m_userName->text();
    } else {
        m_userName->setEnabled(false);
        // Kept, so that switching back to a connection with user name restores it.
        if (!m_userName->text().isEmpty())
            m_rememberedUserName = m_userName->text();
        m_userName->clear();
    }
    SetInitialFocus();
}

void LogonDialog::SetInitialFocus()
{
    // isVisibleTo(this) also holds before the dialog is shown. The user-name field gets focus only
    // while it is enabled and empty; otherwise the password field does.
    if (m_userName->isVisibleTo(this) && m_userName->isEnabled() && m_userName->text().isEmpty())
        m_userName->setFocus(Qt::OtherFocusReason);
    else if (m_passwort->isVisibleTo(this))
        m_passwort->setFocus(Qt::OtherFocusReason);
}

void LogonDialog::ShowConnData(const QString& editOp)
{
    // "N" gives 1, "A" gives 2, and anything else, "L" included, gives 3. In English these titles
    // read "New connection data", "Modify connection data" and "Delete connection data".
    const int title = editOp == u"N"_s ? 1 : editOp == u"A"_s ? 2 : 3;
    m_connectionData->setWindowTitle(GetMessageText(title));
    // The dialog's captions are localised again on each showing, so they follow any language
    // change made since the last one.
    m_connectionData->localise([this](int number) { return GetMessageText(number); });

    // A new connection starts as a copy of the chosen one.
    const QString current = connectionText();
    QString host;
    int port = 0;
    QString mandant;
    bool withUserName = false;
    QString userName;
    ReadConnInfo(current, host, port, mandant, withUserName, userName);
    // For Modify and Delete, the dialog shows the chosen record itself; with nothing chosen, it
    // shows what the store reads for an empty name.
    m_connectionData->setRecord(current, host, port, mandant, withUserName, userName);
    // For Delete, the record is only shown for confirmation and cannot be edited.
    m_connectionData->setReadOnly(editOp == u"L"_s);
    placeConnectionData();

    // When the store cannot be written the user is told and gets the dialog back with what
    // was typed, to try again or cancel.
    do {
        m_connectionData->exec();
        // Any result other than 1 counts as a cancel: nothing is stored and the list stays as it
        // was.
        if (m_connectionData->Aktion() != 1)
            return;
    } while (!storeConnData(editOp));
    // storeConnData changes the chosen entry, so the user-name field must follow the new choice.
    SetInputProperties();
}

// This returns false only when the first remove or write fails. A failed removal of a renamed
// connection's old record is reported but still returns true, because the new record is already
// written.
bool LogonDialog::storeConnData(const QString& editOp)
{
    ConnectionStore store(m_appl);
    const QString current = connectionText();
    const int currentIndex = m_verbindungen->currentIndex();

    if (editOp == u"L"_s) {
        if (!store.remove(current)) {
            showSaveFailure(store);
            return false;
        }
        if (currentIndex >= 0)
            m_verbindungen->removeItem(currentIndex);
        // After a delete, nothing is chosen.
        m_verbindungen->setCurrentIndex(-1);
        return true;
    }

    const QString name = m_connectionData->connName();
    if (!store.write(name, m_connectionData->host(), m_connectionData->port(), m_connectionData->mandant(),
                     m_connectionData->withUserName(), m_connectionData->userName())) {
        showSaveFailure(store);
        return false;
    }
    // An unchanged name means the list already holds the entry; this covers Modify without a
    // rename.
    if (name == current)
        return true;

    // A renamed connection leaves its old record; a change of case only is the same record.
    if (editOp == u"A"_s && currentIndex >= 0 && name.compare(current, Qt::CaseInsensitive) != 0) {
        // If the old record cannot be removed, its entry stays in the list to match the store, and
        // the user is warned.
        if (store.remove(current))
            m_verbindungen->removeItem(currentIndex);
        else
            showSaveFailure(store);
    }
    // The store keeps one record per name, and so does the list.
    int index = m_verbindungen->findText(name, Qt::MatchFixedString);
    // Example: renaming "Test" to "TEST" counts as the same record, so nothing is removed.
    // findText finds "Test" regardless of case, and the item takes the new spelling.
    if (index >= 0) {
        m_verbindungen->setItemText(index, name);
    } else {
        m_verbindungen->addItem(name);
        // A new name is appended at the end of the list and then chosen.
        index = m_verbindungen->count() - 1;
    }
    m_verbindungen->setCurrentIndex(index);
    return true;
}

// The warning is parented to the connection-data dialog while that dialog is open, so the warning
// appears over it.
void LogonDialog::showSaveFailure(const ConnectionStore& store)
{
    QMessageBox box(QMessageBox::Warning, QGuiApplication::applicationDisplayName(), QString(), QMessageBox::Ok,
                    m_connectionData->isVisible() ? static_cast<QWidget*>(m_connectionData) : this);
    // The file's name is the caller's application name: shown as it is, never as markup.
    box.setTextFormat(Qt::PlainText);
    // Kinds with their own text get it in the dialog's language, with the detail (the owning user
    // or the folder) as %1. Any other kind shows the error's own text.
    const UserFileError error = store.lastError();
    QString reason;
    switch (error.kind()) {
    case UserFileError::Kind::ReadOnly:
        reason = GetMessageText(LogonTexts::FileReadOnly);
        break;
    case UserFileError::Kind::OtherOwner:
        reason = GetMessageText(LogonTexts::FileOfOtherUser).arg(error.detail());
        break;
    case UserFileError::Kind::Busy:
        reason = GetMessageText(LogonTexts::FileBusy);
        break;
    case UserFileError::Kind::FolderNotWritable:
        reason = GetMessageText(LogonTexts::FolderNotWritable).arg(error.detail());
        break;
    default:
        reason = error.text();
        break;
    }
    // The file name fills %1 of the headline; a reason, when there is one, follows on a second
    // line.
    QString text = GetMessageText(LogonTexts::SettingsNotSaved).arg(store.fileName());
    if (!reason.isEmpty())
        text += u'\n' + reason;
    box.setText(text);
    box.exec();
}

// Centred across the screen, just below the logon dialog, but never off the screen.
void LogonDialog::placeConnectionData()
{
    // Adjusting the size first makes frameGeometry() reflect the dialog's current content.
    m_connectionData->adjustSize();
    const QScreen* s = screen();
    if (!s)
        return;
    const QRect available = s->availableGeometry();
    const QSize size = m_connectionData->frameGeometry().size();
    int left = available.left() + (available.width() - size.width()) / 2;
    int top = frameGeometry().bottom() + 1;
    // Example: available height 0 to 1079, dialog height 300, logon bottom at 900. The top would
    // be 901, but it is capped at 1080 - 300 = 780.
    top = std::max(available.top(), std::min(top, available.bottom() + 1 - size.height()));
    // A dialog wider than the screen would centre to a negative left; it is pinned to the left
    // edge instead.
    left = std::max(available.left(), left);
    m_connectionData->move(left, top);
}

QString LogonDialog::userNameText() const
{
    return m_userName->text();
}

void LogonDialog::setUserNameText(const QString& userName)
{
    m_userName->setText(userName);
}

bool LogonDialog::userNameEnabled() const
{
    return m_userName->isEnabled();
}

QString LogonDialog::passwordText() const
{
    return m_passwort->text();
}

void LogonDialog::setPasswordText(const QString& password)
{
    m_passwort->setText(password);
}

// m_aktion is reset on each showing, so an acceptance from an earlier showing does not carry over.
void LogonDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_aktion = 2;
    SetInitialFocus();
}

// Without a recipient, the key is dropped.
void LogonDialog::passKey(const QString& formName, int keyCode, int shift)
{
    if (m_keyEventRecipient)
        m_keyEventRecipient->formKeyUp(formName, keyCode, shift);
}

void LogonDialog::done(int result)
{
    // Every way out other than acceptance, Escape and the close button included, gives 2.
    m_aktion = result == QDialog::Accepted ? 1 : 2;
    QDialog::done(result);
}

} // namespace klvutils
