// Follow-up extraction: every condition alone and combined, the rows it builds, the sorts
// and the count text.
#include "TestEnv.h"
#include "store/queries/FollowUp.h"
#include "store/records/Masters.h"

#include <gtest/gtest.h>

#include <QDir>
#include <algorithm>

using namespace kivora;
using namespace kivora::testing;
using namespace Qt::StringLiterals;

namespace {

// One part slot of a history line: the part number and the model stored beside it; an empty Part
// leaves both fields empty.
struct Part {
    QString number, model;
};

// A history line of 19 fields; the entry key carries the name the tests look for.
QString historyLine(const QString& key, const QString& date, const QString& kind,
                    const QString& work, QVector<Part> parts, const QString& man) {
    // Padding to five slots keeps every line at 19 fields whatever the caller passes, so the staff
    // name always lands in field 18; a longer list is cut to five.
    parts.resize(5);
    // Fields 0 to 4 are key, date, kind, the work text and the work number; the work text is the
    // number with 作業 in front, which the row test expects in its work-text column.
    QStringList f{key, date, kind, u"作業"_s + work, work};
    for (const Part& p : parts)
        f << p.number << p.model;
    // After the ten part fields come fields 15 to 17 and then the staff name in field 18, the
    // field the plain computation below reads as the staff.
    f << u"0"_s << QString() << QString() << man;
    return f.join(u',');
}

class FollowUpExtraction : public ::testing::Test {
protected:
    // The histories are laid out so each condition splits them: C1 holds e1 to e4, where e4 has no
    // date; C2's e5 keeps P1 in its fifth slot with a lowercase model; C3's e6 is the only 設置
    // entry; C4 gets no history file at all.
    FollowUpExtraction() {
        env.writeLines(u"User.Tbl"_s, users);
        env.writeLines(u"User_C1.Dat"_s,
                       {historyLine(u"e1"_s, u"2024/05/01"_s, u"点検"_s, u"S1"_s,
                                    {{u"P1"_s, u"AB-100"_s}}, u"山田"_s),
                        historyLine(u"e2"_s, u"2024/04/15"_s, u"修理"_s, u"S2"_s,
                                    {{u"P2"_s, u"XY-1"_s}, {}, {u"P3"_s, u"AB"_s}}, u"佐藤"_s),
                        historyLine(u"e3"_s, u"2024/05/10"_s, u"点検"_s, u"S1"_s, {}, u"山田"_s),
                        historyLine(u"e4"_s, QString(), u"点検"_s, u"S1"_s, {}, u"山田"_s)});
        env.writeLines(u"User_C2.Dat"_s,
                       {historyLine(u"e5"_s, u"2024/05/01"_s, u"点検"_s, u"S3"_s,
                                    {{}, {}, {}, {}, {u"P1"_s, u"ab-100"_s}}, u"佐藤"_s)});
        env.writeLines(u"User_C3.Dat"_s,
                       {historyLine(u"e6"_s, u"2024/05/01"_s, u"設置"_s, u"S4"_s, {}, u"鈴木"_s)});
    }

    // Built afresh for each extraction; the part master lists P1 twice, so a lookup must take the
    // first line's name 部品一 and not 後の同番号.
    FollowUpInput input() const {
        FollowUpInput in;
        in.userLines = users;
        in.parts = masterRecordsFromLines<ZairyoRow>(
            {u"P1,部品一,M,,,,,,,"_s, u"P2,部品二,M,,,,,,,"_s, u"P1,後の同番号,M,,,,,,,"_s});
        in.dataFolder = env.dataFolder();
        return in;
    }

    // Keys of the matching entries, in the order of the rows.
    static QStringList keysOf(const FollowUpResult& result, const QHash<QString, QString>& keyOf) {
        QStringList keys;
        for (const FollowUpRow& row : result.rows)
            keys.append(keyOf.value(row.cell(FuUserCd) + u'|' + row.cell(FuDate) + u'|' +
                                    row.cell(FuSyubetsu) + u'|' + row.cell(FuSNo)));
        return keys;
    }

    // Field 4 is the address the area condition tests: C3's 東京 is shorter than 東京都, and C2's 名古屋市
    // sits inside its address, not at its start.
    const QStringList users{u"C1,東京太郎,ﾄｳｷｮｳ,150-0001,東京都世田谷区1-1,03-1,090-1,20240501"_s,
                            u"C2,名古屋花子,ﾅｺﾞﾔ,460-0001,愛知県名古屋市中区,052-1,,20240501"_s,
                            u"C3,短住所,ﾀﾝ,100-0001,東京,03-3,,20240501"_s,
                            u"C4,履歴なし,ﾘﾚｷ,100-0002,東京都港区,03-4,,19000101"_s};
    // Which entry a row stands for, by customer, date, kind and work.
    const QHash<QString, QString> entryKeys{
        {u"C1|2024/05/01|点検|S1"_s, u"e1"_s}, {u"C1|2024/04/15|修理|S2"_s, u"e2"_s},
        {u"C1|2024/05/10|点検|S1"_s, u"e3"_s}, {u"C1||点検|S1"_s, u"e4"_s},
        {u"C2|2024/05/01|点検|S3"_s, u"e5"_s}, {u"C3|2024/05/01|設置|S4"_s, u"e6"_s}};
    TestEnv env;
};

// One row of the condition table: a label for the failure trace, the conditions, and the entry
// keys expected in row order.
struct ConditionCase {
    const char* name;
    FollowUpConditions conditions;
    QStringList expected;
};

// Conditions with only a date range; every other condition keeps its default in
// FollowUpConditions.
FollowUpConditions range(const QString& from, const QString& to) {
    FollowUpConditions c;
    c.from = from;
    c.to = to;
    return c;
}

// The range 2024/04/01 to 2024/05/31 covers every dated entry (e1, e2, e3, e5, e6), so each case
// sees only the effect of the one condition its lambda sets.
template <typename Change> FollowUpConditions wide(Change change) {
    FollowUpConditions c = range(u"2024/04/01"_s, u"2024/05/31"_s);
    change(c);
    return c;
}

} // namespace

TEST_F(FollowUpExtraction, EveryConditionAloneAndCombined) {
    // Expected keys follow customer order and then file order within a customer, as e1, e5, e6 for
    // 2024/05/01 shows.
    const ConditionCase cases[] = {
        {"a single day lists only that day's entries",
         range(u"2024/05/01"_s, u"2024/05/01"_s),
         {u"e1"_s, u"e5"_s, u"e6"_s}},
        {"both ends of the range are included",
         range(u"2024/04/15"_s, u"2024/05/10"_s),
         {u"e1"_s, u"e2"_s, u"e3"_s, u"e5"_s, u"e6"_s}},
        {"From after To lists nothing", range(u"2024/05/31"_s, u"2024/04/01"_s), {}},
        {"staff exactly", wide([](auto& c) { c.man = u"山田"_s; }), {u"e1"_s, u"e3"_s}},
        {"staff is not a prefix", wide([](auto& c) { c.man = u"山"_s; }), {}},
        {"kind exactly", wide([](auto& c) { c.syubetsu = u"修理"_s; }), {u"e2"_s}},
        {"work number exactly", wide([](auto& c) { c.sNo = u"S1"_s; }), {u"e1"_s, u"e3"_s}},
        {"part number in any slot",
         wide([](auto& c) { c.partNumbers = {u"P1"_s}; }),
         {u"e1"_s, u"e5"_s}},
        {"part number is not a prefix", wide([](auto& c) { c.partNumbers = {u"P"_s}; }), {}},
        {"model prefix in any slot, case kept",
         wide([](auto& c) { c.modelPrefixes = {u"AB"_s}; }),
         {u"e1"_s, u"e2"_s}},
        {"model equal to the whole number",
         wide([](auto& c) { c.modelPrefixes = {u"AB-100"_s}; }),
         {u"e1"_s}},
        {"model longer than the stored number",
         wide([](auto& c) { c.modelPrefixes = {u"AB-1000"_s}; }),
         {}},
        {"part numbers and models are alternatives",
         wide([](auto& c) {
             // Empty entries in either list select nothing, or e3, e5 and e6 would appear: P2
             // finds e2, the prefix AB-1 finds e1's AB-100, and e5's ab-100 fails because case is
             // kept.
             c.partNumbers = {u"P2"_s, QString(), QString()};
             c.modelPrefixes = {QString(), u"AB-1"_s};
         }),
         {u"e1"_s, u"e2"_s}},
        {"an unknown part finds nothing", wide([](auto& c) { c.partNumbers = {u"P9"_s}; }), {}},
        {"area is the beginning of the address",
         wide([](auto& c) { c.area = u"東京都"_s; }),
         {u"e1"_s, u"e2"_s, u"e3"_s}},
        {"area inside the address does not count",
         wide([](auto& c) { c.area = u"名古屋市"_s; }),
         {}},
        {"area and staff together",
         wide([](auto& c) {
             // Only C1's address starts with 東京都, and among C1's entries only e2 is by 佐藤.
             c.area = u"東京都"_s;
             c.man = u"佐藤"_s;
         }),
         {u"e2"_s}},
        {"kind, work and part together",
         wide([](auto& c) {
             // e3 has the same kind and work number as e1 but no parts, so the part number leaves
             // e1 alone.
             c.syubetsu = u"点検"_s;
             c.sNo = u"S1"_s;
             c.partNumbers = {u"P1"_s};
         }),
         {u"e1"_s}},
    };
    for (const ConditionCase& test : cases) {
        SCOPED_TRACE(test.name);
        const FollowUpResult result = extractFollowUps(test.conditions, input());
        EXPECT_EQ(keysOf(result, entryKeys), test.expected);
        // C4 is in the customer list but has no history file; a missing file is not reported as
        // unreadable, unlike the folder in the later test.
        EXPECT_TRUE(result.unreadableFiles.isEmpty());
    }
}

// With an empty From and a To above any real date, only the empty date field separates the two
// lines, so an entry without a date is refused even where the range alone would let it through.
TEST(FollowUpEntry, AnEntryWithoutDateNeverMatches) {
    FollowUpConditions c;
    c.from = QString();
    c.to = u"9999/99/99"_s;
    EXPECT_FALSE(followUpEntryMatches(c, u"k,,点検,作業,S1"_s));
    EXPECT_TRUE(followUpEntryMatches(c, u"k,2024/01/01,点検,作業,S1"_s));
}

TEST_F(FollowUpExtraction, RowsCarryTheEntryThePartNamesAndTheCustomer) {
    // Only e2 falls on 2024/04/15; it fills part slots 1 and 3 and leaves slot 2 empty.
    const FollowUpResult result =
        extractFollowUps(range(u"2024/04/15"_s, u"2024/04/15"_s), input());
    ASSERT_EQ(result.rows.size(), 1);
    const FollowUpRow& row = result.rows[0];
    // Cell 0 is empty, then date, staff, kind, work number and work text, five triples of part
    // number, master name and model, and the customer's code, name, address, postal code, phone
    // and mobile; P3 is not in the master, so its name cell is empty.
    const QStringList expected{
        QString(),     u"2024/04/15"_s, u"佐藤"_s, u"修理"_s, u"S2"_s,       u"作業S2"_s,
        u"P2"_s,       u"部品二"_s,     u"XY-1"_s, QString(), QString(),     QString(),
        u"P3"_s,       QString(),       u"AB"_s,   QString(), QString(),     QString(),
        QString(),     QString(),       QString(), u"C1"_s,   u"東京太郎"_s, u"東京都世田谷区1-1"_s,
        u"150-0001"_s, u"03-1"_s,       u"090-1"_s};
    QStringList cells;
    // The expected list has 6 + 5 × 3 + 6 = 27 cells, so the comparison also pins kColumns to 27.
    for (int column = 0; column < FollowUpRow::kColumns; ++column)
        cells.append(row.cell(column));
    EXPECT_EQ(cells, expected);
    // Index 0 of the output cells is grid column 1, and a row made from them is the same.
    const QVector<QStringList> out = recordCells(result.rows);
    EXPECT_EQ(out[0], expected.mid(1));
    EXPECT_EQ(recordCells(QVector<FollowUpRow>{FollowUpRow::fromCells(out[0])}), out);
}

TEST_F(FollowUpExtraction, PartNameComesFromTheFirstMasterLineOfTheNumber) {
    const FollowUpResult result =
        extractFollowUps(range(u"2024/05/01"_s, u"2024/05/01"_s), input());
    ASSERT_FALSE(result.rows.isEmpty());
    // rows[0] is e1 with P1 in slot 1, so its name sits one column past FuFirstPart.
    EXPECT_EQ(result.rows[0].cell(FuFirstPart + 1), u"部品一");
    // rows[1] is C2's e5 with P1 in slot 5: four slots of three columns come before it, giving
    // FuFirstPart + 3 × 4 + 1.
    EXPECT_EQ(result.rows[1].cell(FuFirstPart + 3 * 4 + 1), u"部品一");
}

TEST_F(FollowUpExtraction, WithoutTheCustomerTableNothingIsVisited) {
    FollowUpInput in = input();
    // The customer lines are still passed in, so the empty result over a year holding every dated
    // entry comes from the flag alone.
    in.userTableExists = false;
    EXPECT_TRUE(extractFollowUps(range(u"2024/01/01"_s, u"2024/12/31"_s), in).rows.isEmpty());
}

TEST_F(FollowUpExtraction, AHistoryFileThatCannotBeReadIsNamedAndTheOthersStillCount) {
    QDir().mkpath(env.pathOf(u"User_C4.Dat"_s)); // a folder where the file should be
    const FollowUpResult result =
        extractFollowUps(range(u"2024/05/01"_s, u"2024/05/01"_s), input());
    // Only that path is reported, and the same three rows as the single-day case come back, so the
    // failure skips one file without stopping the others.
    EXPECT_EQ(result.unreadableFiles, QStringList{env.pathOf(u"User_C4.Dat"_s)});
    EXPECT_EQ(keysOf(result, entryKeys), (QStringList{u"e1"_s, u"e5"_s, u"e6"_s}));
}

TEST(FollowUpThreads, ManyCustomersGiveTheSameRowsInTheSameOrderOnOneOrSeveralThreads) {
    TestEnv env;
    QStringList users;
    // Customer i gets i % 4 entries dated from 2024/05/01 onward; customers with none get no file,
    // so present and absent files are mixed across the threads.
    for (int i = 0; i < 300; ++i) {
        // Codes are zero-padded to four digits, K0000 to K0299, so text order and numeric order
        // agree.
        const QString code = u"K%1"_s.arg(i, 4, 10, QChar(u'0'));
        users.append(code + u",顧客"_s + code + u",,100-0000,東京都,,,"_s);
        QStringList lines;
        for (int e = 0; e < i % 4; ++e)
            lines.append(historyLine(code + u"_%1"_s.arg(e), u"2024/05/0%1"_s.arg(e + 1), u"点検"_s,
                                     u"S1"_s, {}, u"山田"_s));
        if (!lines.isEmpty())
            env.writeLines(u"User_"_s + code + u".Dat"_s, lines);
    }
    FollowUpInput in;
    in.userLines = users;
    in.dataFolder = env.dataFolder();
    const FollowUpConditions c = range(u"2024/05/01"_s, u"2024/05/31"_s);
    in.threads = 1;
    const QVector<QStringList> single = recordCells(extractFollowUps(c, in).rows);
    in.threads = 3;
    const QVector<QStringList> several = recordCells(extractFollowUps(c, in).rows);
    // 300 / 4 = 75 blocks of four customers, each giving 0 + 1 + 2 + 3 = 6 rows: 450 in all.
    EXPECT_EQ(single.size(), 300 / 4 * (0 + 1 + 2 + 3));
    EXPECT_EQ(several, single);
    ASSERT_GE(single.size(), 2);
    // K0000 has no entries, so the first row is K0001's; K0299 has 299 % 4 = 3 entries and comes
    // last. Output cells start at grid column 1, hence the - 1.
    EXPECT_EQ(single[0][FuUserCd - 1], u"K0001");
    EXPECT_EQ(single.last()[FuUserCd - 1], u"K0299");
}

TEST(FollowUpSorts, EachSortUsesItsColumnAndKeepsTheOrderOfEqualCells) {
    auto row = [](const QString& date, const QString& man, const QString& code,
                  const QString& address) {
        // fromCells takes 26 cells, one per grid column from 1, so each column constant is shifted
        // down by one.
        QStringList cells(26);
        cells[FuDate - 1] = date;
        cells[FuMan - 1] = man;
        cells[FuUserCd - 1] = code;
        cells[FuAddress - 1] = address;
        return FollowUpRow::fromCells(cells);
    };
    // Equal dates, equal codes and equal addresses sit at different positions, so the order kept
    // among equal cells can be seen.
    const QVector<FollowUpRow> rows{row(u"2024/05/02"_s, u"b"_s, u"C2"_s, u"大阪"_s),
                                    row(u"2024/05/01"_s, u"A"_s, u"C1"_s, u"東京"_s),
                                    row(u"2024/05/01"_s, u"a"_s, u"C2"_s, u"愛知"_s),
                                    row(u"2024/05/03"_s, u"B"_s, u"C1"_s, u"東京"_s)};
    struct Case {
        FollowUpSort sort;
        QStringList dates;
    };
    const Case cases[] = {
        {FollowUpSort::Date, {u"2024/05/01"_s, u"2024/05/01"_s, u"2024/05/02"_s, u"2024/05/03"_s}},
        {FollowUpSort::Staff, {u"2024/05/01"_s, u"2024/05/01"_s, u"2024/05/02"_s, u"2024/05/03"_s}},
        {FollowUpSort::Customer,
         {u"2024/05/01"_s, u"2024/05/03"_s, u"2024/05/02"_s, u"2024/05/01"_s}},
    };
    for (const Case& test : cases) {
        QVector<FollowUpRow> sorted = rows;
        sortRecords(sorted, followUpSortColumn(test.sort));
        QStringList dates;
        for (const FollowUpRow& r : sorted)
            dates.append(r.cell(FuDate));
        EXPECT_EQ(dates, test.dates) << int(test.sort);
    }
    QVector<FollowUpRow> byAddress = rows;
    sortRecords(byAddress, followUpSortColumn(FollowUpSort::Address));
    EXPECT_EQ(followUpSortColumn(FollowUpSort::Address), FuAddress);
    // The two 東京 rows keep their order.
    const auto first = std::find_if(byAddress.cbegin(), byAddress.cend(), [](const FollowUpRow& r) {
        return r.cell(FuAddress) == u"東京";
    });
    ASSERT_NE(first, byAddress.cend());
    EXPECT_EQ(first->cell(FuDate), u"2024/05/01");
    EXPECT_EQ((first + 1)->cell(FuDate), u"2024/05/03");
}

TEST(ResultCount, ThousandsAreSeparatedByCommas) {
    // A comma goes every three digits counted from the right, and none below 1000.
    const std::pair<qsizetype, QString> cases[] = {
        {0, u"対象データは、0件です"_s},
        {1, u"対象データは、1件です"_s},
        {999, u"対象データは、999件です"_s},
        {1000, u"対象データは、1,000件です"_s},
        {1234, u"対象データは、1,234件です"_s},
        {123456, u"対象データは、123,456件です"_s},
        {1234567, u"対象データは、1,234,567件です"_s},
    };
    for (const auto& [count, text] : cases)
        EXPECT_EQ(resultCountText(count), text) << count;
}

// The date sort reads every row's date through this view: it must lie in the text the
// row shares with its extraction, not in a copy that is gone when the view is read.
TEST(FollowUpRows, TheDateViewLiesInTheSharedHistoryText) {
    auto tables = std::make_shared<FollowUpTables>();
    // The text starts with a line x and CRLF before the history line, so the entry begins three
    // characters in, not at offset 0.
    tables->texts.push_back(
        u"x\r\n"_s + historyLine(u"e1"_s, u"2024/05/01"_s, u"点検"_s, u"S1"_s, {}, u"山田"_s));
    // One empty customer and one empty part-name entry are added beside the single text.
    tables->customers.push_back({});
    tables->partNames.emplace_back();
    const QString& text = tables->texts.front();
    const QStringView line = QStringView(text).sliced(3);
    const FollowUpRow row(tables, FollowUpRow::entryOf(0, text, line, {}));
    const QStringView date = row.dateView();
    EXPECT_EQ(date, u"2024/05/01");
    // The view's start and end must both lie inside the shared text's buffer; a view into a copy
    // would fall outside these bounds.
    EXPECT_GE(date.data(), text.constData());
    EXPECT_LE(date.data() + date.size(), text.constData() + text.size());
}

TEST(FollowUpSorts, TheDateOrderIsTheGridSortOrder) {
    const QStringList dateLists[] = {
        // Every date "yyyy/mm/dd", equal dates among them.
        {u"2024/05/01"_s, u"2023/12/31"_s, u"2024/05/01"_s, u"2024/01/10"_s, u"2024/01/09"_s,
         u"1999/12/31"_s, u"2024/05/01"_s},
        // Dates of other forms among them.
        {u"2024/05/01"_s, u"2024/5/1"_s, QString(), u"2023/12/31"_s, u"2024/05/01"_s, u"2024/05"_s,
         u"2024/05/010"_s, u"2024/04/30"_s, u"0"_s, u"/"_s},
        // Not only digits and slashes: the collation decides.
        {u"2024/05/01"_s, u"ｘ"_s, u"2024/5/1"_s, u"abc"_s, u"ABC"_s, QString()},
    };
    for (const QStringList& dates : dateLists) {
        QVector<FollowUpRow> rows;
        for (qsizetype i = 0; i < dates.size(); ++i) {
            QStringList cells(26);
            cells[FuDate - 1] = dates[i];
            // Distinct customer codes let the comparison tell apart rows with equal dates, so both
            // sorts must also agree on how ties are ordered.
            cells[FuUserCd - 1] = QString::number(i);
            rows.append(FollowUpRow::fromCells(cells));
        }
        QVector<FollowUpRow> bySpecialised = rows;
        // The plain call is the specialised date sort; the explicit template argument on the next
        // call selects the generic grid sort it must match.
        sortRecords(bySpecialised, FuDate);
        QVector<FollowUpRow> byGridSort = rows;
        sortRecords<FollowUpRow>(byGridSort, FuDate);
        EXPECT_EQ(recordCells(bySpecialised), recordCells(byGridSort))
            << dates.join(u' ').toStdString();
    }
}

namespace {

// The rows of an extraction worked out the plain way: every customer in stored order, every
// matching line of its history in file order, each cell split out of the line on its own.
QVector<QStringList> plainFollowUpCells(const FollowUpConditions& c, const QStringList& users,
                                        const QHash<QString, QStringList>& historyOf,
                                        const QStringList& zairyo) {
    // Part names keyed by number, taking the first master line for each and skipping an empty
    // number, so 後の同番号 and 名前だけ never appear.
    QHash<QString, QString> nameOf;
    for (const QString& line : zairyo) {
        const QStringList f = line.split(u',');
        if (!f[0].isEmpty() && !nameOf.contains(f[0]))
            nameOf.insert(f[0], f.value(1));
    }
    QVector<QStringList> rows;
    for (const QString& user : users) {
        const QStringList u = user.split(u',');
        if (!u.value(4).startsWith(c.area))
            continue;
        for (const QString& line : historyOf.value(u[0])) {
            // Which lines count is left to followUpEntryMatches itself, so the short and extra
            // lines test only how cells are split out, not the matching.
            if (!followUpEntryMatches(c, line))
                continue;
            const QStringList f = line.split(u',');
            // Cells in grid order: date, staff from field 18, kind, work number, work text;
            // value() yields empty text past the end of a short line.
            QStringList cells{f.value(1), f.value(18), f.value(2), f.value(4), f.value(3)};
            // Part slot k has its number at field 5 + 2k and its model at 6 + 2k; for k = 4 that
            // is fields 13 and 14.
            for (int k = 0; k < 5; ++k)
                cells << f.value(5 + 2 * k) << nameOf.value(f.value(5 + 2 * k))
                      << f.value(6 + 2 * k);
            // Customer columns take code, name, address (field 4), postal code (3), phone (5) and
            // mobile (6).
            cells << u[0] << u.value(1) << u.value(4) << u.value(3) << u.value(5) << u.value(6);
            rows.append(cells);
        }
    }
    return rows;
}

} // namespace

TEST(FollowUpRows, CellsAndOrderEqualThePlainComputationBeforeAndAfterTheDateSort) {
    TestEnv env;
    const QStringList zairyo{u"P1,部品一,M"_s, u"P2,部品二,M"_s, u"P1,後の同番号,M"_s,
                             u",名前だけ,M"_s};
    // The work of customer K0037's second entry is 70000 characters long; 37 % 5 = 2 entries, so e
    // = 1 exists.
    const QString longWork = QString(70000, u'長');
    QStringList users;
    QHash<QString, QStringList> historyOf;
    for (int i = 0; i < 200; ++i) {
        const QString code = u"K%1"_s.arg(i, 4, 10, QChar(u'0'));
        const QString area = i % 3 == 0 ? u"東京都"_s : u"大阪府"_s;
        // Every third customer is in 東京都, the rest in 大阪府; customers with i % 5 == 1 have no
        // mobile field at all, so that cell must come out empty.
        users.append(code + u",顧客"_s + code + u",ｺｷｬｸ,100-%1,"_s.arg(i) + area +
                     u"%1,03-%1"_s.arg(i) + (i % 5 == 1 ? QString() : u",090-%1"_s.arg(i)));
        QStringList lines;
        // Customer i has i % 5 entries, with staff alternating between 佐藤 and 山田.
        for (int e = 0; e < i % 5; ++e) {
            // Month 12 - (i + e) % 12 runs 1 to 12 and day 1 + (7i + e) % 28 runs 1 to 28, both
            // two digits; for i = 37, e = 1 this gives 2024/10/09.
            const QString date = u"2024/%1/%2"_s.arg(12 - (i + e) % 12, 2, 10, QChar(u'0'))
                                     .arg(1 + (i * 7 + e) % 28, 2, 10, QChar(u'0'));
            const QString work = (i == 37 && e == 1) ? longWork : u"S%1"_s.arg(e);
            lines.append(
                historyLine(code + u"_%1"_s.arg(e), date, u"点検"_s, work,
                            {{u"P%1"_s.arg(e % 4), u"AB-%1"_s.arg(i)}, {}, {u"P2"_s, u"X"_s}},
                            e % 2 ? u"山田"_s : u"佐藤"_s));
        }
        // A three-field line for every seventh customer, and a 21-field line with 鈴木 in field 18
        // for every eleventh, exercise short and overlong lines.
        if (i % 7 == 1)
            lines.append(u"short,2024/06/01,修理"_s);
        if (i % 11 == 2)
            lines.append(u"extra,2024/06/02,修理,作業,S9,,,,,,,,,,,,,,鈴木,余り,もう一つ"_s);
        // Customers with no lines get neither a history file nor an entry in historyOf.
        if (!lines.isEmpty()) {
            env.writeLines(u"User_"_s + code + u".Dat"_s, lines);
            historyOf.insert(code, lines);
        }
    }
    FollowUpInput in;
    in.userLines = users;
    in.parts = masterRecordsFromLines<ZairyoRow>(zairyo);
    in.dataFolder = env.dataFolder();
    // Two threads, so the equality below also checks that parallel extraction keeps customer
    // order.
    in.threads = 2;

    FollowUpConditions onlyTokyo = range(u"2024/01/01"_s, u"2024/12/31"_s);
    onlyTokyo.area = u"東京都"_s;
    FollowUpConditions byModel = range(u"2024/03/01"_s, u"2024/09/30"_s);
    // AB-1 as a prefix matches AB-1, AB-10 to AB-19 and AB-100 to AB-199 in slot 1, never the X in
    // slot 3.
    byModel.modelPrefixes = {u"AB-1"_s};
    const std::pair<const char*, FollowUpConditions> cases[] = {
        {"every entry", range(u"2000/01/01"_s, u"2099/12/31"_s)},
        {"area", onlyTokyo},
        {"dates and model", byModel},
    };
    for (const auto& [name, conditions] : cases) {
        SCOPED_TRACE(name);
        const QVector<QStringList> expected =
            plainFollowUpCells(conditions, users, historyOf, zairyo);
        // Each case must produce rows, so an empty extraction cannot pass the comparison.
        ASSERT_FALSE(expected.isEmpty());
        // The rows keep what they show after the result they came from is gone.
        QVector<FollowUpRow> rows = extractFollowUps(conditions, in).rows;
        EXPECT_EQ(recordCells(rows), expected);

        // The expected date order is a stable sort on the first output cell; all dates here are
        // zero-padded yyyy/mm/dd, so text order is date order and ties keep extraction order.
        QVector<QStringList> byDate = expected;
        std::stable_sort(byDate.begin(), byDate.end(),
                         [](const QStringList& a, const QStringList& b) { return a[0] < b[0]; });
        sortRecords(rows, FuDate);
        EXPECT_EQ(recordCells(rows), byDate);
    }
}
