/*
 * Checks the program's text encoder and decoder against the system's iconv in both directions,
 * then the table-file reader and saver built on them. Samples are encoded to code page 932 by
 * encodeFileText and read back by iconv, and the reverse is done through decodeFileBytes, so each
 * side is checked against a converter the program does not contain. Further cases pin detection:
 * mark-less UTF-8 only when the bytes read soundly as UTF-8, half-width katakana as code page 932,
 * mark-less UTF-16 refused, and stray bytes flagged as damage. The TableFile tests then check that
 * readTableFile, readTableLines and saveTableLines keep encodings, refuse to overwrite a damaged
 * file without a safety copy and write back what they read.
 */
#include "store/files/Encoding.h"
#include "TestEnv.h"
#include "store/files/TableFile.h"

#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>

using namespace kivora;
using namespace kivora::testing;

namespace {

// Converts with the system's iconv, an implementation independent of the program's.
QByteArray iconv(const QByteArray& input, const char* from, const char* to) {
    QProcess process;
    process.start(QStringLiteral("iconv"), {QStringLiteral("-f"), QString::fromLatin1(from),
                                            QStringLiteral("-t"), QString::fromLatin1(to)});
    process.write(input);
    // Closing the write side gives iconv its end of input; without it iconv keeps waiting and the
    // call runs to the 10-second limit.
    process.closeWriteChannel();
    process.waitForFinished(10000);
    // An EXPECT, not an ASSERT, so the caller still gets whatever output there is, and iconv's own
    // error text is printed.
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
}

// Every sample must survive both directions unchanged, so only characters code page 932 can hold
// appear here.
const char16_t* const kSamples[] = {
    u"山田太郎,ヤマダタロウ,123-4567,東京都千代田区丸の内１－１",
    u"～①②ⅰⅱ㈱№㍻∵≒髙﨑",     // NEC and IBM extensions of code page 932
    u"ｱｲｳｴｵ ﾊﾝｶｸ ＼ ￢ ∥ －", // half-width katakana, mapped punctuation
    u"ASCII only, with \\ and ~",
};

TEST(Encoding, WritesWhatIconvReadsAsTheSameText) {
    for (const char16_t* sample : kSamples) {
        const QString text = QString::fromUtf16(sample);
        // Receives the encoding encodeFileText actually used, which may differ from the one asked
        // for.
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

// Characters an input method types that the code page holds under another code point: each typed
// one must be written as the stored one's bytes, so the wave dash U+301C comes back from iconv as
// the full-width tilde U+FF5E.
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
        // The input holds no question mark, so one in the output would be a substituted character.
        EXPECT_FALSE(bytes.contains('?'));
        EXPECT_EQ(QString::fromUtf8(iconv(bytes, "CP932", "UTF-8")), QString(QChar(c.stored)));
    }
}

// 𠮷 lies outside the Basic Multilingual Plane, which code page 932 cannot hold, so the whole text
// switches to UTF-8 with a mark and reads back unchanged, with the mark recognised.
TEST(Encoding, KeepsCharactersTheCodePageCannotHoldByWritingUtf8WithMark) {
    const QString text = QStringLiteral("𠮷野家 😀 Ω");
    TextEncoding used{};
    const QByteArray bytes = encodeFileText(text, TextEncoding::Cp932, &used);
    EXPECT_EQ(used, TextEncoding::Utf8Bom);
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    const DecodedText back = decodeFileBytes(bytes);
    EXPECT_EQ(back.text, text);
    EXPECT_EQ(back.encoding, TextEncoding::Utf8Bom);
}

TEST(Encoding, HonoursByteOrderMarksAndHandEditedUtf8) {
    const QString text = QStringLiteral("顧客,𠮷");
    // The UTF-16 bytes come straight from QString's storage, two per code unit; text.size() counts
    // code units, so the surrogate pair of 𠮷 counts twice.
    EXPECT_EQ(
        decodeFileBytes(QByteArray("\xFF\xFE", 2) +
                        QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2))
            .text,
        text);
    // Valid UTF-8 without a mark is read as UTF-8 and reported as having no mark.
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

// Code page 932 writes half-width katakana as single bytes, and pairs of them can also form valid
// two-byte UTF-8, so a valid UTF-8 reading is not enough; each name, alone or in table lines, must
// decode as code page 932 with no damage.
TEST(Encoding, HalfWidthKanaNamesInTheCodePageAreReadAsTheCodePage) {
    // Some of these bytes also happen to be valid two-byte UTF-8 (ﾏｷ is "Ϸ").
    const char16_t* const names[] = {u"ﾏｷ",       u"ﾐｷ",      u"ﾅｶ ﾐｷ",
                                     u"ﾔﾏﾀﾞ ﾀﾛｳ", u"ｻﾄｳ ﾊﾅｺ", u"C0001,ﾅｶ ﾐｷ,ﾏｷ\r\nC0002,ﾐｷ,\r\n"};
    for (const char16_t* name : names) {
        const QString text = QString::fromUtf16(name);
        const QByteArray bytes = iconv(text.toUtf8(), "UTF-8", "CP932");
        const DecodedText decoded = decodeFileBytes(bytes);
        EXPECT_EQ(decoded.encoding, TextEncoding::Cp932) << text.toStdString();
        EXPECT_EQ(decoded.text, text) << text.toStdString();
        EXPECT_EQ(decoded.damage, TextDamage::None) << text.toStdString();
    }
}

// The opposite direction: mark-less UTF-8 must be taken as UTF-8, read exactly and undamaged, even
// when its last byte could open a two-byte code page character.
TEST(Encoding, FileWithoutMarkIsUtf8OnlyWhenThatIsTheSoundReading) {
    struct Case {
        const char16_t* text;
        TextEncoding expected;
    };
    const Case cases[] = {
        {u"東京都,ヤマダ", TextEncoding::Utf8NoBom},      // three-byte sequences
        {u"Stra\u00DFe,\u00DF", TextEncoding::Utf8NoBom}, // ends in a lone code page lead byte
        {u"𠮷野", TextEncoding::Utf8NoBom},               // four-byte sequence
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        const DecodedText decoded = decodeFileBytes(text.toUtf8());
        EXPECT_EQ(decoded.encoding, c.expected) << text.toStdString();
        EXPECT_EQ(decoded.text, text) << text.toStdString();
        EXPECT_EQ(decoded.damage, TextDamage::None) << text.toStdString();
    }
}

// Mark-less UTF-16 in either byte order is reported as such, with empty text rather than garbled
// code page 932 text.
TEST(Encoding, Utf16WithoutMarkIsNotReadAsTheCodePage) {
    const QString text = QStringLiteral("C0001,山田,ﾏｷ\r\n");
    for (const char* utf16 : {"UTF-16LE", "UTF-16BE"}) {
        const DecodedText decoded = decodeFileBytes(iconv(text.toUtf8(), "UTF-8", utf16));
        EXPECT_EQ(decoded.damage, TextDamage::Utf16WithoutMark) << utf16;
        EXPECT_TRUE(decoded.text.isEmpty()) << utf16;
    }
}

// Each sample opens with valid code page 932 and then holds bytes neither encoding reads as a
// whole; the decoder still names code page 932, flags InvalidBytes and keeps the readable prefix.
TEST(Encoding, BytesValidInNeitherEncodingAreFlagged) {
    // The literal is UTF-8 source text, so iconv turns it into the code page bytes of 山田,.
    const QByteArray yamada = iconv(QByteArray("山田,"), "UTF-8", "CP932");
    const QByteArray samples[] = {
        yamada + "\x8E",                                      // a lead byte without its trail
        yamada + "\r\n\xEF\xBB\xBF" + QByteArray("𠮷田\r\n"), // a UTF-8 chunk in the middle
        yamada + QByteArray("\x00,\x00\x00", 4),              // NUL bytes, not in UTF-16 places
    };
    for (const QByteArray& bytes : samples) {
        const DecodedText decoded = decodeFileBytes(bytes);
        EXPECT_EQ(decoded.damage, TextDamage::InvalidBytes) << bytes.toHex().toStdString();
        EXPECT_EQ(decoded.encoding, TextEncoding::Cp932);
        EXPECT_TRUE(decoded.text.startsWith(QStringLiteral("山田,")));
    }
}

// Read, then saved in the encoding it was read in, a half-width katakana table comes back byte for
// byte instead of switching to UTF-8.
TEST(TableFile, HalfWidthKanaTableIsWrittenBackInTheCodePage) {
    TestEnv env;
    const QByteArray bytes = iconv(QByteArray("C0001,ﾏｷ\r\nC0002,ﾐｷ\r\n"), "UTF-8", "CP932");
    env.writeFile(QStringLiteral("User.Tbl"), bytes);
    const TableText table = readTableFile(env.pathOf(QStringLiteral("User.Tbl")));
    SaveOptions options;
    options.encoding = table.encoding;
    ASSERT_TRUE(saveTableLines(env.pathOf(QStringLiteral("User.Tbl")), table.lines, options).ok());
    EXPECT_EQ(env.readFile(QStringLiteral("User.Tbl")), bytes);
}

// The file is reported as existing but unreadable, with cause and path, and yields no lines that
// could be saved back over it.
TEST(TableFile, Utf16WithoutMarkIsReportedAndNotReadAsLines) {
    TestEnv env;
    env.writeFile(QStringLiteral("Man.Tbl"), iconv(QByteArray("山田\r\n"), "UTF-8", "UTF-16LE"));
    const TableText table = readTableFile(env.pathOf(QStringLiteral("Man.Tbl")));
    EXPECT_TRUE(table.exists);
    ASSERT_TRUE(table.failure.has_value());
    EXPECT_EQ(table.failure->cause, Cause::UnknownEncoding);
    EXPECT_EQ(table.failure->path, env.pathOf(QStringLiteral("Man.Tbl")));
    EXPECT_TRUE(table.lines.isEmpty());
}

// A file with undecodable bytes is read, not failed: damage names UndecodableText and the readable
// first line is kept.
TEST(TableFile, DamagedFileIsReportedAndNeverRewrittenWithoutItsOriginalBytes) {
    TestEnv env;
    const QByteArray damaged = iconv(QByteArray("C0001,山田\r\n"), "UTF-8", "CP932") + "\x8E\r\n";
    env.writeFile(QStringLiteral("User.Tbl"), damaged);
    const TableText table = readTableFile(env.pathOf(QStringLiteral("User.Tbl")));
    EXPECT_FALSE(table.failure.has_value());
    ASSERT_TRUE(table.damage.has_value());
    EXPECT_EQ(table.damage->cause, Cause::UndecodableText);
    EXPECT_EQ(table.damage->path, env.pathOf(QStringLiteral("User.Tbl")));
    EXPECT_EQ(table.lines.value(0), QStringLiteral("C0001,山田"));

    // Without a safety copy the rewrite is refused and the file stays as it was.
    const Status unsafe = saveTableLines(env.pathOf(QStringLiteral("User.Tbl")), table.lines);
    // With no options there is no backup folder, so the save refuses with UnsafeOverwrite and
    // reports the original kept, which the unchanged bytes on disk confirm.
    ASSERT_FALSE(unsafe.ok());
    EXPECT_EQ(unsafe.cause(), Cause::UnsafeOverwrite);
    EXPECT_TRUE(unsafe.failure().originalKept);
    EXPECT_EQ(env.readFile(QStringLiteral("User.Tbl")), damaged);

    // With one, the copy holds the original bytes.
    SaveOptions options;
    // Given a backup folder, the save goes ahead, and the copy under the same name in that folder
    // holds the damaged bytes, not a re-encoding of them.
    options.bkupSystemFolder = env.state.BkupSystemFolder;
    ASSERT_TRUE(saveTableLines(env.pathOf(QStringLiteral("User.Tbl")),
                               {QStringLiteral("C0001,山田")}, options)
                    .ok());
    EXPECT_EQ(env.readFile(env.state.BkupSystemFolder + QStringLiteral("User.Tbl")), damaged);
}

// A missing file is no error and yields no lines, while a folder in the file's place is a
// ReadFailed failure.
TEST(TableFile, LinesAreNoneForAMissingFileAndAFailureForOneThatCannotBeRead) {
    TestEnv env;
    const Result<QStringList> missing = readTableLines(env.pathOf(QStringLiteral("None.Tbl")));
    ASSERT_TRUE(missing.ok());
    EXPECT_TRUE(missing->isEmpty());

    QDir(env.dataFolder()).mkdir(QStringLiteral("Folder.Tbl"));
    const Result<QStringList> folder = readTableLines(env.pathOf(QStringLiteral("Folder.Tbl")));
    ASSERT_FALSE(folder.ok());
    EXPECT_EQ(folder.cause(), Cause::ReadFailed);

    // UTF-16 without a byte-order mark: reading it as code page 932 would garble every line.
    env.writeFile(QStringLiteral("Wide.Tbl"), QByteArray("1\0,\0A\0\r\0\n\0", 10));
    const Result<QStringList> wide = readTableLines(env.pathOf(QStringLiteral("Wide.Tbl")));
    ASSERT_FALSE(wide.ok());
    EXPECT_EQ(wide.cause(), Cause::UnknownEncoding);

    // Bytes that fit no character are read, replaced, as the whole-file reader reads them.
    env.writeFile(QStringLiteral("Damaged.Tbl"), QByteArray("1,\x81\r\n2,B\r\n"));
    const Result<QStringList> damaged = readTableLines(env.pathOf(QStringLiteral("Damaged.Tbl")));
    ASSERT_TRUE(damaged.ok());
    EXPECT_EQ(*damaged, readTableFile(env.pathOf(QStringLiteral("Damaged.Tbl"))).lines);
    ASSERT_EQ(damaged->size(), 2);
    EXPECT_EQ(damaged->at(1), QStringLiteral("2,B"));
    EXPECT_NE(damaged->at(0), QStringLiteral("1,"));
}

// In a code page 932 file the input-method wave dash is stored as the code page's tilde, so it
// reads back as ～ while the rest of the line is unchanged.
TEST(TableFile, SavedFileReadsBackWithEveryCharacter) {
    TestEnv env;
    // Code page 932 file: the input-method wave dash is stored as the code page's tilde.
    ASSERT_TRUE(
        saveTableLines(env.pathOf(QStringLiteral("a.Tbl")), {QStringLiteral("1,〜と～,髙橋")})
            .ok());
    EXPECT_EQ(linesOf(env.pathOf(QStringLiteral("a.Tbl"))),
              QStringList{QStringLiteral("1,～と～,髙橋")});
    // A character beyond the code page turns the file into UTF-8 with every character as typed.
    const QStringList lines{QStringLiteral("1,〜と～,髙橋"), QStringLiteral("2,𠮷田,")};
    // 𠮷 forces UTF-8 with a mark, so even the wave dash is kept as typed and no ? is substituted.
    ASSERT_TRUE(saveTableLines(env.pathOf(QStringLiteral("b.Tbl")), lines).ok());
    const TableText back = readTableFile(env.pathOf(QStringLiteral("b.Tbl")));
    EXPECT_EQ(back.lines, lines);
    EXPECT_EQ(back.encoding, TextEncoding::Utf8Bom);
    EXPECT_FALSE(env.readFile(QStringLiteral("b.Tbl")).contains('?'));
}

} // namespace
