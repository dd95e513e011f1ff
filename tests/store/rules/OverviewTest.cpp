// The overview's entries: each visit joined to the first customer with its code, the
// cells cut from the two lines, bad dates set aside.
#include "store/rules/Overview.h"

#include <gtest/gtest.h>

using namespace kivora;
using namespace Qt::StringLiterals;

namespace {

TEST(OverviewEntries, EachVisitShowsTheFirstCustomerWithItsCode) {
    const QString longCode = u"C123456789012"_s; // longer than a slot holds
    const QStringList customers{
        u"C1,一郎,イチロウ,100-0001,東京都1,,,"_s,
        u"C1,二重,ニジュウ,100-0002,東京都2,,,"_s, // a second line with the code: not shown
        longCode + u",長い,ナガイ,100-0003,東京都3,,,"_s,
        u"C12345678901,似た,ニタ,100-0004,東京都4,,,"_s, // a prefix of the long code
        u"C2"_s,                                          // a code alone
        u",空,カラ,100-0005,東京都5,,,"_s,                 // an empty code
    };
    const QStringList visits{
        u"k1,C1,2024/05/10,点検,山田"_s,
        u"k2,"_s + longCode + u",2024/03/01,交換,佐藤"_s,
        u"k3,C12345678901,2024/08/01,修理,鈴木"_s,
        u"k4,C2,2024/07/15,点検,"_s,
        u"k5,,2024/06/20,調査,田中"_s,
        u"k6,C9,2024/06/01,不明,高橋"_s,
        u"k7,C1,2024/13/01,日付違い,山田"_s,
        u"k8,C1"_s,
    };
    const OverviewEntries built = buildOverviewEntries(visits, customers, QDate(2024, 5, 1));
    ASSERT_EQ(built.entries.size(), 6);
    ASSERT_EQ(built.badLines.size(), 2);
    EXPECT_EQ(built.badLines[0].lineNumber, 7);
    EXPECT_EQ(built.badLines[1].text, u"k8,C1"_s);

    const struct {
        QString mark, key, code, date, title, name, address, man;
    } expected[] = {
        {u"◎"_s, u"k1"_s, u"C1"_s, u"2024/05/10"_s, u"点検"_s, u"一郎"_s, u"東京都1"_s, u"山田"_s},
        {u"▲"_s, u"k2"_s, longCode, u"2024/03/01"_s, u"交換"_s, u"長い"_s, u"東京都3"_s,
         u"佐藤"_s},
        {u""_s, u"k3"_s, u"C12345678901"_s, u"2024/08/01"_s, u"修理"_s, u"似た"_s, u"東京都4"_s,
         u"鈴木"_s},
        {u""_s, u"k4"_s, u"C2"_s, u"2024/07/15"_s, u"点検"_s, u""_s, u""_s, u""_s},
        {u"○"_s, u"k5"_s, u""_s, u"2024/06/20"_s, u"調査"_s, u"空"_s, u"東京都5"_s, u"田中"_s},
        {u"○"_s, u"k6"_s, u"C9"_s, u"2024/06/01"_s, u"不明"_s, u""_s, u""_s, u"高橋"_s},
    };
    for (qsizetype i = 0; i < built.entries.size(); ++i) {
        const OverviewEntry& entry = built.entries[i];
        const auto& want = expected[i];
        SCOPED_TRACE(want.key.toStdString());
        EXPECT_EQ(overviewColumnText(entry, OvMark), want.mark);
        EXPECT_EQ(overviewColumnText(entry, OvKey), want.key);
        EXPECT_EQ(overviewColumnText(entry, OvUserCd), want.code);
        EXPECT_EQ(overviewColumnText(entry, OvDate), want.date);
        EXPECT_EQ(overviewColumnText(entry, OvTitle), want.title);
        EXPECT_EQ(overviewColumnText(entry, OvName), want.name);
        EXPECT_EQ(overviewColumnText(entry, OvAddress), want.address);
        EXPECT_EQ(overviewColumnText(entry, OvMan), want.man);
    }
    // The rows the inquiry viewer takes are the same cells.
    const OverviewRows rows = buildOverviewRows(visits, customers, QDate(2024, 5, 1));
    ASSERT_EQ(rows.lines.size(), built.entries.size());
    for (qsizetype i = 0; i < rows.lines.size(); ++i)
        for (int column = OvMark; column < OverviewColumnCount; ++column)
            EXPECT_EQ(overviewColumnText(rows.lines[i], column),
                      overviewColumnText(built.entries[i], column));
    // Sorted by date: the past visit first, equal keys keep their order.
    EXPECT_EQ(overviewSortOrder(built.entries, OvDate), (QVector<int>{1, 0, 5, 4, 3, 2}));
    EXPECT_EQ(overviewSortOrder(built.entries, OvAddress),
              overviewSortOrder(rows.lines, OvAddress));
}

TEST(OverviewEntries, EntriesKeepTheirCustomersWhenTheListChangesAfterwards) {
    QStringList customers{u"C1,一郎,イチロウ,100-0001,東京都1,,,"_s};
    const OverviewEntries built =
        buildOverviewEntries({u"k1,C1,2024/05/10,点検,山田"_s}, customers, QDate(2024, 5, 1));
    customers[0] = u"C1,変更,ヘンコウ,100-0001,大阪府,,,"_s;
    customers.clear();
    ASSERT_EQ(built.entries.size(), 1);
    EXPECT_EQ(overviewColumnText(built.entries[0], OvName), u"一郎"_s);
}

} // namespace
