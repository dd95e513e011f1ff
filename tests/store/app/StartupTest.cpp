/*
 * Checks the startup steps: filling an empty kinds list with defaults, loading the master tables
 * and naming those that fail, looking up postal codes across region tables, creating the data
 * folders, and parsing record lines. ensureDefaultKinds acts on what loadMasterTables last read,
 * so the tests reload after changing Syubetsu.Tbl. Postal tables are read at lookup time from
 * regions whose flag is exactly "-1". Each test uses its own TestEnv and writes tables by bare
 * file name through it.
 */
#include "store/app/Startup.h"
#include "TestEnv.h"
#include "store/files/TableFile.h"
#include "store/records/DataStore.h"
#include "store/records/Records.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace kivora;
using namespace kivora::testing;
using namespace Qt::StringLiterals;

namespace {

// With no Syubetsu.Tbl, the call writes the 15 defaults and announces the Kinds list once, without
// counting as a change of user data. A second call finds the list and writes nothing. Names are
// separated by CR LF with no break after the last.
TEST(DefaultKinds, WrittenWhenTheListIsEmptyWithoutFinalLineBreak) {
    TestEnv env;
    QVector<DataStore::NameList> announced;
    QObject::connect(&env.store, &DataStore::namesChanged,
                     [&announced](DataStore::NameList which) { announced.append(which); });
    ASSERT_TRUE(ensureDefaultKinds(env.store).ok());
    EXPECT_EQ(announced, QVector<DataStore::NameList>{DataStore::NameList::Kinds});
    EXPECT_EQ(env.state.DataUpdated, 0) << "the defaults are no change of the user's data";
    ASSERT_TRUE(ensureDefaultKinds(env.store).ok());
    EXPECT_EQ(announced.size(), 1) << "a second call finds the kinds and writes nothing";
    EXPECT_EQ(env.store.kinds().size(), 15);
    EXPECT_EQ(env.readFile(QStringLiteral("Syubetsu.Tbl")),
              sjis(QStringLiteral("施工\r\n工事\r\n修理\r\n点検\r\n整備\r\n検査\r\n調査\r\n交換\r\n"
                                  "不具合\r\n不備\r\n問合せ\r\n提案\r\n見積\r\n請求\r\nその他")));
}

// A non-empty list stays as written. A zero-byte file counts as empty, and once reloaded it gets
// exactly `defaultSyubetsuKinds()`.
TEST(DefaultKinds, ExistingKindsAreLeftAloneAndAnEmptyFileIsRefilled) {
    TestEnv env;
    env.writeLines(QStringLiteral("Syubetsu.Tbl"), {QStringLiteral("訪問")});
    loadMasterTables(env.store);
    ASSERT_TRUE(ensureDefaultKinds(env.store).ok());
    EXPECT_EQ(env.readLines(QStringLiteral("Syubetsu.Tbl")), QStringList{QStringLiteral("訪問")});

    env.writeFile(QStringLiteral("Syubetsu.Tbl"), QByteArray());
    loadMasterTables(env.store);
    ASSERT_TRUE(ensureDefaultKinds(env.store).ok());
    EXPECT_EQ(env.readLines(QStringLiteral("Syubetsu.Tbl")), defaultSyubetsuKinds());
}

TEST(DefaultKinds, AFileOfBlankLinesIsNotEmptyAndStaysAsItIs) {
    // Each of these has at least one byte, so each reads as a list with a blank entry rather than
    // an empty one.
    const QByteArray contents[] = {"\r\n", "\n", "\r\n\r\n", " "};
    for (const QByteArray& bytes : contents) {
        TestEnv env;
        env.writeFile(QStringLiteral("Syubetsu.Tbl"), bytes);
        loadMasterTables(env.store);
        ASSERT_TRUE(ensureDefaultKinds(env.store).ok());
        EXPECT_EQ(env.readFile(QStringLiteral("Syubetsu.Tbl")), bytes) << bytes.toStdString();
        EXPECT_FALSE(env.store.kinds().contains(QStringLiteral("施工")));
    }
}

// Man.Tbl as a folder cannot be read, and Sekou.Tbl contains bytes that do not decode. Exactly
// these two are reported, Sekou.Tbl first. User.Tbl still loads, and so does the decodable first
// Sekou line.
TEST(MasterTables, TablesThatCannotBeReadOrHoldUnreadableBytesAreNamed) {
    TestEnv env;
    QDir().mkpath(env.pathOf(QStringLiteral("Man.Tbl"))); // the system will not read it
    env.writeFile(QStringLiteral("Sekou.Tbl"), QByteArray("1,\x88\x9F\r\n2,\x8E"));
    env.writeLines(QStringLiteral("User.Tbl"), {QStringLiteral("C0001,山田")});
    const QVector<Failure> problems = loadMasterTables(env.store);
    ASSERT_EQ(problems.size(), 2);
    EXPECT_EQ(problems[0].cause, Cause::UndecodableText);
    EXPECT_EQ(problems[0].path, env.state.SekoPath);
    EXPECT_EQ(problems[1].cause, Cause::ReadFailed);
    EXPECT_EQ(problems[1].path, env.state.ManPath);
    EXPECT_EQ(env.store.customerLines(), QStringList{QStringLiteral("C0001,山田")});
    ASSERT_FALSE(env.store.works().isEmpty());
    // A short work row is padded to eleven fields when written back.
    EXPECT_EQ(env.store.works()[0].toLine(), QStringLiteral("1,亜,,,,,,,,,"));
}

// The status is still ok, but the unreadable file keeps its bytes and no backup copy of it is
// made, since nothing replaces it.
TEST(DefaultKinds, AKindsFileThatCannotBeReadIsNotReplacedByTheDefaults) {
    const QByteArray utf16("\xBD\x65\xE5\x5D\r\0\n\0", 8); // "施工" + CR LF, UTF-16 without mark
    TestEnv env;
    env.writeFile(QStringLiteral("Syubetsu.Tbl"), utf16);
    loadMasterTables(env.store);
    EXPECT_TRUE(ensureDefaultKinds(env.store).ok());
    EXPECT_EQ(env.readFile(QStringLiteral("Syubetsu.Tbl")), utf16);
    EXPECT_FALSE(QFileInfo::exists(env.state.BkupSystemFolder + QStringLiteral("Syubetsu.Tbl")));
}

// Regions 3 and 5 are selected. Region 1 has "1", which is not exactly "-1", and region 7 is
// selected but has no file. The code 1000005 is in both Zip3 and Zip5, and the earlier region
// wins. Address fields are joined without separators.
TEST(PostalCodes, SelectedRegionsInOrderAndTheFirstMatchWins) {
    TestEnv env;
    env.writeLines(QStringLiteral("Zip3.Tbl"), {QStringLiteral("1000005,東京都,千代田区,丸の内")});
    env.writeFile(QStringLiteral("Zip5.Tbl"),
                  sjis(QStringLiteral("5300001,大阪府,大阪市北区,梅田\r\n1000005,重複,,")));
    env.writeLines(QStringLiteral("Zip1.Tbl"), {QStringLiteral("0600000,北海道,札幌市,")});
    env.state.settings.RegionFlags[2] = QStringLiteral("-1");
    env.state.settings.RegionFlags[4] = QStringLiteral("-1");
    env.state.settings.RegionFlags[0] = QStringLiteral("1");  // not exactly "-1": not loaded
    env.state.settings.RegionFlags[6] = QStringLiteral("-1"); // selected but missing: skipped
    EXPECT_EQ(env.store.postalAddress(u"1000005"), QStringLiteral("東京都千代田区丸の内"));
    EXPECT_EQ(env.store.postalAddress(u"5300001"), QStringLiteral("大阪府大阪市北区梅田"));
    EXPECT_TRUE(env.store.postalAddress(u"0600000").isEmpty());

    // A region selected later is read at the next lookup, one no longer selected is not.
    env.state.settings.RegionFlags[0] = QStringLiteral("-1");
    env.state.settings.RegionFlags[2] = QStringLiteral("0");
    EXPECT_EQ(env.store.postalAddress(u"0600000"), QStringLiteral("北海道札幌市"));
    // With region 3 deselected, the duplicate line in Zip5 is now the first match.
    EXPECT_EQ(env.store.postalAddress(u"1000005"), QStringLiteral("重複"));
}

TEST(PostalCodes, EveryEncodingAndLineEndOfTheTablesIsLookedUpByItsLine) {
    // Each table in its own region; the lines of each are read as the table reader reads
    // them (its encoding, CR LF, CR or LF, no break after the last line).
    const QList<QByteArray> tables{
        sjis(u"1000005,東京都,千代田区,丸の内\r\n1000006,東京都,千代田区,有楽町\r\n"_s),
        sjis(u"5300001,大阪府,大阪市北区,梅田\r\n\r\n0600000,北海道"_s),
        QByteArray("\xEF\xBB\xBF") + u"9000000,沖縄県,那覇市,𠮷野"_s.toUtf8(),
        u"8000000,福岡県,北九州市,門司区\r8100000,福岡県,福岡市,中央区\n"_s.toUtf8(),
        // A damaged byte pair in one line leaves the others whole.
        sjis(u"7000000,岡山県,岡山市,"_s) + "\xFF\r\n" + sjis(u"7000001,岡山県,岡山市,北区"_s),
        QByteArray("\xFF\xFE") +
            QByteArray(reinterpret_cast<const char*>(u"4000000,京都府,京都市,\r\n"), 36),
        sjis(u"100-0007,東京都,,\r\n１０００００８,東京都,,\r\n100009,東京都,,\r\n"_s),
        "3000000"};
    // Table n goes to ZipN.Tbl and is selected at flag index n - 1, so all eight regions are
    // searched.
    TestEnv env;
    for (int n = 1; n <= 8; ++n) {
        env.writeFile(QStringLiteral("Zip%1.Tbl").arg(n), tables[n - 1]);
        env.state.settings.RegionFlags[size_t(n - 1)] = QStringLiteral("-1");
    }
    // The damaged line as the table reader decodes it.
    const TableText damaged = readTableFile(env.pathOf(u"Zip5.Tbl"_s));
    ASSERT_TRUE(damaged.damage.has_value());
    const QString damagedAddress = ZipRow::fromLine(damaged.lines.value(0)).address();
    ASSERT_TRUE(damagedAddress.startsWith(u"岡山県岡山市"_s));
    const struct {
        const char16_t* code;
        QString address;
    } cases[] = {
        {u"1000005", u"東京都千代田区丸の内"_s},
        {u"1000006", u"東京都千代田区有楽町"_s},
        {u"5300001", u"大阪府大阪市北区梅田"_s},
        {u"0600000", u"北海道"_s},
        {u"9000000", u"沖縄県那覇市𠮷野"_s},
        {u"8000000", u"福岡県北九州市門司区"_s},
        {u"8100000", u"福岡県福岡市中央区"_s},
        {u"7000000", damagedAddress},
        {u"7000001", u"岡山県岡山市北区"_s},
        {u"4000000", u"京都府京都市"_s},
        // Codes that are not seven ASCII digits are neither indexed nor looked up.
        {u"1000007", QString()},
        {u"1000008", QString()},
        {u"100009", QString()},
        {u"１０００００５", QString()},
        {u"10000050", QString()},
        {u"", QString()},
        // A line of a code alone names no address.
        {u"3000000", QString()},
    };
    // Both the codes that should be found and those that should not are checked. The ones not
    // found include a hyphenated code, full-width digits, six or eight digits, an empty code, and
    // a line holding only a code.
    for (const auto& c : cases)
        EXPECT_EQ(env.store.postalAddress(c.code), c.address)
            << QStringView(c.code).toString().toStdString();
}

// Under an existing share folder the data folders are created, down to BkupSystem. Under a missing
// parent, creation fails with FolderNotCreatable, and both the failure and its message name the
// Data folder under it.
TEST(DataFolders, CreatedWhenMissingAndAFailureNamesTheFolder) {
    TestEnv env;
    env.state.settings.DataPath = env.appFolder() + QStringLiteral("share/");
    env.state.deriveFolders();
    QDir().mkpath(env.appFolder() + QStringLiteral("share"));
    EXPECT_TRUE(createDataFolders(env.state).ok());
    EXPECT_TRUE(QFileInfo(env.state.BkupSystemFolder).isDir());

    env.state.settings.DataPath = env.appFolder() + QStringLiteral("missing/parent/");
    env.state.deriveFolders();
    const Status created = createDataFolders(env.state);
    ASSERT_FALSE(created.ok());
    EXPECT_EQ(created.cause(), Cause::FolderNotCreatable);
    EXPECT_TRUE(created.failure().path.endsWith(QStringLiteral("missing/parent/Data/")))
        << created.failure().path.toStdString();
    EXPECT_TRUE(failureMessage(created.failure()).contains(QStringLiteral("missing/parent/Data")));
}

// Fields missing from a line read as empty. `lastDateOrDefault` gives 19000101 for every malformed
// date tried here (wrong length or not digits) and passes eight digits through.
TEST(Records, ShortAndMalformedLinesReadAsEmptyFields) {
    const UserRow user = UserRow::fromLine(u"C1,山田");
    EXPECT_EQ(user.UserName, QStringLiteral("山田"));
    EXPECT_TRUE(user.Address.isEmpty());
    EXPECT_EQ(user.lastDateOrDefault(), QStringLiteral("19000101"));
    for (const char16_t* bad : {u"", u"2024", u"2024010", u"abcdefgh", u"202401011"}) {
        UserRow row;
        row.LastDate = QString::fromUtf16(bad);
        EXPECT_EQ(row.lastDateOrDefault(), QStringLiteral("19000101"));
    }
    UserRow good;
    good.LastDate = QStringLiteral("20240501");
    EXPECT_EQ(good.lastDateOrDefault(), QStringLiteral("20240501"));

    const UserLogRow entry = UserLogRow::fromLine(u"20240501_143005,2024/05/01,点検");
    EXPECT_EQ(entry.Syubetsu, QStringLiteral("点検"));
    EXPECT_TRUE(entry.Man.isEmpty());
    // `toLine` always writes 19 fields, 18 commas, even from three. A full line round-trips, and
    // an extra field is dropped. Seko rows are written with 11 fields and Zairyo rows with 10.
    EXPECT_EQ(entry.toLine().count(u','), 18);
    const QString full =
        QStringLiteral("k,d,s,n,no,z1,k1,z2,k2,z3,k3,z4,k4,z5,k5,1,2024/10/28,t,m");
    EXPECT_EQ(UserLogRow::fromLine(full).toLine(), full);
    EXPECT_EQ(UserLogRow::fromLine(full + QStringLiteral(",extra")).toLine(), full);
    EXPECT_EQ(SekoRow::fromLine(u"1,点検").toLine(), QStringLiteral("1,点検,,,,,,,,,"));
    EXPECT_EQ(ZairyoRow::fromLine(u"1,部品").toLine(), QStringLiteral("1,部品,,,,,,,,"));
}

} // namespace
