// Writing one key of a settings file changes that key's line and no other byte.
#include "store/files/IniFile.h"
#include "TestEnv.h"
#include "store/files/Encoding.h"

#include <gtest/gtest.h>

using namespace kivora;
using namespace kivora::testing;

namespace {

// Each case writes BKUP/NO=7 into its own file and compares the whole file: a lone CR after the
// changed line becomes CR LF while other line ends, bytes and spacing stay; a missing key joins
// its section with CR LF; a missing section is appended after a blank line.
TEST(IniFile, AWriteChangesOnlyTheLinesOfItsKeys) {
    struct Case {
        const char* what;
        QByteArray before;
        QByteArray after; // after BKUP/NO := 7
    };
    const Case cases[] = {
        {"a damaged byte in another line",
         QByteArray("[DATA]\r\nPATH=/d/\x81\x7F\r\n[BKUP]\r\nNO=3\r\n"),
         QByteArray("[DATA]\r\nPATH=/d/\x81\x7F\r\n[BKUP]\r\nNO=7\r\n")},
        {"line ends of every kind", QByteArray("[BKUP]\nNO=3\rYM=202405\r\n; c\n"),
         QByteArray("[BKUP]\nNO=7\r\nYM=202405\r\n; c\n")},
        {"no line break at the end", QByteArray("[BKUP]\r\nYM=202405"),
         QByteArray("[BKUP]\r\nYM=202405\r\nNO=7\r\n")},
        {"a key added to a missing section", QByteArray("[ZIP]\r\nKANTO = 1 \r\n"),
         QByteArray("[ZIP]\r\nKANTO = 1 \r\n\r\n[BKUP]\r\nNO=7\r\n")},
        {"UTF-8 with a mark", QByteArray("\xEF\xBB\xBF[DATA]\r\nPATH=/𠮷/\r\n[BKUP]\r\nNO=3\r\n"),
         QByteArray("\xEF\xBB\xBF[DATA]\r\nPATH=/𠮷/\r\n[BKUP]\r\nNO=7\r\n")},
        {"new file", QByteArray(), QByteArray("[BKUP]\r\nNO=7\r\n")},
    };
    for (const Case& c : cases) {
        TestEnv env;
        const QString path = env.appFolder() + QStringLiteral("Size.ini");
        // An empty before means no file at all, so the write must create it.
        if (!c.before.isEmpty())
            env.writeFile(path, c.before);
        IniFile ini(path);
        ASSERT_TRUE(
            ini.writeString(QStringLiteral("BKUP"), QStringLiteral("NO"), QStringLiteral("7")).ok())
            << c.what;
        EXPECT_EQ(env.readFile(path), c.after) << c.what;
        // Reading back with lower-case section and key names still finds 7, so lookup ignores
        // case.
        EXPECT_EQ(IniFile(path).readInteger(QStringLiteral("bkup"), QStringLiteral("no"), 0), 7)
            << c.what;
    }
}

TEST(DecodeFileBytes, AStrayNulByteIsDamageNotUtf16) {
    const DecodedText one = decodeFileBytes(QByteArray("C1,abc\0def\r\nC2,x\r\n", 17));
    EXPECT_EQ(one.damage, TextDamage::InvalidBytes);
    EXPECT_EQ(one.encoding, TextEncoding::Cp932);
    // \0001 is the octal escape for a zero byte followed by 1, so every second byte of these 12 is
    // zero, the pattern of mark-less UTF-16; the single zero above is damage instead.
    const DecodedText utf16 = decodeFileBytes(QByteArray("C\0001\0,\0a\0\r\0\n\0", 12));
    EXPECT_EQ(utf16.damage, TextDamage::Utf16WithoutMark);
}

} // namespace
