/*
 * Tests the helpers in Zsubrtn. The text helpers are field splitting and searching by one-based
 * positions, removal of the table characters, and the digit check. The file helpers are copy and
 * delete of every plain file in a folder, each in an integer-code form and a Status form, plus the
 * backup copy, error reporting, the error log and whole-text loading. The integer forms return 0
 * on success, -1 when a folder is missing and -2 when a copy breaks off. The Status forms give a
 * Cause and the path concerned. The file tests run in a fresh TestEnv and use FileSizeLimit to
 * make a write fail part-way, then check that the file already in place is unchanged.
 */
#include "store/files/Zsubrtn.h"
#include "FileSizeLimit.h"
#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace kivora;
using namespace kivora::testing;

namespace {

// first and last are one-based field numbers. expected is the text GetField returns for that
// range.
struct FieldCase {
    const char16_t* line;
    int first;
    int last;
    const char16_t* expected;
};

// Fields are numbered from 1. Field 0, or a field past the end such as 4 in "a,b,c", gives empty
// text, and so does an empty field between or after delimiters. A last below first returns only
// the first field ("a,b,c", 2, 1 gives "b"). A range keeps the delimiters between its fields
// ("a,b,c,d", 2..4 gives "b,c,d").
TEST(GetField, SplitsAtTheDelimiterAsDocumented) {
    const FieldCase cases[] = {
        {u"a,b,c", 3, 3, u"c"},
        {u"a,b,c", 4, 4, u""},
        {u"a,,c", 2, 2, u""},
        {u"a,b,c,", 4, 4, u""},
        {u"a,b,c", 2, 1, u"b"},
        {u"a,b,c", 1, 2, u"a,b"},
        {u"a,b,c,d", 2, 4, u"b,c,d"},
        {u"", 1, 1, u""},
        {u"", 3, 3, u""},
        {u"abc", 1, 1, u"abc"},
        {u"a,b", 0, 0, u""},
        {u"山田,ヤマダ,東京", 2, 2, u"ヤマダ"},
    };
    for (const FieldCase& c : cases) {
        EXPECT_EQ(GetField(QStringView(c.line), u",", c.first, c.last),
                  QString::fromUtf16(c.expected))
            << QString::fromUtf16(c.line).toStdString() << " " << c.first << ".." << c.last;
    }
}

// A delimiter longer than one character is matched whole, never split into its single characters.
TEST(GetField, HandlesLongerDelimiters) {
    EXPECT_EQ(GetField(u"a::b::c", u"::", 2, 2), QStringLiteral("b"));
    EXPECT_EQ(GetField(u"a::b::c", u"::", 2, 3), QStringLiteral("b::c"));
}

// The start and the result are both one-based. From 3 in "a,b,c" the search finds the comma at 4.
// From 5 it lies past the last comma and from 9 past the end, and both give 0, which also means
// not found.
TEST(FindFrom, ReturnsOneBasedPositionOrZero) {
    EXPECT_EQ(FindFrom(1, u"a,b,c", u","), 2);
    EXPECT_EQ(FindFrom(3, u"a,b,c", u","), 4);
    EXPECT_EQ(FindFrom(5, u"a,b,c", u","), 0);
    EXPECT_EQ(FindFrom(9, u"a,b,c", u","), 0);
    EXPECT_EQ(FindFrom(1, u"abc", u","), 0);
}

// Only the ASCII comma, apostrophe, double quote and backslash go. The full-width comma and
// backslash are kept.
TEST(StripCsvChars, RemovesOnlyTheFourTableCharacters) {
    EXPECT_EQ(StripCsvChars(u"a,b'c\"d\\e"), QStringLiteral("abcde"));
    EXPECT_EQ(StripCsvChars(u"東京，大阪＼"), QStringLiteral("東京，大阪＼"));
    EXPECT_EQ(StripCsvChars(u""), QString());
}

// Only a non-empty run of ASCII 0–9 passes. Full-width digits, a minus sign and a leading space
// are all rejected.
TEST(IsAllDigits, AcceptsOnlyNonEmptyAsciiDigits) {
    EXPECT_FALSE(IsAllDigits(u""));
    EXPECT_TRUE(IsAllDigits(u"0123"));
    EXPECT_FALSE(IsAllDigits(u"12-3"));
    EXPECT_FALSE(IsAllDigits(u"１２３"));
    EXPECT_FALSE(IsAllDigits(u" 12"));
}

// An empty source folder still returns 0. An existing target file is overwritten. Subfolders and
// their contents are not copied.
TEST(CopyAllFiles, CopiesPlainFilesAndReportsMissingFolders) {
    TestEnv env;
    const QString source = env.appFolder() + QStringLiteral("src/");
    const QString target = env.appFolder() + QStringLiteral("dst/");
    QDir().mkpath(source);
    QDir().mkpath(target);
    EXPECT_EQ(CopyAllFiles(source, target), 0);
    EXPECT_TRUE(QDir(target).entryList(QDir::Files).isEmpty());

    env.writeFile(source + QStringLiteral("User.Tbl"), "new");
    env.writeFile(target + QStringLiteral("User.Tbl"), "old");
    QDir().mkpath(source + QStringLiteral("sub"));
    env.writeFile(source + QStringLiteral("sub/inner.dat"), "x");
    EXPECT_EQ(CopyAllFiles(source, target), 0);
    EXPECT_EQ(env.readFile(target + QStringLiteral("User.Tbl")), QByteArray("new"));
    EXPECT_FALSE(QFile::exists(target + QStringLiteral("sub/inner.dat")));

    // A missing source and a missing target both give -1.
    EXPECT_EQ(CopyAllFiles(env.appFolder() + QStringLiteral("missing/"), target), -1);
    EXPECT_EQ(CopyAllFiles(source, env.appFolder() + QStringLiteral("missing/")), -1);

    // DeleteAllFiles removes plain files only and leaves the subfolder in place. A missing folder
    // again gives -1.
    EXPECT_EQ(DeleteAllFiles(source), 0);
    EXPECT_TRUE(QDir(source).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(QDir(source + QStringLiteral("sub")).exists());
    EXPECT_EQ(DeleteAllFiles(env.appFolder() + QStringLiteral("missing/")), -1);
}

TEST(CopyAllFiles, AFailedCopyLeavesTheFileThatWasThere) {
    TestEnv env;
    const QString source = env.appFolder() + QStringLiteral("src/");
    const QString target = env.appFolder() + QStringLiteral("dst/");
    QDir().mkpath(source);
    QDir().mkpath(target);
    // A 64 KB source under a 4096-byte cap breaks off part-way. The return is -2.
    env.writeFile(source + QStringLiteral("User.Tbl"), QByteArray(64 * 1024, 'n'));
    env.writeFile(target + QStringLiteral("User.Tbl"), "live table");
    {
        // Writes beyond 4 KB fail, so the copy breaks off half-way.
        const FileSizeLimit limit(4096);
        EXPECT_EQ(CopyAllFiles(source, target), -2);
    }
    EXPECT_EQ(env.readFile(target + QStringLiteral("User.Tbl")), QByteArray("live table"));
    // The listing includes hidden files. So the broken copy left no partial or temporary file
    // beside the live table, and the old content stayed put.
    EXPECT_EQ(QDir(target).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("User.Tbl")});

    // The cap has been lifted by now, so the Status form copies the whole 64 KB over the live
    // table.
    const Status status = copyAllFiles(source, target);
    ASSERT_TRUE(status.ok()) << failureMessage(status.failure()).toStdString();
    EXPECT_EQ(env.readFile(target + QStringLiteral("User.Tbl")), QByteArray(64 * 1024, 'n'));
}

// A missing folder is NotFound with the folder's own path. A copy that breaks off is CopyFailed
// with the path of the target file.
TEST(CopyAllFiles, CausesNameTheMissingFolderAndTheFailedFile) {
    TestEnv env;
    const QString source = env.appFolder() + QStringLiteral("src/");
    const QString target = env.appFolder() + QStringLiteral("dst/");
    QDir().mkpath(source);
    QDir().mkpath(target);
    env.writeFile(source + QStringLiteral("Kivo.dat"), QByteArray(8192, 'k'));
    Status status = copyAllFiles(env.appFolder() + QStringLiteral("missing/"), target);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.cause(), Cause::NotFound);
    EXPECT_TRUE(status.failure().path.endsWith(QStringLiteral("missing/")));
    {
        const FileSizeLimit limit(1024);
        status = copyAllFiles(source, target);
    }
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.cause(), Cause::CopyFailed);
    EXPECT_EQ(status.failure().path, target + QStringLiteral("Kivo.dat"));
    // No file of that name existed before the copy, so a copy that breaks off leaves none.
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("Kivo.dat")));
}

TEST(DeleteAllFiles, MissingFolderIsNotFoundAndEveryPlainFileGoes) {
    TestEnv env;
    const QString folder = env.appFolder() + QStringLiteral("gen/");
    // The Status form reports a missing folder as NotFound with that folder as the path, not as a
    // plain -1.
    Status status = deleteAllFiles(folder);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.cause(), Cause::NotFound);
    EXPECT_EQ(status.failure().path, folder);
    QDir().mkpath(folder);
    env.writeFile(folder + QStringLiteral("a.Tbl"), "a");
    env.writeFile(folder + QStringLiteral("b.Tbl"), "b");
    EXPECT_TRUE(deleteAllFiles(folder).ok());
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
}

// Each call overwrites the copy already in the backup folder. The backup therefore holds the file
// as it was at the latest call, not at the first.
TEST(CopyToSystemBackup, KeepsTheStateBeforeTheRewrite) {
    TestEnv env;
    env.writeFile(QStringLiteral("User.Tbl"), "first");
    EXPECT_TRUE(
        CopyToSystemBackup(env.pathOf(QStringLiteral("User.Tbl")), env.state.BkupSystemFolder));
    env.writeFile(QStringLiteral("User.Tbl"), "second");
    EXPECT_TRUE(
        CopyToSystemBackup(env.pathOf(QStringLiteral("User.Tbl")), env.state.BkupSystemFolder));
    EXPECT_EQ(env.readFile(env.state.BkupSystemFolder + QStringLiteral("User.Tbl")),
              QByteArray("second"));
}

// 8192 bytes under a 1024-byte cap make the copy fail. The earlier backup copy keeps its content,
// and no other file, hidden or not, is left in the folder.
TEST(CopyToSystemBackup, AFailedCopyKeepsThePreviousCopy) {
    TestEnv env;
    const QString copy = env.state.BkupSystemFolder + QStringLiteral("User.Tbl");
    env.writeFile(copy, "previous copy");
    env.writeFile(QStringLiteral("User.Tbl"), QByteArray(8192, 'u'));
    Status status = Status();
    {
        const FileSizeLimit limit(1024);
        status =
            copyToSystemBackup(env.pathOf(QStringLiteral("User.Tbl")), env.state.BkupSystemFolder);
    }
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.cause(), Cause::SafetyCopyFailed);
    EXPECT_EQ(env.readFile(copy), QByteArray("previous copy"));
    EXPECT_EQ(QDir(env.state.BkupSystemFolder).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("User.Tbl")});
}

// The test clock fixes the time. Each reportError shows a box of kind エラー and appends one line
// made of the stamp, a space, the text and CR LF.
TEST(ReportError, ShowsTheBoxAndAppendsDatedLinesInOrder) {
    TestEnv env;
    env.clock.set(QDateTime(QDate(2024, 5, 1), QTime(9, 8, 7)));
    env.context.reportError(QStringLiteral("一つ目"));
    env.clock.advanceSeconds(3);
    // The three seconds advanced show up in the second stamp. The CR LF inside the text is kept as
    // given, and only one more is added at the end.
    env.context.reportError(QStringLiteral("二つ目\r\n続き"));
    ASSERT_EQ(env.dialogs.boxes.size(), 2);
    EXPECT_EQ(env.dialogs.boxes[0].kind, QStringLiteral("エラー"));
    EXPECT_EQ(
        env.state.ErrorLogText,
        QStringLiteral("2024/05/01 09:08:07 一つ目\r\n2024/05/01 09:08:10 二つ目\r\n続き\r\n"));
}

// appendToErrorLog writes in the encoding the log already has. A new log or a code page 932 log
// gets code page 932 bytes, with the character that page cannot hold written as its code point in
// brackets. A log that opens with the UTF-8 mark gets plain UTF-8.
TEST(ErrorLog, AppendsInTheOneEncodingTheLogIsIn) {
    const QString line = QStringLiteral("2024/05/01 10:00:00 𠮷田様\r\n");
    const QByteArray cp932Old("\x91\x4F\x89\xF1\r\n"); // "前回"
    struct Case {
        const char* what;
        QByteArray before;
        QByteArray appended;
    };
    const Case cases[] = {
        {"new log", {}, QByteArray("2024/05/01 10:00:00 [U+20BB7]\x93\x63\x97\x6C\r\n")},
        {"code page log", cp932Old,
         QByteArray("2024/05/01 10:00:00 [U+20BB7]\x93\x63\x97\x6C\r\n")},
        {"UTF-8 log with mark", QByteArray("\xEF\xBB\xBF") + QByteArray("前回\r\n"), line.toUtf8()},
    };
    for (const Case& c : cases) {
        TestEnv env;
        // The new-log case has a null before, so no file is written and appendToErrorLog creates
        // the log.
        if (!c.before.isNull())
            env.writeFile(QStringLiteral("Error.log"), c.before);
        const Status status = appendToErrorLog(env.pathOf(QStringLiteral("Error.log")), line);
        ASSERT_TRUE(status.ok()) << c.what;
        EXPECT_EQ(env.readFile(QStringLiteral("Error.log")), c.before + c.appended) << c.what;
    }
}

TEST(ErrorLog, ALogWhoseTextCannotBeReadIsLeftAlone) {
    TestEnv env;
    // These bytes are neither code page 932 nor marked UTF-8, so the append is refused rather than
    // mixing encodings. The file keeps its exact bytes.
    const QByteArray utf16("\x4D\x52\xDE\x56\r\0\n\0", 8); // "前回" + CR LF without mark
    env.writeFile(QStringLiteral("Error.log"), utf16);
    const Status status =
        appendToErrorLog(env.pathOf(QStringLiteral("Error.log")), QStringLiteral("x\r\n"));
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.cause(), Cause::UnknownEncoding);
    EXPECT_EQ(env.readFile(QStringLiteral("Error.log")), utf16);
}

// LoadWholeText turns a lone LF or CR into CR LF and does not add a final break that was absent.
// An empty file gives empty text. A text that looks like UTF-16 without a mark is refused with
// UnknownEncoding.
TEST(LoadWholeText, MakesEveryLineBreakCrLfAndKeepsTheEnding) {
    TestEnv env;
    env.writeFile(QStringLiteral("a.txt"), sjis(QStringLiteral("一\n二\r三\r\n")));
    env.writeFile(QStringLiteral("b.txt"), sjis(QStringLiteral("一\r\n二")));
    env.writeFile(QStringLiteral("c.txt"), QByteArray());
    EXPECT_EQ(LoadWholeText(env.pathOf(QStringLiteral("a.txt"))).value(),
              QStringLiteral("一\r\n二\r\n三\r\n"));
    EXPECT_EQ(LoadWholeText(env.pathOf(QStringLiteral("b.txt"))).value(),
              QStringLiteral("一\r\n二"));
    EXPECT_EQ(LoadWholeText(env.pathOf(QStringLiteral("c.txt"))).value(), QString());
    env.writeFile(QStringLiteral("d.txt"), QByteArray("a\0b\0", 4)); // UTF-16 without a mark
    EXPECT_EQ(LoadWholeText(env.pathOf(QStringLiteral("d.txt"))).cause(), Cause::UnknownEncoding);
}

} // namespace
