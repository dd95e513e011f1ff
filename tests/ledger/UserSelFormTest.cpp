/*
 * Drives the customer list form through its buttons, edits and radio buttons over a test data
 * folder, then checks what the grid shows, which message boxes appear, and what lands in User.Tbl,
 * its backup copy and the size settings. CustomerList writes the table and the sort order into a
 * TestEnv before open() builds the form, so every test sets its data first and opens second.
 * Header and history editors are answered by whenShown callbacks that are set up before the click
 * that opens them. The header callbacks record the editor's mode label and result in lastEditor,
 * which the test checks after the click returns. Answers to message boxes are queued in
 * env.dialogs before the click that asks for them.
 */
#include "DialogDriver.h"
#include "TestEnv.h"

#include "ledger/Sub_UserHedUnit.h"
#include "ledger/Sub_UserLog.h"
#include "ledger/Sub_UserSelUnit.h"
#include "store/app/Settings.h"
#include "store/files/IniFile.h"
#include "store/records/Customers.h"
#include "store/records/GridSort.h"
#include "widgets/RecordTableModel.h"
#include "widgets/StringGridView.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>
#include <memory>

using namespace kivora;
using namespace kivora::testing;
using namespace Qt::StringLiterals;

namespace {

// Each line holds code, name, kana, zip, address, phone, an empty field and a last date; the codes
// mix digits and letter case, so code order, case order and date order all differ.
const QStringList kCustomers{
    u"9,山田太郎,ヤマダタロウ,150-0001,東京都渋谷区神宮前,03-1111-1111,,20240110"_s,
    u"10,青木花子,アオキハナコ,100-0005,東京都千代田区丸の内,,,19000101"_s,
    u"A2,佐藤一郎,サトウイチロウ,530-0001,大阪府大阪市北区梅田,,,20240501"_s,
    u"a1,山本次郎,ヤマモトジロウ,   -    ,北海道札幌市中央区,,,20231231"_s,
    u"B7,山口三郎,ヤマグチサブロウ,150-0002,東京都渋谷区渋谷,,,19000101"_s,
};

// The customer list over a data folder, driven through its controls.
class CustomerList {
public:
    // An empty list writes no User.Tbl at all, which the empty-table and unreadable-table tests
    // rely on; the sort order must be set before open() so the form starts with it.
    explicit CustomerList(const QStringList& customers = kCustomers, int sortOrder = 1) {
        if (!customers.isEmpty())
            env.writeLines(u"User.Tbl"_s, customers);
        env.state.settings.UserSortOrder = sortOrder;
    }
    void open() {
        // Tests write their files and settings before this call, because the form is built here
        // from env.context, replacing any earlier one.
        list = std::make_unique<TSub_UserSelForm>(env.context);
        list->show();
    }

    template <typename T> T* child(const QString& name) const { return list->findChild<T*>(name); }
    void click(const QString& name) {
        auto* button = child<QPushButton>(name);
        // On failure, ASSERT inside a void helper ends only this helper and the test goes on; the
        // name is printed to show which button was missing.
        ASSERT_NE(button, nullptr) << name.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }
    void type(const QString& name, const QString& text) {
        auto* edit = child<QLineEdit>(name);
        edit->clear();
        // Puts the cursor at the start without selecting after the clear, so typed text starts at
        // the first position, including in the masked zip field.
        edit->home(false);
        typeText(edit, text);
    }
    RecordTableModel<CustomerRecord>* model() const { return list->customers(); }
    // The texts the grid shows in one column, top to bottom.
    QStringList column(int c) const {
        QStringList cells;
        // Counts rowCount, not recordCount: an empty table still shows one blank row, which yields
        // one empty text here.
        for (int row = 0; row < model()->rowCount(); ++row)
            cells.append(model()->index(row, c).data().toString());
        return cells;
    }
    int currentRow() const { return list->grid()->currentIndex().row(); }
    QString currentCode() const { return model()->text(currentRow(), CustomerCol::Code); }
    void selectCode(const QString& code) {
        // findCustomerCode looks the code up in the model's records; an empty code selects the
        // customer read from a blank line.
        list->grid()->setCurrentRowKeepingColumn(findCustomerCode(model()->records(), code));
    }
    bool radioChecked(int index) const {
        // The radio buttons are RadioB_Sort0 to RadioB_Sort4 in these tests, picked by index.
        return child<QRadioButton>(u"RadioB_Sort%1"_s.arg(index))->isChecked();
    }
    bool enabled(const QString& name) const { return child<QWidget>(name)->isEnabled(); }

    // Declared before list, so list is destroyed first, while the environment it was built on
    // still exists.
    TestEnv env;
    std::unique_ptr<TSub_UserSelForm> list;
};

// What the last header editor the list opened showed as its mode and handed back.
struct EditorSeen {
    QString mode;
    std::optional<CustomerEdit> result;
};
// A single global written by the editor callbacks; each test resets it before its editor opens, so
// a result from an earlier editor never counts.
EditorSeen lastEditor;

// "OK" when the last editor handed back an added or changed customer, "DEL" a deleted one,
// "CANCEL" nothing.
QString editorResult() {
    if (!lastEditor.result)
        return u"CANCEL"_s;
    return lastEditor.result->done == CustomerEdit::Done::Deleted ? u"DEL"_s : u"OK"_s;
}

void noteEditor(const TSub_UserHedform* editor) {
    // In these tests Lbl_Syu reads 追加 when the editor adds a customer and 変更 when it edits one.
    lastEditor.mode = editor->findChild<QLabel*>(u"Lbl_Syu"_s)->text();
    // Read after the button press, so the result reflects that button; leaving through SpeedB_Exit
    // leaves it empty, which editorResult reports as CANCEL.
    lastEditor.result = editor->result();
}

// Answers the header editor once it is shown: fills the given fields and presses a button.
void inHeaderEditor(const QList<std::pair<QString, QString>>& fields, const QString& button) {
    lastEditor = {};
    // The lambda copies fields and button because it runs after this function has returned, once
    // the list opens the editor.
    whenShown<TSub_UserHedform>([fields, button](TSub_UserHedform* editor) {
        for (const auto& [name, text] : fields) {
            auto* edit = editor->findChild<QLineEdit*>(name);
            edit->clear();
            edit->home(false);
            typeText(edit, text);
        }
        QTest::mouseClick(editor->findChild<QPushButton*>(button), Qt::LeftButton);
        noteEditor(editor);
    });
}

// Fields missing here, such as the zip, keep the editor's defaults, which later show up as "   -
// " and 19000101 in the written line.
const QList<std::pair<QString, QString>> kNewCustomer{{u"Edt_UserCD"_s, u"C100"_s},
                                                      {u"Edt_UserName"_s, u"新井真一"_s},
                                                      {u"Edt_Kana"_s, u"アライシンイチ"_s},
                                                      {u"Edt_Addrees"_s, u"神奈川県横浜市"_s},
                                                      {u"Edt_Tel1"_s, u"045-000-0000"_s}};

} // namespace

TEST(UserSelForm, OpensInTheStoredOrder) {
    CustomerList c(kCustomers, 0);
    c.open();
    EXPECT_EQ(c.list->windowTitle(), u"顧客台帳一覧"_s);
    EXPECT_TRUE(c.radioChecked(0));
    // Order 0 puts the latest last date first: A2 20240501, 9 20240110, a1 20231231, then the two
    // dated 19000101 in file order, 10 before B7.
    EXPECT_EQ(c.column(CustomerCol::Code),
              (QStringList{u"A2"_s, u"9"_s, u"a1"_s, u"10"_s, u"B7"_s}));
    // Only the three customers with a date other than 19000101 carry the mark.
    EXPECT_EQ(c.column(CustomerCol::Mark),
              (QStringList{u"◎"_s, u"◎"_s, u"◎"_s, QString(), QString()}));
    EXPECT_EQ(int(c.model()->recordCount()), 5);
    EXPECT_TRUE(c.enabled(u"SpeedB_Upd"_s));
    EXPECT_TRUE(c.list->grid()->isColumnHidden(CustomerCol::LastDate));
    EXPECT_TRUE(c.list->grid()->isColumnHidden(CustomerCol::Recency));
    EXPECT_EQ(c.list->grid()->columnWidth(CustomerCol::Address), 380);

    // Checking a radio button reorders the grid by itself, with no button press.
    c.child<QRadioButton>(u"RadioB_Sort2"_s)->setChecked(true);
    EXPECT_EQ(c.column(CustomerCol::Code),
              (QStringList{u"10"_s, u"A2"_s, u"B7"_s, u"9"_s, u"a1"_s}));
}

TEST(UserSelForm, FirstCustomerIntoAnEmptyList) {
    CustomerList c(QStringList{});
    c.open();
    // An empty table still shows one blank row while recordCount stays 0, and the row buttons stay
    // off until a customer exists.
    EXPECT_EQ(c.model()->rowCount(), 1);
    EXPECT_FALSE(c.enabled(u"SpeedB_Upd"_s));
    EXPECT_FALSE(c.enabled(u"SpeedB_Log"_s));
    EXPECT_EQ(int(c.model()->recordCount()), 0);

    // Set up before the click, because the click opens the editor and the answer must already be
    // waiting.
    inHeaderEditor(kNewCustomer, u"SpeedB_Save"_s);
    c.click(u"SpeedB_New"_s);

    EXPECT_EQ(editorResult(), u"OK"_s);
    EXPECT_EQ(lastEditor.mode, u"追加"_s);
    ASSERT_TRUE(lastEditor.result);
    EXPECT_EQ(lastEditor.result->done, CustomerEdit::Done::Added);
    ASSERT_EQ(c.model()->rowCount(), 1);
    ASSERT_EQ(c.model()->recordCount(), 1);
    EXPECT_EQ(c.model()->records()[0].toLine(),
              u"C100,新井真一,アライシンイチ,   -    ,神奈川県横浜市,045-000-0000,,19000101"_s);
    EXPECT_EQ(c.model()->text(0, CustomerCol::Recency), u"80999898"_s);
    // The written file matches the line encoded through sjis() and ended by CRLF.
    EXPECT_EQ(
        c.env.readFile(u"User.Tbl"_s),
        sjis(u"C100,新井真一,アライシンイチ,   -    ,神奈川県横浜市,045-000-0000,,19000101\r\n"_s));
    EXPECT_EQ(int(c.model()->recordCount()), 1);
    EXPECT_TRUE(c.enabled(u"SpeedB_Upd"_s));
    EXPECT_TRUE(c.enabled(u"SpeedB_Log"_s));
    // Once the first customer exists, the list shows code order, radio 1.
    EXPECT_TRUE(c.radioChecked(1));
}

TEST(UserSelForm, AddedCustomerIsWrittenInCodeOrderAndReachedByNext) {
    CustomerList c;
    c.open();
    inHeaderEditor(kNewCustomer, u"SpeedB_Save"_s);
    c.click(u"SpeedB_New"_s);
    EXPECT_EQ(c.env.readLines(u"User.Tbl"_s).size(), 6);
    // Code order compares text case-insensitively: "10" comes before "9" and "a1" before "A2", so
    // C100 lands last and becomes the current row.
    EXPECT_EQ(c.column(CustomerCol::Code),
              (QStringList{u"10"_s, u"9"_s, u"a1"_s, u"A2"_s, u"B7"_s, u"C100"_s}));
    EXPECT_EQ(c.currentCode(), u"C100"_s);

    // From the customer before it, "次へ" reaches the new last row.
    c.selectCode(u"B7"_s);
    // Reset by hand because this editor is answered without inHeaderEditor.
    lastEditor = {};
    whenShown<TSub_UserHedform>([](TSub_UserHedform* editor) {
        QTest::mouseClick(editor->findChild<QPushButton*>(u"SpeedB_Next"_s), Qt::LeftButton);
        // Next, pressed from B7, the row before the new one, shows C100 in the editor.
        EXPECT_EQ(editor->findChild<QLineEdit*>(u"Edt_UserCD"_s)->text(), u"C100"_s);
        QTest::mouseClick(editor->findChild<QPushButton*>(u"SpeedB_Exit"_s), Qt::LeftButton);
        noteEditor(editor);
    });
    c.click(u"SpeedB_Upd"_s);
    EXPECT_EQ(lastEditor.mode, u"変更"_s);
    EXPECT_EQ(editorResult(), u"CANCEL"_s);
    // Stepping onto the new row raises no message box.
    EXPECT_TRUE(c.env.dialogs.boxes.isEmpty());
}

TEST(UserSelForm, ChangeIsWrittenIntoTheRowShown) {
    CustomerList c;
    c.open();
    c.selectCode(u"9"_s);
    const QByteArray before = c.env.readFile(u"User.Tbl"_s);
    // Only the address is retyped; every other field keeps what the editor loaded for 9.
    inHeaderEditor({{u"Edt_Addrees"_s, u"東京都渋谷区神宮前一丁目"_s}}, u"SpeedB_Save"_s);
    c.click(u"SpeedB_Upd"_s);

    EXPECT_EQ(lastEditor.mode, u"変更"_s);
    ASSERT_TRUE(lastEditor.result);
    EXPECT_EQ(lastEditor.result->done, CustomerEdit::Done::Changed);
    // The whole file is rewritten in the grid's code order (10, 9, a1, A2, B7), not in the
    // original file order that began with 9; only 9's address differs.
    EXPECT_EQ(
        c.env.readLines(u"User.Tbl"_s),
        (QStringList{
            u"10,青木花子,アオキハナコ,100-0005,東京都千代田区丸の内,,,19000101"_s,
            u"9,山田太郎,ヤマダタロウ,150-0001,東京都渋谷区神宮前一丁目,03-1111-1111,,20240110"_s,
            u"a1,山本次郎,ヤマモトジロウ,   -    ,北海道札幌市中央区,,,20231231"_s,
            u"A2,佐藤一郎,サトウイチロウ,530-0001,大阪府大阪市北区梅田,,,20240501"_s,
            u"B7,山口三郎,ヤマグチサブロウ,150-0002,東京都渋谷区渋谷,,,19000101"_s}));
    // The backup holds the file's bytes from before the write.
    EXPECT_EQ(c.env.readFile(c.env.state.BkupSystemFolder + u"User.Tbl"_s), before);
    EXPECT_EQ(c.currentCode(), u"9"_s);
    EXPECT_EQ(c.model()->text(c.currentRow(), CustomerCol::Mark), u"◎"_s);
}

TEST(UserSelForm, CancelledEditorWritesNothing) {
    CustomerList c;
    c.open();
    const QByteArray before = c.env.readFile(u"User.Tbl"_s);
    // A phone number is typed but the editor is left through Exit, so the typed text must not
    // reach the file.
    inHeaderEditor({{u"Edt_Tel1"_s, u"000"_s}}, u"SpeedB_Exit"_s);
    c.click(u"SpeedB_Upd"_s);
    EXPECT_EQ(editorResult(), u"CANCEL"_s);
    EXPECT_EQ(c.env.readFile(u"User.Tbl"_s), before);
    // Without a write, no backup copy is made either.
    EXPECT_FALSE(c.env.exists(c.env.state.BkupSystemFolder + u"User.Tbl"_s));
}

TEST(UserSelForm, DeleteTakesTheCustomerOutOfTheFile) {
    CustomerList c({u"A,甲,コウ,   -    ,x,,,20240101"_s, u"B,乙,オツ,   -    ,y,,,19000101"_s});
    // A history file and a memo file, both named with the customer code, must go with customer A.
    c.env.writeLines(u"User_A.Dat"_s, {u"20240101_090000,2024/01/01,点検,,1,,,,,,,,,,,0,,,田中"_s});
    c.env.writeLines(u"A_Memo_20240101_0900001.dat"_s, {u"メモ"_s});
    c.open();
    c.selectCode(u"A"_s);
    // Answers the confirmation box with yes; the queue is filled before the click that makes it
    // ask.
    c.env.dialogs.answers.enqueue(true);
    inHeaderEditor({}, u"SpeedB_Del"_s);
    c.click(u"SpeedB_Upd"_s);

    EXPECT_EQ(editorResult(), u"DEL"_s);
    EXPECT_EQ(c.env.readLines(u"User.Tbl"_s), QStringList{u"B,乙,オツ,   -    ,y,,,19000101"_s});
    EXPECT_EQ(c.column(CustomerCol::Code), QStringList{u"B"_s});
    EXPECT_EQ(int(c.model()->recordCount()), 1);
    EXPECT_FALSE(c.env.exists(u"User_A.Dat"_s));
    EXPECT_FALSE(c.env.exists(u"A_Memo_20240101_0900001.dat"_s));

    // The last one: an empty file, one empty row, the row buttons off.
    c.selectCode(u"B"_s);
    c.env.dialogs.answers.enqueue(true);
    inHeaderEditor({}, u"SpeedB_Del"_s);
    c.click(u"SpeedB_Upd"_s);
    EXPECT_TRUE(c.env.exists(u"User.Tbl"_s));
    // The file is kept, but with zero bytes rather than removed.
    EXPECT_TRUE(c.env.readFile(u"User.Tbl"_s).isEmpty());
    EXPECT_EQ(c.model()->rowCount(), 1);
    EXPECT_TRUE(c.model()->isEmpty());
    EXPECT_FALSE(c.enabled(u"SpeedB_Upd"_s));
    EXPECT_FALSE(c.enabled(u"SpeedB_Log"_s));
    EXPECT_EQ(int(c.model()->recordCount()), 0);
}

TEST(UserSelForm, DeletingACustomerWithoutCodeTakesItsLineOut) {
    // A blank line of User.Tbl reads as a customer with every field empty.
    CustomerList c(
        {u"A,甲,コウ,   -    ,x,,,19000101"_s, QString(), u"B,乙,オツ,   -    ,y,,,19000101"_s});
    c.open();
    // The blank customer sorts first in code order, its empty code before A.
    ASSERT_EQ(c.column(CustomerCol::Code), (QStringList{QString(), u"A"_s, u"B"_s}));
    c.selectCode(QString());
    c.env.dialogs.answers.enqueue(true);
    inHeaderEditor({}, u"SpeedB_Del"_s);
    c.click(u"SpeedB_Upd"_s);

    EXPECT_EQ(editorResult(), u"DEL"_s);
    // The blank line is taken out of the file, not written back as a line of empty fields.
    EXPECT_EQ(c.env.readLines(u"User.Tbl"_s), (QStringList{u"A,甲,コウ,   -    ,x,,,19000101"_s,
                                                           u"B,乙,オツ,   -    ,y,,,19000101"_s}));
    EXPECT_EQ(c.column(CustomerCol::Code), (QStringList{u"A"_s, u"B"_s}));
    EXPECT_EQ(int(c.model()->recordCount()), 2);
    // After a successful write nothing is left pending.
    EXPECT_FALSE(c.list->hasUnsavedChanges());
}

TEST(UserSelForm, SearchesSortThenFindThePrefix) {
    CustomerList c;
    c.open();
    struct Case {
        QString edit, button, text;
        int radio;
        int column;
        QString foundCode; // empty: not found, with message
        QString message;
    };
    // Searches match the start of a field: 太郎 lies inside 山田太郎 and 渋谷 inside two addresses, yet
    // both find nothing, and half-width ﾔﾏﾓ does not match ヤマモ. Typing 1500002 finds B7 at
    // 150-0002, an empty zip finds a1's blank "   -    ", and 150 alone finds nothing.
    const QList<Case> cases{
        {u"Edt_Name"_s, u"SpeedB_Sel1"_s, u"山"_s, 2, CustomerCol::Name, u"B7"_s, {}},
        {u"Edt_Name"_s,
         u"SpeedB_Sel1"_s,
         u"太郎"_s,
         2,
         CustomerCol::Name,
         {},
         u"該当の顧客名は見つかりませんでした。"_s},
        {u"Edt_kana"_s, u"SpeedB_Sel2"_s, u"ヤマモ"_s, 2, CustomerCol::Kana, u"a1"_s, {}},
        {u"Edt_kana"_s,
         u"SpeedB_Sel2"_s,
         u"ﾔﾏﾓ"_s,
         2,
         CustomerCol::Kana,
         {},
         u"該当の顧客名(フリガナ)は見つかりませんでした。"_s},
        {u"MaskEdt_Zip"_s, u"SpeedB_Sel3"_s, u"1500002"_s, 3, CustomerCol::Zip, u"B7"_s, {}},
        {u"MaskEdt_Zip"_s, u"SpeedB_Sel3"_s, QString(), 3, CustomerCol::Zip, u"a1"_s, {}},
        {u"MaskEdt_Zip"_s,
         u"SpeedB_Sel3"_s,
         u"150"_s,
         3,
         CustomerCol::Zip,
         {},
         u"該当の郵便番号は見つかりませんでした。"_s},
        {u"Edt_Addrees"_s,
         u"SpeedB_Sel4"_s,
         u"東京都渋谷区"_s,
         4,
         CustomerCol::Address,
         u"B7"_s,
         {}},
        {u"Edt_Addrees"_s,
         u"SpeedB_Sel4"_s,
         u"渋谷"_s,
         4,
         CustomerCol::Address,
         {},
         u"該当の住所は見つかりませんでした。"_s},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE((k.edit + u' ' + k.text).toStdString());
        // Cleared per case, so lastKind and lastText belong to this search only.
        c.env.dialogs.boxes.clear();
        c.type(k.edit, k.text);
        c.click(k.button);
        EXPECT_TRUE(c.radioChecked(k.radio));
        const QStringList shown = c.column(k.column);
        QStringList sorted = shown;
        sortLinesCaseInsensitive(sorted);
        // Whether it finds a row or not, every search first sorts by its own column.
        EXPECT_EQ(shown, sorted); // sorted by the searched column
        if (k.foundCode.isEmpty()) {
            EXPECT_EQ(c.env.dialogs.lastKind(), u"情報"_s);
            EXPECT_EQ(c.env.dialogs.lastText(), k.message);
        } else {
            EXPECT_TRUE(c.env.dialogs.boxes.isEmpty());
            EXPECT_EQ(c.currentCode(), k.foundCode);
            // The cursor lands on the searched column of the found row, not only on the row.
            EXPECT_EQ(c.list->grid()->currentIndex().column(), k.column);
        }
        // Clears the field so the next case, and the empty-name check after the loop, start from
        // an empty edit.
        c.type(k.edit, QString());
    }
    // An empty name does nothing at all.
    c.env.dialogs.boxes.clear();
    c.child<QRadioButton>(u"RadioB_Sort0"_s)->setChecked(true);
    // With the name empty, the sort stays at order 0 and no box appears.
    c.click(u"SpeedB_Sel1"_s);
    EXPECT_TRUE(c.radioChecked(0));
    EXPECT_TRUE(c.env.dialogs.boxes.isEmpty());
}

TEST(UserSelForm, HistoryEditorUpdatesTheLatestContact) {
    CustomerList c(kCustomers, 0);
    c.open();
    c.selectCode(u"B7"_s);
    // Captures c by reference; the callback runs during the click below, while c is alive.
    whenShown<TSub_UserLogForm>([&c](TSub_UserLogForm* history) {
        EXPECT_EQ(history->customer().UserCD, u"B7"_s);
        // What the history editor does when it saves an entry dated 2024/06/02.
        emit history->lastVisitChanged(u"20240602"_s);
        // The announcement for B7 is what makes the list write; the next test shows that
        // lastVisitChanged alone, or an announcement for another code, writes nothing.
        c.env.store.announceHistoryChange(u"B7"_s);
        closeDirectly(history);
    });
    c.click(u"SpeedB_Log"_s);

    EXPECT_TRUE(c.radioChecked(0)); // the order chosen before comes back
    // The new date 20240602 makes B7 the latest, so it moves to the top in order 0.
    EXPECT_EQ(c.column(CustomerCol::Code).first(), u"B7"_s);
    EXPECT_EQ(c.model()->text(0, CustomerCol::LastDate), u"20240602"_s);
    EXPECT_EQ(c.model()->text(0, CustomerCol::Recency), u"79759397"_s);
    EXPECT_EQ(c.model()->text(0, CustomerCol::Mark), u"◎"_s);
    EXPECT_EQ(c.currentCode(), u"B7"_s);
    // The date is written into the last field of B7's line in the file.
    EXPECT_TRUE(
        c.env.readLines(u"User.Tbl"_s)
            .contains(u"B7,山口三郎,ヤマグチサブロウ,150-0002,東京都渋谷区渋谷,,,20240602"_s));
}

TEST(UserSelForm, HistoryEditorWithoutChangesOfItsCustomerWritesNothing) {
    // Closed without a save, or with a save announced for another customer.
    for (const QString& announced : {QString(), u"A2"_s}) {
        SCOPED_TRACE(announced.toStdString());
        CustomerList c;
        c.open();
        c.selectCode(u"9"_s);
        const QByteArray file = c.env.readFile(u"User.Tbl"_s);
        whenShown<TSub_UserLogForm>([&c, announced](TSub_UserLogForm* history) {
            emit history->lastVisitChanged(u"20240601"_s);
            if (!announced.isEmpty())
                c.env.store.announceHistoryChange(announced);
            closeDirectly(history);
        });
        c.click(u"SpeedB_Log"_s);
        // The file keeps its bytes, and no backup appears because nothing was written.
        EXPECT_EQ(c.env.readFile(u"User.Tbl"_s), file);
        EXPECT_FALSE(c.env.exists(c.env.state.BkupSystemFolder + u"User.Tbl"_s));
    }
}

TEST(UserSelForm, DeletedCustomerStaysDeletedAfterAnotherHistorySave) {
    CustomerList c;
    c.open();
    c.selectCode(u"A2"_s);
    c.env.dialogs.answers.enqueue(true);
    inHeaderEditor({}, u"SpeedB_Del"_s);
    c.click(u"SpeedB_Upd"_s);

    c.selectCode(u"9"_s);
    whenShown<TSub_UserLogForm>([&c](TSub_UserLogForm* history) {
        emit history->lastVisitChanged(u"20240601"_s);
        c.env.store.announceHistoryChange(u"9"_s);
        closeDirectly(history);
    });
    c.click(u"SpeedB_Log"_s);
    const QStringList lines = c.env.readLines(u"User.Tbl"_s);
    // Five customers less the deleted A2 leave four lines; the history save for 9 rewrites the
    // file without bringing A2 back.
    EXPECT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines.contains(
        u"9,山田太郎,ヤマダタロウ,150-0001,東京都渋谷区神宮前,03-1111-1111,,20240601"_s));
    EXPECT_FALSE(lines.join(u'\n').contains(u"A2,"_s));
}

TEST(UserSelForm, ClosingKeepsGeometryAndOrderInSizeIni) {
    CustomerList c;
    // A stored 1300x800 opens as 1284x762, 16 narrower and 38 lower than the stored geometry.
    c.env.state.settings.UserSelGeometry = {40, 40, 1300, 800};
    c.open();
    EXPECT_EQ(c.list->size(), QSize(1284, 762));
    c.child<QRadioButton>(u"RadioB_Sort0"_s)->setChecked(true);
    c.list->resize(1400, 700);
    c.click(u"SpeedB_Exit"_s);
    EXPECT_FALSE(c.list->isVisible());

    const SizeSettings stored = readSizeSettings(IniFile(c.env.state.SizeIniPath));
    EXPECT_EQ(stored.UserSortOrder, 0);
    // A window resized to 1400x700 is stored as 1416x738, the same 16 and 38 added back.
    EXPECT_EQ(stored.UserSelGeometry.width, 1416);
    EXPECT_EQ(stored.UserSelGeometry.height, 738);
    EXPECT_EQ(stored.UserSelGeometry.top, c.list->y());
    EXPECT_EQ(c.env.state.settings.UserSortOrder, 0);
    // The in-memory settings receive the same values as the file, so a later open in the same run
    // sees them.
    EXPECT_EQ(c.env.state.settings.UserSelGeometry.width, 1416);

    // The next opening shows the list most recent first.
    CustomerList again;
    again.env.state.settings = stored;
    again.open();
    EXPECT_TRUE(again.radioChecked(0));
    // Reopened with the stored settings, it starts in order 0, with A2, the latest date, on top.
    EXPECT_EQ(again.column(CustomerCol::Code).first(), u"A2"_s);
}

TEST(UserSelForm, GridFollowsTheWindowSizeWithAFloor) {
    CustomerList c;
    c.open();
    c.list->resize(1400, 800);
    // Grid width is window width plus 16 less 70 (1400 gives 1346); its height is window height
    // plus 38 less 332 (800 gives 506).
    EXPECT_EQ(c.list->grid()->width(), 1400 + 16 - 70);
    EXPECT_EQ(c.list->grid()->height(), 800 + 38 - 332);
    const QWidget* note = c.child<QWidget>(u"Label3"_s);
    EXPECT_EQ(note->geometry().right(), c.list->grid()->geometry().right());
    EXPECT_GT(note->y(), c.list->grid()->geometry().bottom());
    c.list->resize(600, 400);
    // A smaller resize is held at 1162x657.
    EXPECT_EQ(c.list->size(), QSize(1162, 657));
}

TEST(UserSelForm, FailedWriteIsReportedAndTheInputKept) {
    CustomerList c;
    c.open();
    const QByteArray before = c.env.readFile(u"User.Tbl"_s);
    // The safety copy cannot be made, so User.Tbl must not be replaced.
    const QString bkupSystem = c.env.state.BkupSystemFolder;
    QDir(bkupSystem).removeRecursively();
    // A plain file at the backup folder's path without its trailing separator takes the folder's
    // place, so the safety copy cannot be made.
    c.env.writeFile(bkupSystem.chopped(1), "x");

    inHeaderEditor(kNewCustomer, u"SpeedB_Save"_s);
    c.click(u"SpeedB_New"_s);
    EXPECT_EQ(c.env.dialogs.lastKind(), u"エラー"_s);
    EXPECT_TRUE(c.env.dialogs.lastText().contains(u"User.Tbl"_s));
    // The failure is both shown in a box and written to the error log, each naming User.Tbl.
    EXPECT_TRUE(c.env.state.ErrorLogText.contains(u"User.Tbl"_s));
    EXPECT_EQ(c.env.readFile(u"User.Tbl"_s), before);
    EXPECT_TRUE(c.column(CustomerCol::Code).contains(u"C100"_s)); // the new customer stays
    EXPECT_TRUE(c.list->hasUnsavedChanges());
    // The new customer stays pending in the grid, and the form stays usable for another try.
    EXPECT_TRUE(c.list->isEnabled());

    // Closing tries again; still failing, it asks, and "no" keeps the list open.
    c.env.dialogs.boxes.clear();
    c.env.dialogs.answers.enqueue(false);
    c.click(u"SpeedB_Exit"_s);
    EXPECT_TRUE(c.list->isVisible());
    // The retry on closing fails first (error box), then asks whether to close anyway
    // (confirmation box).
    ASSERT_EQ(c.env.dialogs.boxes.size(), 2);
    EXPECT_EQ(c.env.dialogs.boxes[0].kind, u"エラー"_s);
    EXPECT_EQ(c.env.dialogs.boxes[1].kind, u"確認"_s);

    // Once the folder is back, closing writes what the list shows.
    QFile::remove(bkupSystem.chopped(1));
    QDir().mkpath(bkupSystem);
    c.click(u"SpeedB_Exit"_s);
    EXPECT_FALSE(c.list->isVisible());
    // Five old customers plus C100 make six lines, and the backup taken before this write holds
    // the original bytes.
    EXPECT_EQ(c.env.readLines(u"User.Tbl"_s).size(), 6);
    EXPECT_EQ(c.env.readFile(bkupSystem + u"User.Tbl"_s), before);
}

TEST(UserSelForm, UnreadableTableIsNeverOverwritten) {
    CustomerList c(QStringList{});
    // A folder where the table should be: it exists but cannot be read as a file.
    QDir().mkpath(c.env.state.UserPath);
    c.open();
    EXPECT_EQ(c.env.dialogs.lastKind(), u"エラー"_s);
    // With the table unreadable, New is off, so nothing can lead to a write over that path.
    EXPECT_FALSE(c.enabled(u"SpeedB_New"_s));
    c.click(u"SpeedB_Exit"_s);
    // Closing leaves the folder as it was, not replaced by a file.
    EXPECT_TRUE(QFileInfo(c.env.state.UserPath).isDir());
}

TEST(UserSelForm, ADamagedTableIsReportedOnceAndItsBytesKeptBeforeTheRewrite) {
    CustomerList c(QStringList{});
    // The second customer's name holds "あ" and two bytes that fit no character.
    const QByteArray damaged = sjis(u"A,甲,コウ,   -    ,x,,,20240101\r\n"_s) +
                               "B,\x82\xA0\xFF\xFE,,   -    ,y,,,19000101\r\n";
    c.env.writeFile(u"User.Tbl"_s, damaged);
    c.open();
    // Exactly one box at open: the damage is reported once.
    ASSERT_EQ(c.env.dialogs.boxes.size(), 1);
    EXPECT_EQ(c.env.dialogs.lastKind(), u"エラー"_s);
    EXPECT_TRUE(
        c.env.dialogs.lastText().startsWith(u"ファイルに読み取れない文字が含まれています。"_s))
        << c.env.dialogs.lastText().toStdString();
    // The message names the table's path in the platform's native separators.
    EXPECT_TRUE(c.env.dialogs.lastText().contains(QDir::toNativeSeparators(c.env.state.UserPath)));
    EXPECT_EQ(c.column(CustomerCol::Code), (QStringList{u"A"_s, u"B"_s}));
    EXPECT_TRUE(c.enabled(u"SpeedB_New"_s));

    // Deleting a customer rewrites the table and reads it again: nothing more is reported,
    // and the safety copy holds the bytes as they were.
    c.selectCode(u"A"_s);
    c.env.dialogs.answers.enqueue(true);
    inHeaderEditor({}, u"SpeedB_Del"_s);
    c.click(u"SpeedB_Upd"_s);
    EXPECT_EQ(editorResult(), u"DEL"_s);
    EXPECT_EQ(c.column(CustomerCol::Code), QStringList{u"B"_s});
    // The safety copy holds the damaged bytes exactly as they were before the rewrite.
    EXPECT_EQ(c.env.readFile(c.env.state.BkupSystemFolder + u"User.Tbl"_s), damaged);
    // Rereading the rewritten table adds no second report of the damage.
    EXPECT_EQ(c.env.dialogs.texts().filter(u"読み取れない文字"_s).size(), 1);
}

TEST(UserSelForm, DeletionThatCannotBeWrittenStaysPending) {
    CustomerList c;
    c.open();
    const QByteArray before = c.env.readFile(u"User.Tbl"_s);
    const QString bkupSystem = c.env.state.BkupSystemFolder;
    QDir(bkupSystem).removeRecursively();
    c.env.writeFile(bkupSystem.chopped(1), "x");

    c.selectCode(u"B7"_s); // no history files, so the editor itself needs no copy
    c.env.dialogs.answers.enqueue(true);
    inHeaderEditor({}, u"SpeedB_Del"_s);
    c.click(u"SpeedB_Upd"_s);

    EXPECT_EQ(editorResult(), u"DEL"_s);
    EXPECT_EQ(c.env.dialogs.lastKind(), u"エラー"_s);
    EXPECT_EQ(c.env.readFile(u"User.Tbl"_s), before);
    // The customer leaves the grid and the count drops from 5 to 4, while the file keeps its old
    // bytes and the deletion stays pending.
    EXPECT_FALSE(c.column(CustomerCol::Code).contains(u"B7"_s));
    EXPECT_EQ(int(c.model()->recordCount()), 4);
    EXPECT_TRUE(c.list->hasUnsavedChanges());

    QFile::remove(bkupSystem.chopped(1));
    QDir().mkpath(bkupSystem);
    c.click(u"SpeedB_Exit"_s);
    EXPECT_FALSE(c.list->isVisible());
    EXPECT_EQ(c.env.readLines(u"User.Tbl"_s).size(), 4);
    // Closing after the folder is back writes the pending deletion: four lines without B7.
    EXPECT_FALSE(c.env.readLines(u"User.Tbl"_s).join(u'\n').contains(u"B7,"_s));
}

namespace {

QByteArray legacyFixture(const QString& name) {
    QFile file(QStringLiteral(KIVORA_FIXTURES_DIR "/legacy/") + name);
    // On a missing fixture the test is marked failed, and the empty bytes returned then fail the
    // later comparisons.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

} // namespace

// An old User.Tbl with NEC-selected and IBM codes and a damaged line: changing one
// customer's phone in the header editor leaves every other line as it was, byte for byte,
// and the first damaged original stays in BkupSystem under a name of its own.
TEST(UserSelForm, ChangingOneCustomerOfALegacyTableLeavesEveryOtherLineByteIdentical) {
    CustomerList c(QStringList{});
    const QByteArray original = legacyFixture(u"User.Tbl"_s);
    c.env.writeFile(u"User.Tbl"_s, original);
    c.open();
    c.selectCode(u"C004"_s);
    inHeaderEditor({{u"Edt_Tel1"_s, u"06-9999-0000"_s}}, u"SpeedB_Save"_s);
    c.click(u"SpeedB_Upd"_s);
    ASSERT_EQ(editorResult(), u"OK"_s);
    // The whole file must equal the fixture byte for byte, not just the changed line.
    EXPECT_EQ(c.env.readFile(u"User.Tbl"_s), legacyFixture(u"User.Tbl.after-C004-phone"_s));
    // The damaged original is kept beside the usual backup under its own .damaged name.
    const QString kept = c.env.state.BkupSystemFolder + u"User.Tbl.damaged"_s;
    EXPECT_EQ(c.env.readFile(kept), original);

    c.selectCode(u"C004"_s);
    // Setting the phone back to 06-4444-4444 must give the fixture's original bytes exactly, which
    // shows the edit touched nothing else.
    inHeaderEditor({{u"Edt_Tel1"_s, u"06-4444-4444"_s}}, u"SpeedB_Save"_s);
    c.click(u"SpeedB_Upd"_s);
    EXPECT_EQ(c.env.readFile(u"User.Tbl"_s), original) << "the phone back as it was";
    // The second write leaves the kept copy alone, so it still holds the first damaged original.
    EXPECT_EQ(c.env.readFile(kept), original) << "the first damaged original stays";
}
