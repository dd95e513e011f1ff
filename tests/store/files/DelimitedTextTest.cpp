// The reader of comma- and tab-separated files from spreadsheets and address books.
#include "Succeeded.h"
#include "TestEnv.h"

#include "store/files/DelimitedText.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace kivora;
using namespace kivora::testing;
using namespace Qt::StringLiterals;

namespace {

// Three bytes that open a UTF-8 file with a mark; prepended in the UTF-8 case so the reader must
// report Utf8Bom rather than Utf8NoBom.
const QByteArray kUtf8Mark("\xEF\xBB\xBF");

QByteArray utf8(const QString& text) {
    return text.toUtf8();
}

// Writes each UTF-16 code unit low byte first with no mark, so callers add the FF FE mark
// themselves; a tab becomes 09 00. The high byte is built as a one-byte QByteArray so that +
// appends bytes instead of adding two chars as numbers, and a zero high byte is kept.
QByteArray utf16le(const QString& text) {
    QByteArray bytes;
    for (const QChar c : text)
        bytes += char(c.unicode() & 0xFF) + QByteArray(1, char(c.unicode() >> 8));
    return bytes;
}

// One input file and everything the reader must report for it: the records as lists of fields, the
// physical line each record starts on, the separator it chose and the encoding it recognised.
struct HardCase {
    const char* name;
    QByteArray bytes;
    QVector<QStringList> rows;
    QVector<int> lines;
    QChar separator;
    TextEncoding encoding;
};

} // namespace

// Neither separator nor encoding is given to the parser, so every case also checks detection, and
// every case must succeed.
TEST(DelimitedText, HardCasesOfSpreadsheetExports) {
    const HardCase cases[] = {
        {"plain code page 932 with CR LF",
         sjis(u"101,山田太郎,ヤマダタロウ\r\n102,佐藤花子,サトウハナコ\r\n"_s),
         {{u"101"_s, u"山田太郎"_s, u"ヤマダタロウ"_s},
          {u"102"_s, u"佐藤花子"_s, u"サトウハナコ"_s}},
         {1, 2},
         u',',
         TextEncoding::Cp932},
        {"code page 932 half-width katakana only (looks like two-byte UTF-8)",
         sjis(u"ﾔﾏﾀﾞ,ｻﾄｳ\r\n"_s),
         {{u"ﾔﾏﾀﾞ"_s, u"ｻﾄｳ"_s}},
         {1},
         u',',
         TextEncoding::Cp932},
        {"UTF-8 with a mark, LF",
         kUtf8Mark + utf8(u"氏名,住所\n山田,東京都\n"_s),
         {{u"氏名"_s, u"住所"_s}, {u"山田"_s, u"東京都"_s}},
         {1, 2},
         u',',
         TextEncoding::Utf8Bom},
        {"UTF-8 without a mark, no line break at the end",
         utf8(u"氏名,住所\n山田,東京都"_s),
         {{u"氏名"_s, u"住所"_s}, {u"山田"_s, u"東京都"_s}},
         {1, 2},
         u',',
         TextEncoding::Utf8NoBom},
        {"quoted field with commas and doubled quotes",
         sjis(u"1,\"東京都千代田区1,2\",\"彼は\"\"大将\"\"\"\r\n"_s),
         {{u"1"_s, u"東京都千代田区1,2"_s, u"彼は\"大将\""_s}},
         {1},
         u',',
         TextEncoding::Cp932},
        {"line breaks inside quotes (CR LF and LF) keep the line count",
         sjis(u"1,\"丸の内1-1\r\nABCビル\",x\r\n2,\"a\nb\",y\r\n3,z,w\r\n"_s),
         {{u"1"_s, u"丸の内1-1\nABCビル"_s, u"x"_s},
          {u"2"_s, u"a\nb"_s, u"y"_s},
          {u"3"_s, u"z"_s, u"w"_s}},
         {1, 3, 5},
         u',',
         TextEncoding::Cp932},
        {"empty trailing columns and a short row",
         sjis(u"a,b,,\r\nc\r\n"_s),
         {{u"a"_s, u"b"_s, u""_s, u""_s}, {u"c"_s}},
         {1, 2},
         u',',
         TextEncoding::Cp932},
        {"blank lines are no record; a quoted empty field is one",
         sjis(u"a\r\n\r\n\"\"\r\n\r\n"_s),
         {{u"a"_s}, {u""_s}},
         {1, 3},
         u',',
         TextEncoding::Cp932},
        {"tab separated with commas inside fields",
         sjis(u"コード\t氏名\t金額\r\n1\t山田\t1,000\r\n"_s),
         {{u"コード"_s, u"氏名"_s, u"金額"_s}, {u"1"_s, u"山田"_s, u"1,000"_s}},
         {1, 2},
         u'\t',
         TextEncoding::Cp932},
        {"CR alone ends a record (old exports); text after a closing quote is kept",
         sjis(u"\"ab\"c,d\re,f"_s),
         {{u"abc"_s, u"d"_s}, {u"e"_s, u"f"_s}},
         {1, 2},
         u',',
         TextEncoding::Cp932},
        {"UTF-16 with a mark (spreadsheets' Unicode text)",
         QByteArray("\xFF\xFE", 2) + utf16le(u"名前\t電話\r\n山田\t03\r\n"_s),
         {{u"名前"_s, u"電話"_s}, {u"山田"_s, u"03"_s}},
         {1, 2},
         u'\t',
         TextEncoding::Utf16LeBom},
        {"NEC-selected characters of code page 932",
         sjis(u"①,㈱髙橋,﨑\r\n"_s),
         {{u"①"_s, u"㈱髙橋"_s, u"﨑"_s}},
         {1},
         u',',
         TextEncoding::Cp932},
        {"the end-of-file mark of old systems",
         sjis(u"a,b\r\n"_s) + QByteArray("\x1A"),
         {{u"a"_s, u"b"_s}},
         {1},
         u',',
         TextEncoding::Cp932},
    };
    for (const HardCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The bytes are passed in directly, so the path is only a name; the refusal test checks
        // that a failure carries it.
        const Result<DelimitedTable> table = parseDelimitedBytes(c.bytes, u"x.csv"_s);
        ASSERT_TRUE(succeeded(table));
        EXPECT_EQ(table->rows, c.rows);
        EXPECT_EQ(table->lineNumbers, c.lines);
        EXPECT_EQ(table->separator, c.separator);
        EXPECT_EQ(table->encoding, c.encoding);
        // The expected column count is the widest expected row, since short rows are not padded:
        // the empty-trailing-columns case has rows of 4 and 1 fields, giving 4.
        int widest = 0;
        for (const QStringList& row : c.rows)
            widest = std::max(widest, int(row.size()));
        EXPECT_EQ(table->columnCount, widest);
    }
}

// Each case names text its failure detail must contain: the file type a workbook was saved as, the
// word NUL, or the line of the first problem written as N行目.
TEST(DelimitedText, WhatIsNoTextIsRefusedWithItsReason) {
    struct Case {
        const char* name;
        QByteArray bytes;
        Cause cause;
        QString inDetail;
    } cases[] = {
        {"a workbook saved as .csv",
         QByteArray("PK\x03\x04\x14\x00\x06\x00", 8) + "[Content_Types]", Cause::NotText,
         u".xlsx"_s},
        {"an old workbook", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\x00\x00", 10),
         Cause::NotText, u".xls"_s},
        {"a binary with NUL bytes",
         QByteArray("\x7F"
                    "ELF\x02\x01\x01\x00\x00\x00"
                    "abc",
                    13),
         Cause::NotText, u"NUL"_s},
        {"UTF-16 without a mark", QByteArray("a\0,\0b\0\r\0\n\0c\0,\0d\0", 16), Cause::NotText,
         u"NUL"_s},
        {"bytes of neither encoding, on line 2", sjis(u"a,b\r\n"_s) + QByteArray("c,\x81\x7F\r\n"),
         Cause::UnknownEncoding, u"2行目"_s},
        {"a quote never closed", sjis(u"a,b\r\nc,\"d\r\ne,f\r\n"_s), Cause::MalformedText,
         u"2行目"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Result<DelimitedTable> table = parseDelimitedBytes(c.bytes, u"/tmp/x.csv"_s);
        // The parse must fail outright rather than return a partial table.
        ASSERT_FALSE(table.ok());
        EXPECT_EQ(table.cause(), c.cause);
        // Streaming the detail shows the actual message whenever the expected substring is
        // missing.
        EXPECT_TRUE(table.failure().detail.contains(c.inDetail))
            << table.failure().detail.toStdString();
        EXPECT_EQ(table.failure().path, u"/tmp/x.csv"_s);
        // The user is told in plain Japanese what the file is.
        EXPECT_FALSE(failureMessage(table.failure()).isEmpty());
    }
}

// A 100 MB file must be refused before any reading, a 20000-record file must report progress as it
// is read, and a callback that asks to stop must cancel the read.
TEST(DelimitedText, ALargeFileIsRefusedUnreadAndASmallerOneReportsProgress) {
    TestEnv env;
    const QString large = env.pathOf(u"large.csv"_s);
    {
        QFile file(large);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(100LL * 1024 * 1024)); // sparse: 100 MB without writing them
    }
    // Counts progress reports; it must stay zero, showing the size is checked before the first
    // byte is read.
    int calls = 0;
    const Result<DelimitedTable> refused = readDelimitedFile(large, [&](int) {
        ++calls;
        return true;
    });
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.cause(), Cause::TooLarge);
    // The file is 100 × 1024 × 1024 bytes, so the size in the detail is counted in units of 1024 ×
    // 1024 and shown with one decimal.
    EXPECT_TRUE(refused.failure().detail.contains(u"100.0 MB"_s))
        << refused.failure().detail.toStdString();
    EXPECT_EQ(calls, 0);

    QByteArray many;
    // 20000 records of a few dozen bytes each, enough for at least three progress reports.
    for (int i = 0; i < 20000; ++i)
        many += sjis(u"%1,山田%1,ヤマダ,東京都\r\n"_s.arg(i));
    env.writeFile(u"many.csv"_s, many);
    QVector<int> told;
    const Result<DelimitedTable> table = readDelimitedFile(env.pathOf(u"many.csv"_s), [&](int p) {
        told.append(p);
        return true;
    });
    ASSERT_TRUE(succeeded(table));
    EXPECT_EQ(table->rows.size(), 20000);
    EXPECT_EQ(table->rows.last().value(1), u"山田19999"_s);
    // Progress values must arrive in non-decreasing order and end at or below 100.
    ASSERT_GE(told.size(), 3);
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    EXPECT_LE(told.last(), 100);

    // Told to stop, the reading ends as cancelled.
    const Result<DelimitedTable> stopped =
        readDelimitedFile(env.pathOf(u"many.csv"_s), [](int p) { return p < 50; });
    // The callback returns false once progress reaches 50, so reading stops and the result is
    // Cancelled, not a table of the records read so far.
    ASSERT_FALSE(stopped.ok());
    EXPECT_EQ(stopped.cause(), Cause::Cancelled);
}

// Only separators outside quotes count. In the second case tabs outnumber the unquoted commas (one
// in 3,000; the one in "2,5" is ignored), so tab wins.
TEST(DelimitedText, SeparatorIsDetectedFromTheFirstRecordsOutsideQuotes) {
    EXPECT_EQ(detectSeparator(u"a,b,c\n1,2,3"_s), u',');
    EXPECT_EQ(detectSeparator(u"a\tb\tc\n1\t\"2,5\"\t3,000"_s), u'\t');
    EXPECT_EQ(detectSeparator(u"\"a\tb\",c"_s), u',') << "a tab inside quotes does not count";
    // With no separator at all, comma is the default.
    EXPECT_EQ(detectSeparator(u"only one column"_s), u',');
}
