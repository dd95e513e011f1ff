// The owner of the tables: customers read once, changes written through the one save path
// with untouched lines kept byte for byte, and every change announced.
#include "Succeeded.h"
#include "TestEnv.h"

#include "store/care/Housekeeping.h"
#include "store/care/StaffChange.h"
#include "store/records/DataStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace kivora;
using namespace kivora::testing;
using namespace Qt::StringLiterals;

namespace {

QByteArray legacy(const QString& name) {
    QFile file(QStringLiteral(KIVORA_FIXTURES_DIR "/legacy/") + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

struct Announcements {
    int customers = 0;
    int schedule = 0;
    QVector<DataStore::Master> masters;
    QStringList histories;
    explicit Announcements(DataStore& store) {
        QObject::connect(&store, &DataStore::customersChanged, [this] { ++customers; });
        QObject::connect(&store, &DataStore::scheduleChanged, [this] { ++schedule; });
        QObject::connect(&store, &DataStore::mastersChanged,
                         [this](DataStore::Master which) { masters.append(which); });
        QObject::connect(&store, &DataStore::historyChanged,
                         [this](const QString& userCd) { histories.append(userCd); });
    }
};

} // namespace

TEST(DataStore, ChangeOneCustomerOfALegacyTableSaveAndAnnounce) {
    TestEnv env;
    env.writeFile(u"User.Tbl"_s, legacy(u"User.Tbl"_s));
    Announcements heard(env.store);
    QVector<UserRow> customers = env.store.customers();
    ASSERT_EQ(customers.size(), 5);
    EXPECT_TRUE(env.store.customersDamage().has_value());
    EXPECT_FALSE(env.store.customersUnreadable().has_value());
    customers[3].Tel1 = u"06-9999-0000"_s;
    ASSERT_TRUE(succeeded(env.store.saveCustomers(customers)));
    EXPECT_EQ(env.readFile(u"User.Tbl"_s), legacy(u"User.Tbl.after-C004-phone"_s));
    EXPECT_EQ(heard.customers, 1);
    EXPECT_EQ(env.state.DataUpdated, 1);
    EXPECT_EQ(env.store.customers()[3].Tel1, u"06-9999-0000"_s) << "the store holds what it wrote";
    EXPECT_EQ(
        env.store.customerLines().value(3),
        u"C004,佐藤電気,サトウデンキ,530-0001,大阪府大阪市北区梅田1-1,06-9999-0000,,19000101"_s);
}

TEST(DataStore, ReadsAgainOnlyWhenSomeoneElseChangedTheFile) {
    TestEnv env;
    env.writeLines(u"User.Tbl"_s, {u"A,甲,コウ,   -    ,x,,,19000101"_s});
    ASSERT_EQ(env.store.customers().size(), 1);
    ASSERT_TRUE(succeeded(env.store.saveCustomers(
        {env.store.customers()[0], UserRow::fromLine(u"B,乙,オツ,   -    ,y,,,19000101"_s)})));
    EXPECT_EQ(env.store.customers().size(), 2) << "its own write is not news";
    env.writeLines(u"User.Tbl"_s,
                   {u"C,丙,ヘイ,   -    ,z,,,19000101"_s, u"D,丁,テイ,   -    ,w,,,19000101"_s,
                    u"E,戊,ボ,   -    ,v,,,19000101"_s});
    ASSERT_EQ(env.store.customers().size(), 3) << "a restore or another program wrote it";
    EXPECT_EQ(env.store.customers()[0].UserCD, u"C"_s);
}

TEST(DataStore, ATableThatCannotBeReadIsNeverWrittenOver) {
    TestEnv env;
    const QByteArray utf16NoMark("A\0,\0B\0", 6);
    env.writeFile(u"User.Tbl"_s, utf16NoMark);
    Announcements heard(env.store);
    EXPECT_TRUE(env.store.customers().isEmpty());
    ASSERT_TRUE(env.store.customersUnreadable().has_value());
    const Status refused =
        env.store.saveCustomers({UserRow::fromLine(u"N,新,シン,   -    ,x,,,19000101"_s)});
    EXPECT_EQ(refused.cause(), Cause::UnknownEncoding);
    EXPECT_EQ(env.readFile(u"User.Tbl"_s), utf16NoMark);
    EXPECT_EQ(heard.customers, 0);
    EXPECT_EQ(env.state.DataUpdated, 0);
}

TEST(DataStore, AWrittenScheduleChangeIsAnnounced) {
    TestEnv env;
    Announcements heard(env.store);
    ASSERT_TRUE(
        env.context.Yotei_Update(ScheduleChange::Add, {u"20240501_143005"_s, u"C001"_s,
                                                       u"2024/11/01"_s, u"点検"_s, u"佐藤"_s}));
    EXPECT_EQ(heard.schedule, 1);
    EXPECT_EQ(env.store.loadSchedule().exists, true);
    EXPECT_EQ(env.store.scheduleLines().size(), 1);
}

// ---- The schedule ------------------------------------------------------------------------

namespace {

// The lines of a file's bytes, each with its CR LF.
QList<QByteArray> crLfLines(const QByteArray& bytes) {
    QList<QByteArray> lines;
    qsizetype start = 0;
    for (qsizetype end = bytes.indexOf("\r\n"); end >= 0; end = bytes.indexOf("\r\n", start)) {
        lines.append(bytes.mid(start, end + 2 - start));
        start = end + 2;
    }
    if (start < bytes.size())
        lines.append(bytes.mid(start));
    return lines;
}

QByteArray joined(const QList<QByteArray>& lines) {
    QByteArray bytes;
    for (const QByteArray& line : lines)
        bytes += line;
    return bytes;
}

// A line's bytes with its CR LF replaced by `end`.
QByteArray endedWith(const QByteArray& line, const QByteArray& end) {
    return line.chopped(2) + end;
}

} // namespace

// The legacy Kivo.dat: line 0 has a damaged byte pair (0x81 0x7F) and five fields, line 1 the
// NEC-selected 0xED95 and an empty sixth field, line 2 the IBM 0xFA59 and five fields. Every
// writer puts the lines it did not change back as the bytes they were read from; only a
// changed line is encoded afresh.
TEST(DataStoreSchedule, EveryWriterKeepsTheBytesOfTheLinesItDidNotChange) {
    const QByteArray original = legacy(u"Kivo.dat"_s);
    const QList<QByteArray> in = crLfLines(original);
    ASSERT_EQ(in.size(), 3);
    // The same file without its damaged line, for the staff change (which stops at damage),
    // with a line of another staff member.
    const QByteArray plainLine = sjis(u"20240401_080000,C009,2024/08/01,清掃,山田\r\n"_s);
    const QByteArray undamaged = in[1] + in[2] + plainLine;
    struct Case {
        const char* name;
        QByteArray file;
        std::function<Status(TestEnv&)> write;
        QByteArray expected;
    };
    const Case cases[] = {
        {"an entry's visit added", original,
         [](TestEnv& e) {
             return e.store.changeSchedule(ScheduleChange::Add,
                                           {u"20240501_143005"_s, u"C002"_s, u"2024/11/01"_s,
                                            u"﨑の点検"_s, u"佐藤"_s});
         },
         joined(in) + sjis(u"20240501_143005,C002,2024/11/01,"_s) + "\xFA\xB1" +
             sjis(u"の点検,佐藤\r\n"_s)},
        {"an entry's visit changed (every line cut to five fields)", original,
         [](TestEnv& e) {
             return e.store.changeSchedule(ScheduleChange::Update,
                                           {u"20240301_090000"_s, u"C005"_s, u"2024/12/01"_s,
                                            u"点検"_s, u"鈴木"_s});
         },
         in[0] + endedWith(in[1], {}).chopped(1) + "\r\n" +
             sjis(u"20240301_090000,C005,2024/12/01,点検,鈴木\r\n"_s)},
        {"an entry's visit deleted", original,
         [](TestEnv& e) {
             return e.store.changeSchedule(ScheduleChange::Delete,
                                           {u"20231201_100000"_s, u"C003"_s, {}, {}, {}});
         },
         endedWith(in[1], {}).chopped(1) + "\r\n" + in[2]},
        {"the schedule list saved (each line with an empty sixth field)", original,
         [](TestEnv& e) {
             QStringList lines;
             for (const QString& line : e.store.scheduleLines())
                 lines.append(line.endsWith(u',') ? line : line + u',');
             return e.store.saveSchedule(lines);
         },
         endedWith(in[0], ",\r\n") + in[1] + endedWith(in[2], ",\r\n")},
        {"the close-time purge", original,
         [](TestEnv& e) {
             e.clock.setToday(QDate(2024, 7, 1));
             return purgeScheduleFile(e.store, e.clock.today());
         },
         in[1] + endedWith(in[2], ",\r\n")},
        {"the staff change", undamaged,
         [](TestEnv& e) {
             const StaffChangeResult result = changeStaffEverywhere(
                 e.store, e.state.DataFolder, u"山田"_s, u"伊藤"_s);
             EXPECT_TRUE(result.scheduleWritten);
             return result.ok() ? Status{} : Status{*result.failure};
         },
         endedWith(in[1], {}).chopped(1) + "\r\n" + in[2] +
             sjis(u"20240401_080000,C009,2024/08/01,清掃,伊藤\r\n"_s)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestEnv env;
        env.writeFile(u"Kivo.dat"_s, c.file);
        Announcements heard(env.store);
        ASSERT_TRUE(succeeded(c.write(env)));
        EXPECT_EQ(crLfLines(env.readFile(u"Kivo.dat"_s)), crLfLines(c.expected));
        EXPECT_EQ(env.readFile(env.state.BkupSystemFolder + u"Kivo.dat"_s), c.file)
            << "the copy is the file before the write";
        EXPECT_EQ(heard.schedule, 1);
        EXPECT_EQ(env.state.DataUpdated, 1);
        // The store holds what it wrote: a second write changes nothing more.
        const QStringList held = env.store.scheduleLines();
        ASSERT_TRUE(succeeded(env.store.saveSchedule(held)));
        EXPECT_EQ(crLfLines(env.readFile(u"Kivo.dat"_s)), crLfLines(c.expected));
    }
}

// A write that fails leaves the file and the held lines as they were, and nothing is
// announced; the same write succeeds once the cause is gone.
TEST(DataStoreSchedule, AFailedWriteChangesNothingAndIsNotAnnounced) {
    const QStringList lines{u"20240101_100000,C1,2024/07/01,点検,山田,"_s,
                            u"20240102_100000,C2,2024/08/01,交換,佐藤"_s};
    struct Case {
        const char* name;
        std::function<Status(TestEnv&)> write;
    };
    const Case cases[] = {
        {"change",
         [](TestEnv& e) {
             return e.store.changeSchedule(ScheduleChange::Add,
                                           {u"20240103_090000"_s, u"C3"_s, u"2024/09/01"_s,
                                            u"清掃"_s, u"山田"_s});
         }},
        {"list", [](TestEnv& e) { return e.store.saveSchedule({}); }},
        {"purge", [](TestEnv& e) { return purgeScheduleFile(e.store, QDate(2024, 7, 15)); }},
        {"staff change",
         [](TestEnv& e) {
             const StaffChangeResult result = changeStaffEverywhere(
                 e.store, e.state.DataFolder, u"山田"_s, u"伊藤"_s);
             return result.ok() ? Status{} : Status{*result.failure};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestEnv env;
        env.writeLines(u"Kivo.dat"_s, lines);
        const QByteArray before = env.readFile(u"Kivo.dat"_s);
        ASSERT_EQ(env.store.scheduleLines(), lines);
        Announcements heard(env.store);
        const QString folder = env.state.BkupSystemFolder;
        // The safety copy cannot be made: a plain file holds the backup folder's name.
        QDir(folder).removeRecursively();
        env.writeFile(folder.chopped(1), "x");
        EXPECT_FALSE(c.write(env).ok());
        EXPECT_EQ(env.readFile(u"Kivo.dat"_s), before);
        EXPECT_EQ(env.store.scheduleLines(), lines);
        EXPECT_EQ(heard.schedule, 0);
        EXPECT_EQ(env.state.DataUpdated, 0);

        QFile::remove(folder.chopped(1));
        QDir().mkpath(folder);
        EXPECT_TRUE(succeeded(c.write(env)));
        EXPECT_EQ(heard.schedule, 1);
        EXPECT_NE(env.readFile(u"Kivo.dat"_s), before);
    }
}

TEST(DataStoreSchedule, ReadOnceAndAgainOnlyAfterAnotherWriterChangedTheFile) {
    TestEnv env;
    env.writeLines(u"Kivo.dat"_s, {u"K1,C1,2024/07/01,点検,山田"_s});
    const QString* first = env.store.scheduleLines().constData();
    EXPECT_EQ(env.store.loadSchedule().exists, true);
    EXPECT_EQ(env.store.scheduleLines().constData(), first) << "not read again";

    ASSERT_TRUE(succeeded(env.store.changeSchedule(
        ScheduleChange::Update, {u"K1"_s, u"C1"_s, u"2024/07/02"_s, u"点検"_s, u"山田"_s})));
    const QString* written = env.store.scheduleLines().constData();
    EXPECT_EQ(env.store.scheduleLines(), QStringList{u"K1,C1,2024/07/02,点検,山田"_s});
    EXPECT_EQ(env.store.scheduleLines().constData(), written) << "its own write is not news";

    // Another program writes a line of the same length; only its time tells.
    env.writeLines(u"Kivo.dat"_s, {u"K1,C1,2024/07/03,点検,山田"_s});
    QFile file(env.pathOf(u"Kivo.dat"_s));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(5),
                                 QFileDevice::FileModificationTime));
    file.close();
    EXPECT_EQ(env.store.scheduleLines(), QStringList{u"K1,C1,2024/07/03,点検,山田"_s});

    // A restore removed it: nothing is scheduled.
    QFile::remove(env.pathOf(u"Kivo.dat"_s));
    EXPECT_FALSE(env.store.loadSchedule().exists);
    EXPECT_TRUE(env.store.scheduleLines().isEmpty());
}

TEST(DataStoreSchedule, AScheduleThatCannotBeReadIsNeverWrittenOver) {
    TestEnv env;
    const QByteArray utf16NoMark("K\0001\0,\0\r\0\n\0", 10);
    env.writeFile(u"Kivo.dat"_s, utf16NoMark);
    Announcements heard(env.store);
    ASSERT_TRUE(env.store.loadSchedule().failure.has_value());
    EXPECT_FALSE(
        env.store.changeSchedule(ScheduleChange::Delete, {u"K1"_s, u"C1"_s, {}, {}, {}}).ok());
    EXPECT_FALSE(env.store.saveSchedule({u"K2,C2,2024/07/01,x,y"_s}).ok());
    EXPECT_EQ(env.readFile(u"Kivo.dat"_s), utf16NoMark);
    EXPECT_EQ(heard.schedule, 0);
    EXPECT_EQ(env.state.DataUpdated, 0);
}

// The masters are held as records: one record changed and saved leaves every other line of a
// legacy file (an NEC-selected code, a damaged byte) as it was, byte for byte, and the save
// is announced for that master only.
TEST(DataStore, AMasterChangedThroughTheStoreKeepsUntouchedLinesAndIsAnnounced) {
    TestEnv env;
    Announcements heard(env.store);
    const QByteArray necSelected = "S1,\xED\x95,,,180,,,,,,\r\n"; // 﨑 as NEC-selected code
    const QByteArray damaged = "S2,\x82,,,0,,,,,,\r\n";           // a lead byte alone
    const QByteArray original = necSelected + damaged + "S3,abc,,,0,,,,,,\r\n";
    env.writeFile(u"Sekou.Tbl"_s, original);
    env.writeLines(u"Zairyo.Tbl"_s, {u"P1,フィルター,,,,,,,,"_s});

    QVector<SekoRow> works = env.store.works();
    ASSERT_EQ(works.size(), 3);
    EXPECT_TRUE(env.store.masterDamage<SekoRow>().has_value());
    EXPECT_EQ(env.store.parts().size(), 1);
    works[2].SName = u"清掃"_s;
    ASSERT_TRUE(succeeded(env.store.saveMaster(works)));

    EXPECT_EQ(env.readFile(u"Sekou.Tbl"_s),
              necSelected + damaged + "S3," + sjis(u"清掃"_s) + ",,,0,,,,,,\r\n");
    EXPECT_EQ(env.readFile(env.state.BkupSystemFolder + damagedOriginalName(u"Sekou.Tbl"_s)),
              original);
    EXPECT_EQ(heard.masters, QVector<DataStore::Master>{DataStore::Master::Works});
    EXPECT_EQ(heard.customers + heard.schedule, 0);
    EXPECT_EQ(env.state.DataUpdated, 1);
    EXPECT_EQ(env.store.works()[2].SName, u"清掃"_s);

    // A part saved: announced as the parts master.
    QVector<ZairyoRow> parts = env.store.parts();
    parts[0].Teika = u"1200"_s;
    ASSERT_TRUE(succeeded(env.store.saveMaster(parts)));
    EXPECT_EQ(heard.masters,
              (QVector<DataStore::Master>{DataStore::Master::Works, DataStore::Master::Parts}));
    EXPECT_EQ(env.readLines(u"Zairyo.Tbl"_s), QStringList{u"P1,フィルター,,,1200,,,,,"_s});
}

TEST(DataStore, AMasterIsReadAgainAfterAnotherWriterAndNeverWrittenOverWhenUnreadable) {
    TestEnv env;
    Announcements heard(env.store);
    env.writeLines(u"Sekou.Tbl"_s, {u"S1,点検,,,180,,,,,,"_s});
    ASSERT_EQ(env.store.works().size(), 1);
    env.writeLines(u"Sekou.Tbl"_s, {u"S1,点検,,,180,,,,,,"_s, u"S2,清掃,,,0,,,,,,"_s});
    EXPECT_EQ(env.store.works().size(), 2) << "read again after the file changed";

    const QByteArray utf16NoMark("S\0001\0,\0", 6);
    env.writeFile(u"Sekou.Tbl"_s, utf16NoMark);
    EXPECT_TRUE(env.store.works().isEmpty());
    ASSERT_TRUE(env.store.masterUnreadable<SekoRow>().has_value());
    const Status refused = env.store.saveMaster(QVector<SekoRow>{SekoRow::fromLine(u"N,新,,,0"_s)});
    EXPECT_FALSE(refused.ok());
    EXPECT_EQ(env.readFile(u"Sekou.Tbl"_s), utf16NoMark);
    EXPECT_TRUE(heard.masters.isEmpty());
    EXPECT_EQ(env.state.DataUpdated, 0);
}

// The staff and kinds lists: read once, again after another writer (the settings dialog
// writes the files), and a file that cannot be read gives no names and says why.
TEST(DataStore, StaffAndKindsAreReadOnceAndAgainAfterTheFileChanged) {
    TestEnv env;
    env.writeLines(u"Man.Tbl"_s, {u"山田"_s, u"佐藤"_s});
    EXPECT_EQ(env.store.staff(), (QStringList{u"山田"_s, u"佐藤"_s}));
    EXPECT_FALSE(env.store.namesUnreadable(DataStore::NameList::Staff).has_value());
    EXPECT_TRUE(env.store.kinds().isEmpty()) << "no Syubetsu.Tbl";

    env.writeLines(u"Man.Tbl"_s, {u"山田"_s, u"佐藤"_s, u"新人"_s});
    EXPECT_EQ(env.store.staff(), (QStringList{u"山田"_s, u"佐藤"_s, u"新人"_s}));

    QDir().mkpath(env.state.SyubetsuPath);
    EXPECT_TRUE(env.store.kinds().isEmpty());
    ASSERT_TRUE(env.store.namesUnreadable(DataStore::NameList::Kinds).has_value());
    EXPECT_EQ(env.store.namesUnreadable(DataStore::NameList::Kinds)->path, env.state.SyubetsuPath);
}

TEST(DataStore, AHistoryChangeIsAnnouncedWithItsCustomer) {
    TestEnv env;
    Announcements heard(env.store);
    env.store.announceHistoryChange(u"C001"_s);
    env.store.announceHistoryChange(u"C002"_s);
    EXPECT_EQ(heard.histories, (QStringList{u"C001"_s, u"C002"_s}));
    EXPECT_EQ(heard.customers + heard.schedule, 0);
}

TEST(DataStore, KeepsItsDuplicateIndexCurrentThroughSavesAndRereads) {
    TestEnv env;
    env.writeLines(u"User.Tbl"_s, {u"B,乙,オツ,   -    ,東京都港区芝1,03-1111-2222,,19000101"_s});
    const DuplicateIndex* built = &env.store.duplicateIndex();
    EXPECT_EQ(built->size(), 1);
    EXPECT_EQ(&env.store.duplicateIndex(), built) << "built once, not per check";

    const UserRow added =
        UserRow::fromLine(u"A,甲,コウ,   -    ,大阪府堺市1,072-333-4444,,19000101"_s);
    ASSERT_TRUE(succeeded(env.store.saveCustomers({env.store.customers()[0], added})));
    // Saved in code order: A first. The index names positions of the saved list.
    const UserRow caller = UserRow::fromLine(u"N,新,シン,   -    ,x,0723334444,,19000101"_s);
    EXPECT_EQ(env.store.duplicateIndex().probableDuplicates(caller), QVector<int>({0}));
    const UserRow samePhoneAsB =
        UserRow::fromLine(u"N,新,シン,   -    ,x,(03)1111-2222,,19000101"_s);
    EXPECT_EQ(env.store.duplicateIndex().probableDuplicates(samePhoneAsB), QVector<int>({1}));

    // Another program rewrote the table: the index follows the new read.
    env.writeLines(u"User.Tbl"_s, {u"C,丙,ヘイ,   -    ,z,072-333-4444,,19000101"_s,
                                   u"D,丁,テイ,   -    ,w,,,19000101"_s});
    EXPECT_EQ(env.store.duplicateIndex().size(), 2);
    EXPECT_EQ(env.store.duplicateIndex().probableDuplicates(caller), QVector<int>({0}));
    EXPECT_TRUE(env.store.duplicateIndex().probableDuplicates(samePhoneAsB).isEmpty());
}

TEST(DataStore, TheListsRecordsAreTheStoresAndOneChangedRecordLeavesEveryOtherLineAsItWas) {
    TestEnv env;
    // The legacy table (NEC-selected codes, a damaged line) with lines of other shapes
    // after it: fewer fields, more fields, a blank line, LF alone.
    const QByteArray odd = sjis(u"C006,短い行\r\nC007,長,チョウ,   -    ,x,,,19000101,余り\r\n"_s) +
                           "\r\n" + sjis(u"C008,改行,カイギョウ,   -    ,y,,,19000101\n"_s);
    env.writeFile(u"User.Tbl"_s, legacy(u"User.Tbl"_s) + odd);
    const QVector<CustomerRecord>& held = env.store.customerRecords();
    ASSERT_EQ(held.size(), 9);
    EXPECT_EQ(held[6].line, u"C007,長,チョウ,   -    ,x,,,19000101,余り"_s);
    EXPECT_EQ(held[6].field(7), u"19000101"_s);
    EXPECT_EQ(held[5].field(4), QStringView());

    // The list takes the store's vector and its texts without copying them.
    QVector<CustomerRecord> listed = held;
    EXPECT_EQ(listed.constData(), held.constData());
    EXPECT_EQ(env.store.customerLines().value(3).constData(), held[3].line.constData());

    UserRow changed = listed[3].row();
    changed.Tel1 = u"06-9999-0000"_s;
    listed[3] = CustomerRecord::of(changed);
    ASSERT_TRUE(succeeded(env.store.saveCustomerRecords(listed)));
    // Every line but C004's is its bytes as read (the blank line sorts first by code; the
    // last line gets CR LF like every line written).
    const QByteArray expected = "\r\n" + legacy(u"User.Tbl.after-C004-phone"_s) +
                                sjis(u"C006,短い行\r\nC007,長,チョウ,   -    ,x,,,19000101,余り\r\n"
                                     u"C008,改行,カイギョウ,   -    ,y,,,19000101\r\n"_s);
    EXPECT_EQ(env.readFile(u"User.Tbl"_s), expected);
}
