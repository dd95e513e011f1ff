// The staff bulk change window driven offscreen, opened from the main window.
#include "DialogDriver.h"
#include "Iconv.h"
#include "TestEnv.h"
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

    whenShown<TTantoForm>([&env](TTantoForm* tanto) {
        auto* run = tanto->findChild<QPushButton*>(QStringLiteral("SpeedB_New"));
        auto* combo1 = tanto->findChild<QComboBox*>(QStringLiteral("ComboBox1"));
        EXPECT_EQ(combo1->count(), 2);
        QTest::mouseClick(run, Qt::LeftButton);
        EXPECT_EQ(env.dialogs.lastText(), QStringLiteral("現在の担当者を指定して下さい"));
        combo1->activated(1);
        EXPECT_EQ(tanto->findChild<QLineEdit*>(QStringLiteral("Edt_Man"))->text(), u"佐藤");
        auto* newMan = tanto->findChild<QLineEdit*>(QStringLiteral("Edt_NewMan"));
        newMan->setText(QStringLiteral("佐藤"));
        QTest::mouseClick(run, Qt::LeftButton);
        EXPECT_EQ(env.dialogs.lastText(), QStringLiteral("同じ担当者が指定されています?"));
        newMan->setText(QStringLiteral("伊藤,二郎"));
        QTest::mouseClick(run, Qt::LeftButton);
        if (tanto->isVisible())
            closeDirectly(tanto);
    });
    form.findChild<QAction*>(QStringLiteral("N22"))->trigger();
    const QStringList texts = env.dialogs.texts();
    ASSERT_GE(texts.size(), 2);
    EXPECT_EQ(texts.mid(texts.size() - 2),
              (QStringList{QStringLiteral("顧客台帳（対応記録）に該当する担当者は\r\n"
                                          "１件もありませんでした。"),
                           QStringLiteral("予定一覧の該当担当者を変更しました。")}));
    EXPECT_EQ(env.readFile(data + QStringLiteral("Kivo.dat")),
              iconvLines({QStringLiteral("K1,C1,2024/09/01,次回,伊藤二郎")}));
    EXPECT_EQ(form.overviewModel()->records().at(0).visit.Man, QStringLiteral("伊藤二郎"));
    EXPECT_EQ(state.DataUpdated, 1);
}

} // namespace
