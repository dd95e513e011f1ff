// The settings dialog: its refusals, the files it writes and the main window's keys.
#include "store/app/SettingsDialog.h"
#include "DialogDriver.h"
#include "Iconv.h"
#include "TestEnv.h"
#include "WindowDriver.h"
#include "shell/IniUnit.h"
#include "shell/MainUnit.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace kivora;
using namespace kivora::testing;

namespace {

// Each test gets its own TestEnv with a two-name staff list and a one-entry kinds list already on
// disk. The bytes of both files are kept so a refused apply can be shown to have rewritten
// nothing, not even the same text.
class SettingsDialog : public ::testing::Test {
protected:
    // Flag indices 6 and 7 feed boxes CheckB_7 and CheckB_8. One is set to "1" and the other to
    // "-1", and the opening test expects both boxes ticked while the flags left alone stay
    // unticked.
    SettingsDialog() {
        // The dialog shows the lists the store holds.
        env.writeLines(QStringLiteral("Man.Tbl"), {QStringLiteral("山田"), QStringLiteral("佐藤")});
        env.writeLines(QStringLiteral("Syubetsu.Tbl"), {QStringLiteral("点検")});
        // Read back after writing, so later byte comparisons catch any rewrite of the file,
        // whatever encoding or line ends it would use.
        staffBefore = env.readFile(QStringLiteral("Man.Tbl"));
        kindsBefore = env.readFile(QStringLiteral("Syubetsu.Tbl"));
        env.state.settings.RegionFlags[6] = QStringLiteral("1");
        env.state.settings.RegionFlags[7] = QStringLiteral("-1");
    }
    // findChild matches both type and object name and yields null when either differs.
    template <typename T> T* child(QWidget& form, const QString& name) {
        return form.findChild<T*>(name);
    }
    // Applies through a real click on SpeedB_Upd, so each test runs the dialog's own button
    // handler.
    void upd(QWidget& form) {
        QTest::mouseClick(child<QPushButton>(form, QStringLiteral("SpeedB_Upd")), Qt::LeftButton);
    }
    TestEnv env;
    QByteArray staffBefore, kindsBefore;
};

TEST_F(SettingsDialog, OpensWithTheStoredStateOfEveryRegion) {
    TIniForm form(env.context);
    // Boxes are numbered from 1 and flags from 0: box i shows RegionFlags[i-1], so only boxes 7
    // and 8 are ticked here.
    for (int i = 1; i <= 8; ++i)
        EXPECT_EQ(child<QCheckBox>(form, QStringLiteral("CheckB_%1").arg(i))->isChecked(), i >= 7)
            << i;
    // 作業 is the word TestEnv holds before any apply; the refusal tests check it is still there
    // afterwards.
    EXPECT_EQ(child<QLineEdit>(form, QStringLiteral("Edt_Sekou"))->text(), u"作業");
    EXPECT_EQ(child<QPlainTextEdit>(form, QStringLiteral("Memo_Man"))->toPlainText(),
              QStringLiteral("山田\n佐藤"));
}

TEST_F(SettingsDialog, RefusalsKeepTheDialogAndTheSettings) {
    struct Case {
        QString seko, zairyo;
        bool clearRegions;
        QString message;
    };
    // Each case breaks one check in turn. First, a seko word of only a comma and a quote is
    // refused like a blank one. Then the zairyo word is blank, and finally no region is ticked at
    // all.
    const Case cases[] = {
        {QStringLiteral(",'"), QStringLiteral("部品"), false,
         QStringLiteral("施工名称を設定して下さい。")},
        {QStringLiteral("施工"), QString(), false, QStringLiteral("材料名称を設定して下さい。")},
        {QStringLiteral("施工"), QStringLiteral("材料"), true,
         QStringLiteral("地域を選択して下さい。")},
    };
    // Each case gets a new dialog but shares one env, so every case checks the same stored values:
    // no earlier refusal may have changed them either.
    for (const Case& c : cases) {
        TIniForm form(env.context);
        // Shown so that isVisible tells whether the refusal kept the dialog open.
        form.show();
        child<QLineEdit>(form, QStringLiteral("Edt_Sekou"))->setText(c.seko);
        child<QLineEdit>(form, QStringLiteral("Edt_Zairyo"))->setText(c.zairyo);
        if (c.clearRegions)
            for (int i = 1; i <= 8; ++i)
                child<QCheckBox>(form, QStringLiteral("CheckB_%1").arg(i))->setChecked(false);
        upd(form);
        EXPECT_EQ(env.dialogs.lastText(), c.message);
        EXPECT_TRUE(form.isVisible());
        // Flag 7 is "-1" from the fixture and is one of the boxes the third case unticks, so its
        // value shows that a refused apply stores no region.
        EXPECT_EQ(env.state.settings.SekoWord, u"作業");
        EXPECT_EQ(env.state.settings.RegionFlags[7], u"-1");
        // A refusal writes no list file.
        EXPECT_EQ(env.readFile(QStringLiteral("Man.Tbl")), staffBefore);
    }
}

TEST_F(SettingsDialog, ApplyCleansWordsAndListLinesAndWritesTheLists) {
    TIniForm form(env.context);
    form.show();
    // A trailing comma is dropped from the word: "工," is stored as "工".
    child<QLineEdit>(form, QStringLiteral("Edt_Sekou"))->setText(QStringLiteral("工,"));
    // Ticking box 1 stores flag 0 as "-1". Flag 6, "1" from the fixture and still ticked, also
    // comes back as "-1", and unticked flags become "0".
    child<QCheckBox>(form, QStringLiteral("CheckB_1"))->setChecked(true);
    // The comma after 山田 and the quotes around 佐藤 are removed. The blank middle line is kept and
    // the final line break adds no empty line, which gives three lines.
    child<QPlainTextEdit>(form, QStringLiteral("Memo_Man"))
        ->setPlainText(QStringLiteral("山田, 一郎\n\n\"佐藤\"\n"));
    // An emptied list still writes its file, as zero bytes.
    child<QPlainTextEdit>(form, QStringLiteral("Memo_Syu"))->setPlainText(QString());
    upd(form);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(env.state.settings.SekoWord, u"工");
    EXPECT_EQ(env.state.settings.RegionFlags[0], u"-1");
    EXPECT_EQ(env.state.settings.RegionFlags[6], u"-1");
    EXPECT_EQ(env.state.settings.RegionFlags[1], u"0");
    // Written as code page 932 with CR LF after every line, the blank line included.
    EXPECT_EQ(env.readFile(QStringLiteral("Man.Tbl")),
              iconvCp932(QStringLiteral("山田 一郎\r\n\r\n佐藤\r\n")));
    EXPECT_TRUE(env.exists(QStringLiteral("Syubetsu.Tbl")));
    EXPECT_TRUE(env.readFile(QStringLiteral("Syubetsu.Tbl")).isEmpty());
    // The store's list is updated as well, the blank line as an empty entry.
    EXPECT_EQ(env.store.staff(),
              (QStringList{QStringLiteral("山田 一郎"), QString(), QStringLiteral("佐藤")}));
}

// A spreadsheet column pasted as the staff list: tabs and NULs are taken out of each name,
// and a word pasted with its line break is stored without it.
TEST_F(SettingsDialog, PastedTabsNulsAndLineBreaksAreTakenOutOfNamesAndWords) {
    TIniForm form(env.context);
    form.show();
    WindowDriver ui(form);
    const QString nul(QChar(0));
    // A NUL sits inside 山田, and tabs end one line and separate the given name, with CR LF breaks.
    // After apply the tabs and NUL are gone and two names remain.
    ui.paste(QStringLiteral("Memo_Man"),
             QStringLiteral("新人\t\r\n山") + nul + QStringLiteral("田\t一郎\r\n"));
    ui.paste(QStringLiteral("Memo_Syu"), QStringLiteral("点検\t\n修理"));
    ui.paste(QStringLiteral("Edt_Sekou"), QStringLiteral("工\n"));
    ui.paste(QStringLiteral("Edt_Zairyo"), QStringLiteral("\t材"));
    // These asserts prove the tabs, NUL and line break really reached the widgets. The
    // expectations below therefore test the apply step's cleaning, not the widgets' filtering.
    const QString pasted = child<QPlainTextEdit>(form, QStringLiteral("Memo_Man"))->toPlainText();
    ASSERT_TRUE(pasted.contains(u'\t') && pasted.contains(QChar(0))) << pasted.toStdString();
    ASSERT_EQ(ui.text(QStringLiteral("Edt_Sekou")), QStringLiteral("工\n"));
    upd(form);
    // If the apply is refused, the refusal text is printed with the failure.
    EXPECT_FALSE(form.isVisible()) << env.dialogs.lastText().toStdString();
    EXPECT_EQ(env.readFile(QStringLiteral("Man.Tbl")),
              iconvLines({QStringLiteral("新人"), QStringLiteral("山田一郎")}));
    EXPECT_EQ(env.readFile(QStringLiteral("Syubetsu.Tbl")),
              iconvLines({QStringLiteral("点検"), QStringLiteral("修理")}));
    EXPECT_EQ(env.state.settings.SekoWord, u"工");
    EXPECT_EQ(env.state.settings.ZairyoWord, u"材");
}

// "𠮷田" once turned Man.Tbl into UTF-8, and the history editor then refused the name the
// list offered: what code page 932 lacks is refused by name, with nothing written.
TEST_F(SettingsDialog, NamesTheCodePageLacksAreRefusedAndNothingIsWritten) {
    TIniForm form(env.context);
    form.show();
    // 𠮷 has no code page 932 form, while 山田 does.
    child<QPlainTextEdit>(form, QStringLiteral("Memo_Man"))
        ->setPlainText(QStringLiteral("山田\n𠮷田"));
    upd(form);
    EXPECT_TRUE(form.isVisible());
    // The refusal names the staff list and pairs the missing character with a replacement the code
    // page has.
    EXPECT_TRUE(env.dialogs.lastText().startsWith(QStringLiteral("担当者名簿に")));
    EXPECT_TRUE(env.dialogs.lastText().contains(QStringLiteral("「𠮷」→「吉」")));
    // Focus goes to the list that holds the refused name.
    EXPECT_EQ(form.focusWidget(), child<QWidget>(form, QStringLiteral("Memo_Man")));
    EXPECT_EQ(env.readFile(QStringLiteral("Man.Tbl")), staffBefore);
    EXPECT_EQ(env.readFile(QStringLiteral("Syubetsu.Tbl")), kindsBefore);
    // Not even the settings file is created: a refused list stops the whole apply.
    EXPECT_FALSE(QFile::exists(env.state.SizeIniPath));
    EXPECT_EQ(env.store.staff(), (QStringList{QStringLiteral("山田"), QStringLiteral("佐藤")}));
}

// The words are at most 2 characters when typed here, but one stored longer (by hand or by
// an older version) is shown whole and not saved cut.
TEST_F(SettingsDialog, AStoredWordLongerThanTwoCharactersStaysWhole) {
    // Six characters, well over the two that typing allows.
    env.state.settings.SekoWord = QStringLiteral("メンテナンス");
    TIniForm form(env.context);
    form.show();
    auto* seko = child<QLineEdit>(form, QStringLiteral("Edt_Sekou"));
    auto* zairyo = child<QLineEdit>(form, QStringLiteral("Edt_Zairyo"));
    // The stored word is shown in full: the length limit cuts only what is typed.
    EXPECT_EQ(seko->text(), u"メンテナンス");
    zairyo->clear();
    // Of the four typed characters the edit keeps the first two.
    typeText(zairyo, QStringLiteral("資材部品"));
    EXPECT_EQ(zairyo->text(), u"資材");
    upd(form);
    EXPECT_FALSE(form.isVisible());
    // Applying with the long word untouched stores it whole, not cut to two characters.
    EXPECT_EQ(env.state.settings.SekoWord, u"メンテナンス");
    EXPECT_EQ(env.state.settings.ZairyoWord, u"資材");
}

TEST(SettingsDialogCore, FailedListWriteKeepsTheSettings) {
    TestEnv env;
    // A folder at ManPath makes writing Man.Tbl fail.
    QDir().mkpath(env.state.ManPath); // a folder where Man.Tbl belongs
    // The apply step is driven with plain input, without the dialog. regions[2] is ticked, so flag
    // 2 staying "0" below shows no region was stored.
    SettingsDialogInput input;
    input.sekoWord = QStringLiteral("施工");
    input.zairyoWord = QStringLiteral("材料");
    input.regions[2] = true;
    input.staffText = QStringLiteral("山田");
    const SettingsDialogResult result = applySettingsDialog(env.state, env.store, input);
    // Asserted first, so the checks below run only for a write that did fail.
    ASSERT_TRUE(result.failure);
    EXPECT_FALSE(result.applied());
    // The words keep the values they had before the apply.
    EXPECT_EQ(env.state.settings.SekoWord, u"作業");
    EXPECT_EQ(env.state.settings.RegionFlags[2], u"0");
}

TEST(SettingsDialogMain, CaptionsAndKeysFollowTheDialogHoweverItCloses) {
    TestEnv env;
    MainState state;
    const QString appFolder = env.appFolder() + QStringLiteral("app/");
    QDir().mkpath(appFolder);
    // The main window keeps its own MainState, separate from env.state; its settings are written
    // to Size.ini in the app folder.
    TMainForm form(state, Services{env.dialogs, env.clock, env.launcher});
    // FormCreate must succeed before the menu action can be triggered; it takes the app folder and
    // a config folder.
    ASSERT_TRUE(form.FormCreate({appFolder, env.appFolder() + QStringLiteral("config/")}));
    // The callback fills the dialog once it is shown. The expectations after trigger() rely on the
    // apply having completed by the time trigger() returns.
    whenShown<TIniForm>([](TIniForm* dialog) {
        dialog->findChild<QLineEdit*>(QStringLiteral("Edt_Sekou"))->setText(QStringLiteral("工事"));
        dialog->findChild<QLineEdit*>(QStringLiteral("Edt_Zairyo"))
            ->setText(QStringLiteral("資材"));
        dialog->findChild<QCheckBox*>(QStringLiteral("CheckB_3"))->setChecked(true);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("SpeedB_Upd")),
                          Qt::LeftButton);
    });
    // N10 is the action that opens the settings dialog.
    form.findChild<QAction*>(QStringLiteral("N10"))->trigger();
    // Each button caption is the new word followed by テーブル.
    EXPECT_EQ(form.findChild<QPushButton*>(QStringLiteral("SpeedB_Sekou"))->text(),
              QStringLiteral("工事テーブル"));
    EXPECT_EQ(form.findChild<QPushButton*>(QStringLiteral("SpeedB_Zairyo"))->text(),
              QStringLiteral("資材テーブル"));
    // Size.ini is code page 932 with CR LF ends. [NAME] holds the two words, and [CHIKU] has one
    // key per region in box order. CheckB_3 is KANTOU, written "-1", and the rest are "0".
    EXPECT_EQ(env.readFile(appFolder + QStringLiteral("Size.ini")),
              iconvCp932(QStringLiteral("[NAME]\r\nSEKOU=工事\r\nZAIRYO=資材\r\n\r\n[CHIKU]\r\n"
                                        "HOKAIDOU=0\r\nTOHOKU=0\r\nKANTOU=-1\r\nCHUBU=0\r\n"
                                        "KANSAI=0\r\nCHUGOKU=0\r\nSHIKOKU=0\r\nKYUSYU=0\r\n")));

    // Closed with its close box: the unchanged values are written again.
    QFile::remove(appFolder + QStringLiteral("Size.ini"));
    // This callback closes without applying. Size.ini was removed just above, so finding it
    // afterwards proves this close wrote it, with the words the earlier apply stored.
    whenShown<TIniForm>([](TIniForm* dialog) { dialog->close(); });
    form.findChild<QAction*>(QStringLiteral("N10"))->trigger();
    EXPECT_TRUE(env.readFile(appFolder + QStringLiteral("Size.ini"))
                    .startsWith(iconvCp932(QStringLiteral("[NAME]\r\nSEKOU=工事\r\n"))));
}

} // namespace
