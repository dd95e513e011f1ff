/*
 * Drives MirumoWindow the way a user does, over the fixture's data folder. OpenWindow builds the
 * window with the fixture's paths, the fixed date and a recording launcher, finds the search
 * field, result grid and customer card by object name, and waits for indexing to settle. Its
 * type() sends one key event per character and waits until the results match the text. The tests
 * cover search and keyboard navigation, opening attachments, picking up files saved while the
 * window is open, and naming a file that could not be read.
 */
#include "mirumo/MirumoWindow.h"
#include "MirumoFixture.h"
#include "mirumo/ResultModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTextBrowser>
#include <gtest/gtest.h>

using namespace kivora;
using namespace kivora::mirumo;
using namespace kivora::testing;

namespace {

// How long a test waits for the window to catch up: generous, because the sanitizer builds and
// a loaded machine are many times slower; a passing wait returns as soon as its condition holds.
// The one-second freshness goal is measured in the benchmark, not here.
constexpr int kPatienceMs = 15000;

class OpenWindow {
public:
    // The launcher is declared before the window, so it is already constructed when the window
    // receives it.
    explicit OpenWindow(const MirumoFixture& fixture)
        : window({fixture.dataFolder(), fixture.indexPath(), MirumoFixture::today(), {}},
                 launcher) {
        window.show();
        find = window.findChild<QLineEdit*>(u"Edt_Find"_s);
        grid = window.findChild<QTableView*>(u"Grid_Result"_s);
        card = window.findChild<QTextBrowser*>(u"Card_Customer"_s);
        // The return value is not checked here. A later wait on the results fails instead if the
        // index never settles.
        waitUntil([&] { return window.indexSettled(); }, kPatienceMs);
    }

    // Polls every 5 ms while processing events, and checks the condition once more after the
    // deadline so the last poll still counts.
    template <typename Condition> static bool waitUntil(Condition condition, int ms) {
        QElapsedTimer clock;
        clock.start();
        while (!condition() && clock.elapsed() < ms)
            QTest::qWait(5);
        return condition();
    }

    // Types the text key by key into the search field and waits for its results.
    bool type(const QString& text) {
        find->setFocus();
        // Clearing first makes each call replace the previous query instead of appending to it.
        find->clear();
        // Key by key, as an input method hands over each character.
        for (const QChar c : text) {
            // Key code 0 carries only the text, so the line edit inserts the character the same
            // way committed input-method text arrives.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(find, &press);
        }
        return waitUntil([&] { return window.resultsCurrent(); }, kPatienceMs);
    }

    // Reads the Code column of every row in the grid's current order.
    QStringList codes() const {
        QStringList found;
        for (int row = 0; row < grid->model()->rowCount(); ++row)
            found << grid->model()->index(row, ResultModel::Code).data().toString();
        return found;
    }

    RecordingLauncher launcher;
    MirumoWindow window;
    QLineEdit* find = nullptr;
    QTableView* grid = nullptr;
    QTextBrowser* card = nullptr;
};

} // namespace

TEST(MirumoWindow, TypeArrowDownEnterEscape) {
    MirumoFixture fixture;
    OpenWindow open(fixture);
    ASSERT_TRUE(open.find && open.grid && open.card);
    EXPECT_EQ(open.window.windowTitle(), u"問合せビュアー"_s);
    EXPECT_EQ(open.grid->accessibleName(), u"検索結果"_s);

    // The lower-case x40 matches the model numbers RAS-X40 (customer 1001) and RAS-X40B (customer
    // 1002).
    ASSERT_TRUE(open.type(u"x40"_s));
    EXPECT_EQ(open.codes(), (QStringList{u"1001"_s, u"1002"_s}));
    const QModelIndex matched = open.grid->model()->index(0, ResultModel::Matched);
    EXPECT_EQ(matched.data().toString(), u"型番・製造番号 2021/06/15： RAS-X40"_s);
    // The point holds the start (x) and length (y) of the matched part. The mid() call maps it
    // back to X40 inside the shown text.
    const QPoint highlight = matched.data(ResultModel::HighlightRole).toPoint();
    EXPECT_EQ(matched.data().toString().mid(highlight.x(), highlight.y()), u"X40"_s);
    // This comes from the schedule file's 2024/05/20 entry for customer 1001.
    EXPECT_EQ(open.grid->model()->index(0, ResultModel::Next).data().toString(), u"◎ 2024/05/20"_s);

    // The spy is created before the keys are sent, so it catches the card shown after Return.
    QSignalSpy cards(&open.window, &MirumoWindow::cardShown);
    QTest::keyClick(open.find, Qt::Key_Down);
    EXPECT_TRUE(open.grid->hasFocus());
    EXPECT_EQ(open.grid->currentIndex().row(), 0);
    QTest::keyClick(open.grid, Qt::Key_Return);
    EXPECT_TRUE(open.card->hasFocus());
    ASSERT_TRUE(OpenWindow::waitUntil([&] { return cards.count() > 0; }, kPatienceMs));
    const QString card = open.card->toPlainText();
    EXPECT_TRUE(card.contains(u"山田太郎"_s));
    EXPECT_TRUE(card.contains(u"RAS-X40"_s));
    EXPECT_TRUE(card.contains(u"室外機の配管から水漏れ"_s));
    EXPECT_TRUE(card.contains(u"見積書_山田.xlsx"_s));
    // Newest entry first.
    EXPECT_LT(card.indexOf(u"2024/01/01"_s), card.indexOf(u"2021/06/15"_s));

    // Escape returns focus to the search field with the previous query selected, so the next typed
    // text replaces it.
    QTest::keyClick(open.card, Qt::Key_Escape);
    EXPECT_TRUE(open.find->hasFocus());
    EXPECT_EQ(open.find->selectedText(), u"x40"_s);

    // Two characters find the customers and the history and memos alike.
    ASSERT_TRUE(open.type(u"山田"_s));
    EXPECT_EQ(open.codes(), (QStringList{u"1001"_s, u"2001"_s}));
    ASSERT_TRUE(open.type(u"配管"_s));
    EXPECT_EQ(open.codes(), (QStringList{u"1001"_s, u"1002"_s})); // a memo, a part's name
    // The status line reports the count of two customers found.
    EXPECT_TRUE(open.window.statusText().contains(u"2件"_s));
}

TEST(MirumoWindow, AttachmentOpensThroughTheDesktopWhenItExists) {
    MirumoFixture fixture;
    const QString document = fixture.root.path() + u"/見積.xlsx"_s;
    QFile file(document);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // Index 0 now names a path that does not exist and index 1 the file created above.
    fixture.replaceByRename(u"1001_Tenpu_20210615_101500.dat",
                            sjis(u"/nowhere/消えた.pdf\r\n"_s + document + u"\r\n"_s));
    OpenWindow open(fixture);
    ASSERT_TRUE(open.type(u"1001"_s));
    QSignalSpy cards(&open.window, &MirumoWindow::cardShown);
    // Here Down alone brings up the card, with no Return pressed.
    QTest::keyClick(open.find, Qt::Key_Down);
    ASSERT_TRUE(OpenWindow::waitUntil([&] { return cards.count() > 0; }, kPatienceMs));
    emit open.card->anchorClicked(QUrl(u"attach:0"_s)); // moved away: nothing happens
    emit open.card->anchorClicked(QUrl(u"attach:1"_s));
    // An out-of-range index and a link that is not an attach link both produce no launcher call
    // either.
    emit open.card->anchorClicked(QUrl(u"attach:7"_s));
    emit open.card->anchorClicked(QUrl(u"file:///etc/passwd"_s));
    // Only the existing attachment reaches the launcher, as a single open call.
    EXPECT_EQ(open.launcher.calls, QStringList{u"open:"_s + document});
}

TEST(MirumoWindow, EntrySavedWhileOpenIsFoundWithoutARestart) {
    MirumoFixture fixture;
    // The snapshot is taken before any window opens, so the later comparison shows whatever the
    // window wrote into the data folder.
    const auto before = folderSnapshot(fixture.dataFolder());
    {
        // The block destroys the window before the second snapshot, so files written while it
        // closes are included too.
        OpenWindow open(fixture);
        ASSERT_TRUE(open.type(u"GT-2450"_s));
        EXPECT_TRUE(open.codes().isEmpty());

        QElapsedTimer sinceSave;
        sinceSave.start();
        // No history file existed for 1003, so this creates one whose model GT-2450SAWX contains
        // the earlier query.
        fixture.replaceByRename(
            u"User_1003.Dat",
            sjis(MirumoFixture::historyLine(u"20240420_100000", u"2024/04/20", u"修理",
                                            u"給湯器修理", u"", u"GT-2450SAWX", u"鈴木") +
                 u"\r\n"_s));
        // On failure the message reports how long the wait ran since the save.
        EXPECT_TRUE(OpenWindow::waitUntil([&] { return open.codes() == QStringList{u"1003"_s}; },
                                          kPatienceMs))
            << sinceSave.elapsed() << " ms";

        // A customer deleted in Kivora leaves the list.
        fixture.replaceByRename(u"User.Tbl",
                                sjis(u"1001,山田太郎,ﾔﾏﾀﾞﾀﾛｳ,154-0015,東京都世田谷区桜新町1-2-3,"
                                     u"03-1234-5678,090-1111-2222,20240101\r\n"_s));
        EXPECT_TRUE(OpenWindow::waitUntil([&] { return open.codes().isEmpty(); }, kPatienceMs));
        // The window restored the data folder to what the fixture wrote after the snapshot,
        // so compare only what Mirumo could have touched: nothing beyond those two files.
    }
    // The two replaced files are dropped from both sides, and User_1003.Dat was never in the first
    // snapshot. Every other file must keep the same bytes and modification time.
    auto after = folderSnapshot(fixture.dataFolder());
    after.remove(u"User_1003.Dat"_s);
    after.remove(u"User.Tbl"_s);
    auto expected = before;
    expected.remove(u"User.Tbl"_s);
    EXPECT_EQ(after, expected);
}

TEST(MirumoWindow, DamagedFileIsNamedInTheStatusLine) {
    MirumoFixture fixture;
    // This line has far fewer fields than historyLine writes, and raw non-text bytes in its third
    // field.
    fixture.env.writeFile(fixture.dataPath(u"User_1003.Dat"),
                          QByteArray("20240303_100000,2024/03/03,\x85\x20\xFF,x\r\n"));
    OpenWindow open(fixture);
    // The failure message prints the status line as it stood.
    EXPECT_TRUE(OpenWindow::waitUntil(
        [&] { return open.window.statusText().contains(u"User_1003.Dat"_s); }, kPatienceMs))
        << open.window.statusText().toStdString();
    // The other customers' files are still indexed: customer 1001's memo is found.
    ASSERT_TRUE(open.type(u"水漏れ"_s));
    EXPECT_EQ(open.codes(), QStringList{u"1001"_s});
}
