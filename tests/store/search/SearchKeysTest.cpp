/*
 * Tests the search keys that fold different spellings of one word into a single form, the query
 * made from typed text, and how a match maps back onto the original text. It also covers how a
 * customer is matched and how hits are ranked. searchKey and makeSearchQuery feed findQueryIn and
 * matchCustomer, and ranksBefore orders the hits. CustomerKeys is built once from a UserRow and
 * then matched against many queries.
 */
#include "store/search/SearchKeys.h"
#include "TestEnv.h"
#include "store/search/SearchRanking.h"

#include <gtest/gtest.h>

using namespace kivora;
using namespace Qt::StringLiterals;

TEST(SearchKeys, SpellingsOfOneWordGiveOneKey) {
    const struct {
        QString a, b;
    } same[] = {
        {u"やまだ"_s, u"ヤマダ"_s},
        {u"やまだ"_s, u"ﾔﾏﾀﾞ"_s},
        {u"ぱなそにっく"_s, u"ﾊﾟﾅｿﾆｯｸ"_s},
        {u"ＡＢＣ１２３"_s, u"abc123"_s},
        {u"RAS－X40"_s, u"ras-x40"_s},
        {u"RAS‐X40"_s, u"ras-x40"_s},
        {u"山田　太郎"_s, u"山田太郎"_s},
        {u" 山田 太郎\t"_s, u"山田太郎"_s},
        {u"髙﨑"_s, u"高崎"_s},
        {u"𠮷野家"_s, u"吉野家"_s},
        {u"㈱サクラ"_s, u"(株)サクラ"_s},
        {u"ｻｸﾗ新町"_s, u"さくら新町"_s},
        {u"ＴＯＫＹＯ"_s, u"tokyo"_s},
    };
    for (const auto& c : same)
        EXPECT_EQ(searchKey(c.a), searchKey(c.b))
            << c.a.toStdString() << " / " << c.b.toStdString();
    EXPECT_NE(searchKey(u"やまだ"_s), searchKey(u"やまた"_s)); // a voiced mark is not dropped
    // A half-dakuten and a dakuten stay apart.
    EXPECT_NE(searchKey(u"ﾊﾟ"_s), searchKey(u"ﾊﾞ"_s));
}

TEST(SearchKeys, DigitsAndNumbers) {
    EXPECT_EQ(digitsOf(u"０３-1234-5678"_s), u"0312345678"_s);
    EXPECT_EQ(digitsOf(u"(045) 321 9876"_s), u"0453219876"_s);
    const struct {
        QString typed;
        QString digits; // empty: not a number
    } cases[] = {
        {u"03-1234-5678"_s, u"0312345678"_s},
        {u"０３１２"_s, u"0312"_s},
        {u"(03)1234"_s, u"031234"_s},
        {u"123-4567"_s, u"1234567"_s},
        {u"X40"_s, {}},
        {u"山田"_s, {}},
        {u"5678"_s, u"5678"_s},
        {u"--"_s, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(makeSearchQuery(c.typed).digits, c.digits) << c.typed.toStdString();
}

TEST(SearchKeys, QueryIsCutAndCleaned) {
    const SearchQuery pasted = makeSearchQuery(QString(500, u'あ'));
    // A pasted text is cut to kMaxQueryLength UTF-16 units.
    EXPECT_EQ(pasted.typed.size(), kMaxQueryLength);
    const SearchQuery lines = makeSearchQuery(u"山田\r\n太郎\u0001"_s);
    // CR and LF each become a space and the control character is dropped. The key then also drops
    // the spaces.
    EXPECT_EQ(lines.typed, u"山田  太郎"_s);
    EXPECT_EQ(lines.key, u"山田太郎"_s);
    // A character outside the basic plane is never cut in half.
    const SearchQuery pairs = makeSearchQuery(QString(63, u'a') + u"𠮷𠮷"_s);
    // When the limit would split a surrogate pair, the whole character goes, and here only the 63
    // a's remain.
    EXPECT_EQ(pairs.typed.size(), 63);
}

TEST(SearchKeys, MatchShownInTheOriginalText) {
    const struct {
        QString text, query;
        qsizetype start, length;
    } cases[] = {
        {u"ﾔﾏﾀﾞ ﾀﾛｳ"_s, u"やまだ"_s, 0, 4},          // half-width with a voiced mark
        {u"ﾔﾏﾀﾞ ﾀﾛｳ"_s, u"だたろ"_s, 2, 5},          // across the space that the key leaves out
        {u"03-1234-5678"_s, u"0312345678"_s, 0, 12}, // a number by its digits
        {u"03-1234-5678"_s, u"5678"_s, 8, 4},        {u"エアコン RAS-X40 取付"_s, u"x40"_s, 9, 3},
        {u"髙﨑工業㈱"_s, u"高崎"_s, 0, 2},          {u"髙﨑工業㈱"_s, u"(株)"_s, 4, 1},
    };
    for (const auto& c : cases) {
        const auto range = findQueryIn(c.text, makeSearchQuery(c.query));
        ASSERT_TRUE(range) << c.text.toStdString() << " / " << c.query.toStdString();
        EXPECT_EQ(range->start, c.start) << c.query.toStdString();
        EXPECT_EQ(range->length, c.length) << c.query.toStdString();
    }
    // A query with a letter is not found in text made only of a number.
    EXPECT_FALSE(findQueryIn(u"03-1234-5678"_s, makeSearchQuery(u"X40"_s)));
}

namespace {
UserRow customer(const QString& line) {
    return UserRow::fromLine(line);
}
} // namespace

TEST(SearchRanking, WhereAQueryMatchesACustomer) {
    const UserRow yamada = customer(
        u"1001,山田太郎,ﾔﾏﾀﾞﾀﾛｳ,154-0015,東京都世田谷区桜新町1-2,03-1234-5678,090-1111-2222,20240101"_s);
    const CustomerKeys keys = CustomerKeys::of(yamada);
    const struct {
        QString query;
        std::optional<MatchRank> rank;
        MatchField field;
    } cases[] = {
        {u"1001"_s, MatchRank::Exact, MatchField::Code},
        {u"0312345678"_s, MatchRank::Exact, MatchField::Phone},
        {u"03-1234-5678"_s, MatchRank::Exact, MatchField::Phone},
        {u"090 1111 2222"_s, MatchRank::Exact, MatchField::Phone},
        {u"5678"_s, MatchRank::Number, MatchField::Phone},
        {u"２２２２"_s, MatchRank::Number, MatchField::Phone},
        {u"1540015"_s, MatchRank::Number, MatchField::Zip},
        {u"154-0015"_s, MatchRank::Number, MatchField::Zip},
        {u"山田"_s, MatchRank::Name, MatchField::Name},
        {u"太郎"_s, MatchRank::Name, MatchField::Name},
        {u"やまだ"_s, MatchRank::Name, MatchField::Kana},
        {u"ﾀﾛｳ"_s, MatchRank::Name, MatchField::Kana},
        {u"桜新町"_s, MatchRank::Address, MatchField::Address},
        {u"1234"_s, MatchRank::Address, MatchField::Phone},
        {u"100"_s, MatchRank::Address, MatchField::Code},
        {u"X40"_s, std::nullopt, MatchField::Name},
        {u"山本"_s, std::nullopt, MatchField::Name},
    };
    for (const auto& c : cases) {
        const auto match = matchCustomer(keys, makeSearchQuery(c.query));
        ASSERT_EQ(match.has_value(), c.rank.has_value()) << c.query.toStdString();
        if (!match)
            continue;
        EXPECT_EQ(match->rank, *c.rank) << c.query.toStdString();
        EXPECT_EQ(match->field, c.field) << c.query.toStdString();
    }
}

TEST(SearchRanking, OrderOfTheList) {
    // The order is Exact, then Name with the prefix flag set, Name inside, Address, then History
    // with the newer date first. The position values only identify the hits and play no part in
    // the order.
    const RankedHit exact{{MatchRank::Exact, true, MatchField::Phone, {}}, 9};
    const RankedHit namePrefix{{MatchRank::Name, true, MatchField::Name, {}}, 5};
    const RankedHit nameInside{{MatchRank::Name, false, MatchField::Name, {}}, 1};
    const RankedHit address{{MatchRank::Address, false, MatchField::Address, {}}, 0};
    const RankedHit newer{{MatchRank::History, false, MatchField::Model, u"2024/03/01"_s}, 7};
    const RankedHit older{{MatchRank::History, false, MatchField::Model, u"2019/12/31"_s}, 2};
    const std::vector<RankedHit> expected{exact, namePrefix, nameInside, address, newer, older};
    std::vector<RankedHit> shuffled{older, address, newer, nameInside, exact, namePrefix};
    std::sort(shuffled.begin(), shuffled.end(), ranksBefore);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(shuffled[i].position, expected[i].position) << i;
}

TEST(SearchRanking, SnippetAroundAMatchInALongMemo) {
    const QString memo = QString(100, u'あ') + u"水漏れ"_s + QString(100, u'い');
    // A memo cut on both sides gains an ellipsis at each end, and the range points into the
    // snippet text rather than the memo.
    const Snippet piece = snippetAround(memo, TextRange{100, 3}, 30);
    EXPECT_TRUE(piece.text.startsWith(u'…'));
    EXPECT_TRUE(piece.text.endsWith(u'…'));
    EXPECT_EQ(piece.text.mid(piece.range.start, piece.range.length), u"水漏れ"_s);
    // The newline becomes a space, and the short text is not cut, so the range start stays at 3.
    const Snippet shortText = snippetAround(u"配管\n水漏れ"_s, TextRange{3, 3});
    EXPECT_EQ(shortText.text, u"配管 水漏れ"_s);
    EXPECT_EQ(shortText.range.start, 3);
}
