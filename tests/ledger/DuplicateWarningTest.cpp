// The header editor asks before registering a customer that looks like one the data store
// holds, through the store's index.
#include "DialogDriver.h"
#include "TestEnv.h"

#include "ledger/Sub_UserHedUnit.h"
#include "ledger/Sub_UserSelUnit.h"
#include "store/records/Customers.h"
#include "widgets/RecordTableModel.h"
#include "widgets/StringGridView.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace kivora;
using namespace kivora::testing;
using namespace Qt::StringLiterals;

namespace {

const QStringList kCustomers{
    u"101,山田太郎,ヤマダ タロウ,150-0001,東京都渋谷区神宮前1-2-3,03-1111-2222,090-1234-5678,20240110"_s,
    u"102,佐藤花子,サトウハナコ,100-0005,東京都千代田区丸の内2-7-2,,,19000101"_s,
};

// Editor builds a grid over the customer list's columns, writes two customers to User.Tbl and
// loads the store's records into the grid's model, so the editor it opens has a data store holding
// those customers to compare new input against.
class Editor {
public:
    // The grid gets the model before any records are set. User.Tbl is written before
    // customerRecords() reads it, so the model shows exactly the two lines of kCustomers.
    Editor() {
        grid = new StringGridView(&host);
        grid->setObjectName(u"StringGrid1"_s);
        grid->setGridModel(&model);
        env.writeLines(u"User.Tbl"_s, kCustomers);
        model.setRecords(env.store.customerRecords());
    }
    // Only the mode 変更 selects a grid row and hands that row's customer in. Any other mode passes
    // no customer, which opens the editor to add. Assigning to editor destroys the form opened
    // before.
    void open(const QString& mode, int row = 0) {
        std::optional<UserRow> customer;
        if (mode == u"変更"_s) {
            grid->setCurrentRowKeepingColumn(row);
            customer = model.records()[row].row();
        }
        editor = std::make_unique<TSub_UserHedform>(env.context, customer, &host);
        editor->show();
    }
    // "OK" when the editor handed back an added or changed customer, "CANCEL" when nothing.
    QString result() const {
        if (!editor->result())
            return u"CANCEL"_s;
        // A result means the editor handed a customer back: a deleted one reads "DEL", and an
        // added or changed one reads "OK".
        return editor->result()->done == CustomerEdit::Done::Deleted ? u"DEL"_s : u"OK"_s;
    }
    // The field is cleared and then typed into key by key through typeText, so the editor's own
    // input handlers see the text as a user's typing.
    void type(const QString& name, const QString& text) {
        auto* field = editor->findChild<QLineEdit*>(name);
        field->clear();
        typeText(field, text);
    }
    void save() {
        QTest::mouseClick(editor->findChild<QPushButton*>(u"SpeedB_Save"_s), Qt::LeftButton);
    }
    // The code 900 is not in kCustomers, so any question that follows comes from a likeness in
    // reading, address or phone, not from the code.
    void fillNew(const QString& kana, const QString& address, const QString& tel1) {
        type(u"Edt_UserCD"_s, u"900"_s);
        type(u"Edt_UserName"_s, u"新しい顧客"_s);
        type(u"Edt_Kana"_s, kana);
        type(u"Edt_Addrees"_s, address);
        type(u"Edt_Tel1"_s, tel1);
    }

    // The members are destroyed in reverse order, so editor goes before host. That matters because
    // host is the editor's Qt parent and would otherwise delete it first, and the unique_ptr would
    // then delete it a second time. grid is owned by host.
    TestEnv env;
    RecordTableModel<CustomerRecord> model{TSub_UserSelForm::columns()};
    QWidget host;
    StringGridView* grid = nullptr;
    std::unique_ptr<TSub_UserHedform> editor;
};

// 101 lives in Tokyo and reads ヤマダ, so the only thing it shares with this input is the phone.
// "(090)1234-5678" and the stored 090-1234-5678 have the same digits, 09012345678, and that is
// what the question is about.
TEST(DuplicateWarning, AnsweringNoKeepsTheEditorOpenWithTheInput) {
    Editor e;
    e.open(u"追加"_s);
    e.fillNew(u"タナカ"_s, u"大阪府大阪市北区梅田1-1"_s, u"(090)1234-5678"_s);
    // The answer is queued before the click that asks the question, because the dialog driver
    // hands out queued answers in order.
    e.env.dialogs.answers.enqueue(false);
    e.save();

    ASSERT_EQ(e.env.dialogs.boxes.size(), 1);
    EXPECT_EQ(e.env.dialogs.lastKind(), u"確認"_s);
    const QString question = e.env.dialogs.lastText();
    // The customer is named with code, name, address and phone; the other is not.
    EXPECT_TRUE(question.contains(
        u"101　山田太郎　東京都渋谷区神宮前1-2-3　03-1111-2222 / 090-1234-5678"_s))
        << question.toStdString();
    EXPECT_FALSE(question.contains(u"佐藤花子"_s));
    EXPECT_TRUE(question.endsWith(u"このまま登録しますか？"_s));
    // No leaves the editor open with nothing handed back and the typed phone still in its field.
    EXPECT_TRUE(e.editor->isVisible());
    EXPECT_EQ(e.result(), u"CANCEL"_s);
    EXPECT_EQ(e.editor->findChild<QLineEdit*>(u"Edt_Tel1"_s)->text(), u"(090)1234-5678"_s);

    // Asked again, Yes registers.
    e.env.dialogs.answers.enqueue(true);
    e.save();
    ASSERT_EQ(e.result(), u"OK"_s);
    EXPECT_EQ(e.editor->result()->done, CustomerEdit::Done::Added);
    EXPECT_EQ(e.editor->result()->customer.UserCD, u"900"_s);
    EXPECT_FALSE(e.editor->isVisible());
}

// Each case saves a new customer with no phone. Half-width kana with a space, or hiragana with a
// full-width space, still read as 102's サトウハナコ in 千代田区. A different ward or a reading one
// character off is not asked about.
TEST(DuplicateWarning, SameReadingInTheSameCityAsksAndADifferentOneDoesNot) {
    struct Case {
        QString kana, address;
        bool asked;
    } cases[] = {
        {u"ｻﾄｳ ﾊﾅｺ"_s, u"東京都千代田区一番町5"_s, true},
        {u"さとう　はなこ"_s, u"千代田区丸の内1-1"_s, true}, // prefecture left out
        {u"サトウハナコ"_s, u"東京都港区芝5-1"_s, false},    // another ward
        {u"サトウハルコ"_s, u"東京都千代田区丸の内2-7-2"_s, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kana.toStdString());
        Editor e;
        e.open(u"追加"_s);
        e.fillNew(c.kana, c.address, QString());
        e.save();
        // No answer is queued, so in the asked cases the save ends on No and nothing is handed
        // back.
        EXPECT_EQ(e.env.dialogs.boxes.size(), c.asked ? 1 : 0);
        // An unplanned question answers No.
        EXPECT_EQ(e.result(), c.asked ? u"CANCEL"_s : u"OK"_s);
    }
}

// First, 102's own stored values are not compared with itself. Second, a tel2 typed with spaces as
// "03 1111 2222" has the same digits as 101's 03-1111-2222.
TEST(DuplicateWarning, ChangingACustomerAsksOnlyAboutNewLikenesses) {
    Editor e;
    e.open(u"変更"_s, 1); // 佐藤花子
    // Its own stored values are no duplicate of itself.
    e.type(u"Edt_Addrees"_s, u"東京都千代田区丸の内2-7-3"_s);
    e.save();
    EXPECT_TRUE(e.env.dialogs.boxes.isEmpty());
    EXPECT_EQ(e.result(), u"OK"_s);

    Editor f;
    f.open(u"変更"_s, 1);
    f.type(u"Edt_tel2"_s, u"03 1111 2222"_s); // 山田太郎's phone
    f.save();
    ASSERT_EQ(f.env.dialogs.boxes.size(), 1);
    EXPECT_TRUE(f.env.dialogs.lastText().contains(u"101　山田太郎"_s));
}

TEST(DuplicateWarning, ACustomerSavedThroughTheStoreIsFoundByTheNextCheck) {
    Editor e;
    // The index is in use before the save, so the save has to keep it current.
    e.open(u"追加"_s);
    e.fillNew(u"スズキ"_s, u"大阪府大阪市北区梅田1-1"_s, u"06-5555-6666"_s);
    e.save();
    ASSERT_EQ(e.result(), u"OK"_s);
    // The new customer is saved through the store together with the existing ones. The next save
    // then drops 102. The later checks only pass if the store's index follows both saves.
    QVector<UserRow> customers = e.env.store.customers();
    customers.append(e.editor->result()->customer);
    ASSERT_TRUE(e.env.store.saveCustomers(customers).ok());
    // Deleting 102 through the store drops it from the index as well.
    customers.removeIf([](const UserRow& c) { return c.UserCD == u"102"_s; });
    ASSERT_TRUE(e.env.store.saveCustomers(customers).ok());
    // The model is reloaded so the grid rows match the store before the next open.
    e.model.setRecords(e.env.store.customerRecords());

    // 901 differs from 900 in reading spelling and ward. Its phone 0655556666 has the digits of
    // 900's 06-5555-6666, so exactly one question names 900.
    e.open(u"追加"_s);
    e.type(u"Edt_UserCD"_s, u"901"_s);
    e.type(u"Edt_UserName"_s, u"鈴木"_s);
    e.type(u"Edt_Kana"_s, u"すずき"_s);
    e.type(u"Edt_Addrees"_s, u"東京都港区芝5-1"_s);
    e.type(u"Edt_Tel1"_s, u"0655556666"_s);
    e.save();
    ASSERT_EQ(e.env.dialogs.boxes.size(), 1);
    EXPECT_TRUE(e.env.dialogs.lastText().contains(u"900　新しい顧客"_s));

    // fillNew types 900, which the store now holds, so the code is retyped as 902. The box count
    // is cumulative for this Editor, and staying at 1 means 102's reading and ward raised no
    // question.
    e.open(u"追加"_s);
    e.fillNew(u"サトウハナコ"_s, u"東京都千代田区丸の内1-1"_s, QString());
    e.type(u"Edt_UserCD"_s, u"902"_s);
    e.save();
    EXPECT_EQ(e.env.dialogs.boxes.size(), 1); // 102 is gone: nothing more asked
    EXPECT_EQ(e.result(), u"OK"_s);
}

} // namespace
