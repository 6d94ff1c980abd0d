#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class KLV;
class QWidget;

// The display options of the session-settings dialog take effect when they are pushed into
// the session. The dialog's controls are the settings in effect; they are read by name
// (option buttons and check boxes as checked, text boxes as text), so a control that is
// missing reads as not chosen and as an empty text. They are all read before the first
// request goes out: nothing of the dialog is used while the push waits for the server.
//
// An option the server refuses stays as the server keeps it, without a word. A push whose
// request was broken off, or whose answer never came (the connection given up), ends there:
// what follows is not sent, and the outcome names the options that may not have reached the
// server.
class SessionSettingsPush
{
public:
    // The dialog's choices, as the session's setters take them.
    struct Choices
    {
        int displayMode = 0;
        QString outputLanguage;
        int verwMode = 0;
        int enumMode = 0;
        int boolMode = 0;
        int dateMode = 0;
        int numberMode = 0;
        // Only with the ERP's own number form; -1 leaves the session's point.
        int decimalPoint = -1;
        int ftMode = 0;
        int ftLength = 0;
        int lineBreak = 0;
        int variableLanguage = 0;
        bool trimValues = false;
        int datasetSize = 0;
    };

    // What became of a push.
    struct Outcome
    {
        // The library's code that ended it early (32 broken off, 33 no answer after the break,
        // 5 the connection gone, ...); 0 when every option went out and was answered, and
        // when the user broke it off between options (brokenOff).
        int error = 0;
        bool brokenOff = false;
        // The options whose request went out and whose answer never came, and those not sent,
        // by the names the dialog gives them.
        QStringList unsure;
        QStringList unsent;

        bool complete() const { return error == 0 && !brokenOff; }
        QStringList notReached() const { return unsure + unsent; }
    };

    // The dialog's controls, read by name.
    static Choices Read(const QWidget* dialog);

    // Display mode, output language, references, enumerations, Booleans, dates, numbers (with
    // the decimal point only for the ERP's own number form), free texts, line break, variable
    // names, trimming and block size, in this order. brokenOff, when given, is asked before
    // each option: true ends the push there (the user broke the wait off).
    static Outcome Push(KLV& session, const Choices& choices, const std::function<bool()>& brokenOff = {});
    static Outcome Push(KLV& session, const QWidget* dialog);

    // Stores the output language on the server through the typing command "43" (field "spr").
    // A change the server does not take is cancelled, so no edit is left open. Returns the
    // library's code of a request that was broken off or never answered (as Outcome::error),
    // else 0.
    static int StoreOutputLanguage(KLV& session, const QString& language);

    // The dialog's name of an option, for the user ("Display mode", "Output language").
    static QString OptionName(int message);

    // Whether the dialog's check box or option button of that name is checked.
    static bool IsChecked(const QWidget* dialog, const QString& name);
    // The text of the dialog's text box of that name; "" when there is none.
    static QString Text(const QWidget* dialog, const QString& name);
    // The leading number of a text box's text as a 32-bit integer; 0 when it holds none or
    // one too large for 32 bits.
    static int NumberOf(const QString& text);
};
