// Rules of the list outputs that need no office program: label lines and merging, output
// paths and file names, the ledger content.
#include "TestEnv.h"
#include "store/documents/Labels.h"
#include "store/documents/LedgerDocument.h"
#include "store/queries/OutputRequest.h"
#include "store/records/Masters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace kivora;
using namespace kivora::testing;
using namespace Qt::StringLiterals;

namespace {

// An address of n characters: the digits 1-9 then 0, repeated, in full width, so each
// line's first and last characters show where it was cut.
QString address(int n) {
    // Index i%10 picks the digit, so address(16).mid(15) is the 16th character, "６", and a length
    // of 31 leaves "１" for the third line.
    static const QString digits = u"１２３４５６７８９０"_s;
    QString text;
    for (int i = 0; i < n; ++i)
        text += digits[i % 10];
    return text;
}

TEST(LabelAddress, SplitsIntoThreeLinesOfFifteen) {
    struct Case {
        int length;
        QStringList lines;
    };
    // Each line holds at most 15 characters and only three lines come back, so the 46-character
    // case expects the same lines as 45 and the 46th character is dropped.
    const Case cases[] = {
        {0, {u""_s, u""_s, u""_s}},
        {1, {address(1), u""_s, u""_s}},
        {15, {address(15), u""_s, u""_s}},
        {16, {address(15), address(16).mid(15), u""_s}},
        {30, {address(15), address(30).mid(15), u""_s}},
        {31, {address(15), address(30).mid(15), u"１"_s}},
        {45, {address(15), address(30).mid(15), address(45).mid(30)}},
        {46, {address(15), address(30).mid(15), address(45).mid(30)}},
    };
    // Streaming the length names the failing case in the test output.
    for (const Case& c : cases)
        EXPECT_EQ(labelAddressLines(address(c.length)), c.lines) << c.length;
}

TEST(LabelAddress, CountsCharactersNotHalvesOfSurrogatePairs) {
    // 𠮷 is one character held in two UTF-16 units; it must not be cut in half.
    const QString address = u"𠮷"_s.repeated(16);
    // Sixteen 𠮷 take 32 UTF-16 units; cutting at 15 units would split the eighth character, so the
    // expectations count whole characters: 15 on the first line, 1 on the second.
    const QStringList lines = labelAddressLines(address);
    EXPECT_EQ(lines[0], u"𠮷"_s.repeated(15));
    EXPECT_EQ(lines[1], u"𠮷"_s);
    EXPECT_EQ(lines[2], QString());
}

TEST(LabelLines, SevenLinesWithPostalCodeAddressAndName) {
    struct Case {
        MailingLabel label;
        QStringList lines;
    };
    const Case cases[] = {
        {{u"100-0001"_s, u"東京都千代田区1-1"_s, u"山田太郎"_s},
         {u""_s, u""_s, u"　〒100-0001"_s, u"　東京都千代田区1-1"_s, u""_s, u""_s,
          u"　山田太郎 様"_s}},
        {{u""_s, address(16), u"鈴木"_s},
         {u""_s, u""_s, u"　〒"_s, u"　"_s + address(15), u"　６"_s, u""_s, u"　鈴木 様"_s}},
        // An empty address still has its first line, "　".
        {{u""_s, u""_s, u""_s}, {u""_s, u""_s, u"　〒"_s, u"　"_s, u""_s, u""_s, u"　 様"_s}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(labelLines(c.label), c.lines) << c.label.Name.toStdString();
}

// A follow-up row (grid columns 1-26, index 0 = column 1) of a customer.
QStringList followUpRow(const QString& code, const QString& date = u"2024/05/01"_s) {
    // QStringList(26) starts with 26 empty strings, so columns the helper does not set read as
    // empty.
    QStringList row(26);
    row[0] = date;
    row[20] = code;
    row[21] = u"名"_s + code;
    row[22] = u"住所"_s + code;
    row[23] = u"〒"_s + code;
    row[24] = u"tel"_s;
    return row;
}

// The brace order is postal code, address, name, matching row columns 23, 22 and 21, so the test
// checks that followUpLabels reads those three columns.
MailingLabel labelOf(const QString& code) {
    return {u"〒"_s + code, u"住所"_s + code, u"名"_s + code};
}

TEST(FollowUpLabels, OneLabelPerRunOfRowsOfTheSameCustomer) {
    struct Case {
        QStringList codes;
        QStringList expected;
    };
    // Only adjacent rows merge: A, A, B, A gives A, B, A, so a customer who reappears later gets a
    // second label.
    const Case cases[] = {
        {{}, {}},
        {{u"A"_s}, {u"A"_s}},
        {{u"A"_s, u"A"_s, u"B"_s, u"A"_s}, {u"A"_s, u"B"_s, u"A"_s}},
        {{u"A"_s, u"A"_s, u"A"_s}, {u"A"_s}},
        {{u"A"_s, u"B"_s, u"B"_s, u"C"_s, u"C"_s}, {u"A"_s, u"B"_s, u"C"_s}},
        // An empty code in the first row still gives a label.
        {{u""_s, u""_s, u"A"_s}, {u""_s, u"A"_s}},
    };
    for (const Case& c : cases) {
        QVector<QStringList> rows;
        for (const QString& code : c.codes)
            rows.append(followUpRow(code));
        QVector<MailingLabel> expected;
        for (const QString& code : c.expected)
            expected.append(labelOf(code));
        EXPECT_EQ(followUpLabels(rows), expected) << c.codes.join(u',').toStdString();
    }
}

// Unlike follow-ups, two identical rows here still give two labels.
TEST(ScheduleLabels, EveryRowOneLabelFromNameAddressAndPostalCode) {
    // Schedule grid columns 1-9: code, date, content, name, address, staff, postal code,
    // TEL1, TEL2.
    const QVector<QStringList> rows = {
        {u"A"_s, u"2024/05/01"_s, u"点検"_s, u"山田"_s, u"東京都"_s, u"佐藤"_s, u"100-0001"_s,
         u"03"_s, u"090"_s},
        {u"A"_s, u"2024/06/01"_s, u"点検"_s, u"山田"_s, u"東京都"_s, u"佐藤"_s, u"100-0001"_s,
         u"03"_s, u"090"_s},
        {u"B"_s, u"2024/06/02"_s},
    };
    // The two-column row "B" expects an all-empty label, so columns missing from a short row count
    // as empty text.
    const QVector<MailingLabel> expected = {{u"100-0001"_s, u"東京都"_s, u"山田"_s},
                                            {u"100-0001"_s, u"東京都"_s, u"山田"_s},
                                            {u""_s, u""_s, u""_s}};
    EXPECT_EQ(scheduleLabels(rows), expected);
}

TEST(OutputPaths, ChosenNamesGetTheExtensionOfWhatIsWritten) {
    struct Case {
        const char16_t* chosen;
        const char16_t* kind;
        const char16_t* expected;
    };
    // The extension is matched without regard to case, so ".XLSX" stays as written. ".xls" and
    // ".doc" are replaced by the written form, any other extension is kept with the new one
    // appended (".cs" is not taken for a short ".csv"), and an empty choice stays empty.
    const Case cases[] = {
        {u"/d/list", u"xls", u"/d/list.xlsx"},
        {u"/d/list.xlsx", u"xls", u"/d/list.xlsx"},
        {u"/d/list.XLSX", u"xls", u"/d/list.XLSX"},
        {u"/d/list.xls", u"xls", u"/d/list.xlsx"},
        {u"/d/list.XLS", u"xls", u"/d/list.xlsx"},
        {u"/d/labels.doc", u"doc", u"/d/labels.docx"},
        {u"/d/labels", u"doc", u"/d/labels.docx"},
        {u"/d/labels.docx", u"doc", u"/d/labels.docx"},
        {u"/d/data", u"csv", u"/d/data.csv"},
        {u"/d/data.csv", u"csv", u"/d/data.csv"},
        {u"/d/data.txt", u"csv", u"/d/data.txt.csv"},
        {u"/d/data.cs", u"csv", u"/d/data.cs.csv"},
        {u"/d/sheet.docx", u"xls", u"/d/sheet.docx.xlsx"},
        {u"", u"xls", u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pathForKind(QString::fromUtf16(c.chosen), QString::fromUtf16(c.kind)),
                  QString::fromUtf16(c.expected))
            << QString::fromUtf16(c.chosen).toStdString();
}

TEST(OutputPaths, DefaultPathHasTheBaseNameAndTheMomentInTheDocumentsFolder) {
    // The moment becomes yyyyMMddHHmmss with zero padding: 2024-03-05 09:07:02 gives
    // 20240305090702. A folder with or without a trailing slash gets exactly one separator.
    const QDateTime moment(QDate(2024, 3, 5), QTime(9, 7, 2));
    struct Case {
        const char16_t* folder;
        const char16_t* base;
        const char16_t* kind;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"/home/u/Documents/", u"予定一覧", u"xls",
         u"/home/u/Documents/予定一覧20240305090702.xlsx"},
        {u"/home/u/Documents", u"予定データ", u"csv",
         u"/home/u/Documents/予定データ20240305090702.csv"},
        {u"/docs/", u"顧客フォローアップDMラベル", u"doc",
         u"/docs/顧客フォローアップDMラベル20240305090702.docx"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(defaultOutputPath(QString::fromUtf16(c.folder), QString::fromUtf16(c.base),
                                    QString::fromUtf16(c.kind), moment),
                  QString::fromUtf16(c.expected));
}

TEST(OutputPaths, FileNamePartsLoseWhatAFileNameCannotHold) {
    struct Case {
        QString text;
        QString expected;
    };
    // Each separator, reserved sign, CR and LF becomes one "_". ".." disappears, outer blanks and
    // a trailing dot are trimmed, and a surrogate pair passes through whole.
    const Case cases[] = {
        {u"有限会社A/B設備"_s, u"有限会社A_B設備"_s},
        {u"山田\\太郎"_s, u"山田_太郎"_s},
        {u"a:b*c?d\"e<f>g|h"_s, u"a_b_c_d_e_f_g_h"_s},
        {u"改行\r\n入り"_s, u"改行__入り"_s},
        {u".."_s, u""_s},
        {u"../etc"_s, u"_etc"_s},
        {u" 山田 "_s, u"山田"_s},
        {u"山田."_s, u"山田"_s},
        {u"𠮷野家"_s, u"𠮷野家"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fileNameSafe(c.text), c.expected) << c.text.toStdString();

    // The cap counts bytes of the file names' encoding and never cuts into a character.
    EXPECT_EQ(fileNameSafe(u"あ"_s.repeated(200)), u"あ"_s.repeated(85));
    // Taking the encoding as UTF-8, "あ" is 3 bytes, so the default cap of 255 holds 85 of them. 𠮷
    // is 4 bytes, so a cap of 10 holds two (8 bytes) because a third would reach 12.
    EXPECT_EQ(fileNameSafe(u"𠮷"_s.repeated(100), 10), u"𠮷"_s.repeated(2));
    // "ab" uses 2 bytes and 𠮷 would make 6, so the cut stops there and the "c" after it is not
    // added.
    EXPECT_EQ(fileNameSafe(u"ab𠮷c"_s, 5), u"ab"_s);
    // "/" is replaced before bytes are counted: "a_" is 2 bytes and "あ" would make 5.
    EXPECT_EQ(fileNameSafe(u"a/あ"_s, 4), u"a_"_s);
}

TEST(OutputPaths, EnsureFolderCreatesMissingFoldersAndRefusesAFile) {
    TestEnv env;
    const QString nested = env.appFolder() + u"home/new/Documents"_s;
    // The folder is three levels deep and does not exist yet, so creation must make every missing
    // parent; the second call shows an existing folder is accepted too.
    ASSERT_TRUE(ensureFolder(nested).ok());
    EXPECT_TRUE(QFileInfo(nested).isDir());
    EXPECT_TRUE(ensureFolder(nested).ok());

    // A plain file named "plain" stands where a parent folder would have to be, so nothing can be
    // created under it.
    env.writeFile(env.appFolder() + u"plain"_s, "x");
    const Status underFile = ensureFolder(env.appFolder() + u"plain/Documents"_s);
    ASSERT_FALSE(underFile.ok());
    EXPECT_EQ(underFile.cause(), Cause::FolderNotCreatable);
}

TEST(LedgerPath, CustomerNameMadeSafeWithTheMoment) {
    const QDateTime moment(QDate(2024, 3, 5), QTime(9, 7, 2));
    // The name is "顧客台帳_", the safe customer name, "_", the moment and ".docx", with "/" turned
    // into "_".
    EXPECT_EQ(ledgerDocumentPath(u"/docs"_s, u"有限会社A/B設備"_s, moment),
              u"/docs/顧客台帳_有限会社A_B設備_20240305090702.docx"_s);
    EXPECT_EQ(ledgerDocumentPath(u"/docs/"_s, u"山田太郎"_s, moment),
              u"/docs/顧客台帳_山田太郎_20240305090702.docx"_s);
}

// A file name holds at most 255 bytes: a long customer name is cut to what fits, between
// two characters, and the ledger can be written under it.
TEST(LedgerPath, ALongCustomerNameIsCutToTheBytesAFileNameHolds) {
    TestEnv env;
    const QDateTime moment(QDate(2024, 3, 5), QTime(9, 7, 2));
    // The fixed parts take 13 + 20 = 33 bytes, leaving 222 for the name: 74 "全" fill it exactly
    // (255 in all), 55 𠮷 use 220 (253), and "a" plus 55 𠮷 use 221 (254), so every case lands
    // between 252 and 255.
    const QString names[] = {u"全"_s.repeated(75), u"全"_s.repeated(300), u"𠮷"_s.repeated(70),
                             u"a"_s + u"𠮷"_s.repeated(70), u"k"_s.repeated(300)};
    for (const QString& name : names) {
        const QString path = ledgerDocumentPath(env.appFolder(), name, moment);
        const QString fileName = QFileInfo(path).fileName();
        EXPECT_LE(QFile::encodeName(fileName).size(), 255) << fileName.toStdString();
        EXPECT_GE(QFile::encodeName(fileName).size(), 252) << fileName.toStdString();
        // left(10) counts UTF-16 units, so for the 𠮷 names it checks only the first five
        // characters.
        EXPECT_TRUE(fileName.startsWith(u"顧客台帳_"_s + name.left(10)));
        EXPECT_TRUE(fileName.endsWith(u"_20240305090702.docx"_s));
        EXPECT_FALSE(fileName.contains(QChar::ReplacementCharacter));
        QFile file(path);
        // Opening the file for writing shows the file system accepts the cut name.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << fileName.toStdString();
    }
    const QString output =
        defaultOutputPath(env.appFolder(), u"一覧"_s.repeated(100), u"xls"_s, moment);
    EXPECT_LE(QFile::encodeName(QFileInfo(output).fileName()).size(), 255);
    EXPECT_TRUE(output.endsWith(u"20240305090702.xlsx"_s));
}

TEST(LedgerContent, BasicDataLinesDependOnTheTelephones) {
    struct Case {
        QString tel1, tel2, tail;
    };
    // Each non-empty telephone adds a break and its number, Tel1 before Tel2; an empty one adds
    // nothing.
    const Case cases[] = {
        {u""_s, u""_s, u""_s},
        {u"03-1111"_s, u""_s, u"\r\n03-1111"_s},
        {u""_s, u"090-2222"_s, u"\r\n090-2222"_s},
        {u"03-1111"_s, u"090-2222"_s, u"\r\n03-1111\r\n090-2222"_s},
    };
    for (const Case& c : cases) {
        UserRow customer;
        customer.UserCD = u"C001"_s;
        customer.UserName = u"山田太郎"_s;
        customer.Kana = u"ﾔﾏﾀﾞﾀﾛｳ"_s;
        customer.Zip = u"100-0001"_s;
        customer.Address = u"東京都千代田区1-1"_s;
        customer.Tel1 = c.tel1;
        customer.Tel2 = c.tel2;
        EXPECT_EQ(ledgerBasicData(customer),
                  u"ﾔﾏﾀﾞﾀﾛｳ\r\n山田太郎　(C001) \r\n〒100-0001\r\n東京都千代田区1-1"_s + c.tail);
    }
}

TEST(LedgerContent, SchedulesOnePerLine) {
    // No schedules give a null string. Lines are joined by CRLF with none after the last, and an
    // empty schedule still shows both labels.
    EXPECT_EQ(ledgerSchedules({}), QString());
    EXPECT_EQ(ledgerSchedules({{u"2024/06/01"_s, u"点検"_s}, {u""_s, u""_s}}),
              u"（次回予定日）　2024/06/01　（内容）　点検\r\n（次回予定日）　　（内容）　"_s);
}

class LedgerEntries : public ::testing::Test {
public:
    LedgerSource source() const {
        LedgerSource s;
        s.customer = UserRow::fromLine(u"C001,山田太郎,ﾔﾏﾀﾞ,100-0001,東京都,03,,20240501"_s);
        s.dataFolder = env.dataFolder();
        // Z01 appears twice, and the expected ledger names it "フィルター", the later line.
        s.parts = masterRecordsFromLines<ZairyoRow>(
            {u"Z01,フィルター旧,,,,,,,,"_s, u"Z01,フィルター,,,,,,,,"_s, u"Z02,ホース,,,,,,,,"_s});
        s.sekoWord = u"施工"_s;
        s.zairyoWord = u"材料"_s;
        return s;
    }
    static UserLogRow entry(const QString& line) { return UserLogRow::fromLine(line); }

    // gtest builds a new fixture for each test, so each test writes memo files into its own
    // folder.
    TestEnv env;
};

TEST_F(LedgerEntries, RowsInOrderWithMemosNextVisitAndParts) {
    // In the expected content, the file with suffix 1 of the entry's id appears under （内容） and the
    // one with suffix 2 under （次回予定内容）.
    env.writeLines(u"C001_Memo_20240501_1000001.dat"_s, {u"フィルター交換"_s, u"異音なし"_s});
    env.writeLines(u"C001_Memo_20240501_1000002.dat"_s, {u"次回は配管も"_s});
    LedgerSource s = source();
    s.schedules = {{u"2024/11/01"_s, u"点検 180日後予定"_s}};
    // Rows keep the order the entries are given. The second entry, whose 16th column is 0, shows
    // neither its next-visit date nor "消えるはず" in row 4.
    s.entries = {
        entry(u"20240501_100000,2024/05/01,点検,エアコン点検,S01,Z01,AB-1,,,Z09,XY,,,,,1,"
              u"2024/11/01,点検 180日後予定,佐藤"_s),
        entry(u"20240301_090000,2024/03/01,修理,配管,S02,,,,,,,,,,,0,2024/09/01,消えるはず,鈴木"_s),
    };
    const LedgerDocument document = buildLedgerDocument(s);
    // Five rows: basic data, schedules, the "対応内容" heading row with empty content, then one row
    // per entry.
    ASSERT_EQ(document.rows.size(), 5);
    EXPECT_EQ(document.headerTitle, u"顧客台帳"_s);
    EXPECT_EQ(document.rows[0].label, u"基本情報"_s);
    EXPECT_EQ(
        document.rows[1],
        (LedgerRow{u"予定情報"_s, u"（次回予定日）　2024/11/01　（内容）　点検 180日後予定"_s}));
    EXPECT_EQ(document.rows[2], (LedgerRow{u"対応内容"_s, QString()}));
    // An entry's label is its date, its kind, "（担当者）" and the staff name, joined by CRLF.
    EXPECT_EQ(document.rows[3].label, u"2024/05/01\r\n点検\r\n（担当者）\r\n佐藤"_s);
    // Memo lines each end with a break; the part missing from the master has no name; the
    // last master line of a number names it.
    EXPECT_EQ(document.rows[3].content,
              u"（施工名）　　エアコン点検　（S01）"
              u"\r\n（内容）\r\nフィルター交換\r\n異音なし\r\n"
              u"\r\n（次回予定日）2024/11/01　(内容）点検 180日後予定"
              u"\r\n（次回予定内容）\r\n次回は配管も\r\n"
              u"\r\n（材料番号）　Z01　フィルター\r\n（型番・製造番号）AB-1"
              u"\r\n（材料番号）　Z09　\r\n（型番・製造番号）XY"_s);
    EXPECT_EQ(document.rows[4].content, u"（施工名）　　配管　（S02）"_s);
}

TEST_F(LedgerEntries, NextVisitMemoShownEvenWithoutNextVisit) {
    // This memo carries suffix 2, so it belongs under （次回予定内容）, and it appears even though the
    // entry has no next visit shown.
    env.writeLines(u"C001_Memo_20240301_0900002.dat"_s, {u"様子見"_s});
    LedgerSource s = source();
    s.entries = {
        entry(u"20240301_090000,2024/03/01,修理,配管,S02,,,,,,,,,,,0,2024/09/01,題,鈴木"_s)};
    const LedgerDocument document = buildLedgerDocument(s);
    // Three fixed rows plus the single entry.
    ASSERT_EQ(document.rows.size(), 4);
    EXPECT_EQ(document.rows[3].content,
              u"（施工名）　　配管　（S02）\r\n（次回予定内容）\r\n様子見\r\n"_s);
}

TEST_F(LedgerEntries, EmptyEntryStillGivesItsLabels) {
    LedgerSource s = source();
    // A default entry and one empty schedule check that the labels survive empty fields.
    s.entries = {UserLogRow{}};
    s.schedules = {{}};
    const LedgerDocument document = buildLedgerDocument(s);
    ASSERT_EQ(document.rows.size(), 4);
    EXPECT_EQ(document.rows[1].content, u"（次回予定日）　　（内容）　"_s);
    // Three breaks remain with nothing between them: empty date, empty kind, label, empty staff.
    EXPECT_EQ(document.rows[3].label, u"\r\n\r\n（担当者）\r\n"_s);
    EXPECT_EQ(document.rows[3].content, u"（施工名）　　　（）"_s);
}

} // namespace
