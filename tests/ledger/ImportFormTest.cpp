// 顧客データの取り込み driven as a user would: a file picked, its columns mapped, the
// checks read, the import confirmed, and User.Tbl compared byte for byte.
#include "Succeeded.h"
#include "TestEnv.h"

#include "DialogDriver.h"
#include "ledger/ImportUnit.h"
#include "shell/MainUnit.h"
#include "store/files/IniFile.h"
#include "widgets/RecordTableModel.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace kivora;
using namespace kivora::testing;
using namespace Qt::StringLiterals;

namespace {

// A file that fails to open is reported as a test failure, and the empty bytes are still returned,
// so the test goes on.
QByteArray legacy(const QString& name) {
    QFile file(QStringLiteral(KIVORA_FIXTURES_DIR "/legacy/") + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

// An address-book export: a header, the address in parts, a cell on two lines, a
// customer already registered under another code, a postal code that lost its leading
// zero and a code the table has.
const QString kExport =
    u"氏名,フリガナ,〒,都道府県,市区町村,番地,電話番号,顧客番号\r\n"
    u"新井一郎,アライイチロウ,1000001,東京都,千代田区,千代田2-2,03-1234-0000,\r\n"
    u"\"﨑山　商店\",サキヤマショウテン,\"530-0001\",大阪府,大阪市北区,\"梅田1-1\r\n3F\",,\r\n"
    u"川崎二郎,カワサキジロウ,600001,北海道,札幌市,北1条,,\r\n"
    u"重複,チョウフク,,東京都,港区,芝1,,C002\r\n"
    u"佐藤別人,サトウベツジン,,大阪府,大阪市北区,梅田2,06-4444-4444,\r\n"_s;

// The legacy User.Tbl fixture is written before the form is built, so the form's checks see the
// registered customers.
struct Window {
    Window() {
        env.writeFile(u"User.Tbl"_s, legacy(u"User.Tbl"_s));
        form = std::make_unique<TImportForm>(env.context);
        form->show();
    }
    // A missing control is reported with its name and comes back as null.
    template <typename T> T* find(const QString& name) const {
        T* control = form->findChild<T*>(name);
        EXPECT_NE(control, nullptr) << name.toStdString();
        return control;
    }
    void click(const QString& name) { QTest::mouseClick(find<QPushButton>(name), Qt::LeftButton); }
    // The file is written into the app folder and its path queued as the file dialog's answer
    // before SpeedB_File is clicked. The queue has to be filled first for the click to pick it.
    void open(const QString& fileName, const QByteArray& bytes) {
        const QString path = env.appFolder() + fileName;
        env.writeFile(path, bytes);
        env.dialogs.paths.enqueue(path);
        click(u"SpeedB_File"_s);
    }
    // Combo index 0 means no column, so the result is the file's 0-based column, or -1 when the
    // field is unmapped. For example, index 1 gives 0.
    int mapped(const QString& field) const {
        return find<QComboBox>(u"ComboB_"_s + field)->currentIndex() - 1;
    }

    TestEnv env;
    std::unique_ptr<TImportForm> form;
};

} // namespace

TEST(ImportForm, AnExportComesInWithItsProblemsListedAndOnlyNewLinesAdded) {
    Window w;
    // This counts customersChanged announcements. The import is expected to announce exactly once
    // for all its lines.
    int customersAnnounced = 0;
    QObject::connect(&w.env.store, &DataStore::customersChanged,
                     [&customersAnnounced] { ++customersAnnounced; });
    const QByteArray before = w.env.readFile(u"User.Tbl"_s);
    w.open(u"顧客.csv"_s, sjis(kExport));

    EXPECT_TRUE(w.find<QCheckBox>(u"CheckB_Header"_s)->isChecked());
    // The header's names place the columns.
    EXPECT_EQ(w.mapped(u"Name"_s), 0);
    EXPECT_EQ(w.mapped(u"Kana"_s), 1);
    EXPECT_EQ(w.mapped(u"Zip"_s), 2);
    EXPECT_EQ(w.mapped(u"Pref"_s), 3);
    EXPECT_EQ(w.mapped(u"City"_s), 4);
    EXPECT_EQ(w.mapped(u"Address"_s), 5);
    EXPECT_EQ(w.mapped(u"Tel1"_s), 6);
    EXPECT_EQ(w.mapped(u"Code"_s), 7);
    EXPECT_EQ(w.mapped(u"Tel2"_s), -1);
    // The first rows are shown, the header as the columns' captions.
    auto* grid = w.find<QTableWidget>(u"StringGrid1"_s);
    // Five rows are the export's data lines, and the header line becomes the captions. The cell
    // spanning two physical lines is shown with its line break in row 1, column 5.
    EXPECT_EQ(grid->rowCount(), 5);
    EXPECT_EQ(grid->item(1, 5)->text(), u"梅田1-1\n3F"_s);
    EXPECT_TRUE(grid->horizontalHeaderItem(0)->text().contains(u"氏名"_s));

    const QString summary = w.find<QLabel>(u"Lbl_Summary"_s)->text();
    EXPECT_TRUE(summary.contains(u"追加する顧客：3件（うち顧客コードを割り当てるもの 3件）"_s))
        << summary.toStdString();
    EXPECT_TRUE(summary.contains(u"取り込まない行：2件"_s));
    const QString details = w.find<QPlainTextEdit>(u"Memo_Result"_s)->toPlainText();
    EXPECT_TRUE(details.contains(u"5行目　郵便番号が正しくない"_s)) << details.toStdString();
    EXPECT_TRUE(details.contains(u"6行目　顧客コードが登録済み：「C002」は 髙橋工務店 さん"_s));
    // 佐藤別人 shares the phone of customer C004, listed but still added.
    EXPECT_TRUE(details.contains(u"7行目　C008　佐藤別人 → C004　"_s));
    EXPECT_TRUE(details.contains(u"3行目　セル内の改行を空白にしました。"_s));

    // One Yes answers the confirmation; the second box is the completion message.
    w.env.dialogs.answers.enqueue(true);
    w.click(u"SpeedB_Import"_s);
    ASSERT_EQ(w.env.dialogs.boxes.size(), 2) << w.env.dialogs.texts().join(u'|').toStdString();
    EXPECT_EQ(w.env.dialogs.boxes[0].kind, u"確認"_s);
    EXPECT_TRUE(w.env.dialogs.boxes[0].text.endsWith(u"3件の顧客を追加します。よろしいですか？"_s));
    EXPECT_EQ(w.env.dialogs.lastText(), u"3件の顧客を取り込みました。"_s);
    EXPECT_FALSE(w.form->isVisible());

    // Every line that was there is byte-identical (the NEC-selected 﨑 of C001, the IBM №
    // of C005, C003's damaged bytes); the new ones follow in code order.
    EXPECT_EQ(w.env.readFile(u"User.Tbl"_s),
              before + sjis(u"C006,新井一郎,アライイチロウ,100-0001,東京都千代田区千代田2-2,"
                            u"03-1234-0000,,19000101\r\n"
                            u"C007,﨑山　商店,サキヤマショウテン,530-0001,大阪府大阪市北区梅田1-1 "
                            u"3F,,,19000101\r\n"
                            u"C008,佐藤別人,サトウベツジン,   -    ,大阪府大阪市北区梅田2,"
                            u"06-4444-4444,,19000101\r\n"_s));
    // One import raises DataUpdated once and announces once.
    EXPECT_EQ(w.env.state.DataUpdated, 1);
    EXPECT_EQ(customersAnnounced, 1);

    // The mapping is remembered in Size.ini's own section.
    const IniFile ini(w.env.state.SizeIniPath);
    EXPECT_EQ(ini.readString(u"IMPORT"_s, u"NAME"_s, {}), u"1"_s);
    EXPECT_EQ(ini.readString(u"IMPORT"_s, u"CODE"_s, {}), u"8"_s);
    EXPECT_EQ(ini.readString(u"IMPORT"_s, u"TEL2"_s, {}), u"0"_s);
    EXPECT_EQ(ini.readString(u"IMPORT"_s, u"HEADER"_s, {}), u"-1"_s);
}

TEST(ImportForm, TheRememberedMappingIsOfferedForTheNextFile) {
    Window w;
    // Remembered columns are 1-based with 0 for none, and header "0" leaves the header box
    // unchecked for this one tab-separated line.
    w.env.state.settings.ImportColumns = {0, 2, 3, 0, 0, 0, 1, 0, 4, 0};
    w.env.state.settings.ImportHeader = u"0"_s;
    w.open(u"next.txt"_s, sjis(u"東京都港区芝5-1\t石田\tイシダ\t03-0000-1111\r\n"_s));
    EXPECT_FALSE(w.find<QCheckBox>(u"CheckB_Header"_s)->isChecked());
    EXPECT_EQ(w.mapped(u"Address"_s), 0);
    EXPECT_EQ(w.mapped(u"Name"_s), 1);
    EXPECT_EQ(w.mapped(u"Kana"_s), 2);
    EXPECT_EQ(w.mapped(u"Tel1"_s), 3);
    EXPECT_EQ(w.mapped(u"Code"_s), -1);
    EXPECT_TRUE(w.find<QLabel>(u"Lbl_Summary"_s)->text().contains(u"追加する顧客：1件"_s));

    // Unmapping the reading leaves nothing to import; answering No to the question
    // writes nothing either.
    w.find<QComboBox>(u"ComboB_Kana"_s)->setCurrentIndex(0);
    EXPECT_FALSE(w.find<QPushButton>(u"SpeedB_Import"_s)->isEnabled());
    w.find<QComboBox>(u"ComboB_Kana"_s)->setCurrentIndex(3);
    ASSERT_TRUE(w.find<QPushButton>(u"SpeedB_Import"_s)->isEnabled());
    const QByteArray before = w.env.readFile(u"User.Tbl"_s);
    // Answering No to the confirmation writes neither User.Tbl nor Size.ini, and the form stays
    // open.
    w.env.dialogs.answers.enqueue(false);
    w.click(u"SpeedB_Import"_s);
    EXPECT_EQ(w.env.readFile(u"User.Tbl"_s), before);
    EXPECT_FALSE(w.env.exists(u"Size.ini"_s));
    EXPECT_TRUE(w.form->isVisible());
}

TEST(ImportForm, AWorkbookSavedAsCsvIsRefusedWithAClearMessage) {
    Window w;
    const QByteArray before = w.env.readFile(u"User.Tbl"_s);
    // The bytes are not text. The warning names .xlsx, Import stays disabled and User.Tbl is left
    // untouched.
    w.open(u"顧客.csv"_s, QByteArray("PK\x03\x04\x14\x00\x06\x00", 8) + "xl/workbook.xml");
    ASSERT_EQ(w.env.dialogs.boxes.size(), 1);
    EXPECT_EQ(w.env.dialogs.lastKind(), u"警告"_s);
    EXPECT_TRUE(
        w.env.dialogs.lastText().contains(u"テキスト形式（CSV・タブ区切り）のファイルではない"_s));
    EXPECT_TRUE(w.env.dialogs.lastText().contains(u".xlsx"_s));
    EXPECT_FALSE(w.find<QPushButton>(u"SpeedB_Import"_s)->isEnabled());
    EXPECT_EQ(w.env.readFile(u"User.Tbl"_s), before);
}

// Each mapping combo has a label named Lbl_ plus the combo's name after its seven-character prefix
// ComboB_. The label is the combo's buddy, and its text equals the combo's accessible name.
TEST(ImportForm, EveryMappingChoiceIsNamedByItsLabel) {
    Window w;
    const auto combos = w.form->findChildren<QComboBox*>();
    ASSERT_EQ(combos.size(), kImportFields);
    for (QComboBox* combo : combos) {
        SCOPED_TRACE(combo->objectName().toStdString());
        EXPECT_TRUE(combo->objectName().startsWith(u"ComboB_"_s));
        EXPECT_FALSE(combo->accessibleName().isEmpty());
        auto* label = w.find<QLabel>(u"Lbl_"_s + combo->objectName().mid(7));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->buddy(), combo);
        EXPECT_EQ(label->text(), combo->accessibleName());
    }
}

// The whole application runs here. The main form is built over its own app folder, and the menu
// action N25 opens the import. The planned visit in Kivo.dat names C2 before the table holds C2,
// so the overview's first row has no name until the import adds 鈴木.
TEST(ImportForm, OpenedFromTheMainMenuAndTheOverviewShowsTheNewCustomer) {
    TestEnv env;
    MainState state;
    const QString appFolder = env.appFolder() + u"app/"_s;
    QDir().mkpath(appFolder + u"Data/"_s);
    env.writeFile(appFolder + u"Data/User.Tbl"_s,
                  sjis(u"C1,田中,タナカ,   -    ,東京都,,,19000101\r\n"_s));
    // A visit planned for a customer the table does not hold yet.
    env.writeFile(appFolder + u"Data/Kivo.dat"_s, sjis(u"K1,C2,2024/09/01,点検,佐藤\r\n"_s));
    env.writeFile(appFolder + u"in.csv"_s, sjis(u"C2,鈴木,スズキ,,大阪府堺市1,,\r\n"_s));
    TMainForm form(state, Services{env.dialogs, env.clock, env.launcher});
    ASSERT_TRUE(form.FormCreate({appFolder, env.appFolder() + u"config/"_s}));
    ASSERT_EQ(form.overviewModel()->text(0, OvName), QString());

    auto* action = form.findChild<QAction*>(u"N25"_s);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), u"顧客データの取り込み"_s);
    // The path and the Yes answer are queued before the action runs. whenShown clicks through the
    // import once the dialog appears, and rejects the dialog if it is still visible, so trigger()
    // returns.
    env.dialogs.paths.enqueue(appFolder + u"in.csv"_s);
    env.dialogs.answers.enqueue(true);
    whenShown<TImportForm>([](TImportForm* import) {
        QTest::mouseClick(import->findChild<QPushButton*>(u"SpeedB_File"_s), Qt::LeftButton);
        QTest::mouseClick(import->findChild<QPushButton*>(u"SpeedB_Import"_s), Qt::LeftButton);
        if (import->isVisible())
            import->done(QDialog::Rejected);
    });
    action->trigger();
    EXPECT_EQ(env.dialogs.lastText(), u"1件の顧客を取り込みました。"_s);
    EXPECT_EQ(form.overviewModel()->text(0, OvName), u"鈴木"_s);
    EXPECT_EQ(state.DataUpdated, 1);
}
