// Restore and manual backup without a window: the source checks, the safety folder, the copy
// back with its log line, the automatic put-back after a failure, and SekoBKUP.
#include "store/care/Restore.h"
#include "../files/FileSizeLimit.h"
#include "FolderFiles.h"
#include "Iconv.h"
#include "TestEnv.h"
#include "store/care/Backup.h"
#include "store/files/TableFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

using namespace kivora;
using namespace kivora::testing;

namespace {

class Restore : public ::testing::Test {
protected:
    // Relative names given to env.writeFile land in the data folder, as the later reads through
    // env.readFile and filesOf(env.dataFolder()) show.
    Restore() {
        // The fixed time appears as 20240509150307 in the safety folder name and as 2024年05月09日
        // 15時03分07秒 in the log line.
        env.clock.set(QDateTime(QDate(2024, 5, 9), QTime(15, 3, 7)));
        source = env.appFolder() + QStringLiteral("Bkup/BkupAuto03");
        env.writeFile(source + QStringLiteral("/User.Tbl"), "C1,old customer\r\n");
        env.writeFile(source + QStringLiteral("/Kivo.dat"), "K1,C1,2024/06/01,x,y\r\n");
        env.writeFile(QStringLiteral("User.Tbl"), "C1,current\r\nC2,new\r\n");
        env.writeFile(QStringLiteral("Only.Here"), "made after the backup");
    }

    // Runs one restore from source. The callbacks collect each progress text in order and the
    // safety folder that runRestore reports, so tests can compare both with the outcome. clear
    // defaults to true, so the data folder is cleared before the copy back.
    RestoreOutcome restore(bool clear = true) {
        RestoreOptions options;
        options.source = source;
        options.clearDataFolder = clear;
        options.progress = [this](const QString& text) { progress.append(text); };
        options.safetySaved = [this](const QString& folder) { safetyReported = folder; };
        return runRestore(env.state, env.clock, options);
    }
    // BkupFolder ends with a separator, so the log name is appended directly.
    QString logPath() const { return env.state.BkupFolder + QStringLiteral("BKUP.Log"); }

    TestEnv env;
    QString source;
    QStringList progress;
    QString safetyReported;
};

// Each case feeds checkRestoreSource a folder and the data folder. The data folder is refused
// however it is spelled: without its trailing separator, with it, through "..", through a symbolic
// link, and as a folder inside it. A folder with other tables but no User.Tbl, and a folder that
// does not exist, both fail the customer-table check. A lowercase user.tbl passes, so that check
// does not depend on letter case.
TEST_F(Restore, SourceChecksRefuseInTheirOrder) {
    const QString data = env.dataFolder();
    const QString inside = data + QStringLiteral("Sub");
    QDir().mkpath(inside);
    env.writeFile(inside + QStringLiteral("/User.Tbl"), "x");
    const QString link = env.appFolder() + QStringLiteral("LinkToData");
    // Needs a file system that allows symbolic links; chopped(1) drops the trailing separator that
    // dataFolder() carries.
    ASSERT_TRUE(QFile::link(data.chopped(1), link));
    const QString partsOnly = env.appFolder() + QStringLiteral("PartsOnly");
    env.writeFile(partsOnly + QStringLiteral("/Sekou.Tbl"), "x");
    env.writeFile(partsOnly + QStringLiteral("/Zairyo.Tbl"), "x");
    const QString customersOnly = env.appFolder() + QStringLiteral("CustomersOnly");
    env.writeFile(customersOnly + QStringLiteral("/user.tbl"), "x");

    // An empty expected reason means the folder is accepted.
    struct Case {
        QString folder;
        std::optional<RefusalReason> expected;
    };
    // Only the empty path yields RestoreNoFolder. A missing folder is reported as lacking
    // User.Tbl, and "Data/../Data" names the data folder again through its parent.
    const Case cases[] = {
        {QString(), RefusalReason::RestoreNoFolder},
        {data.chopped(1), RefusalReason::RestoreDataFolder},
        {data, RefusalReason::RestoreDataFolder},
        {data + QStringLiteral("../Data"), RefusalReason::RestoreDataFolder},
        {link, RefusalReason::RestoreDataFolder},
        {inside, RefusalReason::RestoreDataFolder},
        {partsOnly, RefusalReason::RestoreNoCustomerTable},
        {env.appFolder() + QStringLiteral("Missing"), RefusalReason::RestoreNoCustomerTable},
        {customersOnly, std::nullopt},
        {source, std::nullopt},
    };
    // reasonOf turns the check result into its reason, or nullopt when nothing was refused; the
    // folder is printed with any failing case.
    for (const Case& c : cases)
        EXPECT_EQ(reasonOf(checkRestoreSource(c.folder, data)), c.expected)
            << c.folder.toStdString();

    // The message shown for each refusal; the third keeps its CRLF line break inside the text.
    EXPECT_EQ(refusalMessage(Refusal{RefusalReason::RestoreNoFolder}),
              QStringLiteral("リストアーするフォルダを指定して下さい。"));
    EXPECT_EQ(refusalMessage(Refusal{RefusalReason::RestoreDataFolder}),
              QStringLiteral("指定したフォルダからリストアはできません。"));
    EXPECT_EQ(refusalMessage(Refusal{RefusalReason::RestoreNoCustomerTable}),
              QStringLiteral("指定されたフォルダにUser.Tblが見つかりません。\r\n"
                             "このフォルダからリストアーはできません。"));
}

// With clearing, the data folder ends as an exact copy of the source. Every file it held before
// now sits in a new folder under BkupFolder, named by the fixed prefix followed by yyyyMMddhhmmss,
// which is reported both in the outcome and through the callback. RestoredFlag becomes 1, and the
// three progress texts come in the order save, clear, copy back.
TEST_F(Restore, ClearedDataFolderHoldsExactlyTheSourceAndTheOldDataAreKept) {
    const auto before = filesOf(env.dataFolder());
    const RestoreOutcome outcome = restore();
    ASSERT_TRUE(outcome.ok());
    EXPECT_EQ(filesOf(env.dataFolder()), filesOf(source));
    // 2024-05-09 15:03:07 gives 20240509150307, and the folder path keeps a trailing separator.
    const QString safety = env.state.BkupFolder + QStringLiteral("Bkupリストア直前20240509150307/");
    EXPECT_EQ(outcome.safetyFolder, safety);
    EXPECT_EQ(safetyReported, safety);
    EXPECT_EQ(filesOf(safety), before);
    EXPECT_EQ(env.state.RestoredFlag, 1);
    EXPECT_EQ(progress, (QStringList{QStringLiteral("データベースを退避中です。"),
                                     QStringLiteral("フォルダの配下を削除しています"),
                                     QStringLiteral("復元リストアーを行っています")}));
}

// Without clearing, source files overwrite their namesakes, and Only.Here, which the source lacks,
// is left as it was.
TEST_F(Restore, WithoutClearingFilesOnlyInTheDataFolderSurvive) {
    ASSERT_TRUE(restore(false).ok());
    EXPECT_EQ(env.readFile(QStringLiteral("Only.Here")), "made after the backup");
    EXPECT_EQ(env.readFile(QStringLiteral("User.Tbl")), "C1,old customer\r\n");
}

// Each restore line goes in front of the existing log text. When BKUP.Log is missing it is created
// with a creation line after the restore line, both carrying the same time. All text is compared
// as CP932 bytes.
TEST_F(Restore, LogGetsTheRestoreLineInFrontAndIsCreatedWhenMissing) {
    ASSERT_TRUE(restore().ok());
    const QByteArray restoreLineBytes =
        iconvCp932(QStringLiteral("★　リストアー     2024年05月09日 15時03分07秒 ") + source +
                   QStringLiteral("\r\n"));
    EXPECT_EQ(env.readFile(logPath()),
              restoreLineBytes + iconvCp932(QStringLiteral(
                                     "バックアップログ作成　2024年05月09日 15時03分07秒\r\n")));

    // With an existing log and one second later, the new line reads 15時03分08秒 and the old line
    // follows unchanged, with no creation line added.
    env.writeFile(logPath(), iconvCp932(QStringLiteral("■ 古い行\r\n")));
    env.clock.advanceSeconds(1);
    ASSERT_TRUE(restore().ok());
    EXPECT_EQ(env.readFile(logPath()),
              iconvCp932(QStringLiteral("★　リストアー     2024年05月09日 15時03分08秒 ") + source +
                         QStringLiteral("\r\n■ 古い行\r\n")));
}

// The safety folder name holds the full date, so a restore at the same time of day on another day
// gets its own folder. The first folder still holds the data as they were before the first
// restore.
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
    // The third restore runs in the same second as the second, so its name takes "_2" before the
    // trailing separator: …20240510150307/ becomes …20240510150307_2/, and each folder keeps its
    // own User.Tbl.
    EXPECT_EQ(third.safetyFolder, second.safetyFolder.chopped(1) + QStringLiteral("_2/"));
    EXPECT_EQ(env.readFile(second.safetyFolder + QStringLiteral("User.Tbl")), "second state\r\n");
    EXPECT_EQ(env.readFile(third.safetyFolder + QStringLiteral("User.Tbl")), "third state\r\n");
}

// When the copy back fails, the outcome names CopyingBack with CopyFailed as the cause, and the
// data folder is put back to its earlier files. RestoredFlag stays 0 and no log is written, so
// both happen only after a successful copy back.
TEST_F(Restore, FailedCopyBackPutsTheDataFolderBack) {
    // A folder in the data folder with the name of a source file: that file cannot be
    // copied over it, after the other files were already copied back.
    env.writeFile(source + QStringLiteral("/Zz.Tbl"), "z");
    // Clearing leaves sub-folders in place, so this folder survives and blocks the copy of Zz.Tbl.
    QDir().mkpath(env.dataFolder() + QStringLiteral("Zz.Tbl"));
    const auto before = filesOf(env.dataFolder());
    const RestoreOutcome outcome = restore();
    EXPECT_EQ(outcome.failedStep, RestoreStep::CopyingBack);
    EXPECT_TRUE(outcome.putBack);
    EXPECT_EQ(outcome.failure->cause, Cause::CopyFailed);
    EXPECT_EQ(filesOf(env.dataFolder()), before);
    EXPECT_EQ(env.state.RestoredFlag, 0);
    EXPECT_FALSE(QFileInfo::exists(logPath()));
    // The message joins source and data folder with "/ ⇒", so a separator follows the source even
    // though the source was given without one.
    const QString message = restoreFailureMessage(outcome, source, env.dataFolder());
    EXPECT_TRUE(message.startsWith(QStringLiteral("リストアー中にエラーが発生しました") + source +
                                   QStringLiteral("/ ⇒") + env.dataFolder()));
    EXPECT_TRUE(message.endsWith(QStringLiteral("データベースはリストアー前の状態に戻しました。")));
}

// Replacing BkupFolder with a plain file makes the safety copy fail first. The restore stops
// there, so clearing and copying never start and the data folder keeps every file.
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

// The outcome is built by hand as a failed clearing. When the data folder could not be put back,
// the message ends with the safety folder path without its trailing separator, telling where the
// old data sit. Once putBack is true, the folder is not named.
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

// Fixture for manual backup: two data files, a settings file at SizeIniPath holding a [BKUP]
// section, and an empty folder standing for the chosen medium.
class ManualBackupTest : public ::testing::Test {
protected:
    ManualBackupTest() {
        env.writeFile(QStringLiteral("User.Tbl"), "C1,new\r\n");
        env.writeFile(QStringLiteral("Kivo.dat"), "K1\r\n");
        env.writeFile(env.state.SizeIniPath, "[BKUP]\r\nNO=3\r\n");
        stick = env.appFolder() + QStringLiteral("usb");
        QDir().mkpath(stick);
    }
    TestEnv env;
    QString stick;
};

// manualBackup writes into SekoBKUP under the chosen folder. Data files replace their namesakes
// from an earlier backup, files found only in the target stay, and the settings file is copied
// there as Size.ini. settingsFailure stays false when that copy works.
TEST_F(ManualBackupTest, ReplacesFilesOfAnEarlierBackupAndKeepsFilesOnlyThere) {
    const QString target = stick + QStringLiteral("/SekoBKUP/");
    env.writeFile(target + QStringLiteral("User.Tbl"), "C1,old\r\n");
    env.writeFile(target + QStringLiteral("Gone.Tbl"), "only in the first backup");
    const Result<ManualBackup> result =
        manualBackup(env.dataFolder(), env.state.SizeIniPath, stick);
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result->target, target);
    EXPECT_FALSE(result->settingsFailure);
    auto expected = filesOf(env.dataFolder());
    expected.insert(QStringLiteral("Gone.Tbl"), "only in the first backup");
    expected.insert(QStringLiteral("Size.ini"), "[BKUP]\r\nNO=3\r\n");
    EXPECT_EQ(filesOf(target), expected);
}

TEST_F(ManualBackupTest, ChosenFolderWithTrailingSeparatorAndFailures) {
    // A chosen folder ending in "/" still gives stick/SekoBKUP, with no doubled separator.
    ASSERT_TRUE(manualBackup(env.dataFolder(), env.state.SizeIniPath, stick + u'/').ok());
    EXPECT_TRUE(QFileInfo(stick + QStringLiteral("/SekoBKUP/User.Tbl")).isFile());

    const QString blocked = env.appFolder() + QStringLiteral("blocked");
    // A file named SekoBKUP where the folder belongs gives FolderNotCreatable.
    env.writeFile(blocked + QStringLiteral("/SekoBKUP"), "a file, not a folder");
    const Result<ManualBackup> notCreated =
        manualBackup(env.dataFolder(), env.state.SizeIniPath, blocked);
    ASSERT_FALSE(notCreated.ok());
    EXPECT_EQ(notCreated.cause(), Cause::FolderNotCreatable);

    const QString clash = env.appFolder() + QStringLiteral("clash");
    // A folder in the target named like a data file gives CopyFailed.
    QDir().mkpath(clash + QStringLiteral("/SekoBKUP/User.Tbl"));
    const Result<ManualBackup> copyFailed =
        manualBackup(env.dataFolder(), env.state.SizeIniPath, clash);
    ASSERT_FALSE(copyFailed.ok());
    EXPECT_EQ(copyFailed.cause(), Cause::CopyFailed);
}

} // namespace

namespace {

// Every entry directly inside folder, hidden ones included: name -> kind and bytes.
QMap<QString, QByteArray> entriesOf(const QString& folder) {
    // Each value starts with "link:", "dir:" or "file:", so comparing two maps checks names, kinds
    // and bytes at once.
    QMap<QString, QByteArray> entries;
    const QDir dir(folder);
    const auto filter = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    for (const QFileInfo& info : dir.entryInfoList(filter)) {
        // Links are tested first because QFileInfo::isDir follows a link, so a link to a folder
        // would otherwise read as "dir:".
        QByteArray kind = info.isSymLink() ? "link:" : info.isDir() ? "dir:" : "file:";
        QFile file(info.filePath());
        // Bytes are appended for anything that is not a folder and opens, so a link to a file
        // shows its target's bytes.
        if (!info.isDir() && file.open(QIODevice::ReadOnly))
            kind += file.readAll();
        entries.insert(info.fileName(), kind);
    }
    return entries;
}

// One entry to create: for Link, bytes names the link target within the same folder; for Folder,
// bytes is unused.
struct Entry {
    const char* name;
    enum Kind { File, Folder, Link } kind;
    const char* bytes;
};

// Creates the folder and then each entry in list order. ASSERT_TRUE in this void helper leaves
// only the helper on failure.
void makeEntries(const QString& folder, const std::vector<Entry>& entries) {
    QDir().mkpath(folder);
    for (const Entry& e : entries) {
        const QString path = folder + u'/' + QString::fromUtf8(e.name);
        if (e.kind == Entry::Folder) {
            QDir().mkpath(path);
        } else if (e.kind == Entry::Link) {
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
    using E = Entry;
    // Both folders start from the same entries. plain is cleared and then copied, while kept loses
    // only what copiedFileNames(source) does not list and is then copied. The two must end with
    // the same names, kinds and bytes.
    struct Case {
        const char* what;
        std::vector<E> data, source;
    };
    const std::vector<Case> cases{
        {"same names replaced, others removed",
         {{"User.Tbl", E::File, "new"}, {"Only.Here", E::File, "x"}},
         {{"User.Tbl", E::File, "old"}, {"Kivo.dat", E::File, "k"}}},
        {"hidden files are no data: neither copied nor cleared",
         {{".hidden", E::File, "data"}, {"A.Dat", E::File, "a"}},
         {{".hidden", E::File, "source"}, {"A.Dat", E::File, "b"}}},
        {"a link in the data folder is replaced by a source file of its name, else kept",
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
        // A fresh temporary root for each case, removed when the iteration ends.
        QTemporaryDir root;
        const QString source = root.path() + QStringLiteral("/source");
        const QString plain = root.path() + QStringLiteral("/plain");
        const QString kept = root.path() + QStringLiteral("/kept");
        makeEntries(source, c.source);
        makeEntries(plain, c.data);
        makeEntries(kept, c.data);

        ASSERT_TRUE(removeFolderFiles(plain).ok());
        ASSERT_TRUE(copyFolderFiles(source, plain).ok());
        ASSERT_TRUE(removeFolderFilesNotIn(kept, copiedFileNames(source)).ok());
        ASSERT_TRUE(copyFolderFiles(source, kept).ok());
        EXPECT_EQ(entriesOf(kept), entriesOf(plain));
    }
}

TEST(RemoveFolderFilesNotIn, KeepsFilesTheCopyReplacesAndNothingWhenTheSourceIsMissing) {
    QTemporaryDir root;
    const QString source = root.path() + QStringLiteral("/source");
    const QString data = root.path() + QStringLiteral("/data");
    makeEntries(source, {{"User.Tbl", Entry::File, "old"}});
    makeEntries(data, {{"User.Tbl", Entry::File, "new"}, {"B", Entry::File, "b"}});

    // copiedFileNames(source) lists User.Tbl, so the data file of that name is kept despite its
    // different bytes, and B goes.
    ASSERT_TRUE(removeFolderFilesNotIn(data, copiedFileNames(source)).ok());
    EXPECT_EQ(entriesOf(data),
              (QMap<QString, QByteArray>{{QStringLiteral("User.Tbl"), "file:new"}}));

    // A missing source lists no names, so every file in data is removed.
    ASSERT_TRUE(
        removeFolderFilesNotIn(data, copiedFileNames(root.path() + QStringLiteral("/missing")))
            .ok());
    EXPECT_TRUE(entriesOf(data).isEmpty());

    // A data folder that does not exist fails with NotFound.
    const Status missingFolder =
        removeFolderFilesNotIn(root.path() + QStringLiteral("/none"), copiedFileNames(source));
    ASSERT_FALSE(missingFolder.ok());
    EXPECT_EQ(missingFolder.failure().cause, Cause::NotFound);
}

namespace {

// Fixture whose source is named SekoBKUP, the folder name a manual backup writes, and holds only
// the customer table. The data folder also has the history file User_C1.Dat, so clearing shows by
// its absence afterwards.
class RestoreSafety : public ::testing::Test {
protected:
    RestoreSafety() {
        env.clock.set(QDateTime(QDate(2024, 5, 9), QTime(15, 3, 7)));
        source = env.appFolder() + QStringLiteral("SekoBKUP");
        env.writeFile(source + QStringLiteral("/User.Tbl"), "C1,old customer\r\n");
        env.writeFile(QStringLiteral("User.Tbl"), "C1,current\r\n");
        env.writeFile(QStringLiteral("User_C1.Dat"), "history\r\n");
    }
    // clearDataFolder is left at its default; these tests show that it clears, since User_C1.Dat
    // is gone after a restore.
    RestoreOutcome restore(std::function<void(const QString&)> onProgress = {}) {
        RestoreOptions options;
        options.source = source;
        options.progress = std::move(onProgress);
        return runRestore(env.state, env.clock, options);
    }
    // Names of folders in BkupFolder that contain the safety prefix, hidden ones included, so a
    // half-made folder under that name would also be found.
    QStringList safetyFolders() const {
        return QDir(env.state.BkupFolder)
            .entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)
            .filter(QStringLiteral("Bkupリストア直前"));
    }
    TestEnv env;
    QString source;
};

// A hidden file and a symbolic link in the data folder survive the clearing, and the link is
// listed in skipped. The history file is removed, and User.Tbl comes from the source.
TEST_F(RestoreSafety, ClearingLeavesWhatTheSafetyCopyDoesNotHold) {
    env.writeFile(QStringLiteral(".settings-of-another-tool"), "hidden");
    const QString outside = env.appFolder() + QStringLiteral("outside.txt");
    env.writeFile(outside, "linked");
    ASSERT_TRUE(QFile::link(outside, env.pathOf(QStringLiteral("Link.Dat"))));
    const RestoreOutcome outcome = restore();
    ASSERT_TRUE(outcome.ok());
    EXPECT_EQ(env.readFile(QStringLiteral(".settings-of-another-tool")), "hidden");
    EXPECT_TRUE(QFileInfo(env.pathOf(QStringLiteral("Link.Dat"))).isSymLink());
    EXPECT_EQ(outcome.skipped, QStringList{QStringLiteral("Link.Dat")});
    EXPECT_FALSE(env.exists(QStringLiteral("User_C1.Dat")));
    EXPECT_EQ(env.readFile(QStringLiteral("User.Tbl")), "C1,old customer\r\n");
}

// A symbolic link in the source that points outside it is not copied into the data folder and is
// listed in skippedInSource.
TEST_F(RestoreSafety, ALinkInTheSourceIsNotRestoredAsData) {
    const QString outside = env.appFolder() + QStringLiteral("passwd");
    env.writeFile(outside, "root:x:0:0");
    ASSERT_TRUE(QFile::link(outside, source + QStringLiteral("/User_1.Dat")));
    const RestoreOutcome outcome = restore();
    ASSERT_TRUE(outcome.ok());
    EXPECT_FALSE(QFileInfo::exists(env.pathOf(QStringLiteral("User_1.Dat"))));
    EXPECT_EQ(outcome.skippedInSource, QStringList{QStringLiteral("User_1.Dat")});
}

// dataFileName gives known table and data names in the spelling the program uses: tables in mixed
// case, Kivo.dat and Error.log with lowercase extensions, User_<code>.Dat, and <code>_Memo_… and
// <code>_Tenpu_… with .dat. A name already spelled right, an unknown name, and USER_.DAT with no
// code all stay as they are.
TEST(DataFileName, SpellsEachTableAsTheProgramReadsIt) {
    const std::pair<const char*, const char*> cases[] = {
        {"USER.TBL", "User.Tbl"},
        {"sekou.tbl", "Sekou.Tbl"},
        {"ZAIRYO.TBL", "Zairyo.Tbl"},
        {"MAN.TBL", "Man.Tbl"},
        {"SYUBETSU.TBL", "Syubetsu.Tbl"},
        {"KIVO.DAT", "Kivo.dat"},
        {"ERROR.LOG", "Error.log"},
        {"USER_00012.DAT", "User_00012.Dat"},
        {"00012_MEMO_20240101_1000001.DAT", "00012_Memo_20240101_1000001.dat"},
        {"00012_TENPU_20240101_100000.DAT", "00012_Tenpu_20240101_100000.dat"},
        {"User.Tbl", "User.Tbl"},
        {"PHOTO.JPG", "PHOTO.JPG"},
        {"USER_.DAT", "USER_.DAT"},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(dataFileName(QString::fromLatin1(name)), QString::fromLatin1(expected)) << name;
}

// A source written in capitals is accepted (checkRestoreSource returns nothing that counts as
// true) and comes back under the program's spellings. Where Man.Tbl and MAN.TBL both exist, the
// exact spelling's bytes win, and the data folder ends with exactly five files and no capital
// duplicates.
TEST_F(RestoreSafety, FilesNamedInCapitalsComeBackUnderTheNamesTheProgramReads) {
    QDir(source).removeRecursively();
    env.writeFile(source + QStringLiteral("/USER.TBL"), "C9,from the old medium\r\n");
    env.writeFile(source + QStringLiteral("/SEKOU.TBL"), "1,work\r\n");
    env.writeFile(source + QStringLiteral("/KIVO.DAT"), "K1,C9,2024/06/01,x,y\r\n");
    env.writeFile(source + QStringLiteral("/USER_C9.DAT"), "entry\r\n");
    // A source holding both spellings: the exact one wins.
    env.writeFile(source + QStringLiteral("/Man.Tbl"), "exact\r\n");
    env.writeFile(source + QStringLiteral("/MAN.TBL"), "capitals\r\n");
    ASSERT_FALSE(checkRestoreSource(source, env.dataFolder()));
    ASSERT_TRUE(restore().ok());
    EXPECT_EQ(linesOf(env.state.UserPath),
              QStringList{QStringLiteral("C9,from the old medium")});
    EXPECT_EQ(env.readFile(QStringLiteral("Sekou.Tbl")), "1,work\r\n");
    EXPECT_EQ(env.readFile(QStringLiteral("Kivo.dat")), "K1,C9,2024/06/01,x,y\r\n");
    EXPECT_EQ(env.readFile(QStringLiteral("User_C9.Dat")), "entry\r\n");
    EXPECT_EQ(env.readFile(QStringLiteral("Man.Tbl")), "exact\r\n");
    EXPECT_EQ(filesOf(env.dataFolder()).keys(),
              (QStringList{QStringLiteral("Kivo.dat"), QStringLiteral("Man.Tbl"),
                           QStringLiteral("Sekou.Tbl"), QStringLiteral("User.Tbl"),
                           QStringLiteral("User_C9.Dat")}));
}

// The 64 KiB file cannot be written whole while the 16 KiB FileSizeLimit is held in the inner
// block, so the safety copy fails. No folder under BkupFolder then carries the safety prefix, the
// data folder is unchanged, and finishInterruptedRestore finds nothing to put back at the next
// start.
TEST_F(RestoreSafety, ASafetyCopyCutShortNeverCarriesTheSafetyFolderName) {
    env.writeFile(QStringLiteral("Large.Dat"), QByteArray(64 * 1024, 'x'));
    const auto before = filesOf(env.dataFolder());
    RestoreOutcome outcome;
    {
        FileSizeLimit limit(16 * 1024);
        outcome = restore();
    }
    EXPECT_EQ(outcome.failedStep, RestoreStep::SafetyCopy);
    EXPECT_TRUE(safetyFolders().isEmpty()) << safetyFolders().join(u' ').toStdString();
    EXPECT_EQ(filesOf(env.dataFolder()), before);
    EXPECT_FALSE(finishInterruptedRestore(env.state).has_value());
}

// EXPECT_EXIT runs the restore in a child process that exits with code 7 when the copy-back step
// is announced, after the clearing. The child's clearing shows in the shared data folder, so
// finishInterruptedRestore must find the mark, put the old files back and return its message once;
// a second call finds nothing.
TEST_F(RestoreSafety, ARestoreKilledHalfWayIsRolledBackAtTheNextStart) {
    const auto before = filesOf(env.dataFolder());
    EXPECT_EXIT(
        {
            restore([](const QString& step) {
                if (step == QStringLiteral("復元リストアーを行っています"))
                    std::_Exit(7); // killed after the clearing, before the copy back
            });
        },
        ::testing::ExitedWithCode(7), "");
    ASSERT_NE(filesOf(env.dataFolder()), before);

    const std::optional<QString> told = finishInterruptedRestore(env.state);
    ASSERT_TRUE(told.has_value());
    EXPECT_TRUE(told->startsWith(QStringLiteral("前回のリストアーは途中で中断されました。\r\n"
                                                "データベースをリストアー前の状態に戻しました。")))
        << told->toStdString();
    EXPECT_EQ(filesOf(env.dataFolder()), before);
    EXPECT_FALSE(finishInterruptedRestore(env.state).has_value());
}

TEST_F(RestoreSafety, AMarkThatCannotBeReadIsToldAndKept) {
    // UTF-16 without a byte-order mark: the folder it names cannot be known.
    const QString marker = env.state.BkupFolder + QStringLiteral("リストアー実行中.txt");
    // These twelve bytes cannot be decoded, so finishInterruptedRestore reports that it cannot
    // tell the encoding. It changes nothing in the data folder and keeps the mark so that a later
    // start can try again.
    env.writeFile(marker, QByteArray("/\0t\0m\0p\0\r\0\n\0", 12));
    const auto before = filesOf(env.dataFolder());

    const std::optional<QString> told = finishInterruptedRestore(env.state);
    ASSERT_TRUE(told.has_value());
    EXPECT_TRUE(told->startsWith(QStringLiteral("前回のリストアーは途中で中断されました。\r\n"
                                                "ファイルの文字コードを判別できないため")))
        << told->toStdString();
    EXPECT_TRUE(env.exists(marker)) << "kept for a start after the file is mended";
    EXPECT_EQ(filesOf(env.dataFolder()), before);
}

// A restore that ends normally removes its mark, so the next start has nothing to report.
TEST_F(RestoreSafety, AFinishedRestoreLeavesNothingForTheNextStart) {
    ASSERT_TRUE(restore().ok());
    EXPECT_FALSE(finishInterruptedRestore(env.state).has_value());
    EXPECT_EQ(env.readFile(QStringLiteral("User.Tbl")), "C1,old customer\r\n");
}

} // namespace
