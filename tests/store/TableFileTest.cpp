/*
 * Tests the table-file layer. splitLines breaks text at CR LF, LF or CR and reports whether it
 * ended with a break. saveTableLines writes code page 932 with CR LF after every line, while
 * saveTableText turns the text's own breaks into CR LF. When a backup folder is given, the
 * previous file is copied there before being replaced. A failed save returns a Status with a Cause
 * and a message, leaving the old file or folder as it was, and readTableFile reports a missing
 * file as not existing, with no lines.
 */
#include "store/TableFile.h"
#include "FileSizeLimit.h"
#include "TestEnv.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace kivora;
using namespace kivora::testing;

namespace {

TEST(SplitLines, SplitsAtEveryKindOfLineBreak) {
    struct Case {
        QString text;
        QStringList lines;
        bool endsWithBreak;
    };
    // Empty text gives no lines yet counts as ending with a break, and a lone CR LF gives one
    // empty line.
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
        // endsWithBreak is reset to false before each call, so a true left from an earlier case
        // cannot pass.
        EXPECT_EQ(splitLines(c.text, &endsWithBreak), c.lines) << c.text.toStdString();
        EXPECT_EQ(endsWithBreak, c.endsWithBreak) << c.text.toStdString();
    }
}

TEST(SaveTableLines, WritesCodePage932WithCrLfAfterEveryLine) {
    TestEnv env;
    // Two lines give two CR LF pairs, the last one included.
    ASSERT_TRUE(saveTableLines(env.pathOf(QStringLiteral("Man.Tbl")),
                               {QStringLiteral("山田"), QStringLiteral("佐藤")})
                    .ok());
    EXPECT_EQ(env.readFile(QStringLiteral("Man.Tbl")), sjis(QStringLiteral("山田\r\n佐藤\r\n")));
    // saveTableText turns each \n into CR LF but adds none at the end, unlike saveTableLines.
    ASSERT_TRUE(
        saveTableText(env.pathOf(QStringLiteral("Syubetsu.Tbl")), QStringLiteral("施工\n工事"))
            .ok());
    EXPECT_EQ(env.readFile(QStringLiteral("Syubetsu.Tbl")), sjis(QStringLiteral("施工\r\n工事")));
}

TEST(SaveTableLines, CopiesThePreviousFileBeforeReplacingIt) {
    TestEnv env;
    env.writeLines(QStringLiteral("User.Tbl"), {QStringLiteral("old")});
    SaveOptions options;
    // The old file is copied into this folder under its own name.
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
    // The backup folder path ends in a slash, but a plain file holds that name, so the copy cannot
    // be made.
    options.bkupSystemFolder = env.appFolder() + QStringLiteral("blocked/");
    env.writeFile(env.appFolder() + QStringLiteral("blocked"), "file, not a folder");
    Status result =
        saveTableLines(env.pathOf(QStringLiteral("User.Tbl")), {QStringLiteral("new")}, options);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.cause(), Cause::SafetyCopyFailed);
    // The message says the file could not be saved.
    EXPECT_TRUE(failureMessage(result.failure()).contains(QStringLiteral("保存できませんでした")));
    EXPECT_EQ(env.readFile(QStringLiteral("User.Tbl")), QByteArray("keep\r\n"));

    // The target's folder does not exist: the write fails and says where.
    result =
        saveTableLines(env.appFolder() + QStringLiteral("nowhere/User.Tbl"), {QStringLiteral("x")});
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.cause(), Cause::WriteFailed);
    // The message names the missing folder.
    EXPECT_TRUE(failureMessage(result.failure()).contains(QStringLiteral("nowhere")));

    // The target is a folder: nothing in it is touched.
    QDir().mkpath(env.pathOf(QStringLiteral("Kivo.dat")));
    result = saveTableLines(env.pathOf(QStringLiteral("Kivo.dat")), {QStringLiteral("x")});
    EXPECT_FALSE(result.ok());
    // The folder is still a folder after the failed save.
    EXPECT_TRUE(QFileInfo(env.pathOf(QStringLiteral("Kivo.dat"))).isDir());
}

TEST(SaveTableLines, TheFailureMessageSaysTheOriginalIsKeptOnlyWhenThereWasOne) {
    TestEnv env;
    const QString kept = QStringLiteral("元のファイルはそのまま残っています");
    // No original: the message must not promise one.
    const Status noOriginal =
        saveTableLines(env.appFolder() + QStringLiteral("nowhere/User.Tbl"), {QStringLiteral("x")});
    ASSERT_FALSE(noOriginal.ok());
    // originalKept is false when no file stood at the path before the save.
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
    // With a file in place and the copy refused, the message includes the sentence saying the
    // original is left as it is.
    EXPECT_TRUE(failureMessage(withOriginal.failure()).contains(kept));
    EXPECT_EQ(env.readFile(QStringLiteral("User.Tbl")), QByteArray("keep\r\n"));
}

TEST(SaveTableLines, AWriteThatStopsShortIsAFailureAndKeepsTheOldFile) {
    TestEnv env;
    env.writeLines(QStringLiteral("User.Tbl"), {QStringLiteral("keep")});
    // Small enough for the file's write buffer, larger than what the system lets through.
    const QStringList lines(200, QStringLiteral("C0001,name,address"));
    // Declared outside the block so the limit ends before the checks. 200 lines of 18 characters
    // plus CR LF come to 4000 bytes, well over the 1024-byte limit.
    Status result = Status();
    {
        // The limit object lives only inside this block.
        const FileSizeLimit limit(1024);
        result = saveTableLines(env.pathOf(QStringLiteral("User.Tbl")), lines);
    }
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.cause(), Cause::WriteFailed);
    // The write that stopped short leaves the old file in place.
    EXPECT_EQ(env.readFile(QStringLiteral("User.Tbl")), QByteArray("keep\r\n"));
}

TEST(ReadTableFile, MissingFileIsAnEmptyTable) {
    TestEnv env;
    const TableText table = readTableFile(env.pathOf(QStringLiteral("none.Tbl")));
    // A missing file is not an error: exists is false and there are no lines.
    EXPECT_FALSE(table.exists);
    EXPECT_TRUE(table.lines.isEmpty());
}

} // namespace
