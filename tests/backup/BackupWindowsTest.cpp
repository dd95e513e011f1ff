// The manual backup and restore windows driven offscreen, and the main window's restore
// command with the close that follows it.
#include "DialogDriver.h"
#include "Iconv.h"
#include "TestEnv.h"
#include "backup/BkupUnit.h"
#include "backup/RestoreUnit.h"
#include "shell/MainUnit.h"
#include "store/base/DriveInfo.h"
#include "store/care/Restore.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>

using namespace kivora;
using namespace kivora::testing;

namespace {

// Folders whose path holds "cdrom" are on an optical drive.
class ScriptedDrives final : public DriveInfo {
public:
    // Every path asked about is recorded so tests can see what was checked. The answer depends
    // only on the path text, not on a real drive.
    bool isOpticalDrive(const QString& path) const override {
        asked.append(path);
        return path.contains(QStringLiteral("cdrom"));
    }
    // mutable so the const override can append to it.
    mutable QStringList asked;
};

class BackupWindows : public ::testing::Test {
protected:
    BackupWindows() {
        env.context.services.drives = &drives;
        env.writeFile(QStringLiteral("User.Tbl"), "C1,a\r\n");
        stick = env.appFolder() + QStringLiteral("usb");
        QDir().mkpath(stick);
    }
    // The template keyword is needed because form's type is a template parameter, which makes
    // findChild a dependent name. It returns null when no button has that object name.
    template <typename T> QPushButton* button(T& form, const char* name) {
        return form.template findChild<QPushButton*>(QString::fromLatin1(name));
    }
    TestEnv env;
    ScriptedDrives drives;
    QString stick;
};

TEST_F(BackupWindows, ManualBackupRefusesAnOpticalDriveThenCopiesToTheChosenFolder) {
    TBkupForm form(env.context);
    auto* path = form.findChild<QLineEdit*>(QStringLiteral("Edt_Path"));
    // Each browse takes one path from dialogs.paths. A browse with the queue empty behaves as a
    // cancel, as the third browse below shows.
    env.dialogs.paths.enqueue(QStringLiteral("/media/cdrom0"));
    QTest::mouseClick(button(form, "SpeedB_San"), Qt::LeftButton);
    EXPECT_TRUE(path->text().isEmpty());
    EXPECT_EQ(env.dialogs.lastText(), QStringLiteral("指定したドライブへの書込みはできません"));
    EXPECT_EQ(env.dialogs.lastKind(), QStringLiteral("情報"));

    // Go with no path only asks for a destination and creates no SekoBKUP folder on the refused
    // drive.
    QTest::mouseClick(button(form, "SpeedB_Go"), Qt::LeftButton);
    EXPECT_EQ(env.dialogs.lastText(), QStringLiteral("バックアップ先を指定して下さい。"));
    EXPECT_FALSE(QFileInfo::exists(stick + QStringLiteral("/SekoBKUP")));

    env.dialogs.paths.enqueue(stick);
    QTest::mouseClick(button(form, "SpeedB_San"), Qt::LeftButton);
    EXPECT_EQ(path->text(), stick);
    // Cancelling the browser keeps the path.
    QTest::mouseClick(button(form, "SpeedB_San"), Qt::LeftButton);
    EXPECT_EQ(path->text(), stick);
    // The backup copies User.Tbl into a SekoBKUP subfolder of the chosen path, reports success,
    // accepts the dialog and pauses the test clock for 500 ms in total.
    QTest::mouseClick(button(form, "SpeedB_Go"), Qt::LeftButton);
    EXPECT_EQ(env.readFile(stick + QStringLiteral("/SekoBKUP/User.Tbl")), "C1,a\r\n");
    EXPECT_EQ(env.dialogs.lastText(),
              QStringLiteral("指定したフォルダへのバックアップが終了しました。"));
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(env.clock.pausedMilliseconds(), 500);
}

TEST_F(BackupWindows, ManualBackupThatFailsStaysOpenAndLogsTheError) {
    // A plain file named SekoBKUP occupies the place where the backup folder must be made, so
    // making it fails.
    env.writeFile(stick + QStringLiteral("/SekoBKUP"), "a file where the folder belongs");
    TBkupForm form(env.context);
    env.dialogs.paths.enqueue(stick);
    QTest::mouseClick(button(form, "SpeedB_San"), Qt::LeftButton);
    // The form is shown so that isVisible can prove it stays open after the failure.
    form.show();
    QTest::mouseClick(button(form, "SpeedB_Go"), Qt::LeftButton);
    EXPECT_EQ(env.dialogs.lastKind(), QStringLiteral("エラー"));
    EXPECT_TRUE(env.dialogs.lastText().startsWith(
        QStringLiteral("指定したフォルダ(SekoBkup)への作成中にエラーが発生しました。")));
    // The failure is also written to the error log text in the shared state, not only shown in a
    // box.
    EXPECT_TRUE(env.state.ErrorLogText.contains(QStringLiteral("(SekoBkup)への作成中")));
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.isEnabled());
}

TEST_F(BackupWindows, RestoreWindowChecksAsksThenRestores) {
    const QString source = env.appFolder() + QStringLiteral("Bkup/BkupAuto02");
    env.writeFile(source + QStringLiteral("/Sekou.Tbl"), "S1\r\n");
    TRestoreForm form(env.context);
    EXPECT_TRUE(form.findChild<QCheckBox*>(QStringLiteral("CheckBox1"))->isChecked());
    // Save with an empty path only asks for a folder.
    QTest::mouseClick(button(form, "SpeedB_Save"), Qt::LeftButton);
    EXPECT_EQ(env.dialogs.lastText(), QStringLiteral("リストアーするフォルダを指定して下さい。"));

    env.dialogs.paths.enqueue(source);
    QTest::mouseClick(button(form, "SpeedB_San"), Qt::LeftButton);
    // A folder without User.Tbl is refused before any question is asked.
    QTest::mouseClick(button(form, "SpeedB_Save"), Qt::LeftButton);
    EXPECT_EQ(env.dialogs.lastText(),
              QStringLiteral("指定されたフォルダにUser.Tblが見つかりません。\r\n"
                             "このフォルダからリストアーはできません。"));

    env.writeFile(source + QStringLiteral("/User.Tbl"), "C9,restored\r\n");
    QTest::mouseClick(button(form, "SpeedB_Save"), Qt::LeftButton); // answered No
    // The question is a warning box ("警告" with Yes and No).
    EXPECT_EQ(env.dialogs.lastKind(), QStringLiteral("警告?"));
    EXPECT_EQ(env.dialogs.lastText(),
              QStringLiteral("リストアー処理を行ってもほんとうによろしいですか？"));
    // A No changes nothing: the data keeps its line, and no Bkupリストア直前 safety folder is made in
    // BkupFolder.
    EXPECT_EQ(env.readFile(QStringLiteral("User.Tbl")), "C1,a\r\n");
    EXPECT_TRUE(QDir(env.state.BkupFolder)
                    .entryList({QStringLiteral("Bkupリストア直前*")}, QDir::Dirs)
                    .isEmpty());

    env.dialogs.answers.enqueue(true);
    // With Yes, the data is replaced, RestoredFlag becomes 1 and the dialog accepts. The last
    // message names the safety folder, whose name ends in a timestamp from the test clock.
    QTest::mouseClick(button(form, "SpeedB_Save"), Qt::LeftButton);
    EXPECT_EQ(env.readFile(QStringLiteral("User.Tbl")), "C9,restored\r\n");
    EXPECT_EQ(env.state.RestoredFlag, 1);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_TRUE(env.dialogs.lastText().startsWith(
        QStringLiteral(
            "念の為下記フォルダを作成し、\r\n現在のデータベースを全て保存しました。\r\n") +
        env.state.BkupFolder + QStringLiteral("Bkupリストア直前20240501143005")));
}

TEST_F(BackupWindows, MainWindowClosesAfterARestoreWithoutPurgingTheRestoredSchedule) {
    MainState state;
    const QString appFolder = env.appFolder() + QStringLiteral("app/");
    QDir().mkpath(appFolder + QStringLiteral("Data"));
    // Both schedules are built with iconvLines, so the final byte comparison of Kivo.dat is exact.
    const QByteArray oldSchedule = iconvLines({QStringLiteral("K1,C1,2024/04/01,古い,山田")});
    env.writeFile(appFolder + QStringLiteral("Data/Kivo.dat"), oldSchedule);
    // This Size.ini makes CheckB_Auto start checked, as asserted below, so the close after the
    // restore runs with that option on.
    env.writeFile(appFolder + QStringLiteral("Size.ini"),
                  "[YOTEI]\r\nAUTO=-1\r\n[BKUP]\r\nYM=202405\r\n");
    const QString source = env.appFolder() + QStringLiteral("backup");
    const QByteArray restoredSchedule =
        iconvLines({QStringLiteral("K2,C1,2024/03/01,戻した過去の予定,山田")});
    env.writeFile(source + QStringLiteral("/User.Tbl"), "C1,a\r\n");
    env.writeFile(source + QStringLiteral("/Kivo.dat"), restoredSchedule);

    Services services{env.dialogs, env.clock, env.launcher, &drives};
    TMainForm form(state, services);
    ASSERT_TRUE(form.FormCreate({appFolder, env.appFolder() + QStringLiteral("config/")}));
    form.show();
    ASSERT_TRUE(form.findChild<QCheckBox*>(QStringLiteral("CheckB_Auto"))->isChecked());
    // whenShown runs these steps once the restore form opened by N24 appears: it chooses the
    // source, then confirms with Yes.
    whenShown<TRestoreForm>([&](TRestoreForm* restore) {
        env.dialogs.paths.enqueue(source);
        QTest::mouseClick(restore->findChild<QPushButton*>(QStringLiteral("SpeedB_San")),
                          Qt::LeftButton);
        env.dialogs.answers.enqueue(true);
        QTest::mouseClick(restore->findChild<QPushButton*>(QStringLiteral("SpeedB_Save")),
                          Qt::LeftButton);
        // If the form is still open after Save, it is closed directly so that triggering N24 can
        // return.
        if (restore->isVisible())
            closeDirectly(restore);
    });
    form.findChild<QAction*>(QStringLiteral("N24"))->trigger();
    EXPECT_EQ(env.dialogs.lastText(),
              QStringLiteral("リストアーが完了しました\r\nシステムは一旦終了します"));
    // After a restore the main window says it will close and hides itself. The restored schedule,
    // whose only entry lies in the past, must still be in Data/Kivo.dat byte for byte.
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(env.readFile(appFolder + QStringLiteral("Data/Kivo.dat")), restoredSchedule);
}

TEST_F(BackupWindows, RestoreReadsFromAWriteProtectedSource) {
    // The path contains cdrom, so ScriptedDrives reports it as optical.
    const QString disc = env.appFolder() + QStringLiteral("cdrom/SekoBKUP");
    env.writeFile(disc + QStringLiteral("/User.Tbl"), "C9,from the disc\r\n");
    TRestoreForm form(env.context);
    env.dialogs.paths.enqueue(disc);
    QTest::mouseClick(button(form, "SpeedB_San"), Qt::LeftButton);
    EXPECT_EQ(form.findChild<QLineEdit*>(QStringLiteral("Edt_Path"))->text(), disc);
    // No box appeared while browsing: unlike a backup target, a restore source on an optical drive
    // is accepted.
    EXPECT_TRUE(env.dialogs.boxes.isEmpty());
    env.dialogs.answers.enqueue(true);
    QTest::mouseClick(button(form, "SpeedB_Save"), Qt::LeftButton);
    EXPECT_EQ(env.readFile(QStringLiteral("User.Tbl")), "C9,from the disc\r\n");
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST_F(BackupWindows, ManualBackupSaysWhenTheSettingsCopyFailedAndStaysOpen) {
    // Size.ini at SizeIniPath is given content so that there is a settings file to copy.
    env.writeFile(env.state.SizeIniPath, "[BKUP]\r\nNO=3\r\n");
    // A folder where the settings copy belongs.
    QDir().mkpath(stick + QStringLiteral("/SekoBKUP/Size.ini"));
    TBkupForm form(env.context);
    env.dialogs.paths.enqueue(stick);
    QTest::mouseClick(button(form, "SpeedB_San"), Qt::LeftButton);
    form.show();
    QTest::mouseClick(button(form, "SpeedB_Go"), Qt::LeftButton);
    // The data copy still completes even though the settings copy fails.
    EXPECT_EQ(env.readFile(stick + QStringLiteral("/SekoBKUP/User.Tbl")), "C1,a\r\n");
    EXPECT_EQ(env.dialogs.lastKind(), QStringLiteral("エラー"));
    EXPECT_TRUE(env.dialogs.lastText().startsWith(QStringLiteral(
        "データのバックアップは終了しましたが、設定ファイル(Size.ini)をコピーできませんでした。")));
    // The plain success text must not appear in any recorded box, not only in the last one.
    EXPECT_FALSE(env.dialogs.texts().contains(
        QStringLiteral("指定したフォルダへのバックアップが終了しました。")));
    EXPECT_TRUE(form.isVisible());
}

TEST_F(BackupWindows, ManualBackupToAVanishedFolderCreatesNothing) {
    // The folder exists when it is browsed, so the path is accepted, and it is removed before Go.
    const QString pulled = env.appFolder() + QStringLiteral("media/usb0");
    QDir().mkpath(pulled);
    TBkupForm form(env.context);
    env.dialogs.paths.enqueue(pulled);
    QTest::mouseClick(button(form, "SpeedB_San"), Qt::LeftButton);
    QDir(env.appFolder() + QStringLiteral("media")).removeRecursively(); // the stick is pulled
    form.show();
    QTest::mouseClick(button(form, "SpeedB_Go"), Qt::LeftButton);
    EXPECT_TRUE(env.dialogs.lastText().startsWith(
        QStringLiteral("指定したフォルダ(SekoBkup)への作成中にエラーが発生しました。")));
    // The failed backup must not recreate media or any folder under it.
    EXPECT_FALSE(QFileInfo::exists(env.appFolder() + QStringLiteral("media")));
}

TEST_F(BackupWindows, StartAfterAnInterruptedRestoreTellsTheUserAndPutsTheDataBack) {
    const QString appFolder = env.appFolder() + QStringLiteral("app/");
    env.writeFile(appFolder + QStringLiteral("Size.ini"), "[BKUP]\r\nYM=202405\r\n");
    env.writeFile(appFolder + QStringLiteral("Data/User.Tbl"), "C1,current\r\n");
    env.writeFile(appFolder + QStringLiteral("Data/User_C1.Dat"), "history\r\n");
    const QString source = env.appFolder() + QStringLiteral("backup");
    env.writeFile(source + QStringLiteral("/User.Tbl"), "C7,older\r\n");
    MainState before;
    before.AppFolder = appFolder;
    // deriveFolders fills DataFolder from AppFolder, and data() below depends on it.
    before.deriveFolders();
    // data() lists each file in the data folder as name=contents, in the order QDir returns.
    // Contents are read as Latin-1, so every byte maps to one character and two snapshots compare
    // exactly.
    const auto data = [&] {
        QStringList names = QDir(before.DataFolder).entryList(QDir::Files);
        QStringList contents;
        for (const QString& name : names)
            contents.append(name + u'=' +
                            QString::fromLatin1(env.readFile(before.DataFolder + name)));
        return contents;
    };
    const QStringList original = data();
    // EXPECT_EXIT runs the restore in a child process. std::_Exit ends it at the restore step
    // without destructors or flushing, so nothing after that step completes.
    EXPECT_EXIT(
        {
            RestoreOptions options;
            options.source = source;
            options.progress = [](const QString& step) {
                if (step == QStringLiteral("復元リストアーを行っています"))
                    std::_Exit(9); // the power goes off during the restore
            };
            (void)runRestore(before, env.clock, options);
        },
        ::testing::ExitedWithCode(9), "");

    MainState state;
    Services services{env.dialogs, env.clock, env.launcher, &drives};
    TMainForm form(state, services);
    ASSERT_TRUE(form.FormCreate({appFolder, env.appFolder() + QStringLiteral("config/")}));
    // The first box of the start must be the warning about the interrupted restore.
    ASSERT_FALSE(env.dialogs.boxes.isEmpty());
    EXPECT_EQ(env.dialogs.boxes[0].kind, QStringLiteral("警告"));
    EXPECT_TRUE(env.dialogs.boxes[0].text.startsWith(
        QStringLiteral("前回のリストアーは途中で中断されました。")));
    // The start then adds the default kinds table, as on every start without one.
    QStringList afterStart = data();
    afterStart.removeIf([](const QString& entry) { return entry.startsWith(u"Syubetsu.Tbl="); });
    // Apart from the kinds table, every file, User_C1.Dat included, is back exactly as before the
    // restore.
    EXPECT_EQ(afterStart, original);
    // The store sees the pre-restore customer, not the C7 line from the source.
    EXPECT_EQ(form.context().store->customerLines(), QStringList{QStringLiteral("C1,current")});
}

} // namespace
