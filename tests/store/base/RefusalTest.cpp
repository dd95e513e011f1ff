// Every check of typed input answers with one refusal shape: each checker's refusals with
// their reasons and the exact messages the user reads.
#include "TestEnv.h"
#include "store/app/SettingsDialog.h"
#include "store/base/Refusal.h"
#include "store/care/Password.h"
#include "store/care/Restore.h"
#include "store/care/StaffChange.h"
#include "store/files/StorableText.h"
#include "store/records/Customers.h"
#include "store/records/History.h"
#include "store/records/Masters.h"

#include <gtest/gtest.h>

#include <functional>

using namespace kivora;
using namespace kivora::testing;
using namespace Qt::StringLiterals;

namespace {

// One row of the refusal table: a label for the failure trace, a closure that runs one checker on
// spoiled input, and the reason and user-facing text that checker must answer with.
struct Case {
    const char* what;
    // Built by the factory lambdas in each test, so one table can mix checkers with different
    // parameter lists.
    std::function<std::optional<Refusal>()> check;
    RefusalReason reason;
    QString message;
};

// Runs every case under its own trace label, so a failing row names itself instead of a table
// position.
void expectRefusals(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<Refusal> refusal = c.check();
        // ASSERT ends only this iteration when no refusal comes back, so the two EXPECTs below
        // never dereference an empty optional.
        ASSERT_TRUE(refusal.has_value());
        EXPECT_EQ(refusal->reason, c.reason);
        // Compares the text through refusalMessage, the same path the user's message takes, rather
        // than a text field on the refusal.
        EXPECT_EQ(refusalMessage(refusal), c.message);
    }
}

// Baseline settings that each case spoils in one field, so the expected reason can only come from
// that field: a work word, a parts word, one region ticked, a staff name and a kind.
SettingsDialogInput settingsInput() {
    SettingsDialogInput input;
    input.sekoWord = u"施工"_s;
    input.zairyoWord = u"材料"_s;
    input.regions[0] = true;
    input.staffText = u"山田"_s;
    input.kindText = u"点検"_s;
    return input;
}

// Builds a work master row from just its number and name; every other field keeps its default.
SekoRow work(const QString& number, const QString& name) {
    SekoRow row;
    row.SNo = number;
    row.SName = name;
    return row;
}

// Baseline entry: the work number S01 matches the index built in the second test, and the next
// date of 2024-06-01 falls after the entry date of 2024-05-01.
EntryInput validEntry() {
    EntryInput input;
    input.logDate = QDate(2024, 5, 1);
    input.syubetsu = u"点検"_s;
    input.sNo = u"S01"_s;
    input.man = u"佐藤"_s;
    input.nextDate = QDate(2024, 6, 1);
    return input;
}

} // namespace

TEST(Refusals, SettingsPasswordRestoreAndStaffChange) {
    TestEnv env;
    // Takes a captureless lambda as a plain function pointer and returns a closure that builds
    // fresh baseline input, spoils it and returns only the refusal part of applySettingsDialog's
    // result.
    const auto settings = [&env](void (*spoil)(SettingsDialogInput&)) {
        return [&env, spoil] {
            SettingsDialogInput input = settingsInput();
            spoil(input);
            return applySettingsDialog(env.state, env.store, input).refusal;
        };
    };
    // Settings with a password set to abc123, against which the password requests below are
    // judged.
    SizeSettings locked;
    locked.PassSw = u"1"_s;
    locked.PassKey = hashPassword(u"abc123"_s);
    const auto password = [&env, locked](PasswordRequest request) {
        // Each run copies the locked settings into current, so a request that changes them cannot
        // leak into the next case.
        return [&env, locked, request] {
            SizeSettings current = locked;
            return applyPasswordRequest(current, env.state.SizeIniPath, env.appFolder(), request)
                .refusal;
        };
    };
    // A backup folder that holds Sekou.Tbl but no User.Tbl, so a restore from it is refused for
    // the missing customer table.
    const QString backup = env.appFolder() + u"Backup"_s;
    env.writeFile(backup + u"/Sekou.Tbl"_s, "x");
    const auto restore = [&env](QString folder) {
        return [&env, folder] { return checkRestoreSource(folder, env.dataFolder()); };
    };
    const auto staff = [](QString from, QString to) {
        // The new name passes through cleanStaffName first; the cases show what cleaning does:
        // "佐,藤" counts as the same name as 佐藤, and "\r\n" counts as no name at all.
        return [from, to] { return checkStaffNames(from, cleanStaffName(to)); };
    };

    // The settings rows include ",'" as the work word, which the dialog must treat as empty, and
    // 𠮷, which Shift_JIS cannot hold, so the message proposes 吉. In the password rows, abc12 has
    // five characters, short of the six to eight the message asks for. The "no new staff" row
    // expects a refusal whose message is empty.
    expectRefusals({
        {"no work word", settings([](SettingsDialogInput& in) { in.sekoWord = u",'"_s; }),
         RefusalReason::NoSekoWord, u"施工名称を設定して下さい。"_s},
        {"no parts word", settings([](SettingsDialogInput& in) { in.zairyoWord.clear(); }),
         RefusalReason::NoZairyoWord, u"材料名称を設定して下さい。"_s},
        {"no region", settings([](SettingsDialogInput& in) { in.regions.fill(false); }),
         RefusalReason::NoRegion, u"地域を選択して下さい。"_s},
        {"unstorable sender", settings([](SettingsDialogInput& in) { in.senderName = u"𠮷"_s; }),
         RefusalReason::Unstorable,
         u"はがき差出人に保存できない文字が含まれています。\r\n"
         "表の文字は Shift_JIS で保存されます。次の文字を別の文字に置き換えてください。\r\n"
         "(「𠮷」→「吉」)"_s},
        {"password rule", password({true, false, u"abc123"_s, u"abc12"_s}),
         RefusalReason::PasswordRule,
         u"パスワードは、半角英数字・記号で6桁から8桁以内で設定して下さい"_s},
        {"change and remove", password({true, true, u"abc123"_s, u"xyz789"_s}),
         RefusalReason::PasswordChooseOne,
         u"パスワードの変更か削除、どちらか一方を選択して下さい"_s},
        {"wrong password", password({false, true, u"wrong1"_s, {}}),
         RefusalReason::PasswordWrongCurrent, u"現在のパスワードが違います。"_s},
        {"same password", password({true, false, u"abc123"_s, u"abc123"_s}),
         RefusalReason::PasswordSameAsCurrent, u"新しいパスワードが現在のパスワードと同一です"_s},
        {"no restore folder", restore({}), RefusalReason::RestoreNoFolder,
         u"リストアーするフォルダを指定して下さい。"_s},
        {"restore from the data folder", restore(env.dataFolder()),
         RefusalReason::RestoreDataFolder, u"指定したフォルダからリストアはできません。"_s},
        {"restore without User.Tbl", restore(backup), RefusalReason::RestoreNoCustomerTable,
         u"指定されたフォルダにUser.Tblが見つかりません。\r\n"
         "このフォルダからリストアーはできません。"_s},
        {"no current staff", staff({}, u"伊藤"_s), RefusalReason::StaffNoCurrentName,
         u"現在の担当者を指定して下さい"_s},
        {"no new staff", staff(u"佐藤"_s, u"\r\n"_s), RefusalReason::StaffNoNewName, QString()},
        {"same staff", staff(u"佐藤"_s, u"佐,藤"_s), RefusalReason::StaffSameNames,
         u"同じ担当者が指定されています?"_s},
        {"unstorable staff", staff(u"佐藤"_s, u"𠮷田"_s), RefusalReason::Unstorable,
         u"保存できない文字が含まれています。\r\n"
         "表の文字は Shift_JIS で保存されます。次の文字を別の文字に置き換えてください。\r\n"
         "(「𠮷」→「吉」)"_s},
    });
}

TEST(Refusals, CustomerCodesHistoryEntriesAndMasters) {
    // Checks a code as typed for a new customer; existing below checks a code already stored in
    // the table.
    const auto code = [](QString typed) {
        return [typed] { return newCustomerCodeProblem(typed); };
    };
    const auto existing = [](QString stored) {
        return [stored] { return customerCodeProblem(stored); };
    };
    // Only work S01 and part Z01 are known; S99 and Z99 in the cases below are unknown to the
    // checker.
    MasterIndexes masters;
    masters.works.insert(u"S01"_s, 0);
    masters.parts.insert(u"Z01"_s, 0);
    const auto entry = [masters](void (*spoil)(EntryInput&)) {
        return [masters, spoil] {
            EntryInput input = validEntry();
            spoil(input);
            // The next-date check runs before the entry check, and its refusal wins when both
            // would refuse.
            if (auto refusal = nextDateProblem(input))
                return refusal;
            // The words 工事 and 資材 passed here are the ones that appear inside the expected
            // messages, such as 工事番号を入力して下さい。
            return entryProblem(input, masters, u"工事"_s, u"資材"_s);
        };
    };
    const QVector<SekoRow> works{work(u"S01"_s, u"点検"_s)};
    // The changing argument is -1 for a newly added row and 0 for a change to the first row, S01,
    // as the case labels below show.
    const auto master = [works](SekoRow typed, int changing) {
        return [works, typed, changing] {
            return applyMasterEntry(works, typed, changing, u"作業"_s).refusal;
        };
    };

    // The too-long case uses 80 copies of 山. In the taken-number case, the existing row's name 点検
    // is placed into the message after the line break.
    expectRefusals({
        {"empty stored code", existing({}), RefusalReason::CodeEmpty,
         u"顧客コードが空のため、対応記録を開けません。"_s},
        {"stored code with a folder", existing(u"../x"_s), RefusalReason::CodeNotFileNamePart,
         u"顧客コード「../x」には、ファイル名に使えない文字（/ \\ ..）が含まれているため、"
         "対応記録を開けません。\r\n顧客コードを確認して下さい。"_s},
        {"control character", code(u"A\t1"_s), RefusalReason::CodeControlCharacter,
         u"顧客コードに制御文字は使えません。"_s},
        {"colon", code(u"A:1"_s), RefusalReason::CodeForbiddenCharacter,
         u"顧客コードに「:」は使えません。\r\n顧客コードはファイル名の一部になるため、\r\n"
         "/ \\ : * ? \" < > | は使えません。"_s},
        {"two dots", code(u"A..1"_s), RefusalReason::CodeDoubleDot,
         u"顧客コードに「..」は使えません。"_s},
        {"blank at the end", code(u"A1 "_s), RefusalReason::CodeEdgeBlank,
         u"顧客コードの先頭と末尾に空白は使えません。"_s},
        {"too long", code(QString(80, u'山')), RefusalReason::CodeTooLong,
         u"顧客コードが長すぎます。"_s},
        {"next date on the entry date",
         entry([](EntryInput& e) {
             // A ticked next date equal to the entry date is refused, since it has to fall after
             // that date.
             e.nextTicked = true;
             e.nextDate = e.logDate;
         }),
         RefusalReason::NextDateNotAfterEntry, u"次回予定日を確認して下さい。"_s},
        {"no work number", entry([](EntryInput& e) { e.sNo.clear(); }),
         RefusalReason::NoWorkNumber, u"工事番号を入力して下さい。"_s},
        {"no staff", entry([](EntryInput& e) { e.man.clear(); }), RefusalReason::NoStaffName,
         u"担当者名を入力して下さい。"_s},
        {"no kind", entry([](EntryInput& e) { e.syubetsu.clear(); }), RefusalReason::NoKind,
         u"種別を入力して下さい。"_s},
        {"unknown work", entry([](EntryInput& e) { e.sNo = u"S99"_s; }),
         RefusalReason::UnknownWorkNumber, u"工事番号を正しく入力して下さい。"_s},
        {"unknown part", entry([](EntryInput& e) { e.parts[4].ZNo = u"Z99"_s; }),
         RefusalReason::UnknownPartNumber, u"資材番号を正しく入力して下さい。"_s},
        {"master added without a name", master(work(u"S02"_s, {}), -1),
         RefusalReason::MasterNumberAndNameRequired, u"作業番号と作業名は必須項目です。"_s},
        {"master changed without a name", master(work(u"S01"_s, {}), 0),
         RefusalReason::MasterNameRequired, u"作業名は必須項目です。"_s},
        {"master number taken", master(work(u"S01"_s, u"別"_s), -1),
         RefusalReason::MasterNumberTaken, u"指定の作業番号は既に\r\n点検で登録されています。"_s},
    });
}

// The third member of the refusal carries the name of the customer holding the code; the message
// appends さん to it.
TEST(Refusals, CustomerHeaderMessagesNameTheHolderOfATakenCode) {
    EXPECT_EQ(refusalMessage(Refusal{RefusalReason::CodeTaken, {}, u"山田太郎"_s}),
              u"指定の顧客コード号は既に\r\n山田太郎さん用で登録されています。"_s);
    EXPECT_EQ(refusalMessage(Refusal{RefusalReason::ZipNotEightCharacters}),
              u"郵便番号は、8桁で入力して下さい。"_s);
    // No refusal at all yields an empty message, not a placeholder text.
    EXPECT_EQ(refusalMessage(std::optional<Refusal>()), QString());
}

TEST(Refusals, ImportedRowsAreCountedByCaptionAndListedWithWhatIsWrong) {
    EXPECT_EQ(refusalMessage(Refusal(RefusalReason::ImportBadZip)), u"郵便番号が正しくない"_s);
    // The second constructor argument is detail text that follows the caption and the full-width
    // colon unchanged.
    EXPECT_EQ(refusalMessage(Refusal(RefusalReason::ImportCodeInUse, u"「C002」は 山田 さん"_s)),
              u"顧客コードが登録済み：「C002」は 山田 さん"_s);
}
