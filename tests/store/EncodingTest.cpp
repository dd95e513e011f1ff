/*
 * Compares the program's code page 932 encoder and decoder with the system's iconv tool in both
 * directions, so these tests need iconv installed. Text the code page can hold is written as code
 * page 932, with input-method characters mapped onto its forms. Text it cannot hold switches the
 * whole output to UTF-8 with a byte-order mark. Decoding recognises UTF-16 and UTF-8 marks and
 * unmarked UTF-8 as well as code page 932, and the last test carries this through the table save
 * and read calls.
 */
#include "store/Encoding.h"
#include "TestEnv.h"
#include "store/TableFile.h"

#include <QProcess>
#include <gtest/gtest.h>

using namespace kivora;
using namespace kivora::testing;

namespace {

// Converts with the system's iconv, an implementation independent of the program's.
QByteArray iconv(const QByteArray& input, const char* from, const char* to) {
    // iconv reads stdin and writes stdout. A nonzero exit is reported with its error output, and
    // the output is returned anyway.
    QProcess process;
    process.start(QStringLiteral("iconv"), {QStringLiteral("-f"), QString::fromLatin1(from),
                                            QStringLiteral("-t"), QString::fromLatin1(to)});
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(10000);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
}

// Every sample holds only characters code page 932 can store, so each must encode without the
// UTF-8 fallback.
const char16_t* const kSamples[] = {
    u"山田太郎,ヤマダタロウ,123-4567,東京都千代田区丸の内１－１",
    u"～①②ⅰⅱ㈱№㍻∵≒髙﨑",     // NEC and IBM extensions of code page 932
    u"ｱｲｳｴｵ ﾊﾝｶｸ ＼ ￢ ∥ －", // half-width katakana, mapped punctuation
    u"ASCII only, with \\ and ~",
};

TEST(Encoding, WritesWhatIconvReadsAsTheSameText) {
    for (const char16_t* sample : kSamples) {
        const QString text = QString::fromUtf16(sample);
        TextEncoding used{};
        const QByteArray bytes = encodeFileText(text, TextEncoding::Cp932, &used);
        EXPECT_EQ(used, TextEncoding::Cp932) << text.toStdString();
        EXPECT_EQ(QString::fromUtf8(iconv(bytes, "CP932", "UTF-8")), text) << text.toStdString();
    }
}

TEST(Encoding, ReadsWhatIconvWritesAsTheSameText) {
    for (const char16_t* sample : kSamples) {
        const QString text = QString::fromUtf16(sample);
        const QByteArray bytes = iconv(text.toUtf8(), "UTF-8", "CP932");
        const DecodedText decoded = decodeFileBytes(bytes);
        EXPECT_EQ(decoded.encoding, TextEncoding::Cp932);
        EXPECT_EQ(decoded.text, text) << text.toStdString();
    }
}

// Each pair is a character an input method produces and the code page 932 form it is stored as.
// For example, U+301C wave dash is stored as U+FF5E fullwidth tilde.
TEST(Encoding, MapsInputMethodCharactersOntoTheCodePage) {
    struct Case {
        char16_t typed;
        char16_t stored;
    };
    const Case cases[] = {{u'\u301C', u'\uFF5E'}, {u'\u2016', u'\u2225'}, {u'\u2212', u'\uFF0D'},
                          {u'\u00A2', u'\uFFE0'}, {u'\u00A3', u'\uFFE1'}, {u'\u00AC', u'\uFFE2'},
                          {u'\u2014', u'\u2015'}};
    for (const Case& c : cases) {
        TextEncoding used{};
        const QByteArray bytes =
            encodeFileText(QString(QChar(c.typed)), TextEncoding::Cp932, &used);
        EXPECT_EQ(used, TextEncoding::Cp932);
        // A character without a mapping would appear as a '?' byte.
        EXPECT_FALSE(bytes.contains('?'));
        EXPECT_EQ(QString::fromUtf8(iconv(bytes, "CP932", "UTF-8")), QString(QChar(c.stored)));
    }
}

TEST(Encoding, KeepsCharactersTheCodePageCannotHoldByWritingUtf8WithMark) {
    const QString text = QStringLiteral("𠮷野家 😀 Ω");
    TextEncoding used{};
    const QByteArray bytes = encodeFileText(text, TextEncoding::Cp932, &used);
    EXPECT_EQ(used, TextEncoding::Utf8Bom);
    // These three bytes are the UTF-8 byte-order mark.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    const DecodedText back = decodeFileBytes(bytes);
    EXPECT_EQ(back.text, text);
    EXPECT_EQ(back.encoding, TextEncoding::Utf8Bom);
}

TEST(Encoding, HonoursByteOrderMarksAndHandEditedUtf8) {
    const QString text = QStringLiteral("顧客,𠮷");
    // A UTF-16 little-endian mark, followed by the text's UTF-16 code units as they lie in memory.
    EXPECT_EQ(
        decodeFileBytes(QByteArray("\xFF\xFE", 2) +
                        QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2))
            .text,
        text);
    const DecodedText utf8 = decodeFileBytes(QStringLiteral("東京都,ヤマダ").toUtf8());
    EXPECT_EQ(utf8.text, QStringLiteral("東京都,ヤマダ"));
    EXPECT_EQ(utf8.encoding, TextEncoding::Utf8NoBom);
    // Written back, a hand-edited UTF-8 file returns to the system's code page.
    EXPECT_EQ(encodeFileText(utf8.text, utf8.encoding),
              iconv(utf8.text.toUtf8(), "UTF-8", "CP932"));
    // A file that had a mark keeps it.
    EXPECT_TRUE(
        encodeFileText(QStringLiteral("abc"), TextEncoding::Utf8Bom).startsWith("\xEF\xBB\xBF"));
}

TEST(TableFile, SavedFileReadsBackWithEveryCharacter) {
    TestEnv env;
    // Code page 932 file: the input-method wave dash is stored as the code page's tilde.
    ASSERT_TRUE(
        saveTableLines(env.pathOf(QStringLiteral("a.Tbl")), {QStringLiteral("1,〜と～,髙橋")})
            .ok());
    EXPECT_EQ(readTableLines(env.pathOf(QStringLiteral("a.Tbl"))),
              QStringList{QStringLiteral("1,～と～,髙橋")});
    // A character beyond the code page turns the file into UTF-8 with every character as typed.
    const QStringList lines{QStringLiteral("1,〜と～,髙橋"), QStringLiteral("2,𠮷田,")};
    ASSERT_TRUE(saveTableLines(env.pathOf(QStringLiteral("b.Tbl")), lines).ok());
    const TableText back = readTableFile(env.pathOf(QStringLiteral("b.Tbl")));
    // The UTF-8 file gives back every line exactly, the U+301C tilde included, since no mapping is
    // applied.
    EXPECT_EQ(back.lines, lines);
    EXPECT_EQ(back.encoding, TextEncoding::Utf8Bom);
    // No '?' byte appears anywhere in the file.
    EXPECT_FALSE(env.readFile(QStringLiteral("b.Tbl")).contains('?'));
}

} // namespace
