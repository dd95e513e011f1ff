// The workbooks, documents and CSV files read back by independent readers, and the
// writers' behaviour when the file cannot be written.
#include "Readers.h"
#include "TestEnv.h"
#include "office/DeviceCopy.h"
#include "office/Outputs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace kivora;
using namespace kivora::testing;
using namespace Qt::StringLiterals;

namespace {

// A follow-up row whose every cell names its grid column (index 0 = column 1), plus one
// hidden trailing column the outputs must ignore.
QStringList followUpRow(int r) {
    // Each of cells 0 to 25 names its own row and grid column, so a writer that moves a value
    // shows it at once: followUpRow(2)[21] is "r2c22". Index 26 is the hidden extra cell.
    QStringList row;
    for (int column = 1; column <= 26; ++column)
        row.append(u"r%1c%2"_s.arg(r).arg(column));
    row.append(u"hidden"_s);
    return row;
}

// Rows are numbered from 1, so the first row's cells read r1c1 and onward. A count of zero gives
// an empty list.
QVector<QStringList> followUpRows(int count) {
    QVector<QStringList> rows;
    for (int r = 1; r <= count; ++r)
        rows.append(followUpRow(r));
    return rows;
}

// Schedule grid columns 1-9: code, date, content, name, address, staff, postal code, TEL1,
// TEL2.
QStringList scheduleRow(int r) {
    // The day is zero-padded to two digits, so r = 2 gives 2024/06/02. The postal code is well
    // formed only for one-digit r (r = 12 gives 100-00012). The code in grid column 1 does not
    // appear in any expected workbook or CSV output.
    return {u"C%1"_s.arg(r),       u"2024/06/%1"_s.arg(r, 2, 10, QChar(u'0')),
            u"点検%1"_s.arg(r),    u"山田%1"_s.arg(r),
            u"東京都%1"_s.arg(r),  u"佐藤%1"_s.arg(r),
            u"100-000%1"_s.arg(r), u"03-%1"_s.arg(r),
            u"090-%1"_s.arg(r)};
}

QVector<QStringList> scheduleRows(int count) {
    QVector<QStringList> rows;
    for (int r = 1; r <= count; ++r)
        rows.append(scheduleRow(r));
    return rows;
}

// A value in the array that is not a string becomes an empty string, as QJsonValue::toString
// returns one for other types.
QStringList strings(const QJsonArray& array) {
    QStringList out;
    for (const QJsonValue& value : array)
        out.append(value.toString());
    return out;
}

// Row and column are sheet coordinates with column 2 = B, so cell(sheet, 5, 4) is D5, the reader's
// rows[1][2].
QJsonObject cell(const QJsonObject& sheet, int row, int column) {
    // Rows of the reader start at sheet row 4, cells at column B.
    return sheet[u"rows"_s].toArray()[row - 4].toArray()[column - 2].toObject();
}

// The assertions read the four entries as left, right, top and bottom edge, so index 3 is the
// bottom.
QStringList borders(const QJsonObject& sheet, int row, int column) {
    return strings(cell(sheet, row, column)[u"b"_s].toArray());
}

// The values begin at column B. A cell without "v" adds an empty string, so an empty slot and an
// empty text compare equal here.
QStringList valuesOfRow(const QJsonObject& sheet, int row) {
    QStringList out;
    for (const QJsonValue& c : sheet[u"rows"_s].toArray()[row - 4].toArray())
        out.append(c.toObject()[u"v"_s].toString());
    return out;
}

// Each test gets a fresh temporary folder, which QTemporaryDir removes when the fixture is
// destroyed. All output names are resolved inside it.
class Writers : public ::testing::Test {
public:
    QString path(const QString& name) const { return dir.filePath(name); }
    // Only the path and the two option flags are set. Every other OutputRequest field keeps its
    // default, and tests that need PrintBorders set it afterwards.
    OutputRequest request(const QString& name, int autoFilter, int freeze) const {
        OutputRequest r;
        r.Path = path(name);
        r.AutoFilter = autoFilter;
        r.FreezeHeader = freeze;
        return r;
    }
    QTemporaryDir dir;
};

TEST_F(Writers, FollowUpWorkbookHasTheListWithHeadersRulingAndOptions) {
    QVector<QStringList> rows = followUpRows(3);
    // Sheet columns sit one to the right of grid columns, so grid column 2 (index 1) lands in
    // column C and index 3 in column E.
    rows[1][1] = u"佐藤一郎佐藤一郎佐藤一"_s; // column C: 11 full-width characters
    rows[1][3] = u"ABCDEFGHIJK"_s;            // column E: 11 half-width characters
    // The header list checked below contains the two words passed here, in 施工日, 施工番号, 施工名 and
    // 材料番号, 材料名.
    ASSERT_TRUE(writeFollowUpWorkbook(rows, request(u"f.xlsx"_s, 1, 1), u"施工"_s, u"材料"_s).ok());
    // readWorkbook reports a problem as an "error" key, and its text is shown if the assertion
    // fails.
    const QJsonObject sheet = readWorkbook(path(u"f.xlsx"_s));
    ASSERT_FALSE(sheet.contains(u"error"_s)) << sheet[u"error"_s].toString().toStdString();

    const QStringList sheets = strings(sheet[u"sheets"_s].toArray());
    ASSERT_GE(sheets.size(), 2);
    EXPECT_EQ(sheets[0], u"顧客フォローアップ 一覧"_s);
    EXPECT_EQ(sheet[u"active"_s].toString(), u"顧客フォローアップ 一覧"_s);
    // The title in D2 is the list sheet's name wrapped in ■ marks.
    EXPECT_EQ(sheet[u"d2"_s].toString(), u"■顧客フォローアップ 一覧■"_s);

    // There are five work headers, then five part triples (15), then six customer headers: 26
    // labels filling B to AA.
    QStringList headers = {u"施工日"_s, u"担当者"_s, u"種別"_s, u"施工番号"_s, u"施工名"_s};
    for (int part = 0; part < 5; ++part)
        headers << u"材料番号"_s << u"材料名"_s << u"型番・製品番号"_s;
    headers << u"顧客コード"_s << u"顧客名"_s << u"郵便番号"_s << u"住所"_s << u"TEL1"_s
            << u"TEL2"_s;
    EXPECT_EQ(sheet[u"maxColumn"_s].toInt(), 27); // B to AA, nothing of the hidden column
    EXPECT_EQ(valuesOfRow(sheet, 4), headers);

    // Grid columns 1-22 in order, then postal code (24) before address (23), TEL1, TEL2.
    for (int r = 1; r <= 3; ++r) {
        QStringList expected;
        for (int column = 1; column <= 22; ++column)
            expected.append(rows[r - 1][column - 1]);
        expected << rows[r - 1][23] << rows[r - 1][22] << rows[r - 1][24] << rows[r - 1][25];
        EXPECT_EQ(valuesOfRow(sheet, 4 + r), expected) << r;
        // Reader array index r is sheet row 4 + r. Every data cell must carry OOXML's
        // shared-string type "s", so no value is stored as a number.
        for (const QJsonValue& c : sheet[u"rows"_s].toArray()[r].toArray())
            EXPECT_EQ(c.toObject()[u"t"_s].toString(), u"s"_s);
    }
    // Three data rows below the header in row 4 give row 7.
    EXPECT_EQ(sheet[u"maxRow"_s].toInt(), 7);

    // Yellow header B4:AA4 only.
    for (int column = 2; column <= 27; ++column) {
        EXPECT_TRUE(cell(sheet, 4, column)[u"fill"_s].toString().endsWith(u"FFFF00"_s)) << column;
        EXPECT_EQ(cell(sheet, 5, column)[u"fill"_s].toString(), QString()) << column;
    }
    // Left, right, bottom edges thin; rows parted by thin lines, columns by hairlines;
    // no top edge on the header row.
    EXPECT_EQ(borders(sheet, 4, 2), (QStringList{u"thin"_s, u"hair"_s, u""_s, u"thin"_s}));
    EXPECT_EQ(borders(sheet, 4, 27), (QStringList{u"hair"_s, u"thin"_s, u""_s, u"thin"_s}));
    // An inner cell such as J6 has hairlines on both sides and thin lines above and below.
    EXPECT_EQ(borders(sheet, 6, 10), (QStringList{u"hair"_s, u"hair"_s, u"thin"_s, u"thin"_s}));
    EXPECT_EQ(borders(sheet, 7, 2), (QStringList{u"thin"_s, u"hair"_s, u"thin"_s, u"thin"_s}));
    EXPECT_EQ(borders(sheet, 7, 27), (QStringList{u"hair"_s, u"thin"_s, u"thin"_s, u"thin"_s}));

    // The filter spans the header and every data row but only columns B to I, although the data
    // runs to AA.
    EXPECT_EQ(sheet[u"filter"_s].toString(), u"B4:I7"_s);
    // With B5 as the pane's top-left cell, rows 1 to 4 and column A stay fixed, and the cursor
    // starts on the first data cell.
    EXPECT_EQ(sheet[u"freeze"_s].toString(), u"B5"_s);
    EXPECT_EQ(sheet[u"selection"_s].toString(), u"B5"_s);

    const QJsonObject widths = sheet[u"widths"_s].toObject();
    // Column A, which holds no data, keeps a width near 10 (within 1).
    EXPECT_NEAR(widths[u"A"_s].toDouble(), 10.0, 1.0);
    // Full-width characters count twice when the columns are fitted.
    EXPECT_GT(widths[u"C"_s].toDouble(), widths[u"E"_s].toDouble() + 8);
    // Eleven half-width characters need a width of at least 11.
    EXPECT_GE(widths[u"E"_s].toDouble(), 11.0);
    EXPECT_FALSE(widths.contains(u"J"_s)); // past I the default width stays
}

TEST_F(Writers, WorkbookFilterAndPanesFollowTheOptions) {
    struct Case {
        // freezeAt is the expected pane cell, and empty means no split. filter is the expected
        // range, and empty means no auto filter.
        int rows, autoFilter, freeze;
        QString filter, freezeAt;
    };
    const Case cases[] = {
        {30, 1, 0, u"B4:I34"_s, u""_s},
        {1, 0, 1, u""_s, u"B5"_s},
        {2, 0, 0, u""_s, u""_s},
    };
    for (const Case& c : cases) {
        // The name encodes the case, so {30, 1, 0} writes o3010.xlsx and no case overwrites
        // another.
        const QString name = u"o%1%2%3.xlsx"_s.arg(c.rows).arg(c.autoFilter).arg(c.freeze);
        ASSERT_TRUE(writeFollowUpWorkbook(followUpRows(c.rows),
                                          request(name, c.autoFilter, c.freeze), u"作業"_s,
                                          u"部品"_s)
                        .ok());
        const QJsonObject sheet = readWorkbook(path(name));
        EXPECT_EQ(sheet[u"filter"_s].toString(), c.filter) << c.rows;
        EXPECT_EQ(sheet[u"freeze"_s].toString(), c.freezeAt) << c.rows;
        // The last row is the header row plus the row count, for example 4 + 30 = 34.
        EXPECT_EQ(sheet[u"maxRow"_s].toInt(), 4 + c.rows);
        // The last row closes the block with a thin bottom edge.
        EXPECT_EQ(borders(sheet, 4 + c.rows, 2)[3], u"thin"_s);
    }
}

TEST_F(Writers, WorkbookEmptyPartSlotsStayEmptyButRuled) {
    QVector<QStringList> rows = followUpRows(1);
    // Grid columns 9 to 20 are parts 2 to 5, because the part triples occupy grid 6 to 20.
    for (int column = 9; column <= 20; ++column)
        rows[0][column - 1].clear();
    ASSERT_TRUE(writeFollowUpWorkbook(rows, request(u"e.xlsx"_s, 0, 0), u"作業"_s, u"部品"_s).ok());
    const QJsonObject sheet = readWorkbook(path(u"e.xlsx"_s));
    for (int column = 10; column <= 21; ++column) { // J to U
        // The reader must report a null value, not text, for these cells, yet each keeps its thin
        // bottom edge.
        EXPECT_TRUE(cell(sheet, 5, column)[u"v"_s].isNull()) << column;
        EXPECT_EQ(borders(sheet, 5, column)[3], u"thin"_s) << column;
    }
    // Grid 21 moves to column V unchanged, so the emptied slots did not shift the customer
    // columns.
    EXPECT_EQ(cell(sheet, 5, 22)[u"v"_s].toString(), u"r1c21"_s); // V: customer code
}

TEST_F(Writers, ScheduleWorkbookHasItsOwnColumnsAndBlock) {
    ASSERT_TRUE(writeScheduleWorkbook(scheduleRows(3), request(u"s.xlsx"_s, 1, 1)).ok());
    const QJsonObject sheet = readWorkbook(path(u"s.xlsx"_s));
    ASSERT_FALSE(sheet.contains(u"error"_s)) << sheet[u"error"_s].toString().toStdString();
    EXPECT_EQ(strings(sheet[u"sheets"_s].toArray()).value(0), u"予定一覧"_s);
    EXPECT_EQ(sheet[u"d2"_s].toString(), u"■予定一覧■"_s);
    // The eight headers drop the grid's code column and reorder the rest. The output takes grid 2,
    // 6, 3, 4, 7, 5, 8, 9, as row 6's values show.
    EXPECT_EQ(valuesOfRow(sheet, 4), (QStringList{u"予定日"_s, u"担当者"_s, u"内容"_s, u"顧客名"_s,
                                                  u"郵便番号"_s, u"住所"_s, u"TEL1"_s, u"TEL2"_s}));
    EXPECT_EQ(valuesOfRow(sheet, 6),
              (QStringList{u"2024/06/02"_s, u"佐藤2"_s, u"点検2"_s, u"山田2"_s, u"100-0002"_s,
                           u"東京都2"_s, u"03-2"_s, u"090-2"_s}));
    EXPECT_EQ(sheet[u"maxRow"_s].toInt(), 7);
    // Eight columns from B end at I (column 9).
    EXPECT_EQ(sheet[u"maxColumn"_s].toInt(), 9);
    // Corner I7 takes the block's thin right and bottom edges.
    EXPECT_EQ(borders(sheet, 7, 9), (QStringList{u"hair"_s, u"thin"_s, u"thin"_s, u"thin"_s}));
    EXPECT_TRUE(cell(sheet, 4, 9)[u"fill"_s].toString().endsWith(u"FFFF00"_s));
    EXPECT_EQ(sheet[u"filter"_s].toString(), u"B4:I7"_s);
    EXPECT_EQ(sheet[u"freeze"_s].toString(), u"B5"_s);
}

// A sheet cell holds 32,767 characters: a longer text is cut (never inside a character)
// with a visible mark, the writer says how many were cut, and the other cells are whole.
TEST_F(Writers, AnOverLongCellIsCutWithAMarkAndCounted) {
    QVector<QStringList> rows = scheduleRows(3);
    const QString longText = u"長"_s.repeated(40000);
    // Grid column 3 (content) is written to column D of the first data row, read back as D5.
    rows[0][2] = longText;
    // A character outside the basic plane across the cut.
    rows[2][3] =
        u"a"_s.repeated(kMaxCellCharacters - kCutCellMark.size() - 1) + u"𠮷"_s.repeated(10);
    WorkbookNotes notes;
    ASSERT_TRUE(writeScheduleWorkbook(rows, request(u"long.xlsx"_s, 0, 0), &notes).ok());
    // Both over-long cells are counted, one per cell.
    EXPECT_EQ(notes.cutCells, 2);
    const QJsonObject sheet = readWorkbook(path(u"long.xlsx"_s));
    ASSERT_FALSE(sheet.contains(u"error"_s)) << sheet[u"error"_s].toString().toStdString();
    const QString cut = cell(sheet, 5, 4)[u"v"_s].toString();
    // QString size counts UTF-16 units, so the cut text plus mark fills the limit exactly.
    EXPECT_EQ(cut.size(), kMaxCellCharacters);
    EXPECT_EQ(cut, longText.left(kMaxCellCharacters - kCutCellMark.size()) + kCutCellMark);
    const QString cutName = cell(sheet, 7, 5)[u"v"_s].toString();
    EXPECT_EQ(cutName,
              u"a"_s.repeated(kMaxCellCharacters - kCutCellMark.size() - 1) + kCutCellMark);
    EXPECT_EQ(valuesOfRow(sheet, 6).value(2), u"点検2"_s);
    // The notes text names the mark and the count of cut cells, and no text is produced when
    // nothing was cut.
    EXPECT_TRUE(workbookNotesText(notes).contains(kCutCellMark));
    EXPECT_TRUE(workbookNotesText(notes).contains(u"2か所"_s));
    EXPECT_TRUE(workbookNotesText(WorkbookNotes{}).isEmpty());
}

// A list longer than a sheet is refused before anything is written.
TEST_F(Writers, AListLongerThanASheetIsRefused) {
    // The rows are empty lists. Only their number, one past the limit, matters here.
    const QVector<QStringList> rows(kMaxWorkbookRows + 1);
    const QString target = path(u"huge.xlsx"_s);
    const Status status = writeScheduleWorkbook(rows, request(u"huge.xlsx"_s, 0, 0));
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.failure().detail, workbookRowsRefusal(rows.size()));
    // The refusal shows the row count with thousands separators.
    EXPECT_TRUE(workbookRowsRefusal(rows.size()).contains(u"1,048,572件"_s));
    // A list of exactly kMaxWorkbookRows is accepted, so the limit is inclusive.
    EXPECT_TRUE(workbookRowsRefusal(kMaxWorkbookRows).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(target));
    // Nothing is left in the folder either, not even a temporary file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList());
}

TEST_F(Writers, CsvFilesInCodePage932WithCrLfAndTheirFieldOrders) {
    QVector<QStringList> follow = followUpRows(2);
    follow[0][21] = u"山田～ｶﾅ①"_s; // wave dash as a Linux input method types it: U+FF5E
    follow[0][8].clear();           // an empty part 2 keeps its commas
    // Unlike the workbook, the follow-up CSV keeps grid order 1 to 26 with postal code after
    // address, and drops the hidden 27th cell.
    ASSERT_TRUE(writeFollowUpCsv(follow, path(u"f.csv"_s)).ok());
    ASSERT_TRUE(writeScheduleCsv(scheduleRows(2), path(u"s.csv"_s)).ok());

    bool ok = false;
    // The file is decoded by a converter outside the writer, and ok turns false if the bytes are
    // not valid code page 932.
    const QString followText = iconvFromCp932(path(u"f.csv"_s), &ok);
    ASSERT_TRUE(ok);
    ASSERT_TRUE(followText.endsWith(u"\r\n"_s));
    // Every line, the last included, ends in CRLF. Chopping the final pair makes the split yield
    // exactly the two records.
    const QStringList followLines = followText.chopped(2).split(u"\r\n"_s);
    ASSERT_EQ(followLines.size(), 2);
    for (int r = 0; r < 2; ++r) {
        // 25 commas mean 26 fields, and the emptied part-2 field still counts as one.
        EXPECT_EQ(followLines[r].count(u','), 25);
        EXPECT_EQ(followLines[r], follow[r].mid(0, 26).join(u','));
    }

    const QString scheduleText = iconvFromCp932(path(u"s.csv"_s), &ok);
    ASSERT_TRUE(ok);
    // The schedule CSV uses the workbook's eight-field order, without the code.
    EXPECT_EQ(scheduleText, u"2024/06/01,佐藤1,点検1,山田1,100-0001,東京都1,03-1,090-1\r\n"
                            u"2024/06/02,佐藤2,点検2,山田2,100-0002,東京都2,03-2,090-2\r\n"_s);
    // No header and no byte-order mark: the first bytes are the first date.
    QFile raw(path(u"s.csv"_s));
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    EXPECT_TRUE(raw.readAll().startsWith("2024/06/01,"));
}

TEST_F(Writers, CsvWithACharacterCodePage932LacksIsUtf8WithAMark) {
    QVector<QStringList> rows = scheduleRows(1);
    // Both the surrogate-pair kanji and the emoji lie outside code page 932.
    rows[0][3] = u"𠮷野家😀"_s;
    ASSERT_TRUE(writeScheduleCsv(rows, path(u"u.csv"_s)).ok());
    QFile file(path(u"u.csv"_s));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // A single unencodable character switches the whole file to UTF-8 with the EF BB BF mark, not
    // just its field.
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(QString::fromUtf8(bytes.mid(3)),
              u"2024/06/01,佐藤1,点検1,𠮷野家😀,100-0001,東京都1,03-1,090-1\r\n"_s);
    // No character was replaced by '?' on the way.
    EXPECT_FALSE(bytes.contains('?'));
}

// Each label holds a postal code, a long address and a name. The rendered labels checked later
// show a 〒 before the code and 様 after the name.
QVector<MailingLabel> labels(int count) {
    QVector<MailingLabel> out;
    for (int k = 1; k <= count; ++k)
        out.append({u"100-000%1"_s.arg(k),
                    u"東京都千代田区丸の内一丁目%1番地の長い住所です"_s.arg(k),
                    u"山田%1"_s.arg(k)});
    return out;
}

TEST_F(Writers, LabelDocumentThreeAcrossWithItsPageAndBorders) {
    struct Case {
        int count;
        bool borders;
        QString line;
    };
    // With borders every table line is dotted. Without them each side reads "nil".
    const Case cases[] = {{7, true, u"dotted"_s}, {3, false, u"nil"_s}};
    for (const Case& c : cases) {
        OutputRequest r = request(u"labels%1.docx"_s.arg(c.count), 0, 0);
        r.PrintBorders = c.borders ? 1 : 0;
        const QVector<MailingLabel> written = labels(c.count);
        ASSERT_TRUE(writeLabelDocument(written, r).ok());
        const QJsonObject doc = readDocument(r.Path);
        ASSERT_FALSE(doc.contains(u"error"_s)) << doc[u"error"_s].toString().toStdString();

        // The same margins are expected whatever the label count.
        EXPECT_EQ(doc[u"margins"_s].toArray(), (QJsonArray{32, 32, 26, 26}));
        EXPECT_TRUE(doc[u"proofingHidden"_s].toBool());
        EXPECT_EQ(strings(doc[u"headerFonts"_s].toArray()), QStringList{u"ＭＳ ゴシック/21"_s});
        const QJsonArray tables = doc[u"tables"_s].toArray();
        ASSERT_EQ(tables.size(), 1);
        const QJsonObject table = tables[0].toObject();
        // Three equal columns lay the labels three across.
        EXPECT_EQ(table[u"grid"_s].toArray(), (QJsonArray{185, 185, 185}));
        const QJsonObject lines = table[u"borders"_s].toObject();
        for (const QString& side :
             {u"top"_s, u"left"_s, u"bottom"_s, u"right"_s, u"insideH"_s, u"insideV"_s})
            EXPECT_EQ(lines[side].toString(), c.line) << side.toStdString();

        const QJsonArray rows = table[u"rows"_s].toArray();
        // The row count rounds up: 7 labels need 3 rows, and 3 labels need 1.
        ASSERT_EQ(rows.size(), (c.count + 2) / 3);
        // Every cell of the table is visited, so 9 cells for 7 labels. Label k sits in row k / 3,
        // column k % 3: index 4 is row 1, column 1.
        for (int k = 0; k < rows.size() * 3; ++k) {
            const QJsonObject labelCell = rows[k / 3].toArray()[k % 3].toObject();
            const QStringList paragraphs = strings(labelCell[u"paragraphs"_s].toArray());
            if (k < c.count) {
                EXPECT_EQ(paragraphs, labelLines(written[k])) << k;
                EXPECT_EQ(strings(labelCell[u"fonts"_s].toArray()),
                          QStringList{u"ＭＳ ゴシック"_s});
                EXPECT_EQ(labelCell[u"sizes"_s].toArray(), QJsonArray{10.0});
            } else {
                // Cells past the last label hold one empty paragraph.
                EXPECT_EQ(paragraphs, QStringList{QString()}) << k;
            }
        }
    }
}

TEST_F(Writers, LedgerDocumentWithHeaderFooterAndGreyLabels) {
    LedgerDocument content;
    // Each row pairs a label with content, and CRLF inside either separates its paragraphs.
    content.rows = {{u"基本情報"_s, u"ﾔﾏﾀﾞ\r\n山田太郎　(C001) \r\n〒100-0001\r\n東京都"_s},
                    {u"予定情報"_s, u""_s},
                    {u"対応内容"_s, u""_s},
                    {u"2024/05/01\r\n点検\r\n（担当者）\r\n佐藤"_s,
                     u"（作業名）　　点検　（S01）\r\n（内容）\r\n交換\r\n"_s}};
    const QString file = path(u"ledger.docx"_s);
    ASSERT_TRUE(writeLedgerDocument(content, file).ok());
    const QJsonObject doc = readDocument(file);
    ASSERT_FALSE(doc.contains(u"error"_s)) << doc[u"error"_s].toString().toStdString();

    // The 74-point top and bottom margins are the 1480 twips used in the comment below (74 × 20).
    EXPECT_EQ(doc[u"margins"_s].toArray(), (QJsonArray{74, 74, 51, 51}));
    EXPECT_EQ(strings(doc[u"headerTexts"_s].toArray()), (QStringList{u"顧客台帳"_s, u""_s}));
    EXPECT_TRUE(strings(doc[u"headerAlignments"_s].toArray()).value(0).startsWith(u"RIGHT"_s));
    EXPECT_TRUE(doc[u"headerRule"_s].toArray()[0].toBool());
    EXPECT_TRUE(doc[u"footerPage"_s].toBool());
    EXPECT_TRUE(strings(doc[u"footerCentred"_s].toArray()).value(0).startsWith(u"CENTER"_s));
    // 48 lines on the A4 page between the margins: (16838 - 2 * 1480) / 48 twips.
    const QJsonObject grid = doc[u"docGrid"_s].toObject();
    EXPECT_EQ(grid[u"type"_s].toString(), u"linesAndChars"_s);
    // Worked through: 16838 - 2960 = 13878, and 13878 / 48 = 289.1, written as 289.
    EXPECT_EQ(grid[u"linePitch"_s].toString(), u"289"_s);

    const QJsonObject table = doc[u"tables"_s].toArray()[0].toObject();
    // The label column is a quarter as wide as the content column.
    EXPECT_EQ(table[u"grid"_s].toArray(), (QJsonArray{100, 400}));
    const QJsonObject lines = table[u"borders"_s].toObject();
    for (const QString& side : {u"top"_s, u"left"_s, u"bottom"_s, u"right"_s})
        EXPECT_EQ(lines[side].toString(), u"single"_s) << side.toStdString();
    EXPECT_EQ(lines[u"insideH"_s].toString(), u"dotted"_s);
    EXPECT_EQ(lines[u"insideV"_s].toString(), u"dotted"_s);

    const QJsonArray rows = table[u"rows"_s].toArray();
    ASSERT_EQ(rows.size(), content.rows.size());
    for (int r = 0; r < rows.size(); ++r) {
        const QJsonObject label = rows[r].toArray()[0].toObject();
        const QJsonObject text = rows[r].toArray()[1].toObject();
        // Splitting on CRLF gives one empty paragraph for empty content. The trailing CRLF of the
        // last row's content adds a final empty paragraph.
        EXPECT_EQ(strings(label[u"paragraphs"_s].toArray()),
                  content.rows[r].label.split(u"\r\n"_s));
        EXPECT_EQ(strings(text[u"paragraphs"_s].toArray()),
                  content.rows[r].content.split(u"\r\n"_s));
        // The label cells and their runs are shaded grey, while the content cells stay unshaded.
        EXPECT_EQ(label[u"fill"_s].toString(), u"E6E6E6"_s);
        EXPECT_EQ(strings(label[u"runFills"_s].toArray()), QStringList{u"E6E6E6"_s});
        EXPECT_EQ(text[u"fill"_s].toString(), QString());
    }
    const QJsonObject memoCell = rows[3].toArray()[1].toObject();
    EXPECT_EQ(strings(memoCell[u"fonts"_s].toArray()), QStringList{u"ＭＳ ゴシック"_s});
    EXPECT_EQ(memoCell[u"sizes"_s].toArray(), QJsonArray{10.0});
}

// Word lays out as many characters on a line as fit its character pitch, which the grid
// gives as the difference from the size of the document's font (10 points here).
TEST_F(Writers, TheLedgerGridHoldsFiftyCharactersOfItsTenPointFont) {
    LedgerDocument content;
    content.rows = {{u"基本情報"_s, u"山田"_s}};
    const QString file = path(u"grid.docx"_s);
    ASSERT_TRUE(writeLedgerDocument(content, file).ok());
    const QJsonObject grid = readDocument(file)[u"docGrid"_s].toObject();
    bool ok = false;
    const double charSpace = grid[u"charSpace"_s].toString().toDouble(&ok);
    ASSERT_TRUE(ok) << grid[u"charSpace"_s].toString().toStdString();
    // The text width in points is (11906 - 2040) / 20 = 493.3. Fitting 50 characters needs a pitch
    // in (9.67, 9.87], a charSpace of roughly -1341 to -549. The 1e-3 guards an exact 50 against
    // rounding.
    const double textWidth = (11906 - 2 * 51 * 20) / 20.0;
    const double pitch = 10 + charSpace / 4096;
    EXPECT_EQ(int(textWidth / pitch + 1e-3), 50) << pitch;
}

namespace {

// A ledger of `entries` history entries, each with both memos, a next visit and two parts.
LedgerDocument ledgerWithEntries(int entries) {
    LedgerDocument content;
    content.rows = {{u"基本情報"_s, u"ﾔﾏﾀﾞ ﾀﾛｳ\r\n山田太郎　(C001) \r\n〒100-0001\r\n"
                                    u"東京都千代田区千代田1-1\r\n03-1234-5678\r\n090-1234-5678"_s},
                    {u"予定情報"_s, u"（次回予定日）　2025/05/01　（内容）　定期点検"_s},
                    {u"対応内容"_s, QString()}};
    // k % 28 + 1 keeps the day valid, so entry 28 is dated 2024/05/01.
    for (int k = 1; k <= entries; ++k)
        content.rows.append(
            {u"2024/05/%1\r\n点検\r\n（担当者）\r\n佐藤"_s.arg(k % 28 + 1, 2, 10, QChar(u'0')),
             u"（作業名）　　定期点検　（S01）\r\n（内容）\r\nフィルター清掃、動作確認。\r\n"
             u"異常なし。\r\n\r\n（次回予定日）2025/05/01　(内容）定期点検\r\n"
             u"（次回予定内容）\r\nフィルター交換の予定。\r\n\r\n"
             u"（部品番号）　P-100　フィルター\r\n（型番・製造番号）AB-100-2024\r\n"
             u"（部品番号）　P-200　パッキン\r\n（型番・製造番号）CD-200"_s});
    return content;
}

// pdfinfo's "Pages:" line is parsed. -1 comes back when it is absent, for instance when the
// program or the PDF is missing, which fails any page check.
int pdfPages(const QString& pdf) {
    const ProcessResult info = runProgram(u"pdfinfo"_s, {pdf});
    const QRegularExpression pages(u"^Pages:\\s+(\\d+)"_s, QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = pages.match(QString::fromUtf8(info.out));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

} // namespace

// With the fonts the installation brings and the font substitution it sets up, a line of
// the ledger takes one line of its grid: 48 lines a page.
TEST_F(Writers, TheLedgerKeepsToItsLineGridInLibreOffice) {
    // The configuration is found relative to this source file's compiled path, so the source tree
    // must stay where it was built.
    const QString fontsConf = QFileInfo(QStringLiteral(__FILE__))
                                  .dir()
                                  .filePath(u"../../src/office/fonts/65-kivora-fonts.conf"_s);
    ASSERT_TRUE(QFileInfo::exists(fontsConf)) << fontsConf.toStdString();
    // Only this file on top of the system's configuration, whatever is installed.
    const QString conf = path(u"fonts.conf"_s);
    {
        QFile file(conf);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                   "<fontconfig>\n<include>/etc/fonts/fonts.conf</include>\n<include>" +
                   QFile::encodeName(QFileInfo(fontsConf).canonicalFilePath()) +
                   "</include>\n</fontconfig>\n");
    }
    // The earlier value is restored after conversion, and a null value means the variable was
    // unset.
    const QByteArray savedConf = qgetenv("FONTCONFIG_FILE");
    qputenv("FONTCONFIG_FILE", QFile::encodeName(conf));
    ASSERT_TRUE(writeLedgerDocument(ledgerWithEntries(2), path(u"two.docx"_s)).ok());
    ASSERT_TRUE(writeLedgerDocument(ledgerWithEntries(42), path(u"many.docx"_s)).ok());
    // The PDFs are written into the test folder, named after each document, which pdfPages reads
    // as two.pdf and many.pdf.
    const QStringList texts = pdfTexts({path(u"two.docx"_s), path(u"many.docx"_s)}, dir.path());
    if (savedConf.isNull())
        qunsetenv("FONTCONFIG_FILE");
    else
        qputenv("FONTCONFIG_FILE", savedConf);
    ASSERT_EQ(texts.size(), 2);
    // The written line holds a full-width space and a trailing space that the expected text omits.
    EXPECT_TRUE(texts[0].contains(u"山田太郎(C001)"_s)) << texts[0].toStdString();
    EXPECT_EQ(pdfPages(path(u"two.pdf"_s)), 1);
    // 554 lines (42 entries of 13 lines and the customer's 8): 12 pages of 48 lines, where
    // a line taking two grid lines would need twice as many.
    const int many = pdfPages(path(u"many.pdf"_s));
    // 554 / 48 = 11.5, so 12 pages. The range allows a page either way, while lines doubled on the
    // grid would need about 24.
    EXPECT_GE(many, 11);
    EXPECT_LE(many, 13);
}

TEST_F(Writers, LibreOfficeOpensEveryKindOfOutput) {
    ASSERT_TRUE(writeFollowUpWorkbook(followUpRows(2), request(u"lo-sheet.xlsx"_s, 1, 1), u"作業"_s,
                                      u"部品"_s)
                    .ok());
    OutputRequest labelRequest = request(u"lo-labels.docx"_s, 0, 0);
    labelRequest.PrintBorders = 1;
    ASSERT_TRUE(writeLabelDocument(labels(4), labelRequest).ok());
    LedgerDocument ledger;
    ledger.rows = {{u"基本情報"_s, u"山田太郎　(C001) "_s}, {u"予定情報"_s, u""_s}};
    ASSERT_TRUE(writeLedgerDocument(ledger, path(u"lo-ledger.docx"_s)).ok());

    // The texts come back in the order the files are given.
    const QStringList texts =
        pdfTexts({path(u"lo-sheet.xlsx"_s), path(u"lo-labels.docx"_s), path(u"lo-ledger.docx"_s)},
                 dir.path());
    ASSERT_EQ(texts.size(), 3);
    // The sheet title is written as 顧客フォローアップ 一覧 with a space, which the compared text omits.
    EXPECT_TRUE(texts[0].contains(u"■顧客フォローアップ一覧■"_s)) << texts[0].toStdString();
    EXPECT_TRUE(texts[0].contains(u"r2c1"_s)) << texts[0].toStdString();
    EXPECT_TRUE(texts[1].contains(u"山田4様"_s)) << texts[1].toStdString();
    // 〒100-0003 belongs to the third of the four labels, in the table's second column.
    EXPECT_TRUE(texts[1].contains(u"〒100-0003"_s)) << texts[1].toStdString();
    EXPECT_TRUE(texts[2].contains(u"顧客台帳"_s)) << texts[2].toStdString();
    EXPECT_TRUE(texts[2].contains(u"山田太郎(C001)"_s)) << texts[2].toStdString();
}

// A device that takes `budget` bytes and then refuses.
class FailingDevice final : public QIODevice {
public:
    // The device opens itself write-only, so a writer can write to it at once.
    explicit FailingDevice(qint64 budget) : budget_(budget) { open(QIODevice::WriteOnly); }

protected:
    // The device is write-only, so reading always fails.
    qint64 readData(char*, qint64) override { return -1; }
    // A partial write is accepted until the budget is spent, and only the next call fails. With
    // 100 bytes left, a write of 150 takes 100, and the following write returns -1 with the error
    // string set.
    qint64 writeData(const char*, qint64 length) override {
        if (budget_ <= 0) {
            setErrorString(u"デバイスに空きがありません"_s);
            return -1;
        }
        const qint64 taken = qMin(length, budget_);
        budget_ -= taken;
        return taken;
    }

private:
    qint64 budget_;
};

TEST_F(Writers, AWriteThatFailsHalfWayIsReported) {
    // Two hundred rows make the follow-up workbook far larger than the device's 100 bytes.
    const QVector<QStringList> rows = followUpRows(200);
    // These overloads write to the given device, so the request's path is not where the bytes go.
    OutputRequest r = request(u"unused"_s, 1, 1);
    LedgerDocument ledger;
    ledger.rows = {{u"基本情報"_s, u"山田"_s}};
    const std::vector<std::pair<const char*, std::function<Status(QIODevice&)>>> writers = {
        {"follow-up workbook",
         [&](QIODevice& d) { return writeFollowUpWorkbook(rows, r, u"作業"_s, u"部品"_s, d); }},
        {"schedule workbook",
         [&](QIODevice& d) { return writeScheduleWorkbook(scheduleRows(50), r, d); }},
        {"labels", [&](QIODevice& d) { return writeLabelDocument(labels(30), true, d); }},
        {"ledger", [&](QIODevice& d) { return writeLedgerDocument(ledger, d); }},
    };
    for (const auto& [name, write] : writers) {
        FailingDevice device(100);
        const Status status = write(device);
        ASSERT_FALSE(status.ok()) << name;
        EXPECT_EQ(status.cause(), Cause::WriteFailed) << name;
        // The device's own error text must reach the failure detail.
        EXPECT_TRUE(status.failure().detail.contains(u"デバイスに空きがありません"_s)) << name;
    }
}

TEST_F(Writers, AFailedWriteLeavesTheEarlierFileAndNoPartOfTheNewOne) {
    const QString target = path(u"list.xlsx"_s);
    {
        QFile earlier(target);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier");
    }
    // The callback writes 5000 bytes before failing, and none of them may reach the target.
    const Status failed = office::writeAtomically(target, [](QIODevice& device) -> Status {
        device.write(QByteArray(5000, 'x'));
        return fail(Cause::WriteFailed, {}, u"interrupted"_s);
    });
    ASSERT_FALSE(failed.ok());
    // The failure names the target, not any temporary file.
    EXPECT_EQ(failed.failure().path, target);
    QFile kept(target);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("earlier"));
    // Only the earlier file remains, so whatever writeAtomically produced while writing was
    // removed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{u"list.xlsx"_s});

    // A successful write replaces it.
    ASSERT_TRUE(writeScheduleCsv(scheduleRows(1), target).ok());
    // Closing and reopening the file reads the replaced content from its start.
    kept.close();
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_TRUE(kept.readAll().startsWith("2024/06/01,"));
}

// Only a file that was there can be said to be kept; a full temporary folder is named as
// the place that failed, not the user's folder.
TEST_F(Writers, AFailureTellsWhetherAnEarlierFileIsKeptAndWhichFolderFailed) {
    const QString kept = u"元のファイルはそのまま残っています"_s;
    // This callback fails without writing anything.
    const auto failing = [](QIODevice&) -> Status { return fail(Cause::WriteFailed, {}, u"x"_s); };
    const Status fresh = office::writeAtomically(path(u"new.csv"_s), failing);
    ASSERT_FALSE(fresh.ok());
    // No file existed at new.csv, so the message must not claim one was kept.
    EXPECT_FALSE(failureMessage(fresh.failure()).contains(kept));
    ASSERT_TRUE(writeScheduleCsv(scheduleRows(1), path(u"old.csv"_s)).ok());
    const Status over = office::writeAtomically(path(u"old.csv"_s), failing);
    ASSERT_FALSE(over.ok());
    // old.csv existed before the failed write, so the message says it is still there.
    EXPECT_TRUE(failureMessage(over.failure()).contains(kept));

    // A temporary folder where nothing can be made: a file stands at its name.
    const QString missingTemp = path(u"no-temp"_s);
    {
        QFile blocker(missingTemp);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    const QByteArray savedTemp = qgetenv("TMPDIR");
    // The fixture's folder already exists, so only files made after this point are affected by the
    // changed TMPDIR.
    qputenv("TMPDIR", QFile::encodeName(missingTemp));
    const Status workbook = writeScheduleWorkbook(scheduleRows(2), request(u"s.xlsx"_s, 0, 0));
    if (savedTemp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", savedTemp);
    ASSERT_FALSE(workbook.ok());
    // The failure names the TMPDIR value, so the workbook writer works in the temporary folder
    // before reaching the target.
    EXPECT_EQ(workbook.failure().path, missingTemp);
    EXPECT_FALSE(failureMessage(workbook.failure()).contains(kept));
    // Nothing reaches the target either.
    EXPECT_FALSE(QFileInfo::exists(path(u"s.xlsx"_s)));
}

TEST_F(Writers, AMissingFolderIsReportedForEveryOutput) {
    const QString folder = path(u"gone"_s);
    // x lies in a folder that does not exist.
    OutputRequest r = request(u"gone/x"_s, 0, 0);
    const std::vector<std::pair<const char*, std::function<Status()>>> writers = {
        {"follow-up csv", [&] { return writeFollowUpCsv(followUpRows(1), r.Path); }},
        {"schedule csv", [&] { return writeScheduleCsv(scheduleRows(1), r.Path); }},
        {"follow-up workbook",
         [&] { return writeFollowUpWorkbook(followUpRows(1), r, u"作業"_s, u"部品"_s); }},
        {"schedule workbook", [&] { return writeScheduleWorkbook(scheduleRows(1), r); }},
        {"labels", [&] { return writeLabelDocument(labels(1), r); }},
        {"ledger", [&] { return writeLedgerDocument(LedgerDocument{}, r.Path); }},
    };
    for (const auto& [name, write] : writers) {
        const Status status = write();
        ASSERT_FALSE(status.ok()) << name;
        EXPECT_EQ(status.cause(), Cause::WriteFailed) << name;
        // Each writer reports the full target path, not just the missing folder.
        EXPECT_EQ(status.failure().path, r.Path) << name;
        // No writer creates the missing folder on its way to failing.
        EXPECT_FALSE(QFileInfo::exists(folder)) << name;
    }
}

} // namespace
