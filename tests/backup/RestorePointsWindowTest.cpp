// The restore window's list of backups driven offscreen: choosing a backup fills the path
// and the restore takes the data from it; a backup that cannot be restored from says why;
// the manual backup is listed once it was made.
#include "TestEnv.h"
#include "backup/BkupUnit.h"
#include "backup/RestoreUnit.h"
#include "store/care/Backup.h"
#include "store/files/IniFile.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>

using namespace kivora;
using namespace kivora::testing;
using namespace Qt::StringLiterals;

namespace {

// The moment is cut to whole seconds since the epoch, moved to the filesystem clock with
// file_clock::from_sys and written with std::filesystem::last_write_time. QFile::encodeName gives
// the path in the local file-name encoding.
void setModified(const QString& path, const QDateTime& moment) {
    const auto since = std::chrono::seconds(moment.toSecsSinceEpoch());
    const auto fileTime = std::chrono::file_clock::from_sys(std::chrono::sys_seconds(since));
    std::filesystem::last_write_time(QFile::encodeName(path).toStdString(), fileTime);
}

class RestorePointsWindow : public ::testing::Test {
protected:
    // Current data holds one customer, C1,now, so a restore shows up as a changed User.Tbl.
    RestorePointsWindow() { env.writeFile(u"User.Tbl"_s, "C1,now\r\n"); }

    // Generation g made at its moment: its files, its log line, its files' times.
    void makeGeneration(int generation, const QDateTime& moment, const QByteArray& customers) {
        // Empty customers gives a folder with no User.Tbl, which is a generation that cannot be
        // restored from. Every generation gets User_C1.Dat, and its log line is prepended with the
        // same moment.
        const QString folder = automaticBackupFolder(env.state.BkupFolder, generation);
        if (!customers.isEmpty())
            env.writeFile(folder + u"User.Tbl"_s, customers);
        else
            QDir().mkpath(folder);
        env.writeFile(folder + u"User_C1.Dat"_s, "x\r\n");
        ASSERT_TRUE(prependBackupLogLine(env.state.BkupFolder,
                                         automaticBackupLine(generation, moment, folder), moment)
                        .ok());
        // Times are set after all writes, and the folder's own time last, because writing files
        // into the folder would move its time.
        for (const QString& name : QDir(folder).entryList(QDir::Files))
            setModified(folder + name, moment);
        setModified(folder, moment);
    }
    QString cell(QTableView* grid, int row, int column) const {
        return grid->model()->index(row, column).data().toString();
    }
    // Clicks the centre of the row's first cell in the viewport, as a user would, so the form's
    // own click handling runs.
    void clickRow(QTableView* grid, int row) const {
        const QRect rect = grid->visualRect(grid->model()->index(row, 0));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, rect.center());
    }
    template <typename T> T* child(QWidget& form, const QString& name) const {
        return form.findChild<T*>(name);
    }

    // The list is read off the window's thread; waits until it is filled.
    static void waitForPoints(TRestoreForm& form) {
        // If the list was filled before the spy existed, the signal is already gone, so the ready
        // flag is checked first.
        if (!form.pointListReady()) {
            QSignalSpy filled(&form, &TRestoreForm::pointListFilled);
            ASSERT_TRUE(filled.wait(10000)) << "the list of backups was never filled";
        }
        // Objects posted for deletion with deleteLater are deleted before the test goes on.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    TestEnv env;
};

TEST_F(RestorePointsWindow, ChoosingABackupFillsThePathAndTheRestoreTakesItsData) {
    const QDateTime first(QDate(2024, 5, 1), QTime(18, 0, 0));
    // The generations are made a day apart, and the newest one has no User.Tbl.
    makeGeneration(1, first, "C1,one\r\n");
    makeGeneration(2, first.addDays(1), "C1,two\r\nC2,two\r\n");
    makeGeneration(3, first.addDays(2), "C1,three\r\nC2,three\r\nC3,three\r\n");
    makeGeneration(4, first.addDays(3), {}); // lost its customer table

    TRestoreForm form(env.context);
    form.show();
    auto* grid = child<QTableView>(form, u"StringGrid_Points"_s);
    ASSERT_NE(grid, nullptr);
    EXPECT_FALSE(grid->accessibleName().isEmpty());
    auto* caption = child<QLabel>(form, u"Lbl_Points"_s);
    EXPECT_EQ(caption->buddy(), grid);
    // The window is up before the folders are counted, and says it is reading them.
    EXPECT_FALSE(form.pointListReady());
    EXPECT_TRUE(cell(grid, 0, 0).isEmpty());
    EXPECT_TRUE(caption->text().contains(u"読み込み中"_s));
    waitForPoints(form);
    EXPECT_FALSE(caption->text().contains(u"読み込み中"_s));
    // Rows are newest first.
    ASSERT_EQ(grid->model()->rowCount(), 4);
    const QStringList newestFirst{cell(grid, 0, 0), cell(grid, 1, 0), cell(grid, 2, 0),
                                  cell(grid, 3, 0)};
    EXPECT_EQ(newestFirst, QStringList({u"30世代 No.04"_s, u"30世代 No.03"_s, u"30世代 No.02"_s,
                                        u"30世代 No.01"_s}));
    // Row 1 is generation 3: its moment is two days after the first, shown to the minute, and
    // column 2 is 3, the line count of its User.Tbl.
    EXPECT_EQ(cell(grid, 1, 1), u"2024/05/03 18:00"_s);
    EXPECT_EQ(cell(grid, 1, 2), u"3"_s);
    EXPECT_EQ(cell(grid, 1, 3), u"1"_s);
    // Row 0 has no User.Tbl, so column 2 is empty and column 4 gives the reason.
    EXPECT_EQ(cell(grid, 0, 2), QString());
    EXPECT_EQ(cell(grid, 0, 4), u"User.Tblがありません"_s);
    auto* path = child<QLineEdit>(form, u"Edt_Path"_s);
    EXPECT_TRUE(path->text().isEmpty()) << "nothing is chosen for the user";

    // Clicking the unusable row leaves the path empty and shows the reason in Lbl_Msg.
    clickRow(grid, 0);
    EXPECT_TRUE(path->text().isEmpty());
    EXPECT_TRUE(child<QLabel>(form, u"Lbl_Msg"_s)->text().contains(u"User.Tblがありません"_s));

    // Row 2 is generation 2. The path shows its folder through folderForDisplay, and the message
    // clears.
    clickRow(grid, 2);
    const QString second = automaticBackupFolder(env.state.BkupFolder, 2);
    EXPECT_EQ(path->text(), folderForDisplay(second));
    EXPECT_TRUE(child<QLabel>(form, u"Lbl_Msg"_s)->text().isEmpty());

    env.dialogs.answers.enqueue(true);
    QTest::mouseClick(child<QPushButton>(form, u"SpeedB_Save"_s), Qt::LeftButton);
    // The restore takes generation 2's two customer lines.
    EXPECT_EQ(env.readFile(u"User.Tbl"_s), "C1,two\r\nC2,two\r\n");
    EXPECT_EQ(env.state.RestoredFlag, 1);
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

// A browsed folder replaces the chosen backup, and the grid selection is cleared so the grid no
// longer points at a different backup than the path.
TEST_F(RestorePointsWindow, AFolderFromTheBrowserTakesThePlaceOfTheChosenBackup) {
    makeGeneration(1, QDateTime(QDate(2024, 5, 1), QTime(18, 0, 0)), "C1,one\r\n");
    const QString other = env.appFolder() + u"elsewhere"_s;
    env.writeFile(other + u"/User.Tbl"_s, "C7,other\r\n");
    TRestoreForm form(env.context);
    form.show();
    waitForPoints(form);
    auto* grid = child<QTableView>(form, u"StringGrid_Points"_s);
    clickRow(grid, 0);
    ASSERT_FALSE(grid->selectionModel()->selectedRows().isEmpty());
    env.dialogs.paths.enqueue(other);
    QTest::mouseClick(child<QPushButton>(form, u"SpeedB_San"_s), Qt::LeftButton);
    EXPECT_EQ(child<QLineEdit>(form, u"Edt_Path"_s)->text(), other);
    EXPECT_TRUE(grid->selectionModel()->selectedRows().isEmpty());
}

TEST_F(RestorePointsWindow, TheManualBackupIsListedOnceMade) {
    const QString stick = env.appFolder() + u"usb"_s;
    QDir().mkpath(stick);
    {
        TBkupForm backup(env.context);
        env.dialogs.paths.enqueue(stick);
        QTest::mouseClick(child<QPushButton>(backup, u"SpeedB_San"_s), Qt::LeftButton);
        QTest::mouseClick(child<QPushButton>(backup, u"SpeedB_Go"_s), Qt::LeftButton);
        ASSERT_EQ(backup.result(), QDialog::Accepted);
    }
    const QString target = stick + u"/SekoBKUP"_s;
    // The manual backup records its target under SYUDOU, PATH in Size.ini.
    EXPECT_EQ(IniFile(env.state.SizeIniPath).readString(u"SYUDOU"_s, u"PATH"_s, {}), target);

    TRestoreForm form(env.context);
    waitForPoints(form);
    auto* grid = child<QTableView>(form, u"StringGrid_Points"_s);
    // That record gives one row, labelled as a manual backup, with one customer and the target
    // folder in column 5.
    ASSERT_EQ(grid->model()->rowCount(), 1);
    EXPECT_EQ(cell(grid, 0, 0), u"手動バックアップ"_s);
    EXPECT_EQ(cell(grid, 0, 2), u"1"_s);
    EXPECT_EQ(cell(grid, 0, 5), folderForDisplay(target));
}

} // namespace
