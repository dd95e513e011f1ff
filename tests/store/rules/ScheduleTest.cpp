/*
 * Tests applying a change request to schedule lines, and the store's write that follows.
 * applyScheduleChange is checked as a plain function on a list of lines: Add appends, while Update
 * and Delete match on key and customer code. The store tests drive Yotei_Update or changeSchedule
 * through TestEnv. They check that the previous Kivo.dat is copied into the backup folder and that
 * lines are sorted case-insensitively and written as code page 932 with CRLF endings. They also
 * check the clock pause after the write, and that a failed write leaves the file, the held lines
 * and DataUpdated untouched.
 */
#include "store/rules/Schedule.h"
#include "Succeeded.h"
#include "TestEnv.h"
#include "store/files/TableFile.h"

#include <gtest/gtest.h>

using namespace kivora;
using namespace kivora::testing;

namespace {

// Builds a YoteiRow in the order key, customer code, date, title, man from UTF-16 literals.
YoteiRow request(const char16_t* key, const char16_t* user, const char16_t* date,
                 const char16_t* title, const char16_t* man) {
    return {QString::fromUtf16(key), QString::fromUtf16(user), QString::fromUtf16(date),
            QString::fromUtf16(title), QString::fromUtf16(man)};
}

// Both lines end in an empty sixth field, so each test can see whether a change keeps that field
// or drops it.
const QStringList kLines{
    QStringLiteral("20240101_100000,C1,2024/07/01,点検,山田,"),
    QStringLiteral("20240102_100000,C2,2024/08/01,交換,佐藤,"),
};

// Add leaves every existing line byte for byte, trailing comma included, and appends the request
// as exactly five fields.
TEST(ApplyScheduleChange, AddKeepsExistingLinesExactly) {
    const QStringList out =
        applyScheduleChange(kLines, ScheduleChange::Add,
                            request(u"20240103_090000", u"C3", u"2024/09/01", u"清掃", u"鈴木"));
    EXPECT_EQ(out, kLines + QStringList{QStringLiteral("20240103_090000,C3,2024/09/01,清掃,鈴木")});
}

// The third line repeats the first line's key and customer, so both get rewritten. Every output
// line comes back with five fields, so the untouched 佐藤 line also loses its trailing comma.
TEST(ApplyScheduleChange, UpdateRewritesEveryMatchAndDropsTheSixthField) {
    QStringList twice = kLines;
    twice.append(QStringLiteral("20240101_100000,C1,2024/07/02,重複,山田"));
    const QStringList out =
        applyScheduleChange(twice, ScheduleChange::Update,
                            request(u"20240101_100000", u"C1", u"2025/01/01", u"新", u"田中"));
    EXPECT_EQ(out, (QStringList{QStringLiteral("20240101_100000,C1,2025/01/01,新,田中"),
                                QStringLiteral("20240102_100000,C2,2024/08/01,交換,佐藤"),
                                QStringLiteral("20240101_100000,C1,2025/01/01,新,田中")}));
}

// The key equals the first line's key but the customer C9 does not match, so the request is
// appended. An empty man leaves the line ending in a comma, and the first line is still rewritten
// without its sixth field.
TEST(ApplyScheduleChange, UpdateWithoutMatchAddsTheLine) {
    const QStringList out =
        applyScheduleChange(kLines, ScheduleChange::Update,
                            request(u"20240101_100000", u"C9", u"2025/01/01", u"新", u""));
    ASSERT_EQ(out.size(), 3);
    EXPECT_EQ(out.last(), QStringLiteral("20240101_100000,C9,2025/01/01,新,"));
    EXPECT_EQ(out.first(), QStringLiteral("20240101_100000,C1,2024/07/01,点検,山田"));
}

TEST(ApplyScheduleChange, DeleteNeedsKeyAndCustomerToMatch) {
    EXPECT_EQ(applyScheduleChange(kLines, ScheduleChange::Delete,
                                  request(u"20240101_100000", u"C1", u"", u"", u"")),
              (QStringList{QStringLiteral("20240102_100000,C2,2024/08/01,交換,佐藤")}));
    // Same key but customer C2 instead of C1: nothing is removed and both lines remain.
    EXPECT_EQ(applyScheduleChange(kLines, ScheduleChange::Delete,
                                  request(u"20240101_100000", u"C2", u"", u"", u""))
                  .size(),
              2);
}

TEST(UpdateSchedule, BacksUpThePreviousFileSortsAndWrites) {
    TestEnv env;
    env.writeLines(QStringLiteral("Kivo.dat"), kLines);
    env.context.schedulePauseMs = 500; // the program's pause after a schedule write
    ASSERT_TRUE(env.context.Yotei_Update(
        ScheduleChange::Add, request(u"20231231_235959", u"c0", u"2024/06/01", u"最初", u"山田")));

    // The backup holds the previous lines exactly as they were encoded before the change.
    EXPECT_EQ(env.readFile(env.state.BkupSystemFolder + QStringLiteral("Kivo.dat")),
              sjis(joinLinesCrLf(kLines)));
    // The new line has the earliest key, so after sorting it comes ahead of the two older lines.
    const QStringList expected{QStringLiteral("20231231_235959,c0,2024/06/01,最初,山田"), kLines[0],
                               kLines[1]};
    EXPECT_EQ(env.readFile(QStringLiteral("Kivo.dat")), sjis(joinLinesCrLf(expected)));
    EXPECT_EQ(env.store.scheduleLines(), expected);
    // FixedClock only adds up pauses, so a total of 500 shows the wait after the write used
    // schedulePauseMs.
    EXPECT_EQ(env.clock.pausedMilliseconds(), 500);
}

// With equal key and date, an ordinal sort would put C before b. Ignoring case gives A, b, C.
TEST(UpdateSchedule, SortsWithoutRegardToCase) {
    TestEnv env;
    env.writeLines(QStringLiteral("Kivo.dat"), {QStringLiteral("20240101_100000,b,2024/01/01,x,"),
                                                QStringLiteral("20240101_100000,C,2024/01/01,x,")});
    ASSERT_TRUE(succeeded(env.store.changeSchedule(
        ScheduleChange::Add, request(u"20240101_100000", u"A", u"2024/01/01", u"x", u""))));
    EXPECT_EQ(env.readLines(QStringLiteral("Kivo.dat")),
              (QStringList{QStringLiteral("20240101_100000,A,2024/01/01,x,"),
                           QStringLiteral("20240101_100000,b,2024/01/01,x,"),
                           QStringLiteral("20240101_100000,C,2024/01/01,x,")}));
}

// With no Kivo.dat present, a delete still creates the file, empty. No backup appears, since there
// was no previous file to copy.
TEST(UpdateSchedule, DeleteOnMissingFileWritesAnEmptyFile) {
    TestEnv env;
    ASSERT_TRUE(succeeded(env.store.changeSchedule(
        ScheduleChange::Delete, request(u"20240101_100000", u"C1", u"", u"", u""))));
    EXPECT_TRUE(env.exists(QStringLiteral("Kivo.dat")));
    EXPECT_TRUE(env.readFile(QStringLiteral("Kivo.dat")).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(env.state.BkupSystemFolder + QStringLiteral("Kivo.dat")));
}

// The store keeps the schedule as the file still is: the overview never shows a visit that
// was not saved (the history editor keeps the entry on screen and tells the user).
TEST(UpdateSchedule, FailedWriteIsReportedAndKeepsFileAndHeldLines) {
    TestEnv env;
    env.writeLines(QStringLiteral("Kivo.dat"), kLines);
    // The backup path runs through "blocked", which the next line creates as a plain file, so the
    // safety copy cannot be made.
    env.state.BkupSystemFolder = env.appFolder() + QStringLiteral("blocked/");
    env.writeFile(env.appFolder() + QStringLiteral("blocked"), "x");
    EXPECT_FALSE(env.context.Yotei_Update(
        ScheduleChange::Add, request(u"20240103_090000", u"C3", u"2024/09/01", u"清掃", u"")));
    // The failure shows an error dialog, fills the error log text and leaves DataUpdated at 0.
    EXPECT_EQ(env.dialogs.lastKind(), QStringLiteral("エラー"));
    EXPECT_FALSE(env.state.ErrorLogText.isEmpty());
    EXPECT_EQ(env.readFile(QStringLiteral("Kivo.dat")), sjis(joinLinesCrLf(kLines)));
    EXPECT_EQ(env.store.scheduleLines(), kLines);
    EXPECT_EQ(env.state.DataUpdated, 0);
}

TEST(UrgencyMark, ChangesAtTheDocumentedBoundaries) {
    const QDate today(2024, 5, 1);
    const struct {
        int days;
        const char16_t* mark;
    } cases[] = {{-1, u"▲"}, {0, u"◎"}, {29, u"◎"}, {30, u"○"}, {59, u"○"}, {60, u""}, {400, u""}};
    for (const auto& c : cases)
        EXPECT_EQ(urgencyMark(today.addDays(c.days), today), QString::fromUtf16(c.mark)) << c.days;
}

TEST(ParseTableDate, AcceptsOnlyRealDates) {
    EXPECT_EQ(parseTableDate(u"2024/05/01"), QDate(2024, 5, 1));
    EXPECT_EQ(parseTableDate(u"2024/5/1"), QDate(2024, 5, 1));
    // Rejected forms: empty, month 13, 30 February, no separators, dashes, letters, a missing day
    // and a two-digit year. Single-digit month and day are accepted above.
    for (const char16_t* bad : {u"", u"2024/13/01", u"2024/02/30", u"20240501", u"2024-05-01",
                                u"abcd/ef/gh", u"2024/05", u"24/05/01"})
        EXPECT_FALSE(parseTableDate(bad).isValid()) << QString::fromUtf16(bad).toStdString();
}

} // namespace
