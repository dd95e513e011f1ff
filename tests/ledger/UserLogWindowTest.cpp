// The customer history editor driven through its controls, offscreen, with scripted
// message boxes and a fixed clock; results checked in the files it writes.
#include "TestEnv.h"
#include "WindowDriver.h"
#include "ledger/Sub_UserLog.h"
#include "store/files/IniFile.h"
#include "store/files/TableFile.h"
#include "store/files/Zsubrtn.h"
#include "store/records/Records.h"
#include "widgets/RecordTableModel.h"
#include "widgets/StringGridView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace kivora;
using namespace kivora::testing;
using namespace Qt::StringLiterals;

namespace {

// The customer code every test edits; memo and attachment file names are built from it with
// memoFileName and attachmentListFileName.
const QString kCode = u"C001"_s;
const QString kHistory = u"User_C001.Dat"_s;

QString line19(const QString& key, const QString& date, const QString& kind, const QString& man,
               const QString& next = u"0"_s, const QString& nextDate = QString(),
               const QString& title = QString()) {
    // Nineteen comma-separated fields: key, date, kind, work name, work number S01, part Z01,
    // AB-1, eight empty fields, then the next-visit flag (16), next date (17), title (18) and
    // staff (19). With no nextDate the entry date fills field 17, which is what a save writes for
    // an unticked entry, e.g. "…,0,2024/03/01,,佐藤".
    return key + u',' + date + u',' + kind + u",エアコン点検,S01,Z01,AB-1,,,,,,,,,"_s + next +
           u',' + (nextDate.isEmpty() ? date : nextDate) + u',' + title + u',' + man;
}

// Test class that writes the masters into a new TestEnv, sets the clock and builds windows on
// demand; tests write any history they need before calling open, because the window reads the
// files when it is built.
class UserLogWindow : public ::testing::Test {
public:
    void SetUp() override {
        // Keys come from this clock: an entry dated 2024/05/01 saved now gets 20240501_143005,
        // which is the entry date plus the clock time.
        env.clock.set(QDateTime(QDate(2024, 5, 1), QTime(14, 30, 5)));
        // LastDate starts at 19000101; in these tests adding an entry replaces it, while a change
        // or a delete leaves it.
        customer = UserRow::fromLine(
            u"C001,山田太郎,ﾔﾏﾀﾞﾀﾛｳ,100-0001,東京都千代田区1-1,03-1111-2222,,19000101"_s);
        // The masters reach the window through the store.
        env.writeLines(u"Sekou.Tbl"_s,
                       {u"S01,エアコン点検,ダイキン,D-1,180,,,,,,"_s, u"S02,配管工事,,,0,,,,,,"_s,
                        u"S03,旧型点検,旧社,,365,,,,取消,2023/01/01,"_s,
                        u"S10,年次点検,,,365,,,,,,"_s});
        // Z01 is the part the line19 entries use; Z02 carries the cancelled marker and a date, for
        // the cancelled-part warning.
        env.writeLines(u"Zairyo.Tbl"_s,
                       {u"Z01,フィルター,,,,,,,,"_s, u"Z02,旧部品,,,,,,取消,2023/01/01,"_s});
        env.writeLines(u"Man.Tbl"_s, {u"佐藤"_s, u"鈴木"_s});
        // The kind list fills ComboBox1, which the first test counts at 15 items.
        env.writeLines(u"Syubetsu.Tbl"_s, defaultSyubetsuKinds());
        // Counts scheduleChanged; deleting the only entry that has a schedule line must raise it
        // exactly once.
        QObject::connect(&env.store, &DataStore::scheduleChanged, [this] { ++overviewReloads; });
        QObject::connect(&env.store, &DataStore::historyChanged,
                         [this](const QString& userCd) { historyAnnounced.append(userCd); });
    }

    TSub_UserLogForm& open() {
        // Assigning to window destroys any earlier window, so customer or settings changed before
        // this call reach the new one.
        window = std::make_unique<TSub_UserLogForm>(env.context, customer);
        window->show();
        return *window;
    }
    void reopen() {
        // Resets first, so the old window is gone before the new one reads the files; this shows
        // what a save wrote, not what the screen still holds.
        window.reset();
        open();
    }

    template <class T = QWidget> T* find(const QString& name) {
        T* widget = window->findChild<T*>(name);
        // EXPECT rather than ASSERT, so a widget that is not found reports its name and the caller
        // gets null.
        EXPECT_NE(widget, nullptr) << name.toStdString();
        return widget;
    }
    QLineEdit* edit(const QString& name) { return find<QLineEdit>(name); }
    QString text(const QString& name) {
        // Tries a line edit, then a plain text memo, then a label under the same name, so one
        // helper reads any text the window shows.
        if (auto* e = window->findChild<QLineEdit*>(name))
            return e->text();
        if (auto* m = window->findChild<QPlainTextEdit*>(name))
            return m->toPlainText();
        return find<QLabel>(name)->text();
    }
    void click(const QString& name) {
        auto* button = find<QPushButton>(name);
        // A disabled button would ignore the click, so the assert stops the test instead of
        // letting it check a state nothing changed.
        ASSERT_TRUE(button->isEnabled()) << name.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }
    void type(const QString& name, const QString& typed) {
        QLineEdit* e = edit(name);
        // Clearing first makes the typed text replace the old one; typing an empty string just
        // empties the field.
        e->clear();
        // Key by key, so the key-release lookups run as they do for a user.
        for (const QChar ch : typed)
            QTest::sendKeyEvent(QTest::Click, e, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
    void setDate(const QString& name, const QDate& date) { find<QDateEdit>(name)->setDate(date); }
    void setMemo(const QString& name, const QString& memo) {
        find<QPlainTextEdit>(name)->setPlainText(memo);
    }
    // setChecked emits toggled though not clicked; unticking this way empties the next-visit
    // title.
    void tick(bool on) { find<QCheckBox>(u"CheckB_Next"_s)->setChecked(on); }
    // Lbl_Mode reads 追加 while a new entry is entered, 変更 while a stored one is open, and is empty
    // when none is open.
    QString mode() { return text(u"Lbl_Mode"_s); }

    // Column 1 of the entry list is the date, 2 the kind; the schedule list shows the date
    // in column 1 and the title in column 2.
    RecordGridModel* entries() { return find<StringGridView>(u"StringGrid1"_s)->gridModel(); }
    RecordGridModel* schedule() { return find<StringGridView>(u"StringGrid2"_s)->gridModel(); }
    void openRow(int row) {
        auto* grid = find<StringGridView>(u"StringGrid1"_s);
        // The single click selects the cell in column 1 of the given row, counted from the top of
        // the list as shown, and the double click opens it.
        const QModelIndex index = grid->model()->index(row, 1);
        const QPoint at = grid->visualRect(index).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
    }

    // A new entry: date, kind, staff and a work typed by number.
    void enterNew(const QDate& date, const QString& work, const QString& kind = u"点検"_s,
                  const QString& man = u"佐藤"_s) {
        // New is disabled while the window is already in add mode, as an empty history opens, and
        // click asserts that the button is enabled.
        if (mode() != u"追加")
            click(u"SpeedB_New"_s);
        setDate(u"DateTimeP1"_s, date);
        type(u"Edt_Syu"_s, kind);
        type(u"Edt_Man"_s, man);
        // The work goes in after the date, so the next visit its cycle sets counts from the chosen
        // entry date.
        type(u"Edt_SNO"_s, work);
    }

    QStringList history() { return env.readLines(kHistory); }
    // Raw bytes, so the encoding and the CRLF endings are checked too.
    QByteArray kivo() { return env.readFile(u"Kivo.dat"_s); }
    // Texts of every box shown so far, joined into failure messages to show what the window
    // complained about.
    QStringList boxTexts() { return env.dialogs.texts(); }

    TestEnv env;
    // The customer the list hands to the window.
    UserRow customer;
    std::unique_ptr<TSub_UserLogForm> window;
    int overviewReloads = 0; // scheduleChanged, which the main window rebuilds its overview from
    QStringList historyAnnounced; // the customers whose history the store announced as changed
};

} // namespace

TEST_F(UserLogWindow, ShowsTheCustomerAndOpensEmptyHistoryForAdding) {
    // A null array writes no file, and an empty array writes a zero-byte history; both must open
    // the same way.
    for (const QByteArray& fileBytes : {QByteArray(), QByteArray("")}) {
        if (!fileBytes.isNull())
            env.writeFile(kHistory, fileBytes);
        open();
        EXPECT_EQ(window->windowTitle(), u"顧客台帳（対応記録）　(C001) 山田太郎"_s);
        EXPECT_EQ(text(u"Lbl_Hed_Addrees"_s), u"東京都千代田区1-1"_s);
        EXPECT_EQ(text(u"Lbl_Hed_tel1"_s), u"03-1111-2222"_s);
        // With no entries the window opens in add mode: the edit tab is enabled, New and Delete
        // are disabled, and Save and Word are enabled.
        EXPECT_EQ(mode(), u"追加"_s);
        EXPECT_TRUE(entries()->isEmpty());
        EXPECT_TRUE(find<QTabWidget>(u"PageControl3"_s)->isEnabled());
        EXPECT_FALSE(find<QPushButton>(u"SpeedB_New"_s)->isEnabled());
        EXPECT_TRUE(find<QPushButton>(u"SpeedB_Save"_s)->isEnabled());
        EXPECT_FALSE(find<QPushButton>(u"SpeedB_Del"_s)->isEnabled());
        EXPECT_TRUE(find<QPushButton>(u"SpeedB_Word"_s)->isEnabled());
        EXPECT_EQ(find<QComboBox>(u"ComboBox1"_s)->count(), 15);
        EXPECT_EQ(find<QComboBox>(u"ComboBox1"_s)->currentText(), QString());
    }
}

TEST_F(UserLogWindow, EntriesAddedAreWrittenInKeyOrderAndShownNewestFirst) {
    env.writeLines(kHistory, {});
    open();
    QStringList lastVisits;
    QObject::connect(window.get(), &TSub_UserLogForm::lastVisitChanged,
                     [&lastVisits](const QString& date) { lastVisits.append(date); });
    // The dates are out of order and the clock moves 60 s after each save, so the keys are
    // 20240401_143005, 20240501_143105 and 20240301_143205.
    const QDate dates[] = {QDate(2024, 4, 1), QDate(2024, 5, 1), QDate(2024, 3, 1)};
    for (const QDate& date : dates) {
        enterNew(date, u"S02"_s);
        click(u"SpeedB_Save"_s);
        ASSERT_EQ(mode(), QString()) << boxTexts().join(u'|').toStdString();
        // The entry just saved goes to row 0 even when its date is the oldest, as 2024/03/01 is in
        // the third round.
        EXPECT_EQ(entries()->text(0, 1), date.toString(u"yyyy/MM/dd"_s)) << "new entry on top";
        env.clock.advanceSeconds(60);
    }
    // The file is sorted by key; because the key starts with the entry date, it comes out in date
    // order, not save order.
    const QByteArray expected =
        sjis(u"20240301_143205,2024/03/01,点検,配管工事,S02,,,,,,,,,,,0,2024/03/01,,佐藤\r\n"
             u"20240401_143005,2024/04/01,点検,配管工事,S02,,,,,,,,,,,0,2024/04/01,,佐藤\r\n"
             u"20240501_143105,2024/05/01,点検,配管工事,S02,,,,,,,,,,,0,2024/05/01,,佐藤\r\n"_s);
    EXPECT_EQ(env.readFile(kHistory), expected);
    // Two lines, because the safety copy is taken before the third save writes.
    EXPECT_EQ(env.readFile(env.state.BkupSystemFolder + kHistory).count('\n'), 2)
        << "the safety copy holds the file as it was before the last save";
    // LastDate follows the entry added last, 20240301, even though 20240501 is later.
    EXPECT_EQ(window->customer().LastDate, u"20240301"_s)
        << "the date of the entry added last";
    EXPECT_EQ(lastVisits, (QStringList{u"20240401"_s, u"20240501"_s, u"20240301"_s}))
        << "each entry added tells the customer list";
    EXPECT_EQ(historyAnnounced, QStringList(3, u"C001"_s)) << "each save announced";
    EXPECT_EQ(env.state.DataUpdated, 1);
    // S02 has a 0-day cycle, so the next visit stays unticked and no schedule file appears.
    EXPECT_FALSE(env.exists(u"Kivo.dat"_s)) << "no next visit, no schedule change";

    reopen();
    ASSERT_EQ(entries()->recordCount(), 3);
    // Read back fresh, the list is newest date first.
    EXPECT_EQ(entries()->text(0, 1), u"2024/05/01"_s);
    EXPECT_EQ(entries()->text(1, 1), u"2024/04/01"_s);
    EXPECT_EQ(entries()->text(2, 1), u"2024/03/01"_s);
    EXPECT_EQ(mode(), QString());
    EXPECT_FALSE(find<QTabWidget>(u"PageControl3"_s)->isEnabled());
}

TEST_F(UserLogWindow, FieldsTheTablesCannotStoreAreRefusedWhileMemosKeepAnyText) {
    struct Case {
        QString field, typed, named;
    };
    // Each case puts into one table field a character that the stored encoding cannot hold. The
    // message must name that character, and for the staff field it also shows a replacement after
    // an arrow.
    const QList<Case> cases{
        {u"Edt_Man"_s, u"𠮷田"_s, u"「𠮷」→「吉」"_s},
        {u"Edt_Syu"_s, u"点検😀"_s, u"「😀」"_s},
        {u"Edt_Next"_s, u"♡交換"_s, u"「♡」"_s},
        {u"Edt_B1"_s, u"型𠮷"_s, u"「𠮷」"_s},
    };
    env.writeLines(kHistory, {});
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field.toStdString());
        env.dialogs.boxes.clear();
        enterNew(QDate(2024, 5, 1), u"S01"_s);
        // Ticked, so the Edt_Next title counts as a field to store.
        tick(true);
        // setText instead of typing, so no key-release lookup reacts to the text.
        edit(c.field)->setText(c.typed);
        click(u"SpeedB_Save"_s);
        EXPECT_EQ(mode(), u"追加"_s);
        EXPECT_TRUE(boxTexts().join(u'|').contains(c.named)) << boxTexts().join(u'|').toStdString();
        EXPECT_EQ(text(c.field), c.typed) << "the input stays on screen";
        // A refused save writes nothing: the history stays empty and no schedule file appears.
        EXPECT_TRUE(env.readFile(kHistory).isEmpty());
        EXPECT_FALSE(env.exists(u"Kivo.dat"_s));
        // The typed input would be lost, so Cancel asks; the queued yes clears the form for the
        // next round.
        env.dialogs.answers.enqueue(true);
        click(u"SpeedB_Cancel"_s);
    }

    enterNew(QDate(2024, 5, 1), u"S01"_s);
    // Memos go to their own files, so the same characters are accepted there.
    setMemo(u"Memo1"_s, u"𠮷野家で打合せ😀"_s);
    click(u"SpeedB_Save"_s);
    ASSERT_EQ(mode(), QString()) << boxTexts().join(u'|').toStdString();
    EXPECT_EQ(env.readFile(kHistory).left(8), QByteArray("20240501"));
    EXPECT_FALSE(env.readFile(kHistory).startsWith("\xEF\xBB\xBF"));
}

TEST_F(UserLogWindow, ChangingTheDateKeepsTheKeyThePlaceAndTheOtherLines) {
    const QStringList lines{line19(u"20240301_100000"_s, u"2024/03/01"_s, u"点検"_s, u"佐藤"_s),
                            line19(u"20240430_143005"_s, u"2024/04/30"_s, u"修理"_s, u"鈴木"_s,
                                   u"1"_s, u"2024/10/27"_s, u"次回点検"_s),
                            line19(u"20240501_090000"_s, u"2024/05/01"_s, u"点検"_s, u"佐藤"_s)};
    env.writeLines(kHistory, lines);
    env.writeFile(memoFileName(kCode, u"20240430_143005"_s, 1), sjis(u"修理の内容"_s));
    open();
    // In the newest-first list, row 1 is the 2024/04/30 entry, between 05/01 on top and 03/01
    // below.
    openRow(1);
    ASSERT_EQ(mode(), u"変更"_s);
    // Opening fills the memo from its key-named file, the next-visit label, and the names looked
    // up for S01 and Z01.
    EXPECT_EQ(text(u"Memo1"_s), u"修理の内容"_s);
    EXPECT_EQ(text(u"Lbl_Next"_s), u"次回予定日 （2024/10/27）"_s);
    EXPECT_EQ(text(u"Lbl_Z1"_s), u"フィルター"_s);
    EXPECT_EQ(text(u"Lbl_SMekar"_s), u"ダイキン"_s);
    // 2024/05/02 is later than the 05/01 entry, yet only the date field changes: the key, the
    // line's place in the file and the row in the list all stay.
    setDate(u"DateTimeP1"_s, QDate(2024, 5, 2));
    click(u"SpeedB_Save"_s);
    EXPECT_TRUE(env.dialogs.boxes.isEmpty()) << boxTexts().join(u'|').toStdString();

    QStringList expected = lines;
    expected[1] = line19(u"20240430_143005"_s, u"2024/05/02"_s, u"修理"_s, u"鈴木"_s, u"1"_s,
                         u"2024/10/27"_s, u"次回点検"_s);
    EXPECT_EQ(env.readFile(kHistory), sjis(expected.join(u"\r\n"_s) + u"\r\n"_s));
    // The memo file is named by key, so a changed date leaves it where it was.
    EXPECT_EQ(env.readFile(memoFileName(kCode, u"20240430_143005"_s, 1)), sjis(u"修理の内容"_s));
    EXPECT_EQ(window->customer().LastDate, u"19000101"_s) << "changes leave LastDate";
    EXPECT_EQ(entries()->text(1, 1), u"2024/05/02"_s);
}

TEST_F(UserLogWindow, WorkCycleSetsTheNextVisit) {
    struct Case {
        const char* what;
        QStringList works; // typed one after another
        QString titleBefore;
        bool ticked;
        QDate next;
        QString title;
        QString label;
    };
    // The cycles in Sekou.Tbl are S01 180 days, S02 0 and S10 365. From 2024/05/01, 180 days gives
    // 2024/10/28 (30 left in May, 152 through September, then 28) and 365 days gives 2025/05/01. A
    // nonzero cycle ticks the box and fills an empty title with the work name and the days; a
    // 0-day cycle unticks and clears the title it set.
    const Case cases[] = {
        {"180 days",
         {u"S01"_s},
         {},
         true,
         QDate(2024, 10, 28),
         u"エアコン点検 180日後予定"_s,
         u"次回予定日 （2024/10/28）"_s},
        {"0 days", {u"S02"_s}, {}, false, QDate(2024, 5, 1), QString(), QString()},
        {"0 days after a ticked work empties the title",
         {u"S01"_s, u"S02"_s},
         {},
         false,
         QDate(2024, 5, 1),
         QString(),
         QString()},
        {"typed title kept",
         {u"S01"_s},
         u"自分の題"_s,
         true,
         QDate(2024, 10, 28),
         u"自分の題"_s,
         u"次回予定日 （2024/10/28）"_s},
        {"second work moves the date, keeps the title",
         {u"S01"_s, u"S10"_s},
         {},
         true,
         QDate(2025, 5, 1),
         u"エアコン点検 180日後予定"_s,
         u"次回予定日 （2025/05/01）"_s},
    };
    // Each case opens a new window, so no input carries over from the case before.
    for (const Case& c : cases) {
        open();
        setDate(u"DateTimeP1"_s, QDate(2024, 5, 1));
        type(u"Edt_Next"_s, c.titleBefore);
        for (const QString& work : c.works)
            type(u"Edt_SNO"_s, work);
        EXPECT_EQ(find<QCheckBox>(u"CheckB_Next"_s)->isChecked(), c.ticked) << c.what;
        EXPECT_EQ(find<QDateEdit>(u"DateTimeP2"_s)->date(), c.next) << c.what;
        EXPECT_EQ(text(u"Edt_Next"_s), c.title) << c.what;
        EXPECT_EQ(text(u"Lbl_Next"_s), c.label) << c.what;
    }
    // The last case leaves S10's name in the work-name field.
    EXPECT_EQ(text(u"Edt_SName"_s), u"年次点検"_s);
    EXPECT_TRUE(env.dialogs.boxes.isEmpty());
}

TEST_F(UserLogWindow, CancelledWorkAndPartWarnButAreTaken) {
    open();
    // S03 carries the cancelled marker: a plain message warns, and the work's name and maker are
    // still filled in.
    type(u"Edt_SNO"_s, u"S03"_s);
    EXPECT_EQ(env.dialogs.lastText(), u"指定の作業番号は取消されています。"_s);
    EXPECT_EQ(env.dialogs.lastKind(), u"message"_s);
    EXPECT_EQ(text(u"Edt_SName"_s), u"旧型点検"_s);
    EXPECT_EQ(text(u"Lbl_SMekar"_s), u"旧社"_s);
    type(u"Edt_Z2"_s, u"Z02"_s);
    EXPECT_EQ(env.dialogs.lastText(), u"指定の部品番号は取消されています。"_s);
    EXPECT_EQ(text(u"Lbl_Z2"_s), u"旧部品"_s);
    // The clear button for part slot 2 empties both the number and its looked-up name.
    click(u"SpeedB_c2"_s);
    EXPECT_EQ(text(u"Edt_Z2"_s), QString());
    EXPECT_EQ(text(u"Lbl_Z2"_s), QString());
}

TEST_F(UserLogWindow, SaveRefusesWithTheFirstFailedCheckAndShowsCleanedTexts) {
    // The messages about the work number begin with SekoWord, so here they read 工事番号.
    env.state.settings.SekoWord = u"工事"_s;
    struct Case {
        const char* what;
        std::function<void(UserLogWindow&)> fill;
        QString message;
    };
    // Each case fails a single check, and the box must show that check's message.
    const Case cases[] = {
        {"next date equal to entry date",
         [](UserLogWindow& t) {
             t.enterNew(QDate(2024, 5, 1), u"S02"_s);
             // S02's 0-day cycle with the box ticked puts the next date on the entry date itself,
             // which the save refuses.
             t.tick(true);
         },
         u"次回予定日を確認して下さい。"_s},
        {"no work", [](UserLogWindow& t) { t.enterNew(QDate(2024, 5, 1), QString()); },
         u"工事番号を入力して下さい。"_s},
        {"lower case work", [](UserLogWindow& t) { t.enterNew(QDate(2024, 5, 1), u"s02"_s); },
         u"工事番号を正しく入力して下さい。"_s},
        {"unknown part",
         [](UserLogWindow& t) {
             t.enterNew(QDate(2024, 5, 1), u"S02"_s);
             // Z9 in part slot 4 is the only invalid field.
             t.type(u"Edt_Z4"_s, u"Z9"_s);
         },
         u"部品番号を正しく入力して下さい。"_s},
        {"only commas as staff",
         [](UserLogWindow& t) { t.enterNew(QDate(2024, 5, 1), u"S02"_s, u"点,検"_s, u",'"_s); },
         u"担当者名を入力して下さい。"_s},
    };
    for (const Case& c : cases) {
        open();
        // Cleared, so lastText belongs to this round.
        env.dialogs.boxes.clear();
        c.fill(*this);
        click(u"SpeedB_Save"_s);
        EXPECT_EQ(env.dialogs.lastText(), c.message) << c.what;
        EXPECT_EQ(mode(), u"追加"_s) << c.what;
        // No refusal creates the history file.
        EXPECT_FALSE(env.exists(kHistory)) << c.what;
    }
    // The last case's kind 点,検 shows as 点検: the save removes the comma and leaves the cleaned text
    // on screen even though it then refuses.
    EXPECT_EQ(text(u"Edt_Syu"_s), u"点検"_s) << "cleaned text shown";
}

// Texts pasted from a spreadsheet cell: a line break would end the history line and the
// schedule line in the middle, so every table field loses its control characters.
TEST_F(UserLogWindow, PastedLineBreaksTabsAndNulsNeverSplitTheHistoryOrTheScheduleLine) {
    open();
    enterNew(QDate(2024, 5, 1), u"S01"_s);
    tick(true);
    WindowDriver ui(*window);
    // A single NUL character, appended to two of the pasted texts.
    const QString nul(QChar(0));
    ui.paste(u"Edt_Syu"_s, u"定期\r\n点検"_s + nul);
    ui.paste(u"Edt_Man"_s, u"新人\r\n"_s);
    ui.paste(u"Edt_SName"_s, u"エアコン\t点検"_s);
    ui.paste(u"Edt_Next"_s, u"点検\r\n部品交換"_s);
    ui.paste(u"Edt_Z1"_s, u"Z01\n"_s);
    ui.paste(u"Edt_B1"_s, u"AB-1\t"_s + nul);
    // The next-visit title keeps its line break on screen; only the stored copy loses it.
    ASSERT_EQ(text(u"Edt_Next"_s), u"点検\r\n部品交換"_s);
    click(u"SpeedB_Save"_s);

    EXPECT_TRUE(env.dialogs.boxes.isEmpty()) << boxTexts().join(u'|').toStdString();
    // Control characters are dropped, not replaced, so 定期\r\n点検 becomes 定期点検, and the line keeps
    // 19 fields.
    EXPECT_EQ(env.readFile(kHistory),
              sjis(u"20240501_143005,2024/05/01,定期点検,エアコン点検,S01,Z01,AB-1,,,,,,,,,"
                   "1,2024/10/28,点検部品交換,新人\r\n"_s));
    // The schedule line holds key, customer code, next date, title and staff, cleaned the same
    // way.
    EXPECT_EQ(kivo(), sjis(u"20240501_143005,C001,2024/10/28,点検部品交換,新人\r\n"_s));
}

TEST_F(UserLogWindow, ScheduleLineAddedUpdatedRemovedAndAddedAgain) {
    env.writeLines(u"Kivo.dat"_s, {u"20230101_000000,C999,2024/06/01,他の顧客,田中,"_s});
    open();
    const QString other = u"20230101_000000,C999,2024/06/01,他の顧客,田中"_s;
    const QString key = u"20240501_143005"_s;

    // S01 ticks the next visit by itself, so the first save adds a schedule line.
    enterNew(QDate(2024, 5, 1), u"S01"_s);
    click(u"SpeedB_Save"_s);
    EXPECT_EQ(kivo(), sjis(u"20230101_000000,C999,2024/06/01,他の顧客,田中,\r\n"_s + key +
                           u",C001,2024/10/28,エアコン点検 180日後予定,佐藤\r\n"_s))
        << "A keeps other lines as they were";
    // The window's schedule list shows this customer's lines only; C999's is not in it.
    ASSERT_EQ(schedule()->recordCount(), 1);
    EXPECT_EQ(schedule()->text(0, 1), u"2024/10/28"_s);
    EXPECT_EQ(schedule()->text(0, 2), u"エアコン点検 180日後予定"_s);

    // The update rewrites the line under the same key; from now on the other customer's line is
    // written without its trailing empty field.
    openRow(0);
    type(u"Edt_Next"_s, u"フィルター交換"_s);
    type(u"Edt_Man"_s, u"鈴木"_s);
    click(u"SpeedB_Save"_s);
    EXPECT_EQ(kivo(),
              sjis(other + u"\r\n"_s + key + u",C001,2024/10/28,フィルター交換,鈴木\r\n"_s));

    openRow(0);
    tick(false);
    EXPECT_EQ(text(u"Edt_Next"_s), QString());
    click(u"SpeedB_Save"_s);
    // Unticking removes the line for the key and keeps the other customer's line.
    EXPECT_EQ(kivo(), sjis(other + u"\r\n"_s));
    EXPECT_TRUE(schedule()->isEmpty());
    // The history keeps the next date, with flag 0 and no title.
    EXPECT_TRUE(history()[0].endsWith(u",0,2024/10/28,,鈴木"_s));

    openRow(0);
    tick(true);
    // Ticking again refills the title from S01, the work last applied, although the stored title
    // was emptied.
    EXPECT_EQ(text(u"Edt_Next"_s), u"エアコン点検 180日後予定"_s)
        << "title of the work last applied";
    click(u"SpeedB_Save"_s);
    EXPECT_EQ(kivo(), sjis(other + u"\r\n"_s + key +
                           u",C001,2024/10/28,エアコン点検 180日後予定,鈴木\r\n"_s))
        << "U with no line to replace adds one";
    EXPECT_EQ(env.readFile(env.state.BkupSystemFolder + u"Kivo.dat"_s), sjis(other + u"\r\n"_s));
    EXPECT_TRUE(env.dialogs.boxes.isEmpty()) << boxTexts().join(u'|').toStdString();
}

TEST_F(UserLogWindow, PastNextDateAsksBeforeTheScheduleChange) {
    for (bool answer : {false, true}) {
        // Each round points the data and backup folders at a new empty environment, so the files
        // of the two rounds do not mix.
        TestEnv fresh;
        env.state.DataFolder = fresh.state.DataFolder;
        env.state.BkupSystemFolder = fresh.state.BkupSystemFolder;
        open();
        enterNew(QDate(2024, 4, 1), u"S02"_s);
        tick(true);
        // 2024/04/30 is after the entry date 2024/04/01 but before today, 2024/05/01, so the date
        // check passes and the date is still past.
        setDate(u"DateTimeP2"_s, QDate(2024, 4, 30)); // after the entry, before today
        env.dialogs.answers.enqueue(answer);
        click(u"SpeedB_Save"_s);
        EXPECT_EQ(env.dialogs.lastText(),
                  u"次回予定日が過去ですが、\r\n次回予定の更新(作成)は行いますか?"_s);
        // The history is saved under either answer, with flag 1, the chosen date and the S02
        // title.
        const QStringList lines = linesOf(fresh.pathOf(kHistory));
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines[0].contains(u",1,2024/04/30,配管工事 0日後予定,佐藤"_s))
            << lines[0].toStdString();
        // Only a yes writes a schedule line.
        EXPECT_EQ(fresh.exists(u"Kivo.dat"_s), answer);
        EXPECT_EQ(mode(), QString());
    }
}

TEST_F(UserLogWindow, CancelAsksOnlyWhenInputWouldBeLost) {
    env.writeLines(kHistory, {line19(u"20240401_090000"_s, u"2024/04/01"_s, u"点検"_s, u"佐藤"_s)});
    // The entry has one attachment, so the removal case has a row to take out.
    env.writeLines(attachmentListFileName(kCode, u"20240401_090000"_s), {u"/tmp/a.pdf"_s});
    struct Case {
        const char* what;
        bool openEntry;
        std::function<void(UserLogWindow&)> change;
        bool asks;
    };
    // A memo alone on a new entry does not ask, while a changed memo on an opened one does;
    // picking the kind already stored counts as no change.
    const Case cases[] = {
        {"new, nothing typed", false, [](UserLogWindow&) {}, false},
        {"new, only a memo typed", false,
         [](UserLogWindow& t) { t.setMemo(u"Memo1"_s, u"メモ"_s); }, false},
        {"new, staff typed", false, [](UserLogWindow& t) { t.type(u"Edt_Man"_s, u"佐藤"_s); },
         true},
        {"opened, nothing changed", true, [](UserLogWindow&) {}, false},
        {"opened, same kind picked from the list", true,
         [](UserLogWindow& t) {
             auto* combo = t.find<QComboBox>(u"ComboBox1"_s);
             const int index = combo->findText(u"点検"_s);
             combo->setCurrentIndex(index);
             // Sets the index and emits activated, as a pick from the list would.
             emit combo->activated(index);
         },
         false},
        {"opened, other kind picked", true,
         [](UserLogWindow& t) {
             auto* combo = t.find<QComboBox>(u"ComboBox1"_s);
             const int index = combo->findText(u"修理"_s);
             combo->setCurrentIndex(index);
             emit combo->activated(index);
         },
         true},
        {"opened, model number changed", true,
         [](UserLogWindow& t) { t.type(u"Edt_B1"_s, u"AB-2"_s); }, true},
        {"opened, memo changed", true, [](UserLogWindow& t) { t.setMemo(u"Memo2"_s, u"x"_s); },
         true},
        {"opened, date changed", true,
         [](UserLogWindow& t) { t.setDate(u"DateTimeP1"_s, QDate(2024, 4, 2)); }, true},
        {"opened, next visit ticked", true, [](UserLogWindow& t) { t.tick(true); }, true},
        {"opened, attachment removed", true,
         [](UserLogWindow& t) {
             auto* list = t.find<QListWidget>(u"ListBox1"_s);
             list->setCurrentRow(0);
             t.click(u"SpeedB_Tenpu_Del"_s);
         },
         true},
    };
    for (const Case& c : cases) {
        for (bool answer : {false, true}) {
            open();
            if (c.openEntry)
                openRow(0);
            else
                click(u"SpeedB_New"_s);
            // Mode and staff are read around the change, so a refused cancel can be checked to
            // leave both as they were.
            const QString modeBefore = mode();
            c.change(*this);
            const QString manBefore = text(u"Edt_Man"_s);
            env.dialogs.boxes.clear();
            env.dialogs.answers.enqueue(answer);
            click(u"SpeedB_Cancel"_s);
            // An unused answer is dropped so it cannot answer a box in the next round.
            env.dialogs.answers.clear();
            EXPECT_EQ(env.dialogs.boxes.size(), c.asks ? 1 : 0) << c.what;
            if (c.asks) {
                EXPECT_EQ(env.dialogs.lastText(),
                          u"内容が変更されています。\r\nこのままキャンセルしても宜しいですか？"_s);
            }
            // Cancel goes through when no question is shown or the answer is yes; then the mode
            // label and the staff field are empty.
            const bool cancelled = !c.asks || answer;
            EXPECT_EQ(mode(), cancelled ? QString() : modeBefore) << c.what << " " << answer;
            EXPECT_EQ(text(u"Edt_Man"_s), cancelled ? QString() : manBefore) << c.what;
        }
    }
}

TEST_F(UserLogWindow, MemoWithCommasAndLineBreaksIsStoredAsTyped) {
    open();
    enterNew(QDate(2024, 5, 1), u"S02"_s);
    // Commas, a quoted word, a backslash and LF line breaks.
    const QString memo = u"室外機, 異音あり\n\"フィルター\" 交換,清掃\\完了\n"_s;
    setMemo(u"Memo1"_s, memo);
    setMemo(u"Memo2"_s, u"次回は,部品持参"_s);
    click(u"SpeedB_Save"_s);
    const QString key = u"20240501_143005"_s;
    // Written as typed, with no quoting or escaping, except that each LF becomes CRLF.
    EXPECT_EQ(env.readFile(memoFileName(kCode, key, 1)),
              sjis(u"室外機, 異音あり\r\n\"フィルター\" 交換,清掃\\完了\r\n"_s));
    EXPECT_EQ(env.readFile(memoFileName(kCode, key, 2)), sjis(u"次回は,部品持参"_s));

    reopen();
    openRow(0);
    // Read back, the CRLFs turn into LF again, so the text equals what was typed.
    EXPECT_EQ(text(u"Memo1"_s), memo);
    EXPECT_EQ(text(u"Memo2"_s), u"次回は,部品持参"_s);
    setMemo(u"Memo1"_s, QString());
    click(u"SpeedB_Save"_s);
    // Emptying a memo deletes its file at the next save; the other memo's file stays.
    EXPECT_FALSE(env.exists(memoFileName(kCode, key, 1)));
    EXPECT_TRUE(env.exists(memoFileName(kCode, key, 2)));
    reopen();
    openRow(0);
    EXPECT_EQ(text(u"Memo1"_s), QString());
}

TEST_F(UserLogWindow, AttachmentListWrittenOpenedEmptiedAndLeftAfterDelete) {
    const QString folder = env.appFolder() + u"文書"_s;
    QDir().mkpath(folder);
    const QString estimate = folder + u"/見積.xlsx"_s;
    env.writeFile(estimate, "x");
    // A path to a file that does not exist; it is still stored.
    const QString missing = env.appFolder() + u"消えた/請求書.pdf"_s;
    open();
    enterNew(QDate(2024, 5, 1), u"S02"_s);
    // The picker returns the queued paths in order; once the queue is empty it acts as cancelled.
    env.dialogs.paths.enqueue(estimate);
    env.dialogs.paths.enqueue(missing);
    click(u"SpeedB_Tenpu"_s);
    click(u"SpeedB_Tenpu"_s);
    click(u"SpeedB_Tenpu"_s); // picker cancelled: nothing added
    click(u"SpeedB_Save"_s);
    const QString listFile = attachmentListFileName(kCode, u"20240501_143005"_s);
    // One path per line, in the order added.
    EXPECT_EQ(env.readFile(listFile), sjis(estimate + u"\r\n"_s + missing + u"\r\n"_s));

    reopen();
    openRow(0);
    auto* list = find<QListWidget>(u"ListBox1"_s);
    ASSERT_EQ(list->count(), 2);
    click(u"SpeedB_Folder"_s); // nothing selected
    // With no row selected, the folder button launches nothing.
    EXPECT_TRUE(env.launcher.calls.isEmpty());
    list->setCurrentRow(0);
    // The double-click opens the selected file, and the folder button then opens its folder.
    emit list->itemDoubleClicked(list->item(0));
    click(u"SpeedB_Folder"_s);
    list->setCurrentRow(1);
    // Row 1's file does not exist, so neither its double-click nor the folder button launches
    // anything.
    emit list->itemDoubleClicked(list->item(1)); // moved away: nothing happens
    click(u"SpeedB_Folder"_s);
    EXPECT_EQ(env.launcher.calls, QStringList({u"open:"_s + estimate, u"explore:"_s + folder}));

    list->setCurrentRow(0);
    click(u"SpeedB_Tenpu_Del"_s);
    // Removing row 0 moves the other row up, so selecting row 0 again removes the second one.
    list->setCurrentRow(0);
    click(u"SpeedB_Tenpu_Del"_s);
    click(u"SpeedB_Save"_s);
    EXPECT_FALSE(env.exists(listFile)) << "emptied list removes the file";

    openRow(0);
    // The list gets the existing file again, so a list file exists when the entry is deleted.
    env.dialogs.paths.enqueue(estimate);
    click(u"SpeedB_Tenpu"_s);
    click(u"SpeedB_Save"_s);
    openRow(0);
    env.dialogs.answers.enqueue(true);
    click(u"SpeedB_Del"_s);
    EXPECT_FALSE(env.exists(kHistory));
    EXPECT_EQ(env.readFile(listFile), sjis(estimate + u"\r\n"_s)) << "left after delete";
}

TEST_F(UserLogWindow, UnreadableMemoAndAttachmentListAreShownSoAndSurviveASave) {
    const QString key = u"20240401_090000"_s;
    env.writeLines(kHistory, {line19(key, u"2024/04/01"_s, u"点検"_s, u"佐藤"_s)});
    // Bytes with a zero after each letter and no leading mark; the window refuses them both as a
    // memo and as a list.
    const QByteArray utf16NoMark("m\0e\0m\0o\0\r\0\n\0", 12);
    env.writeFile(memoFileName(kCode, key, 1), utf16NoMark);
    env.writeFile(memoFileName(kCode, key, 2), sjis(u"次回は部品持参"_s));
    env.writeFile(attachmentListFileName(kCode, key), utf16NoMark);
    open();
    openRow(0);
    ASSERT_EQ(mode(), u"変更"_s);
    // One box for each unreadable file, memo 1 and the attachment list; memo 2 reads normally.
    ASSERT_EQ(env.dialogs.boxes.size(), 2) << boxTexts().join(u'|').toStdString();
    EXPECT_TRUE(env.dialogs.lastText().startsWith(
        u"ファイルの文字コードを判別できないため、読み込みませんでした。"_s));
    auto* memo1 = find<QPlainTextEdit>(u"Memo1"_s);
    // An unreadable memo opens read-only and empty, with a placeholder.
    EXPECT_TRUE(memo1->isReadOnly());
    EXPECT_TRUE(memo1->toPlainText().isEmpty());
    EXPECT_TRUE(memo1->placeholderText().contains(u"読み込めない"_s));
    EXPECT_FALSE(find<QPlainTextEdit>(u"Memo2"_s)->isReadOnly());
    auto* list = find<QListWidget>(u"ListBox1"_s);
    ASSERT_EQ(list->count(), 1);
    EXPECT_TRUE(list->item(0)->text().contains(u"読み込めない"_s));
    // The unreadable list shows as one row that cannot be selected, and both attachment buttons
    // are disabled.
    EXPECT_EQ(list->item(0)->flags(), Qt::NoItemFlags);
    EXPECT_FALSE(find<QPushButton>(u"SpeedB_Tenpu"_s)->isEnabled());
    EXPECT_FALSE(find<QPushButton>(u"SpeedB_Tenpu_Del"_s)->isEnabled());

    env.dialogs.boxes.clear();
    click(u"SpeedB_Cancel"_s);
    // Unreadable files shown read-only count as no input, so Cancel does not ask.
    EXPECT_TRUE(env.dialogs.boxes.isEmpty()) << "nothing the user typed would be lost";
    openRow(0);
    type(u"Edt_Syu"_s, u"修理"_s);
    setMemo(u"Memo2"_s, u"次回は部品持参、脚立"_s);
    click(u"SpeedB_Save"_s);
    EXPECT_EQ(mode(), QString());
    EXPECT_EQ(fieldOf(history().value(0), 3), u"修理"_s);
    // The unreadable memo and list are left byte for byte; only memo 2 is rewritten.
    EXPECT_EQ(env.readFile(memoFileName(kCode, key, 1)), utf16NoMark);
    EXPECT_EQ(env.readFile(attachmentListFileName(kCode, key)), utf16NoMark);
    EXPECT_EQ(env.readFile(memoFileName(kCode, key, 2)), sjis(u"次回は部品持参、脚立"_s));

    // A new entry starts with writable fields again.
    click(u"SpeedB_New"_s);
    // New clears the read-only state, the placeholder and the list rows, and enables the
    // attachment button again.
    EXPECT_FALSE(memo1->isReadOnly());
    EXPECT_TRUE(memo1->placeholderText().isEmpty());
    EXPECT_EQ(list->count(), 0);
    EXPECT_TRUE(find<QPushButton>(u"SpeedB_Tenpu"_s)->isEnabled());
}

TEST_F(UserLogWindow, SameSecondSavesGetTheirOwnKeysAndFiles) {
    open();
    // The clock does not move, so both saves fall in the same second.
    for (const QString& memo : {u"一件目"_s, u"二件目"_s}) {
        enterNew(QDate(2024, 5, 1), u"S01"_s);
        setMemo(u"Memo1"_s, memo);
        click(u"SpeedB_Save"_s);
    }
    const QStringList lines = history();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(u"20240501_143005,"_s));
    // The second save gets 143006, one second later, instead of reusing 143005.
    EXPECT_TRUE(lines[1].startsWith(u"20240501_143006,"_s));
    EXPECT_EQ(env.readFile(memoFileName(kCode, u"20240501_143005"_s, 1)), sjis(u"一件目"_s));
    EXPECT_EQ(env.readFile(memoFileName(kCode, u"20240501_143006"_s, 1)), sjis(u"二件目"_s));
    const QStringList schedule = env.readLines(u"Kivo.dat"_s);
    ASSERT_EQ(schedule.size(), 2);
    EXPECT_TRUE(schedule[0].startsWith(u"20240501_143005,C001,"_s));
    EXPECT_TRUE(schedule[1].startsWith(u"20240501_143006,C001,"_s));

    // Deleting one of them leaves the other's memo and schedule line.
    openRow(1);
    // Each new entry went on top, so row 1 is the first save.
    ASSERT_EQ(text(u"Memo1"_s), u"一件目"_s);
    env.dialogs.answers.enqueue(true);
    click(u"SpeedB_Del"_s);
    // Only the deleted entry's schedule line goes.
    EXPECT_EQ(env.readLines(u"Kivo.dat"_s).size(), 1);
    EXPECT_EQ(env.readFile(memoFileName(kCode, u"20240501_143006"_s, 1)), sjis(u"二件目"_s));
}

TEST_F(UserLogWindow, FailedHistoryWriteKeepsFileAndInput) {
    const QString line = line19(u"20240401_090000"_s, u"2024/04/01"_s, u"点検"_s, u"佐藤"_s);
    env.writeLines(kHistory, {line});
    // With a folder in the way, the copy fails, and the history write fails with it.
    QDir().mkpath(env.state.BkupSystemFolder + kHistory); // the safety copy cannot be made
    open();
    openRow(0);
    type(u"Edt_Syu"_s, u"修理"_s);
    setMemo(u"Memo1"_s, u"残すべき入力"_s);
    click(u"SpeedB_Save"_s);
    // The failure shows an error box and adds a line to the error log.
    EXPECT_EQ(env.dialogs.lastKind(), u"エラー"_s);
    EXPECT_TRUE(env.state.ErrorLogText.contains(u"ファイルを保存できませんでした"_s));
    // File, mode, input and list all stay as they were before the save; no memo is written and
    // nothing is announced.
    EXPECT_EQ(env.readFile(kHistory), sjis(line + u"\r\n"_s));
    EXPECT_EQ(mode(), u"変更"_s);
    EXPECT_EQ(text(u"Edt_Syu"_s), u"修理"_s);
    EXPECT_EQ(text(u"Memo1"_s), u"残すべき入力"_s);
    EXPECT_EQ(entries()->text(0, 2), u"点検"_s) << "the list still matches the file";
    EXPECT_FALSE(env.exists(memoFileName(kCode, u"20240401_090000"_s, 1)));
    EXPECT_TRUE(historyAnnounced.isEmpty());
    EXPECT_TRUE(window->isEnabled());

    env.dialogs.answers.enqueue(true);
    // Delete fails too with the same folder in the way.
    click(u"SpeedB_Del"_s);
    EXPECT_EQ(env.readFile(kHistory), sjis(line + u"\r\n"_s)) << "a failed delete changes nothing";
    EXPECT_EQ(mode(), u"変更"_s);
}

TEST_F(UserLogWindow, FailedMemoWriteKeepsInputAndSavingAgainFinishes) {
    const QString key = u"20240501_143005"_s;
    // The memo path for the key this save will get, 20240501_143005 from the clock.
    const QString blocked = env.pathOf(memoFileName(kCode, key, 1));
    QDir().mkpath(blocked); // a folder where the memo file should go
    open();
    enterNew(QDate(2024, 5, 1), u"S01"_s);
    setMemo(u"Memo1"_s, u"大事なメモ"_s);
    click(u"SpeedB_Save"_s);
    EXPECT_EQ(env.dialogs.lastKind(), u"エラー"_s);
    // The history line is written before the memo, so the entry is stored when the memo fails.
    EXPECT_EQ(history().size(), 1);
    // The window treats the entry as stored from here: change mode, typed memo kept.
    EXPECT_EQ(mode(), u"変更"_s) << "the stored entry stays open with its input";
    EXPECT_EQ(text(u"Memo1"_s), u"大事なメモ"_s);

    QDir(blocked).removeRecursively();
    env.dialogs.boxes.clear();
    // Saving again updates the same key: one history line, the memo written, and one schedule line
    // from S01's cycle.
    click(u"SpeedB_Save"_s);
    EXPECT_TRUE(env.dialogs.boxes.isEmpty()) << boxTexts().join(u'|').toStdString();
    EXPECT_EQ(mode(), QString());
    EXPECT_EQ(history().size(), 1) << "saved again as the same entry";
    EXPECT_EQ(env.readFile(memoFileName(kCode, key, 1)), sjis(u"大事なメモ"_s));
    EXPECT_EQ(env.readLines(u"Kivo.dat"_s).size(), 1);
}

TEST_F(UserLogWindow, DeletingTheOnlyEntryRemovesFileMemosAndScheduleLine) {
    const QString key = u"20240401_090000"_s;
    env.writeLines(kHistory, {line19(key, u"2024/04/01"_s, u"点検"_s, u"佐藤"_s, u"1"_s,
                                     u"2024/09/28"_s, u"次回点検"_s)});
    env.writeLines(u"Kivo.dat"_s, {key + u",C001,2024/09/28,次回点検,佐藤"_s});
    env.writeFile(memoFileName(kCode, key, 1), sjis(u"内容"_s));
    env.writeFile(memoFileName(kCode, key, 2), sjis(u"次回"_s));
    // LastDate equals the entry's date; the delete must leave it.
    customer.LastDate = u"20240401"_s;
    open();
    ASSERT_EQ(schedule()->recordCount(), 1);
    openRow(0);
    // Answering no leaves the file and the mode untouched.
    env.dialogs.answers.enqueue(false);
    click(u"SpeedB_Del"_s);
    EXPECT_EQ(
        env.dialogs.lastText(),
        u"現在表示されています対応内容を\r\n削除してもよしいですか？\r\n\r\n同時に予定も削除されます。"_s);
    EXPECT_TRUE(env.exists(kHistory));
    EXPECT_EQ(mode(), u"変更"_s);

    env.dialogs.answers.enqueue(true);
    click(u"SpeedB_Del"_s);
    // Yes removes the history file, since no entry is left, after copying it to the backup folder;
    // memo 2's file ends up there too.
    EXPECT_FALSE(env.exists(kHistory));
    EXPECT_TRUE(env.exists(env.state.BkupSystemFolder + kHistory));
    EXPECT_FALSE(env.exists(memoFileName(kCode, key, 1)));
    EXPECT_EQ(env.readFile(env.state.BkupSystemFolder + memoFileName(kCode, key, 2)),
              sjis(u"次回"_s));
    // Kivo.dat has no bytes left.
    EXPECT_EQ(kivo(), QByteArray());
    EXPECT_EQ(overviewReloads, 1);
    EXPECT_TRUE(schedule()->isEmpty());
    EXPECT_TRUE(entries()->isEmpty());
    EXPECT_EQ(mode(), QString());
    EXPECT_TRUE(find<QPushButton>(u"SpeedB_New"_s)->isEnabled());
    EXPECT_EQ(window->customer().LastDate, u"20240401"_s);
    EXPECT_EQ(historyAnnounced, QStringList{u"C001"_s});
}

TEST_F(UserLogWindow, MalformedLinesOpenWithoutHarm) {
    // A line with no staff or work, an empty line, a line with an impossible date, and a key
    // alone.
    env.writeLines(kHistory, {u"20240101_090000,2024/01/01,点検"_s, QString(),
                              u"20240102_090000,2024/13/45,修理,名,S01"_s, u"only-a-key"_s});
    open();
    // The empty line is skipped, leaving three rows; here the key-only line is row 0.
    ASSERT_EQ(entries()->recordCount(), 3);
    openRow(0); // no date: nothing opens
    EXPECT_EQ(mode(), QString());
    openRow(1); // a date that is not one
    EXPECT_EQ(mode(), u"変更"_s);
    // An unreadable date opens as the clock's day.
    EXPECT_EQ(find<QDateEdit>(u"DateTimeP1"_s)->date(), QDate(2024, 5, 1));
    EXPECT_EQ(text(u"Edt_Syu"_s), u"修理"_s);
    // Row 2 is the first line: its absent fields and its memo come up empty.
    openRow(2);
    EXPECT_EQ(text(u"Edt_Man"_s), QString());
    EXPECT_EQ(text(u"Memo1"_s), QString());
}

TEST_F(UserLogWindow, ADamagedHistoryIsReportedOnceEachTimeTheEditorOpens) {
    // The second entry's kind holds "あ" and two bytes that fit no character.
    const QByteArray damaged =
        sjis(line19(u"20240301_100000"_s, u"2024/03/01"_s, u"点検"_s, u"佐藤"_s) + u"\r\n"_s) +
        "20240401_100000,2024/04/01,\x82\xA0\xFF\xFE,,S01,,,,,,,,,,,0,2024/04/01,,\r\n";
    env.writeFile(kHistory, damaged);
    const QString path = QDir::toNativeSeparators(env.pathOf(kHistory));
    // Each opening adds exactly one box, so the count equals the opening number.
    for (int opening = 1; opening <= 2; ++opening) {
        SCOPED_TRACE(opening);
        reopen();
        ASSERT_EQ(env.dialogs.boxes.size(), opening);
        EXPECT_EQ(env.dialogs.lastKind(), u"エラー"_s);
        EXPECT_TRUE(
            env.dialogs.lastText().startsWith(u"ファイルに読み取れない文字が含まれています。"_s))
            << env.dialogs.lastText().toStdString();
        // The message names the file with native separators.
        EXPECT_TRUE(env.dialogs.lastText().contains(path));
        ASSERT_EQ(entries()->recordCount(), 2);
        // The readable part of the damaged kind is kept, and the entry is still listed.
        EXPECT_TRUE(entries()->text(0, 2).startsWith(u"あ"_s));
        EXPECT_EQ(entries()->text(1, 2), u"点検"_s);
        // Reading does not rewrite the file.
        EXPECT_EQ(env.readFile(kHistory), damaged);
    }
}

TEST_F(UserLogWindow, PreviousAndNextStepThroughTheList) {
    env.writeLines(kHistory, {line19(u"20240301_100000"_s, u"2024/03/01"_s, u"点検"_s, u"佐藤"_s),
                              line19(u"20240401_100000"_s, u"2024/04/01"_s, u"修理"_s, u"鈴木"_s)});
    open();
    // With nothing open the current row is row 0, the 2024/04/01 entry of 鈴木, so Previous only
    // reports the first entry in an information box.
    click(u"SpeedB_Mae"_s);
    EXPECT_EQ(env.dialogs.lastText(), u"最初の対応内容です。"_s);
    EXPECT_EQ(env.dialogs.lastKind(), u"情報"_s);
    // Next moves to row 1, the older 2024/03/01 entry of 佐藤, and opens it.
    click(u"SpeedB_Next"_s);
    EXPECT_EQ(text(u"Edt_Man"_s), u"佐藤"_s);
    click(u"SpeedB_Next"_s);
    EXPECT_EQ(env.dialogs.lastText(), u"最後の対応内容です。"_s);
    // From the last row Next only reports; Previous goes back to row 0 and stays in change mode.
    click(u"SpeedB_Mae"_s);
    EXPECT_EQ(text(u"Edt_Man"_s), u"鈴木"_s);
    EXPECT_EQ(mode(), u"変更"_s);
}

TEST_F(UserLogWindow, CustomerCodeOutsideTheDataFolderIsRefused) {
    // Only the masters the fixture wrote are there.
    const QStringList dataFiles = QDir(env.dataFolder()).entryList(QDir::Files);
    // One code with a parent step and one with a slash, both of which would put files outside the
    // data folder.
    for (const QString& code : {u"../C001"_s, u"a/b"_s}) {
        env.dialogs.boxes.clear();
        customer.UserCD = code;
        TSub_UserLogForm dialog(env.context, customer);
        // exec returns Rejected right after a warning that names the code.
        EXPECT_EQ(dialog.exec(), QDialog::Rejected);
        EXPECT_EQ(env.dialogs.lastKind(), u"警告"_s);
        EXPECT_TRUE(env.dialogs.lastText().contains(code));
    }
    // Neither code creates a file in the app or data folder.
    EXPECT_EQ(QDir(env.appFolder()).entryList(QDir::Files), QStringList());
    EXPECT_EQ(QDir(env.dataFolder()).entryList(QDir::Files), dataFiles);
    EXPECT_EQ(dataFiles,
              (QStringList{u"Man.Tbl"_s, u"Sekou.Tbl"_s, u"Syubetsu.Tbl"_s, u"Zairyo.Tbl"_s}));
}

TEST_F(UserLogWindow, OpensAtTheStoredOuterSize) {
    struct Case {
        int storedWidth, storedHeight;
        QSize client;
    };
    // Stored values are the outer size, and the window subtracts a 16 x 38 frame: 1225 x 757 gives
    // 1209 x 719. The 900 x 500 case would give 884 x 462, below 1202 x 664, so that minimum is
    // used.
    const QList<Case> cases{
        {1225, 757, {1209, 719}}, // the size the window is designed with
        {1400, 800, {1384, 762}},
        {900, 500, {1202, 664}}, // never below the designed client size
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.storedWidth);
        env.state.settings.UserLogGeometry.width = c.storedWidth;
        env.state.settings.UserLogGeometry.height = c.storedHeight;
        // Not shown; the constructor alone applies the size.
        TSub_UserLogForm dialog(env.context, customer);
        EXPECT_EQ(dialog.size(), c.client);
    }
}

TEST_F(UserLogWindow, GeometryKeptInSizeIniAtClose) {
    // An existing section that the size write must keep.
    env.writeFile(env.state.SizeIniPath, "[NAME]\r\nSEKOU=作業\r\n");
    open();
    // A 1300 x 720 client plus the 16 x 38 frame is stored as 1316 x 758.
    window->resize(1300, 720);
    window->close();
    // Size.ini keeps the outer size, the client area with the 16 x 38 frame around it.
    EXPECT_EQ(env.state.settings.UserLogGeometry.width, 1316);
    EXPECT_EQ(env.state.settings.UserLogGeometry.height, 758);
    // Read back from the file under SIZELOG, not only from the settings in memory.
    IniFile ini(env.state.SizeIniPath);
    EXPECT_EQ(ini.readInteger(u"SIZELOG"_s, u"WIDTH"_s, 0), 1316);
    EXPECT_EQ(ini.readInteger(u"SIZELOG"_s, u"HEIGHT"_s, 0), 758);
    EXPECT_EQ(ini.readString(u"NAME"_s, u"SEKOU"_s, {}), u"作業"_s);

    // A smaller size is raised to the 1202 x 664 minimum.
    window->resize(800, 500);
    EXPECT_GE(window->width(), 1202) << "never smaller than the designed size";
    EXPECT_GE(window->height(), 664);
}
