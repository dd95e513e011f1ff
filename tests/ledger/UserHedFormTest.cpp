/*
 * Drive the customer header editor TSub_UserHedform through its named controls as a user would.
 * The HeaderEditor fixture puts a list grid over three customers, opens the editor either to add
 * or to change a selected grid row, types into line edits and clicks buttons, and reads back the
 * CustomerEdit the editor hands out. Answers to questions are queued in the test environment's
 * dialog driver before the click that asks them, and every box shown is recorded for the
 * assertions. The cases cover cleaning and refusing input, required fields, postal code lookup,
 * the cancel check, stepping between rows, and deleting a customer's history with safety copies.
 */
#include "DialogDriver.h"
#include "TestEnv.h"
#include "WindowDriver.h"

#include "ledger/Sub_UserHedUnit.h"
#include "ledger/Sub_UserSelUnit.h"
#include "store/records/Customers.h"
#include "widgets/RecordTableModel.h"
#include "widgets/StringGridView.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace kivora;
using namespace kivora::testing;
using namespace Qt::StringLiterals;

namespace {

// Three customers: A1 with a last date, 0001 with leading zeros, and B2 whose postal code is the
// empty mask. The code tests compare against these spellings exactly.
const QStringList kThreeCustomers{
    u"A1,山田太郎,ヤマダタロウ,150-0001,東京都渋谷区神宮前,03-1111-1111,,20240110"_s,
    u"0001,佐藤花子,サトウハナコ,100-0005,東京都千代田区丸の内,,,19000101"_s,
    u"B2,鈴木一郎,スズキイチロウ,   -    ,大阪府大阪市,,,19000101"_s,
};

// The header editor over a list grid, as the customer list lends it.
class HeaderEditor {
public:
    // The records are built directly from the lines and not read back from a written User.Tbl.
    explicit HeaderEditor(const QStringList& customers = kThreeCustomers) {
        grid = new StringGridView(&host);
        grid->setObjectName(u"StringGrid1"_s);
        grid->setGridModel(&model);
        QVector<CustomerRecord> records;
        for (const QString& line : customers)
            records.append({line, {}});
        model.setRecords(records);
        env.state.settings.RegionFlags[2] = u"-1"_s; // 関東: a postal code found nowhere is quiet
    }

    void openToAdd() { open(std::nullopt); }
    // The row is selected in the grid before opening, so stepping to the previous or next customer
    // starts from it.
    void openToChange(int row) {
        grid->setCurrentRowKeepingColumn(row);
        open(model.records()[row].row());
    }

    QLineEdit* edit(const QString& name) const { return editor->findChild<QLineEdit*>(name); }
    QString text(const QString& name) const { return edit(name)->text(); }
    // home() puts the cursor at the start after clearing, so a masked field such as the postal
    // code takes typed digits from its first position.
    void type(const QString& name, const QString& text) {
        QLineEdit* field = edit(name);
        field->clear();
        field->home(false);
        typeText(field, text);
    }
    void click(const QString& name) {
        auto* button = editor->findChild<QPushButton*>(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }
    bool isOpen() const { return editor->isVisible(); }
    // The customer handed back, or the one handed in while nothing was handed back.
    const UserRow& customer() const {
        return editor->result() ? editor->result()->customer : given;
    }
    // What the editor returned: "OK" when it added (opened to add) or changed (opened to
    // change), "DEL" when it deleted, "CANCEL" when it returned nothing.
    QString result() const {
        const std::optional<CustomerEdit>& edit = editor->result();
        if (!edit)
            return u"CANCEL"_s;
        switch (edit->done) {
        case CustomerEdit::Done::Added:
            // A result that does not fit the mode the editor was opened in comes back as a
            // descriptive string, so the assertion failure says what happened.
            return adding ? u"OK"_s : u"added while changing"_s;
        case CustomerEdit::Done::Changed:
            return adding ? u"changed while adding"_s : u"OK"_s;
        case CustomerEdit::Done::Deleted:
            return u"DEL"_s;
        }
        // A done value outside the three cases yields an empty string.
        return {};
    }

    // These are declared in the same order as Editor's members, so editor is destroyed before its
    // parent host.
    TestEnv env;
    RecordTableModel<CustomerRecord> model{TSub_UserSelForm::columns()};
    QWidget host;
    StringGridView* grid = nullptr;
    std::unique_ptr<TSub_UserHedform> editor;

private:
    // The mode and the customer handed in are recorded before the form is built, so result() and
    // customer() can compare against them later. Assigning to editor destroys any form opened
    // before.
    void open(const std::optional<UserRow>& customer) {
        adding = !customer;
        given = customer.value_or(UserRow{});
        editor = std::make_unique<TSub_UserHedform>(env.context, customer, &host);
        editor->show();
    }
    bool adding = true;
    UserRow given;
};

// This fills the four fields a new customer needs besides the postal code, which stays empty.
void fillNewCustomer(HeaderEditor& h, const QString& code) {
    h.type(u"Edt_UserCD"_s, code);
    h.type(u"Edt_UserName"_s, u"新規顧客"_s);
    h.type(u"Edt_Kana"_s, u"シンキコキャク"_s);
    h.type(u"Edt_Addrees"_s, u"東京都港区"_s);
}

} // namespace

// The comma, quotes and backslash are taken out of the name and the address. The empty postal code
// is stored as "   -    " and the date as 19000101. The cleaned name stays shown in its field, one
// save raises DataUpdated once, and no box appears.
TEST(UserHedForm, AddSavesTheCleanedInput) {
    HeaderEditor h;
    h.openToAdd();
    EXPECT_EQ(h.editor->findChild<QLabel*>(u"Lbl_Syu"_s)->text(), u"追加"_s);
    EXPECT_FALSE(h.editor->findChild<QPushButton*>(u"SpeedB_Del"_s)->isEnabled());
    EXPECT_FALSE(h.editor->findChild<QPushButton*>(u"SpeedB_Next"_s)->isEnabled());
    h.type(u"Edt_UserCD"_s, u"C3"_s);
    h.type(u"Edt_UserName"_s, u"山,田'太\"郎"_s);
    h.type(u"Edt_Kana"_s, u"ヤマダタロウ"_s);
    h.type(u"Edt_Addrees"_s, u"東京都\\港区"_s);
    h.type(u"Edt_Tel1"_s, u"   -   -    "_s);
    h.type(u"Edt_tel2"_s, u"   -   -    "_s); // only Tel2's own blank form is dropped
    h.click(u"SpeedB_Save"_s);

    EXPECT_EQ(h.result(), u"OK"_s);
    EXPECT_FALSE(h.isOpen());
    EXPECT_EQ(h.text(u"Edt_UserName"_s), u"山田太郎"_s);
    const UserRow expected{u"C3"_s,         u"山田太郎"_s, u"ヤマダタロウ"_s, u"   -    "_s,
                           u"東京都港区"_s, QString(),     u"   -   -    "_s, u"19000101"_s};
    EXPECT_EQ(h.customer().toLine(), expected.toLine());
    EXPECT_TRUE(h.editor->result().has_value());
    EXPECT_EQ(h.env.state.DataUpdated, 1);
    EXPECT_TRUE(h.env.dialogs.boxes.isEmpty());
}

// Codes match only when exactly equal. "a1" differs from "A1" by case and "1" from "0001" by its
// zeros, so both are accepted, while "A1" and "0001" name their holders in the message.
TEST(UserHedForm, NewCodesAreComparedExactlyWithTheList) {
    struct Case {
        QString code;
        QString takenBy; // empty: accepted
    };
    const QList<Case> cases{
        {u"A1"_s, u"山田太郎"_s}, {u"a1"_s, QString()}, {u"0001"_s, u"佐藤花子"_s},
        {u"1"_s, QString()},      {u"b2"_s, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        HeaderEditor h;
        h.openToAdd();
        fillNewCustomer(h, c.code);
        h.click(u"SpeedB_Save"_s);
        if (c.takenBy.isEmpty()) {
            EXPECT_EQ(h.result(), u"OK"_s);
            EXPECT_EQ(h.customer().UserCD, c.code);
        } else {
            EXPECT_EQ(h.result(), u"CANCEL"_s);
            EXPECT_TRUE(h.isOpen());
            EXPECT_EQ(h.env.dialogs.lastKind(), u"message"_s);
            EXPECT_EQ(h.env.dialogs.lastText(), u"指定の顧客コード号は既に\r\n"_s + c.takenBy +
                                                    u"さん用で登録されています。"_s);
            EXPECT_FALSE(h.editor->result().has_value());
        }
    }
}

// Path separators, "..", a colon, wildcards, a pipe, angle brackets and leading or trailing spaces
// are each refused with a message starting 顧客コード.
TEST(UserHedForm, CodesThatCannotNameFilesAreRefused) {
    const QStringList refused{u"a/b"_s, u"a\\b"_s, u".."_s,  u"x:1"_s,  u"a*b"_s,
                              u"A1 "_s, u" A1"_s,  u"a|b"_s, u"a<b>"_s, u"a?"_s};
    for (const QString& code : refused) {
        SCOPED_TRACE(code.toStdString());
        HeaderEditor h;
        h.openToAdd();
        fillNewCustomer(h, code);
        h.click(u"SpeedB_Save"_s);
        EXPECT_EQ(h.result(), u"CANCEL"_s);
        EXPECT_TRUE(h.isOpen());
        ASSERT_EQ(h.env.dialogs.boxes.size(), 1);
        EXPECT_TRUE(h.env.dialogs.lastText().startsWith(u"顧客コード"_s));
        EXPECT_EQ(h.text(u"Edt_UserCD"_s), code); // the typed code stays to be corrected
        EXPECT_FALSE(h.editor->result().has_value());
    }
}

TEST(UserHedForm, CodesAreCheckedAsTheyWillBeStored) {
    // , ' " \ are taken out of every field; what is left of a code must still name files.
    const QStringList refused{u".'."_s, u",A ,"_s, u"\".\"."_s, u"A\\ "_s};
    for (const QString& code : refused) {
        SCOPED_TRACE(code.toStdString());
        HeaderEditor h;
        h.openToAdd();
        fillNewCustomer(h, code);
        h.click(u"SpeedB_Save"_s);
        EXPECT_EQ(h.result(), u"CANCEL"_s);
        EXPECT_TRUE(h.isOpen());
        ASSERT_EQ(h.env.dialogs.boxes.size(), 1);
        EXPECT_TRUE(h.env.dialogs.lastText().startsWith(u"顧客コード"_s));
        EXPECT_EQ(h.text(u"Edt_UserCD"_s), code); // the typed code stays to be corrected
        EXPECT_FALSE(h.editor->result().has_value());
    }
}

// Each character outside the table's code page is named in the message, with a replacement such as
// 吉 where one is offered. The typed text is kept and nothing is handed back.
TEST(UserHedForm, CharactersTheTableCannotStoreAreNamedAndTheInputKept) {
    struct Case {
        QString field, typed, named;
    };
    const QList<Case> cases{
        {u"Edt_UserName"_s, u"𠮷田太郎"_s, u"「𠮷」→「吉」"_s},
        {u"Edt_Kana"_s, u"ヨシダ😀"_s, u"「😀」"_s},
        {u"Edt_Addrees"_s, u"東京都♡区"_s, u"「♡」"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field.toStdString());
        HeaderEditor h;
        h.openToAdd();
        fillNewCustomer(h, u"C9"_s);
        // setText places the whole string at once, without going through typing.
        h.edit(c.field)->setText(c.typed);
        h.click(u"SpeedB_Save"_s);
        EXPECT_EQ(h.result(), u"CANCEL"_s);
        EXPECT_TRUE(h.isOpen());
        ASSERT_EQ(h.env.dialogs.boxes.size(), 1);
        EXPECT_TRUE(h.env.dialogs.lastText().contains(c.named))
            << h.env.dialogs.lastText().toStdString();
        EXPECT_EQ(h.text(c.field), c.typed);
        EXPECT_FALSE(h.editor->result().has_value());
    }
    // The input method's forms of 〜 and − are stored as the code page's own.
    HeaderEditor h;
    h.openToAdd();
    fillNewCustomer(h, u"C9"_s);
    h.edit(u"Edt_Addrees"_s)->setText(u"東京都〜港区−1"_s);
    h.click(u"SpeedB_Save"_s);
    EXPECT_EQ(h.result(), u"OK"_s);
}

// A cell copied from a spreadsheet carries a line break, a tab, sometimes a NUL: none of
// them may reach the customer's line, where a line break would start a bogus customer.
TEST(UserHedForm, PastedLineBreaksTabsAndNulsAreRemovedFromEveryField) {
    HeaderEditor h;
    h.openToAdd();
    WindowDriver ui(*h.editor);
    // The four-character string is CR, LF, tab and NUL; fromUtf16 with an explicit length keeps
    // the NUL.
    const QString junk = QString::fromUtf16(u"\r\n\t\0", 4);
    ui.paste(u"Edt_UserCD"_s, u"C9"_s);
    ui.paste(u"Edt_UserName"_s, u"山田"_s + junk + u"太郎\n"_s);
    ui.paste(u"Edt_Kana"_s, u"ヤマダ\tタロウ"_s + junk);
    ui.paste(u"Edt_Addrees"_s, u"東京都\r\n港区"_s + junk);
    ui.paste(u"Edt_Tel1"_s, u"03-1111"_s + junk);
    ui.paste(u"Edt_tel2"_s, junk + u"090"_s);
    // The pasted text stays in the field as it was until the save, which is where the cleaning
    // happens.
    ASSERT_EQ(h.text(u"Edt_UserName"_s), u"山田"_s + junk + u"太郎\n"_s);
    h.click(u"SpeedB_Save"_s);

    EXPECT_EQ(h.result(), u"OK"_s);
    EXPECT_EQ(h.customer().toLine(),
              u"C9,山田太郎,ヤマダタロウ,   -    ,東京都港区,03-1111,090,19000101"_s);

    // A code names the customer's files: a control character in it is refused, not taken out.
    HeaderEditor again;
    again.openToAdd();
    fillNewCustomer(again, u"C9"_s);
    WindowDriver(*again.editor).paste(u"Edt_UserCD"_s, u"C9\r\n"_s);
    again.click(u"SpeedB_Save"_s);
    EXPECT_EQ(again.result(), u"CANCEL"_s);
    EXPECT_EQ(again.env.dialogs.lastText(), u"顧客コードに制御文字は使えません。"_s);
}

// To add, the code is required as well. To change, the message leaves the code out because the
// code field is disabled. A refused save still shows the name with its comma removed.
TEST(UserHedForm, RequiredFieldsPerMode) {
    {
        HeaderEditor h;
        h.openToAdd();
        fillNewCustomer(h, u"N1"_s);
        h.type(u"Edt_UserName"_s, u"名前,だけ"_s);
        h.type(u"Edt_Kana"_s, QString());
        h.click(u"SpeedB_Save"_s);
        EXPECT_EQ(h.env.dialogs.lastText(),
                  u"顧客コード、顧客名、フリガナ、〒・住所は必須入力となります。"_s);
        EXPECT_EQ(h.text(u"Edt_UserName"_s), u"名前だけ"_s); // cleaned text stays shown
        EXPECT_TRUE(h.isOpen());
    }
    {
        HeaderEditor h;
        h.openToChange(0);
        h.type(u"Edt_Addrees"_s, QString());
        h.click(u"SpeedB_Save"_s);
        EXPECT_EQ(h.env.dialogs.lastText(), u"顧客名、フリガナ、〒・住所は必須入力となります。"_s);
        EXPECT_EQ(h.result(), u"CANCEL"_s);
    }
}

// Changing keeps the code, with its field disabled, and the last date 20240110; only Tel1 differs
// in the stored line.
TEST(UserHedForm, ChangeKeepsCodeAndLastDate) {
    HeaderEditor h;
    h.openToChange(0);
    EXPECT_FALSE(h.edit(u"Edt_UserCD"_s)->isEnabled());
    EXPECT_EQ(h.text(u"MaskEdt_Zip"_s), u"150-0001"_s);
    h.type(u"Edt_Tel1"_s, u"03-9999-9999"_s);
    h.click(u"SpeedB_Save"_s);
    EXPECT_EQ(h.result(), u"OK"_s);
    EXPECT_EQ(h.customer().toLine(),
              u"A1,山田太郎,ヤマダタロウ,150-0001,東京都渋谷区神宮前,03-9999-9999,,20240110"_s);
}

// Zip3.Tbl holds 1500001 twice, so the expected address shows that the first line wins. The lookup
// only runs once seven digits are typed: "150" and then "0001", added without clearing, make
// 1500001. The cursor goes to the end of the filled address and focus moves there.
TEST(UserHedForm, PostalCodeFillsTheAddress) {
    HeaderEditor h;
    h.env.writeLines(u"Zip3.Tbl"_s, {u"1000005,東京都,千代田区,丸の内"_s,
                                     u"1500001,東京都,渋谷区,神宮前"_s, u"1500001,重複,行,です"_s});
    h.openToAdd();
    QLineEdit* address = h.edit(u"Edt_Addrees"_s);
    QLineEdit* zip = h.edit(u"MaskEdt_Zip"_s);
    EXPECT_EQ(zip->displayText(), u"___-____"_s);

    h.type(u"Edt_Addrees"_s, u"手入力"_s);
    h.type(u"MaskEdt_Zip"_s, u"150"_s);
    EXPECT_EQ(address->text(), u"手入力"_s); // not seven digits yet
    typeText(zip, u"0001"_s);
    EXPECT_EQ(address->text(), u"東京都渋谷区神宮前"_s); // the first line of the code
    EXPECT_EQ(address->cursorPosition(), address->text().size());
    EXPECT_EQ(h.editor->focusWidget(), address);

    h.type(u"Edt_Addrees"_s, u"神宮前一丁目"_s);
    h.type(u"MaskEdt_Zip"_s, u"9999999"_s);
    EXPECT_EQ(address->text(), u"神宮前一丁目"_s); // unknown code: the address stays

    h.type(u"Edt_UserCD"_s, u"Z1"_s);
    h.type(u"Edt_UserName"_s, u"郵便"_s);
    h.type(u"Edt_Kana"_s, u"ユウビン"_s);
    // Clearing the postal code leaves no digits, and the stored value is the empty mask.
    h.type(u"MaskEdt_Zip"_s, QString());
    h.click(u"SpeedB_Save"_s);
    EXPECT_EQ(h.result(), u"OK"_s);
    EXPECT_EQ(h.customer().Zip, u"   -    "_s); // no digits: stored as the empty mask
}

// With every region flag "0", the first seven-digit code shows one information box and leaves the
// address alone. A second code in the same editing shows nothing more.
TEST(UserHedForm, ALookupWithoutAnyRegionSelectedSaysSoOnce) {
    const QString notice =
        u"郵便番号データの地域が選択されていません。各種設定で地域を選んで下さい。"_s;
    HeaderEditor h;
    h.env.state.settings.RegionFlags.fill(u"0"_s); // as after a new installation
    h.openToAdd();
    h.type(u"Edt_Addrees"_s, u"手入力"_s);
    h.type(u"MaskEdt_Zip"_s, u"1500001"_s);
    EXPECT_EQ(h.env.dialogs.texts(), QStringList{notice});
    EXPECT_EQ(h.env.dialogs.lastKind(), u"情報"_s);
    EXPECT_EQ(h.text(u"Edt_Addrees"_s), u"手入力"_s);
    h.type(u"MaskEdt_Zip"_s, u"1000005"_s);
    EXPECT_EQ(h.env.dialogs.boxes.size(), 1); // once per editing, not at every key

    // A region selected: a code it does not hold stays quiet.
    HeaderEditor selected;
    selected.env.state.settings.RegionFlags[4] = u"-1"_s;
    selected.openToAdd();
    selected.type(u"MaskEdt_Zip"_s, u"1500001"_s);
    EXPECT_TRUE(selected.env.dialogs.boxes.isEmpty());
}

// Each case runs with both answers. Adding: an address alone does not count as a change, but a
// code or reading does. Changing: a phone does not count, but name, postal code or address do. The
// editor stays open only when it asked and was answered No.
TEST(UserHedForm, CancelAsksOnlyWhenSomethingCountsAsChanged) {
    struct Case {
        const char* what;
        bool changeMode;
        QString field, text;
        bool asks;
    };
    const QList<Case> cases{
        {"add, nothing typed", false, QString(), QString(), false},
        {"add, address only", false, u"Edt_Addrees"_s, u"どこか"_s, false},
        {"add, code", false, u"Edt_UserCD"_s, u"X"_s, true},
        {"add, reading", false, u"Edt_Kana"_s, u"カナ"_s, true},
        {"change, phone only", true, u"Edt_tel2"_s, u"090"_s, false},
        {"change, nothing", true, QString(), QString(), false},
        {"change, name", true, u"Edt_UserName"_s, u"別名"_s, true},
        {"change, postal code", true, u"MaskEdt_Zip"_s, u"1234567"_s, true},
        {"change, address", true, u"Edt_Addrees"_s, u"別住所"_s, true},
    };
    const QString question =
        u"内容が変更されています。\r\nこのままキャンセルしても宜しいですか？"_s;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool answer : {false, true}) {
            HeaderEditor h;
            if (c.changeMode)
                h.openToChange(1);
            else
                h.openToAdd();
            if (!c.field.isEmpty())
                h.type(c.field, c.text);
            // No result exists yet, so before holds the customer that was handed in, or an empty
            // one when adding.
            const UserRow before = h.customer();
            h.env.dialogs.answers.enqueue(answer);
            h.click(u"SpeedB_Exit"_s);
            EXPECT_EQ(h.env.dialogs.texts(), c.asks ? QStringList{question} : QStringList{});
            const bool stays = c.asks && !answer;
            EXPECT_EQ(h.isOpen(), stays);
            EXPECT_EQ(h.result(), u"CANCEL"_s);
            EXPECT_EQ(h.customer().toLine(), before.toLine()); // nothing handed back
            if (stays && !c.field.isEmpty()) {
                // "1234567" typed into the masked field reads back as 123-4567.
                EXPECT_EQ(h.text(c.field), c.field == u"MaskEdt_Zip"_s ? u"123-4567"_s : c.text);
            }
        }
    }
}

// Escape takes the same path as SpeedB_Exit. With no answer queued, the question ends on No and
// the editor stays open.
TEST(UserHedForm, EscapeGoesThroughTheCancelCheck) {
    HeaderEditor h;
    h.openToAdd();
    h.type(u"Edt_UserCD"_s, u"X"_s);
    QTest::keyClick(h.editor.get(), Qt::Key_Escape);
    EXPECT_TRUE(h.isOpen()); // unplanned question answers no
    EXPECT_EQ(h.env.dialogs.boxes.size(), 1);
}

// At row 0, SpeedB_Mae gives a notice and does not move. SpeedB_Next loads row 1 with its code
// field disabled. A changed name asks before moving: No keeps the row and the typed text, and Yes
// drops the change and loads row 2.
TEST(UserHedForm, PreviousAndNextStepTheListRow) {
    HeaderEditor h;
    h.openToChange(0);
    h.click(u"SpeedB_Mae"_s);
    EXPECT_EQ(h.env.dialogs.lastKind(), u"情報"_s);
    EXPECT_EQ(h.env.dialogs.lastText(), u"最初の顧客台帳です。"_s);

    h.click(u"SpeedB_Next"_s);
    EXPECT_EQ(h.grid->currentIndex().row(), 1);
    EXPECT_EQ(h.text(u"Edt_UserCD"_s), u"0001"_s);
    EXPECT_EQ(h.text(u"Edt_UserName"_s), u"佐藤花子"_s);
    EXPECT_FALSE(h.edit(u"Edt_UserCD"_s)->isEnabled());

    // A changed name asks first; "no" keeps the customer and the typed text.
    h.type(u"Edt_UserName"_s, u"佐藤改"_s);
    h.env.dialogs.answers.enqueue(false);
    h.click(u"SpeedB_Next"_s);
    EXPECT_EQ(h.grid->currentIndex().row(), 1);
    EXPECT_EQ(h.text(u"Edt_UserName"_s), u"佐藤改"_s);

    h.env.dialogs.answers.enqueue(true);
    h.click(u"SpeedB_Next"_s);
    EXPECT_EQ(h.grid->currentIndex().row(), 2);
    EXPECT_EQ(h.text(u"Edt_UserName"_s), u"鈴木一郎"_s);
    // B2's empty mask "   -    " reads back through text() as "-".
    EXPECT_EQ(h.text(u"MaskEdt_Zip"_s), u"-"_s); // the empty mask, shown as blanks

    h.click(u"SpeedB_Next"_s);
    EXPECT_EQ(h.env.dialogs.lastText(), u"最後の顧客台帳です。"_s);

    h.type(u"Edt_Addrees"_s, u"大阪府堺市"_s);
    // The save after stepping changes B2, the row now shown, and not the row the editor was opened
    // on.
    h.click(u"SpeedB_Save"_s);
    EXPECT_EQ(h.result(), u"OK"_s);
    EXPECT_EQ(h.customer().toLine(),
              u"B2,鈴木一郎,スズキイチロウ,   -    ,大阪府堺市,,,19000101"_s);
}

namespace {

// A1's history gets two records in User_A1.Dat, two Memo files and one Tenpu file.
void writeHistoryOfA1(const TestEnv& env) {
    env.writeLines(u"User_A1.Dat"_s,
                   {u"20240101_090000,2024/01/01,点検,,1,,,,,,,,,,,0,2024/01/01,,田中"_s,
                    u"20240110_100000,2024/01/10,修理,,1,,,,,,,,,,,0,2024/01/10,,田中"_s});
    env.writeLines(u"A1_Memo_20240101_0900001.dat"_s, {u"内容"_s});
    env.writeLines(u"A1_Memo_20240110_1000002.dat"_s, {u"次回"_s});
    env.writeLines(u"A1_Tenpu_20240110_100000.dat"_s, {u"/home/u/見積.pdf"_s});
}

} // namespace

// After Yes, the history file and both Memo files are removed and copied into BkupSystemFolder,
// while the Tenpu file stays. The store announces A1 once, and the customer handed back keeps only
// its code and last date.
TEST(UserHedForm, DeleteRemovesTheHistoryAndHandsBackTheCode) {
    HeaderEditor h;
    writeHistoryOfA1(h.env);
    QStringList announced;
    QObject::connect(&h.env.store, &DataStore::historyChanged,
                     [&announced](const QString& code) { announced.append(code); });
    h.openToChange(0);
    h.env.dialogs.answers.enqueue(true);
    h.click(u"SpeedB_Del"_s);

    EXPECT_EQ(announced, QStringList{u"A1"_s}) << "the store announces the removed history";
    EXPECT_EQ(h.result(), u"DEL"_s);
    EXPECT_FALSE(h.isOpen());
    EXPECT_EQ(h.customer().toLine(), u"A1,,,,,,,20240110"_s);
    EXPECT_TRUE(h.editor->result().has_value());
    EXPECT_EQ(h.env.state.DataUpdated, 1);
    ASSERT_EQ(h.env.dialogs.boxes.size(), 2);
    EXPECT_TRUE(h.env.dialogs.boxes[0].text.startsWith(u"現在表示されています顧客台帳を\r\n"_s));
    EXPECT_EQ(h.env.dialogs.boxes[1].kind, u"message"_s);
    EXPECT_EQ(h.env.dialogs.boxes[1].text, u"指定の顧客台帳は削除されました。"_s);
    EXPECT_FALSE(h.env.exists(u"User_A1.Dat"_s));
    EXPECT_FALSE(h.env.exists(u"A1_Memo_20240101_0900001.dat"_s));
    EXPECT_FALSE(h.env.exists(u"A1_Memo_20240110_1000002.dat"_s));
    EXPECT_TRUE(h.env.exists(u"A1_Tenpu_20240110_100000.dat"_s));
    EXPECT_EQ(h.env.readLines(h.env.state.BkupSystemFolder + u"A1_Memo_20240110_1000002.dat"_s),
              QStringList{u"次回"_s});
    EXPECT_EQ(h.env.readLines(h.env.state.BkupSystemFolder + u"User_A1.Dat"_s).size(), 2);
}

// No keeps everything and hands back nothing. In the second block, the backup copies cannot be
// written, so an error box is shown, the error log gets text and every history file remains.
TEST(UserHedForm, DeleteAnsweredNoOrFailingKeepsEverything) {
    {
        HeaderEditor h;
        writeHistoryOfA1(h.env);
        h.openToChange(0);
        h.env.dialogs.answers.enqueue(false);
        h.click(u"SpeedB_Del"_s);
        EXPECT_TRUE(h.isOpen());
        EXPECT_EQ(h.result(), u"CANCEL"_s);
        EXPECT_TRUE(h.env.exists(u"User_A1.Dat"_s));
    }
    {
        HeaderEditor h;
        writeHistoryOfA1(h.env);
        // The safety copies cannot be made: the system backup folder is a file.
        QDir(h.env.state.BkupSystemFolder).removeRecursively();
        // chopped(1) drops the folder path's trailing separator, so the file takes the folder's
        // place.
        h.env.writeFile(h.env.state.BkupSystemFolder.chopped(1), "x");
        h.openToChange(0);
        h.env.dialogs.answers.enqueue(true);
        h.click(u"SpeedB_Del"_s);
        EXPECT_TRUE(h.isOpen());
        EXPECT_EQ(h.result(), u"CANCEL"_s);
        EXPECT_FALSE(h.editor->result().has_value());
        EXPECT_EQ(h.env.dialogs.lastKind(), u"エラー"_s);
        EXPECT_TRUE(h.env.exists(u"User_A1.Dat"_s));
        EXPECT_TRUE(h.env.exists(u"A1_Memo_20240101_0900001.dat"_s));
        EXPECT_FALSE(h.env.state.ErrorLogText.isEmpty());
    }
}
