// Applying the settings dialog without a window: what it refuses and what it writes.
#include "Iconv.h"
#include "TestEnv.h"
#include "store/app/SettingsDialog.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace kivora;
using namespace kivora::testing;
using namespace Qt::StringLiterals;

namespace {

// Builds an input that applies cleanly, and each test spoils one part of it. Index 2 of `regions`
// is the third region key in Size.ini (KANTOU, which the applied test expects as -1). Staff and
// kinds are given one name per line.
SettingsDialogInput validInput() {
    SettingsDialogInput input;
    input.sekoWord = u"施工"_s;
    input.zairyoWord = u"材料"_s;
    input.regions[2] = true;
    input.staffText = u"山田\n佐藤"_s;
    input.kindText = u"点検\n修理"_s;
    return input;
}

// The files the apply writes, as they stand.
struct Written {
    // Raw bytes of Man.Tbl, Syubetsu.Tbl and Size.ini, so an apply that must write nothing is
    // checked byte for byte rather than by what the store holds.
    QByteArray man, kinds, sizeIni;
    bool operator==(const Written&) const = default;
};

// Takes the paths from the given environment's state, so AppliesAllOrNothing can snapshot its own
// per-case `TestEnv` instead of the fixture's.
Written writtenFiles(const TestEnv& env) {
    return {env.readFile(env.state.ManPath), env.readFile(env.state.SyubetsuPath),
            env.readFile(env.state.SizeIniPath)};
}

// The words and regions as they were, and the staff the store holds as `staffBefore`.
void expectSettingsUnchanged(TestEnv& env, const QStringList& staffBefore) {
    // 作業 and "0" are the values a missing Size.ini gives, so these checks show that a refused or
    // failed apply changed neither the words nor the region flags in memory.
    EXPECT_EQ(env.state.settings.SekoWord, u"作業");
    EXPECT_EQ(env.state.settings.RegionFlags[2], u"0");
    EXPECT_EQ(env.store.staff(), staffBefore);
}

class SettingsDialogApply : public ::testing::Test {
protected:
    // Each test starts with one staff name, 前任, in Man.Tbl. A refused apply can then be seen to
    // keep the old list, and a successful one to back it up.
    SettingsDialogApply() { env.writeFile(env.state.ManPath, iconvLines({u"前任"_s})); }
    TestEnv env;
};

// Each text field in turn gets a character the code page lacks. The apply must refuse with reason
// Unstorable, name that field as the refused control, and suggest a replacement character in the
// message. It must also leave files, words and staff untouched.
TEST_F(SettingsDialogApply, TextsTheCodePageLacksAreRefusedByControlAndCharacter) {
    struct Case {
        void (*spoil)(SettingsDialogInput&);
        SettingsControl refusedAt;
        QString control;
    };
    // The expected label is what the refusal message must start with, and it doubles as the trace
    // name of the case.
    const Case cases[] = {
        {[](SettingsDialogInput& in) { in.sekoWord = u"𠮷"_s; },
         SettingsControl::SekoWord, u"施工名称"_s},
        {[](SettingsDialogInput& in) { in.zairyoWord = u"𠮷"_s; },
         SettingsControl::ZairyoWord, u"材料名称"_s},
        {[](SettingsDialogInput& in) { in.staffText = u"山田\n𠮷田"_s; },
         SettingsControl::Staff, u"担当者名簿"_s},
        {[](SettingsDialogInput& in) { in.kindText = u"点検\n𠮷"_s; },
         SettingsControl::Kinds, u"対応種別一覧"_s},
    };
    // Taken once before the loop. Because no case may write, every case compares against the same
    // bytes, and a case that did write would also fail the cases after it.
    const Written before = writtenFiles(env);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control.toStdString());
        // A fresh valid input each time keeps exactly one field bad, so `refusedControl` shows the
        // refusal points at that field and not at an earlier one.
        SettingsDialogInput input = validInput();
        c.spoil(input);
        const SettingsDialogResult result = applySettingsDialog(env.state, env.store, input);
        EXPECT_EQ(reasonOf(result.refusal), RefusalReason::Unstorable);
        EXPECT_EQ(result.refusedControl, c.refusedAt);
        EXPECT_FALSE(result.applied());
        const QString message = refusalMessage(result.refusal);
        EXPECT_TRUE(message.startsWith(c.control)) << message.toStdString();
        EXPECT_TRUE(message.contains(u"「𠮷」→「吉」"_s)) << message.toStdString();
        EXPECT_EQ(writtenFiles(env), before);
        expectSettingsUnchanged(env, QStringList{u"前任"_s});
    }
}

// Control characters are dropped and every kind of line break splits entries. Blank lines stay as
// empty entries, and commas inside a name are removed.
TEST_F(SettingsDialogApply, LineBreaksTabsAndNulsNeverReachTheTables) {
    SettingsDialogInput input = validInput();
    input.sekoWord = u"工\r\n"_s;
    input.zairyoWord = u"\t材"_s;
    // The length of 13 is given so the embedded NUL does not end the string. Traced: the tab goes
    // from 新人, the NUL from 山田, CR LF is one break, the empty line stays, and the comma leaves 佐藤.
    input.staffText = QString::fromUtf16(u"新人\t\n山\0田\r\n\n佐,藤", 13);
    input.kindText = u"点\u2028検\r修理"_s;
    const SettingsDialogResult result = applySettingsDialog(env.state, env.store, input);
    // On failure the message is streamed, so a broken precondition shows why the apply failed.
    ASSERT_TRUE(result.applied()) << settingsFailureMessage(result).toStdString();
    EXPECT_EQ(result.sekoWord, u"工");
    EXPECT_EQ(result.zairyoWord, u"材");
    // The third, empty entry comes from the blank line, which is kept rather than collapsed.
    EXPECT_EQ(env.readFile(env.state.ManPath), iconvLines({u"新人"_s, u"山田"_s, {}, u"佐藤"_s}));
    EXPECT_EQ(env.readFile(env.state.SyubetsuPath), iconvLines({u"点検"_s, u"修理"_s}));
    EXPECT_EQ(env.store.staff(), (QStringList{u"新人"_s, u"山田"_s, {}, u"佐藤"_s}));
    EXPECT_EQ(env.state.settings.SekoWord, u"工");
}

// Each case turns one target file into a folder so its write fails. The apply must then report the
// failure, restore every file it already wrote, and leave the state and store as they were.
TEST_F(SettingsDialogApply, AppliesAllOrNothing) {
    struct Case {
        const char* blocked; // the file whose write fails: a folder stands in its place
        QString (*path)(const MainState&);
    };
    const Case cases[] = {
        {"Man.Tbl", [](const MainState& s) { return s.ManPath; }},
        {"Syubetsu.Tbl", [](const MainState& s) { return s.SyubetsuPath; }},
        {"Size.ini", [](const MainState& s) { return s.SizeIniPath; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blocked);
        TestEnv local;
        local.writeFile(local.state.ManPath, iconvLines({u"前任"_s}));
        // The file is removed first because `mkpath` only makes a folder where nothing stands.
        QFile::remove(c.path(local.state));
        QDir().mkpath(c.path(local.state));
        const Written before = writtenFiles(local);
        const QStringList staffBefore = local.store.staff();
        // The store starts without staff only when the folder replaced Man.Tbl itself. Every other
        // case still holds 前任.
        EXPECT_EQ(staffBefore.isEmpty(), c.path(local.state) == local.state.ManPath);

        const SettingsDialogResult result =
            applySettingsDialog(local.state, local.store, validInput());
        ASSERT_TRUE(result.failure);
        EXPECT_FALSE(result.applied());
        // An empty `notRestored` means every write done before the failure was rolled back.
        EXPECT_TRUE(result.notRestored.isEmpty());
        EXPECT_TRUE(settingsFailureMessage(result).contains(u"設定は変更していません。"_s));
        EXPECT_EQ(writtenFiles(local), before);
        // Syubetsu.Tbl did not exist before and is not left behind.
        EXPECT_EQ(QFile::exists(local.state.SyubetsuPath),
                  c.path(local.state) == local.state.SyubetsuPath);
        // Compared with `staffBefore` rather than a fixed list, because the Man.Tbl case starts
        // with no staff.
        expectSettingsUnchanged(local, staffBefore);
    }
}

TEST_F(SettingsDialogApply, AListFileThatCannotBeReadIsNeverReplacedByTheEmptyListShown) {
    // UTF-16 without a mark: the dialog showed no staff, so its text would replace names the
    // user never saw.
    const QByteArray unreadable("m\0e\0m\0o\0", 8);
    // Written over the fixture's readable Man.Tbl, so the store now reads a list it cannot decode.
    env.writeFile(env.state.ManPath, unreadable);
    // Precondition: the store marks the staff list unreadable, which is the case where the dialog
    // would have shown an empty list.
    ASSERT_TRUE(env.store.namesUnreadable(DataStore::NameList::Staff).has_value());
    const Written before = writtenFiles(env);
    const SettingsDialogResult result = applySettingsDialog(env.state, env.store, validInput());
    ASSERT_TRUE(result.failure);
    // The failure names Man.Tbl, the list the apply refused to replace, and nothing else is
    // written.
    EXPECT_EQ(result.failure->path, env.state.ManPath);
    EXPECT_TRUE(settingsFailureMessage(result).contains(u"設定は変更していません。"_s));
    EXPECT_EQ(writtenFiles(env), before);
    EXPECT_EQ(env.state.settings.SekoWord, u"作業");
}

TEST_F(SettingsDialogApply, AppliedSettingsAreInTheFilesAndTheState) {
    SettingsDialogInput input = validInput();
    // Only the SekoWord changes from the valid input. The rest is checked as the plain successful
    // path.
    input.sekoWord = u"メンテナンス"_s; // a longer stored word goes back whole
    const SettingsDialogResult result = applySettingsDialog(env.state, env.store, input);
    ASSERT_TRUE(result.applied()) << settingsFailureMessage(result).toStdString();
    // Man.Tbl holds only the new names. The old 前任 is not merged in.
    EXPECT_EQ(env.readFile(env.state.ManPath), iconvLines({u"山田"_s, u"佐藤"_s}));
    EXPECT_EQ(env.readFile(env.state.SyubetsuPath), iconvLines({u"点検"_s, u"修理"_s}));
    // Size.ini is written in CP932 with CR LF: [NAME] with both words, a blank line, then [CHIKU]
    // with all eight region keys. Only the checked third box gets -1, and the rest get 0.
    EXPECT_EQ(env.readFile(env.state.SizeIniPath),
              iconvCp932(u"[NAME]\r\nSEKOU=メンテナンス\r\nZAIRYO=材料\r\n\r\n[CHIKU]\r\n"
                         "HOKAIDOU=0\r\nTOHOKU=0\r\nKANTOU=-1\r\nCHUBU=0\r\n"
                         "KANSAI=0\r\nCHUGOKU=0\r\nSHIKOKU=0\r\nKYUSYU=0\r\n"_s));
    // Before Man.Tbl was replaced, its old contents were copied to the backup folder.
    EXPECT_EQ(env.readFile(env.state.BkupSystemFolder + u"Man.Tbl"_s), iconvLines({u"前任"_s}));
    EXPECT_EQ(env.state.settings.SekoWord, u"メンテナンス");
    EXPECT_EQ(env.state.settings.RegionFlags[2], u"-1");
    // The in-memory kinds follow the file, so callers see the new list without a reload.
    EXPECT_EQ(env.store.kinds(), (QStringList{u"点検"_s, u"修理"_s}));
}

} // namespace
