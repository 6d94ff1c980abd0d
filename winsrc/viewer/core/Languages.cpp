/*
 * Maps start-up language arguments and Windows language ids to ids and two-letter codes, installs
 * Qt's own translations for a code, and sets the default locale. Unknown arguments and ids fall
 * back to English throughout.
 */
#include "Languages.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <array>

using namespace Qt::StringLiterals;

namespace {

struct LangArg
{
    char16_t letter;
    const char16_t* secondLetter; // alternative single letter, or nullptr
    const char16_t* prefix;
    int langId;
};

// Tried in this order; the first row that fits wins.
constexpr std::array<LangArg, 16> langArgs{{
    {u'D', nullptr, u"DE", 7},
    {u'E', u"A", u"EN", 9},
    {u'F', nullptr, u"FR", 12},
    {u'S', nullptr, u"ES", 10},
    {u'I', nullptr, u"IT", 16},
    {u'R', nullptr, u"RU", 25},
    {u'P', nullptr, u"PL", 21},
    {u'U', nullptr, u"HU", 14},
    {u'C', nullptr, u"CS", 5},
    {u'T', nullptr, u"TR", 31},
    {u'O', nullptr, u"RO", 24},
    {u'N', nullptr, u"NL", 19},
    {u'X', nullptr, u"BG", 2},
    {u'L', nullptr, u"SL", 36},
    {u'W', nullptr, u"SK", 27},
    {u'G', nullptr, u"PT", 22},
}};

struct LangCode
{
    int langId;
    const char16_t* code;
};

constexpr std::array<LangCode, 16> langCodes{{
    {2, u"bg"},
    {5, u"cs"},
    {7, u"de"},
    {9, u"en"},
    {10, u"es"},
    {12, u"fr"},
    {14, u"hu"},
    {16, u"it"},
    {19, u"nl"},
    {21, u"pl"},
    {22, u"pt"},
    {24, u"ro"},
    {25, u"ru"},
    {27, u"sk"},
    {31, u"tr"},
    {36, u"sl"},
}};

} // namespace

int Languages::GetPrimaryLangId(int langId)
{
    // The low ten bits are the primary language; for example, 0x0407 gives 7.
    return langId & 0x3FF;
}

int Languages::LangArgToLangId(const QString& argument)
{
    // Each row is checked for its letter, then its alternative letter, then its prefix, before
    // moving to the next row. For example, "A" gives 9, "DEU" gives 7, and lower-case "de" matches
    // nothing and gives English.
    for (const LangArg& row : langArgs) {
        if (argument == QString(QChar(row.letter)))
            return row.langId;
        if (row.secondLetter && argument == QString::fromUtf16(row.secondLetter))
            return row.langId;
        if (StartsWithUpper(argument, QString::fromUtf16(row.prefix)))
            return row.langId;
    }
    return English;
}

// An unknown id is set to English in the caller's variable as well, so the id and the returned
// code stay in agreement.
QString Languages::LangIdToCode(int& langId)
{
    for (const LangCode& row : langCodes) {
        if (row.langId == langId)
            return QString::fromUtf16(row.code);
    }
    langId = English;
    return u"en"_s;
}

bool Languages::StartsWithUpper(const QString& text, const QString& prefix)
{
    // Only the prefix is upper-cased, so the text must already be upper-case to match.
    return text.left(prefix.size()) == prefix.toUpper();
}

bool Languages::InstallQtTranslations(const QString& code)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return false;
    // One translator of Qt's texts at a time; it lives as long as the application.
    static const QString name = u"QtTranslations"_s;
    // Deleting the earlier translator also removes it from the application, so at most one is
    // installed.
    delete application->findChild<QTranslator*>(name, Qt::FindDirectChildrenOnly);
    // English needs no translator, so this returns false and leaves none installed.
    if (code == u"en")
        return false;
    auto* translator = new QTranslator(application);
    translator->setObjectName(name);
    if (!translator->load(u"qtbase_"_s + code, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

void Languages::UseSystemLocale()
{
    QLocale::setDefault(QLocale::system());
}

void Languages::UseLocaleOf(const QString& code)
{
    const QLocale chosen(code);
    // When the chosen language is the system's own, the system locale is kept, along with its
    // regional formats.
    QLocale::setDefault(chosen.language() == QLocale::system().language() ? QLocale::system() : chosen);
}
