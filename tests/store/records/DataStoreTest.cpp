// The owner of the tables: customers read once, changes written through the one save path
// with untouched lines kept byte for byte, and every change announced.
#include "Succeeded.h"
#include "TestEnv.h"

#include "store/records/DataStore.h"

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
    EXPECT_EQ(env.state.Memo_Yotei.size(), 1);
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
