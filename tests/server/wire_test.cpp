// The server's own line handling without a socket: escaping, taking lines apart, the ANSI
// table, cutting long records into DC lines, the lock table and option values.
#include "KlvAnsiCodec.h"
#include "KlvAnswer.h"
#include "KlvBlockWriter.h"
#include "KlvCommandLine.h"
#include "KlvLockTable.h"
#include "KlvOptionTable.h"
#include "KlvWire.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
// Keeps only the text of SendLine actions, in order, so an answer can be compared as the lines a
// client would read.
QStringList sentLines(std::vector<KlvAction> actions)
{
    QStringList lines;
    for (const KlvAction& a : actions) {
        if (a.kind == KlvAction::Kind::SendLine)
            lines.append(a.text);
    }
    return lines;
}
} // namespace

TEST(ServerWire, EveryEscapedCharacterReadsBackEqual)
{
    // One of each escaped character: pipe, backslash, LF, CR and NUL.
    const QString value = u"a|b\\c\nd\re"_s + QChar(0) + u"f"_s;
    const QString escaped = KlvWire::escapeField(value);
    // Each character becomes a backslash pair, so the field holds no bare pipe or control
    // character.
    EXPECT_EQ(escaped, u"a\\|b\\\\c\\nd\\re\\0f"_s);
    // One field comes back, not split at the escaped pipe.
    EXPECT_EQ(KlvWire::splitFields(escaped), QStringList{value});
    // Escapes side by side, at either end, and behind text already written.
    EXPECT_EQ(KlvWire::escapeField(u"|\\\n"), u"\\|\\\\\\n"_s);
    QString line = u"D|0|"_s;
    // Only the appended text is escaped; the pipes already in "D|0|" stay bare.
    KlvWire::appendEscaped(line, u"\rtext that goes on|");
    EXPECT_EQ(line, u"D|0|\\rtext that goes on\\|"_s);
}

TEST(ServerWire, SplittingKeepsEmptyFieldsAndAStrayBackslash)
{
    // A trailing pipe yields an empty last field, so fields keep their positions.
    EXPECT_EQ(KlvWire::splitFields(u"CONTEXT|"), (QStringList{u"CONTEXT"_s, QString()}));
    EXPECT_EQ(KlvWire::splitFields(u"|12||x"), (QStringList{QString(), u"12"_s, QString(), u"x"_s}));
    // A backslash at the end, with nothing after it, is kept as written.
    EXPECT_EQ(KlvWire::splitFields(u"a\\"), QStringList{u"a\\"_s});
    // An unknown escape drops the backslash and keeps the character.
    EXPECT_EQ(KlvWire::splitFields(u"\\q"), QStringList{u"q"_s});
}

TEST(ServerWire, CommandLineIsTakenApartLikeTheClientDoes)
{
    // The first field is the word, the second the tid, and the rest go to fields.
    const KlvCommandLine set = KlvCommandLine::parse(u"SET|0|TESTFLAG|12|1"_s);
    EXPECT_EQ(set.word, u"SET");
    EXPECT_EQ(set.tid, u"0");
    EXPECT_EQ(set.fields, (QStringList{u"TESTFLAG"_s, u"12"_s, u"1"_s}));

    const KlvCommandLine end = KlvCommandLine::parse(u"END|7"_s);
    EXPECT_EQ(end.word, u"END");
    EXPECT_EQ(end.tid, u"7");
    EXPECT_TRUE(end.fields.isEmpty());

    // A line without a pipe is all word, with an empty tid.
    const KlvCommandLine bare = KlvCommandLine::parse(u"garbage"_s);
    EXPECT_EQ(bare.word, u"garbage");
    EXPECT_TRUE(bare.tid.isEmpty());
    // field() past the end gives an empty string instead of failing.
    EXPECT_TRUE(bare.field(5).isEmpty());
}

TEST(ServerWire, AnsiIsWindows1252)
{
    EXPECT_EQ(KlvAnsiCodec::encode(u"\u00e4\u20ac\u00ff"), QByteArray("\xe4\x80\xff"));
    EXPECT_EQ(KlvAnsiCodec::decode("\xe4\x80\x9f"), u"\u00e4\u20ac\u0178"_s);
    // The unassigned bytes survive a round trip.
    EXPECT_EQ(KlvAnsiCodec::encode(KlvAnsiCodec::decode("\x81\x8d\x8f\x90\x9d")), QByteArray("\x81\x8d\x8f\x90\x9d"));
    // ok starts true, so the check below shows that encode cleared it.
    bool ok = true;
    // A character outside the table becomes '?' and clears ok; the characters before it are still
    // encoded.
    EXPECT_EQ(KlvAnsiCodec::encode(u"a\u4e2d", &ok), QByteArray("a?"));
    EXPECT_FALSE(ok);
}

TEST(ServerWire, LongRecordsGoOnInDcLinesThatJoinToTheRecord)
{
    // Backslashes and a character outside the BMP sit where a naive cut would split them.
    QString value;
    // Forty repeats make the record far longer than the 16-character limit, so it must span
    // several lines.
    for (int i = 0; i < 40; ++i)
        value += u"ab|\\\U0001F600x"_s;
    // 16 is the longest piece allowed after the D| or DC| prefix, as the loop below checks.
    KlvAnswer answer(u"5"_s, QString(), 16);
    answer.records(u"SHO"_s, {{u"KEY"_s, value}});
    const QStringList lines = sentLines(answer.take());

    // At least BOD, D, one DC and EOD.
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines.first(), u"BOD|5|SHO|1");
    EXPECT_EQ(lines.last(), u"EOD|5|SHO|1|1");
    QString joined;
    for (qsizetype i = 1; i < lines.size() - 1; ++i) {
        const QString prefix = i == 1 ? u"D|5|"_s : u"DC|5|"_s;
        ASSERT_TRUE(lines[i].startsWith(prefix)) << lines[i].toStdString();
        const QString piece = lines[i].mid(prefix.size());
        EXPECT_LE(piece.size(), 16);
        // A high surrogate at the end would split the emoji across two lines.
        EXPECT_FALSE(piece.back().isHighSurrogate());
        // Each piece reads alone: no escape is cut in two.
        qsizetype trailing = 0;
        for (qsizetype k = piece.size() - 1; k >= 0 && piece[k] == u'\\'; --k)
            ++trailing;
        // An odd run of trailing backslashes would mean an escape was cut between its backslash
        // and its character.
        EXPECT_EQ(trailing % 2, 0) << piece.toStdString();
        joined += piece;
    }
    // Joined without separators, the pieces read back as the escaped record: key and value.
    EXPECT_EQ(KlvWire::splitFields(joined), (QStringList{u"KEY"_s, value}));

    // A query block cuts its records the same way.
    KlvBlockWriter block(u"5"_s, 16);
    block.begin(u"SHO"_s, 1);
    block.beginRecord();
    block.field(u"KEY");
    block.field(value);
    block.endRecord();
    block.end(u"SHO"_s, 1, true);
    EXPECT_EQ(block.take(), lines.join(u"\r\n"_s));
}

TEST(ServerLockTable, ReadersShareOneModifierJoinsThemExclusiveStandsAlone)
{
    using Mode = KlvLockTable::Mode;
    KlvLockTable locks;
    EXPECT_TRUE(locks.tryLock(u"k"_s, {1, Mode::ReadOnly, {}, {}}));
    EXPECT_TRUE(locks.tryLock(u"k"_s, {2, Mode::ReadOnly, {}, {}}));
    // Two readers share k, and one Modify lock joins them.
    EXPECT_TRUE(locks.tryLock(u"k"_s, {3, Mode::Modify, {}, {}}));
    KlvLockTable::Holder blocker;
    // A second modifier is refused, and blocker names the holder in its way, connection 3.
    EXPECT_FALSE(locks.tryLock(u"k"_s, {4, Mode::Modify, u"u4"_s, {}}, &blocker));
    EXPECT_EQ(blocker.connectionId, 3);
    // Exclusive is refused while others hold k.
    EXPECT_FALSE(locks.tryLock(u"k"_s, {4, Mode::Exclusive, {}, {}}));
    // Nobody blocks himself: a lone holder may tighten its own lock.
    EXPECT_TRUE(locks.tryLock(u"other"_s, {1, Mode::ReadOnly, {}, {}}));
    EXPECT_TRUE(locks.tryLock(u"other"_s, {1, Mode::Exclusive, {}, {}}));

    // Connection 4 holds nothing on k, so unlock returns false.
    EXPECT_FALSE(locks.unlock(u"k"_s, 4));
    EXPECT_TRUE(locks.releaseAll(3));
    // After releaseAll has dropped connection 3's lock, connection 4 may modify beside the two
    // readers.
    EXPECT_TRUE(locks.tryLock(u"k"_s, {4, Mode::Modify, {}, {}}));
    EXPECT_TRUE(locks.unlock(u"other"_s, 1));
    // The second tryLock on other did not stack: one unlock frees it, so a second unlock returns
    // false.
    EXPECT_FALSE(locks.unlock(u"other"_s, 1));
}

TEST(ServerOptionTable, ValuesAreCheckedAndStoredInOneSpelling)
{
    const auto value = [](const char16_t* keyword, const QString& v) {
        // find's result is used without a check, so each keyword here must be known. A rejected
        // value gives an empty result, which the EXPECT_FALSE checks rely on.
        return KlvOptionTable::normalise(*KlvOptionTable::find(QString::fromUtf16(keyword)), v);
    };
    // The keyword is found regardless of case, and the value is stored in upper case.
    EXPECT_EQ(value(u"datemode", u"sort"_s), u"SORT"_s);
    // VARLANG values are stored in lower case.
    EXPECT_EQ(value(u"VARLANG", u"EN"_s), u"en"_s);
    EXPECT_FALSE(value(u"DATEMODE", u"LONG"_s));
    // The number after the colon loses its leading zero: "text:0300" becomes "TEXT:300".
    EXPECT_EQ(value(u"FTMODE", u"text:0300"_s), u"TEXT:300"_s);
    EXPECT_EQ(value(u"FTMODE", u"TEXT"_s), u"TEXT"_s);
    // The number after the colon is optional but must be numeric when given.
    EXPECT_FALSE(value(u"FTMODE", u"TEXT:x"_s));
    EXPECT_EQ(value(u"LOCKBEHAVIOR", u"WAIT:30"_s), u"WAIT:30"_s);
    // WAIT with a colon needs a number after it.
    EXPECT_FALSE(value(u"LOCKBEHAVIOR", u"WAIT:"_s));
    // A yes-word is stored as "1".
    EXPECT_EQ(value(u"TRIMVALUES", u"ja"_s), u"1"_s);
    EXPECT_EQ(value(u"TRIMVALUES", u"0"_s), u"0"_s);
    EXPECT_FALSE(value(u"TRIMVALUES", u"maybe"_s));
    EXPECT_EQ(value(u"CHARSET", u"utf-8"_s), u"UTF-8"_s);
}
