// The rule that tells a probable duplicate customer: same phone digits, or same reading
// in the same city, whatever the spelling.
#include "store/records/DuplicateIndex.h"

#include <gtest/gtest.h>

using namespace kivora;
using namespace Qt::StringLiterals;

namespace {

// Fields go in UserRow's declared order: code, name, reading, postal code, address, first phone,
// second phone and date. The name is 名前 followed by the code, which is how the question test below
// finds a listed customer by name.
UserRow customer(const QString& code, const QString& kana, const QString& address,
                 const QString& tel1, const QString& tel2 = {}) {
    return {code, u"名前"_s + code, kana, u"150-0001"_s, address, tel1, tel2, u"19000101"_s};
}

// The found lists in the tests are positions in this list, in ascending order. Row 1 has no phone
// and row 2 only an empty dash mask. Rows 0 and 3 share a reading but lie in different Tokyo
// wards.
const QVector<UserRow> kListed{
    customer(u"1"_s, u"ヤマダ タロウ"_s, u"東京都渋谷区神宮前1-2-3"_s, u"03-1111-2222"_s,
             u"090-1234-5678"_s),
    customer(u"2"_s, u"サトウハナコ"_s, u"神奈川県横浜市港北区日吉1-1"_s, QString()),
    customer(u"3"_s, u"スズキイチロウ"_s, u"大阪府大阪市北区梅田1-1"_s, u"   -   -    "_s),
    customer(u"4"_s, u"ヤマダタロウ"_s, u"東京都港区芝1-1"_s, u"06-5555-6666"_s),
};

// The new customer's reading and Hokkaido address match no listed row, so every hit here comes
// from a phone. Full-width digits, spaces, dashes and brackets all reduce to the same digits, and
// either phone is checked against both listed phones.
TEST(DuplicateRule, PhonesInAnySpellingMatchEitherPhone) {
    const DuplicateIndex index(kListed);
    struct Case {
        QString tel1, tel2;
        QVector<int> found;
    } cases[] = {
        {u"03-1111-2222"_s, {}, {0}},
        {u"(03)1111-2222"_s, {}, {0}},
        {u"０３ １１１１ ２２２２"_s, {}, {0}},
        {{}, u"0311112222"_s, {0}},  // second phone against the first
        {u"09012345678"_s, {}, {0}}, // first phone against the second
        {u"090-1234-5678"_s, u"06-5555-6666"_s, {0, 3}},
        {u"03-1111-2223"_s, {}, {}},                 // one digit apart
        {u"1111-2222"_s, {}, {}},                    // a part of a number is not the number
        {u"   -   -    "_s, u"   -    -    "_s, {}}, // empty masks match nothing
        {u"12345"_s, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.tel1 + u" / "_s + c.tel2).toStdString());
        EXPECT_EQ(index.probableDuplicates(
                      customer(u"new"_s, u"ベツジン"_s, u"北海道札幌市中央区"_s, c.tel1, c.tel2)),
                  c.found);
    }
}

// Phones stay empty, so hits come only from reading plus city. Hiragana, half-width katakana and
// ASCII or ideographic spaces compare equal to the listed katakana. Yokohama addresses match
// across wards, while in Tokyo the ward itself is the city.
TEST(DuplicateRule, ReadingsInThreeKanaFormsMatchInTheSameCity) {
    const DuplicateIndex index(kListed);
    struct Case {
        QString kana, address;
        QVector<int> found;
    } cases[] = {
        {u"サトウハナコ"_s, u"神奈川県横浜市青葉区1-1"_s, {1}},
        {u"さとう はなこ"_s, u"神奈川県横浜市港北区日吉1-1"_s, {1}},
        {u"ｻﾄｳ ﾊﾅｺ"_s, u"横浜市港北区"_s, {1}},                  // without the prefecture
        {u"サトウ　ハナコ"_s, u"神奈川県川崎市中原区1-1"_s, {}}, // another city
        {u"サトウハナエ"_s, u"神奈川県横浜市港北区日吉1-1"_s, {}},
        {u"やまだたろう"_s, u"東京都渋谷区代々木"_s, {0}}, // not 4, in 港区
        {u"ﾔﾏﾀﾞﾀﾛｳ"_s, u"東京都港区芝5-5"_s, {3}},         // voiced mark joined
        {QString(), u"東京都渋谷区神宮前1-2-3"_s, {}},     // no reading, no match
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kana.toStdString());
        EXPECT_EQ(index.probableDuplicates(customer(u"new"_s, c.kana, c.address, {})), c.found);
    }
}

// The query's own listed row is not reported even when it still matches. Here changed keeps row
// 3's reading and 港区 address, yet only row 0 comes back, through the copied phone.
TEST(DuplicateRule, TheCustomerItselfIsNoDuplicate) {
    const DuplicateIndex index(kListed);
    EXPECT_TRUE(index.probableDuplicates(kListed[0]).isEmpty());
    UserRow changed = kListed[3];
    changed.Tel1 = u"03-1111-2222"_s;
    EXPECT_EQ(index.probableDuplicates(changed), QVector<int>({0}));
}

// The prefecture is cut off first, so 京都府京都市 gives 京都市, and a 市 at the very start, as in 市川市, does
// not end the head. A district keeps its town, a space after the prefecture is skipped, and text
// with no prefecture comes back whole.
TEST(DuplicateRule, AddressHeadIsTheMunicipalityAfterThePrefecture) {
    struct Case {
        QString address, head;
    } cases[] = {
        {u"東京都千代田区丸の内1-1"_s, u"千代田区"_s},
        {u"京都府京都市左京区吉田"_s, u"京都市"_s},
        {u"神奈川県横浜市港北区"_s, u"横浜市"_s},
        {u"北海道札幌市中央区"_s, u"札幌市"_s},
        {u"千葉県市川市八幡"_s, u"市川市"_s},
        {u"長野県北佐久郡軽井沢町"_s, u"北佐久郡軽井沢町"_s},
        {u"東京都 千代田区"_s, u"千代田区"_s},
        {u"どこか"_s, u"どこか"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DuplicateIndex::addressHead(c.address), c.head) << c.address.toStdString();
}

// Twelve rows go in. The question shows rows 0 to 9, each as code, name, address and first phone
// joined by ideographic spaces and ended with CRLF, and then counts the two left over.
TEST(DuplicateRule, QuestionListsAtMostTenAndCountsTheRest) {
    QVector<UserRow> many;
    for (int i = 0; i < 12; ++i)
        many.append(customer(QString::number(i), u"ア"_s, u"東京都港区"_s, u"03-0000-0000"_s));
    const QString question = duplicateQuestion(many);
    EXPECT_TRUE(question.contains(u"9　名前9　東京都港区　03-0000-0000\r\n"_s));
    EXPECT_FALSE(question.contains(u"名前10"_s));
    EXPECT_TRUE(question.contains(u"ほか 2 件"_s));
}

} // namespace
