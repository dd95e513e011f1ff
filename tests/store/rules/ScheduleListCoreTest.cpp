// Schedule list: marks, deletion marks, cell checks, the lines written and the save.
#include "TestEnv.h"
#include "store/rules/ScheduleList.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

using namespace kivora;
using namespace kivora::testing;
using namespace Qt::StringLiterals;

namespace {

// Every mark is measured from this day. For example, 2024/05/31 is 30 days ahead and so gets ○.
const QDate kToday(2024, 5, 1);

// Builds a five-field line ending in the man 山田. The date is written as yyyy/MM/dd, so 400 days
// before kToday comes out as 2023/03/28.
QString line(const QString& key, const QString& code, const QDate& date, const QString& title) {
    return key + u',' + code + u',' + date.toString(u"yyyy/MM/dd"_s) + u',' + title + u",山田"_s;
}

// Takes one cell from each row in row order, so comparing against a QStringList checks both the
// values and the order.
QStringList column(const QVector<ScheduleListRow>& rows, int c) {
    QStringList out;
    for (const ScheduleListRow& r : rows)
        out.append(r.cell(c));
    return out;
}

// Text of a code page 932 file, decoded by iconv rather than by the program.
QString iconvText(const QString& path) {
    QProcess iconv;
    // The test needs an iconv executable on the PATH, and the output is read only once the process
    // has finished.
    iconv.start(u"iconv"_s, {u"-f"_s, u"CP932"_s, u"-t"_s, u"UTF-8"_s, path});
    iconv.waitForFinished();
    EXPECT_EQ(iconv.exitCode(), 0) << "iconv could not read " << path.toStdString();
    return QString::fromUtf8(iconv.readAllStandardOutput());
}

} // namespace

TEST(ScheduleListMarks, FollowTheOverviewRuleAndLeaveBadDatesUnmarked) {
    // Besides the day boundaries, impossible dates (month 13, 30 February), non-date text and the
    // empty string all give a null QString.
    const std::pair<QString, QString> cases[] = {
        {u"2024/04/30"_s, u"▲"_s},    {u"2024/05/01"_s, u"◎"_s},    {u"2024/05/30"_s, u"◎"_s},
        {u"2024/05/31"_s, u"○"_s},    {u"2024/06/29"_s, u"○"_s},    {u"2024/06/30"_s, QString()},
        {u"2024/13/01"_s, QString()}, {u"2024/02/30"_s, QString()}, {u"abc"_s, QString()},
        {QString(), QString()},
    };
    for (const auto& [date, mark] : cases)
        EXPECT_EQ(scheduleListMark(date, kToday), mark) << date.toStdString();
}

TEST(ScheduleListLoad, SortsByDateKeepsFileOrderOnTiesJoinsCustomersAndKeepsBadLines) {
    // The empty line gives no row, so five rows come back. k2 carries a sixth field and still
    // loads.
    const QStringList schedule{
        u"k1,C1,2024/06/10,後,山田"_s,
        u"k2,C2,2024/04/01,前,佐藤,"_s,
        u"k3,C9,2024/06/10,同日,鈴木"_s,
        u"k4,C1,2024/99/99,壊れた日付,山田"_s,
        QString(),
        u"k5,C1,2024/05/01,今日,山田"_s,
    };
    // C1 appears twice and the first line wins (東京太郎, not 二番目). C9 is absent, so k3 gets null name
    // and address but keeps its man.
    const QStringList users{u"C1,東京太郎,,150,東京都,,,"_s, u"C2,大阪花子,,530,大阪府,,,"_s,
                            u"C1,二番目,,999,別の住所,,,"_s};
    const auto rows = loadScheduleList(schedule, users, kToday);
    // Dates compare as text: k1 and k3 share 2024/06/10 and keep file order, and k4's 2024/99/99
    // is greater than every real date, so it comes last.
    EXPECT_EQ(column(rows, SlKey), (QStringList{u"k2"_s, u"k5"_s, u"k1"_s, u"k3"_s, u"k4"_s}));
    EXPECT_EQ(column(rows, SlMark), (QStringList{u"▲"_s, u"◎"_s, u"○"_s, u"○"_s, QString()}));
    EXPECT_EQ(column(rows, SlUserName),
              (QStringList{u"大阪花子"_s, u"東京太郎"_s, u"東京太郎"_s, QString(), u"東京太郎"_s}));
    EXPECT_EQ(column(rows, SlAddress),
              (QStringList{u"大阪府"_s, u"東京都"_s, u"東京都"_s, QString(), u"東京都"_s}));
    EXPECT_EQ(column(rows, SlMan),
              (QStringList{u"佐藤"_s, u"山田"_s, u"山田"_s, u"鈴木"_s, u"山田"_s}));
    // Joining every delete cell gives empty text: no row starts out marked.
    EXPECT_TRUE(column(rows, SlDelete).join(QString()).isEmpty());
}

TEST(ScheduleListMarksForDeletion, OverdueLinesOnlyAndClearRemovesAll) {
    // No customers are passed, so nothing is joined. The rows sort to c (400 days ago), a
    // (yesterday), b (today).
    auto rows = loadScheduleList({line(u"a"_s, u"C1"_s, kToday.addDays(-1), u"x"_s),
                                  line(u"b"_s, u"C1"_s, kToday, u"x"_s),
                                  line(u"c"_s, u"C1"_s, kToday.addDays(-400), u"x"_s)},
                                 {}, kToday);
    // Index 2 is b, today's line, which is not overdue. Its hand mark must survive, showing that
    // marking only adds marks.
    rows[2].DeleteMark = u"削"_s; // marked by hand before
    markOverdueForDeletion(rows);
    EXPECT_EQ(column(rows, SlKey), (QStringList{u"c"_s, u"a"_s, u"b"_s}));
    EXPECT_EQ(column(rows, SlDelete), (QStringList{u"削"_s, u"削"_s, u"削"_s}));
    EXPECT_EQ(deletionMarkCount(rows), 3);
    // Clearing removes every mark, the hand-set one as well.
    clearDeletionMarks(rows);
    EXPECT_EQ(deletionMarkCount(rows), 0);
    // Index 1 is a. The marked line is left out of the written lines, and each written line ends
    // in an empty sixth field.
    rows[1].DeleteMark = u"削"_s;
    EXPECT_EQ(scheduleListLines(rows),
              (QStringList{u"c,C1,2023/03/28,x,山田,"_s, u"b,C1,2024/05/01,x,山田,"_s}));
}

TEST(ScheduleListCells, TypedTextsAreCleanedAndBadDatesOrCharactersRefused) {
    struct Case {
        int column;
        QString typed;
        QString value; // empty with a cause set: refused
        std::optional<Cause> refused;
    };
    // Dates are trimmed and padded to two-digit month and day. Impossible dates, dashes, empty
    // text and text carrying a comma are refused as InvalidDate. In titles and mans, commas,
    // quotes and backslashes are stripped. 〜 and full-width letters pass, while 𠮷 and emoji, which
    // code page 932 cannot hold, are refused as Unencodable.
    const Case cases[] = {
        {SlDate, u"2024/06/01"_s, u"2024/06/01"_s, {}},
        {SlDate, u" 2024/6/1 "_s, u"2024/06/01"_s, {}},
        {SlDate, u"2024/02/30"_s, {}, Cause::InvalidDate},
        {SlDate, u"2024-06-01"_s, {}, Cause::InvalidDate},
        {SlDate, QString(), {}, Cause::InvalidDate},
        {SlDate, u"2024/06/01,x"_s, {}, Cause::InvalidDate},
        {SlTitle, u"点検,交換"_s, u"点検交換"_s, {}},
        {SlTitle, u"a'b\"c\\d"_s, u"abcd"_s, {}},
        {SlTitle, u"〜ＡＢ"_s, u"〜ＡＢ"_s, {}},
        {SlTitle, u"𠮷野家"_s, {}, Cause::Unencodable},
        {SlMan, u"山田,"_s, u"山田"_s, {}},
        {SlMan, u"😀"_s, {}, Cause::Unencodable},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.typed.toStdString());
        const Result<QString> value = scheduleListCellValue(test.column, test.typed);
        if (test.refused) {
            ASSERT_FALSE(value.ok());
            EXPECT_EQ(value.cause(), *test.refused);
        } else {
            ASSERT_TRUE(value.ok());
            EXPECT_EQ(*value, test.value);
        }
    }
    EXPECT_TRUE(isEditableScheduleListColumn(SlDate));
    EXPECT_TRUE(isEditableScheduleListColumn(SlTitle));
    EXPECT_TRUE(isEditableScheduleListColumn(SlMan));
    // Only the date, title and man columns accept edits. The plain index 0 is checked alongside
    // the named columns.
    for (int c : {0, int(SlDelete), int(SlMark), int(SlKey), int(SlUserCd), int(SlUserName),
                  int(SlAddress)})
        EXPECT_FALSE(isEditableScheduleListColumn(c)) << c;
}

TEST(ScheduleListSave, WritesTheLinesKeepsACopyAndOnlyThenUpdatesTheMainWindow) {
    TestEnv env;
    // The file is written with CRLF, and scheduleLines returns the lines without their endings.
    env.writeFile(u"Kivo.dat"_s, "old,C1,2024/01/01,x,y\r\n");
    ASSERT_EQ(env.store.scheduleLines(), QStringList{u"old,C1,2024/01/01,x,y"_s});
    const QStringList lines{u"k2,C2,2024/06/01,点検,山田,"_s, u"K1,C1,2024/07/01,交換,,"_s};
    ASSERT_TRUE(env.store.saveSchedule(lines).ok());
    // Each line, the last one too, is written with a CRLF ending in code page 932.
    EXPECT_EQ(iconvText(env.pathOf(u"Kivo.dat"_s)),
              u"k2,C2,2024/06/01,点検,山田,\r\nK1,C1,2024/07/01,交換,,\r\n"_s);
    // The backup holds the previous file's bytes unchanged.
    EXPECT_EQ(env.readFile(env.state.BkupSystemFolder + u"Kivo.dat"_s),
              QByteArray("old,C1,2024/01/01,x,y\r\n"));
    // The store holds the lines as the file has them.
    EXPECT_EQ(env.store.scheduleLines(), lines);
}

TEST(ScheduleListSave, AnEmptyListWritesAnEmptyFile) {
    TestEnv env;
    env.writeFile(u"Kivo.dat"_s, "a,C1,2024/01/01,x,y\r\n");
    // An empty list truncates the file to zero bytes instead of removing it.
    ASSERT_TRUE(env.store.saveSchedule({}).ok());
    EXPECT_TRUE(env.exists(u"Kivo.dat"_s));
    EXPECT_TRUE(env.readFile(u"Kivo.dat"_s).isEmpty());
}

TEST(ScheduleListSave, AFailedWriteLeavesFileAndMainWindowAsTheyWere) {
    TestEnv env;
    env.writeFile(u"Kivo.dat"_s, "a,C1,2024/01/01,x,y\r\n");
    // The safety copy cannot be made: the backup folder lies under a plain file.
    env.state.BkupSystemFolder = env.pathOf(u"Kivo.dat"_s) + u"/backup/"_s;
    // The save stops at the safety copy, so neither the held lines nor the file's bytes change.
    const Status saved = env.store.saveSchedule({u"b,C2,2024/02/02,z,,"_s});
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.cause(), Cause::SafetyCopyFailed);
    EXPECT_EQ(env.store.scheduleLines(), QStringList{u"a,C1,2024/01/01,x,y"_s});
    EXPECT_EQ(env.readFile(u"Kivo.dat"_s), QByteArray("a,C1,2024/01/01,x,y\r\n"));
}

TEST(ScheduleListLoad, DatesOfOtherFormsAreSortedAsTextAndStillMarked) {
    const auto rows = loadScheduleList({u"a,C1,2024/6/1,x,y"_s, u"b,C1,,x,y"_s,
                                        u"c,C1,2024/05/31,x,y"_s, u"d,C1,2024/04/30,x,y"_s},
                                       {}, kToday);
    // The empty date sorts first, and 2024/6/1 sorts after 2024/05/31 because the text "6" is
    // greater than "05".
    EXPECT_EQ(column(rows, SlKey), (QStringList{u"b"_s, u"d"_s, u"c"_s, u"a"_s}));
    // 2024/6/1 still parses and is 31 days ahead, so it gets ○. The empty date gets no mark.
    EXPECT_EQ(column(rows, SlMark), (QStringList{QString(), u"▲"_s, u"○"_s, u"○"_s}));
}

TEST(ScheduleListRows, CorrectionsReplaceTheirFieldOnlyAndGoIntoTheLine) {
    // A row is built from a schedule line and its customer line. Name and address come from the
    // customer line.
    ScheduleListRow row(u"k,C1,2024/05/01,点検,山田,"_s, u"C1,一郎,,111,東京都,,,"_s);
    row.setCell(SlTitle, u"交換"_s);
    // The name comes from the customer line, so setting it has no effect.
    row.setCell(SlUserName, u"ignored"_s);
    EXPECT_EQ(row.cell(SlTitle), u"交換");
    EXPECT_EQ(row.cell(SlUserName), u"一郎");
    EXPECT_EQ(row.cell(SlAddress), u"東京都");
    // toLine writes only the schedule fields with the corrected title, plus an empty sixth field.
    EXPECT_EQ(row.toLine(), u"k,C1,2024/05/01,交換,山田,");
    row.setCell(SlDate, u"2024/06/01"_s);
    // An emptied man stays in place as an empty field, keeping the field count.
    row.setCell(SlMan, QString());
    EXPECT_EQ(row.toLine(), u"k,C1,2024/06/01,交換,,");
    EXPECT_EQ(row.dateView(), u"2024/06/01");
}
