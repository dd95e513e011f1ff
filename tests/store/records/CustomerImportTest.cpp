// Customers brought in from a spreadsheet export: every row checked before anything is
// written, then added in one save with the existing customers unchanged.
#include "Succeeded.h"
#include "TestEnv.h"

#include "store/records/CustomerImport.h"
#include "store/records/DataStore.h"

#include <QFile>
#include <QSet>
#include <gtest/gtest.h>

using namespace kivora;
using namespace kivora::testing;
using namespace Qt::StringLiterals;

namespace {

// Reads a fixture from the legacy folder. A missing fixture records a failure but still returns
// the empty bytes, so the test goes on and fails at its comparisons.
QByteArray legacy(const QString& name) {
    QFile file(QStringLiteral(KIVORA_FIXTURES_DIR "/legacy/") + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

// The rows of a UTF-8 export (which can hold characters code page 932 lacks).
DelimitedTable tableOf(const QString& text) {
    // The file name passed with the bytes is only a label. A parse failure is recorded by EXPECT
    // and gives an empty table, so the caller plans over zero rows instead of crashing.
    Result<DelimitedTable> table = parseDelimitedBytes(text.toUtf8(), u"x.csv"_s);
    EXPECT_TRUE(succeeded(table));
    return table.ok() ? table.value() : DelimitedTable{};
}

// customerTableOrder(7) describes a seven-column export laid out like User.Tbl. Each of the ten
// mapping slots holds a file column, and -1 marks a field the file lacks.
ImportMapping tableOrder() {
    const ImportMapping mapping = customerTableOrder(7);
    EXPECT_EQ(mapping.columns, (std::array{0, 1, 2, 3, -1, -1, 4, -1, 5, 6}))
        << "code, name, reading, postal code, address, phones, in the order of User.Tbl";
    return mapping;
}

// Codes 101 and 102 are the highest existing numbers, so blank codes in the import are expected to
// get 103, 104 and 105.
const QVector<UserRow> kExisting{
    UserRow::fromLine(
        u"101,山田太郎,ヤマダタロウ,150-0001,東京都渋谷区神宮前1-2-3,03-1111-2222,,20240110"_s),
    UserRow::fromLine(u"102,佐藤花子,サトウハナコ,100-0005,東京都千代田区丸の内2-7-2,,,19000101"_s),
};

// Linear search over the refusals. The returned pointer points into plan.skipped and is only valid
// while the plan lives.
const ImportSkip* skipOnLine(const ImportPlan& plan, int line) {
    for (const ImportSkip& skip : plan.skipped)
        if (skip.line == line)
            return &skip;
    return nullptr;
}

// Returns -1 when the line was not added. The test uses the result as an index into toAdd, which
// relies on addedLines running parallel to toAdd.
int addedOnLine(const ImportPlan& plan, int line) {
    return int(plan.addedLines.indexOf(line));
}

} // namespace

// The plan is built from the whole table and the existing customers before anything is applied, so
// one test checks every refusal, addition, note and likeness in a single pass.
TEST(CustomerImport, EveryRowIsCheckedBeforeAnythingIsWritten) {
    const DelimitedTable table =
        tableOf(u",鈴木一郎,スズキイチロウ,1500001,東京都渋谷区1-1,03-5555-0001,\r\n" // 1
                u"201,高橋,タカハシ,〒１２３－４５６７,大阪府大阪市北区1,,\r\n"       // 2
                u"101,別人,ベツジン,,東京都港区1,,\r\n"                               // 3
                u"300,甲,コウ,,A市1,,\r\n"                                            // 4
                u"202,𠮷田,ヨシダ,,東京都府中市1,,\r\n"                               // 5
                u"203,,ナナシ,,東京都,,\r\n"                                          // 6
                u"204,郵便,ユウビン,12-34567,東京都,,\r\n"                            // 7
                u"205,郵便二,ユウビンニ,600001,北海道札幌市1,,\r\n"                   // 8
                u"206,長電話,ナガデンワ,,東京都,0120-1234-5678-9,\r\n"                // 9
                u"a/b,斜線,シャセン,,東京都,,\r\n"                                    // 10
                u",,,,,,\r\n"                                                         // 11
                u"207,\"O'Brien, Inc.\",オブライエン,,\"東京都港区1\n2F\",,\r\n"      // 12
                u"300,乙,オツ,,B市1,,\r\n"                                            // 14
                u",佐藤 花子,さとう はなこ,,東京都千代田区一番町5,,\r\n"              // 15
                u",鈴木次郎,スズキジロウ,,神奈川県横浜市1,(03)5555-0001,\r\n"_s);     // 16
    const ImportPlan plan = planCustomerImport(table, tableOrder(), kExisting);

    // inDetail is a fragment that must appear in the refusal's subject. For the repeated code,
    // both rows name both lines, as in "4、14 行目".
    struct Skipped {
        int line;
        RefusalReason reason;
        QString inDetail;
    } skipped[] = {
        {3, RefusalReason::ImportCodeInUse, u"山田太郎"_s},
        {4, RefusalReason::ImportCodeRepeated, u"4、14 行目"_s},
        {14, RefusalReason::ImportCodeRepeated, u"4、14 行目"_s},
        {5, RefusalReason::ImportUnstorable, u"「𠮷」→「吉」"_s},
        {6, RefusalReason::ImportFieldsMissing, u"顧客名"_s},
        {7, RefusalReason::ImportBadZip, u"12-34567"_s},
        {8, RefusalReason::ImportBadZip, u"先頭の 0"_s},
        {9, RefusalReason::ImportPhoneTooLong, u"電話番号1"_s},
        {10, RefusalReason::ImportBadCode, u"a/b"_s},
    };
    for (const Skipped& s : skipped) {
        SCOPED_TRACE(s.line);
        const ImportSkip* skip = skipOnLine(plan, s.line);
        ASSERT_NE(skip, nullptr);
        EXPECT_EQ(skip->refusal.reason, s.reason);
        EXPECT_TRUE(skip->refusal.subject.contains(s.inDetail))
            << skip->refusal.subject.toStdString();
    }
    EXPECT_EQ(plan.skipped.size(), std::size(skipped));
    EXPECT_EQ(plan.emptyRows, 1);

    // Every expected line has eight fields. An empty postal code is stored as "   -    " and the
    // last date is set to 19000101.
    struct Added {
        int line;
        QString toLine;
    } added[] = {
        // Codes given after the highest number of the customers, passing over the file's.
        {1, u"103,鈴木一郎,スズキイチロウ,150-0001,東京都渋谷区1-1,03-5555-0001,,19000101"_s},
        {2, u"201,高橋,タカハシ,123-4567,大阪府大阪市北区1,,,19000101"_s},
        {12, u"207,OBrien Inc.,オブライエン,   -    ,東京都港区1 2F,,,19000101"_s},
        {15, u"104,佐藤 花子,さとう はなこ,   -    ,東京都千代田区一番町5,,,19000101"_s},
        {16, u"105,鈴木次郎,スズキジロウ,   -    ,神奈川県横浜市1,(03)5555-0001,,19000101"_s},
    };
    ASSERT_EQ(plan.toAdd.size(), std::size(added));
    for (const Added& a : added) {
        SCOPED_TRACE(a.line);
        // Order in toAdd is not asserted. Each row is found through its source line instead.
        const int i = addedOnLine(plan, a.line);
        ASSERT_GE(i, 0);
        EXPECT_EQ(plan.toAdd[i].toLine(), a.toLine);
    }
    EXPECT_EQ(plan.assignedCodes, 3);

    // The joined cell and the removed characters are told, not hidden.
    ASSERT_EQ(plan.notes.size(), 1);
    EXPECT_EQ(plan.notes[0].line, 12);
    EXPECT_TRUE(plan.notes[0].text.contains(u"改行"_s));
    EXPECT_TRUE(plan.notes[0].text.contains(u"記号"_s));

    // Probable duplicates are listed, not refused: 佐藤花子 in the same ward, and line 16
    // sharing line 1's phone.
    ASSERT_EQ(plan.likenesses.size(), 2);
    EXPECT_EQ(plan.likenesses[0].line, 15);
    EXPECT_TRUE(plan.likenesses[0].alike.value(0).startsWith(u"102　佐藤花子"_s));
    EXPECT_EQ(plan.likenesses[1].line, 16);
    EXPECT_TRUE(plan.likenesses[1].alike.value(0).startsWith(u"1行目　103　鈴木一郎"_s))
        << plan.likenesses[1].alike.value(0).toStdString();

    const QString summary = plan.summary();
    // The 9 refused rows in the summary include both rows of the repeated code 300, which is why
    // the repeat count reads 2.
    EXPECT_TRUE(summary.contains(u"追加する顧客：5件（うち顧客コードを割り当てるもの 3件）"_s))
        << summary.toStdString();
    EXPECT_TRUE(summary.contains(u"取り込まない行：9件"_s));
    EXPECT_TRUE(summary.contains(u"顧客コードがファイル内で重複：2件"_s));
    EXPECT_TRUE(summary.contains(u"空の行：1件"_s));
}

// Header detection and mapping are separate calls. planCustomerImport skips the header only when
// mapping.headerRow is set.
TEST(CustomerImport, AHeaderRowIsLeftOutAndItsNamesPlaceTheColumns) {
    // expected lists the field-to-column pairs to check. A column of -1 means the field must stay
    // unmapped.
    struct Case {
        QStringList header;
        QVector<std::pair<ImportField, int>> expected;
    } cases[] = {
        {{u"顧客コード"_s, u"氏名"_s, u"フリガナ"_s, u"郵便番号"_s, u"住所"_s, u"電話番号"_s,
          u"携帯"_s},
         {{ImportField::Code, 0},
          {ImportField::Name, 1},
          {ImportField::Kana, 2},
          {ImportField::Zip, 3},
          {ImportField::Address, 4},
          {ImportField::Tel1, 5},
          {ImportField::Tel2, 6}}},
        {{u"名前"_s, u"ふりがな"_s, u"〒"_s, u"都道府県"_s, u"市区町村"_s, u"番地"_s, u"建物名"_s,
          u"TEL"_s, u"TEL"_s},
         {{ImportField::Code, -1},
          {ImportField::Name, 0},
          {ImportField::Kana, 1},
          {ImportField::Zip, 2},
          {ImportField::Prefecture, 3},
          {ImportField::City, 4},
          {ImportField::Address, 5},
          {ImportField::AddressRest, 6},
          {ImportField::Tel1, 7},
          {ImportField::Tel2, 8}}},
        {{u"お客様氏名フリガナ"_s, u"お客様氏名"_s, u"ご住所"_s, u"ご住所"_s},
         {{ImportField::Kana, 0},
          {ImportField::Name, 1},
          {ImportField::Address, 2},
          {ImportField::AddressRest, 3}}},
    };
    // The cases cover exact captions, split address columns with a repeated TEL (first is Tel1,
    // second Tel2), and a reading caption that contains the name caption but still maps to Kana.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header.join(u',').toStdString());
        EXPECT_TRUE(looksLikeHeader(c.header));
        const ImportMapping mapping = mappingFromHeader(c.header);
        for (const auto& [field, column] : c.expected)
            EXPECT_EQ(mapping[field], column) << importFieldCaption(field).toStdString();
    }
    // A row holding a code and a postal code reads as data, not a header.
    EXPECT_FALSE(looksLikeHeader({u"101"_s, u"山田"_s, u"ヤマダ"_s, u"150-0001"_s}));
    EXPECT_FALSE(looksLikeHeader({u"山田"_s, u"東京都"_s}));

    // With the header row on, line 1 is no customer and the joined address has its parts.
    ImportMapping mapping = mappingFromHeader(
        {u"名前"_s, u"ふりがな"_s, u"〒"_s, u"都道府県"_s, u"市区町村"_s, u"番地"_s, u"建物名"_s});
    // Without this flag the caption row itself would be planned as a customer.
    mapping.headerRow = true;
    const DelimitedTable table =
        tableOf(u"名前,ふりがな,〒,都道府県,市区町村,番地,建物名\r\n"
                u"山田,やまだ,1500001,東京都,渋谷区,神宮前1-2,ABCビル3F\r\n"_s);
    // With no existing customers the first assigned code is 1.
    const ImportPlan plan = planCustomerImport(table, mapping, {});
    ASSERT_EQ(plan.toAdd.size(), 1);
    // Prefecture, city and street are joined with no separator, and the building part follows
    // after a full-width space. The postal code 1500001 becomes 150-0001.
    EXPECT_EQ(plan.toAdd[0].toLine(),
              u"1,山田,やまだ,150-0001,東京都渋谷区神宮前1-2　ABCビル3F,,,19000101"_s);
    EXPECT_EQ(plan.addedLines, QVector<int>{2});
}

TEST(CustomerImport, PostalCodesAreWrittenAs000Hyphen0000OrRefused) {
    const std::pair<QString, std::optional<QString>> cases[] = {
        {u"1500001"_s, u"150-0001"_s},    {u"150-0001"_s, u"150-0001"_s},
        {u"〒150-0001"_s, u"150-0001"_s}, {u"１５０－０００１"_s, u"150-0001"_s},
        {u"150ー0001"_s, u"150-0001"_s},  {u" 150 0001 "_s, u"150-0001"_s},
        {u""_s, u"   -    "_s},           {u"   -    "_s, u"   -    "_s},
        {u"15-00001"_s, std::nullopt},    {u"150-00012"_s, std::nullopt},
        {u"600001"_s, std::nullopt},      {u"150-0001-"_s, std::nullopt},
        {u"東京"_s, std::nullopt},
    };
    for (const auto& [typed, expected] : cases)
        EXPECT_EQ(normalisedZip(typed), expected) << typed.toStdString();
}

TEST(CustomerImport, NewCodesFollowTheStyleOfTheExistingOnes) {
    // Builds rows that have only a code set, with every other field left empty.
    const auto customers = [](std::initializer_list<const char16_t*> codes) {
        QVector<UserRow> rows;
        for (const char16_t* code : codes)
            rows.append({QString::fromUtf16(code), {}, {}, {}, {}, {}, {}, {}});
        return rows;
    };
    // The taken set joins the existing codes with extra codes, such as those already used by the
    // file being imported.
    const auto codesOf = [](const QVector<UserRow>& rows, const QStringList& more = {}) {
        QSet<QString> taken;
        for (const UserRow& row : rows)
            taken.insert(row.UserCD);
        for (const QString& code : more)
            taken.insert(code);
        return taken;
    };
    struct Case {
        QVector<UserRow> existing;
        QStringList alsoTaken;
        QStringList expected;
    } cases[] = {
        {customers({u"0001", u"0002", u"0010"}), {}, {u"0011"_s, u"0012"_s}},
        {customers({u"C001", u"C002", u"C010", u"X9"}), {}, {u"C011"_s, u"C012"_s}},
        {customers({u"1", u"2", u"300"}), {u"302"_s}, {u"301"_s, u"303"_s}},
        {customers({u"1", u"2", u"300"}), {u"K500"_s}, {u"301"_s, u"302"_s}},
        {{}, {}, {u"1"_s, u"2"_s}},
        {customers({u"A1", u"A2", u"0005"}), {}, {u"A3"_s, u"A4"_s}},
        {customers({u"098", u"099"}), {}, {u"100"_s, u"101"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.join(u',').toStdString());
        // Two codes are requested in each case.
        EXPECT_EQ(nextCustomerCodes(c.existing, codesOf(c.existing, c.alsoTaken), 2), c.expected);
    }
}

TEST(CustomerImport, AppliedInOneSaveWithEveryExistingLineKeptByteForByte) {
    TestEnv env;
    // The fixture is compared byte for byte after the apply, so existing lines must be appended
    // to, not decoded and re-encoded.
    const QByteArray before = legacy(u"User.Tbl"_s); // NEC-selected and IBM codes, a damaged line
    env.writeFile(u"User.Tbl"_s, before);
    int announced = 0;
    QObject::connect(&env.store, &DataStore::customersChanged, [&] { ++announced; });
    const DelimitedTable table =
        tableOf(u",新井一郎,アライイチロウ,1000001,東京都千代田区千代田2-2,03-1234-0000,\r\n"
                u",﨑山,サキヤマ,,東京都港区1,,\r\n"_s);
    // The plan is taken from the store's current customers, so the assigned codes C006 and C007
    // follow the fixture's existing style.
    const ImportPlan plan = planCustomerImport(table, tableOrder(), env.store.customers());
    ASSERT_EQ(plan.toAdd.size(), 2);

    ASSERT_TRUE(succeeded(applyCustomerImport(env.store, plan)));
    // New lines are appended in code page 932 with CRLF, using the same conversion as sjis. 﨑 is
    // expected to survive that conversion.
    EXPECT_EQ(env.readFile(u"User.Tbl"_s),
              before + sjis(u"C006,新井一郎,アライイチロウ,100-0001,東京都千代田区千代田2-2,"
                            u"03-1234-0000,,19000101\r\n"
                            u"C007,﨑山,サキヤマ,   -    ,東京都港区1,,,19000101\r\n"_s));
    // The safety copy holds the table as it was.
    EXPECT_EQ(env.readFile(env.state.BkupSystemFolder + u"User.Tbl"_s), before);
    // One apply gives exactly one customersChanged signal and one data-updated flag, even though
    // two customers are added.
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(env.state.DataUpdated, 1);
}

TEST(CustomerImport, ACodeTakenSinceTheCheckRefusesTheWholeImport) {
    TestEnv env;
    env.writeLines(u"User.Tbl"_s, {u"1,甲,コウ,   -    ,x,,,19000101"_s});
    // Against the single customer 1, the plan assigns codes 2 and 3 to the two rows.
    const ImportPlan plan = planCustomerImport(tableOf(u",乙,オツ,,y,,\r\n,丙,ヘイ,,z,,\r\n"_s),
                                               tableOrder(), env.store.customers());
    ASSERT_EQ(plan.toAdd.size(), 2);
    // Another program registers customer 3 meanwhile.
    env.writeLines(u"User.Tbl"_s,
                   {u"1,甲,コウ,   -    ,x,,,19000101"_s, u"3,丁,テイ,   -    ,w,,,19000101"_s});
    const QByteArray meanwhile = env.readFile(u"User.Tbl"_s);
    // Apply re-checks the plan's codes against the file as it is now. Code 3 is now taken, so the
    // whole import is refused and the conflicting code is named in the failure detail.
    const Status refused = applyCustomerImport(env.store, plan);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.cause(), Cause::CodeTaken);
    EXPECT_EQ(refused.failure().detail, u"3"_s);
    EXPECT_EQ(env.readFile(u"User.Tbl"_s), meanwhile) << "nothing written, not even a part";
    // A refused apply leaves DataUpdated untouched.
    EXPECT_EQ(env.state.DataUpdated, 0);
}
