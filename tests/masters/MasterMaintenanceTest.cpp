// The work and parts master windows, driven offscreen through their controls.
#include "TestEnv.h"
#include "WindowDriver.h"
#include "masters/Sub_MenSekoUnit.h"
#include "masters/Sub_MenZairyoUnit.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QRadioButton>
#include <memory>

using namespace kivora;
using namespace kivora::testing;
using namespace Qt::StringLiterals;
using State = MasterMaintenanceForm::EditState;

namespace {

// The exact confirmation the maintenance window shows before it drops an edited entry; several
// tests compare the last dialog text against it.
const QString kCancelQuestion =
    u"内容が変更されています。\r\nこのままキャンセルしても宜しいですか？"_s;

template <typename Form> class MasterWindowTest : public ::testing::Test {
protected:
    MasterWindowTest() {
        // Every mastersChanged signal is recorded in order, so a test can check that a save
        // announces exactly one master and that a refused or cancelled edit announces none.
        QObject::connect(&env.store, &DataStore::mastersChanged,
                         [this](DataStore::Master which) { announced.append(which); });
    }
    // The window is shown before it is returned; the tests expect any error box from loading the
    // table to exist by the time this returns.
    std::unique_ptr<Form> open() {
        auto form = std::make_unique<Form>(env.context);
        form->show();
        return form;
    }
    TestEnv env;
    // The masters the store announced as changed, in order.
    QVector<DataStore::Master> announced;
};

class SekoWindow : public MasterWindowTest<TSub_MenSekoForm> {
protected:
    // Raw bytes of the table, compared against sjis() of the expected text, so both encoding and
    // CRLF line ends are checked.
    QByteArray file() const { return env.readFile(u"Sekou.Tbl"_s); }
    void writeTable(const QStringList& lines) const { env.writeLines(u"Sekou.Tbl"_s, lines); }
    // Fills the entry fields of a new record and saves it.
    static void addRecord(const WindowDriver& ui, const QString& number, const QString& name,
                          const QString& cycle = {}) {
        // An empty cycle is left untyped, so the window's own default applies; a saved record
        // without a typed cycle is written with 0.
        ui.click(u"SpeedB_New"_s);
        ui.type(u"Edt_SNo"_s, number);
        ui.type(u"Edt_SName"_s, name);
        if (!cycle.isEmpty())
            ui.type(u"Edt_Cycle"_s, cycle);
        ui.click(u"SpeedB_Save"_s);
    }
};

using ZairyoWindow = MasterWindowTest<TSub_MenZairyoForm>;

} // namespace

// With no table file, the window opens straight into Adding with focus on the number. The saved
// line gets 0 for the untyped cycle and three empty cancel fields, ends with CRLF, and counts as
// one update.
TEST_F(SekoWindow, EmptyTableStartsAddingAndTheFirstSaveCreatesTheFile) {
    auto form = open();
    WindowDriver ui(*form);
    EXPECT_EQ(form->windowTitle(), u"作業テーブル　メンテナンス");
    EXPECT_EQ(form->size(), QSize(1102, 666));
    EXPECT_EQ(form->editState(), State::Adding);
    EXPECT_EQ(ui.text(u"Lbl_Mode"_s), u"追加");
    EXPECT_EQ(form->focusWidget(), ui.find(u"Edt_SNo"_s));

    ui.type(u"Edt_SNo"_s, u"K-1"_s);
    ui.type(u"Edt_SName"_s, u"エアコン点検"_s);
    ui.type(u"Edt_Mekar"_s, u"メーカーA"_s);
    ui.type(u"Edt_MekarNO"_s, u"MX-20"_s);
    ui.type(u"Edt_Teika"_s, u"12000"_s);
    ui.type(u"Edt_Hanbaika"_s, u"9800"_s);
    ui.type(u"Edt_Comment"_s, u"年1回"_s);
    ui.click(u"SpeedB_Save"_s);

    EXPECT_EQ(file(), sjis(u"K-1,エアコン点検,メーカーA,MX-20,0,12000,9800,年1回,,,\r\n"_s));
    EXPECT_EQ(form->editState(), State::Browse);
    EXPECT_EQ(announced, QVector<DataStore::Master>{DataStore::Master::Works});
    // The store holds the saved master for the pickers.
    ASSERT_EQ(env.store.works().size(), 1);
    EXPECT_EQ(env.store.works()[0].toLine(),
              u"K-1,エアコン点検,メーカーA,MX-20,0,12000,9800,年1回,,,"_s);
    EXPECT_EQ(env.state.DataUpdated, 1);
    EXPECT_TRUE(ui.text(u"Edt_SNo"_s).isEmpty());
    EXPECT_TRUE(ui.text(u"Lbl_Msg"_s).isEmpty());
    EXPECT_TRUE(env.dialogs.boxes.isEmpty());
}

// Records are kept in text order of the number, so "10" lands between "1" and "2". Before writing,
// the window copies the old file into the backup folder byte for byte, and the grid selects the
// new row.
TEST_F(SekoWindow, NumbersAreStoredInTextOrderAndTheOldFileIsKeptAsSafetyCopy) {
    writeTable({u"1,one,,,0,,,,,,"_s, u"2,two,,,0,,,,,,"_s});
    const QByteArray before = file();
    auto form = open();
    WindowDriver ui(*form);
    EXPECT_EQ(form->editState(), State::Browse);

    addRecord(ui, u"10"_s, u"ten"_s, u"365"_s);
    EXPECT_EQ(file(), QByteArray("1,one,,,0,,,,,,\r\n10,ten,,,365,,,,,,\r\n2,two,,,0,,,,,,\r\n"));
    EXPECT_EQ(ui.gridColumn(1), (QStringList{u"1"_s, u"10"_s, u"2"_s}));
    EXPECT_EQ(ui.grid()->currentIndex().row(), 1); // the saved record
    EXPECT_EQ(env.readFile(env.state.BkupSystemFolder + u"Sekou.Tbl"_s), before);
}

// The taken-number check is case-sensitive. "AB" is refused with a message naming the existing
// record's name, and the entry, state and file stay as they were. "ab" is then saved as a second
// record after "AB".
TEST_F(SekoWindow, TakenNumbersAreRefusedButNumbersDifferingInCaseAreTwoRecords) {
    writeTable({u"AB,取消済み,,,0,,,,取消,2024/01/10,廃番"_s});
    const QByteArray before = file();
    auto form = open();
    WindowDriver ui(*form);

    addRecord(ui, u"AB"_s, u"新しい"_s);
    EXPECT_EQ(env.dialogs.lastKind(), u"message");
    EXPECT_EQ(env.dialogs.lastText(), u"指定の作業番号は既に\r\n取消済みで登録されています。");
    EXPECT_EQ(form->editState(), State::Adding);
    EXPECT_EQ(ui.text(u"Edt_SName"_s), u"新しい");
    EXPECT_EQ(file(), before);
    EXPECT_TRUE(announced.isEmpty());

    ui.type(u"Edt_SNo"_s, u"ab"_s);
    ui.click(u"SpeedB_Save"_s);
    EXPECT_EQ(form->editState(), State::Browse);
    EXPECT_EQ(
        env.readLines(u"Sekou.Tbl"_s),
        (QStringList{u"AB,取消済み,,,0,,,,取消,2024/01/10,廃番"_s, u"ab,新しい,,,0,,,,,,"_s}));
}

// The user's word replaces the word in the title, the number label and the grid header.
TEST_F(SekoWindow, MissingNumberOrNameIsRefusedWithTheUsersWord) {
    env.state.settings.SekoWord = u"工事"_s;
    writeTable({u"1,one,,,0,,,,,,"_s});
    auto form = open();
    WindowDriver ui(*form);
    EXPECT_EQ(form->windowTitle(), u"工事テーブル　メンテナンス");
    EXPECT_EQ(ui.text(u"Lbl_SNO"_s), u"工事番号");
    EXPECT_EQ(ui.model()->header(2), u"工事名");

    addRecord(ui, u"2"_s, {});
    // While adding, the message names both required fields even though only the name is empty;
    // while changing (below), the number field is locked and only the name is named.
    EXPECT_EQ(env.dialogs.lastText(), u"工事番号と工事名は必須項目です。");
    EXPECT_EQ(form->editState(), State::Adding);
    // No answer is queued, so the question gets "no" and the window stays in Adding.
    ui.click(u"SpeedB_Cancel"_s); // asks: the number holds text
    EXPECT_EQ(env.dialogs.lastText(), kCancelQuestion);

    // The queued "yes" lets the second cancel leave Adding; the double-click then opens row 0 in
    // Changing.
    env.dialogs.answers.enqueue(true);
    ui.click(u"SpeedB_Cancel"_s);
    ui.doubleClickCell(0);
    ui.type(u"Edt_SName"_s, {});
    ui.click(u"SpeedB_Save"_s);
    EXPECT_EQ(env.dialogs.lastText(), u"工事名は必須項目です。");
    EXPECT_EQ(form->editState(), State::Changing);
    EXPECT_EQ(env.readLines(u"Sekou.Tbl"_s), QStringList{u"1,one,,,0,,,,,,"_s});
}

// Commas, quotes, apostrophes and backslashes are removed from typed text, while a full-width
// comma is kept.
TEST_F(SekoWindow, TypedCsvCharactersAreRemovedAndShownCleaned) {
    writeTable({u"1,one,,,0,,,,,,"_s});
    auto form = open();
    WindowDriver ui(*form);
    ui.click(u"SpeedB_New"_s);
    ui.type(u"Edt_SNo"_s, u"A,1"_s);
    ui.type(u"Edt_SName"_s, u"it's \"new\" a\\b"_s);
    ui.type(u"Edt_Comment"_s, u"全角，読点"_s);
    // A cell copied from a spreadsheet: line break, tab and NUL never reach the line.
    ui.paste(u"Edt_Mekar"_s, QString::fromUtf16(u"貼り付け\r\n二行目\t\0", 11));
    // The pasted text is 11 characters: 4, then CR LF, then 3, then tab and NUL. All 11 are still
    // in the field, so the removal happens at save, giving the 7 visible characters.
    ASSERT_EQ(ui.text(u"Edt_Mekar"_s).size(), 11);
    ui.click(u"SpeedB_Save"_s);
    EXPECT_EQ(env.readFile(u"Sekou.Tbl"_s),
              sjis(u"1,one,,,0,,,,,,\r\nA1,its new ab,貼り付け二行目,,0,,,全角，読点,,,\r\n"_s));
    EXPECT_EQ(ui.model()->text(1, 1), u"A1");

    // A refused save leaves the cleaned texts on screen.
    ui.click(u"SpeedB_New"_s);
    // "A,1" cleans to "A1", which is now taken, so the save is refused, yet the fields already
    // show the cleaned texts.
    ui.type(u"Edt_SNo"_s, u"A,1"_s);
    ui.type(u"Edt_SName"_s, u"x'"_s);
    ui.click(u"SpeedB_Save"_s);
    EXPECT_EQ(form->editState(), State::Adding);
    EXPECT_EQ(ui.text(u"Edt_SNo"_s), u"A1");
    EXPECT_EQ(ui.text(u"Edt_SName"_s), u"x");
}

// H1 has an empty cycle field. Saving H2 rewrites the file but keeps H1's line as read; only when
// H1 itself is saved does its empty cycle become 0.
TEST_F(SekoWindow, AnEmptyCycleIsWrittenBackUntilItsOwnRecordIsSaved) {
    writeTable({u"H1,手入力,,,,,,,,,"_s, u"H2,other,,,30,,,,,,"_s});
    auto form = open();
    WindowDriver ui(*form);
    EXPECT_TRUE(ui.model()->text(0, 5).isEmpty());

    ui.doubleClickCell(1);
    EXPECT_EQ(form->editState(), State::Changing);
    ui.type(u"Edt_Comment"_s, u"changed"_s);
    ui.click(u"SpeedB_Save"_s);
    EXPECT_EQ(env.readLines(u"Sekou.Tbl"_s),
              (QStringList{u"H1,手入力,,,,,,,,,"_s, u"H2,other,,,30,,,changed,,,"_s}));

    ui.doubleClickCell(0);
    EXPECT_TRUE(ui.text(u"Edt_Cycle"_s).isEmpty());
    ui.click(u"SpeedB_Save"_s);
    EXPECT_EQ(env.readLines(u"Sekou.Tbl"_s).first(), u"H1,手入力,,,0,,,,,,");
}

// Characters the table encoding cannot hold make the save fail in Adding. The message lists each
// one, with a suggested substitute where the expected text has one, and the entry and file are
// left untouched.
TEST_F(SekoWindow, CharactersTheTableCannotStoreAreNamedAndTheEntryKept) {
    writeTable({u"1,one,,,0,,,,,,"_s});
    auto form = open();
    WindowDriver ui(*form);
    ui.click(u"SpeedB_New"_s);
    ui.type(u"Edt_SNo"_s, u"2"_s);
    ui.find<QLineEdit>(u"Edt_SName"_s)->setText(u"𠮷野式点検"_s);
    ui.find<QLineEdit>(u"Edt_Comment"_s)->setText(u"😀"_s);
    ui.click(u"SpeedB_Save"_s);
    EXPECT_EQ(form->editState(), State::Adding);
    ASSERT_FALSE(env.dialogs.boxes.isEmpty());
    EXPECT_TRUE(env.dialogs.lastText().contains(u"「𠮷」→「吉」、「😀」"_s))
        << env.dialogs.lastText().toStdString();
    EXPECT_EQ(ui.text(u"Edt_SName"_s), u"𠮷野式点検");
    EXPECT_EQ(env.readFile(u"Sekou.Tbl"_s), sjis(u"1,one,,,0,,,,,,\r\n"_s));
}

TEST_F(SekoWindow, CancelAsksOnlyWhenTheEditChangedSomething) {
    writeTable({u"1,plain,mk,,365,100,200,,,,"_s, u"2,cancelled,,,0,,,,取消,2023/04/05,廃番"_s});
    auto form = open();
    WindowDriver ui(*form);
    // Each case opens a row, makes one edit and says whether Cancel must ask first. The untouched
    // cancelled row shows that loading cancel data alone does not count as a change.
    struct Case {
        const char* what;
        int row;
        std::function<void()> edit;
        bool asks;
    };
    const Case cases[] = {
        {"untouched plain row", 0, [] {}, false},
        {"untouched cancelled row", 1, [] {}, false},
        {"selling price", 0, [&] { ui.type(u"Edt_Hanbaika"_s, u"210"_s); }, true},
        {"quick cycle choice", 0, [&] { ui.click(u"RadioB_5"_s); }, true},
        {"cancel box ticked", 0, [&] { ui.click(u"CheckBox1"_s); }, true},
        {"cancel box cleared", 1, [&] { ui.click(u"CheckBox1"_s); }, true},
        {"cancel reason", 1, [&] { ui.type(u"Edt_Torikesi"_s, u"別理由"_s); }, true},
        {"cancel date", 1, [&] { ui.find<QDateEdit>(u"DateTimeP"_s)->setDate(QDate(2023, 4, 6)); },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui.doubleClickCell(c.row);
        ASSERT_EQ(form->editState(), State::Changing);
        c.edit();
        // The boxes are cleared here, so the count checked below covers only this case's cancel
        // clicks.
        env.dialogs.boxes.clear();
        if (c.asks) {
            // "No" is answered first, to prove it keeps the edit; the queued "yes" then lets the
            // unconditional click below leave, giving two boxes in all.
            env.dialogs.answers.enqueue(false);
            ui.click(u"SpeedB_Cancel"_s);
            ASSERT_EQ(env.dialogs.texts(), QStringList{kCancelQuestion});
            EXPECT_EQ(form->editState(), State::Changing); // "No" keeps the edit
            env.dialogs.answers.enqueue(true);
        }
        ui.click(u"SpeedB_Cancel"_s);
        EXPECT_EQ(env.dialogs.boxes.size(), c.asks ? 2 : 0);
        EXPECT_EQ(form->editState(), State::Browse);
        EXPECT_TRUE(ui.text(u"Edt_SName"_s).isEmpty());
    }
    // No backup copy exists, which shows no save ran in any case.
    EXPECT_FALSE(env.exists(env.state.BkupSystemFolder + u"Sekou.Tbl"_s)); // nothing written
    EXPECT_TRUE(announced.isEmpty());
}

// New followed by Cancel with nothing typed leaves without a question; typing only the name is
// enough to make Cancel ask.
TEST_F(SekoWindow, AddingAsksBeforeDroppingATypedNumberOrName) {
    writeTable({u"1,one,,,0,,,,,,"_s});
    auto form = open();
    WindowDriver ui(*form);
    ui.click(u"SpeedB_New"_s);
    ui.click(u"SpeedB_Cancel"_s);
    EXPECT_TRUE(env.dialogs.boxes.isEmpty());
    EXPECT_EQ(form->editState(), State::Browse);

    ui.click(u"SpeedB_New"_s);
    ui.type(u"Edt_SName"_s, u"途中"_s);
    ui.click(u"SpeedB_Cancel"_s); // unplanned question answers "no"
    EXPECT_EQ(env.dialogs.lastText(), kCancelQuestion);
    EXPECT_EQ(form->editState(), State::Adding);
    EXPECT_EQ(ui.text(u"Edt_SName"_s), u"途中");
}

// A double-click on any column opens the row. The number is locked and focus goes to the name;
// unticking the cancel box disables date and reason, and the save writes the three cancel fields
// empty.
TEST_F(SekoWindow, CancelledRowLoadsItsCancelDataAndUncheckingClearsIt) {
    writeTable({u"5,古い作業,mk,mn,1095,1,2,c,取消,2022/11/30,生産終了"_s});
    auto form = open();
    WindowDriver ui(*form);
    ui.doubleClickCell(0, 4);
    auto* box = ui.find<QCheckBox>(u"CheckBox1"_s);
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(ui.find<QDateEdit>(u"DateTimeP"_s)->date(), QDate(2022, 11, 30));
    EXPECT_TRUE(ui.enabled(u"DateTimeP"_s));
    EXPECT_EQ(ui.text(u"Edt_Torikesi"_s), u"生産終了");
    EXPECT_EQ(ui.text(u"Edt_Cycle"_s), u"1095");
    EXPECT_FALSE(ui.enabled(u"Edt_SNo"_s));
    EXPECT_EQ(form->focusWidget(), ui.find(u"Edt_SName"_s));

    ui.click(u"CheckBox1"_s);
    EXPECT_FALSE(ui.enabled(u"DateTimeP"_s));
    EXPECT_FALSE(ui.enabled(u"Edt_Torikesi"_s));
    ui.click(u"SpeedB_Save"_s);
    EXPECT_EQ(env.readLines(u"Sekou.Tbl"_s), QStringList{u"5,古い作業,mk,mn,1095,1,2,c,,,"_s});
}

// The date picker stays disabled until the cancel box is ticked. The date is written as
// year/month/day with slashes, and the comma in the reason is removed like in other fields.
TEST_F(SekoWindow, CancellingARecordStoresMarkDateAndReason) {
    writeTable({u"7,seven,,,0,,,,,,"_s});
    auto form = open();
    WindowDriver ui(*form);
    ui.doubleClickCell(0);
    EXPECT_FALSE(ui.enabled(u"DateTimeP"_s));
    ui.click(u"CheckBox1"_s);
    ui.find<QDateEdit>(u"DateTimeP"_s)->setDate(QDate(2024, 6, 1));
    ui.type(u"Edt_Torikesi"_s, u"後継, 機種へ"_s);
    ui.click(u"SpeedB_Save"_s);
    EXPECT_EQ(env.readLines(u"Sekou.Tbl"_s),
              QStringList{u"7,seven,,,0,,,,取消,2024/06/01,後継 機種へ"_s});
}

// The cancel date field is empty here. Opening and cancelling asks nothing, and saving another
// change writes the date field back as read; only picking a date replaces it.
TEST_F(SekoWindow, HandEditedCancelDateThatIsNotADateIsKeptUnlessADateIsPicked) {
    writeTable({u"1,a,,,0,,,,取消,,r"_s});
    auto form = open();
    WindowDriver ui(*form);
    ui.doubleClickCell(0);
    ui.click(u"SpeedB_Cancel"_s);
    EXPECT_TRUE(env.dialogs.boxes.isEmpty()); // nothing changed, nothing asked
    ui.doubleClickCell(0);
    ui.type(u"Edt_Comment"_s, u"c"_s);
    ui.click(u"SpeedB_Save"_s);
    EXPECT_EQ(env.readLines(u"Sekou.Tbl"_s), QStringList{u"1,a,,,0,,,c,取消,,r"_s});
    ui.doubleClickCell(0);
    ui.find<QDateEdit>(u"DateTimeP"_s)->setDate(QDate(2024, 2, 29));
    ui.click(u"SpeedB_Save"_s);
    EXPECT_EQ(env.readLines(u"Sekou.Tbl"_s), QStringList{u"1,a,,,0,,,c,取消,2024/02/29,r"_s});
}

// Copy is disabled in Browse. While adding, it takes the selected row's fields but keeps the typed
// number and leaves the cancel data cleared, then returns focus to the number; "3" sorts after
// "2", so the line is last.
TEST_F(SekoWindow, CopyTakesTheSelectedRowButNotItsNumberOrCancelData) {
    writeTable({u"1,one,,,0,,,,,,"_s, u"2,two,mk,mn,365,10,20,cm,取消,2024/01/01,r"_s});
    auto form = open();
    WindowDriver ui(*form);
    EXPECT_FALSE(ui.enabled(u"SpeedB_Copy"_s));
    ui.click(u"SpeedB_New"_s);
    ui.type(u"Edt_SNo"_s, u"3"_s);
    ui.selectCell(1, 3);
    ui.click(u"SpeedB_Copy"_s);
    EXPECT_EQ(ui.text(u"Edt_SNo"_s), u"3");
    EXPECT_EQ(ui.text(u"Edt_SName"_s), u"two");
    EXPECT_EQ(ui.text(u"Edt_Cycle"_s), u"365");
    EXPECT_EQ(ui.text(u"Edt_Comment"_s), u"cm");
    EXPECT_FALSE(ui.find<QCheckBox>(u"CheckBox1"_s)->isChecked());
    EXPECT_EQ(form->focusWidget(), ui.find(u"Edt_SNo"_s));
    ui.click(u"SpeedB_Save"_s);
    EXPECT_EQ(env.readLines(u"Sekou.Tbl"_s).last(), u"3,two,mk,mn,365,10,20,cm,,,");
}

TEST_F(SekoWindow, QuickChoicesWriteTheirDaysAndNewRecordsClearTheMarks) {
    writeTable({u"1,one,,,0,,,,,,"_s});
    auto form = open();
    WindowDriver ui(*form);
    // Each quick choice and the cycle in days it must write.
    const std::pair<const char16_t*, const char16_t*> choices[] = {
        {u"RadioB_30", u"180"}, {u"RadioB_1", u"365"},  {u"RadioB_2", u"1095"},
        {u"RadioB_5", u"1825"}, {u"RadioB_7", u"2555"}, {u"RadioB_10", u"3650"},
        {u"RadioB_0", u"0"},
    };
    // The quick choices are disabled in Browse.
    EXPECT_FALSE(ui.enabled(u"RadioB_1"_s));
    ui.click(u"SpeedB_New"_s);
    for (const auto& [name, days] : choices) {
        ui.click(QString::fromUtf16(name));
        EXPECT_EQ(ui.text(u"Edt_Cycle"_s), QString::fromUtf16(days))
            << QString::fromUtf16(name).toStdString();
    }
    EXPECT_TRUE(ui.find<QRadioButton>(u"RadioB_0"_s)->isChecked());
    ui.click(u"SpeedB_Cancel"_s);
    ui.click(u"SpeedB_New"_s);
    // A new record starts with no quick choice marked, even though RadioB_0 was checked before the
    // cancel.
    for (const auto& [name, days] : choices)
        EXPECT_FALSE(ui.find<QRadioButton>(QString::fromUtf16(name))->isChecked());
    // The cycle field drops non-digits: "12a3" becomes "123".
    ui.type(u"Edt_Cycle"_s, u"12a3"_s);
    EXPECT_EQ(ui.text(u"Edt_Cycle"_s), u"123");
}

TEST_F(SekoWindow, ButtonsAndFieldsFollowTheEditState) {
    writeTable({u"1,one,,,0,,,,,,"_s});
    auto form = open();
    WindowDriver ui(*form);
    const QStringList buttons{
        u"SpeedB_Exit"_s, u"SpeedB_Save"_s, u"SpeedB_New"_s, u"SpeedB_Cancel"_s, u"SpeedB_Copy"_s,
        u"Edt_SNo"_s,     u"Edt_SName"_s,   u"Lbl_SNO"_s,    u"CheckBox1"_s,     u"GroupBox2"_s};
    // Lists which of the named controls are enabled, in the order given above, so each state's
    // expected set can be compared as one list.
    auto enabledSet = [&] {
        QStringList on;
        for (const QString& name : buttons)
            if (ui.enabled(name))
                on.append(name);
        return on;
    };
    EXPECT_EQ(enabledSet(), (QStringList{u"SpeedB_Exit"_s, u"SpeedB_New"_s}));
    ui.click(u"SpeedB_New"_s);
    EXPECT_EQ(enabledSet(),
              (QStringList{u"SpeedB_Save"_s, u"SpeedB_Cancel"_s, u"SpeedB_Copy"_s, u"Edt_SNo"_s,
                           u"Edt_SName"_s, u"Lbl_SNO"_s, u"CheckBox1"_s, u"GroupBox2"_s}));
    EXPECT_EQ(form->focusWidget(), ui.find(u"Edt_SNo"_s));
    // While adding, a double-click on the grid does not switch to another record.
    ui.doubleClickCell(0); // ignored while adding
    EXPECT_EQ(form->editState(), State::Adding);
    ui.click(u"SpeedB_Cancel"_s);
    ui.doubleClickCell(0);
    EXPECT_EQ(ui.text(u"Lbl_Mode"_s), u"変更");
    // In Changing, Copy, the number field and its label are also disabled, compared with Adding.
    EXPECT_EQ(enabledSet(), (QStringList{u"SpeedB_Save"_s, u"SpeedB_Cancel"_s, u"Edt_SName"_s,
                                         u"CheckBox1"_s, u"GroupBox2"_s}));

    // The window has no close box and Esc does not leave it; 戻る does, from Browse.
    QTest::keyClick(form.get(), Qt::Key_Escape);
    form->close();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->editState(), State::Changing);
    // Exit is disabled while changing, so the edit is cancelled first; the window then closes
    // Accepted.
    ui.click(u"SpeedB_Cancel"_s);
    ui.click(u"SpeedB_Exit"_s);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->result(), QDialog::Accepted);
}

TEST_F(SekoWindow, AFailedWriteIsReportedAndKeepsTheInputForAnotherTry) {
    writeTable({u"1,one,,,0,,,,,,"_s});
    const QByteArray before = file();
    auto form = open();
    WindowDriver ui(*form);
    // The safety copy cannot be made while the backup folder is a plain file.
    const QString backupFolder = env.state.BkupSystemFolder;
    QDir(backupFolder).removeRecursively();
    env.writeFile(backupFolder.chopped(1), "blocked");

    addRecord(ui, u"2"_s, u"二番"_s, u"30"_s);
    // The failed save shows an error box and writes the error log. The table, grid and update
    // count stay as before, and the window remains enabled in Adding with the input kept.
    EXPECT_EQ(env.dialogs.lastKind(), u"エラー");
    EXPECT_FALSE(env.state.ErrorLogText.isEmpty());
    EXPECT_EQ(file(), before);
    EXPECT_EQ(form->editState(), State::Adding);
    EXPECT_EQ(ui.text(u"Edt_SNo"_s), u"2");
    EXPECT_EQ(ui.text(u"Edt_SName"_s), u"二番");
    EXPECT_EQ(ui.text(u"Edt_Cycle"_s), u"30");
    EXPECT_EQ(ui.gridColumn(1), QStringList{u"1"_s});
    EXPECT_TRUE(form->isEnabled());
    EXPECT_TRUE(ui.text(u"Lbl_Msg"_s).isEmpty());
    EXPECT_EQ(env.state.DataUpdated, 0);

    // Once the folder is back the same input saves; its number is not taken by the failed try.
    QFile::remove(backupFolder.chopped(1));
    QDir().mkpath(backupFolder);
    // The same input saves on the next try, which shows the failed attempt left no record behind.
    ui.click(u"SpeedB_Save"_s);
    EXPECT_EQ(form->editState(), State::Browse);
    EXPECT_EQ(file(), QByteArray("1,one,,,0,,,,,,\r\n2,") + sjis(u"二番"_s) +
                          QByteArray(",,,30,,,,,,\r\n"));
    EXPECT_EQ(env.state.DataUpdated, 1);
}

TEST_F(SekoWindow, AnUnreadableFileIsReportedAndNeverOverwritten) {
    // A folder stands at the table path, so the table cannot be read. The window reports it, stays
    // in Browse and disables New, while Exit still works.
    QDir().mkpath(env.state.SekoPath); // a folder where the table should be
    auto form = open();
    WindowDriver ui(*form);
    EXPECT_EQ(env.dialogs.lastKind(), u"エラー");
    EXPECT_EQ(form->editState(), State::Browse);
    EXPECT_FALSE(ui.enabled(u"SpeedB_New"_s));
    EXPECT_TRUE(ui.enabled(u"SpeedB_Exit"_s));
}

TEST_F(SekoWindow, FilesThatCannotBeReadAreReportedByTheirCauseAndNeverOverwritten) {
    struct Case {
        const char* what;
        std::function<void(const TestEnv&)> make;
        QString headline;
    };
    // Each case names its cause and the headline the error box must start with; the box must also
    // show the table path in native form.
    const Case cases[] = {
        {"a folder where the table should be",
         [](const TestEnv& e) { QDir().mkpath(e.state.SekoPath); },
         u"ファイルを読み込めませんでした。"_s},
        {"UTF-16 without a byte-order mark",
         [](const TestEnv& e) { e.writeFile(u"Sekou.Tbl"_s, QByteArray("1\0,\0a\0\r\0\n\0", 10)); },
         u"ファイルの文字コードを判別できないため、読み込みませんでした。"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh environment per case, so one case's folder or file does not carry into the next.
        TestEnv fresh;
        c.make(fresh);
        const bool isFile = QFileInfo(fresh.state.SekoPath).isFile();
        // The bytes are captured only when the path is a file, so the check at the end can prove
        // the window never rewrote it.
        const QByteArray before = isFile ? fresh.readFile(u"Sekou.Tbl"_s) : QByteArray();
        TSub_MenSekoForm form(fresh.context);
        form.show();
        WindowDriver ui(form);
        ASSERT_EQ(fresh.dialogs.boxes.size(), 1);
        EXPECT_EQ(fresh.dialogs.lastKind(), u"エラー");
        EXPECT_TRUE(fresh.dialogs.lastText().startsWith(c.headline))
            << fresh.dialogs.lastText().toStdString();
        EXPECT_TRUE(
            fresh.dialogs.lastText().contains(QDir::toNativeSeparators(fresh.state.SekoPath)));
        EXPECT_EQ(form.editState(), State::Browse);
        EXPECT_FALSE(ui.enabled(u"SpeedB_New"_s));
        EXPECT_EQ(ui.text(u"Lbl_Msg"_s), u"ファイルを読み込めないため、変更できません。");
        // Rows cannot be opened either: the state stays Browse.
        ui.doubleClickCell(0);
        EXPECT_EQ(form.editState(), State::Browse);
        if (isFile)
            EXPECT_EQ(fresh.readFile(u"Sekou.Tbl"_s), before);
        else
            EXPECT_TRUE(QFileInfo(fresh.state.SekoPath).isDir());
    }
}

// A damaged table is still loaded: one error box, with the readable record listed. A later save
// adds no second box, rewrites the table, and the backup keeps the damaged bytes unchanged.
TEST_F(SekoWindow, ADamagedFileIsReportedOnceAndItsBytesKeptBeforeTheRewrite) {
    // "あ" and then two bytes that fit no character of code page 932.
    const QByteArray damaged("1,\x82\xA0\xFF\xFE,,,0,,,,,,\r\n");
    env.writeFile(u"Sekou.Tbl"_s, damaged);
    auto form = open();
    WindowDriver ui(*form);
    ASSERT_EQ(env.dialogs.boxes.size(), 1);
    EXPECT_EQ(env.dialogs.lastKind(), u"エラー");
    EXPECT_TRUE(env.dialogs.lastText().startsWith(u"ファイルに読み取れない文字が含まれています。"))
        << env.dialogs.lastText().toStdString();
    EXPECT_TRUE(env.dialogs.lastText().contains(QDir::toNativeSeparators(env.state.SekoPath)));
    EXPECT_EQ(form->editState(), State::Browse);
    EXPECT_EQ(ui.gridColumn(1), QStringList{u"1"_s});

    addRecord(ui, u"2"_s, u"two"_s);
    EXPECT_EQ(form->editState(), State::Browse);
    EXPECT_EQ(env.dialogs.boxes.size(), 1);
    EXPECT_EQ(env.readLines(u"Sekou.Tbl"_s).last(), u"2,two,,,0,,,,,,");
    EXPECT_EQ(env.readFile(env.state.BkupSystemFolder + u"Sekou.Tbl"_s), damaged);
}

TEST_F(ZairyoWindow, ADamagedPartsFileIsReportedOnce) {
    env.writeFile(u"Zairyo.Tbl"_s, "P1,\x82\xA0\xFF\xFE,,,,,,,,\r\n");
    auto form = open();
    WindowDriver ui(*form);
    ASSERT_EQ(env.dialogs.boxes.size(), 1);
    EXPECT_TRUE(env.dialogs.lastText().contains(QDir::toNativeSeparators(env.state.ZairyoPath)));
    EXPECT_EQ(ui.gridColumn(1), QStringList{u"P1"_s});
    // Unlike an unreadable file, a damaged one can still be edited, so New stays enabled.
    EXPECT_TRUE(ui.enabled(u"SpeedB_New"_s));
}

TEST_F(ZairyoWindow, PartsWindowHasNoCycleAndWritesTenFields) {
    env.state.settings.ZairyoWord = u"材料"_s;
    env.writeLines(u"Zairyo.Tbl"_s, {u"P2,ナット,,,,,,取消,2024/01/01,"_s});
    auto form = open();
    WindowDriver ui(*form);
    EXPECT_EQ(form->windowTitle(), u"材料テーブル　メンテナンス");
    EXPECT_EQ(form->size(), QSize(1066, 661));
    // The parts window has no cycle field, label or quick choices.
    for (const QString& name : {u"Edt_Cycle"_s, u"Lbl_Cycle"_s, u"GroupBox2"_s, u"RadioB_1"_s})
        EXPECT_FALSE(ui.has(name)) << name.toStdString();
    EXPECT_EQ(ui.model()->columnCount(), 11);
    EXPECT_EQ(ui.model()->header(1), u"材料番号");
    EXPECT_EQ(ui.model()->header(5), u"定価");
    EXPECT_EQ(ui.model()->header(8), u"取消");

    // Row 0 is cancelled and its box loads ticked, yet cancelling without an edit asks nothing.
    ui.doubleClickCell(0);
    EXPECT_TRUE(ui.find<QCheckBox>(u"CheckBox1"_s)->isChecked());
    ui.click(u"SpeedB_Cancel"_s);
    EXPECT_TRUE(env.dialogs.boxes.isEmpty());

    ui.click(u"SpeedB_New"_s);
    ui.type(u"Edt_SNo"_s, u"P1"_s);
    // Copy keeps the typed "P1"; the saved line has ten fields, sorts before "P2", and announces
    // only the parts master.
    ui.selectCell(0);
    ui.click(u"SpeedB_Copy"_s);
    ui.type(u"Edt_Teika"_s, u"120"_s);
    ui.click(u"SpeedB_Save"_s);
    EXPECT_EQ(env.readFile(u"Zairyo.Tbl"_s),
              sjis(u"P1,ナット,,,120,,,,,\r\nP2,ナット,,,,,,取消,2024/01/01,\r\n"_s));
    EXPECT_EQ(announced, QVector<DataStore::Master>{DataStore::Master::Parts});
    EXPECT_EQ(env.store.parts().size(), 2);
    EXPECT_EQ(env.state.DataUpdated, 1);

    ui.click(u"SpeedB_New"_s);
    ui.type(u"Edt_SNo"_s, u"P1"_s);
    ui.type(u"Edt_SName"_s, u"x"_s);
    ui.click(u"SpeedB_Save"_s);
    // The duplicate message uses the parts word and the existing record's name.
    EXPECT_EQ(env.dialogs.lastText(), u"指定の材料番号は既に\r\nナットで登録されています。");
}
