// The restore points over a backup folder made by the close-time backups under a fixed
// clock: order, times from the log, the files or the name, counts, and folders that
// cannot be restored from.
#include "store/care/RestorePoints.h"
#include "TestEnv.h"
#include "store/care/Backup.h"
#include "store/care/Housekeeping.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <filesystem>

using namespace kivora;
using namespace kivora::testing;

namespace {

using Kind = RestorePoint::Kind;
using State = RestorePoint::State;
using TimeFrom = RestorePoint::TimeFrom;

// Close n happens n - 1 days after this, always at 18:00. Close 31 falls on 2024/05/31 and close
// 32 on 2024/06/01, the first close in June.
const QDateTime kFirstClose(QDate(2024, 5, 1), QTime(18, 0, 0));
constexpr int kCloses = 32; // generations 01 ... 30, then 01 and 02 again
constexpr int kHistories = 3;

// Turns Qt's seconds since the epoch into a std::chrono::file_clock time through sys_seconds, and
// passes the path in the local file-name encoding. last_write_time without an error_code throws
// std::filesystem::filesystem_error if the time cannot be set.
void setModified(const QString& path, const QDateTime& moment) {
    const auto since = std::chrono::seconds(moment.toSecsSinceEpoch());
    const auto fileTime = std::chrono::file_clock::from_sys(std::chrono::sys_seconds(since));
    std::filesystem::last_write_time(QFile::encodeName(path).toStdString(), fileTime);
}

// Writes one CRLF-ended record per customer, so the counted customers equal `count`. For 3 this is
// "C1,name1\r\nC2,name2\r\nC3,name3\r\n".
QByteArray customerLines(int count) {
    QByteArray bytes;
    for (int i = 1; i <= count; ++i)
        bytes += "C" + QByteArray::number(i) + ",name" + QByteArray::number(i) + "\r\n";
    return bytes;
}

// Runs kCloses closes one day apart; close n (from 1) holds n customers. The copies get
// the time of their close as their files' time, as they would have under that clock.
class RestorePoints : public ::testing::Test {
protected:
    // The three history files are written once and copied by every close, so each backup holds
    // kHistories of them. Each close sets the clock, rewrites the customer table with `close`
    // lines, and sets DataUpdated before running the close housekeeping.
    RestorePoints() {
        for (int h = 1; h <= kHistories; ++h)
            env.writeFile(QStringLiteral("User_C%1.Dat").arg(h), "x\r\n");
        for (int close = 1; close <= kCloses; ++close) {
            env.clock.set(closeTime(close));
            env.writeFile(QStringLiteral("User.Tbl"), customerLines(close));
            env.state.DataUpdated = 1;
            const HousekeepingResult result =
                runCloseHousekeeping(env.state, env.store, env.dialogs, env.clock, {});
            EXPECT_TRUE(result.automaticOk);
            // Without this the copies would carry the real time of the test run, and the file
            // times would disagree with the log times that the listing compares them with.
            stampFiles(automaticBackupFolder(env.state.BkupFolder, result.generation),
                       closeTime(close));
            // Only closes that ran the monthly copy get their monthly folder stamped, named by the
            // close's year and month.
            if (result.monthlyRan)
                stampFiles(
                    monthlyBackupFolder(env.state.BkupFolder, closeTime(close).toString(u"yyyyMM")),
                    closeTime(close));
        }
    }
    static QDateTime closeTime(int close) { return kFirstClose.addDays(close - 1); }
    // Stamps every file and then the folder itself, so both the files and the folder carry the
    // close time.
    static void stampFiles(const QString& folder, const QDateTime& moment) {
        for (const QString& name : QDir(folder).entryList(QDir::Files))
            setModified(QDir(folder).filePath(name), moment);
        setModified(folder, moment);
    }
    QString bkup(const QString& name) const { return env.state.BkupFolder + name; }
    QVector<RestorePoint> list(const QString& manual = {}) const {
        return listRestorePoints({env.state.BkupFolder, manual});
    }
    // Returns a pointer into `points`, valid only while that vector lives, or nullptr when no
    // folder has that name.
    static const RestorePoint* find(const QVector<RestorePoint>& points, const QString& name) {
        for (const RestorePoint& point : points)
            if (QFileInfo(point.folder).fileName() == name)
                return &point;
        return nullptr;
    }

    TestEnv env;
};

TEST_F(RestorePoints, GenerationsAndMonthsNewestFirstWithTheirLogTimesAndCounts) {
    const QVector<RestorePoint> points = list();
    ASSERT_EQ(points.size(), 30 + 2); // two months: 2024/05 and 2024/06

    // The latest close wrote generation 02 and the monthly copy of June, the one before
    // generation 01, then 30 from close 30.
    EXPECT_EQ(points[0].kind, Kind::Generation);
    // Close 32 wrote generation 02 and the June monthly copy at the same moment, and the
    // generation is listed first. Generation 01 (close 31) follows, then generation 30 (close 30).
    EXPECT_EQ(points[0].generation, 2);
    EXPECT_EQ(points[1].kind, Kind::Monthly);
    EXPECT_EQ(points[2].generation, 1);
    EXPECT_EQ(points[3].generation, 30);
    // Times never increase down the list; equal times are allowed.
    for (qsizetype i = 1; i < points.size(); ++i)
        EXPECT_GE(points[i - 1].taken, points[i].taken) << i;

    for (const RestorePoint& point : points) {
        if (point.kind != Kind::Generation)
            continue;
        // Generations 1 and 2 (up to kCloses - 30) were last written by closes 31 and 32. Every
        // other generation n was last written by close n. For example, generation 02 maps to close
        // 32 with 32 customers, and generation 15 maps to close 15.
        const int close =
            point.generation <= kCloses - 30 ? point.generation + 30 : point.generation;
        EXPECT_EQ(point.taken, closeTime(close)) << point.generation;
        EXPECT_EQ(point.timeFrom, TimeFrom::Log);
        EXPECT_EQ(point.customers, close);
        EXPECT_EQ(point.histories, kHistories);
        EXPECT_TRUE(point.usable());
        // The kind text pads the generation to two digits, e.g. No.05.
        EXPECT_EQ(restorePointKindText(point),
                  QStringLiteral("30世代 No.%1").arg(point.generation, 2, 10, QLatin1Char('0')));
    }
    // The monthly copy of June is the first close in June (close 32 is 2024/06/01).
    const RestorePoint* june = find(points, QStringLiteral("BkupMonthly202406"));
    ASSERT_NE(june, nullptr);
    EXPECT_EQ(june->kind, Kind::Monthly);
    EXPECT_EQ(june->taken, closeTime(32));
    EXPECT_EQ(june->customers, 32);
    EXPECT_EQ(restorePointKindText(*june), QStringLiteral("月次 2024年06月"));
    // The time text uses the form yyyy/MM/dd HH:mm.
    EXPECT_EQ(restorePointTimeText(*june), QStringLiteral("2024/06/01 18:00"));
}

TEST_F(RestorePoints, FoldersThatCannotBeRestoredFromAreListedWithTheirReason) {
    // Generation 05 lost its customer table, 06 has a folder where it belongs.
    ASSERT_TRUE(QFile::remove(bkup(QStringLiteral("BkupAuto05/User.Tbl"))));
    ASSERT_TRUE(QFile::remove(bkup(QStringLiteral("BkupAuto06/User.Tbl"))));
    // A folder where the table file belongs cannot be read. This is reported as Unreadable with a
    // detail text, unlike a plain missing table.
    ASSERT_TRUE(QDir().mkdir(bkup(QStringLiteral("BkupAuto06/User.Tbl"))));
    // An empty generation, as an interrupted copy of an earlier version leaves it.
    for (const QString& name : QDir(bkup(QStringLiteral("BkupAuto07"))).entryList(QDir::Files))
        QFile::remove(bkup(QStringLiteral("BkupAuto07/") + name));
    // The manual place does not exist, which adds one point: 30 generations, 2 monthly copies and
    // the manual one.
    const QVector<RestorePoint> points = list(env.appFolder() + QStringLiteral("usb/SekoBKUP"));
    ASSERT_EQ(points.size(), 30 + 2 + 1);

    const RestorePoint* lost = find(points, QStringLiteral("BkupAuto05"));
    ASSERT_NE(lost, nullptr);
    EXPECT_EQ(lost->state, State::NoCustomerTable);
    EXPECT_EQ(lost->histories, kHistories);
    EXPECT_EQ(lost->taken, closeTime(5)); // still dated by the log
    EXPECT_EQ(restorePointStateText(*lost), QStringLiteral("User.Tblがありません"));
    const RestorePoint* unreadable = find(points, QStringLiteral("BkupAuto06"));
    ASSERT_NE(unreadable, nullptr);
    EXPECT_EQ(unreadable->state, State::Unreadable);
    EXPECT_FALSE(unreadable->detail.isEmpty());
    const RestorePoint* empty = find(points, QStringLiteral("BkupAuto07"));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->state, State::NoCustomerTable);
    EXPECT_EQ(empty->histories, 0);
    // The manual backup on a medium that is not there comes last, without a time.
    EXPECT_EQ(points.last().kind, Kind::Manual);
    EXPECT_EQ(points.last().state, State::Missing);
    EXPECT_FALSE(points.last().taken.isValid());
    EXPECT_EQ(restorePointTimeText(points.last()), QString());
}

// With HistoryCount::Later the histories are left at -1. Counting them afterwards with
// countHistoryFiles must give what the full listing found, while every other field already
// matches.
TEST_F(RestorePoints, AListWithHistoriesCountedLaterMatchesTheFullListOnceCounted) {
    ASSERT_TRUE(QFile::remove(bkup(QStringLiteral("BkupAuto05/User.Tbl"))));
    // The lower-case table name is still found: generation 08 keeps its 8 customers.
    ASSERT_TRUE(QFile::rename(bkup(QStringLiteral("BkupAuto08/User.Tbl")),
                              bkup(QStringLiteral("BkupAuto08/user.tbl"))));
    ASSERT_TRUE(QFile::remove(bkup(QStringLiteral("BkupAuto09/User_C1.Dat"))));
    const RestorePointPlaces places{env.state.BkupFolder,
                                    env.appFolder() + QStringLiteral("usb/SekoBKUP")};
    const QVector<RestorePoint> full = listRestorePoints(places);
    const QVector<RestorePoint> quick = listRestorePoints(places, HistoryCount::Later);
    ASSERT_EQ(quick.size(), full.size());
    for (qsizetype i = 0; i < full.size(); ++i) {
        const std::string name = QFileInfo(full[i].folder).fileName().toStdString();
        EXPECT_EQ(quick[i].folder, full[i].folder) << name;
        EXPECT_EQ(quick[i].state, full[i].state) << name;
        EXPECT_EQ(quick[i].taken, full[i].taken) << name;
        EXPECT_EQ(quick[i].customers, full[i].customers) << name;
        // The missing manual backup is skipped, since there is no folder whose histories could be
        // counted.
        if (full[i].state != State::Missing) {
            EXPECT_EQ(quick[i].histories, -1) << name;
            EXPECT_EQ(countHistoryFiles(full[i].folder), full[i].histories) << name;
        }
    }
    EXPECT_EQ(find(full, QStringLiteral("BkupAuto08"))->customers, 8) << "found in any case";
    EXPECT_EQ(find(full, QStringLiteral("BkupAuto09"))->histories, kHistories - 1);
    // A folder that does not exist counts as -1, not 0.
    EXPECT_EQ(countHistoryFiles(env.appFolder() + QStringLiteral("none")), -1);
}

TEST_F(RestorePoints, ACopyNewerThanItsLogLineIsDatedByItsFiles) {
    // Generation 10 was written again later, but its log line was never written.
    const QDateTime rewritten(QDate(2024, 7, 15), QTime(8, 30, 0));
    // Generation 10 gets 99 customers and files dated 2024/07/15, later than any close. It
    // therefore moves to the top, dated and counted from its files.
    env.writeFile(bkup(QStringLiteral("BkupAuto10/User.Tbl")), customerLines(99));
    stampFiles(bkup(QStringLiteral("BkupAuto10")), rewritten);
    // Generation 11 lies on a file server whose clock is twenty minutes ahead.
    stampFiles(bkup(QStringLiteral("BkupAuto11")), closeTime(11).addSecs(20 * 60));
    const QVector<RestorePoint> points = list();
    EXPECT_EQ(points[0].generation, 10);
    EXPECT_EQ(points[0].taken, rewritten);
    EXPECT_EQ(points[0].timeFrom, TimeFrom::Files);
    EXPECT_EQ(points[0].customers, 99);
    const RestorePoint* skewed = find(points, QStringLiteral("BkupAuto11"));
    ASSERT_NE(skewed, nullptr);
    EXPECT_EQ(skewed->taken, closeTime(11));
    EXPECT_EQ(skewed->timeFrom, TimeFrom::Log);
}

TEST_F(RestorePoints, SafetyFoldersAreDatedByTheirNameAndTheManualBackupByItsFiles) {
    // The fourteen digits in the name read as 2024/05/20 10:15:00, and that becomes the time
    // taken, with TimeFrom::Name.
    const QString safety = bkup(QStringLiteral("Bkupリストア直前20240520101500"));
    env.writeFile(safety + QStringLiteral("/User.Tbl"), customerLines(7));
    // An earlier version's name has no day: its files date it.
    const QString oldSafety = bkup(QStringLiteral("Bkupリストア直前202405101500"));
    env.writeFile(oldSafety + QStringLiteral("/user.tbl"), customerLines(4));
    const QDateTime oldTime(QDate(2024, 5, 3), QTime(10, 15, 0));
    stampFiles(oldSafety, oldTime);
    const QString manual = env.appFolder() + QStringLiteral("usb/SekoBKUP");
    env.writeFile(manual + QStringLiteral("/User.Tbl"), customerLines(12));
    // The upper-case history name still counts, giving one history for the manual backup.
    env.writeFile(manual + QStringLiteral("/USER_C1.DAT"), "x\r\n");
    const QDateTime manualTime(QDate(2024, 6, 2), QTime(20, 0, 0));
    stampFiles(manual, manualTime);

    // The manual place is passed with a trailing slash but reported without it, as the folder
    // comparison below shows.
    const QVector<RestorePoint> points = list(manual + u'/');
    // 35 = 30 generations + 2 monthly copies + 2 safety folders + the manual backup.
    ASSERT_EQ(points.size(), 30 + 2 + 3);
    // The manual backup's files are dated 2024/06/02 20:00, after close 32, so it comes first.
    EXPECT_EQ(points[0].kind, Kind::Manual);
    EXPECT_EQ(points[0].folder, manual);
    EXPECT_EQ(points[0].taken, manualTime);
    EXPECT_EQ(points[0].customers, 12);
    EXPECT_EQ(points[0].histories, 1);
    const RestorePoint* saved = find(points, QFileInfo(safety).fileName());
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->kind, Kind::Safety);
    EXPECT_EQ(saved->timeFrom, TimeFrom::Name);
    EXPECT_EQ(saved->taken, QDateTime(QDate(2024, 5, 20), QTime(10, 15, 0)));
    EXPECT_EQ(saved->customers, 7);
    const RestorePoint* old = find(points, QFileInfo(oldSafety).fileName());
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->taken, oldTime);
    EXPECT_EQ(old->timeFrom, TimeFrom::Files);
    EXPECT_EQ(old->customers, 4);
    EXPECT_TRUE(old->usable());
}

TEST(RestorePointsOfAnEmptyBackupFolder, AreNoneAndOtherFoldersAreLeftOut) {
    TestEnv env;
    // BkupAuto31 lies outside generations 01 to 30, SomethingElse matches no pattern, and a
    // dot-prefixed partial copy is left out. A backup folder that does not exist also yields an
    // empty list.
    QDir().mkpath(env.state.BkupFolder + QStringLiteral("BkupAuto31"));
    QDir().mkpath(env.state.BkupFolder + QStringLiteral("SomethingElse"));
    QDir().mkpath(env.state.BkupFolder + QStringLiteral(".BkupAuto03.partial"));
    EXPECT_TRUE(listRestorePoints({env.state.BkupFolder, {}}).isEmpty());
    EXPECT_TRUE(listRestorePoints({env.appFolder() + QStringLiteral("none/"), {}}).isEmpty());
}

// CR, LF and CRLF each end a record, and a last record without an ending still counts. So
// "a\r\r\nb" is a, an empty record and b (3), while "\n" is one empty record. A byte-order mark is
// skipped, and UTF-16 text, chosen by its mark, is split on 16-bit line ends.
TEST(CountTableLines, CountsRecordsAsTheTableReaderSplitsThem) {
    const struct {
        QByteArray bytes;
        qsizetype lines;
    } cases[] = {
        {"", 0},
        {"a", 1},
        {"a\r\n", 1},
        {"a\r\nb", 2},
        {"a\rb\r", 2},
        {"a\n\nb\n", 3},
        {"\r\n\r\n", 2},
        {"a\r\r\nb", 3},
        {"\n", 1},
        {"\xEF\xBB\xBF"
         "a\r\nb\r\n",
         2},
        // Code page 932 trail bytes never look like a line end.
        {"\x83\x5C\x83\x8A\r\n\x93\x63\x92\x86\r\n", 2},
        {QByteArray("\xFF\xFE"
                    "a\0\r\0\n\0b\0",
                    10),
         2},
        {QByteArray("\xFE\xFF\0a\0\r\0\n\0b\0\n", 12), 2},
        // A UTF-16 character whose high byte is 0x0A is no line end.
        {QByteArray("\xFF\xFE"
                    "a\x0A",
                    4),
         1},
    };
    // The bytes are printed as hex because many cases are not printable text.
    for (const auto& c : cases)
        EXPECT_EQ(countTableLines(c.bytes), c.lines) << c.bytes.toHex().toStdString();
}

} // namespace
