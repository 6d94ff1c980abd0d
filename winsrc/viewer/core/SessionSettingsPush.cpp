#include "SessionSettingsPush.h"

#include "KLV.h"
#include "KLVEditor.h"
#include "KLVError.h"
#include "MainModul.h"
#include "MemberCall.h"
#include "NumberText.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QWidget>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;
using namespace KLVActiveX;

namespace {

// The library's codes of a request that did not end with the server's answer: broken off
// (its refusal of the broken command, or still queued), no answer after the break before the
// connection was given up.
constexpr int BrokenOff = 32;
constexpr int OutcomeUnknown = 33;
constexpr int ConnectionGone = 5;

// The code that ends a push after a request of session (or of an editor of it): one broken off
// or never answered, or any once the connection is gone; 0 otherwise.
int interruption(const KLV& session, const QSharedPointer<KLVError>& error)
{
    const int code = error ? error->ApiErrorCode() : 0;
    if (code == BrokenOff || code == OutcomeUnknown)
        return code;
    if (!session.IsConnected())
        return code != 0 ? code : ConnectionGone;
    return 0;
}

// The captions of the dialog's option groups, by which the user is told of them.
constexpr int NameDisplayMode = 1303;
constexpr int NameOutputLanguage = 1342;
constexpr int NameReferences = 1307;
constexpr int NameEnumerations = 1326;
constexpr int NameBooleans = 1323;
constexpr int NameDates = 1312;
constexpr int NameNumbers = 1316;
constexpr int NameDecimalPoint = 1320;
constexpr int NameFreeTexts = 1330;
constexpr int NameLineBreak = 1333;
constexpr int NameVariableNames = 1336;
constexpr int NameTrim = 1339;

} // namespace

bool SessionSettingsPush::IsChecked(const QWidget* dialog, const QString& name)
{
    const auto* button = dialog ? dialog->findChild<QAbstractButton*>(name) : nullptr;
    return button && button->isChecked();
}

QString SessionSettingsPush::Text(const QWidget* dialog, const QString& name)
{
    const auto* edit = dialog ? dialog->findChild<QLineEdit*>(name) : nullptr;
    return edit ? edit->text() : QString();
}

int SessionSettingsPush::NumberOf(const QString& text)
{
    return NumberText::roundToInt32(NumberText::leadingValue(text)).value_or(0);
}

QString SessionSettingsPush::OptionName(int message)
{
    QString name = MainModul::GetMessageTextByNr(message).trimmed();
    if (name.endsWith(u':'))
        name.chop(1);
    return name;
}

int SessionSettingsPush::StoreOutputLanguage(KLV& session, const QString& language)
{
    const QSharedPointer<KLVEditor> editor = session.CreateEditor();
    if (!editor)
        return 0;
    if (!editor->BeginEditCmd(u"43"_s, QString()))
        return interruption(session, editor->GetLastKLVError());
    if (!editor->SetFieldVal(u"spr"_s, language)) {
        // A field the server refuses leaves no edit open; one broken off is left as it is:
        // the user wanted nothing more sent.
        if (const int code = interruption(session, editor->GetLastKLVError()))
            return code;
        editor->EndEditCancel();
        return 0;
    }
    if (!editor->EndEditSave()) {
        if (const int code = interruption(session, editor->GetLastKLVError()))
            return code;
        editor->EndEditCancel();
    }
    return 0;
}

SessionSettingsPush::Choices SessionSettingsPush::Read(const QWidget* dialog)
{
    const auto checked = [dialog](const char16_t* name) { return IsChecked(dialog, QString::fromUtf16(name)); };
    Choices c;
    c.displayMode = checked(u"DisplaymodeOutput")      ? klvDispModeOutput
                    : checked(u"DisplaymodeUniversal") ? klvDispModeUniversal
                                                       : klvDispModeOperating;
    QVariant outputLanguage;
    MemberCall::Invoke(const_cast<QWidget*>(dialog), "GetAktOutputSpr", {}, &outputLanguage);
    c.outputLanguage = outputLanguage.toString();
    c.verwMode = checked(u"VerweisDarstRef")        ? klvVerwModeRef
                 : checked(u"VerweisDarstNummer")   ? klvVerwModeNum
                 : checked(u"VerweisDarstSuchwort") ? klvVerwModeSW
                                                    : klvVerwModeExt;
    c.enumMode = checked(u"AufzDarstCode")        ? klvEnumModeCode
                 : checked(u"AufzDarstBriefDesc") ? klvEnumModeBriefDesc
                                                  : klvEnumModeText;
    c.boolMode = checked(u"BoolDarstNum") ? klvBoolModeNum : klvBoolModeTAV;
    c.dateMode = checked(u"DatumSort") ? klvDateModeSort : checked(u"DatumTAV4") ? klvDateModeTAV4 : klvDateModeTAV;
    // The decimal point belongs to the ERP's own number form; raw and external numbers keep
    // whatever point the session has.
    if (checked(u"ZahlenDarstRoh")) {
        c.numberMode = klvNumModeRaw;
    } else if (checked(u"ZahlenDarstTAV")) {
        c.numberMode = klvNumModeTAV;
        c.decimalPoint = checked(u"DezPunktKomma") ? klvDecimalPointComma : klvDecimalPointPeriod;
    } else {
        c.numberMode = klvNumModeExt;
    }
    if (checked(u"FTextDarstExt")) {
        c.ftMode = klvFTModeExt;
        c.ftLength = 300;
    } else {
        c.ftMode = klvFTModeText;
        c.ftLength = NumberOf(Text(dialog, u"FTLaenge"_s));
    }
    c.lineBreak = checked(u"ZeilenumbruchCRLF") ? klvLineBreakCRLF : klvLineBreakLF;
    c.variableLanguage = checked(u"VarLangEnglisch") ? klvVarLangEnglish : klvVarLangGerman;
    c.trimValues = checked(u"FeldwerteTrimmen");
    c.datasetSize = NumberOf(Text(dialog, u"DatasetSize"_s));
    return c;
}

SessionSettingsPush::Outcome SessionSettingsPush::Push(KLV& session, const QWidget* dialog)
{
    return Push(session, Read(dialog));
}

SessionSettingsPush::Outcome SessionSettingsPush::Push(KLV& session, const Choices& c,
                                                       const std::function<bool()>& brokenOff)
{
    // Each option is one request (two for the ERP's number form with its point); the session's
    // answer to it is not examined beyond whether it came.
    const auto sessionCode = [&session] { return interruption(session, session.GetLastKLVError()); };
    QList<std::pair<int, std::function<int()>>> steps{
        {NameDisplayMode,
         [&] {
             session.SetDisplayMode(KLV_DisplayMode(c.displayMode));
             return sessionCode();
         }},
        {NameOutputLanguage, [&] { return StoreOutputLanguage(session, c.outputLanguage); }},
        {NameReferences,
         [&] {
             session.SetVerwMode(KLV_VerwMode(c.verwMode));
             return sessionCode();
         }},
        {NameEnumerations,
         [&] {
             session.SetEnumMode(KLV_EnumMode(c.enumMode));
             return sessionCode();
         }},
        {NameBooleans,
         [&] {
             session.SetBoolMode(KLV_BoolMode(c.boolMode));
             return sessionCode();
         }},
        {NameDates,
         [&] {
             session.SetDateMode(KLV_DateMode(c.dateMode));
             return sessionCode();
         }},
        {NameNumbers,
         [&] {
             session.SetNumberMode(KLV_NumMode(c.numberMode));
             return sessionCode();
         }},
        {NameFreeTexts,
         [&] {
             session.SetFTMode(KLV_FTMode(c.ftMode), c.ftLength);
             return sessionCode();
         }},
        {NameLineBreak,
         [&] {
             session.SetLineBreak(KLV_LineBreak(c.lineBreak));
             return sessionCode();
         }},
        {NameVariableNames,
         [&] {
             session.SetVariableLanguage(KLV_VariableLanguage(c.variableLanguage));
             return sessionCode();
         }},
        {NameTrim,
         [&] {
             session.SetTrimValues(c.trimValues);
             return sessionCode();
         }},
    };

    // The decimal point goes right after the number form it belongs to.
    if (c.decimalPoint >= 0) {
        const qsizetype afterNumbers =
            std::find_if(steps.cbegin(), steps.cend(), [](const auto& step) { return step.first == NameNumbers; }) -
            steps.cbegin() + 1;
        steps.insert(afterNumbers, {NameDecimalPoint, [&] {
                                        session.SetDecimalPoint(KLV_Decimalpoint(c.decimalPoint));
                                        return sessionCode();
                                    }});
    }

    Outcome outcome;
    for (qsizetype i = 0; i < steps.size(); ++i) {
        qsizetype next = i;
        if (brokenOff && brokenOff()) {
            outcome.brokenOff = true;
        } else if ((outcome.error = steps[i].second()) != 0) {
            outcome.unsure.append(OptionName(steps[i].first));
            ++next;
        } else {
            continue;
        }
        for (; next < steps.size(); ++next)
            outcome.unsent.append(OptionName(steps[next].first));
        break;
    }
    // The block size is the session's own: it needs no answer.
    session.setDatasetSize(c.datasetSize);
    return outcome;
}
