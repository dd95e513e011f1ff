// Schedule query: range, staff and area, the join with the customers and the sorts.
#include "store/queries/ScheduleQuery.h"

#include <gtest/gtest.h>

using namespace kivora;
using namespace Qt::StringLiterals;

namespace {

// Each line holds an identifier, customer code, date, kind and staff; C9 has no customer line, the
// C2 line ends with an empty field and the last line has no staff.
const QStringList kSchedule{
    u"20240101_090000,C1,2024/05/01,点検,山田"_s, u"20240102_090000,C2,2024/05/15,交換,佐藤,"_s,
    u"20240103_090000,C9,2024/06/01,清掃,山田"_s, u"20240104_090000,C3,2024/04/30,点検,佐藤"_s,
    u"20240105_090000,C1,2024/07/31,点検,"_s,
};
// C3's address has 東京都 in its middle, and C1 appears again with 大阪府; only the first C1 line is
// joined.
const QStringList kUsers{
    u"C1,東京太郎,ﾄｳｷｮｳ,150-0001,東京都世田谷区1-1,03-1,090-1,20240501"_s,
    u"C2,名古屋花子,ﾅｺﾞﾔ,460-0001,愛知県名古屋市,052-1,,20240501"_s,
    u"C3,神奈川次郎,ｶﾅｶﾞﾜ,220-0001,神奈川県横浜市東京都通り,045-1,,20240501"_s,
    u"C1,後の同コード,ﾀﾞﾌﾞﾘ,999-9999,大阪府,,,20240501"_s,
};

// Each row as code:date, enough to tell every schedule line apart.
QStringList titlesAndCodes(const QVector<ScheduleQueryRow>& rows) {
    QStringList out;
    for (const ScheduleQueryRow& r : rows)
        out.append(r.cell(SqUserCd) + u':' + r.cell(SqDate));
    return out;
}

} // namespace

TEST(ScheduleQuery, ConditionsAloneAndTogether) {
    struct Case {
        const char* name;
        ScheduleQueryConditions conditions;
        QStringList expected;
    };
    // Results keep schedule file order; in the 東京都 case the later C1 line (大阪府) and C3's inner 東京都
    // are both ignored.
    const Case cases[] = {
        {"range with both ends included",
         {u"2024/05/01"_s, u"2024/06/01"_s, {}, {}},
         {u"C1:2024/05/01"_s, u"C2:2024/05/15"_s, u"C9:2024/06/01"_s}},
        {"From after To", {u"2024/06/01"_s, u"2024/05/01"_s, {}, {}}, {}},
        {"staff exactly",
         {u"2024/01/01"_s, u"2024/12/31"_s, u"佐藤"_s, {}},
         {u"C2:2024/05/15"_s, u"C3:2024/04/30"_s}},
        {"area from the start of the address",
         {u"2024/01/01"_s, u"2024/12/31"_s, {}, u"東京都"_s},
         {u"C1:2024/05/01"_s, u"C1:2024/07/31"_s}},
        {"an unknown customer never passes an area",
         {u"2024/01/01"_s, u"2024/12/31"_s, {}, u"愛知"_s},
         {u"C2:2024/05/15"_s}},
        {"staff and area together",
         {u"2024/01/01"_s, u"2024/12/31"_s, u"山田"_s, u"東京都"_s},
         {u"C1:2024/05/01"_s}},
    };
    for (const Case& test : cases)
        EXPECT_EQ(titlesAndCodes(querySchedule(test.conditions, kSchedule, kUsers)), test.expected)
            << test.name;
}

TEST(ScheduleQuery, RowsJoinTheFirstCustomerLineAndLeaveUnknownCustomersEmpty) {
    // 2024/05/01 to 2024/06/01 gives C1, C2 and C9 in file order; C3's 04/30 and C1's 07/31 fall
    // outside.
    const auto rows = querySchedule({u"2024/05/01"_s, u"2024/06/01"_s, {}, {}}, kSchedule, kUsers);
    ASSERT_EQ(rows.size(), 3);
    QStringList first;
    for (int column = 0; column < ScheduleQueryRow::kColumns; ++column)
        first.append(rows[0].cell(column));
    // Column 0 is empty, then code, date, kind, name, address, staff, postal code, phone and
    // mobile.
    EXPECT_EQ(first, (QStringList{QString(), u"C1"_s, u"2024/05/01"_s, u"点検"_s, u"東京太郎"_s,
                                  u"東京都世田谷区1-1"_s, u"山田"_s, u"150-0001"_s, u"03-1"_s,
                                  u"090-1"_s}));
    QStringList unknown;
    for (int column = 0; column < ScheduleQueryRow::kColumns; ++column)
        unknown.append(rows[2].cell(column));
    // C9 has no customer line, so name, address, postal code, phone and mobile are empty while its
    // own schedule fields stay.
    EXPECT_EQ(unknown,
              (QStringList{
                  QString(), u"C9"_s, u"2024/06/01"_s, u"清掃"_s, {}, {}, u"山田"_s, {}, {}, {}}));
}

TEST(ScheduleQuery, AddressSortFollowsThePostalCodeNotTheAddress) {
    auto rows = querySchedule({u"2024/01/01"_s, u"2024/12/31"_s, {}, {}}, kSchedule, kUsers);
    sortRecords(rows, scheduleQuerySortColumn(ScheduleQuerySort::Address));
    // Empty postal code first, then 150, 150 (file order kept), 220, 460.
    EXPECT_EQ(titlesAndCodes(rows),
              (QStringList{u"C9:2024/06/01"_s, u"C1:2024/05/01"_s, u"C1:2024/07/31"_s,
                           u"C3:2024/04/30"_s, u"C2:2024/05/15"_s}));
    sortRecords(rows, scheduleQuerySortColumn(ScheduleQuerySort::Date));
    EXPECT_EQ(rows.first().cell(SqDate), u"2024/04/30");
    EXPECT_EQ(rows.last().cell(SqDate), u"2024/07/31");
    // Only C1's 2024/07/31 line has no staff, and the empty name sorts first.
    sortRecords(rows, scheduleQuerySortColumn(ScheduleQuerySort::Staff));
    EXPECT_EQ(rows.first().cell(SqMan), QString());
}

TEST(ScheduleQuery, RangeButtonsAddThirtyDaysPerMonth) {
    // 2024 is a leap year: January 31 plus 30 days is March 1, plus 60 is March 31 and plus 90 is
    // April 30, not the same day of a later month.
    const QDate today(2024, 1, 31);
    EXPECT_EQ(scheduleRangeEnd(today, 1), QDate(2024, 3, 1));
    EXPECT_EQ(scheduleRangeEnd(today, 2), QDate(2024, 3, 31));
    EXPECT_EQ(scheduleRangeEnd(today, 3), QDate(2024, 4, 30));
}
