// The customer list and the history editor read their files through short cuts (field
// views instead of field lists, no line strings for the history, keys written digit by
// digit); these tests hold each against the plain way of computing the same result.
#include "SampleData.h"
#include "TestEnv.h"

#include "store/files/TableFile.h"
#include "store/records/Customers.h"
#include "store/records/History.h"
#include "store/records/Records.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

using namespace kivora;
using namespace kivora::testing;
using namespace Qt::StringLiterals;

namespace {

// Lines that split in every awkward way: none, few and extra fields, empty fields at
// either end, flags that are and are not "0" / "1", text outside ASCII.
QStringList awkwardLines() {
    return {
        QString(),
        u""_s,
        u","_s,
        u"a"_s,
        u"a,b"_s,
        u",,,,,,,,,,,,,,,,,,,,,,"_s,
        u"20240101_090000,2024/01/01,点検,名,S01,Z1,K1,Z2,,,,,,,,1,2024/07/01,題,佐藤"_s,
        u"20240101_090000,2024/01/01,点検,名,S01,Z1,K1,Z2,,,,,,,,0,2024/07/01,,佐藤,"_s,
        u"k,d,s,n,no,,,,,,,,,,, 1,2024/07/01,t,m,extra,more"_s,
        u"k,d,s,n,no,,,,,,,,,,,10,,,"_s,
        u"k,d,s,n,no,,,,,,,,,,,１"_s,
        u"k,d,s,n,no,,,,,,,,,,,"_s,
        u"1,山田　太郎,ヤマダ,123-4567,東京都港区1-2-3,03-1111-2222,,20240101"_s,
        u"1,山田,ヤマダ,123-4567,東京都,,,20240101,extra"_s,
    };
}

// QString's == treats a null string and an empty one as equal, so the second check is what catches
// a reader that returns null where splitting returns empty, or the reverse; field is 1-based only
// for the failure message.
void expectSameText(const QString& actual, const QString& expected, int field) {
    EXPECT_EQ(actual, expected) << "field " << field;
    EXPECT_EQ(actual.isNull(), expected.isNull()) << "field " << field;
}

// Declared ahead because expectEntryFields uses it before its body further down.
QStringList fieldsOf(const UserLogRow& e);

// Compares all 19 history fields by position, so f must hold at least 19 entries; the split
// results passed in are asked for 19 fields.
void expectEntryFields(const UserLogRow& e, const QStringList& f) {
    const QStringList actual = fieldsOf(e);
    for (int i = 0; i < 19; ++i)
        expectSameText(actual[i], f[i], i + 1);
}

// A history read the plain way: every line of the file, blank ones left out.
QVector<UserLogRow> entriesByLines(const QString& path) {
    // A line counts as blank when trimming leaves nothing, so lines of only spaces are dropped
    // too; every other line becomes one entry, however few fields it has.
    QVector<UserLogRow> entries;
    for (const QString& line : linesOf(path))
        if (!line.trimmed().isEmpty())
            entries.append(UserLogRow::fromLine(line));
    return entries;
}

// The 19 history fields in line order, so index i is field i + 1: the five part pairs (ZNo,
// Kataban) fill fields 6 to 15, and NextFlag is field 16.
QStringList fieldsOf(const UserLogRow& e) {
    return {e.LogKey,
            e.LogDate,
            e.Syubetsu,
            e.SName,
            e.SNo,
            e.parts[0].ZNo,
            e.parts[0].Kataban,
            e.parts[1].ZNo,
            e.parts[1].Kataban,
            e.parts[2].ZNo,
            e.parts[2].Kataban,
            e.parts[3].ZNo,
            e.parts[3].Kataban,
            e.parts[4].ZNo,
            e.parts[4].Kataban,
            e.NextFlag,
            e.NextDate,
            e.NextTitle,
            e.Man};
}

// The size is asserted first so the loop can index both vectors; SCOPED_TRACE adds the entry index
// to any field failure.
void expectSameEntries(const QVector<UserLogRow>& actual, const QVector<UserLogRow>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (qsizetype i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE(i);
        expectEntryFields(actual[i], fieldsOf(expected[i]));
    }
}

} // namespace

// Each reader must give exactly what splitFields gives for the same line, null-versus-empty
// included: 19 fields for a history entry and 8 for a customer.
TEST(RecordReaders, SplitLikeSplitFields) {
    for (const QString& line : awkwardLines()) {
        SCOPED_TRACE(line.toStdString());
        const QStringList f = splitFields(line, 19);
        expectEntryFields(UserLogRow::fromLine(line), f);

        // The same awkward line is also read as a customer, whose 8 fields are compared in this
        // order.
        const UserRow customer = UserRow::fromLine(line);
        const QStringList c = splitFields(line, 8);
        const QStringList actual{customer.UserCD, customer.UserName, customer.Kana,
                                 customer.Zip,    customer.Address,  customer.Tel1,
                                 customer.Tel2,   customer.LastDate};
        for (int i = 0; i < 8; ++i)
            expectSameText(actual[i], c[i], i + 1);
    }
}

// Writing a record back yields the split fields joined by commas, so toLine keeps only as many
// fields as splitFields returns for that count, whatever the line held.
TEST(RecordReaders, LinesAreTheFieldsJoinedByCommas) {
    for (const QString& line : awkwardLines()) {
        SCOPED_TRACE(line.toStdString());
        EXPECT_EQ(UserLogRow::fromLine(line).toLine(), splitFields(line, 19).join(u','));
        EXPECT_EQ(UserRow::fromLine(line).toLine(), splitFields(line, 8).join(u','));
    }
}

TEST(CustomerRowsOfLines, MatchTheFieldsWithMarkAndRecencyKey) {
    // Every shape of LastDate: eight ASCII digits (including all nines and all zeros),
    // too short, too long, full-width digits, a slash date, empty and missing.
    const QStringList lastDates{
        u"20240501"_s,  u"99999999"_s,         u"00000000"_s,   u"19000101"_s, u"2024050"_s,
        u"202405011"_s, u"２０２４０５０１"_s, u"2024/05/01"_s, u""_s,         u"2024050a"_s};
    QStringList lines;
    for (const QString& date : lastDates)
        lines.append(u"C1,名,カナ,123-4567,住所,t1,t2,"_s + date);
    lines.append(u"C2,短い行"_s);
    // The short line "C2,短い行" must still give a row, one per input line.
    const QVector<UserRow> rows = customerRowsOfLines(lines);
    ASSERT_EQ(rows.size(), lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i].toStdString());
        // The expected cells are built the plain way: a mark, the 8 split fields, then a recency
        // key.
        const QStringList f = splitFields(lines[i], 8);
        const QString& date = f[7];
        // Only exactly eight ASCII digits count as a date, so the full-width, slash, short, long
        // and letter forms all fall back to 19000101.
        const bool dated = date.size() == 8 && std::all_of(date.begin(), date.end(), [](QChar c) {
                               return c >= u'0' && c <= u'9';
                           });
        // Newer dates give smaller keys: 20240501 gives 99999999 - 20240501 = 79759498, an undated
        // row gives 80999898, and 99999999 gives 0, which rightJustified pads to "00000000".
        const qint64 key = 99999999 - (dated ? date.toLongLong() : 19000101);
        // 19000101 itself gets no mark even though it is eight digits, the same as an undated row;
        // 00000000 does get one.
        QStringList expected{dated && date != u"19000101" ? u"◎"_s : QString()};
        expected += f;
        expected.append(QString::number(key).rightJustified(8, u'0'));
        QStringList cells;
        // Every column from 0 up to CustomerCol::Count is compared, so the cells must match all
        // ten expected cells in order.
        for (int column = 0; column < CustomerCol::Count; ++column)
            cells.append(customerColumnText(rows[i], column));
        EXPECT_EQ(cells, expected);
    }
}

// Spot checks of fixed positions that do not go through fieldsOf, so a mistake in that helper's
// ordering cannot hide a misplaced field.
TEST(HistoryRecord, FieldsAreTheLineFieldsInOrder) {
    for (const QString& line : awkwardLines()) {
        SCOPED_TRACE(line.toStdString());
        const UserLogRow entry = UserLogRow::fromLine(line);
        const QStringList fields = splitFields(line, 19);
        EXPECT_EQ(entry.LogKey, fields[0]);
        EXPECT_EQ(entry.LogDate, fields[1]);
        EXPECT_EQ(entry.SNo, fields[4]);
        EXPECT_EQ(entry.parts[4].Kataban, fields[14]);
        EXPECT_EQ(entry.Man, fields[18]);
        EXPECT_EQ(entry.toLine(), fields.join(u','));
    }
}

TEST(ReadCustomerHistory, MatchesReadingTheLines) {
    // Every kind of line end, blank and white-space lines, no break after the last line,
    // and the encodings a history file can be in.
    const QByteArray lines =
        sjis(u"20240101_090000,2024/01/01,点検,名,S01,Z1,K1,,,,,,,,,1,2024/07/01,題,佐藤\r\n"
             "\r\n"
             "   \r\n"
             "k2,d2,s,n,no,,,,,,,,,,,0,,,\r"
             "k3,d3\n"
             "\n"
             "k4,d4,s,,,,,,,,,,,,,1,2024/07/01,t,m,extra"_s);
    // UTF-8 with a byte-order mark; the emoji is a character outside the Basic Multilingual Plane.
    const QByteArray utf8 =
        "\xEF\xBB\xBF" + QString::fromUtf8("k1,2024/01/01,点検,名,S01,,,,,,,,,,,1,"
                                           "2024/07/01,題 😀,佐藤\r\nk2,d2\r\n")
                             .toUtf8();
    const QString utf16Text = u"k1,d1,種別,,,,,,,,,,,,,0,,,\r\n"_s;
    // An FF FE mark followed by the raw UTF-16 code units of the text, two bytes each.
    const QByteArray utf16 =
        QByteArray("\xFF\xFE", 2) +
        QByteArray(reinterpret_cast<const char*>(utf16Text.utf16()), utf16Text.size() * 2);
    TestEnv env;
    const QList<std::pair<QString, QByteArray>> files{{u"User_A.Dat"_s, lines},
                                                      {u"User_B.Dat"_s, utf8},
                                                      {u"User_C.Dat"_s, utf16},
                                                      {u"User_D.Dat"_s, QByteArray()},
                                                      {u"User_E.Dat"_s, "\r\n\r\n"}};
    // An empty file and a file of bare line breaks must still report exists, and every file must
    // give the same entries as reading its lines one by one.
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name.toStdString());
        env.writeFile(name, bytes);
        const QString path = env.pathOf(name);
        const Result<TableRead<UserLogRow>> history = readCustomerHistory(path);
        ASSERT_TRUE(history.ok());
        EXPECT_TRUE(history->exists);
        expectSameEntries(history->records, entriesByLines(path));
    }
    // File A has seven lines but three are blank or spaces only, leaving 4 entries; the lone \r
    // after k2 is a line end of its own.
    EXPECT_EQ(readCustomerHistory(env.pathOf(u"User_A.Dat"_s))->records.size(), 4);
    EXPECT_EQ(readCustomerHistory(env.pathOf(u"User_C.Dat"_s))->records.size(), 1);

    // A missing file is not an error: the read succeeds with exists false and no records.
    const Result<TableRead<UserLogRow>> read = readCustomerHistory(env.pathOf(u"User_X.Dat"_s));
    ASSERT_TRUE(read.ok());
    const TableRead<UserLogRow>& missing = read.value();
    EXPECT_FALSE(missing.exists);
    EXPECT_TRUE(missing.records.isEmpty());
}

// Unlike the history, User.Tbl keeps its blank lines as records, so the records are compared one
// for one with linesOf, not with a filtered list.
TEST(ReadCustomerTable, MatchesTheRecordsOfTheLines) {
    // Every kind of line end, blank lines, no break after the last line, and the
    // encodings User.Tbl can be in.
    const QByteArray cp932 =
        sjis(u"1,山田　太郎,ヤマダ　タロウ,123-4567,東京都港区1-2-3,03-1,,20240101\r\n"
             "\r\n"
             "2,ｻﾄｳ,ｻﾄｳ\r"
             "3,佐藤,,   -    ,,,,\n"
             "\n"
             ",,,,,,,,extra\r\n"
             "4,末尾"_s);
    const QByteArray utf8 = "\xEF\xBB\xBF" + u"1,𠮷田,ヨシダ,,,,,20230505\r\n2,B\r\n"_s.toUtf8();
    TestEnv env;
    const QList<std::pair<QString, QByteArray>> files{{u"User_A.Tbl"_s, cp932},
                                                      {u"User_B.Tbl"_s, utf8},
                                                      {u"User_C.Tbl"_s, QByteArray()},
                                                      {u"User_D.Tbl"_s, "\r\n"},
                                                      {u"User_E.Tbl"_s, "\r\r\n"}};
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name.toStdString());
        env.writeFile(name, bytes);
        const QString path = env.pathOf(name);
        const Result<TableRead<UserRow>> table = readCustomerTable(path);
        ASSERT_TRUE(table.ok());
        EXPECT_TRUE(table->exists);
        const QStringList lines = linesOf(path);
        ASSERT_EQ(table->records.size(), lines.size());
        // Rows are compared through toLine, which writes out each field of the record.
        for (qsizetype i = 0; i < lines.size(); ++i)
            EXPECT_EQ(table->records[i].toLine(), UserRow::fromLine(lines[i]).toLine());
    }
    // File A has 7 lines, the two blank ones included, so 7 records.
    EXPECT_EQ(readCustomerTable(env.pathOf(u"User_A.Tbl"_s))->records.size(), 7);
    EXPECT_EQ(readCustomerTable(env.pathOf(u"User_B.Tbl"_s))->encoding, TextEncoding::Utf8Bom);
    const Result<TableRead<UserRow>> missing = readCustomerTable(env.pathOf(u"User_X.Tbl"_s));
    ASSERT_TRUE(missing.ok());
    EXPECT_FALSE(missing->exists);
    EXPECT_TRUE(missing->records.isEmpty());
}

// Each customer code in the generated User.Tbl names a history file, and the entries read from
// those files must add up to all 600 generated entries.
TEST(ReadCustomerHistory, MatchesReadingTheLinesOnGeneratedData) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    sample::SampleDataOptions options;
    options.customers = 40;
    options.entries = 600;
    ASSERT_TRUE(sample::writeSampleData(dir.path(), options).ok());
    const QString data = dir.path() + u"/Data/"_s;
    int compared = 0;
    for (const QString& line : linesOf(data + u"User.Tbl"_s)) {
        const QString path = data + userLogFileName(UserRow::fromLine(line).UserCD);
        const Result<TableRead<UserLogRow>> history = readCustomerHistory(path);
        ASSERT_TRUE(history.ok());
        expectSameEntries(history->records, entriesByLines(path));
        compared += int(history->records.size());
    }
    EXPECT_EQ(compared, 600);
}
