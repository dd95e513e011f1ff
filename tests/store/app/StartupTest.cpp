#include "store/app/Startup.h"
#include "TestEnv.h"
#include "store/files/TableFile.h"
#include "store/records/Records.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace kivora;
using namespace kivora::testing;
using namespace Qt::StringLiterals;

namespace {

TEST(DefaultKinds, WrittenWhenTheListIsEmptyWithoutFinalLineBreak) {
    TestEnv env;
    ASSERT_TRUE(ensureDefaultKinds(env.state, env.store).ok());
    EXPECT_EQ(env.store.kinds().size(), 15);
    EXPECT_EQ(env.readFile(QStringLiteral("Syubetsu.Tbl")),
              sjis(QStringLiteral("施工\r\n工事\r\n修理\r\n点検\r\n整備\r\n検査\r\n調査\r\n交換\r\n"
                                  "不具合\r\n不備\r\n問合せ\r\n提案\r\n見積\r\n請求\r\nその他")));
}

TEST(DefaultKinds, ExistingKindsAreLeftAloneAndAnEmptyFileIsRefilled) {
    TestEnv env;
    env.writeLines(QStringLiteral("Syubetsu.Tbl"), {QStringLiteral("訪問")});
    loadMasterTables(env.state, env.store);
    ASSERT_TRUE(ensureDefaultKinds(env.state, env.store).ok());
    EXPECT_EQ(env.readLines(QStringLiteral("Syubetsu.Tbl")), QStringList{QStringLiteral("訪問")});

    env.writeFile(QStringLiteral("Syubetsu.Tbl"), QByteArray());
    loadMasterTables(env.state, env.store);
    ASSERT_TRUE(ensureDefaultKinds(env.state, env.store).ok());
    EXPECT_EQ(env.readLines(QStringLiteral("Syubetsu.Tbl")), defaultSyubetsuKinds());
}

TEST(DefaultKinds, AFileOfBlankLinesIsNotEmptyAndStaysAsItIs) {
    const QByteArray contents[] = {"\r\n", "\n", "\r\n\r\n", " "};
    for (const QByteArray& bytes : contents) {
        TestEnv env;
        env.writeFile(QStringLiteral("Syubetsu.Tbl"), bytes);
        loadMasterTables(env.state, env.store);
        ASSERT_TRUE(ensureDefaultKinds(env.state, env.store).ok());
        EXPECT_EQ(env.readFile(QStringLiteral("Syubetsu.Tbl")), bytes) << bytes.toStdString();
        EXPECT_FALSE(env.store.kinds().contains(QStringLiteral("施工")));
    }
}

TEST(MasterTables, TablesThatCannotBeReadOrHoldUnreadableBytesAreNamed) {
    TestEnv env;
    QDir().mkpath(env.pathOf(QStringLiteral("Man.Tbl"))); // the system will not read it
    env.writeFile(QStringLiteral("Sekou.Tbl"), QByteArray("1,\x88\x9F\r\n2,\x8E"));
    env.writeLines(QStringLiteral("User.Tbl"), {QStringLiteral("C0001,山田")});
    const QVector<Failure> problems = loadMasterTables(env.state, env.store);
    ASSERT_EQ(problems.size(), 2);
    EXPECT_EQ(problems[0].cause, Cause::UndecodableText);
    EXPECT_EQ(problems[0].path, env.state.SekoPath);
    EXPECT_EQ(problems[1].cause, Cause::ReadFailed);
    EXPECT_EQ(problems[1].path, env.state.ManPath);
    EXPECT_EQ(env.state.Memo_User, QStringList{QStringLiteral("C0001,山田")});
    ASSERT_FALSE(env.store.works().isEmpty());
    EXPECT_EQ(env.store.works()[0].toLine(), QStringLiteral("1,亜,,,,,,,,,"));
}

TEST(DefaultKinds, AKindsFileThatCannotBeReadIsNotReplacedByTheDefaults) {
    const QByteArray utf16("\xBD\x65\xE5\x5D\r\0\n\0", 8); // "施工" + CR LF, UTF-16 without mark
    TestEnv env;
    env.writeFile(QStringLiteral("Syubetsu.Tbl"), utf16);
    loadMasterTables(env.state, env.store);
    EXPECT_TRUE(ensureDefaultKinds(env.state, env.store).ok());
    EXPECT_EQ(env.readFile(QStringLiteral("Syubetsu.Tbl")), utf16);
    EXPECT_FALSE(QFileInfo::exists(env.state.BkupSystemFolder + QStringLiteral("Syubetsu.Tbl")));
}

TEST(PostalList, LoadsSelectedRegionsInOrderAndTheFirstMatchWins) {
    TestEnv env;
    env.writeLines(QStringLiteral("Zip3.Tbl"), {QStringLiteral("1000005,東京都,千代田区,丸の内")});
    env.writeFile(QStringLiteral("Zip5.Tbl"),
                  sjis(QStringLiteral("5300001,大阪府,大阪市北区,梅田\r\n1000005,重複,,")));
    env.writeLines(QStringLiteral("Zip1.Tbl"), {QStringLiteral("0600000,北海道,札幌市,")});
    env.state.settings.RegionFlags[2] = QStringLiteral("-1");
    env.state.settings.RegionFlags[4] = QStringLiteral("-1");
    env.state.settings.RegionFlags[0] = QStringLiteral("1");  // not exactly "-1": not loaded
    env.state.settings.RegionFlags[6] = QStringLiteral("-1"); // selected but missing: skipped
    buildPostalList(env.state);
    EXPECT_EQ(env.state.Memo_Zip.size(), 3);
    const PostalIndex index(env.state.Memo_Zip);
    EXPECT_EQ(index.addressOf(QStringLiteral("1000005")), QStringLiteral("東京都千代田区丸の内"));
    EXPECT_EQ(index.addressOf(QStringLiteral("5300001")), QStringLiteral("大阪府大阪市北区梅田"));
    EXPECT_TRUE(index.addressOf(QStringLiteral("0600000")).isEmpty());
}

TEST(PostalList, HoldsTheLinesOfTheTablesJoinedIntoOneText) {
    // Tables with and without a break after their last line, blank lines, an empty table
    // and one holding a line break only: the list is the lines of their texts joined, a
    // break put between two tables where the first lacks one.
    const QList<QByteArray> tables{sjis(u"1000005,東京都,千代田区,丸の内\r\n"_s),
                                   sjis(u"5300001,大阪府,大阪市北区,梅田\r\n\r\n0600000,北海道"_s),
                                   QByteArray(),
                                   "\r\n",
                                   sjis(u"9000000,沖縄県,那覇市,"_s),
                                   "\r\n\r\n",
                                   sjis(u"8000000,福岡県\r8100000,福岡県\n"_s),
                                   "7000000"};
    TestEnv env;
    QString joined;
    for (int n = 1; n <= 8; ++n) {
        const QString name = QStringLiteral("Zip%1.Tbl").arg(n);
        env.writeFile(name, tables[n - 1]);
        env.state.settings.RegionFlags[size_t(n - 1)] = QStringLiteral("-1");
        const TableText table = readTableFile(env.pathOf(name));
        if (!joined.isEmpty() && !joined.endsWith(u'\n'))
            joined += QStringLiteral("\r\n");
        joined += table.lines.join(QStringLiteral("\r\n"));
        if (table.endsWithLineBreak && !table.lines.isEmpty())
            joined += QStringLiteral("\r\n");
    }
    buildPostalList(env.state);
    EXPECT_EQ(env.state.Memo_Zip, splitLines(joined));
    EXPECT_EQ(env.state.Memo_Zip.size(), 11);
}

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
    EXPECT_EQ(entry.toLine().count(u','), 18);
    const QString full =
        QStringLiteral("k,d,s,n,no,z1,k1,z2,k2,z3,k3,z4,k4,z5,k5,1,2024/10/28,t,m");
    EXPECT_EQ(UserLogRow::fromLine(full).toLine(), full);
    EXPECT_EQ(UserLogRow::fromLine(full + QStringLiteral(",extra")).toLine(), full);
    EXPECT_EQ(SekoRow::fromLine(u"1,点検").toLine(), QStringLiteral("1,点検,,,,,,,,,"));
    EXPECT_EQ(ZairyoRow::fromLine(u"1,部品").toLine(), QStringLiteral("1,部品,,,,,,,,"));
}

} // namespace
