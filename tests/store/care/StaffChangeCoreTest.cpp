// The staff bulk change without a window.
#include "Iconv.h"
#include "TestEnv.h"
#include "store/care/StaffChange.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>

using namespace kivora;
using namespace kivora::testing;

namespace {

// Builds one history line of 19 comma-separated fields: key, date, five filled fields, eight empty
// ones, then 1, a date and 次回, with the staff name as the 19th. A tail such as ",余分" adds a 20th
// field.
QString entry(const QString& key, const QString& date, const QString& man,
              const QString& tail = {}) {
    return key + u',' + date + QStringLiteral(",点検,作業,S1,Z1,K1,,,,,,,,,1,2024/09/01,次回,") +
           man + tail;
}

// Fixture with three customers, C1 to C3, in the customer table; each test writes its own history
// files User_<code>.Dat and schedule Kivo.dat.
class StaffChange : public ::testing::Test {
protected:
    StaffChange() {
        env.writeFile(QStringLiteral("User.Tbl"),
                      iconvLines({QStringLiteral("C1,田中太郎,,,,,,20240101"),
                                  QStringLiteral("C2,鈴木花子,,,,,,20240101"),
                                  QStringLiteral("C3,佐藤一郎,,,,,,19000101")}));
    }
    // Records each progress call as "first|second" in shown, then changes the staff name from one
    // to the other across the data folder.
    StaffChangeResult run(const QString& from, const QString& to) {
        StaffChangeProgress progress;
        progress.show = [this](const QString& a, const QString& b) { shown.append(a + u'|' + b); };
        return changeStaffEverywhere(env.store, env.state.DataFolder, from, to, progress);
    }
    // Path under BkupSystemFolder where a file's original bytes are kept before it is rewritten.
    QString system(const QString& name) const { return env.state.BkupSystemFolder + name; }

    TestEnv env;
    QStringList shown;
};

// One of three entries names 佐藤, so historyEntries is 1 and the whole file is rewritten. The
// matched line loses its 20th field, and the three-field line is padded with 16 empty fields to
// 19. The original bytes are kept in the system folder and DataUpdated becomes 1. With no
// Kivo.dat, the schedule is neither written nor reported as existing.
TEST_F(StaffChange, HistoryFileWithOneMatchIsRewrittenWholeWithNineteenFields) {
    const QByteArray before =
        iconvLines({entry(QStringLiteral("20240101_100000"), QStringLiteral("2024/01/01"),
                          QStringLiteral("山田")),
                    entry(QStringLiteral("20240201_100000"), QStringLiteral("2024/02/01"),
                          QStringLiteral("佐藤"), QStringLiteral(",余分")),
                    QStringLiteral("20240301_100000,2024/03/01,点検")});
    env.writeFile(QStringLiteral("User_C1.Dat"), before);
    const StaffChangeResult result = run(QStringLiteral("佐藤"), QStringLiteral("伊藤"));
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.historyEntries, 1);
    EXPECT_EQ(result.changedFiles, QStringList{QStringLiteral("User_C1.Dat")});
    EXPECT_EQ(env.readFile(QStringLiteral("User_C1.Dat")),
              iconvLines({entry(QStringLiteral("20240101_100000"), QStringLiteral("2024/01/01"),
                                QStringLiteral("山田")),
                          entry(QStringLiteral("20240201_100000"), QStringLiteral("2024/02/01"),
                                QStringLiteral("伊藤")),
                          QStringLiteral("20240301_100000,2024/03/01,点検,,,,,,,,,,,,,,,,")}));
    EXPECT_EQ(env.readFile(system(QStringLiteral("User_C1.Dat"))), before);
    EXPECT_EQ(env.state.DataUpdated, 1);
    EXPECT_FALSE(result.scheduleWritten);
    EXPECT_FALSE(result.scheduleFileExists);
}

// An entry whose staff stays goes back as the bytes it was read from, with its NEC-selected
// code (0xED95, which a fresh encode writes as 0xFAB1); only the changed entry is encoded.
TEST_F(StaffChange, EntriesThatKeepTheirStaffKeepTheirBytes) {
    QByteArray kept = iconvLines({entry(QStringLiteral("20240101_100000"),
                                        QStringLiteral("2024/01/01"), QStringLiteral("山田"))});
    // iconvLines ends each line with CRLF, which chopped(2) drops. The replace puts the bytes ED
    // 95 in front of the first encoded 作業 in the kept line.
    kept.replace(iconvLines({QStringLiteral("作業")}).chopped(2),
                 QByteArray("\xED\x95") + iconvLines({QStringLiteral("作業")}).chopped(2));
    const QByteArray changed = iconvLines({entry(QStringLiteral("20240201_100000"),
                                                 QStringLiteral("2024/02/01"),
                                                 QStringLiteral("佐藤"))});
    env.writeFile(QStringLiteral("User_C1.Dat"), kept + changed);
    const StaffChangeResult result = run(QStringLiteral("佐藤"), QStringLiteral("伊藤"));
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.historyEntries, 1);
    // The expected file is the kept bytes unchanged, followed by a fresh encode of the changed
    // line only.
    EXPECT_EQ(env.readFile(QStringLiteral("User_C1.Dat")),
              kept + iconvLines({entry(QStringLiteral("20240201_100000"),
                                       QStringLiteral("2024/02/01"), QStringLiteral("伊藤"))}));
}

// Each case gets its own environment with the single customer C2. historyEntries counts matches in
// User_C2.Dat, and scheduleLines counts matches in Kivo.dat. An empty expectedSchedule means
// nothing is written, so the file, DataUpdated and the system folder stay as they were.
TEST_F(StaffChange, ScheduleAndHistoryCasesOfTheWindow) {
    struct Case {
        const char* name;
        QStringList history; // User_C2.Dat
        QStringList schedule;
        int historyEntries;
        int scheduleLines;
        QStringList expectedSchedule; // empty: file untouched
    };
    const QString man = QStringLiteral("佐藤");
    // In the first case only K1's staff field matches. The written schedule drops the trailing
    // empty field of every line, the unchanged K2 line included. In the last case the name is
    // compared whole, so "佐藤 " with a trailing blank does not match.
    const Case cases[] = {
        {"only in the schedule",
         {entry(QStringLiteral("K1"), QStringLiteral("2024/01/01"), QStringLiteral("山田"))},
         {QStringLiteral("K1,C2,2024/09/01,次回,佐藤,"),
          QStringLiteral("K2,C1,2024/09/02,次回,山田,")},
         0,
         1,
         {QStringLiteral("K1,C2,2024/09/01,次回,伊藤"),
          QStringLiteral("K2,C1,2024/09/02,次回,山田")}},
        {"in no file",
         {entry(QStringLiteral("K1"), QStringLiteral("2024/01/01"), QStringLiteral("山田"))},
         {QStringLiteral("K2,C1,2024/09/02,次回,山田,")},
         0,
         0,
         {}},
        {"trailing blank is another name",
         {entry(QStringLiteral("K1"), QStringLiteral("2024/01/01"), QStringLiteral("佐藤 "))},
         {QStringLiteral("K2,C1,2024/09/02,次回,佐藤 ,")},
         0,
         0,
         {}},
    };
    for (const Case& c : cases) {
        TestEnv local;
        local.writeFile(QStringLiteral("User.Tbl"), iconvLines({QStringLiteral("C2,鈴木花子")}));
        const QByteArray history = iconvLines(c.history);
        const QByteArray schedule = iconvLines(c.schedule);
        local.writeFile(QStringLiteral("User_C2.Dat"), history);
        local.writeFile(QStringLiteral("Kivo.dat"), schedule);
        // Called without a progress argument.
        const StaffChangeResult result = changeStaffEverywhere(local.store, local.state.DataFolder,
                                                               man, QStringLiteral("伊藤"));
        ASSERT_TRUE(result.ok()) << c.name;
        EXPECT_EQ(result.historyEntries, c.historyEntries) << c.name;
        EXPECT_EQ(result.scheduleLines, c.scheduleLines) << c.name;
        EXPECT_EQ(local.readFile(QStringLiteral("User_C2.Dat")), history) << c.name;
        if (c.expectedSchedule.isEmpty()) {
            EXPECT_EQ(local.readFile(QStringLiteral("Kivo.dat")), schedule) << c.name;
            EXPECT_FALSE(result.scheduleWritten) << c.name;
            EXPECT_EQ(local.state.DataUpdated, 0) << c.name;
            EXPECT_TRUE(QDir(local.state.BkupSystemFolder).isEmpty()) << c.name;
        } else {
            EXPECT_EQ(local.readFile(QStringLiteral("Kivo.dat")), iconvLines(c.expectedSchedule))
                << c.name;
            // The schedule's original bytes are copied to the system folder before the rewrite.
            EXPECT_EQ(local.readFile(local.state.BkupSystemFolder + QStringLiteral("Kivo.dat")),
                      schedule);
            EXPECT_TRUE(result.scheduleWritten) << c.name;
            EXPECT_EQ(local.state.DataUpdated, 1) << c.name;
        }
    }
}

// The checks run in order: no current name, no new name after cleaning, the same names after
// cleaning, then a name that cannot be stored. cleanStaffName drops commas, quote marks and
// control characters, so ",'\"" becomes empty, while "佐,藤" and "佐藤\r\n" both become 佐藤 and equal
// the current name. 𠮷田 is refused as Unstorable, and its message suggests 吉 in place of 𠮷.
TEST_F(StaffChange, NamesAreCheckedInOrderAndTheNewNameIsCleaned) {
    struct Case {
        QString current, typedNew;
        std::optional<RefusalReason> expected;
    };
    const Case cases[] = {
        {QString(), QStringLiteral("伊藤"), RefusalReason::StaffNoCurrentName},
        {QStringLiteral("佐藤"), QString(), RefusalReason::StaffNoNewName},
        {QStringLiteral("佐藤"), QStringLiteral(",'\""), RefusalReason::StaffNoNewName},
        {QStringLiteral("佐藤"), QStringLiteral("佐藤"), RefusalReason::StaffSameNames},
        {QStringLiteral("佐藤"), QStringLiteral("佐,藤"), RefusalReason::StaffSameNames},
        {QStringLiteral("佐藤"), QStringLiteral("𠮷田"), RefusalReason::Unstorable},
        // A name copied from a spreadsheet cell carries a line break; control characters
        // never reach a table line.
        {QStringLiteral("佐藤"), QStringLiteral("\r\n\t"), RefusalReason::StaffNoNewName},
        {QStringLiteral("佐藤"), QStringLiteral("佐藤\r\n"), RefusalReason::StaffSameNames},
        {QStringLiteral("佐藤"), QStringLiteral("伊藤"), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(reasonOf(checkStaffNames(c.current, cleanStaffName(c.typedNew))), c.expected)
            << c.typedNew.toStdString();
    EXPECT_EQ(refusalMessage(checkStaffNames(QString(), QStringLiteral("伊藤"))),
              QStringLiteral("現在の担当者を指定して下さい"));
    EXPECT_EQ(refusalMessage(checkStaffNames(QStringLiteral("佐藤"), QStringLiteral("佐藤"))),
              QStringLiteral("同じ担当者が指定されています?"));
    EXPECT_TRUE(refusalMessage(checkStaffNames(QStringLiteral("佐藤"), QStringLiteral("𠮷田")))
                    .contains(QStringLiteral("「𠮷」→「吉」")));
    EXPECT_EQ(cleanStaffName(QStringLiteral("新人\r\n")), u"新人");
    // Four UTF-16 units including a NUL and a tab; both are dropped.
    EXPECT_EQ(cleanStaffName(QString::fromUtf16(u"新\0人\t", 4)), u"新人");
}

// The new name is cleaned before the run, so "伊藤,\"新\"" becomes 伊藤新 and neither file gains a field
// from the comma.
TEST_F(StaffChange, CommaInTheNewNameDoesNotSplitTheLine) {
    env.writeFile(QStringLiteral("User_C1.Dat"),
                  iconvLines({entry(QStringLiteral("K1"), QStringLiteral("2024/01/01"),
                                    QStringLiteral("佐藤"))}));
    env.writeFile(QStringLiteral("Kivo.dat"),
                  iconvLines({QStringLiteral("K1,C1,2024/09/01,次回,佐藤")}));
    const QString cleaned = cleanStaffName(QStringLiteral("伊藤,\"新\""));
    ASSERT_TRUE(run(QStringLiteral("佐藤"), cleaned).ok());
    EXPECT_EQ(env.readFile(QStringLiteral("User_C1.Dat")),
              iconvLines({entry(QStringLiteral("K1"), QStringLiteral("2024/01/01"),
                                QStringLiteral("伊藤新"))}));
    EXPECT_EQ(env.readFile(QStringLiteral("Kivo.dat")),
              iconvLines({QStringLiteral("K1,C1,2024/09/01,次回,伊藤新")}));
}

// Each of the three customers has one matching entry, and the schedule matches too. A folder at
// the system path of User_C2.Dat blocks its copy, so the run stops there with SafetyCopyFailed.
// User_C1.Dat is already changed, so DataUpdated is 1, and User_C3.Dat and Kivo.dat are listed as
// not written. The message names all of these files and says that a rerun finishes the change.
TEST_F(StaffChange, WriteFailingPartWayNamesTheFilesAndARerunFinishes) {
    for (const char* code : {"C1", "C2", "C3"})
        env.writeFile(QStringLiteral("User_%1.Dat").arg(QLatin1String(code)),
                      iconvLines({entry(QStringLiteral("K1"), QStringLiteral("2024/01/01"),
                                        QStringLiteral("佐藤"))}));
    env.writeFile(QStringLiteral("Kivo.dat"),
                  iconvLines({QStringLiteral("K1,C1,2024/09/01,次回,佐藤")}));
    // The safety copy of the second file cannot be made: a folder holds its name.
    QDir().mkpath(system(QStringLiteral("User_C2.Dat")));

    const StaffChangeResult failed = run(QStringLiteral("佐藤"), QStringLiteral("伊藤"));
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.failure->cause, Cause::SafetyCopyFailed);
    EXPECT_EQ(failed.changedFiles, QStringList{QStringLiteral("User_C1.Dat")});
    EXPECT_EQ(failed.failedFile, u"User_C2.Dat");
    EXPECT_FALSE(failed.stoppedBeforeWriting);
    EXPECT_EQ(failed.filesNotWritten,
              (QStringList{QStringLiteral("User_C3.Dat"), QStringLiteral("Kivo.dat")}));
    EXPECT_EQ(env.state.DataUpdated, 1);
    const QString message = staffChangeFailureMessage(failed);
    EXPECT_TRUE(message.contains(QStringLiteral("User_C1.Dat")));
    EXPECT_TRUE(message.contains(QStringLiteral("変更できなかったファイル: User_C2.Dat")));
    EXPECT_TRUE(message.contains(QStringLiteral("User_C3.Dat")));
    EXPECT_TRUE(message.contains(QStringLiteral("もう一度実行すると残りの変更を行います。")));
    EXPECT_EQ(env.readFile(QStringLiteral("Kivo.dat")),
              iconvLines({QStringLiteral("K1,C1,2024/09/01,次回,佐藤")}));

    QDir(system(QStringLiteral("User_C2.Dat"))).removeRecursively();
    // On the rerun User_C1.Dat no longer names 佐藤, so only the other three files change, the
    // schedule last.
    const StaffChangeResult rerun = run(QStringLiteral("佐藤"), QStringLiteral("伊藤"));
    ASSERT_TRUE(rerun.ok());
    EXPECT_EQ(rerun.changedFiles,
              (QStringList{QStringLiteral("User_C2.Dat"), QStringLiteral("User_C3.Dat"),
                           QStringLiteral("Kivo.dat")}));
    for (const char* code : {"C1", "C2", "C3"})
        EXPECT_EQ(env.readFile(QStringLiteral("User_%1.Dat").arg(QLatin1String(code))),
                  iconvLines({entry(QStringLiteral("K1"), QStringLiteral("2024/01/01"),
                                    QStringLiteral("伊藤"))}));
}

// Every file is read and checked before the first is written: one that cannot be read or
// holds bytes that fit no character stops the run with nothing changed, and names the file.
TEST_F(StaffChange, AFileThatCannotBeUsedStopsTheRunBeforeAnythingIsWritten) {
    const QByteArray matching = iconvLines(
        {entry(QStringLiteral("K1"), QStringLiteral("2024/01/01"), QStringLiteral("佐藤"))});
    const QByteArray schedule = iconvLines({QStringLiteral("K1,C1,2024/09/01,次回,佐藤")});
    // UTF-16 without a byte-order mark is not read at all.
    const QByteArray unreadable("C\0003\0,\0\r\0\n\0", 10);
    const QByteArray damaged = iconvLines({entry(QStringLiteral("K1"), QStringLiteral("2024/01/01"),
                                                 QStringLiteral("山田"))}) +
                               QByteArray("\x82\r\n");
    // Each case spoils one file of an otherwise matching setup; even User_C2.Dat, which holds
    // nothing to change, stops the run. A folder in place of the table gives ReadFailed, UTF-16
    // with no byte-order mark gives UnknownEncoding, and a stray trailing byte gives
    // UndecodableText.
    struct Case {
        const char* name;
        std::function<void(TestEnv&)> spoil;
        QString failedFile;
        Cause cause;
    };
    const Case cases[] = {
        {"customer table is a folder",
         [](TestEnv& e) {
             QFile::remove(e.state.UserPath);
             QDir().mkpath(e.state.UserPath);
         },
         QStringLiteral("User.Tbl"), Cause::ReadFailed},
        {"damaged customer table",
         [](TestEnv& e) {
             e.writeFile(QStringLiteral("User.Tbl"),
                         iconvLines({QStringLiteral("C1,田中太郎"), QStringLiteral("C2,鈴木花子"),
                                     QStringLiteral("C3,佐藤一郎")}) +
                             QByteArray("C4,\xFF\r\n"));
         },
         QStringLiteral("User.Tbl"), Cause::UndecodableText},
        {"unreadable history file that does not name the staff",
         [&](TestEnv& e) { e.writeFile(QStringLiteral("User_C2.Dat"), unreadable); },
         QStringLiteral("User_C2.Dat"), Cause::UnknownEncoding},
        {"damaged history file",
         [&](TestEnv& e) { e.writeFile(QStringLiteral("User_C3.Dat"), damaged); },
         QStringLiteral("User_C3.Dat"), Cause::UndecodableText},
        {"damaged schedule",
         [&](TestEnv& e) { e.writeFile(QStringLiteral("Kivo.dat"), schedule + "\x82\r\n"); },
         QStringLiteral("Kivo.dat"), Cause::UndecodableText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestEnv local;
        local.writeFile(QStringLiteral("User.Tbl"),
                        iconvLines({QStringLiteral("C1,田中太郎"), QStringLiteral("C2,鈴木花子"),
                                    QStringLiteral("C3,佐藤一郎")}));
        local.writeFile(QStringLiteral("User_C1.Dat"), matching);
        local.writeFile(QStringLiteral("Kivo.dat"), schedule);
        c.spoil(local);
        const QByteArray c1Before = local.readFile(QStringLiteral("User_C1.Dat"));
        const QByteArray scheduleBefore = local.readFile(QStringLiteral("Kivo.dat"));

        const StaffChangeResult result = changeStaffEverywhere(
            local.store, local.state.DataFolder, QStringLiteral("佐藤"), QStringLiteral("伊藤"));
        ASSERT_FALSE(result.ok());
        // The run stops before writing: changedFiles is empty, no original was copied to the
        // system folder, and DataUpdated stays 0.
        EXPECT_TRUE(result.stoppedBeforeWriting);
        EXPECT_EQ(result.failure->cause, c.cause);
        EXPECT_EQ(result.failedFile, c.failedFile);
        EXPECT_TRUE(result.changedFiles.isEmpty());
        EXPECT_EQ(local.readFile(QStringLiteral("User_C1.Dat")), c1Before);
        EXPECT_EQ(local.readFile(QStringLiteral("Kivo.dat")), scheduleBefore);
        EXPECT_EQ(local.state.DataUpdated, 0);
        EXPECT_FALSE(result.scheduleWritten);
        EXPECT_TRUE(QDir(local.state.BkupSystemFolder).isEmpty());

        // The message says no file was changed, names the spoiled file, and leaves out the rerun
        // hint.
        const QString message = staffChangeFailureMessage(result);
        EXPECT_TRUE(message.contains(QStringLiteral("どのファイルも変更していません。")));
        EXPECT_TRUE(message.contains(c.failedFile)) << message.toStdString();
        EXPECT_FALSE(message.contains(QStringLiteral("もう一度実行すると")))
            << message.toStdString();
    }
}

// C3's history file is found under its lowercase name and listed in that spelling. The first
// progress text names C1 from the customer table even though C1 has no history file. The schedule
// check is shown, and saving is shown last, each with an empty second text.
TEST_F(StaffChange, HistoryFileIsFoundWithoutRegardToLetterCaseAndProgressIsShown) {
    env.writeFile(QStringLiteral("user_c3.dat"),
                  iconvLines({entry(QStringLiteral("K1"), QStringLiteral("2024/01/01"),
                                    QStringLiteral("佐藤"))}));
    const StaffChangeResult result = run(QStringLiteral("佐藤"), QStringLiteral("伊藤"));
    EXPECT_EQ(result.changedFiles, QStringList{QStringLiteral("user_c3.dat")});
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.first(), QStringLiteral("顧客台帳(対応記録) 田中太郎 さん|"));
    EXPECT_TRUE(shown.contains(QStringLiteral("予定一覧を確認中です。|")));
    EXPECT_EQ(shown.last(), QStringLiteral("変更を保存しています。|"));
}

} // namespace
