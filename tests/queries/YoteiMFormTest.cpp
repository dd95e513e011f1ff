// The schedule list window driven offscreen: marks, deletion marks, in-place edits and the
// save; and the main window's buttons that open the query windows.
#include "Iconv.h"
#include "QueryDriver.h"
#include "TestEnv.h"
#include "queries/IventUnit.h"
#include "queries/YoteiMUnit.h"
#include "queries/YoteiUnit.h"
#include "shell/MainUnit.h"
#include "store/files/TableFile.h"
#include "store/rules/Overview.h"
#include "widgets/RecordTableModel.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <memory>

using namespace kivora;
using namespace kivora::testing;
using namespace Qt::StringLiterals;

namespace {

// Relative to 2024/05/01 the lines fall yesterday, today, 30 days later and 60 days later. k5 has
// an impossible date, and k2 already ends in a comma.
const QStringList kSchedule{u"k1,C1,2024/04/30,昨日,山田"_s, u"k2,C2,2024/05/01,今日,佐藤,"_s,
                            u"k3,C1,2024/05/31,三十日後,山田"_s, u"k4,C9,2024/06/30,六十日後,"_s,
                            u"k5,C2,2023/13/45,日付不正,佐藤"_s};

// Each test opens the list over kSchedule and counts how often the store announces a changed
// schedule.
class YoteiMForm : public ::testing::Test {
protected:
    YoteiMForm() {
        env.writeLines(u"User.Tbl"_s, {u"C1,一郎,,111,東京都1,,,"_s, u"C2,二郎,,222,大阪府2,,,"_s});
        writeSchedule(kSchedule);
        // Counting starts here, so a test that saves nothing expects 0.
        QObject::connect(&env.store, &DataStore::scheduleChanged, [this] { ++scheduleAnnounced; });
    }
    void writeSchedule(const QStringList& lines) { env.writeLines(u"Kivo.dat"_s, lines); }
    std::unique_ptr<TYoteiMForm> open() {
        auto form = std::make_unique<TYoteiMForm>(env.context);
        form->show();
        return form;
    }
    // Edits a cell as the user does: double click, type, Enter.
    static void editCell(QueryDriver& ui, int row, int column, const QString& text) {
        ui.doubleClickCell(row, column);
        QLineEdit* editor = ui.cellEditor();
        ASSERT_NE(editor, nullptr) << "no editor on cell " << row << "," << column;
        editor->selectAll();
        // Select all then Delete empties the editor, so the typed text replaces the cell rather
        // than adding to it.
        QTest::keyClick(editor, Qt::Key_Delete);
        typeText(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents(); // the view takes the text after the key is handled
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the closed editor
    }
    // Edits a cell by pasting the text into its editor, then Enter.
    static void pasteIntoCell(QueryDriver& ui, int row, int column, const QString& text) {
        ui.doubleClickCell(row, column);
        QLineEdit* editor = ui.cellEditor();
        ASSERT_NE(editor, nullptr) << "no editor on cell " << row << "," << column;
        QGuiApplication::clipboard()->setText(text);
        // Ctrl+A then Ctrl+V replaces the editor's text with the clipboard. The check below
        // confirms the editor holds the pasted text unchanged before Enter.
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
        ASSERT_EQ(editor->text(), text);
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    TestEnv env;               // today is 2024/05/01
    int scheduleAnnounced = 0; // the store's scheduleChanged, counted from the constructor
};

} // namespace

TEST_F(YoteiMForm, ListsEveryLineByDateWithMarksNamesAndTheBadDateUnmarked) {
    auto form = open();
    QueryDriver ui(*form);
    EXPECT_EQ(form->windowTitle(), u"予定一覧　");
    EXPECT_EQ(form->size(), QSize(1188, 662));
    EXPECT_TRUE(env.dialogs.boxes.isEmpty());
    // The line with the bad date sorts first, then the lines in date order. Column 3 holds the key
    // and is hidden.
    EXPECT_EQ(ui.gridColumn(3), (QStringList{u"k5"_s, u"k1"_s, u"k2"_s, u"k3"_s, u"k4"_s}));
    EXPECT_EQ(ui.gridColumn(2), (QStringList{{}, u"▲"_s, u"◎"_s, u"○"_s, {}}));
    // C9 has no customer, so k4's name is empty.
    EXPECT_EQ(ui.gridColumn(7), (QStringList{u"二郎"_s, u"一郎"_s, u"二郎"_s, u"一郎"_s, {}}));
    for (int hidden : {3, 4})
        EXPECT_TRUE(ui.grid()->isColumnHidden(hidden)) << hidden;
}

TEST_F(YoteiMForm, DeletionMarksByDoubleClickForOverdueLinesAndCleared) {
    auto form = open();
    QueryDriver ui(*form);
    // A double click on column 1 toggles the deletion mark on any row, here k3.
    ui.doubleClickCell(3, 1);
    EXPECT_EQ(ui.gridColumn(1), (QStringList{{}, {}, {}, u"削"_s, {}}));
    ui.doubleClickCell(3, 1);
    EXPECT_EQ(ui.gridColumn(1), (QStringList{{}, {}, {}, {}, {}}));
    ui.doubleClickCell(2, 6); // another column starts editing, no mark
    ASSERT_NE(ui.cellEditor(), nullptr);
    QTest::keyClick(ui.cellEditor(), Qt::Key_Escape);
    // Escape drops the edit, and the double click on another column left no mark.
    EXPECT_EQ(ui.cell(2, 1), QString());
    ui.click(u"SpeedB_Del"_s);
    // The Del button marks only the overdue row, k1 in row 1.
    EXPECT_EQ(ui.gridColumn(1), (QStringList{{}, u"削"_s, {}, {}, {}}));
    ui.click(u"SpeedB_Clear"_s);
    EXPECT_EQ(ui.gridColumn(1), (QStringList{{}, {}, {}, {}, {}}));
}

TEST_F(YoteiMForm, AnEmptyFileShowsOneRowThatTakesNoMark) {
    writeSchedule({});
    auto form = open();
    QueryDriver ui(*form);
    EXPECT_EQ(ui.model()->rowCount(), 1);
    // The single blank row does not take a mark.
    ui.doubleClickCell(0, 1);
    EXPECT_TRUE(ui.cell(0, 1).isEmpty());
    // This answers the delete question with yes, and then nothing is found to delete.
    env.dialogs.answers.enqueue(true);
    ui.click(u"SpeedB_Save"_s);
    EXPECT_EQ(env.dialogs.lastText(), u"削除する予定がありませんでした。");
}

TEST_F(YoteiMForm, SavingWithoutMarksOrEditsAsksThenLeavesTheFile) {
    auto form = open();
    QueryDriver ui(*form);
    const QByteArray before = env.readFile(u"Kivo.dat"_s);
    env.dialogs.answers.enqueue(true);
    ui.click(u"SpeedB_Save"_s);
    // The question is asked first. With no marks and no edits the second box reports that there is
    // nothing to delete.
    EXPECT_EQ(env.dialogs.texts(), (QStringList{u"削除マークの予定を削除してもよろしいですか?"_s,
                                                u"削除する予定がありませんでした。"_s}));
    EXPECT_EQ(env.readFile(u"Kivo.dat"_s), before);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(scheduleAnnounced, 0);
}

TEST_F(YoteiMForm, SavingDropsMarkedLinesKeepsTheBadOneAndHandsTheLinesOver) {
    auto form = open();
    QueryDriver ui(*form);
    ui.click(u"SpeedB_Del"_s);
    // The first answer is no, which stops after the question without a second box.
    env.dialogs.answers.enqueue(false);
    ui.click(u"SpeedB_Save"_s); // "No" stops
    EXPECT_EQ(env.dialogs.boxes.size(), 1);
    const QByteArray before = env.readFile(u"Kivo.dat"_s);
    env.dialogs.answers.enqueue(true);
    ui.click(u"SpeedB_Save"_s);
    EXPECT_EQ(env.dialogs.lastText(), u"予定一覧を更新しました。");
    // The file is rewritten in grid order without the marked k1. Each line gets a comma after its
    // fifth field, so k2 keeps one and k4 becomes "六十日後,,".
    EXPECT_EQ(iconvText(env.pathOf(u"Kivo.dat"_s)),
              u"k5,C2,2023/13/45,日付不正,佐藤,\r\nk2,C2,2024/05/01,今日,佐藤,\r\n"
              u"k3,C1,2024/05/31,三十日後,山田,\r\nk4,C9,2024/06/30,六十日後,,\r\n"_s);
    // The backup holds the file's earlier bytes.
    EXPECT_EQ(env.readFile(env.state.BkupSystemFolder + u"Kivo.dat"_s), before);
    EXPECT_EQ(scheduleAnnounced, 1);
    // The main window's schedule is the store's, which holds the lines as the file has them.
    EXPECT_EQ(
        env.store.scheduleLines(),
        (QStringList{u"k5,C2,2023/13/45,日付不正,佐藤,"_s, u"k2,C2,2024/05/01,今日,佐藤,"_s,
                     u"k3,C1,2024/05/31,三十日後,山田,"_s, u"k4,C9,2024/06/30,六十日後,,"_s}));
    EXPECT_FALSE(form->isVisible());
}

TEST_F(YoteiMForm, EditsAreCleanedCheckedAndSavedWithoutAnyMark) {
    auto form = open();
    QueryDriver ui(*form);
    editCell(ui, 0, 5, u"2024/6/1"_s);       // corrects the bad date
    EXPECT_EQ(ui.cell(0, 5), u"2024/06/01"); // the row keeps its place until sorted
    // The mark is recomputed for the new date, which is within range, so the row shows ○.
    EXPECT_EQ(ui.cell(0, 2), u"○");
    // Commas and double quotes are removed, because either would break the line's fields.
    editCell(ui, 1, 6, u"点検,交換\"済"_s);
    EXPECT_EQ(ui.cell(1, 6), u"点検交換済");
    // An impossible date gives a warning naming it, and the cell goes back to k2's earlier date.
    editCell(ui, 2, 5, u"2024/02/30"_s);
    EXPECT_EQ(env.dialogs.lastKind(), u"警告");
    EXPECT_TRUE(env.dialogs.lastText().contains(u"2024/02/30"_s));
    EXPECT_EQ(ui.cell(2, 5), u"2024/05/01");
    // 𠮷 lies outside code page 932, in which the file is written. The warning names the character,
    // and the cell keeps 佐藤.
    editCell(ui, 2, 9, u"𠮷田"_s);
    EXPECT_TRUE(env.dialogs.lastText().contains(u"𠮷"_s));
    EXPECT_EQ(ui.cell(2, 9), u"佐藤");
    // Column 7, the customer name, cannot be edited.
    EXPECT_FALSE((ui.model()->flags(ui.model()->index(1, 7)) & Qt::ItemIsEditable));

    env.dialogs.boxes.clear();
    env.dialogs.answers.enqueue(true);
    ui.click(u"SpeedB_Save"_s);
    EXPECT_EQ(env.dialogs.lastText(), u"予定一覧を更新しました。");
    // Five lines each end in CRLF, so the split leaves an empty sixth piece.
    const QStringList lines = iconvText(env.pathOf(u"Kivo.dat"_s)).split(u"\r\n"_s);
    EXPECT_EQ(lines[0], u"k5,C2,2024/06/01,日付不正,佐藤,");
    // k1 is written with its edited content and without any mark.
    EXPECT_EQ(lines[1], u"k1,C1,2024/04/30,点検交換済,山田,");
    EXPECT_EQ(lines.size(), 6);
}

// "点検⏎部品交換" pasted into a content cell once wrote a visit without its staff and a
// bogus visit without a date: the schedule line must stay one line of five fields.
TEST_F(YoteiMForm, PastedLineBreaksTabsAndNulsStayOutOfTheScheduleLines) {
    auto form = open();
    QueryDriver ui(*form);
    // A single NUL character, pasted along with the tab and the line break.
    const QString nul(QChar(0));
    pasteIntoCell(ui, 0, 5, u"2024/06/01\r\n"_s);
    pasteIntoCell(ui, 1, 6, u"点検\r\n部品交換"_s);
    // Only 新人 should remain after the line break, the tab and the NUL are removed.
    pasteIntoCell(ui, 1, 9, u"新人\r\n\t"_s + nul);
    EXPECT_EQ(ui.cell(1, 6), u"点検部品交換");
    EXPECT_TRUE(env.dialogs.boxes.isEmpty()) << env.dialogs.lastText().toStdString();
    // Marks row 4, which is k4 in date order, so it is left out of the saved file.
    ui.doubleClickCell(4, 1);
    env.dialogs.answers.enqueue(true);
    ui.click(u"SpeedB_Save"_s);
    // iconvLines gives the expected lines as code page 932 bytes, each ending in CRLF, as the file
    // is written.
    EXPECT_EQ(
        env.readFile(u"Kivo.dat"_s),
        iconvLines({u"k5,C2,2024/06/01,日付不正,佐藤,"_s, u"k1,C1,2024/04/30,点検部品交換,新人,"_s,
                    u"k2,C2,2024/05/01,今日,佐藤,"_s, u"k3,C1,2024/05/31,三十日後,山田,"_s}));
}

TEST_F(YoteiMForm, ADateEditRenewsTheMark) {
    auto form = open();
    QueryDriver ui(*form);
    ASSERT_EQ(ui.cell(1, 2), u"▲");
    // 05/02, one day after today, takes ◎ in place of the overdue ▲.
    editCell(ui, 1, 5, u"2024/05/02"_s);
    EXPECT_EQ(ui.cell(1, 2), u"◎");
}

TEST_F(YoteiMForm, AFailedSaveKeepsTheWindowTheMarksAndTheMainWindowsLines) {
    auto form = open();
    QueryDriver ui(*form);
    ui.click(u"SpeedB_Del"_s);
    // The backup folder is placed under a path that is a file, so the backup cannot be made and
    // the save fails.
    env.state.BkupSystemFolder = env.pathOf(u"Kivo.dat"_s) + u"/backup/"_s;
    const QByteArray before = env.readFile(u"Kivo.dat"_s);
    env.dialogs.answers.enqueue(true);
    ui.click(u"SpeedB_Save"_s);
    EXPECT_EQ(env.dialogs.lastKind(), u"エラー");
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(env.readFile(u"Kivo.dat"_s), before);
    // The store still holds the original lines, and nothing is announced.
    EXPECT_EQ(env.store.scheduleLines(), kSchedule);
    EXPECT_EQ(scheduleAnnounced, 0);
    EXPECT_EQ(ui.cell(1, 1), u"削");
}

TEST_F(YoteiMForm, AnUnreadableFileIsReportedAndCannotBeOverwritten) {
    QFile::remove(env.pathOf(u"Kivo.dat"_s));
    // A folder now stands where the file should be, so reading it fails and Save is switched off.
    QDir().mkpath(env.pathOf(u"Kivo.dat"_s));
    auto form = open();
    QueryDriver ui(*form);
    EXPECT_EQ(env.dialogs.lastKind(), u"エラー");
    EXPECT_FALSE(ui.enabled(u"SpeedB_Save"_s));
}

TEST(MainWindowQueries, ButtonsOpenTheWindowsAndASavedListReloadsTheOverview) {
    TestEnv env;
    env.clock.set(QDateTime(QDate(2024, 5, 1), QTime(10, 0, 0)));
    const QString appFolder = env.appFolder() + u"app/"_s;
    QDir().mkpath(appFolder + u"Data"_s);
    // One line before today (04/01) and one after it (06/01).
    env.writeFile(appFolder + u"Data/Kivo.dat"_s,
                  "k1,C1,2024/04/01,a,b\r\nk2,C1,2024/06/01,c,d\r\n");
    MainState state;
    TMainForm main(state, Services{env.dialogs, env.clock, env.launcher});
    ASSERT_TRUE(main.FormCreate({appFolder, env.appFolder() + u"config/KivoraSetup/"_s}));
    main.show();
    ASSERT_EQ(main.overviewModel()->recordCount(), 2);
    QueryDriver ui(main);

    // Each window is closed as soon as it shows, so the click that opened it returns.
    whenShown<TIVentForm>([](TIVentForm* form) { form->reject(); });
    ui.click(u"SpeedB_Ivent"_s);
    whenShown<TYoteiForm>([](TYoteiForm* form) { form->reject(); });
    ui.click(u"SpeedB_Yotei"_s);
    // Closing those windows does not change the overview.
    EXPECT_EQ(main.overviewModel()->recordCount(), 2);

    whenShown<TYoteiMForm>([&env](TYoteiMForm* form) {
        QueryDriver list(*form);
        // In the list window Del marks the overdue k1, and the save is confirmed.
        list.click(u"SpeedB_Del"_s);
        env.dialogs.answers.enqueue(true);
        list.click(u"SpeedB_Save"_s);
    });
    ui.click(u"SpeedB_YoyeiM"_s);
    EXPECT_EQ(env.dialogs.lastText(), u"予定一覧を更新しました。");
    // The saved list reaches the overview through the store, which leaves only k2.
    ASSERT_EQ(main.overviewModel()->recordCount(), 1);
    EXPECT_EQ(main.overviewModel()->text(0, OvKey), u"k2"_s);
}
