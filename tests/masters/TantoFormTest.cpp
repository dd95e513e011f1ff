// The staff bulk change window driven offscreen, opened from the main window.
#include "DialogDriver.h"
#include "Iconv.h"
#include "TestEnv.h"
#include "WindowDriver.h"
#include "masters/TantoUnit.h"
#include "shell/MainUnit.h"
#include "store/rules/Overview.h"
#include "widgets/RecordTableModel.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace kivora;
using namespace kivora::testing;

namespace {

// The window is opened through the main window's N22 action. Its Data subfolder holds two staff
// names, one customer with no history file, and one schedule line ending in 佐藤.
TEST(TantoForm, ChecksNamesThenChangesAndTheOverviewReloads) {
    TestEnv env;
    MainState state;
    const QString appFolder = env.appFolder() + QStringLiteral("app/");
    const QString data = appFolder + QStringLiteral("Data/");
    QDir().mkpath(data);
    env.writeFile(data + QStringLiteral("Man.Tbl"),
                  iconvLines({QStringLiteral("山田"), QStringLiteral("佐藤")}));
    env.writeFile(data + QStringLiteral("User.Tbl"), iconvLines({QStringLiteral("C1,田中")}));
    env.writeFile(data + QStringLiteral("Kivo.dat"),
                  iconvLines({QStringLiteral("K1,C1,2024/09/01,次回,佐藤")}));
    TMainForm form(state, Services{env.dialogs, env.clock, env.launcher});
    ASSERT_TRUE(form.FormCreate({appFolder, env.appFolder() + QStringLiteral("config/")}));

    // The handler is registered before the action is triggered, so it is in place when the window
    // appears; it drives every step inside the window.
    whenShown<TTantoForm>([&env](TTantoForm* tanto) {
        auto* run = tanto->findChild<QPushButton*>(QStringLiteral("SpeedB_New"));
        auto* combo1 = tanto->findChild<QComboBox*>(QStringLiteral("ComboBox1"));
        EXPECT_EQ(combo1->count(), 2);
        QTest::mouseClick(run, Qt::LeftButton);
        // Running with no current staff chosen only prompts.
        EXPECT_EQ(env.dialogs.lastText(), QStringLiteral("現在の担当者を指定して下さい"));
        // Emits activated directly, as a pick of the second list entry would.
        combo1->activated(1);
        EXPECT_EQ(tanto->findChild<QLineEdit*>(QStringLiteral("Edt_Man"))->text(), u"佐藤");
        auto* newMan = tanto->findChild<QLineEdit*>(QStringLiteral("Edt_NewMan"));
        newMan->setText(QStringLiteral("佐藤"));
        QTest::mouseClick(run, Qt::LeftButton);
        EXPECT_EQ(env.dialogs.lastText(), QStringLiteral("同じ担当者が指定されています?"));
        // The comma would split the schedule line, so the run writes 伊藤二郎.
        newMan->setText(QStringLiteral("伊藤,二郎"));
        QTest::mouseClick(run, Qt::LeftButton);
        if (tanto->isVisible())
            closeDirectly(tanto);
    });
    form.findChild<QAction*>(QStringLiteral("N22"))->trigger();
    // The last two messages say that no customer history matched, since there is no history file,
    // and then that the schedule changed.
    const QStringList texts = env.dialogs.texts();
    ASSERT_GE(texts.size(), 2);
    EXPECT_EQ(texts.mid(texts.size() - 2),
              (QStringList{QStringLiteral("顧客台帳（対応記録）に該当する担当者は\r\n"
                                          "１件もありませんでした。"),
                           QStringLiteral("予定一覧の該当担当者を変更しました。")}));
    EXPECT_EQ(env.readFile(data + QStringLiteral("Kivo.dat")),
              iconvLines({QStringLiteral("K1,C1,2024/09/01,次回,伊藤二郎")}));
    // The overview model shows the new name, so it was reloaded after the write, and DataUpdated
    // counts one update.
    EXPECT_EQ(form.overviewModel()->text(0, OvMan), QStringLiteral("伊藤二郎"));
    EXPECT_EQ(state.DataUpdated, 1);
}

// The bulk change run on the window itself, over a data folder of two customers.
class TantoWindow : public ::testing::Test {
protected:
    // Only C1 has a history file. Its one entry and the schedule line both end in 佐藤, and each
    // scheduleChanged emission is counted.
    TantoWindow() {
        env.writeFile(QStringLiteral("User.Tbl"),
                      iconvLines({QStringLiteral("C1,田中"), QStringLiteral("C2,鈴木")}));
        env.writeFile(QStringLiteral("User_C1.Dat"), iconvLines({entry(QStringLiteral("佐藤"))}));
        env.writeFile(QStringLiteral("Kivo.dat"),
                      iconvLines({QStringLiteral("K1,C1,2024/09/01,次回,佐藤")}));
        QObject::connect(&env.store, &DataStore::scheduleChanged, [this] { ++scheduleAnnounced; });
    }
    // A history line whose last field is the staff name.
    static QString entry(const QString& man) {
        return QStringLiteral("K1,2024/01/01,点検,作業,S1,,,,,,,,,,,1,2024/09/01,次回,") + man;
    }
    // Each run uses a fresh window over the fixture's files; the new name is pasted, as text
    // copied from elsewhere would be.
    void run(const QString& newName) {
        TTantoForm form(env.context);
        form.show();
        WindowDriver ui(form);
        ui.type(QStringLiteral("Edt_Man"), QStringLiteral("佐藤"));
        ui.paste(QStringLiteral("Edt_NewMan"), newName);
        ui.click(QStringLiteral("SpeedB_New"));
    }
    TestEnv env;
    int scheduleAnnounced = 0;
};

// A new name copied from a spreadsheet cell ("新人⏎") once doubled the lines of every
// history file it went into.
TEST_F(TantoWindow, APastedNewNameLosesItsLineBreakTabAndNul) {
    // CR LF, tab and NUL are all removed, leaving 新人 in the history and the schedule; the schedule
    // change is announced once.
    run(QStringLiteral("新人\r\n\t") + QChar(0));
    EXPECT_EQ(env.readFile(QStringLiteral("User_C1.Dat")),
              iconvLines({entry(QStringLiteral("新人"))}));
    EXPECT_EQ(env.readFile(QStringLiteral("Kivo.dat")),
              iconvLines({QStringLiteral("K1,C1,2024/09/01,次回,新人")}));
    EXPECT_EQ(env.dialogs.lastText(), QStringLiteral("予定一覧の該当担当者を変更しました。"));
    EXPECT_EQ(scheduleAnnounced, 1);
}

// One history file with damaged bytes stops the run before any file is written; the
// message names it and does not promise that a rerun finishes the change.
TEST_F(TantoWindow, ADamagedHistoryFileStopsTheRunWithNothingWritten) {
    // A second history file, for C2, ends in a line that does not decode.
    const QByteArray damaged = iconvLines({entry(QStringLiteral("山田"))}) + QByteArray("\x82\r\n");
    env.writeFile(QStringLiteral("User_C2.Dat"), damaged);
    const QByteArray c1 = env.readFile(QStringLiteral("User_C1.Dat"));
    const QByteArray schedule = env.readFile(QStringLiteral("Kivo.dat"));
    run(QStringLiteral("伊藤"));
    // Exactly one box, an error, shows, and no success message follows.
    ASSERT_EQ(env.dialogs.boxes.size(), 1);
    EXPECT_EQ(env.dialogs.lastKind(), QStringLiteral("エラー"));
    const QString message = env.dialogs.lastText();
    EXPECT_TRUE(message.contains(QStringLiteral("User_C2.Dat"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("どのファイルも変更していません。")));
    EXPECT_FALSE(message.contains(QStringLiteral("もう一度実行すると")));
    // All three files keep their bytes and no schedule change is announced, so every history file
    // is checked before any write.
    EXPECT_EQ(env.readFile(QStringLiteral("User_C1.Dat")), c1);
    EXPECT_EQ(env.readFile(QStringLiteral("User_C2.Dat")), damaged);
    EXPECT_EQ(env.readFile(QStringLiteral("Kivo.dat")), schedule);
    EXPECT_EQ(scheduleAnnounced, 0);
}

} // namespace
