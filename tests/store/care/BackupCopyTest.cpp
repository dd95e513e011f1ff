// The copies under every backup, restore and installation: synced to the medium before
// they count as done, temporary files that are never data, links that are never
// followed, the manual backup's target and settings copy, and the backup log's bytes.
#include "../files/FileSizeLimit.h"
#include "DiskSyncSpy.h"
#include "FolderFiles.h"
#include "Iconv.h"
#include "TestEnv.h"
#include "store/care/Backup.h"
#include "store/care/Housekeeping.h"
#include "store/care/Restore.h"
#include "store/files/FileCopy.h"
#include "store/install/Install.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <functional>

using namespace kivora;
using namespace kivora::testing;

namespace {

// Lists hidden and system entries too, so a leftover temporary whose name starts with a dot shows
// up in the comparisons.
QStringList entryNames(const QString& folder) {
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Fixture with a data folder, a settings file, an empty stick folder for manual backups, a restore
// source and an installation medium.
class BackupCopies : public ::testing::Test {
protected:
    BackupCopies() {
        env.writeFile(QStringLiteral("User.Tbl"), "C1,a\r\n");
        env.writeFile(QStringLiteral("Kivo.dat"), "K1,C1,2024/06/01,x,y\r\n");
        // The settings file has to exist, because the manual backup copies Size.ini alongside the
        // data files.
        env.writeFile(env.state.SizeIniPath, "[BKUP]\r\nNO=3\r\n");
        stick = env.appFolder() + QStringLiteral("usb");
        QDir().mkpath(stick);
        source = env.appFolder() + QStringLiteral("restore-from");
        env.writeFile(source + QStringLiteral("/User.Tbl"), "C1,old\r\n");
        medium = env.appFolder() + QStringLiteral("medium");
        // The medium holds the postal table that the first installation step copies into the data
        // folder.
        env.writeFile(medium + QStringLiteral("/Zip1.Tbl"), "1000000,x,y,z\r\n");
    }

    // What each operation copies, and into which folder.
    struct Operation {
        const char* what;
        std::function<bool()> run; // true when it reported success
        QString folder;            // the folder the copies land in
        QStringList files;         // the files it copies there
    };
    // Rebuilt on every call so each loop pass gets fresh closures; monthly uses the month 202405
    // and the generation backup uses number 4.
    std::vector<Operation> operations() {
        const QString monthly = monthlyBackupFolder(env.state.BkupFolder, QStringLiteral("202405"));
        const QString generation = automaticBackupFolder(env.state.BkupFolder, 4);
        // Each expected folder has no trailing separator, because the spy records folders through
        // QDir::cleanPath; that is why three of them are chopped by one character. For the
        // generation backup, the folder expected to be synced last is the backup root, not the
        // generation folder.
        return {
            {"manual backup",
             [this] { return manualBackup(env.dataFolder(), env.state.SizeIniPath, stick).ok(); },
             stick + QStringLiteral("/SekoBKUP"),
             {QStringLiteral("Kivo.dat"), QStringLiteral("Size.ini"), QStringLiteral("User.Tbl")}},
            {"monthly backup",
             [this, monthly] { return copyFolderFiles(env.dataFolder(), monthly).ok(); },
             monthly.chopped(1),
             {QStringLiteral("Kivo.dat"), QStringLiteral("User.Tbl")}},
            {"generation backup",
             [this, generation] {
                 return replaceFolderWithCopy(env.dataFolder(), generation).ok();
             },
             env.state.BkupFolder.chopped(1),
             {QStringLiteral("Kivo.dat"), QStringLiteral("User.Tbl")}},
            {"restore",
             [this] {
                 RestoreOptions options;
                 options.source = source;
                 return runRestore(env.state, env.clock, options).ok();
             },
             env.dataFolder().chopped(1),
             {QStringLiteral("User.Tbl")}},
            {"installation",
             [this] { return copyStep(postalTableSteps().first(), medium, env.dataFolder()).ok(); },
             env.dataFolder().chopped(1),
             {QStringLiteral("Zip1.Tbl")}},
        };
    }

    TestEnv env;
    QString stick, source, medium;
};

TEST_F(BackupCopies, EveryCopiedFileAndItsFolderReachTheMediumBeforeSuccess) {
    for (const Operation& op : operations()) {
        SCOPED_TRACE(op.what);
        // A new spy per operation starts with an empty record and restores the previous sync on
        // destruction at the end of the pass.
        DiskSyncSpy spy;
        ASSERT_TRUE(op.run());
        for (const QString& file : op.files)
            EXPECT_TRUE(spy.synced.contains(QStringLiteral("file:") + file)) << file.toStdString();
        ASSERT_FALSE(spy.synced.isEmpty());
        // The folder entry of a file is synced after the file itself.
        const qsizetype folderAt = spy.synced.lastIndexOf(QStringLiteral("folder:") + op.folder);
        EXPECT_GE(folderAt, 0) << spy.synced.join(u' ').toStdString();
        for (const QString& file : op.files)
            EXPECT_LT(spy.synced.indexOf(QStringLiteral("file:") + file), folderAt);
    }
}

TEST_F(BackupCopies, AFailedSyncIsAFailedCopy) {
    // Each operation runs twice, once with only file syncs failing and once with only folder syncs
    // failing; in both runs it must report failure.
    for (const bool folders : {false, true}) {
        for (const Operation& op : operations()) {
            SCOPED_TRACE(std::string(op.what) + (folders ? " (folder sync)" : " (file sync)"));
            DiskSyncSpy spy;
            spy.failFiles = !folders;
            spy.failFolders = folders;
            EXPECT_FALSE(op.run());
        }
    }
}

// The monthly copy fails during the close because every file sync fails.
TEST_F(BackupCopies, ACloseWhoseMonthlyCopyCannotBeSyncedReportsIt) {
    DiskSyncSpy spy;
    spy.failFiles = true;
    const HousekeepingResult result =
        runCloseHousekeeping(env.state, env.store, env.dialogs, env.clock, HousekeepingOptions{});
    EXPECT_TRUE(result.monthlyRan);
    EXPECT_FALSE(result.monthlyOk);
    // The stored month is still 2001, not 202405, so the failed month is not recorded as backed
    // up.
    EXPECT_EQ(env.state.settings.BkupYm, u"2001");
    ASSERT_FALSE(env.dialogs.boxes.isEmpty());
    EXPECT_TRUE(env.dialogs.boxes[0].text.startsWith(
        QStringLiteral("月初めバックアップ中にエラーが発生しました")));
}

TEST(FileCopy, TemporaryFilesAreNeverWrittenThroughALinkAndNeverLeftBehind) {
    TestEnv env;
    const QString victim = env.appFolder() + QStringLiteral("victim");
    env.writeFile(victim, "must stay");
    const QString source = env.pathOf(QStringLiteral("source.Tbl"));
    env.writeFile(source, "new bytes");
    const QString folder = env.appFolder() + QStringLiteral("target");
    QDir().mkpath(folder);
    const QString target = folder + QStringLiteral("/User.Tbl");

    // A link at the name an earlier version used for its temporary file, and a link at
    // the target itself: neither is followed.
    ASSERT_TRUE(QFile::link(victim, target + QStringLiteral(".copying")));
    ASSERT_TRUE(copyFileReplacing(source, target).ok());
    EXPECT_EQ(env.readFile(target), "new bytes");
    EXPECT_EQ(env.readFile(victim), "must stay");
    QFile::remove(target);
    ASSERT_TRUE(QFile::link(victim, target));
    ASSERT_TRUE(copyFileReplacing(source, target).ok());
    // The link at the target is replaced by a plain file instead of having the new bytes written
    // into victim.
    EXPECT_FALSE(QFileInfo(target).isSymLink());
    EXPECT_EQ(env.readFile(target), "new bytes");
    EXPECT_EQ(env.readFile(victim), "must stay");
    // Only the target and the planted link remain; no hidden .kvtmp temporary is left behind.
    EXPECT_EQ(entryNames(folder),
              (QStringList{QStringLiteral("User.Tbl"), QStringLiteral("User.Tbl.copying")}));

    // A copy that breaks off removes its temporary file and keeps the target.
    env.writeFile(source, QByteArray(64 * 1024, 'x'));
    {
        // The limit is active only inside this block, so the reads afterwards are not affected.
        FileSizeLimit limit(16 * 1024);
        EXPECT_FALSE(copyFileReplacing(source, target).ok());
    }
    EXPECT_EQ(env.readFile(target), "new bytes");
    // The failed copy removed its own temporary file and left the planted link alone.
    EXPECT_EQ(entryNames(folder),
              (QStringList{QStringLiteral("User.Tbl"), QStringLiteral("User.Tbl.copying")}));
}

TEST(FileCopy, TheModeIsAParameterAndTheCopyIsAlwaysReadable) {
    TestEnv env;
    const QString source = env.pathOf(QStringLiteral("source"));
    env.writeFile(source, "x");
    // The source is owner read-write only; the data case below still expects group and other read
    // access, so the copy does not take the mode of the source.
    QFile::setPermissions(source, QFileDevice::WriteOwner | QFileDevice::ReadOwner);
    struct Case {
        const char* what;
        std::function<Status(const QString&)> copy;
        QFileDevice::Permissions expected;
    };
    // rw is owner read-write plus group and other read; rwx adds execute for all three.
    const auto rw = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                    QFileDevice::ReadOther;
    const auto rwx = rw | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    // The third case asks for write-only, and the copy still gets owner read added.
    const Case cases[] = {
        {"data", [&](const QString& t) { return copyFileReplacing(source, t); }, rw},
        {"program",
         [&](const QString& t) { return copyFileReplacing(source, t, FileKind::Program); }, rwx},
        {"write-only mode asked",
         [&](const QString& t) { return copyFileReplacing(source, t, QFileDevice::WriteOwner); },
         QFileDevice::ReadOwner | QFileDevice::WriteOwner},
    };
    for (const Case& c : cases) {
        const QString target = env.pathOf(QString::fromLatin1(c.what));
        ASSERT_TRUE(c.copy(target).ok()) << c.what;
        // Qt's User flags describe the current user's access, not the stored mode, so they are
        // masked off before comparing.
        const QFileDevice::Permissions mode =
            QFile::permissions(target) &
            ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
        EXPECT_EQ(mode, c.expected) << c.what;
    }
}

TEST(FolderCopy, LeftOverTemporariesAndLinksAreNoDataAndLinksAreReported) {
    TestEnv env;
    const QString outside = env.appFolder() + QStringLiteral("passwd");
    env.writeFile(outside, "root:x:0:0");
    env.writeFile(QStringLiteral("User.Tbl"), "C1,a\r\n");
    // Two kinds of temporary left over by a copy that was killed: a .copying name and a hidden
    // .kvtmp name.
    env.writeFile(QStringLiteral("Kivo.dat.copying"), "cut short by a kill");
    env.writeFile(QStringLiteral(".User.Tbl.0123456789abcdef.kvtmp"), "cut short too");
    // A link named like a data file that points outside the data folder.
    ASSERT_TRUE(QFile::link(outside, env.pathOf(QStringLiteral("User_1.Dat"))));
    QDir().mkpath(env.pathOf(QStringLiteral("Sub")));
    const QString target = env.appFolder() + QStringLiteral("copy/");

    QStringList skipped;
    ASSERT_TRUE(copyFolderFiles(env.dataFolder(), target, &skipped).ok());
    // Only User.Tbl is copied; the temporaries, the link and the subfolder Sub are all left out.
    EXPECT_EQ(entryNames(target), QStringList{QStringLiteral("User.Tbl")});
    // Only the link is reported as skipped; temporaries and folders are dropped without being
    // reported.
    EXPECT_EQ(skipped, QStringList{QStringLiteral("User_1.Dat")});
    EXPECT_TRUE(
        skippedEntriesMessage(env.dataFolder(), skipped).contains(QStringLiteral("・User_1.Dat")));
}

TEST(FolderCopy, ListingsOfMissingFoldersFailInsteadOfThrowing) {
    TestEnv env;
    const Result<QList<FolderEntry>> missing =
        listFolder(env.appFolder() + QStringLiteral("missing"));
    ASSERT_FALSE(missing.ok());
    // A missing folder comes back as a failed Result with cause NotFound instead of an exception.
    EXPECT_EQ(missing.cause(), Cause::NotFound);
    env.writeFile(QStringLiteral("User.Tbl"), "x");
    const Result<QList<FolderEntry>> listed = listFolder(env.dataFolder());
    ASSERT_TRUE(listed.ok());
    ASSERT_EQ(listed->size(), 1);
    EXPECT_EQ(listed->first().name, u"User.Tbl");
    // A regular file is listed with the kind Plain.
    EXPECT_EQ(listed->first().kind, FolderEntry::Plain);
}

TEST_F(BackupCopies, ManualBackupCreatesOnlySekoBkupInsideAFolderThatExists) {
    // The medium was pulled out after the folder was chosen.
    const QString pulled = env.appFolder() + QStringLiteral("media/usb0/backups");
    const Result<ManualBackup> result =
        manualBackup(env.dataFolder(), env.state.SizeIniPath, pulled);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.cause(), Cause::FolderNotCreatable);
    // The failure leaves nothing behind, not even the first missing folder level.
    EXPECT_FALSE(QFileInfo::exists(env.appFolder() + QStringLiteral("media")));
}

TEST_F(BackupCopies, ManualBackupSaysWhenSizeIniCouldNotBeCopiedAndKeepsThePreviousCopy) {
    const QString target = stick + QStringLiteral("/SekoBKUP/");
    // An earlier Size.ini already sits in the target, and the test checks that it survives.
    env.writeFile(target + QStringLiteral("Size.ini"), "[BKUP]\r\nNO=1\r\n");
    // More than 8000 bytes of comment make the settings file larger than the 4096-byte limit,
    // while the data files stay under it.
    env.writeFile(env.state.SizeIniPath, "[BKUP]\r\nNO=3\r\n; " + QByteArray(8000, 'x') + "\r\n");
    // Starts out as a failure only so it can be assigned inside the block; ok() below depends on
    // the assignment.
    Result<ManualBackup> result = fail(Cause::Cancelled, QString());
    {
        // Room for the small data files, not for the large settings file.
        FileSizeLimit limit(4096);
        result = manualBackup(env.dataFolder(), env.state.SizeIniPath, stick);
    }
    // The backup as a whole succeeds; the settings copy failure is reported separately in
    // settingsFailure.
    ASSERT_TRUE(result.ok());
    ASSERT_TRUE(result->settingsFailure.has_value());
    EXPECT_EQ(result->settingsFailure->cause, Cause::CopyFailed);
    // The earlier Size.ini is kept whole instead of being cut short by the failed copy.
    EXPECT_EQ(env.readFile(target + QStringLiteral("Size.ini")), "[BKUP]\r\nNO=1\r\n");
    EXPECT_EQ(env.readFile(target + QStringLiteral("User.Tbl")), "C1,a\r\n");
}

TEST(BackupLog, ANewLineGoesInFrontOfTheOldBytesInTheLogsOneEncoding) {
    const QDateTime moment(QDate(2024, 5, 9), QTime(15, 3, 7));
    // The path contains 𠮷, which the code page cannot hold.
    const QString line =
        QStringLiteral("★　リストアー     2024年05月09日 15時03分07秒 /media/𠮷田\r\n");
    // In a code page log the missing character is written as [U+20BB7], with the surrounding text
    // encoded on either side.
    const QByteArray cp932Line =
        iconvCp932(QStringLiteral("★　リストアー     2024年05月09日 15時03分07秒 /media/")) +
        "[U+20BB7]" + iconvCp932(QStringLiteral("田\r\n"));
    const QByteArray oldCp932 = iconvCp932(QStringLiteral("■ 古い行\r\n"));
    // Old text followed by bytes that do not decode; the explicit length of 12 covers the whole
    // literal.
    const QByteArray damaged = oldCp932 + QByteArray("\x81\x20\xFF broken\r\n", 12);
    // The UTF-8 byte order mark; a log that starts with it gets the new line in UTF-8, placed
    // after the mark.
    const QByteArray bom("\xEF\xBB\xBF");
    struct Case {
        const char* what;
        QByteArray before;
        QByteArray after;
    };
    // In every case the old bytes stay exactly as they were after the new line; the damaged log
    // does not switch encodings and the final "x" gets no line break added.
    const Case cases[] = {
        {"code page log, character it lacks", oldCp932, cp932Line + oldCp932},
        {"log with an undecodable byte", damaged, cp932Line + damaged},
        {"UTF-8 log with a mark", bom + QByteArray("前の行\r\n"),
         bom + line.toUtf8() + QByteArray("前の行\r\n")},
        {"log without a line break at its end", QByteArray("x"), cp932Line + "x"},
    };
    for (const Case& c : cases) {
        // A fresh environment per case, so each log starts out as exactly c.before.
        TestEnv env;
        const QString path = env.state.BkupFolder + QStringLiteral("BKUP.Log");
        env.writeFile(path, c.before);
        ASSERT_TRUE(prependBackupLogLine(env.state.BkupFolder, line, moment).ok()) << c.what;
        EXPECT_EQ(env.readFile(path), c.after) << c.what;
        // The backup folder ends up holding only the log, with no temporary left over from
        // rewriting it.
        EXPECT_EQ(entryNames(env.state.BkupFolder), QStringList{QStringLiteral("BKUP.Log")});
    }
}

} // namespace
