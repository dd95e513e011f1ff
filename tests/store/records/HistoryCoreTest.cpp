// The history files without a screen: keys, next-visit rules, the history file's bytes,
// memo and attachment list files, deleting an entry.
#include "Succeeded.h"
#include "TestEnv.h"
#include "store/files/TableFile.h"
#include "store/records/History.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>

using namespace kivora;
using namespace kivora::testing;
using namespace Qt::StringLiterals;

namespace {

// The text read, or a mark that the file could not be read.
QString memoText(const QString& path) {
    // A failed read maps to a marker that no expected text equals. A missing file still reads as
    // empty text, as the memo test below shows.
    const Result<QString> memo = readMemo(path);
    return memo.ok() ? memo.value() : u"<unreadable>"_s;
}

// The work fields are fixed, only part slot 0 is filled, and the next date equals the entry date.
// So entries differ only in key, date and staff.
UserLogRow entry(const QString& key, const QString& date, const QString& man = u"佐藤"_s) {
    UserLogRow row;
    row.LogKey = key;
    row.LogDate = date;
    row.Syubetsu = u"点検"_s;
    row.SName = u"エアコン点検"_s;
    row.SNo = u"S01"_s;
    row.parts[0] = {u"Z01"_s, u"AB-123"_s};
    row.NextFlag = u"0"_s;
    row.NextDate = date;
    row.Man = man;
    return row;
}

} // namespace

TEST(HistoryKeys, KeyIsEntryDateAndTimeOfFirstSave) {
    // The key is the date as yyyyMMdd and the time as HHmmss joined by an underscore.
    EXPECT_EQ(logKeyOf(QDate(2024, 4, 30), QTime(14, 30, 5)), u"20240430_143005"_s);
}

TEST(HistoryKeys, SameSecondMovesOnToTheNextFreeSecond) {
    struct Case {
        QTime savedAt;
        QStringList taken;
        QString expected;
    };
    const Case cases[] = {
        {QTime(14, 30, 5), {}, u"20240501_143005"_s},
        {QTime(14, 30, 5), {u"20240501_143005"_s}, u"20240501_143006"_s},
        {QTime(14, 30, 5), {u"20240501_143005"_s, u"20240501_143006"_s}, u"20240501_143007"_s},
        // a key of another date does not count
        {QTime(14, 30, 5), {u"20240430_143005"_s}, u"20240501_143005"_s},
        // the time part wraps within the entry date and keeps its form
        {QTime(23, 59, 59), {u"20240501_235959"_s}, u"20240501_000000"_s},
        // milliseconds of the clock do not leak into the key
        {QTime(14, 30, 5, 900), {u"20240501_143005"_s}, u"20240501_143006"_s},
    };
    // Taken keys count only within the entry date. A clash moves the time on one second at a time
    // until a free key is found.
    for (const Case& c : cases) {
        const QSet<QString> taken(c.taken.begin(), c.taken.end());
        EXPECT_EQ(uniqueLogKey(QDate(2024, 5, 1), c.savedAt, taken), c.expected)
            << c.savedAt.toString().toStdString();
    }
}

TEST(HistoryNextVisit, DateAndTitleFromTheWorkCycle) {
    struct Case {
        QString cycle;
        QDate next;
        bool asks;
        QString workTitle;
        QString tickTitle;
    };
    const QDate entryDate(2024, 5, 1);
    // 180 days after 2024-05-01 is 2024-10-28, and 365 days after it is 2025-05-01. A cycle of 0,
    // empty or not a number keeps the entry date and asks for no visit. The work title falls back
    // to 次回予定 only for 0 and empty, while the tick title always puts the cycle text before 日後予定.
    const Case cases[] = {
        {u"180"_s, QDate(2024, 10, 28), true, u"点検 180日後予定"_s, u"点検 180日後予定"_s},
        {u"365"_s, QDate(2025, 5, 1), true, u"点検 365日後予定"_s, u"点検 365日後予定"_s},
        {u"1"_s, QDate(2024, 5, 2), true, u"点検 1日後予定"_s, u"点検 1日後予定"_s},
        {u"0"_s, entryDate, false, u"点検 次回予定"_s, u"点検 0日後予定"_s},
        {QString(), entryDate, false, u"点検 次回予定"_s, u"点検 日後予定"_s},
        // a hand-edited cycle that is not a number proposes no next visit
        {u"abc"_s, entryDate, false, u"点検 abc日後予定"_s, u"点検 abc日後予定"_s},
    };
    for (const Case& c : cases) {
        SekoRow work;
        work.SNo = u"S01"_s;
        work.SName = u"点検"_s;
        work.Cycle = c.cycle;
        EXPECT_EQ(nextVisitDate(entryDate, c.cycle), c.next) << c.cycle.toStdString();
        EXPECT_EQ(cycleAsksForNextVisit(c.cycle), c.asks) << c.cycle.toStdString();
        EXPECT_EQ(nextTitleForWork(work), c.workTitle) << c.cycle.toStdString();
        EXPECT_EQ(nextTitleOnTick(work), c.tickTitle) << c.cycle.toStdString();
    }
    EXPECT_EQ(nextDateCaption(QDate(2024, 10, 28)), u"次回予定日 （2024/10/28）"_s);
}

TEST(HistoryNextVisit, ScheduleOperationOfASave) {
    // With the first argument true, a true second argument gives Add and a false one gives no
    // change. With the first argument false, the second chooses Update or Delete.
    EXPECT_EQ(scheduleOperationForSave(true, true), ScheduleChange::Add);
    EXPECT_EQ(scheduleOperationForSave(true, false), std::nullopt);
    EXPECT_EQ(scheduleOperationForSave(false, true), ScheduleChange::Update);
    EXPECT_EQ(scheduleOperationForSave(false, false), ScheduleChange::Delete);
}

TEST(HistoryEntry, SaveChecksInOrder) {
    MasterIndexes masters;
    // Work S02 carries 取消 and a date in later fields yet is accepted, so those fields do not block
    // a save.
    masters.works = indexByFirstField({u"S01,点検,,,180"_s, u"S02,工事,,,0,,,,取消,2023/01/01,"_s});
    masters.parts = indexByFirstField({u"Z01,フィルター"_s});
    EntryInput valid;
    valid.logDate = QDate(2024, 5, 1);
    valid.syubetsu = u"点検"_s;
    valid.sNo = u"S01"_s;
    valid.man = u"佐藤"_s;
    valid.nextDate = QDate(2024, 5, 1);

    struct Case {
        const char* what;
        std::function<void(EntryInput&)> change;
        QString message;
    };
    // When staff and kind are both missing, the staff message is the one reported. s01 is refused
    // though S01 is listed. A part number is looked up on the third line too, and a model number
    // alone is not checked. An empty message means no problem.
    const Case cases[] = {
        {"valid", [](EntryInput&) {}, QString()},
        {"cancelled work passes", [](EntryInput& e) { e.sNo = u"S02"_s; }, QString()},
        {"no work", [](EntryInput& e) { e.sNo.clear(); }, u"工事番号を入力して下さい。"_s},
        {"no staff", [](EntryInput& e) { e.man.clear(); }, u"担当者名を入力して下さい。"_s},
        {"no kind", [](EntryInput& e) { e.syubetsu.clear(); }, u"種別を入力して下さい。"_s},
        {"staff before kind",
         [](EntryInput& e) {
             e.syubetsu.clear();
             e.man.clear();
         },
         u"担当者名を入力して下さい。"_s},
        {"lower case number", [](EntryInput& e) { e.sNo = u"s01"_s; },
         u"工事番号を正しく入力して下さい。"_s},
        {"unknown part on line 3", [](EntryInput& e) { e.parts[2].ZNo = u"Z99"_s; },
         u"資材番号を正しく入力して下さい。"_s},
        {"model without part number", [](EntryInput& e) { e.parts[4].Kataban = u"X"_s; },
         QString()},
    };
    for (const Case& c : cases) {
        EntryInput input = valid;
        c.change(input);
        EXPECT_EQ(refusalMessage(entryProblem(input, masters, u"工事"_s, u"資材"_s)), c.message)
            << c.what;
    }

    // With the box ticked, the next date must fall after the entry date: the same day and the day
    // before are refused, and the day after passes. Unticked, even an earlier date passes.
    EntryInput next = valid;
    next.nextTicked = true;
    EXPECT_EQ(refusalMessage(nextDateProblem(next)), u"次回予定日を確認して下さい。"_s) << "same day";
    next.nextDate = QDate(2024, 4, 30);
    EXPECT_EQ(refusalMessage(nextDateProblem(next)), u"次回予定日を確認して下さい。"_s) << "earlier";
    next.nextDate = QDate(2024, 5, 2);
    EXPECT_EQ(refusalMessage(nextDateProblem(next)), QString()) << "a day later";
    next.nextTicked = false;
    next.nextDate = QDate(2024, 4, 1);
    EXPECT_EQ(refusalMessage(nextDateProblem(next)), QString()) << "unticked dates are not checked";
}

TEST(HistoryEntry, LineRemovesCsvCharactersAndKeepsTheNextDateWhenUnticked) {
    EntryInput input;
    input.logDate = QDate(2024, 5, 1);
    input.syubetsu = u"点,検"_s;
    input.sName = u"エアコン\"点検'"_s;
    input.sNo = u"S01"_s;
    input.parts[1] = {u"Z\\02"_s, u"AB,123"_s};
    input.nextTicked = false;
    input.nextDate = QDate(2024, 6, 1);
    input.nextTitle = u"消える題"_s;
    input.man = u"佐藤，一郎"_s; // full-width comma stays
    // withoutCsvChars strips ASCII commas, double and single quotes and backslashes, while the
    // full-width comma stays. In the line, the five part pairs take fields 6 to 15, then flag,
    // next date, title and staff make 19. Unticked, the flag is 0, the title is dropped and the
    // date kept.
    const UserLogRow row = entryRow(u"20240501_143005"_s, withoutCsvChars(input));
    EXPECT_EQ(row.toLine(), u"20240501_143005,2024/05/01,点検,エアコン点検,S01,,,Z02,AB123,,,,,,,"
                            u"0,2024/06/01,,佐藤，一郎"_s);
    input.nextTicked = true;
    EXPECT_EQ(entryRow(u"k"_s, input).NextTitle, u"消える題"_s);
    EXPECT_EQ(entryRow(u"k"_s, input).NextFlag, u"1"_s);
}

TEST(HistoryFile, WritesCp932CrLfNineteenFieldsInKeyOrderWithSafetyCopy) {
    TestEnv env;
    const CustomerFiles files(env.dataFolder(), u"C001"_s);
    env.writeLines(u"User_C001.Dat"_s, {u"old line"_s});
    // Entries go in out of key order and come out sorted by key, in CP932 with CRLF endings, after
    // the file's old content has gone to the backup folder.
    QVector<UserLogRow> entries{entry(u"20240501_143005"_s, u"2024/05/01"_s),
                                entry(u"20240301_100000"_s, u"2024/03/01"_s, u"鈴木～"_s),
                                entry(u"20240401_090000"_s, u"2024/04/20"_s)};
    ASSERT_TRUE(
        succeeded(saveCustomerHistory(files.historyPath(), entries, env.state.BkupSystemFolder)));

    const QByteArray expected = sjis(
        u"20240301_100000,2024/03/01,点検,エアコン点検,S01,Z01,AB-123,,,,,,,,,0,2024/03/"
        u"01,,鈴木～\r\n"
        u"20240401_090000,2024/04/20,点検,エアコン点検,S01,Z01,AB-123,,,,,,,,,0,2024/04/"
        u"20,,佐藤\r\n"
        u"20240501_143005,2024/05/01,点検,エアコン点検,S01,Z01,AB-123,,,,,,,,,0,2024/05/01,,佐藤\r\n"_s);
    EXPECT_EQ(env.readFile(u"User_C001.Dat"_s), expected);
    // Splitting at \n leaves the \r on each line and an empty piece after the last one. Every real
    // line holds 18 commas, that is 19 fields.
    for (const QByteArray& line : env.readFile(u"User_C001.Dat"_s).split('\n')) {
        if (!line.isEmpty()) {
            EXPECT_EQ(line.count(','), 18);
        }
    }
    EXPECT_EQ(env.readFile(env.state.BkupSystemFolder + u"User_C001.Dat"_s), "old line\r\n");
}

TEST(HistoryFile, NoEntryLeftRemovesTheFileAfterTheSafetyCopy) {
    TestEnv env;
    const CustomerFiles files(env.dataFolder(), u"C001"_s);
    env.writeLines(u"User_C001.Dat"_s, {entry(u"20240501_143005"_s, u"2024/05/01"_s).toLine()});
    // With no entries the file is removed, but only after the backup copy, which still holds the
    // last entry.
    ASSERT_TRUE(
        succeeded(saveCustomerHistory(files.historyPath(), {}, env.state.BkupSystemFolder)));
    EXPECT_FALSE(env.exists(u"User_C001.Dat"_s));
    EXPECT_TRUE(
        env.readFile(env.state.BkupSystemFolder + u"User_C001.Dat"_s).startsWith("20240501"));
}

TEST(HistoryFile, FailedSafetyCopyLeavesTheFileAsItWas) {
    TestEnv env;
    const CustomerFiles files(env.dataFolder(), u"C001"_s);
    env.writeLines(u"User_C001.Dat"_s, {u"keep me"_s});
    // A folder where the copy should go makes the copy fail.
    QDir().mkpath(env.state.BkupSystemFolder + u"User_C001.Dat"_s);
    // The failed copy stops the rewrite with SafetyCopyFailed and the old bytes stay. A removal is
    // refused in the same situation under its own cause, and the file stays.
    const Status rewritten =
        saveCustomerHistory(files.historyPath(), {entry(u"20240501_143005"_s, u"2024/05/01"_s)},
                            env.state.BkupSystemFolder);
    ASSERT_FALSE(rewritten.ok());
    EXPECT_EQ(rewritten.cause(), Cause::SafetyCopyFailed);
    EXPECT_EQ(env.readFile(u"User_C001.Dat"_s), "keep me\r\n");
    const Status removed = saveCustomerHistory(files.historyPath(), {}, env.state.BkupSystemFolder);
    ASSERT_FALSE(removed.ok());
    EXPECT_EQ(removed.cause(), Cause::NotRemovedWithoutSafetyCopy);
    EXPECT_TRUE(env.exists(u"User_C001.Dat"_s));
}

TEST(HistoryFile, ShortAndMalformedLinesReadWithEmptyFields) {
    TestEnv env;
    env.writeLines(
        u"User_C001.Dat"_s,
        {u"20240101_090000,2024/01/01,点検"_s, QString(), u"20240102_090000,2024/13/45"_s,
         u"only-a-key"_s,
         u"20240103_090000,2024/01/03,点検,名,S01,,,,,,,,,,,1,2024/07/01,題,佐藤,extra"_s});
    // A blank line yields no record and short lines leave later fields empty. A date that is not a
    // date is kept as text, and a line holding only a key keeps it as the key.
    const Result<TableRead<UserLogRow>> read =
        readCustomerHistory(CustomerFiles(env.dataFolder(), u"C001"_s).historyPath());
    ASSERT_TRUE(succeeded(read));
    const TableRead<UserLogRow>& history = read.value();
    ASSERT_EQ(history.records.size(), 4) << "the blank line carries no entry";
    EXPECT_EQ(history.records[0].Syubetsu, u"点検"_s);
    EXPECT_EQ(history.records[0].Man, QString());
    EXPECT_EQ(history.records[1].LogDate, u"2024/13/45"_s);
    EXPECT_EQ(history.records[2].LogKey, u"only-a-key"_s);
    EXPECT_EQ(history.records[2].LogDate, QString());
    EXPECT_EQ(history.records[3].Man, u"佐藤"_s) << "fields after the 19th are ignored";

    // newestFirst orders by key, newest first, without changing any record, so a listed record's
    // line equals the line as read.
    const QVector<UserLogRow> listed = newestFirst(history.records);
    ASSERT_EQ(listed.size(), 4);
    EXPECT_EQ(listed[0].LogKey, u"20240103_090000"_s) << "newest first";
    EXPECT_EQ(listed[3].LogKey, u"20240101_090000"_s);
    EXPECT_EQ(listed[0].toLine(), history.records[3].toLine());
}

TEST(HistoryFile, ListOrderPutsNewEntriesOnTopAndEqualKeysBackInFileOrder) {
    QVector<UserLogRow> fileOrder{entry(u"20240501_143005"_s, u"2024/05/01"_s, u"佐藤"_s),
                                  entry(u"20240501_143005"_s, u"2024/05/01"_s, u"鈴木"_s),
                                  entry(u"20240601_090000"_s, u"2024/06/01"_s)};
    // For two entries with the same key, newestFirst lists the later one in the file (鈴木) first,
    // and fileOrderOf reverses that, so a round trip keeps file order. The entry prepended as
    // newest goes to the end of the file.
    QVector<UserLogRow> listed = newestFirst(fileOrder);
    EXPECT_EQ(listed[0].LogKey, u"20240601_090000"_s);
    EXPECT_EQ(listed[1].Man, u"鈴木"_s);
    listed.prepend(entry(u"20240701_090000"_s, u"2024/07/01"_s));
    const QVector<UserLogRow> back = fileOrderOf(listed);
    ASSERT_EQ(back.size(), 4);
    EXPECT_EQ(back[0].Man, u"佐藤"_s) << "equal keys keep their file order";
    EXPECT_EQ(back[1].Man, u"鈴木"_s);
    EXPECT_EQ(back[3].LogKey, u"20240701_090000"_s) << "an added entry comes last in the file";
    const QStringList lines = historyFileLines(back);
    EXPECT_TRUE(lines[0].endsWith(u"佐藤"_s));
    EXPECT_TRUE(lines[1].endsWith(u"鈴木"_s));
}

TEST(HistoryFiles, CustomerCodeThatWouldLeaveTheDataFolderIsRefused) {
    // Codes holding .., / or \, and the empty code, are refused, and CustomerFiles built from them
    // gives empty paths. Dots, spaces and kanji otherwise pass.
    for (const QString& code : {u"../evil"_s, u"a/b"_s, u".."_s, u"x\\y"_s, QString()}) {
        EXPECT_TRUE(customerCodeProblem(code)) << code.toStdString();
        const CustomerFiles files(u"/data/"_s, code);
        EXPECT_FALSE(files.isUsable());
        EXPECT_EQ(files.historyPath(), QString());
        EXPECT_EQ(files.memoPath(u"20240501_143005"_s, 1), QString());
    }
    for (const QString& code : {u"C001"_s, u"山田.1"_s, u"A B"_s}) {
        EXPECT_FALSE(customerCodeProblem(code)) << code.toStdString();
    }
    const CustomerFiles files(u"/data"_s, u"C001"_s);
    // The folder is joined with one slash whether or not it ends in one, and the memo number
    // follows the key with no separator.
    EXPECT_EQ(files.historyPath(), u"/data/User_C001.Dat"_s);
    EXPECT_EQ(files.memoPath(u"20240501_143005"_s, 2), u"/data/C001_Memo_20240501_1430052.dat"_s);
    EXPECT_EQ(files.attachmentListPath(u"20240501_143005"_s),
              u"/data/C001_Tenpu_20240501_143005.dat"_s);
    EXPECT_EQ(files.memoPath(u"../x"_s, 1), QString()) << "a key read from a file is checked too";
}

TEST(HistoryMemo, CommasAndLineBreaksRoundTripAndEmptyTextRemovesTheFile) {
    TestEnv env;
    const QString path = env.pathOf(u"C001_Memo_20240501_1430051.dat"_s);
    const QString text = u"室外機, 異音あり\n\"フィルター\" 交換,清掃\n最後の行は改行なし"_s;
    // LF in the text becomes CRLF on disk and LF again on reading, and no line break is added at
    // the end. Trailing empty lines are kept. Empty text removes the file, a missing file reads as
    // empty, and removing it again still succeeds.
    ASSERT_TRUE(succeeded(writeOrRemoveMemo(path, text)));
    EXPECT_EQ(env.readFile(path),
              sjis(u"室外機, 異音あり\r\n\"フィルター\" 交換,清掃\r\n最後の行は改行なし"_s));
    EXPECT_EQ(memoText(path), text);

    ASSERT_TRUE(succeeded(writeOrRemoveMemo(path, u"改行で終わる\n\n"_s)));
    EXPECT_EQ(env.readFile(path), sjis(u"改行で終わる\r\n\r\n"_s));
    EXPECT_EQ(memoText(path), u"改行で終わる\n\n"_s);

    ASSERT_TRUE(succeeded(writeOrRemoveMemo(path, QString())));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(memoText(path), QString());
    EXPECT_TRUE(succeeded(writeOrRemoveMemo(path, QString()))) << "no file to remove is fine";
}

TEST(HistoryMemo, TextOutsideTheCodePageIsKept) {
    TestEnv env;
    const QString path = env.pathOf(u"memo.dat"_s);
    // A character outside CP932 still reads back unchanged, so the memo is not narrowed to the
    // code page.
    ASSERT_TRUE(succeeded(writeOrRemoveMemo(path, u"𠮷野家で打合せ"_s)));
    EXPECT_EQ(memoText(path), u"𠮷野家で打合せ"_s);
}

TEST(HistoryAttachments, ListWrittenOnePathPerLineAndRemovedWhenEmpty) {
    TestEnv env;
    const QString path = env.pathOf(u"C001_Tenpu_20240501_143005.dat"_s);
    const QStringList documents{u"/home/user/文書/見積.xlsx"_s, u"/home/user/写真 1.jpg"_s};
    // Unlike a memo, each path ends in CRLF, the last one too. An empty list removes the file.
    ASSERT_TRUE(succeeded(writeOrRemoveAttachmentList(path, documents)));
    EXPECT_EQ(env.readFile(path),
              sjis(u"/home/user/文書/見積.xlsx\r\n/home/user/写真 1.jpg\r\n"_s));
    ASSERT_TRUE(succeeded(readAttachmentList(path)));
    EXPECT_EQ(readAttachmentList(path).value(), documents);
    ASSERT_TRUE(succeeded(writeOrRemoveAttachmentList(path, {})));
    EXPECT_FALSE(QFile::exists(path));
}

// Files of an entry that exist but cannot be read are never written over or removed by a
// save, whatever the save holds for them; files whose text is unchanged keep their bytes.
TEST(HistoryEntryFiles, UnreadableFilesAreKeptAndUnchangedFilesKeepTheirBytes) {
    // UTF-16 without a byte-order mark is not recognised, so files holding these bytes cannot be
    // read.
    const QByteArray utf16NoMark("m\0e\0m\0o\0", 8); // "memo" as UTF-16LE without a mark
    // NEC-selected 﨑 (0xED95) reads as U+FA11, which a fresh encode writes as 0xFAB1.
    const QByteArray necSelected("\x90\xEC\xED\x95\x82\xB3\x82\xF1", 8); // 川﨑さん
    struct Case {
        const char* name;
        QString memo1, memo2;
        QStringList attachments;
    };
    const Case cases[] = {
        {"everything emptied", {}, {}, {}},
        {"everything typed over", u"新しい内容"_s, u"新しい次回"_s, {u"/tmp/b.pdf"_s}},
        {"as read", {}, u"川\uFA11さん"_s, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestEnv env;
        const CustomerFiles files(env.dataFolder(), u"C001"_s);
        const QString key = u"20240501_143005"_s;
        // Memo 1 and the attachment list are unreadable and memo 2 is readable. Each case then
        // saves different text over them.
        env.writeFile(memoFileName(u"C001"_s, key, 1), utf16NoMark);
        env.writeFile(memoFileName(u"C001"_s, key, 2), necSelected);
        env.writeFile(attachmentListFileName(u"C001"_s, key), utf16NoMark);

        // readEntryFiles keeps the failure of each unreadable file and leaves its text empty. The
        // same record is passed to saveEntryFiles, which uses it to know which files to keep.
        StoredEntryFiles stored = readEntryFiles(files, key);
        ASSERT_TRUE(stored.memo1Unreadable.has_value());
        EXPECT_EQ(stored.memo1Unreadable->cause, Cause::UnknownEncoding);
        EXPECT_FALSE(stored.memo2Unreadable.has_value());
        EXPECT_EQ(stored.text.memo2, u"川\uFA11さん"_s);
        ASSERT_TRUE(stored.attachmentsUnreadable.has_value());
        EXPECT_TRUE(stored.text.memo1.isEmpty() && stored.text.attachments.isEmpty());

        const QVector<Failure> failures =
            saveEntryFiles(files, key, {c.memo1, c.memo2, c.attachments}, stored);
        // A read-only field cannot hold new text; where a caller passes some anyway the
        // refusal names the file that was kept.
        for (const Failure& failure : failures) {
            EXPECT_EQ(failure.cause, Cause::UnsafeOverwrite);
            EXPECT_TRUE(failure.originalKept);
        }
        // Only new text for an unreadable file counts as a failure. A request to empty one is
        // silently declined, so the all-empty case reports nothing.
        EXPECT_EQ(failures.size(), int(!c.memo1.isEmpty()) + int(!c.attachments.isEmpty()));
        EXPECT_EQ(env.readFile(memoFileName(u"C001"_s, key, 1)), utf16NoMark);
        EXPECT_EQ(env.readFile(attachmentListFileName(u"C001"_s, key)), utf16NoMark);
        // If memo 2 is unchanged from the read it keeps its exact bytes, an emptied memo 2 is
        // removed, and new text is written as CP932.
        if (c.memo2 == stored.text.memo2 && c.memo2.startsWith(u"川"_s))
            EXPECT_EQ(env.readFile(memoFileName(u"C001"_s, key, 2)), necSelected)
                << "an unchanged memo is not written at all";
        else if (c.memo2.isEmpty())
            EXPECT_FALSE(env.exists(memoFileName(u"C001"_s, key, 2)));
        else
            EXPECT_EQ(env.readFile(memoFileName(u"C001"_s, key, 2)), sjis(c.memo2));
    }
}

TEST(HistoryEntryFiles, TheWritersThemselvesRefuseToReplaceOrRemoveAnUnreadableFile) {
    TestEnv env;
    const QByteArray utf16NoMark("m\0e\0m\0o\0", 8);
    const QString memo = env.pathOf(u"memo.dat"_s);
    const QString list = env.pathOf(u"list.dat"_s);
    env.writeFile(memo, utf16NoMark);
    env.writeFile(list, utf16NoMark);
    // Without a StoredEntryFiles record the writers check the file themselves. Removing and
    // replacing an unreadable file are both refused with UnsafeOverwrite, and the bytes stay.
    EXPECT_EQ(readMemo(memo).cause(), Cause::UnknownEncoding);
    EXPECT_EQ(readAttachmentList(list).cause(), Cause::UnknownEncoding);
    for (const Status& refused :
         {writeOrRemoveMemo(memo, QString()), writeOrRemoveMemo(memo, u"上書き"_s),
          writeOrRemoveAttachmentList(list, {}), writeOrRemoveAttachmentList(list, {u"/a"_s})})
        EXPECT_EQ(refused.cause(), Cause::UnsafeOverwrite);
    EXPECT_EQ(env.readFile(memo), utf16NoMark);
    EXPECT_EQ(env.readFile(list), utf16NoMark);
}

TEST(HistoryAttachments, FolderOfADocument) {
    // The folder is the text before the last / or \, the root stays /, and a bare name or empty
    // text has no folder.
    EXPECT_EQ(attachmentFolder(u"C:\\文書\\見積.xlsx"_s), u"C:\\文書"_s);
    EXPECT_EQ(attachmentFolder(u"/home/user/文書/見積.xlsx"_s), u"/home/user/文書"_s);
    EXPECT_EQ(attachmentFolder(u"/見積.xlsx"_s), u"/"_s);
    EXPECT_EQ(attachmentFolder(u"見積.xlsx"_s), QString());
    EXPECT_EQ(attachmentFolder(QString()), QString());
}

TEST(HistoryDelete, MiddleEntryRemovedMemosBackedUpAttachmentListKept) {
    TestEnv env;
    const CustomerFiles files(env.dataFolder(), u"C001"_s);
    QVector<UserLogRow> entries{entry(u"20240301_100000"_s, u"2024/03/01"_s),
                                entry(u"20240401_090000"_s, u"2024/04/01"_s),
                                entry(u"20240501_143005"_s, u"2024/05/01"_s)};
    ASSERT_TRUE(
        succeeded(saveCustomerHistory(files.historyPath(), entries, env.state.BkupSystemFolder)));
    const QString key = u"20240401_090000"_s;
    // An empty failure list means both memos and the attachment list were written.
    ASSERT_TRUE(saveEntryFiles(files, key, {u"内容"_s, u"次回"_s, {u"/tmp/a.pdf"_s}}).isEmpty());

    // entries is changed in place: the chosen entry leaves the vector and the file is rewritten
    // from it. Both memos of the key are removed after copies reach the backup folder, while the
    // attachment list stays where it was.
    const Result<EntryDeletion> deletion =
        deleteHistoryEntry(files, entries, 1, env.state.BkupSystemFolder);
    ASSERT_TRUE(succeeded(deletion));
    EXPECT_TRUE(deletion->memoFailures.isEmpty());
    ASSERT_EQ(entries.size(), 2);
    const QStringList lines = env.readLines(u"User_C001.Dat"_s);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(u"20240301_100000"_s));
    EXPECT_TRUE(lines[1].startsWith(u"20240501_143005"_s));
    for (int which : {1, 2}) {
        const QString name = memoFileName(u"C001"_s, key, which);
        EXPECT_FALSE(env.exists(name));
        EXPECT_TRUE(env.exists(env.state.BkupSystemFolder + name));
    }
    EXPECT_EQ(env.readFile(env.state.BkupSystemFolder + memoFileName(u"C001"_s, key, 1)),
              sjis(u"内容"_s));
    EXPECT_TRUE(env.exists(attachmentListFileName(u"C001"_s, key)));
}

TEST(HistoryDelete, EntryWhoseKeyAnotherEntrySharesKeepsTheSharedMemos) {
    TestEnv env;
    const CustomerFiles files(env.dataFolder(), u"C001"_s);
    const QString key = u"20240501_143005"_s;
    QVector<UserLogRow> entries{entry(key, u"2024/05/01"_s, u"佐藤"_s),
                                entry(key, u"2024/05/01"_s, u"鈴木"_s)};
    ASSERT_TRUE(saveEntryFiles(files, key, {u"共有メモ"_s, QString(), {}}).isEmpty());
    // The two entries share a key, so deleting one reports keyStillUsed and leaves the key's memo
    // files in place for the other.
    const Result<EntryDeletion> deletion =
        deleteHistoryEntry(files, entries, 0, env.state.BkupSystemFolder);
    ASSERT_TRUE(succeeded(deletion));
    EXPECT_TRUE(deletion->keyStillUsed);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].Man, u"鈴木"_s) << "only the chosen entry goes";
    EXPECT_TRUE(env.exists(memoFileName(u"C001"_s, key, 1)));
}
