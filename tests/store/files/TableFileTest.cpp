/*
 * Tests the table-file layer against the bytes that reach disk. splitLines is checked on fixed
 * cases and against a reference cutter over pseudo-random texts. saveTableLines and saveTableText
 * are checked for code page 932 output with CR LF, for the backup copy into the backup folder made
 * before a file is replaced, and for the causes and messages of failed saves. readTableFile is
 * checked on a missing file. Each test builds its own TestEnv. FileSizeLimit caps file size only
 * inside its scope, which lets a test make a write stop short.
 */
#include "store/files/TableFile.h"
#include "FileSizeLimit.h"
#include "TestEnv.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace kivora;
using namespace kivora::testing;

namespace {

// splitLines treats CR LF as one break and a lone CR or LF as one break each, so "a\r\n\r\nb"
// gives an empty middle line. Empty text gives no lines and still counts as ending with a break. A
// lone CR LF gives one empty line.
TEST(SplitLines, SplitsAtEveryKindOfLineBreak) {
    struct Case {
        QString text;
        QStringList lines;
        bool endsWithBreak;
    };
    const Case cases[] = {
        {QStringLiteral("a\r\nb\r\n"), {QStringLiteral("a"), QStringLiteral("b")}, true},
        {QStringLiteral("a\nb"), {QStringLiteral("a"), QStringLiteral("b")}, false},
        {QStringLiteral("a\rb\r"), {QStringLiteral("a"), QStringLiteral("b")}, true},
        {QStringLiteral("a\r\n\r\nb"),
         {QStringLiteral("a"), QString(), QStringLiteral("b")},
         false},
        {QString(), {}, true},
        {QStringLiteral("\r\n"), {QString()}, true},
    };
    for (const Case& c : cases) {
        bool endsWithBreak = false;
        EXPECT_EQ(splitLines(c.text, &endsWithBreak), c.lines) << c.text.toStdString();
        EXPECT_EQ(endsWithBreak, c.endsWithBreak) << c.text.toStdString();
    }
}

// The plain way to cut lines: one look at every character.
QStringList linesCharacterByCharacter(QStringView text, bool* endsWithBreak) {
    // This is the reference that splitLines must match on every text below.
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    // A CR directly followed by LF advances i past the LF, so the pair ends one line. "\n\r" gives
    // two empty lines because the CR has no LF after it.
    for (qsizetype i = 0; i < n; ++i) {
        if (text[i] != u'\r' && text[i] != u'\n')
            continue;
        lines.append(text.mid(start, i - start).toString());
        if (text[i] == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    // Text after the last break becomes a final line. endsWithBreak is true only when nothing
    // follows, which includes empty text, where start and n are both 0.
    if (start < n)
        lines.append(text.mid(start).toString());
    *endsWithBreak = start >= n;
    return lines;
}

TEST(SplitLines, CutsAsALookAtEveryCharacterDoes) {
    // Texts of every mix of breaks: CR alone before and after LF, CR runs, breaks at either
    // end; then pseudo-random texts over the same few characters.
    QStringList texts{QStringLiteral("\r"),        QStringLiteral("\n"),
                      QStringLiteral("\n\r"),      QStringLiteral("\r\r\n\n"),
                      QStringLiteral("a\rb\nc"),   QStringLiteral("a\r\r\rb"),
                      QStringLiteral("\r\na\r"),   QStringLiteral("あ\nい\r\nう\rえ"),
                      QStringLiteral("a\rb\rc\n"), QStringLiteral("abc")};
    // The alphabet has four characters, so the modulo 4 below can pick each of them, including one
    // that is not ASCII.
    const QString alphabet = QStringLiteral("a\r\nあ");
    // The fixed seed makes every run produce the same texts. Lengths t % 23 run from 0 to 22, so
    // empty text is among them.
    quint32 seed = 7;
    for (int t = 0; t < 300; ++t) {
        QString text;
        const int length = t % 23;
        for (int i = 0; i < length; ++i) {
            // This is a linear congruential step. The higher bits are used because the lowest bits
            // of such a step repeat with a short period.
            seed = seed * 1103515245u + 12345u;
            text += alphabet[int((seed >> 16) % 4)];
        }
        texts.append(text);
    }
    for (const QString& text : texts) {
        bool expectedEnd = false;
        const QStringList expected = linesCharacterByCharacter(text, &expectedEnd);
        // The flag starts as the opposite of the expected value, so the check fails unless
        // splitLines writes it.
        bool endsWithBreak = !expectedEnd;
        EXPECT_EQ(splitLines(text, &endsWithBreak), expected) << text.toStdString();
        EXPECT_EQ(endsWithBreak, expectedEnd) << text.toStdString();
    }
}

// saveTableLines adds CR LF after every line. saveTableText turns the breaks inside the text into
// CR LF and adds none at the end. sjis gives the expected code page 932 bytes.
TEST(SaveTableLines, WritesCodePage932WithCrLfAfterEveryLine) {
    TestEnv env;
    ASSERT_TRUE(saveTableLines(env.pathOf(QStringLiteral("Man.Tbl")),
                               {QStringLiteral("山田"), QStringLiteral("佐藤")})
                    .ok());
    EXPECT_EQ(env.readFile(QStringLiteral("Man.Tbl")), sjis(QStringLiteral("山田\r\n佐藤\r\n")));
    ASSERT_TRUE(
        saveTableText(env.pathOf(QStringLiteral("Syubetsu.Tbl")), QStringLiteral("施工\n工事"))
            .ok());
    EXPECT_EQ(env.readFile(QStringLiteral("Syubetsu.Tbl")), sjis(QStringLiteral("施工\r\n工事")));
}

TEST(SaveTableLines, CopiesThePreviousFileBeforeReplacingIt) {
    TestEnv env;
    env.writeLines(QStringLiteral("User.Tbl"), {QStringLiteral("old")});
    SaveOptions options;
    // Setting the backup folder is what asks for the copy. The old file lands there byte for byte,
    // with its CR LF.
    options.bkupSystemFolder = env.state.BkupSystemFolder;
    ASSERT_TRUE(
        saveTableLines(env.pathOf(QStringLiteral("User.Tbl")), {QStringLiteral("new")}, options)
            .ok());
    EXPECT_EQ(env.readFile(env.state.BkupSystemFolder + QStringLiteral("User.Tbl")),
              QByteArray("old\r\n"));
    EXPECT_EQ(env.readFile(QStringLiteral("User.Tbl")), QByteArray("new\r\n"));
}

TEST(SaveTableLines, FailedWriteIsReportedInJapaneseAndKeepsTheOldFile) {
    TestEnv env;
    env.writeLines(QStringLiteral("User.Tbl"), {QStringLiteral("keep")});
    // The safety copy cannot be made: the backup folder is a file. Nothing is replaced.
    SaveOptions options;
    // The backup folder path names an ordinary file called "blocked", so the copy cannot be made.
    // The save stops with SafetyCopyFailed before the target is opened for writing.
    options.bkupSystemFolder = env.appFolder() + QStringLiteral("blocked/");
    env.writeFile(env.appFolder() + QStringLiteral("blocked"), "file, not a folder");
    Status result =
        saveTableLines(env.pathOf(QStringLiteral("User.Tbl")), {QStringLiteral("new")}, options);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.cause(), Cause::SafetyCopyFailed);
    EXPECT_TRUE(failureMessage(result.failure()).contains(QStringLiteral("保存できませんでした")));
    EXPECT_EQ(env.readFile(QStringLiteral("User.Tbl")), QByteArray("keep\r\n"));

    // The target's folder does not exist: the write fails and says where.
    result =
        saveTableLines(env.appFolder() + QStringLiteral("nowhere/User.Tbl"), {QStringLiteral("x")});
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.cause(), Cause::WriteFailed);
    // The message carries the path, so the folder name that does not exist appears in it.
    EXPECT_TRUE(failureMessage(result.failure()).contains(QStringLiteral("nowhere")));

    // The target is a folder: nothing in it is touched.
    QDir().mkpath(env.pathOf(QStringLiteral("Kivo.dat")));
    result = saveTableLines(env.pathOf(QStringLiteral("Kivo.dat")), {QStringLiteral("x")});
    EXPECT_FALSE(result.ok());
    // No cause is asserted for this case. The check is only that the folder is still a folder.
    EXPECT_TRUE(QFileInfo(env.pathOf(QStringLiteral("Kivo.dat"))).isDir());
}

// Failure::originalKept decides whether failureMessage adds the sentence saying the original file
// is still there.
TEST(SaveTableLines, TheFailureMessageSaysTheOriginalIsKeptOnlyWhenThereWasOne) {
    TestEnv env;
    const QString kept = QStringLiteral("元のファイルはそのまま残っています");
    // No original: the message must not promise one.
    const Status noOriginal =
        saveTableLines(env.appFolder() + QStringLiteral("nowhere/User.Tbl"), {QStringLiteral("x")});
    ASSERT_FALSE(noOriginal.ok());
    EXPECT_FALSE(noOriginal.failure().originalKept);
    EXPECT_FALSE(failureMessage(noOriginal.failure()).contains(kept));

    // An original that the failed save left alone: the message says so.
    env.writeLines(QStringLiteral("User.Tbl"), {QStringLiteral("keep")});
    SaveOptions options;
    options.bkupSystemFolder = env.appFolder() + QStringLiteral("blocked/");
    env.writeFile(env.appFolder() + QStringLiteral("blocked"), "file, not a folder");
    const Status withOriginal =
        saveTableLines(env.pathOf(QStringLiteral("User.Tbl")), {QStringLiteral("new")}, options);
    ASSERT_FALSE(withOriginal.ok());
    EXPECT_TRUE(failureMessage(withOriginal.failure()).contains(kept));
    EXPECT_EQ(env.readFile(QStringLiteral("User.Tbl")), QByteArray("keep\r\n"));
}

TEST(SaveTableLines, AWriteThatStopsShortIsAFailureAndKeepsTheOldFile) {
    TestEnv env;
    env.writeLines(QStringLiteral("User.Tbl"), {QStringLiteral("keep")});
    // Small enough for the file's write buffer, larger than what the system lets through.
    const QStringList lines(200, QStringLiteral("C0001,name,address"));
    // This default Status is replaced inside the block. It exists so the result can outlive the
    // FileSizeLimit scope.
    Status result = Status();
    {
        // 200 lines of 18 characters plus CR LF come to 4000 bytes, well past the 1024-byte cap.
        // The closing brace lifts the cap before the file is read back.
        const FileSizeLimit limit(1024);
        result = saveTableLines(env.pathOf(QStringLiteral("User.Tbl")), lines);
    }
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.cause(), Cause::WriteFailed);
    EXPECT_EQ(env.readFile(QStringLiteral("User.Tbl")), QByteArray("keep\r\n"));
}

// A missing file is reported through exists being false with no lines, not as a failure.
TEST(ReadTableFile, MissingFileIsAnEmptyTable) {
    TestEnv env;
    const TableText table = readTableFile(env.pathOf(QStringLiteral("none.Tbl")));
    EXPECT_FALSE(table.exists);
    EXPECT_TRUE(table.lines.isEmpty());
}

} // namespace
