// The follow-up window driven offscreen: conditions, look-ups, the list, sorts and outputs.
#include "QueryDriver.h"
#include "TestEnv.h"
#include "queries/IventUnit.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QRadioButton>
#include <memory>

using namespace kivora;
using namespace kivora::testing;
using namespace Qt::StringLiterals;

namespace {

// Builds one 19-field history line: key, date, kind, work name (作業 plus the number), work number,
// part, model, eight empty fields, "0", two empty fields, then the staff name.
QString entry(const QString& key, const QString& date, const QString& kind, const QString& work,
              const QString& part, const QString& model, const QString& man) {
    return QStringList{key, date, kind, u"作業"_s + work, work, part, model, {}, {}, {}, {}, {},
                       {},  {},   {},   u"0"_s,           {},   {},   man}
        .join(u',');
}

// The fixture holds two customers, two staff, two kinds, a live and a cancelled 施工 entry, and a
// live and a cancelled part. C1 has entries dated 05/01 and 04/20, and C2 has one dated 04/25.
class IventForm : public ::testing::Test {
protected:
    IventForm() {
        env.state.settings.SekoWord = u"施工"_s;
        env.state.settings.ZairyoWord = u"材料"_s;
        // UserPath points at the User.Tbl written below, so the form reads these customers.
        env.state.UserPath = env.pathOf(u"User.Tbl"_s);
        const QStringList customers{u"C2,二郎,ｼﾞﾛｳ,222-0000,東京都港区2,03-2,,20240501"_s,
                                    u"C1,一郎,ｲﾁﾛｳ,111-0000,大阪府大阪市1,06-1,090-1,20240501"_s};
        env.writeLines(u"User.Tbl"_s, customers);
        env.writeLines(u"Man.Tbl"_s, {u"山田"_s, u"佐藤"_s});
        env.writeLines(u"Syubetsu.Tbl"_s, {u"点検"_s, u"修理"_s});
        env.writeLines(u"Sekou.Tbl"_s, {u"S1,点検作業,メーカーA,,365,,,,,,"_s,
                                        u"S9,廃止作業,メーカーB,,0,,,,取消,2023/01/01,"_s});
        env.writeLines(u"Zairyo.Tbl"_s, {u"P1,部品一,M,,,,,,,"_s, u"P8,廃止部品,M,,,,,取消,,"_s});
        env.writeLines(
            u"User_C1.Dat"_s,
            {entry(u"a"_s, u"2024/05/01"_s, u"点検"_s, u"S1"_s, u"P1"_s, u"AB-1"_s, u"山田"_s),
             entry(u"b"_s, u"2024/04/20"_s, u"修理"_s, u"S2"_s, {}, {}, u"佐藤"_s)});
        env.writeLines(u"User_C2.Dat"_s,
                       {entry(u"c"_s, u"2024/04/25"_s, u"点検"_s, u"S1"_s, {}, {}, u"佐藤"_s)});
    }
    std::unique_ptr<TIVentForm> open() {
        auto form = std::make_unique<TIVentForm>(env.context);
        // The form is shown so that key and mouse events reach its widgets.
        form->show();
        return form;
    }
    TestEnv env; // today is 2024/05/01
};

} // namespace

// Checks the window's size and dates (both today), the staff and kind lists in file order, the
// disabled outputs, and a 27-column grid whose headers use the 施工 and 材料 words from settings.
TEST_F(IventForm, OpensWithTodayTheListsAndTheWordsInTheHeaders) {
    auto form = open();
    QueryDriver ui(*form);
    EXPECT_EQ(form->windowTitle(), u"顧客フォローアップ");
    EXPECT_EQ(form->size(), QSize(1201, 685));
    EXPECT_EQ(ui.date(u"DateTimeP1"_s), QDate(2024, 5, 1));
    EXPECT_EQ(ui.date(u"DateTimeP2"_s), QDate(2024, 5, 1));
    auto* staff = ui.find<QComboBox>(u"ComboBox1"_s);
    ASSERT_EQ(staff->count(), 2);
    EXPECT_EQ(staff->itemText(1), u"佐藤");
    EXPECT_EQ(ui.find<QComboBox>(u"ComboBox2"_s)->itemText(0), u"点検");
    for (const char* name : {"SpeedB_Excel", "SpeedB_Csv", "SpeedB_DM"})
        EXPECT_FALSE(ui.enabled(QString::fromLatin1(name))) << name;
    EXPECT_EQ(ui.model()->columnCount(), 27);
    EXPECT_EQ(ui.model()->rowCount(), 1);
    const QAbstractItemModel* model = ui.model();
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), u"施工日");
    EXPECT_EQ(model->headerData(7, Qt::Horizontal).toString(), u"材料名");
    EXPECT_EQ(model->headerData(24, Qt::Horizontal).toString(), u"〒");
    // Hidden and shown columns are checked by index, and column 23 is 300 pixels wide.
    for (int hidden : {9, 20, 21, 24, 25, 26})
        EXPECT_TRUE(ui.grid()->isColumnHidden(hidden)) << hidden;
    for (int shown : {1, 8, 22, 23})
        EXPECT_FALSE(ui.grid()->isColumnHidden(shown)) << shown;
    EXPECT_EQ(ui.grid()->columnWidth(23), 300);
}

// From 2024/04/01 to today all three entries match. RadioB_S1 is chosen by default and lists them
// by ascending date.
TEST_F(IventForm, ExtractionListsMatchesByDateWithCountAndSortsFourWays) {
    auto form = open();
    QueryDriver ui(*form);
    ui.setDate(u"DateTimeP1"_s, QDate(2024, 4, 1));
    ui.click(u"SpeedB_New"_s);
    EXPECT_TRUE(env.dialogs.boxes.isEmpty()) << env.dialogs.lastText().toStdString();
    EXPECT_EQ(ui.gridColumn(1), (QStringList{u"2024/04/20"_s, u"2024/04/25"_s, u"2024/05/01"_s}));
    // Column 22 holds the customer name: 04/20 and 05/01 belong to C1 (一郎), 04/25 to C2 (二郎).
    EXPECT_EQ(ui.gridColumn(22), (QStringList{u"一郎"_s, u"二郎"_s, u"一郎"_s}));
    EXPECT_EQ(ui.cell(2, 7), u"部品一");
    // Row 2 is entry a of C1: cell 7 is P1 looked up as 部品一, and cell 26 is C1's second phone,
    // 090-1.
    EXPECT_EQ(ui.cell(2, 26), u"090-1");
    EXPECT_EQ(ui.text(u"Lbl_Sel"_s), u"対象データは、3件です");
    EXPECT_TRUE(ui.enabled(u"SpeedB_Csv"_s));
    EXPECT_TRUE(ui.find<QRadioButton>(u"RadioB_S1"_s)->isChecked());

    // RadioB_S4 orders by customer number in column 21; within C1 the dates keep their earlier
    // order, 04/20 then 05/01.
    ui.click(u"RadioB_S4"_s);
    EXPECT_EQ(ui.gridColumn(21), (QStringList{u"C1"_s, u"C1"_s, u"C2"_s}));
    EXPECT_EQ(ui.gridColumn(1), (QStringList{u"2024/04/20"_s, u"2024/05/01"_s, u"2024/04/25"_s}));
    // RadioB_S3 groups by staff. The 佐藤 rows are b (04/20) and c (04/25), and they stay in that
    // order.
    ui.click(u"RadioB_S3"_s);
    // The two rows of one staff member stand together in their previous order.
    const QStringList staff = ui.gridColumn(2);
    const qsizetype first = staff.indexOf(u"佐藤"_s);
    ASSERT_GE(first, 0);
    EXPECT_EQ(staff.lastIndexOf(u"佐藤"_s), first + 1);
    EXPECT_EQ(ui.cell(int(first), 1), u"2024/04/20");
    EXPECT_EQ(ui.cell(int(first) + 1, 1), u"2024/04/25");
    ui.click(u"RadioB_S1"_s);
    EXPECT_EQ(ui.gridColumn(1), (QStringList{u"2024/04/20"_s, u"2024/04/25"_s, u"2024/05/01"_s}));
}

TEST_F(IventForm, ConditionsFromTheControlsNarrowTheList) {
    auto form = open();
    QueryDriver ui(*form);
    ui.setDate(u"DateTimeP1"_s, QDate(2024, 4, 1));
    // Emitting activated(1) stands in for the user picking the second staff entry.
    ui.find<QComboBox>(u"ComboBox1"_s)->activated(1); // 佐藤 chosen from the list
    EXPECT_EQ(ui.text(u"Edt_Man"_s), u"佐藤");
    // 佐藤 keeps entries b and c. 東京都 drops b, whose customer is in 大阪府, leaving only C2.
    ui.type(u"Edt_Area"_s, u"東京都"_s);
    ui.click(u"SpeedB_New"_s);
    EXPECT_EQ(ui.gridColumn(21), QStringList{u"C2"_s});
    EXPECT_EQ(ui.text(u"Lbl_Sel"_s), u"対象データは、1件です");

    // Clear empties the conditions and resets From to today, but leaves the current list in the
    // grid.
    ui.click(u"SpeedB_Clr"_s);
    for (const char* name : {"Edt_Area", "Edt_Man", "Edt_Syu", "Edt_SNO", "Edt_B1", "Edt_Z5"})
        EXPECT_TRUE(ui.text(QString::fromLatin1(name)).isEmpty()) << name;
    EXPECT_EQ(ui.date(u"DateTimeP1"_s), QDate(2024, 5, 1));
    EXPECT_EQ(ui.gridColumn(21), QStringList{u"C2"_s}); // the list stays

    ui.setDate(u"DateTimeP1"_s, QDate(2024, 4, 1));
    // Edt_Z1 "AB" leaves only entry a, the one entry with a model number (AB-1).
    ui.type(u"Edt_Z1"_s, u"AB"_s);
    ui.click(u"SpeedB_New"_s);
    EXPECT_EQ(ui.gridColumn(1), QStringList{u"2024/05/01"_s});
}

TEST_F(IventForm, NoMatchShowsTheMessageDisablesOutputsAndKeepsOneEmptyRow) {
    auto form = open();
    QueryDriver ui(*form);
    ui.setDate(u"DateTimeP1"_s, QDate(2024, 4, 1));
    // This first search is expected to match and enable the outputs, so the second search can show
    // them being disabled again.
    ui.click(u"SpeedB_New"_s);
    ASSERT_TRUE(ui.enabled(u"SpeedB_Csv"_s));
    ui.setDate(u"DateTimeP1"_s, QDate(2024, 5, 2)); // From after To
    ui.click(u"SpeedB_New"_s);
    EXPECT_EQ(env.dialogs.lastText(), u"対象条件のデータはありません。");
    // With no match the grid keeps one empty row rather than none, and the count label is emptied.
    EXPECT_EQ(ui.model()->rowCount(), 1);
    EXPECT_TRUE(ui.cell(0, 1).isEmpty());
    EXPECT_TRUE(ui.text(u"Lbl_Sel"_s).isEmpty());
    for (const char* name : {"SpeedB_Excel", "SpeedB_Csv", "SpeedB_DM"})
        EXPECT_FALSE(ui.enabled(QString::fromLatin1(name))) << name;
}

TEST_F(IventForm, TypedNumbersShowTheirNamesAndWarnWhileACancelledNumberStands) {
    auto form = open();
    QueryDriver ui(*form);
    // A known number shows its master name and maker in Lbl_SName, with no warning.
    ui.type(u"Edt_SNO"_s, u"S1"_s);
    EXPECT_EQ(ui.text(u"Lbl_SName"_s), u"点検作業\nメーカーA");
    EXPECT_TRUE(env.dialogs.boxes.isEmpty());
    ui.type(u"Edt_SNO"_s, u"S9"_s); // the delete, "S" and "9" are three key releases
    // Only the key release that completes S9 warns, so exactly one box appears.
    EXPECT_EQ(env.dialogs.texts(), QStringList{u"指定の施工番号は取消されています。"_s});
    // Any further key release while the cancelled S9 stands warns again, which makes two boxes.
    QTest::keyClick(ui.find<QLineEdit>(u"Edt_SNO"_s), Qt::Key_End);
    EXPECT_EQ(env.dialogs.boxes.size(), 2);
    ui.type(u"Edt_SNO"_s, u"S77"_s); // not in the master: the label keeps what it showed
    EXPECT_EQ(ui.text(u"Lbl_SName"_s), u"廃止作業\nメーカーB");

    env.dialogs.boxes.clear();
    // Part numbers behave the same way: P8 shows its name and warns, and P1 shows 部品一.
    ui.type(u"Edt_B2"_s, u"P8"_s);
    EXPECT_EQ(ui.text(u"Lbl_B2"_s), u"廃止部品");
    EXPECT_EQ(env.dialogs.texts(), QStringList{u"指定の材料番号は取消されています。"_s});
    ui.type(u"Edt_B1"_s, u"P1"_s);
    EXPECT_EQ(ui.text(u"Lbl_B1"_s), u"部品一");
}

// The CSV follows the grid's current order (sorted by customer here), uses CR LF line ends and
// CP932, and is read back through iconvText.
TEST_F(IventForm, CsvOutputWritesTheListInItsCurrentOrderAsCodePage932) {
    auto form = open();
    QueryDriver ui(*form);
    ui.setDate(u"DateTimeP1"_s, QDate(2024, 4, 1));
    ui.click(u"SpeedB_New"_s);
    ui.click(u"RadioB_S4"_s);
    const QString path = env.appFolder() + u"out/フォロー"_s;
    QDir().mkpath(env.appFolder() + u"out"_s);
    // answerOutputDialog sets the path the save dialog will return; the form adds ".csv" to it.
    answerOutputDialog(env.dialogs, path);
    ui.click(u"SpeedB_Csv"_s);
    const QString written = path + u".csv"_s;
    EXPECT_EQ(env.dialogs.lastText(),
              u"顧客フォローアップCSVデータが作成できました。\r\n"_s + written);
    const QStringList lines = iconvText(written).split(u"\r\n"_s);
    ASSERT_EQ(lines.size(), 4); // three lines and the end after the last break
    EXPECT_TRUE(lines[3].isEmpty());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(lines[i].count(u','), 25) << i;
    EXPECT_EQ(lines[0].split(u',')[0], u"2024/04/20");
    // Sorted by customer, the lines run C1, C1, C2, and field 20 holds the customer number.
    EXPECT_EQ(lines[1].split(u',')[20], u"C1");
    // C2's last six fields are number, name, address, postcode, phone and an empty second phone.
    EXPECT_EQ(lines[2].split(u',').mid(20),
              (QStringList{u"C2"_s, u"二郎"_s, u"東京都港区2"_s, u"222-0000"_s, u"03-2"_s, {}}));
    EXPECT_TRUE(env.launcher.calls.isEmpty()); // CSV files are not opened
}

TEST_F(IventForm, WorkbookAndLabelsAreOpenedAfterwardsAndACancelWritesNothing) {
    auto form = open();
    QueryDriver ui(*form);
    ui.setDate(u"DateTimeP1"_s, QDate(2024, 4, 1));
    ui.click(u"SpeedB_New"_s);

    // An empty answer counts as a cancel: no box, no launch, nothing written.
    answerOutputDialog(env.dialogs, QString());
    ui.click(u"SpeedB_Excel"_s);
    EXPECT_TRUE(env.dialogs.boxes.isEmpty());
    EXPECT_TRUE(env.launcher.calls.isEmpty());

    const QString book = env.appFolder() + u"list.xls"_s;
    answerOutputDialog(env.dialogs, book);
    // The chosen .xls name is written with an x appended: the .xlsx file is reported and opened,
    // and the plain .xls never exists.
    ui.click(u"SpeedB_Excel"_s);
    EXPECT_EQ(env.dialogs.lastText(),
              u"フォローアップ 一覧が作成できました。\r\n"_s + book + u"x"_s);
    EXPECT_EQ(env.launcher.calls, QStringList{u"open:"_s + book + u"x"_s});
    EXPECT_FALSE(QFile::exists(book));

    const QString labels = env.appFolder() + u"labels"_s;
    answerOutputDialog(env.dialogs, labels);
    // The labels get ".docx" and are opened as well, so the launcher's last call is for them.
    ui.click(u"SpeedB_DM"_s);
    EXPECT_EQ(env.dialogs.lastText(),
              u"顧客フォローアップDMラベルが作成できました。\r\n"_s + labels + u".docx"_s);
    EXPECT_TRUE(QFile::exists(labels + u".docx"_s));
    EXPECT_EQ(env.launcher.calls.last(), u"open:"_s + labels + u".docx"_s);
}

TEST_F(IventForm, AnOutputThatCannotBeWrittenIsReportedAndLeavesNoFile) {
    auto form = open();
    QueryDriver ui(*form);
    ui.setDate(u"DateTimeP1"_s, QDate(2024, 4, 1));
    ui.click(u"SpeedB_New"_s);
    // The gone folder does not exist, so writing the CSV there has to fail.
    const QString path = env.appFolder() + u"gone/list.csv"_s;
    answerOutputDialog(env.dialogs, path);
    ui.click(u"SpeedB_Csv"_s);
    EXPECT_EQ(env.dialogs.lastKind(), u"エラー");
    EXPECT_TRUE(env.dialogs.lastText().contains(u"list.csv"_s));
    EXPECT_FALSE(QFile::exists(path));
    // After the failure the form and the CSV button stay enabled, nothing is launched, and the
    // file name reaches the error log.
    EXPECT_TRUE(form->isEnabled());
    EXPECT_TRUE(ui.enabled(u"SpeedB_Csv"_s));
    EXPECT_TRUE(env.launcher.calls.isEmpty());
    EXPECT_TRUE(env.state.ErrorLogText.contains(u"list.csv"_s));
}
