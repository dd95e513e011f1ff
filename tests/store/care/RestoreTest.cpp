// Restore and manual backup without a window: the source checks, the safety folder, the copy
// back with its log line, the automatic put-back after a failure, and SekoBKUP.
#include "store/care/Restore.h"
#include "FolderFiles.h"
#include "Iconv.h"
#include "TestEnv.h"
#include "store/care/Backup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kivora;
using namespace kivora::testing;

namespace {

class Restore : public ::testing::Test {
protected:
    Restore() {
        env.clock.set(QDateTime(QDate(2024, 5, 9), QTime(15, 3, 7)));
        source = env.appFolder() + QStringLiteral("Bkup/BkupAuto03");
        env.writeFile(source + QStringLiteral("/User.Tbl"), "C1,old customer\r\n");
        env.writeFile(source + QStringLiteral("/Kivo.dat"), "K1,C1,2024/06/01,x,y\r\n");
        env.writeFile(QStringLiteral("User.Tbl"), "C1,current\r\nC2,new\r\n");
        env.writeFile(QStringLiteral("Only.Here"), "made after the backup");
    }

    RestoreOutcome restore(bool clear = true) {
        RestoreOptions options;
        options.source = source;
        options.clearDataFolder = clear;
        options.progress = [this](const QString& text) { progress.append(text); };
        options.safetySaved = [this](const QString& folder) { safetyReported = folder; };
        return runRestore(env.state, env.clock, options);
    }
    QString logPath() const { return env.state.BkupFolder + QStringLiteral("BKUP.Log"); }

    TestEnv env;
    QString source;
    QStringList progress;
    QString safetyReported;
};

TEST_F(Restore, SourceChecksRefuseInTheirOrder) {
    const QString data = env.dataFolder();
    const QString inside = data + QStringLiteral("Sub");
    QDir().mkpath(inside);
    env.writeFile(inside + QStringLiteral("/User.Tbl"), "x");
    const QString link = env.appFolder() + QStringLiteral("LinkToData");
    ASSERT_TRUE(QFile::link(data.chopped(1), link));
    const QString partsOnly = env.appFolder() + QStringLiteral("PartsOnly");
    env.writeFile(partsOnly + QStringLiteral("/Sekou.Tbl"), "x");
    env.writeFile(partsOnly + QStringLiteral("/Zairyo.Tbl"), "x");
    const QString customersOnly = env.appFolder() + QStringLiteral("CustomersOnly");
    env.writeFile(customersOnly + QStringLiteral("/user.tbl"), "x");

    struct Case {
        QString folder;
        RestoreRefusal expected;
    };
    const Case cases[] = {
        {QString(), RestoreRefusal::NoFolder},
        {data.chopped(1), RestoreRefusal::DataFolder},
        {data, RestoreRefusal::DataFolder},
        {data + QStringLiteral("../Data"), RestoreRefusal::DataFolder},
        {link, RestoreRefusal::DataFolder},
        {inside, RestoreRefusal::DataFolder},
        {partsOnly, RestoreRefusal::NoCustomerTable},
        {env.appFolder() + QStringLiteral("Missing"), RestoreRefusal::NoCustomerTable},
        {customersOnly, RestoreRefusal::None},
        {source, RestoreRefusal::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(checkRestoreSource(c.folder, data), c.expected) << c.folder.toStdString();

    EXPECT_EQ(restoreRefusalMessage(RestoreRefusal::NoFolder),
              QStringLiteral("リストアーするフォルダを指定して下さい。"));
    EXPECT_EQ(restoreRefusalMessage(RestoreRefusal::DataFolder),
              QStringLiteral("指定したフォルダからリストアはできません。"));
    EXPECT_EQ(restoreRefusalMessage(RestoreRefusal::NoCustomerTable),
              QStringLiteral("指定されたフォルダにUser.Tblが見つかりません。\r\n"
                             "このフォルダからリストアーはできません。"));
}

TEST_F(Restore, ClearedDataFolderHoldsExactlyTheSourceAndTheOldDataAreKept) {
    const auto before = filesOf(env.dataFolder());
    const RestoreOutcome outcome = restore();
    ASSERT_TRUE(outcome.ok());
    EXPECT_EQ(filesOf(env.dataFolder()), filesOf(source));
    const QString safety = env.state.BkupFolder + QStringLiteral("Bkupリストア直前20240509150307/");
    EXPECT_EQ(outcome.safetyFolder, safety);
    EXPECT_EQ(safetyReported, safety);
    EXPECT_EQ(filesOf(safety), before);
    EXPECT_EQ(env.state.RestoredFlag, 1);
    EXPECT_EQ(progress, (QStringList{QStringLiteral("データベースを退避中です。"),
                                     QStringLiteral("フォルダの配下を削除しています"),
                                     QStringLiteral("復元リストアーを行っています")}));
}

TEST_F(Restore, WithoutClearingFilesOnlyInTheDataFolderSurvive) {
    ASSERT_TRUE(restore(false).ok());
    EXPECT_EQ(env.readFile(QStringLiteral("Only.Here")), "made after the backup");
    EXPECT_EQ(env.readFile(QStringLiteral("User.Tbl")), "C1,old customer\r\n");
}

TEST_F(Restore, LogGetsTheRestoreLineInFrontAndIsCreatedWhenMissing) {
    ASSERT_TRUE(restore().ok());
    const QByteArray restoreLineBytes =
        iconvCp932(QStringLiteral("★　リストアー     2024年05月09日 15時03分07秒 ") + source +
                   QStringLiteral("\r\n"));
    EXPECT_EQ(env.readFile(logPath()),
              restoreLineBytes + iconvCp932(QStringLiteral(
                                     "バックアップログ作成　2024年05月09日 15時03分07秒\r\n")));

    env.writeFile(logPath(), iconvCp932(QStringLiteral("■ 古い行\r\n")));
    env.clock.advanceSeconds(1);
    ASSERT_TRUE(restore().ok());
    EXPECT_EQ(env.readFile(logPath()),
              iconvCp932(QStringLiteral("★　リストアー     2024年05月09日 15時03分08秒 ") + source +
                         QStringLiteral("\r\n■ 古い行\r\n")));
}

TEST_F(Restore, SafetyFolderCarriesTheDayAndIsNeverReused) {
    // The same month, hour, minute and second on another day.
    const RestoreOutcome first = restore();
    env.clock.set(QDateTime(QDate(2024, 5, 10), QTime(15, 3, 7)));
    env.writeFile(QStringLiteral("User.Tbl"), "second state\r\n");
    const RestoreOutcome second = restore();
    EXPECT_NE(first.safetyFolder, second.safetyFolder);
    EXPECT_EQ(env.readFile(first.safetyFolder + QStringLiteral("User.Tbl")),
              "C1,current\r\nC2,new\r\n");

    // Two restores within the same second get two folders.
    env.writeFile(QStringLiteral("User.Tbl"), "third state\r\n");
    const RestoreOutcome third = restore();
    EXPECT_EQ(third.safetyFolder, second.safetyFolder.chopped(1) + QStringLiteral("_2/"));
    EXPECT_EQ(env.readFile(second.safetyFolder + QStringLiteral("User.Tbl")), "second state\r\n");
    EXPECT_EQ(env.readFile(third.safetyFolder + QStringLiteral("User.Tbl")), "third state\r\n");
}

TEST_F(Restore, FailedCopyBackPutsTheDataFolderBack) {
    // A folder in the data folder with the name of a source file: that file cannot be
    // copied over it, after the other files were already copied back.
    env.writeFile(source + QStringLiteral("/Zz.Tbl"), "z");
    QDir().mkpath(env.dataFolder() + QStringLiteral("Zz.Tbl"));
    const auto before = filesOf(env.dataFolder());
    const RestoreOutcome outcome = restore();
    EXPECT_EQ(outcome.failedStep, RestoreStep::CopyingBack);
    EXPECT_TRUE(outcome.putBack);
    EXPECT_EQ(outcome.failure->cause, Cause::CopyFailed);
    EXPECT_EQ(filesOf(env.dataFolder()), before);
    EXPECT_EQ(env.state.RestoredFlag, 0);
    EXPECT_FALSE(QFileInfo::exists(logPath()));
    const QString message = restoreFailureMessage(outcome, source, env.dataFolder());
    EXPECT_TRUE(message.startsWith(QStringLiteral("リストアー中にエラーが発生しました") + source +
                                   QStringLiteral("/ ⇒") + env.dataFolder()));
    EXPECT_TRUE(message.endsWith(QStringLiteral("データベースはリストアー前の状態に戻しました。")));
}

TEST_F(Restore, SafetyCopyThatFailsLeavesTheDataFolderUntouched) {
    QDir(env.state.BkupFolder).removeRecursively();
    env.writeFile(env.state.BkupFolder.chopped(1), "a file where the folder belongs");
    const auto before = filesOf(env.dataFolder());
    const RestoreOutcome outcome = restore();
    EXPECT_EQ(outcome.failedStep, RestoreStep::SafetyCopy);
    EXPECT_EQ(filesOf(env.dataFolder()), before);
    EXPECT_TRUE(
        restoreFailureMessage(outcome, source, env.dataFolder())
            .startsWith(QStringLiteral("リストアー直前のバックアップ中にエラーが発生しました")));
}

TEST(RestoreFailureMessage, NamesTheSafetyFolderOnlyWhenThePutBackFailed) {
    RestoreOutcome outcome;
    outcome.failedStep = RestoreStep::Clearing;
    outcome.failure = fail(Cause::RemoveFailed, QStringLiteral("/d/Data/"));
    outcome.safetyFolder = QStringLiteral("/d/Bkup/Bkupリストア直前20240509150307/");
    outcome.putBack = false;
    const QString failed =
        restoreFailureMessage(outcome, QStringLiteral("/s"), QStringLiteral("/d/Data/"));
    EXPECT_TRUE(failed.startsWith(
        QStringLiteral("リストアー直前のDataフォルダ配下のファイル削除でエラーが発生しました")));
    EXPECT_TRUE(failed.endsWith(QStringLiteral("/d/Bkup/Bkupリストア直前20240509150307")));
    outcome.putBack = true;
    EXPECT_FALSE(restoreFailureMessage(outcome, QStringLiteral("/s"), QStringLiteral("/d/Data/"))
                     .contains(QStringLiteral("Bkupリストア直前")));
}

class ManualBackup : public ::testing::Test {
protected:
    ManualBackup() {
        env.writeFile(QStringLiteral("User.Tbl"), "C1,new\r\n");
        env.writeFile(QStringLiteral("Kivo.dat"), "K1\r\n");
        env.writeFile(env.state.SizeIniPath, "[BKUP]\r\nNO=3\r\n");
        stick = env.appFolder() + QStringLiteral("usb");
        QDir().mkpath(stick);
    }
    TestEnv env;
    QString stick;
};

TEST_F(ManualBackup, ReplacesFilesOfAnEarlierBackupAndKeepsFilesOnlyThere) {
    const QString target = stick + QStringLiteral("/SekoBKUP/");
    env.writeFile(target + QStringLiteral("User.Tbl"), "C1,old\r\n");
    env.writeFile(target + QStringLiteral("Gone.Tbl"), "only in the first backup");
    const Result<QString> result = manualBackup(env.dataFolder(), env.state.SizeIniPath, stick);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.value(), target);
    auto expected = filesOf(env.dataFolder());
    expected.insert(QStringLiteral("Gone.Tbl"), "only in the first backup");
    expected.insert(QStringLiteral("Size.ini"), "[BKUP]\r\nNO=3\r\n");
    EXPECT_EQ(filesOf(target), expected);
}

TEST_F(ManualBackup, ChosenFolderWithTrailingSeparatorAndFailures) {
    ASSERT_TRUE(manualBackup(env.dataFolder(), env.state.SizeIniPath, stick + u'/').ok());
    EXPECT_TRUE(QFileInfo(stick + QStringLiteral("/SekoBKUP/User.Tbl")).isFile());

    const QString blocked = env.appFolder() + QStringLiteral("blocked");
    env.writeFile(blocked + QStringLiteral("/SekoBKUP"), "a file, not a folder");
    const Result<QString> notCreated =
        manualBackup(env.dataFolder(), env.state.SizeIniPath, blocked);
    ASSERT_FALSE(notCreated.ok());
    EXPECT_EQ(notCreated.cause(), Cause::FolderNotCreatable);

    const QString clash = env.appFolder() + QStringLiteral("clash");
    QDir().mkpath(clash + QStringLiteral("/SekoBKUP/User.Tbl"));
    const Result<QString> copyFailed = manualBackup(env.dataFolder(), env.state.SizeIniPath, clash);
    ASSERT_FALSE(copyFailed.ok());
    EXPECT_EQ(copyFailed.cause(), Cause::CopyFailed);
}

} // namespace

namespace {

// Every entry directly inside folder, hidden ones included: name -> kind and bytes.
QMap<QString, QByteArray> entriesOf(const QString& folder) {
    QMap<QString, QByteArray> entries;
    const QDir dir(folder);
    const auto filter = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    for (const QFileInfo& info : dir.entryInfoList(filter)) {
        QByteArray kind = info.isSymLink() ? "link:" : info.isDir() ? "dir:" : "file:";
        QFile file(info.filePath());
        if (!info.isDir() && file.open(QIODevice::ReadOnly))
            kind += file.readAll();
        entries.insert(info.fileName(), kind);
    }
    return entries;
}

struct FolderEntry {
    const char* name;
    enum Kind { File, Folder, Link } kind;
    const char* bytes;
};

void makeEntries(const QString& folder, const std::vector<FolderEntry>& entries) {
    QDir().mkpath(folder);
    for (const FolderEntry& e : entries) {
        const QString path = folder + u'/' + QString::fromUtf8(e.name);
        if (e.kind == FolderEntry::Folder) {
            QDir().mkpath(path);
        } else if (e.kind == FolderEntry::Link) {
            QFile::link(folder + u'/' + QString::fromUtf8(e.bytes), path);
        } else {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(e.bytes);
        }
    }
}

} // namespace

// Clearing only what the copy does not replace ends in the same folder as clearing it all
// before the copy.
TEST(RemoveFolderFilesNotIn, ThenCopyingEndsAsClearingEverythingFirst) {
    using E = FolderEntry;
    struct Case {
        const char* what;
        std::vector<E> data, source;
    };
    const std::vector<Case> cases{
        {"same names replaced, others removed",
         {{"User.Tbl", E::File, "new"}, {"Only.Here", E::File, "x"}},
         {{"User.Tbl", E::File, "old"}, {"Kivo.dat", E::File, "k"}}},
        {"hidden source files are not copied, so their namesakes go",
         {{".hidden", E::File, "data"}, {"A.Dat", E::File, "a"}},
         {{".hidden", E::File, "source"}, {"A.Dat", E::File, "b"}}},
        {"a link in the data folder is replaced by the source file or removed",
         {{"Target.Dat", E::File, "t"},
          {"L1", E::Link, "Target.Dat"},
          {"L2", E::Link, "Target.Dat"}},
         {{"L1", E::File, "plain"}, {"Target.Dat", E::File, "t2"}}},
        {"sub-folders stay; a source sub-folder does not keep a namesake file",
         {{"Sub", E::Folder, ""}, {"Memo", E::File, "m"}},
         {{"Memo", E::Folder, ""}, {"User.Tbl", E::File, "u"}}},
        {"empty data folder", {}, {{"User.Tbl", E::File, "u"}}},
        {"names differing in case are different files",
         {{"user.tbl", E::File, "lower"}},
         {{"User.Tbl", E::File, "upper"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir root;
        const QString source = root.path() + QStringLiteral("/source");
        const QString plain = root.path() + QStringLiteral("/plain");
        const QString kept = root.path() + QStringLiteral("/kept");
        makeEntries(source, c.source);
        makeEntries(plain, c.data);
        makeEntries(kept, c.data);

        ASSERT_TRUE(removeFolderFiles(plain).ok());
        ASSERT_TRUE(copyFolderFiles(source, plain).ok());
        ASSERT_TRUE(removeFolderFilesNotIn(kept, source).ok());
        ASSERT_TRUE(copyFolderFiles(source, kept).ok());
        EXPECT_EQ(entriesOf(kept), entriesOf(plain));
    }
}

TEST(RemoveFolderFilesNotIn, KeepsFilesTheCopyReplacesAndNothingWhenTheSourceIsMissing) {
    QTemporaryDir root;
    const QString source = root.path() + QStringLiteral("/source");
    const QString data = root.path() + QStringLiteral("/data");
    makeEntries(source, {{"User.Tbl", FolderEntry::File, "old"}});
    makeEntries(data, {{"User.Tbl", FolderEntry::File, "new"}, {"B", FolderEntry::File, "b"}});

    ASSERT_TRUE(removeFolderFilesNotIn(data, source).ok());
    EXPECT_EQ(entriesOf(data),
              (QMap<QString, QByteArray>{{QStringLiteral("User.Tbl"), "file:new"}}));

    ASSERT_TRUE(removeFolderFilesNotIn(data, root.path() + QStringLiteral("/missing")).ok());
    EXPECT_TRUE(entriesOf(data).isEmpty());

    const Status missingFolder =
        removeFolderFilesNotIn(root.path() + QStringLiteral("/none"), source);
    ASSERT_FALSE(missingFolder.ok());
    EXPECT_EQ(missingFolder.failure().cause, Cause::NotFound);
}
