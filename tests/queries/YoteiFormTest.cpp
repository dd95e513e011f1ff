// The schedule query window driven offscreen: ranges, conditions, sorts and outputs.
#include "QueryDriver.h"
#include "Readers.h"
#include "TestEnv.h"
#include "queries/YoteiUnit.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QRadioButton>
#include <memory>

using namespace kivora;
using namespace kivora::testing;
using namespace Qt::StringLiterals;

namespace {

// Two customers, two staff and four schedule lines. k3 refers to C9, which has no customer, and k4
// lies before today.
class YoteiForm : public ::testing::Test {
protected:
    YoteiForm() {
        env.writeLines(u"User.Tbl"_s, {u"C1,一郎,ｲﾁﾛｳ,300-0000,東京都港区1,03-1,090-1,20240501"_s,
                                       u"C2,二郎,ｼﾞﾛｳ,100-0000,大阪府大阪市2,06-2,,20240501"_s});
        env.writeLines(u"Man.Tbl"_s, {u"山田"_s, u"佐藤"_s});
        env.writeLines(u"Kivo.dat"_s,
                       {u"k1,C1,2024/05/20,点検,山田"_s, u"k2,C2,2024/05/10,交換,佐藤,"_s,
                        u"k3,C9,2024/07/15,清掃,山田"_s, u"k4,C1,2024/04/30,過去,佐藤"_s});
    }
    std::unique_ptr<TYoteiForm> open() {
        auto form = std::make_unique<TYoteiForm>(env.context);
        form->show();
        return form;
    }
    TestEnv env; // today is 2024/05/01
};

} // namespace

TEST_F(YoteiForm, RangeButtonsSetTodayAndThirtySixtyOrNinetyDaysLater) {
    auto form = open();
    QueryDriver ui(*form);
    EXPECT_EQ(form->windowTitle(), u"予定確認");
    EXPECT_EQ(form->size(), QSize(1201, 642));
    // There is one entry for each of the two staff in Man.Tbl.
    EXPECT_EQ(ui.find<QComboBox>(u"ComboBox1"_s)->count(), 2);
    // From today 2024/05/01, 30 days later is 05/31, 60 days is 06/30 and 90 days is 07/30.
    const std::pair<const char*, QDate> cases[] = {{"RadioB_D1", QDate(2024, 5, 31)},
                                                   {"RadioB_D2", QDate(2024, 6, 30)},
                                                   {"RadioB_D3", QDate(2024, 7, 30)}};
    for (const auto& [button, end] : cases) {
        // The start is moved far away first, so the test proves that the button resets it to
        // today.
        ui.setDate(u"DateTimeP1"_s, QDate(2020, 1, 1));
        ui.click(QString::fromLatin1(button));
        EXPECT_EQ(ui.date(u"DateTimeP1"_s), QDate(2024, 5, 1)) << button;
        EXPECT_EQ(ui.date(u"DateTimeP2"_s), end) << button;
    }
}

TEST_F(YoteiForm, ExtractionJoinsCustomersCountsAndSortsByTheCheckedOrder) {
    auto form = open();
    QueryDriver ui(*form);
    // The range 05/01 to 05/31 takes k2 (05/10) and k1 (05/20). It leaves out k4 (04/30, before
    // today) and k3 (July). Date order puts k2 first.
    ui.click(u"RadioB_D1"_s);
    ui.click(u"SpeedB_New"_s);
    EXPECT_EQ(ui.gridColumn(2), (QStringList{u"2024/05/10"_s, u"2024/05/20"_s}));
    EXPECT_EQ(ui.gridColumn(4), (QStringList{u"二郎"_s, u"一郎"_s}));
    // Row 1 is k1 for C1, whose postal code sits in column 7, one of the hidden columns.
    EXPECT_EQ(ui.cell(1, 7), u"300-0000");
    EXPECT_EQ(ui.text(u"Lbl_Sel"_s), u"対象データは、2件です");
    EXPECT_TRUE(ui.enabled(u"SpeedB_DM"_s));
    // The hidden columns still hold the joined customer data that the code and sort use.
    for (int hidden : {1, 7, 8, 9})
        EXPECT_TRUE(ui.grid()->isColumnHidden(hidden)) << hidden;

    ui.click(u"RadioB_D3"_s);
    ui.click(u"RadioB_S2"_s); // 住所: by the postal code
    ui.click(u"SpeedB_New"_s);
    // Ordering by postal code puts k3 first, because C9 has no customer and its code is empty,
    // ahead of 100-0000 and 300-0000.
    EXPECT_EQ(ui.gridColumn(7), (QStringList{QString(), u"100-0000"_s, u"300-0000"_s}));
    EXPECT_EQ(ui.gridColumn(1), (QStringList{u"C9"_s, u"C2"_s, u"C1"_s}));
}

TEST_F(YoteiForm, TheRangeAndTheOrderAreChosenIndependentlyInEitherClickOrder) {
    const std::pair<const char*, const char*> orders[] = {{"RadioB_D3", "RadioB_S2"},
                                                          {"RadioB_S2", "RadioB_D3"}};
    for (const auto& [first, second] : orders) {
        auto form = open();
        QueryDriver ui(*form);
        ui.click(QString::fromLatin1(first));
        ui.click(QString::fromLatin1(second));
        EXPECT_TRUE(ui.find<QRadioButton>(u"RadioB_D3"_s)->isChecked()) << first;
        EXPECT_TRUE(ui.find<QRadioButton>(u"RadioB_S2"_s)->isChecked()) << first;
        EXPECT_FALSE(ui.find<QRadioButton>(u"RadioB_S1"_s)->isChecked()) << first;
        ui.click(u"SpeedB_New"_s);
        EXPECT_EQ(ui.gridColumn(7), (QStringList{QString(), u"100-0000"_s, u"300-0000"_s}))
            << first;
        // The range buttons and the order buttons act as two separate groups, so clicking one
        // never unchecks the other.
        ui.click(u"RadioB_D1"_s);
        EXPECT_TRUE(ui.find<QRadioButton>(u"RadioB_S2"_s)->isChecked()) << first;
        ui.click(u"RadioB_S3"_s);
        EXPECT_TRUE(ui.find<QRadioButton>(u"RadioB_D1"_s)->isChecked()) << first;
    }
}

TEST_F(YoteiForm, StaffAndAreaNarrowTheListAndNothingFoundSaysSo) {
    auto form = open();
    QueryDriver ui(*form);
    ui.click(u"RadioB_D3"_s);
    // The user-choice signal is emitted directly. Within the 90-day range the first staff entry
    // keeps k1 (C1) and k3 (C9), the two lines for 山田.
    ui.find<QComboBox>(u"ComboBox1"_s)->activated(0);
    ui.click(u"SpeedB_New"_s);
    EXPECT_EQ(ui.gridColumn(1), (QStringList{u"C1"_s, u"C9"_s}));
    // 東京都 matches C1's address. k3 drops out because C9 has no address.
    ui.type(u"Edt_Area"_s, u"東京都"_s);
    ui.click(u"SpeedB_New"_s);
    EXPECT_EQ(ui.gridColumn(1), QStringList{u"C1"_s});
    // 港区 appears inside C1's address but not at its start, and nothing is found.
    ui.type(u"Edt_Area"_s, u"港区"_s);
    ui.click(u"SpeedB_New"_s);
    EXPECT_EQ(env.dialogs.lastText(), u"対象条件の予定はありません。");
    // With nothing found the grid keeps a single blank row rather than none, and the Excel output
    // and the count text are switched off.
    EXPECT_EQ(ui.model()->rowCount(), 1);
    EXPECT_TRUE(ui.cell(0, 1).isEmpty());
    EXPECT_FALSE(ui.enabled(u"SpeedB_Excel"_s));
    EXPECT_TRUE(ui.text(u"Lbl_Sel"_s).isEmpty());
}

TEST_F(YoteiForm, WithoutTheScheduleFileNothingIsListed) {
    // With the schedule file missing, extraction reports the same nothing-found message.
    QFile::remove(env.pathOf(u"Kivo.dat"_s));
    auto form = open();
    QueryDriver ui(*form);
    ui.click(u"RadioB_D3"_s);
    ui.click(u"SpeedB_New"_s);
    EXPECT_EQ(env.dialogs.lastText(), u"対象条件の予定はありません。");
}

TEST_F(YoteiForm, CsvHasEightFieldsInItsOwnOrderAndNoHeader) {
    auto form = open();
    QueryDriver ui(*form);
    ui.click(u"RadioB_D1"_s);
    ui.click(u"SpeedB_New"_s);
    const QString path = env.appFolder() + u"予定.csv"_s;
    // Queues the answers for the output dialog that the CSV button opens, before it is clicked.
    answerOutputDialog(env.dialogs, path);
    ui.click(u"SpeedB_Csv"_s);
    EXPECT_EQ(env.dialogs.lastText(), u"予定CSVデータが作成できました。\r\n"_s + path);
    // Eight fields in this order: date, staff, content, name, postal code, address, phone and
    // mobile. C2 has no mobile, so its line ends in a comma. Lines end in CRLF and are read as
    // code page 932.
    EXPECT_EQ(iconvText(path), u"2024/05/10,佐藤,交換,二郎,100-0000,大阪府大阪市2,06-2,\r\n"
                               u"2024/05/20,山田,点検,一郎,300-0000,東京都港区1,03-1,090-1\r\n"_s);
    // The CSV is written but not opened, unlike the workbook and the labels.
    EXPECT_TRUE(env.launcher.calls.isEmpty());
}

TEST_F(YoteiForm, WorkbookAndLabelsAreWrittenAndOpened) {
    auto form = open();
    QueryDriver ui(*form);
    ui.click(u"RadioB_D3"_s);
    ui.click(u"SpeedB_New"_s);
    const QString book = env.appFolder() + u"予定一覧.xlsx"_s;
    // Ticks both the auto filter and the frozen header in the output dialog.
    answerOutputDialog(env.dialogs, book, true, true);
    ui.click(u"SpeedB_Excel"_s);
    EXPECT_EQ(env.dialogs.lastText(), u"予定一覧表が作成できました。\r\n"_s + book);
    EXPECT_EQ(env.launcher.calls, QStringList{u"open:"_s + book});
    // The options ticked in the output dialog reach the workbook.
    const QJsonObject sheet = readWorkbook(book);
    ASSERT_FALSE(sheet.contains(u"error"_s)) << sheet[u"error"_s].toString().toStdString();
    EXPECT_FALSE(sheet[u"filter"_s].toString().isEmpty());
    EXPECT_FALSE(sheet[u"freeze"_s].toString().isEmpty());

    const QString labels = env.appFolder() + u"ラベル.docx"_s;
    answerOutputDialog(env.dialogs, labels);
    ui.click(u"SpeedB_DM"_s);
    EXPECT_EQ(env.dialogs.lastText(), u"予定一覧のDMラベルが作成できました。\r\n"_s + labels);
    EXPECT_EQ(env.launcher.calls.last(), u"open:"_s + labels);
    // The label file exists and is not empty. Its content is not read here.
    EXPECT_GT(QFile(labels).size(), 0);
}

TEST_F(YoteiForm, AFailedLabelDocumentIsReportedAndTheWindowStaysOpen) {
    auto form = open();
    QueryDriver ui(*form);
    ui.click(u"RadioB_D1"_s);
    ui.click(u"SpeedB_New"_s);
    // The folder does not exist, so saving the label document fails.
    const QString labels = env.appFolder() + u"missing/ラベル.docx"_s;
    answerOutputDialog(env.dialogs, labels);
    ui.click(u"SpeedB_DM"_s);
    EXPECT_EQ(env.dialogs.lastKind(), u"エラー");
    EXPECT_TRUE(env.dialogs.lastText().startsWith(
        u"Word文書を保存時にエラーが発生しました。(YoteiUnit)\r\n同一の文書をWordで開いていませんか？"_s))
        << env.dialogs.lastText().toStdString();
    EXPECT_TRUE(env.dialogs.lastText().contains(u"missing"_s));
    EXPECT_FALSE(QFile::exists(labels));
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(env.launcher.calls.isEmpty());
}

// A content longer than a sheet cell holds is cut, and the success message says so.
TEST_F(YoteiForm, TheWorkbookMessageSaysWhenACellWasCut) {
    // One content of 40000 characters, more than the 32767 an Excel cell holds, so exactly one
    // cell is cut.
    env.writeLines(u"Kivo.dat"_s,
                   {u"k1,C1,2024/05/20,"_s + u"長"_s.repeated(40000) + u",山田"_s});
    auto form = open();
    QueryDriver ui(*form);
    ui.click(u"RadioB_D1"_s);
    ui.click(u"SpeedB_New"_s);
    const QString book = env.appFolder() + u"長い.xlsx"_s;
    answerOutputDialog(env.dialogs, book);
    ui.click(u"SpeedB_Excel"_s);
    EXPECT_TRUE(env.dialogs.lastText().startsWith(u"予定一覧表が作成できました。\r\n"_s + book));
    EXPECT_TRUE(env.dialogs.lastText().contains(u"1か所で切り詰めました"_s))
        << env.dialogs.lastText().toStdString();
}
