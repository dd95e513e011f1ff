// The store's hot paths (grid sort, overview rows, schedule changes) take short cuts;
// these tests hold each against the plain way of computing the same result.
#include "TestEnv.h"
#include "SampleData.h"

#include "store/files/FieldViews.h"
#include "store/files/TableFile.h"
#include "store/records/GridSort.h"
#include "store/records/Records.h"
#include "store/rules/Overview.h"
#include "store/rules/Schedule.h"

#include <QCollator>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

// The grid order computed the plain way: a collation key for every cell, stable sort.
QVector<int> orderByCollationKeys(const QStringList& cells) {
    // These four settings define the reference order. gridSortOrder must agree with a collator set
    // up exactly this way, so changing a setting here changes what the fast path has to match.
    QCollator collator{QLocale(QLocale::Japanese, QLocale::Japan)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(false);
    collator.setIgnorePunctuation(false);
    // One key per cell is computed up front, so each comparison in the sort compares ready keys
    // instead of collating text again.
    std::vector<QCollatorSortKey> keys;
    for (const QString& cell : cells)
        keys.push_back(collator.sortKey(cell));
    // Sorting the indices 0 to n-1 rather than the cells gives the permutation that gridSortOrder
    // returns. stable_sort keeps cells with equal keys in input order, so the fast path must also
    // break ties by index.
    QVector<int> order(cells.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return keys[size_t(a)].compare(keys[size_t(b)]) < 0; });
    return order;
}

// Small deterministic generator for test texts.
class Lcg {
public:
    explicit Lcg(quint32 seed) : state_(seed) {}
    int below(int n) {
        // This is a linear congruential step. The multiply and add wrap modulo 2^32 through
        // unsigned overflow, so the same seed always gives the same sequence.
        state_ = state_ * 1664525u + 1013904223u;
        // The low bits of such a generator repeat quickly, so they are shifted away before
        // reducing to the range 0 to n-1. n must be positive.
        return int((state_ >> 8) % quint32(n));
    }

private:
    quint32 state_;
};

QString randomText(Lcg& rng, const QString& alphabet, int maxLength) {
    QString text;
    // The length is drawn from 0 to maxLength inclusive, so empty cells occur as well.
    for (int i = rng.below(maxLength + 1); i > 0; --i)
        text += alphabet[rng.below(int(alphabet.size()))];
    return text;
}

TEST(GridSortOrder, MatchesSortingByCollationKeysAlone) {
    const QStringList alphabets{
        // keys, codes, dates and punctuation only: the quick comparison decides most pairs
        QStringLiteral("0123456789_,/- .:"),
        // letters of both cases: equal under the collation, or left to it
        QStringLiteral("aAbBzZ09_-,"),
        // mixed with characters only the collator can order: kana, kanji, full-width forms,
        // half-width katakana, an accent, a combining mark and an ignorable control
        QStringLiteral("aA1_,-あアー漢ｱＡ１é\u0301\u0001~"),
        // every printable ASCII character: some of them the quick comparison leaves alone
        QStringLiteral(" !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`"
                       "abcdefghijklmnopqrstuvwxyz{|}~"),
    };
    for (int a = 0; a < alphabets.size(); ++a) {
        for (quint32 seed = 1; seed <= 20; ++seed) {
            // Each alphabet and seed pair gets its own seed, and the trace below names the pair
            // when one fails.
            Lcg rng(seed * 7919u + quint32(a));
            QStringList cells;
            for (int i = 0; i < 300; ++i)
                cells.append(randomText(rng, alphabets[a], 6));
            // Repeated cells and prefixes of other cells
            for (int i = 0; i < 60; ++i)
                cells.append(cells[rng.below(300)].left(rng.below(4)));
            SCOPED_TRACE(QStringLiteral("alphabet %1, seed %2").arg(a).arg(seed).toStdString());
            // ASSERT stops the test at the first differing order, so no later seed runs after a
            // mismatch.
            ASSERT_EQ(kivora::gridSortOrder(cells), orderByCollationKeys(cells));
        }
    }
}

// The dates are digit patterns, not checked calendar dates. The codes mix upper and lower case
// prefixes and lengths, and the keys follow the history key pattern.
TEST(GridSortOrder, DatesAndCodesInPlainAsciiSortAsTheCollatorSortsThem) {
    Lcg rng(4242);
    const auto digits = [&](int count) {
        QString text;
        for (int i = 0; i < count; ++i)
            text += QChar(u'0' + rng.below(10));
        return text;
    };
    QStringList dates;
    QStringList codes;
    QStringList keys;
    for (int i = 0; i < 2000; ++i) {
        dates.append(QStringLiteral("20%1/%2/%3").arg(digits(2), digits(2), digits(2)));
        const QString prefix = QStringList{QStringLiteral("C"), QStringLiteral("c"),
                                           QStringLiteral("K-"), QString()}[rng.below(4)];
        codes.append(prefix + digits(1 + rng.below(6)));
        keys.append(QStringLiteral("20%1_%2").arg(digits(6), digits(6)));
    }
    // An empty date and a repeated C1 beside c1 add equal or near-equal cells, where input order
    // has to be kept.
    dates.append(QString());
    codes.append({QStringLiteral("C1"), QStringLiteral("c1"), QStringLiteral("C1")});
    // Pointers let one loop run over the three lists without copying them.
    for (const QStringList* cells : {&dates, &codes, &keys})
        EXPECT_EQ(kivora::gridSortOrder(*cells), orderByCollationKeys(*cells));
}

// Customer readings and addresses as the list shows them: kana in both scripts and widths,
// kanji addresses with full-width digits and dashes, names differing only in case or width,
// empty cells and repeats, some of them next to each other.
QStringList customerLikeCells(Lcg& rng) {
    // One name appears in half-width, full-width, hiragana and katakana forms, and letters appear
    // across case and width. This makes the fast path meet the variants that only the collator can
    // rank.
    const QStringList readings{
        QStringLiteral("ｽｽﾞｷ ﾀﾛｳ"),      QStringLiteral("スズキ タロウ"),
        QStringLiteral("すずき たろう"), QStringLiteral("サトウ"),
        QStringLiteral("ｻﾄｳ"),           QStringLiteral("サトー"),
        QStringLiteral("カ)ヤマダ"),     QStringLiteral("ガッコウ"),
        QStringLiteral("カツコウ"),      QStringLiteral("ABC ｼｮｳｼﾞ"),
        QStringLiteral("abc ｼｮｳｼﾞ"),     QStringLiteral("ＡＢＣ"),
        QStringLiteral("ａｂｃ"),        QStringLiteral("Abc"),
        QStringLiteral("1ｶﾞｲ"),
    };
    const QStringList prefectures{QStringLiteral("東京都"), QStringLiteral("大阪府"),
                                  QStringLiteral("神奈川県"), QString()};
    const QStringList towns{QStringLiteral("新宿区西新宿"), QStringLiteral("横浜市中区"),
                            QStringLiteral("堺市北区"), QStringLiteral("ヶ丘"),
                            QStringLiteral("ケ丘")};
    const QStringList numbers{
        QStringLiteral("２丁目８−１"),     QStringLiteral("2丁目8-1"),
        QStringLiteral("１２−３４"),       QStringLiteral("１−２−３ ＡＢＣ１０１"),
        QStringLiteral("１-２-３ abc101"), QString()};
    QStringList cells;
    for (int i = 0; i < 400; ++i) {
        // There are six outcomes: 0 gives an empty cell, 1 a reading, 2 and 3 repeats, and 4 and 5
        // an address. So about a third of the cells are addresses.
        switch (rng.below(6)) {
        case 0:
            cells.append(QString());
            break;
        case 1:
            cells.append(readings[rng.below(int(readings.size()))]);
            break;
        case 2: // the previous cell again: a run of equal cells
            // A repeat needs an earlier cell, so the first cell falls back to empty.
            cells.append(cells.isEmpty() ? QString() : cells.back());
            break;
        case 3: // an earlier cell again
            cells.append(cells.isEmpty() ? QString() : cells[rng.below(int(cells.size()))]);
            break;
        default:
            cells.append(prefectures[rng.below(int(prefectures.size()))] +
                         towns[rng.below(int(towns.size()))] +
                         numbers[rng.below(int(numbers.size()))]);
        }
    }
    return cells;
}

TEST(GridSortOrder, CustomerReadingsAndAddressesSortAsTheirCollationKeys) {
    for (quint32 seed = 1; seed <= 20; ++seed) {
        Lcg rng(seed * 104729u);
        const QStringList cells = customerLikeCells(rng);
        SCOPED_TRACE(QStringLiteral("seed %1").arg(seed).toStdString());
        ASSERT_EQ(kivora::gridSortOrder(cells), orderByCollationKeys(cells));
    }
}

// After a shared leading key, the lines differ in a numeric field sorted as text (10, 9, 1), in
// case only (A12, a12), in a trailing comma and in the title.
TEST(GridSortOrder, ScheduleLinesSortAsTheirKeys) {
    QStringList lines{
        QStringLiteral("20240501_101010,10,2024/06/01,点検,佐藤"),
        QStringLiteral("20240501_101010,9,2024/06/01,点検,佐藤"),
        QStringLiteral("20240501_101010,1,2024/06/01,点検,佐藤"),
        QStringLiteral("20240430_235959,A12,2024/07/01,清掃,"),
        QStringLiteral("20240430_235959,a12,2024/07/01,清掃,"),
        QStringLiteral("20240501_101010,10,2024/06/01,点検,佐藤,"),
        QStringLiteral("20240501_101010,10,2024/06/01,交換,佐藤"),
    };
    EXPECT_EQ(kivora::gridSortOrder(lines), orderByCollationKeys(lines));
}

// The lines cover fewer than, exactly and more than five fields, empty fields and a trailing
// comma. Indexing expected up to 4 relies on splitFields returning five entries even for an empty
// line.
TEST(FieldViews, SplitLikeSplitFields) {
    const QStringList lines{
        QString(),
        QStringLiteral("a"),
        QStringLiteral(","),
        QStringLiteral("a,b"),
        QStringLiteral("a,b,"),
        QStringLiteral(",,,,"),
        QStringLiteral("a,b,c,d,e"),
        QStringLiteral("a,b,c,d,e,"),
        QStringLiteral("a,b,c,d,e,f,g"),
        QStringLiteral("顧客,テスト,,東京都"),
    };
    for (const QString& line : lines) {
        SCOPED_TRACE(line.toStdString());
        const QStringList expected = kivora::splitFields(line, 5);
        const auto views = kivora::fieldViews<5>(line);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(views[size_t(i)].toString(), expected[i]) << "field " << i + 1;
        // firstFieldView must agree with the first of the five fields on every line.
        EXPECT_EQ(kivora::firstFieldView(line).toString(), expected[0]);
    }
}

// The overview computed the plain way: records read with the record readers and the
// customer found by scanning User.Tbl from the top.
struct PlainOverview {
    // Holds one row per valid schedule line, in schedule order, already rendered as the text of
    // each overview column.
    QVector<QStringList> rows; // the cells of every overview column
    // Holds the schedule lines whose next date does not parse, with their 1-based line number and
    // original text.
    QVector<kivora::OverviewBadLine> badLines;
};

// Every user line is re-read from the top for each schedule line. So with duplicate codes the
// first user line wins, and a code with no user line leaves name and address empty.
PlainOverview overviewByRecords(const QStringList& schedule, const QStringList& users,
                                const QDate& today) {
    PlainOverview result;
    for (int i = 0; i < schedule.size(); ++i) {
        const kivora::YoteiRow y = kivora::YoteiRow::fromLine(schedule[i]);
        const QDate date = kivora::parseTableDate(y.NextDate);
        // A line without a valid date gives no row. Its number is i + 1 because bad lines are
        // numbered from one.
        if (!date.isValid()) {
            result.badLines.append({i + 1, schedule[i]});
            continue;
        }
        QString name, address;
        for (const QString& line : users) {
            const kivora::UserRow u = kivora::UserRow::fromLine(line);
            if (u.UserCD == y.UserCD) {
                name = u.UserName;
                address = u.Address;
                break;
            }
        }
        // Column order is an empty first column, the urgency mark for today, key, customer code,
        // the next date as written, title, name, address and staff.
        result.rows.append({QString(), kivora::urgencyMark(date, today), y.LogKey, y.UserCD,
                            y.NextDate, y.NextTitle, name, address, y.Man});
    }
    return result;
}

// Rows are compared as the text overviewColumnText gives for each column. The bad-line counts are
// asserted first so the index loop below stays within both lists.
void expectSameOverview(const kivora::OverviewRows& actual, const PlainOverview& expected) {
    QVector<QStringList> cells;
    for (const kivora::OverviewLine& line : actual.lines) {
        QStringList row;
        for (int column = 0; column < kivora::OverviewColumnCount; ++column)
            row.append(kivora::overviewColumnText(line, column));
        cells.append(row);
    }
    EXPECT_EQ(cells, expected.rows);
    ASSERT_EQ(actual.badLines.size(), expected.badLines.size());
    for (qsizetype i = 0; i < actual.badLines.size(); ++i) {
        EXPECT_EQ(actual.badLines[i].lineNumber, expected.badLines[i].lineNumber);
        EXPECT_EQ(actual.badLines[i].text, expected.badLines[i].text);
    }
}

// The data holds short and blank user lines, a repeated code 1, a user line holding only 3, an
// unknown customer 99, 2024/02/30, a month without a leading zero, missing and extra fields, and
// an empty schedule line.
TEST(BuildOverviewRows, MatchesTheRecordReadersOnOddLines) {
    const QStringList users{
        QStringLiteral("1,山田　太郎,ヤマダ,123-4567,東京都港区1-2-3,03-1111-2222,,20240101"),
        QStringLiteral("2,短い行"),
        QStringLiteral("1,同じコード,オナジ,   -    ,大阪府,,,19000101"),
        QStringLiteral("3"),
        QString(),
    };
    const QStringList schedule{
        QStringLiteral("20240401_090000,1,2024/04/30,点検 365日後予定,佐藤"),
        QStringLiteral("20240401_090001,2,2024/05/01,,"),
        QStringLiteral("20240401_090002,3,2024/5/31,修理,鈴木,"),
        QStringLiteral("20240401_090003,99,2024/06/29,不明な顧客,"),
        QStringLiteral("20240401_090004,1,2024/02/30,日付が不正,佐藤"),
        QStringLiteral("20240401_090005,1,2024/07/01"),
        QStringLiteral("20240401_090006,,2024/08/01,コードなし,高橋,余分,な欄"),
        QString(),
    };
    const QDate today(2024, 5, 1);
    expectSameOverview(kivora::buildOverviewRows(schedule, users, today),
                       overviewByRecords(schedule, users, today));
}

TEST(BuildOverviewRows, MatchesTheRecordReadersOnGeneratedData) {
    // The sample files are written into a temporary folder that dir removes. The size check
    // confirms the schedule file held all 200 generated lines before the two results are compared.
    QTemporaryDir dir;
    kivora::sample::SampleDataOptions options;
    options.customers = 150;
    options.entries = 600;
    options.schedule = 200;
    ASSERT_TRUE(kivora::sample::writeSampleData(dir.path(), options).ok());
    const QString data = dir.path() + QStringLiteral("/Data/");
    const QStringList schedule = kivora::testing::linesOf(data + QStringLiteral("Kivo.dat"));
    const QStringList users = kivora::testing::linesOf(data + QStringLiteral("User.Tbl"));
    ASSERT_EQ(schedule.size(), 200);
    expectSameOverview(kivora::buildOverviewRows(schedule, users, options.today),
                       overviewByRecords(schedule, users, options.today));
}

TEST(ApplyScheduleChange, UnmatchedLinesComeOutAsTheRecordReaderRewritesThem) {
    const QStringList lines{
        QStringLiteral("20240101_100000,1,2024/05/01,点検,佐藤"),
        QStringLiteral("20240101_100001,2,2024/05/02,点検,佐藤,"),
        QStringLiteral("20240101_100002,3,2024/05/03"),
        QStringLiteral("20240101_100003,4,2024/05/04,清掃,,余分,二つ"),
        QStringLiteral("20240101_100004"),
        QString(),
    };
    // The key none matches no line. So Delete keeps every line, and Update has nothing to replace
    // and adds the request at the end.
    const kivora::YoteiRow request{QStringLiteral("none"), QStringLiteral("x"),
                                   QStringLiteral("2024/09/09"), QStringLiteral("t"),
                                   QStringLiteral("m")};
    // The expected text of each kept line is its round trip through YoteiRow::fromLine and toLine,
    // not the line as stored.
    QStringList rewritten;
    for (const QString& line : lines)
        rewritten.append(kivora::YoteiRow::fromLine(line).toLine());
    EXPECT_EQ(kivora::applyScheduleChange(lines, kivora::ScheduleChange::Delete, request),
              rewritten);
    EXPECT_EQ(kivora::applyScheduleChange(lines, kivora::ScheduleChange::Update, request),
              rewritten + QStringList{QStringLiteral("none,x,2024/09/09,t,m")});
}

} // namespace
