// The close-time sequence without a window: backup log, monthly and generation backups,
// the purge switch, the purge of past visits and the error log.
#include "store/care/Housekeeping.h"
#include "FolderFiles.h"
#include "Iconv.h"
#include "TestEnv.h"
#include "store/care/Backup.h"
#include "store/files/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "../files/FileSizeLimit.h"

using namespace kivora;
using namespace kivora::testing;

namespace {

// Fixture whose clock reads 2024-05-01 09:05:03, with one customer C1 and a history file for that
// customer.
class Housekeeping : public ::testing::Test {
protected:
    Housekeeping() {
        env.clock.set(QDateTime(QDate(2024, 5, 1), QTime(9, 5, 3)));
        env.writeFile(
            QStringLiteral("User.Tbl"),
            iconvLines({QStringLiteral("C1,田中太郎,タナカタロウ,100-0005,東京都,,,20240101")}));
        env.writeFile(
            QStringLiteral("User_C1.Dat"),
            iconvLines({QStringLiteral("20240101_100000,2024/01/01,点検,,,,,,,,,,,,,0,,,山田")}));
    }

    // Runs the close with the purge box ticked or not, collecting every busy text it shows into
    // busyTexts.
    HousekeepingResult close(bool purgeChecked = false) {
        HousekeepingOptions options;
        options.purgeChecked = purgeChecked;
        options.busy = [this](const QString& text) { busyTexts.append(text); };
        return runCloseHousekeeping(env.state, env.store, env.dialogs, env.clock, options);
    }

    QString bkup(const QString& name) const { return env.state.BkupFolder + name; }
    QByteArray logBytes() const { return env.readFile(bkup(QStringLiteral("BKUP.Log"))); }
    QString ini(const QString& section, const QString& key) const {
        return IniFile(env.state.SizeIniPath).readString(section, key, QStringLiteral("<none>"));
    }
    // Generation folders only, found by the BkupAuto name prefix.
    QStringList autoFolders() const {
        return QDir(env.state.BkupFolder)
            .entryList({QStringLiteral("BkupAuto*")}, QDir::Dirs | QDir::NoDotAndDotDot);
    }

    TestEnv env;
    QStringList busyTexts;
};

TEST_F(Housekeeping, FirstCloseEverCreatesTheLogThenTakesTheMonthlyBackup) {
    // No stored month is set, so the monthly backup is due; no generation backup runs.
    const HousekeepingResult result = close();
    EXPECT_TRUE(result.monthlyRan);
    EXPECT_TRUE(result.monthlyOk);
    EXPECT_FALSE(result.automaticRan);
    const QString folder = bkup(QStringLiteral("BkupMonthly202405"));
    EXPECT_EQ(filesOf(folder), filesOf(env.state.DataFolder));
    // New lines go in front of the log, so the creation line, written first, ends up last, after
    // the monthly line.
    EXPECT_EQ(
        logBytes(),
        iconvCp932(QStringLiteral("■ 月次自動　      2024年05月01日 09時05分03秒 ") + folder +
                   QStringLiteral("\r\nバックアップログ作成　2024年05月01日 09時05分03秒\r\n")));
    EXPECT_EQ(env.state.settings.BkupYm, u"202405");
    EXPECT_EQ(ini(QStringLiteral("BKUP"), QStringLiteral("YM")), u"202405");
    // AUTO=0 records that the purge box was not ticked.
    EXPECT_EQ(ini(QStringLiteral("YOTEI"), QStringLiteral("AUTO")), u"0");
    EXPECT_TRUE(autoFolders().isEmpty());
    EXPECT_EQ(busyTexts, QStringList{QStringLiteral("月初めのバックアップをしています。")});
    EXPECT_TRUE(env.dialogs.boxes.isEmpty());
    // With no errors in the run, Error.log is not created.
    EXPECT_FALSE(env.exists(QStringLiteral("Error.log")));
}

TEST_F(Housekeeping, MonthlyBackupRunsOnlyOnTheFirstCloseOfANewMonth) {
    struct Case {
        const char* lastMonth;
        QDate today;
        const char* expectedFolder; // nullptr: no monthly backup
    };
    // Cases cover the same month, the next month, a year rollover, the stored value 2001, and a
    // stored month later than today, which is not taken as already backed up.
    const Case cases[] = {
        {"202405", QDate(2024, 5, 31), nullptr},
        {"202405", QDate(2024, 6, 1), "BkupMonthly202406"},
        {"202412", QDate(2025, 1, 1), "BkupMonthly202501"},
        {"2001", QDate(2024, 5, 1), "BkupMonthly202405"},
        // A month after today (a close under a wrong clock) does not stop the backups.
        {"202501", QDate(2024, 12, 31), "BkupMonthly202412"},
    };
    for (const Case& c : cases) {
        // A separate environment per case; the creation lines below show 14:30:05 as this clock's
        // time of day after setToday.
        TestEnv local;
        local.clock.setToday(c.today);
        local.state.settings.BkupYm = QString::fromLatin1(c.lastMonth);
        const HousekeepingResult result =
            runCloseHousekeeping(local.state, local.store, local.dialogs, local.clock, {});
        const QStringList monthly =
            QDir(local.state.BkupFolder)
                .entryList({QStringLiteral("BkupMonthly*")}, QDir::Dirs | QDir::NoDotAndDotDot);
        if (c.expectedFolder) {
            EXPECT_TRUE(result.monthlyOk) << c.lastMonth;
            EXPECT_EQ(monthly, QStringList{QString::fromLatin1(c.expectedFolder)}) << c.lastMonth;
            // right(6) takes the month from the folder name, for example 202406 from
            // BkupMonthly202406.
            EXPECT_EQ(local.state.settings.BkupYm, QString::fromLatin1(c.expectedFolder).right(6));
        } else {
            EXPECT_FALSE(result.monthlyRan) << c.lastMonth;
            EXPECT_TRUE(monthly.isEmpty()) << c.lastMonth;
            EXPECT_EQ(local.state.settings.BkupYm, QString::fromLatin1(c.lastMonth));
            // Only the creation line.
            EXPECT_EQ(local.readFile(local.state.BkupFolder + QStringLiteral("BKUP.Log")),
                      iconvCp932(QStringLiteral("バックアップログ作成　") +
                                 c.today.toString(QStringLiteral("yyyy年MM月dd日")) +
                                 QStringLiteral(" 14時30分05秒\r\n")));
        }
    }
}

TEST_F(Housekeeping, GenerationBackupFollowsTheRotationOnlyWhenDataChanged) {
    struct Case {
        int lastGeneration;
        int dataUpdated;
        int expected; // 0: no generation backup
    };
    // Generations follow 0→1, 7→8 and 29→30, and after 30 they wrap to 1; with no data change (the
    // last case) nothing runs.
    const Case cases[] = {{0, 1, 1}, {7, 1, 8}, {29, 1, 30}, {30, 1, 1}, {5, 0, 0}};
    for (const Case& c : cases) {
        TestEnv local;
        // The current month is already stored, so only the generation backup can run.
        local.state.settings.BkupYm = QStringLiteral("202405");
        local.state.settings.BkupNo = c.lastGeneration;
        local.state.DataUpdated = c.dataUpdated;
        local.writeFile(QStringLiteral("User.Tbl"), "C1,a\r\n");
        // A stale file of an earlier run in the target generation must not survive.
        const QString target = automaticBackupFolder(local.state.BkupFolder, c.expected);
        if (c.expected)
            local.writeFile(target + QStringLiteral("Old.Tbl"), "old");
        const HousekeepingResult result =
            runCloseHousekeeping(local.state, local.store, local.dialogs, local.clock, {});
        const QString ini = QString::fromLatin1(local.readFile(local.state.SizeIniPath));
        if (c.expected == 0) {
            EXPECT_FALSE(result.automaticRan);
            EXPECT_EQ(local.state.settings.BkupNo, c.lastGeneration);
            // With no generation backup, no [BKUP] section is written to the settings file.
            EXPECT_FALSE(ini.contains(QStringLiteral("[BKUP]")));
            continue;
        }
        EXPECT_EQ(result.generation, c.expected) << c.lastGeneration;
        EXPECT_EQ(filesOf(target), filesOf(local.state.DataFolder)) << c.lastGeneration;
        EXPECT_EQ(local.state.settings.BkupNo, c.expected);
        EXPECT_TRUE(ini.contains(QStringLiteral("[BKUP]\r\nNO=%1\r\n").arg(c.expected)))
            << ini.toStdString();
        // The generation number is zero-padded to two digits, so 8 becomes No:08, and the folder
        // is shown without its trailing separator.
        const QString expectedLine =
            QStringLiteral("■ 随時自動　No:%1 2024年05月01日 14時30分05秒 ")
                .arg(c.expected, 2, 10, QLatin1Char('0')) +
            target.chopped(1) + QStringLiteral("\r\n");
        EXPECT_EQ(
            local.readFile(local.state.BkupFolder + QStringLiteral("BKUP.Log")),
            iconvCp932(expectedLine +
                       QStringLiteral("バックアップログ作成　2024年05月01日 14時30分05秒\r\n")));
        // Each generation case pauses the test clock for 1200 ms in total, without waiting in real
        // time.
        EXPECT_EQ(local.clock.pausedMilliseconds(), 1200);
    }
}

TEST_F(Housekeeping, SecondCloseOfTheMonthAddsOnlyTheGenerationLine) {
    close();
    const QByteArray firstLog = logBytes();
    // The second close runs at 09:06:03, the time in the new log line.
    env.clock.advanceSeconds(60);
    env.state.DataUpdated = 1;
    close();
    EXPECT_EQ(autoFolders(), QStringList{QStringLiteral("BkupAuto01")});
    // The second close adds only its generation line in front of the first log; it writes no
    // second creation line.
    EXPECT_EQ(logBytes(),
              iconvCp932(QStringLiteral("■ 随時自動　No:01 2024年05月01日 09時06分03秒 ") +
                         bkup(QStringLiteral("BkupAuto01")) + QStringLiteral("\r\n")) +
                  firstLog);
}

TEST_F(Housekeeping, FailedBackupStillWritesTheErrorLogAndSkipsOnlyThePurge) {
    struct Case {
        const char* blockedFolder; // a file where the backup folder should be
        const char* message;
        int dataUpdated;
    };
    // The first case blocks the monthly folder and has no data change; the second stores the
    // current month and sets the data as changed, so only the generation folder is attempted.
    const Case cases[] = {
        {"BkupMonthly202405", "月初めバックアップ中にエラーが発生しました", 0},
        {"BkupAuto01", "30世代自動バックアップ中にエラーが発生しました", 1},
    };
    for (const Case& c : cases) {
        TestEnv local;
        local.clock.set(QDateTime(QDate(2024, 5, 1), QTime(9, 5, 3)));
        if (c.dataUpdated)
            local.state.settings.BkupYm = QStringLiteral("202405");
        local.state.DataUpdated = c.dataUpdated;
        local.state.ErrorLogText = QStringLiteral("2024/05/01 09:00:00 先のエラー\r\n");
        // A plain file at the backup folder's path, so creating that folder fails.
        local.writeFile(local.state.BkupFolder + QString::fromLatin1(c.blockedFolder), "x");
        // A visit dated before today, which a purge would drop, so an unchanged file proves the
        // purge was skipped.
        const QByteArray schedule = iconvLines({QStringLiteral("K1,C1,2024/04/01,過去,山田")});
        local.writeFile(QStringLiteral("Kivo.dat"), schedule);

        HousekeepingOptions options;
        options.purgeChecked = true;
        const HousekeepingResult result =
            runCloseHousekeeping(local.state, local.store, local.dialogs, local.clock, options);

        EXPECT_FALSE(result.purgeRan) << c.blockedFolder;
        EXPECT_EQ(local.readFile(QStringLiteral("Kivo.dat")), schedule);
        ASSERT_EQ(local.dialogs.boxes.size(), 1) << c.blockedFolder;
        EXPECT_EQ(local.dialogs.boxes[0].kind, u"エラー");
        EXPECT_TRUE(local.dialogs.boxes[0].text.startsWith(QString::fromUtf8(c.message)));
        const QByteArray log = local.readFile(QStringLiteral("Error.log"));
        // The error log gets the earlier pending text first, followed by a line stamped 09:05:03
        // that starts with the dialog's message.
        EXPECT_TRUE(log.startsWith(iconvCp932(QStringLiteral("2024/05/01 09:00:00 先のエラー\r\n"
                                                             "2024/05/01 09:05:03 ") +
                                              QString::fromUtf8(c.message))))
            << log.toStdString();
        EXPECT_TRUE(log.endsWith("\r\n"));
        // The pending error text is cleared once it has been written.
        EXPECT_TRUE(local.state.ErrorLogText.isEmpty());
        // AUTO=-1 records the ticked purge box even though the purge itself was skipped.
        EXPECT_TRUE(QString::fromLatin1(local.readFile(local.state.SizeIniPath))
                        .contains(QStringLiteral("[YOTEI]\r\nAUTO=-1\r\n")));
        if (c.dataUpdated) {
            // The failed generation is not counted, so BkupNo stays at 0.
            EXPECT_EQ(local.state.settings.BkupNo, 0);
        } else {
            // The failed month is not recorded; the stored month is 2001, not 202405.
            EXPECT_EQ(local.state.settings.BkupYm, u"2001");
        }
    }
}

TEST_F(Housekeeping, ErrorLogIsAppendedAndLeftAloneWithoutErrors) {
    // The current month is already stored, so the first close takes no monthly backup and has
    // nothing to log as an error.
    env.state.settings.BkupYm = QStringLiteral("202405");
    close();
    EXPECT_FALSE(env.exists(QStringLiteral("Error.log")));

    env.writeFile(QStringLiteral("Error.log"),
                  iconvCp932(QStringLiteral("2024/04/01 10:00:00 古いエラー\r\n")));
    // Two pending error lines, to be appended after the old contents in the same order.
    env.state.ErrorLogText = QStringLiteral("2024/05/01 09:00:00 一つ目\r\n"
                                            "2024/05/01 09:00:01 二つ目\r\n");
    const HousekeepingResult result = close();
    EXPECT_TRUE(result.errorLogWritten);
    EXPECT_EQ(env.readFile(QStringLiteral("Error.log")),
              iconvCp932(QStringLiteral("2024/04/01 10:00:00 古いエラー\r\n"
                                        "2024/05/01 09:00:00 一つ目\r\n"
                                        "2024/05/01 09:00:01 二つ目\r\n")));
}

class Purge : public Housekeeping {
protected:
    // Purge tests store the current month so no monthly backup runs, and they set today to
    // 2024-05-10.
    Purge() {
        env.state.settings.BkupYm = QStringLiteral("202405");
        env.clock.setToday(QDate(2024, 5, 10));
    }
};

TEST_F(Purge, DropsPastVisitsKeepsTodayAndUnreadableLinesAndEndsLinesWithAComma) {
    // Yesterday (K1) and last year (K4) are past; today (K2) and June (K3) are not; month 13 (K0)
    // cannot be read as a date.
    const QByteArray before = iconvLines({
        QStringLiteral("K3,C1,2024/06/01,先,佐藤"),
        QStringLiteral("K1,C1,2024/05/09,昨日,山田"),
        QStringLiteral("K2,C2,2024/05/10,今日,山田,"),
        QStringLiteral("K0,C3,2024/13/45,日付が壊れた行,鈴木"),
        QStringLiteral("K4,C4,2023/12/31,去年,"),
    });
    env.writeFile(QStringLiteral("Kivo.dat"), before);
    const HousekeepingResult result = close(true);
    EXPECT_TRUE(result.purgeRan);
    // The kept lines come back in the order K0, K2, K3. Each readable line is rewritten to its
    // first five fields plus a trailing comma, so K3 gains one and K2 does not get a second; the
    // unreadable K0 is kept as it was.
    EXPECT_EQ(env.readFile(QStringLiteral("Kivo.dat")),
              iconvLines({QStringLiteral("K0,C3,2024/13/45,日付が壊れた行,鈴木"),
                          QStringLiteral("K2,C2,2024/05/10,今日,山田,"),
                          QStringLiteral("K3,C1,2024/06/01,先,佐藤,")}));
    // The untouched original is copied to the system backup folder before the file is rewritten.
    EXPECT_EQ(env.readFile(env.state.BkupSystemFolder + QStringLiteral("Kivo.dat")), before);
    // The store's loaded schedule matches the three kept lines.
    EXPECT_EQ(env.store.scheduleLines().size(), 3);
    EXPECT_EQ(busyTexts.last(), QStringLiteral("予定一覧　過去の予定の削除を確認しています。"));
    EXPECT_EQ(ini(QStringLiteral("YOTEI"), QStringLiteral("AUTO")), u"-1");
}

TEST_F(Purge, EverySchedulePastLeavesAnEmptyFileAfterTheSafetyCopy) {
    const QByteArray before = iconvLines(
        {QStringLiteral("K1,C1,2024/05/09,昨日,山田"), QStringLiteral("K2,C1,2024/01/09,前,山田")});
    env.writeFile(QStringLiteral("Kivo.dat"), before);
    close(true);
    EXPECT_TRUE(env.exists(QStringLiteral("Kivo.dat")));
    // With every visit past, the file is kept and left empty rather than removed.
    EXPECT_TRUE(env.readFile(QStringLiteral("Kivo.dat")).isEmpty());
    EXPECT_EQ(env.readFile(env.state.BkupSystemFolder + QStringLiteral("Kivo.dat")), before);
}

TEST_F(Purge, IsSkippedWhenNotAskedAfterARestoreAndAfterARefusedPassword) {
    struct Case {
        const char* name;
        bool checked;
        int restored;
        bool passwordRefused;
    };
    // Each case blocks the purge for one reason: the box is cleared, a restore has run, or the
    // password was refused.
    const Case cases[] = {
        {"box cleared", false, 0, false},
        {"after a restore", true, 1, false},
        {"after a refused password", true, 0, true},
    };
    const QByteArray schedule = iconvLines({QStringLiteral("K1,C1,2024/05/09,昨日,山田")});
    // All three cases share one environment, so the schedule is rewritten at the start of each
    // pass.
    for (const Case& c : cases) {
        env.writeFile(QStringLiteral("Kivo.dat"), schedule);
        env.state.RestoredFlag = c.restored;
        env.state.PasswordRefused = c.passwordRefused;
        const HousekeepingResult result = close(c.checked);
        EXPECT_FALSE(result.purgeRan) << c.name;
        EXPECT_EQ(env.readFile(QStringLiteral("Kivo.dat")), schedule) << c.name;
        // AUTO follows the box (-1 ticked, 0 cleared) even when the purge was blocked for another
        // reason.
        EXPECT_EQ(ini(QStringLiteral("YOTEI"), QStringLiteral("AUTO")), c.checked ? u"-1" : u"0")
            << c.name;
    }
    // No purge ran in any case, so no safety copy with content was made.
    EXPECT_TRUE(env.readFile(env.state.BkupSystemFolder + QStringLiteral("Kivo.dat")).isEmpty());
}

TEST_F(Purge, MissingScheduleFileStaysMissing) {
    close(true);
    // A purge finds no schedule and creates none.
    EXPECT_FALSE(env.exists(QStringLiteral("Kivo.dat")));
}

TEST(PurgePastVisits, KeepsLinesWithoutAReadableDateAsTheyWere) {
    // K1 has an empty date and K2 has too few fields, so both are unreadable. K3's single-digit
    // month still reads as today, 2024-05-01, so K3 is kept. K4 is kept as a future visit.
    const QStringList lines{QStringLiteral("K1,C1,,空の日付,山田"), QStringLiteral("K2,C1"),
                            QStringLiteral("K3,C1,2024/5/1,一桁の月,山田,x,y"),
                            QStringLiteral("K4,C1,2024/05/09,昨日,山田")};
    const PurgedSchedule purged = purgePastVisits(lines, QDate(2024, 5, 1));
    EXPECT_EQ(purged.unreadable, 2);
    EXPECT_EQ(purged.kept, 2);
    EXPECT_EQ(purged.dropped, 0);
    EXPECT_TRUE(purged.lines.contains(QStringLiteral("K1,C1,,空の日付,山田")));
    EXPECT_TRUE(purged.lines.contains(QStringLiteral("K2,C1")));
    // K3 loses its extra fields x and y: a kept line is cut to five fields followed by a comma.
    EXPECT_TRUE(purged.lines.contains(QStringLiteral("K3,C1,2024/5/1,一桁の月,山田,")));
    EXPECT_TRUE(purged.lines.contains(QStringLiteral("K4,C1,2024/05/09,昨日,山田,")));
}

} // namespace

namespace {

TEST(MonthlyBackupCheck, AStoredMonthThatIsNoneOrLaterThanTodayMeansNoBackupYet) {
    struct Case {
        const char* stored;
        bool due;
        bool noted;
    };
    // Today is 2024-05-09. Earlier months, 2001 and the empty string make the backup due with no
    // note. Later months, month 13 or 00, malformed text and full-width digits make it due and add
    // a note.
    const Case cases[] = {
        {"202405", false, false}, {"202404", true, false}, {"199912", true, false},
        {"2001", true, false},    {"", true, false},       {"203101", true, true},
        {"202406", true, true},   {"ZZZ", true, true},     {"202413", true, true},
        {"202400", true, true},   {"2024-5", true, true},  {"２０２４０４", true, true},
    };
    for (const Case& c : cases) {
        const MonthlyCheck check =
            checkMonthlyBackup(QString::fromUtf8(c.stored), QDate(2024, 5, 9));
        EXPECT_EQ(check.due, c.due) << c.stored;
        EXPECT_EQ(!check.note.isEmpty(), c.noted) << c.stored;
    }
}

TEST_F(Housekeeping, AFutureMonthTakesThisMonthsBackupAndIsNotedInTheErrorLog) {
    // A stored month years after the clock.
    env.state.settings.BkupYm = QStringLiteral("203101");
    const HousekeepingResult result = close();
    EXPECT_TRUE(result.monthlyOk);
    EXPECT_TRUE(QFileInfo(bkup(QStringLiteral("BkupMonthly202405"))).isDir());
    EXPECT_EQ(ini(QStringLiteral("BKUP"), QStringLiteral("YM")), u"202405");
    // The note from the check is written to the error log with the stored key and value, but no
    // dialog is shown.
    EXPECT_TRUE(env.readFile(QStringLiteral("Error.log")).contains("BKUP/YM=203101"));
    EXPECT_TRUE(env.dialogs.boxes.isEmpty());
}

TEST_F(Housekeeping, AGenerationThatCannotBeCopiedWholeKeepsTheOldOne) {
    env.state.settings.BkupYm = QStringLiteral("202405");
    // After generation 30 the next one is 1, so the oldest generation is the one to be replaced.
    env.state.settings.BkupNo = 30;
    env.state.DataUpdated = 1;
    const QString oldest = automaticBackupFolder(env.state.BkupFolder, 1);
    env.writeFile(oldest + QStringLiteral("User.Tbl"), "generation of last month\r\n");
    // A 64 KiB data file that cannot fit under the 16 KiB limit below.
    env.writeFile(QStringLiteral("Large.Dat"), QByteArray(64 * 1024, 'x'));
    // A partial folder of a killed close.
    env.writeFile(bkup(QStringLiteral(".BkupAuto01.partial/Cut.Tbl")), "cut");
    const auto before = filesOf(oldest);
    HousekeepingResult result;
    {
        FileSizeLimit limit(16 * 1024); // the disk fills up during the copy
        result = close();
    }
    EXPECT_TRUE(result.automaticRan);
    EXPECT_FALSE(result.automaticOk);
    // The failed copy leaves generation 1 exactly as it was.
    EXPECT_EQ(filesOf(oldest), before);
    EXPECT_EQ(env.state.settings.BkupNo, 30);
    // Hidden entries are listed too: the partial folder is gone, and only the real generation
    // folder remains.
    EXPECT_EQ(QDir(env.state.BkupFolder)
                  .entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)
                  .filter(QStringLiteral("BkupAuto")),
              QStringList{QStringLiteral("BkupAuto01")});

    // With room again the generation is replaced whole.
    env.dialogs.boxes.clear();
    result = close();
    EXPECT_TRUE(result.automaticOk);
    // With room again, generation 1 now matches the data folder.
    EXPECT_EQ(filesOf(oldest), filesOf(env.dataFolder()));
}

TEST_F(Housekeeping, AppendingToTheErrorLogNeverCutsWhatItHeld) {
    env.state.settings.BkupYm = QStringLiteral("202405");
    const QByteArray held = iconvCp932(QStringLiteral("2024/04/01 10:00:00 古いエラー\r\n"));
    env.writeFile(QStringLiteral("Error.log"), held);
    // A line of more than 4000 characters against the 1024-byte limit below.
    env.state.ErrorLogText =
        QStringLiteral("2024/05/01 09:00:00 ") + QString(4000, u'x') + QStringLiteral("\r\n");
    {
        FileSizeLimit limit(1024);
        close();
    }
    // The append either happens whole or not at all; the old contents are never cut.
    EXPECT_EQ(env.readFile(QStringLiteral("Error.log")), held);
}

TEST_F(Housekeeping, SettingsWritesKeepEveryOtherLineByteForByte) {
    env.state.DataUpdated = 1;
    // Mixed line endings, undecodable bytes, spaces around the equals sign and no final line
    // break, all of which must survive the write.
    const QByteArray other = QByteArray("[DATA]\nPATH=\n; note \x81\x20 damaged\r\n") +
                             "[BKUP]\r\nNO=4\r\nYM=202404\r\n[ZIP]\r\nKINKI  =  1";
    env.writeFile(env.state.SizeIniPath, other);
    env.state.settings.BkupNo = 4;
    env.state.settings.BkupYm = QStringLiteral("202404");
    const HousekeepingResult result = close();
    EXPECT_TRUE(result.automaticOk);
    EXPECT_EQ(result.generation, 5);
    EXPECT_TRUE(env.dialogs.boxes.isEmpty()) << env.dialogs.lastText().toStdString();
    // Only the NO and YM values change; the last line gains a line break, and a new [YOTEI]
    // section is added after a blank line.
    EXPECT_EQ(env.readFile(env.state.SizeIniPath),
              QByteArray("[DATA]\nPATH=\n; note \x81\x20 damaged\r\n") +
                  "[BKUP]\r\nNO=5\r\nYM=202405\r\n[ZIP]\r\nKINKI  =  1\r\n"
                  "\r\n[YOTEI]\r\nAUTO=0\r\n");
}

TEST_F(Housekeeping, SettingsThatCannotBeWrittenAreReportedOncePerClose) {
    env.state.DataUpdated = 1;
    // UTF-16 without a mark: read as nothing, never written over.
    const QByteArray unreadable("[\0B\0]\0\r\0\n\0N\0O\0=\0\x33\0\r\0\n\0", 22);
    env.writeFile(env.state.SizeIniPath, unreadable);
    const HousekeepingResult result = close();
    EXPECT_TRUE(result.monthlyOk);
    EXPECT_TRUE(result.automaticOk);
    // The settings file is written more than once during a close, yet only one dialog reports the
    // failure.
    ASSERT_EQ(env.dialogs.boxes.size(), 1);
    EXPECT_TRUE(env.dialogs.boxes[0].text.startsWith(
        QStringLiteral("設定ファイル(Size.ini)に書き込めませんでした。")));
    // The unreadable file is not overwritten.
    EXPECT_EQ(env.readFile(env.state.SizeIniPath), unreadable);
    // The generation just written stays this run's last one.
    EXPECT_EQ(env.state.settings.BkupNo, 1);
}

TEST_F(Housekeeping, AFailedMonthlyBackupIsFollowedByTheGenerationBackup) {
    env.state.DataUpdated = 1;
    // A plain file where the monthly folder goes, so the monthly backup fails.
    env.writeFile(bkup(QStringLiteral("BkupMonthly202405")), "a file where the folder belongs");
    const auto data = filesOf(env.dataFolder());
    const HousekeepingResult result = close(true);
    EXPECT_TRUE(result.monthlyRan);
    EXPECT_FALSE(result.monthlyOk);
    EXPECT_TRUE(result.automaticOk);
    EXPECT_EQ(result.generation, 1);
    // A failed backup blocks the purge even though the box was ticked.
    EXPECT_FALSE(result.purgeRan);
    EXPECT_EQ(env.state.settings.BkupYm, u"2001");
    // The generation number is still saved after the monthly failure.
    EXPECT_EQ(ini(QStringLiteral("BKUP"), QStringLiteral("NO")), u"1");
    EXPECT_EQ(filesOf(automaticBackupFolder(env.state.BkupFolder, 1)), data);
    ASSERT_EQ(env.dialogs.boxes.size(), 1);
    EXPECT_TRUE(env.dialogs.boxes[0].text.startsWith(
        QStringLiteral("月初めバックアップ中にエラーが発生しました")));
    // Only the generation line is logged in front, since the monthly backup failed.
    EXPECT_TRUE(logBytes().startsWith(iconvCp932(QStringLiteral("■ 随時自動　No:01 "))));
}

} // namespace
