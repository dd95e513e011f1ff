/*
 * Tests the main window's start-up and everyday behaviour against a program folder that has never
 * been started. The fixture builds a TMainForm over a shared MainState, with fake dialogs, clock
 * and launcher taken from TestEnv, and runs FormCreate on an app folder and a separate setup
 * folder. Tests seed Data files with writeData before create(), then read back the overview model,
 * named widgets, message boxes recorded by env.dialogs, launcher calls and files on disk. Modal
 * windows are driven by callbacks queued before the call that opens them. A last test covers the
 * about box on its own.
 */
#include "DialogDriver.h"
#include "TestEnv.h"
#include "WindowDriver.h"
#include "masters/Sub_MenSekoUnit.h"
#include "shell/MainUnit.h"
#include "shell/VerUnit.h"
#include "store/care/Password.h"
#include "store/files/TableFile.h"
#include "widgets/RecordTableModel.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kivora;
using namespace kivora::testing;

namespace {

// Converts with the system's iconv, independent of the program's own converters.
QByteArray iconv(const QByteArray& utf8, const char* to) {
    // Reads UTF-8 on standard input and writes the target encoding to standard output, so the
    // expected bytes do not come from the code under test.
    QProcess process;
    process.start(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("UTF-8"),
                                            QStringLiteral("-t"), QString::fromLatin1(to)});
    process.write(utf8);
    // Closing the write channel gives iconv end of input so it can exit. Without it,
    // waitForFinished would sit out its full 10000 ms wait.
    process.closeWriteChannel();
    process.waitForFinished(10000);
    // A nonzero exit, such as a character the target cannot hold, fails the calling test and shows
    // iconv's error text. Whatever output was produced is still returned.
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
}

// A program folder that has never been started, with its own configuration folder.
class MainFormFixture : public ::testing::Test {
protected:
    // Only the app folder is created, so the first start must make Data, Bkup and BkupSystem
    // itself. The setup folder sits outside the app folder.
    MainFormFixture() {
        appFolder = env.appFolder() + QStringLiteral("app/");
        setupFolder = env.appFolder() + QStringLiteral("config/KivoraSetup/");
        QDir().mkpath(appFolder);
        // The fixed time 2024-05-01 10:00 is what DATE=20240501, the error log timestamps and the
        // day-distance marks in the overview are checked against.
        env.clock.set(QDateTime(QDate(2024, 5, 1), QTime(10, 0, 0)));
    }

    // FormCreate's result is stored in `created` rather than asserted, so failure paths can be
    // tested. The form is returned even when start-up fails.
    std::unique_ptr<TMainForm> create() {
        auto form =
            std::make_unique<TMainForm>(state, Services{env.dialogs, env.clock, env.launcher});
        created = form->FormCreate({appFolder, setupFolder});
        return form;
    }

    QString data(const QString& name) const { return appFolder + QStringLiteral("Data/") + name; }
    // The Data folder is made first because the tests call this before create() has ever run.
    // Lines are joined with CRLF and encoded with sjis.
    void writeData(const QString& name, const QStringList& lines) const {
        QDir().mkpath(appFolder + QStringLiteral("Data"));
        env.writeFile(data(name), sjis(joinLinesCrLf(lines)));
    }
    // Collects one column's text from every row, top to bottom.
    static QStringList column(const RecordGridModel* model, int column) {
        QStringList cells;
        for (int row = 0; row < model->rowCount(); ++row)
            cells.append(model->text(row, column));
        return cells;
    }
    // The texts of one row from column `from` on.
    static QStringList row(const RecordGridModel* model, int row, int from) {
        QStringList cells;
        for (int column = from; column < model->columnCount(); ++column)
            cells.append(model->text(row, column));
        return cells;
    }

    // state is handed to the form by reference, so tests can read fields the form sets, such as
    // ErrorLogText and PasswordRefused.
    TestEnv env;
    MainState state;
    QString appFolder;
    QString setupFolder;
    bool created = false;
};

TEST_F(MainFormFixture, FirstStartCreatesFoldersKindsAndSetupRecord) {
    auto form = create();
    ASSERT_TRUE(created);
    for (const char* folder : {"Data", "Bkup", "BkupSystem"})
        EXPECT_TRUE(QFileInfo(appFolder + QString::fromLatin1(folder)).isDir()) << folder;
    // Eight bytes are CRLF plus three full-width characters at two bytes each, so the kinds file
    // must end with its last entry その他.
    EXPECT_EQ(env.readFile(data(QStringLiteral("Syubetsu.Tbl"))).right(8),
              sjis(QStringLiteral("\r\nその他")));
    // Unlike the data files, the setup record is expected as UTF-8, with the app folder as PATH
    // and the fixed clock's day as DATE.
    EXPECT_EQ(
        env.readFile(setupFolder + QStringLiteral("Setup.ini")),
        (QStringLiteral("[SETUP]\r\nPATH=") + appFolder + QStringLiteral("\r\nDATE=20240501\r\n"))
            .toUtf8());
    EXPECT_TRUE(env.dialogs.boxes.isEmpty());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Kivora!　顧客管理・予定管理システム"));
    EXPECT_EQ(form->findChild<QPushButton*>(QStringLiteral("SpeedB_Sekou"))->text(),
              QStringLiteral("作業テーブル"));
    EXPECT_EQ(form->findChild<QPushButton*>(QStringLiteral("SpeedB_Zairyo"))->text(),
              QStringLiteral("部品テーブル"));
    EXPECT_TRUE(form->findChild<QLabel*>(QStringLiteral("Lbl_DataPath"))->text().isEmpty());
    // No schedule file: one empty row.
    EXPECT_EQ(form->overviewModel()->rowCount(), 1);
    // The single row exists but counts as empty, so it is a placeholder rather than a record.
    EXPECT_TRUE(form->overviewModel()->isEmpty());
    EXPECT_EQ(form->centralWidget()->size(), QSize(1169, 612));
}

TEST_F(MainFormFixture, WindowHasAFixedSizeAndOpensCentred) {
    auto form = create();
    ASSERT_TRUE(created);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const QSize shown = form->size();
    EXPECT_EQ(form->minimumSize(), shown);
    EXPECT_EQ(form->maximumSize(), shown);
    // The resize is ignored because the minimum and maximum sizes both equal the shown size.
    form->resize(shown + QSize(200, 100));
    EXPECT_EQ(form->size(), shown);
    const QPoint centre = form->screen()->availableGeometry().center();
    const QPoint frameCentre = form->frameGeometry().center();
    // A Manhattan distance of 2 pixels allows for rounding when a size is odd.
    EXPECT_LE((frameCentre - centre).manhattanLength(), 2)
        << frameCentre.x() << "," << frameCentre.y() << " vs " << centre.x() << "," << centre.y();
}

TEST_F(MainFormFixture, OverviewShowsMarksCustomersAndHidesKeyColumns) {
    writeData(
        QStringLiteral("User.Tbl"),
        {QStringLiteral("C1,田中太郎,タナカタロウ,100-0005,東京都千代田区丸の内,,,20240101"),
         QStringLiteral("C2,鈴木花子,スズキハナコ,530-0001,大阪府大阪市北区梅田,,,19000101")});
    // Relative to 2024/05/01, the dates are yesterday, 59 days on, today, 29, 30 and 60 days on.
    // C9 has no customer, and the second line's trailing empty field is still accepted.
    writeData(QStringLiteral("Kivo.dat"),
              {QStringLiteral("20240101_100000,C1,2024/04/30,昨日,山田"),
               QStringLiteral("20240101_100001,C2,2024/06/29,五十九日後,佐藤,"),
               QStringLiteral("20240101_100002,C9,2024/05/01,今日,"),
               QStringLiteral("20240101_100003,C1,2024/05/30,二十九日後,山田"),
               QStringLiteral("20240101_100004,C1,2024/05/31,三十日後,山田"),
               QStringLiteral("20240101_100005,C2,2024/06/30,六十日後,山田")});
    auto form = create();
    ASSERT_TRUE(created);
    const RecordGridModel* model = form->overviewModel();
    ASSERT_EQ(model->rowCount(), 6);
    // Rows come out in ascending date order, whatever order the file has.
    EXPECT_EQ(column(model, 4),
              (QStringList{QStringLiteral("2024/04/30"), QStringLiteral("2024/05/01"),
                           QStringLiteral("2024/05/30"), QStringLiteral("2024/05/31"),
                           QStringLiteral("2024/06/29"), QStringLiteral("2024/06/30")}));
    // Marks by distance from today: 04/30 gives ▲, 05/01 and 05/30 (29 days) give ◎, 05/31 (30
    // days) and 06/29 (59 days) give ○, and 06/30 (60 days) gives none.
    EXPECT_EQ(column(model, 1),
              (QStringList{QStringLiteral("▲"), QStringLiteral("◎"), QStringLiteral("◎"),
                           QStringLiteral("○"), QStringLiteral("○"), QString()}));
    // Row 4 is the 06/29 line for C2, whose customer name is joined in from User.Tbl.
    EXPECT_EQ(model->text(4, 6), QStringLiteral("鈴木花子"));
    // From column 2 the columns are key, customer code, date, text, customer name, address and
    // staff. Columns 2 and 3 are the ones hidden below.
    EXPECT_EQ(row(model, 0, 2),
              (QStringList{QStringLiteral("20240101_100000"), QStringLiteral("C1"),
                           QStringLiteral("2024/04/30"), QStringLiteral("昨日"),
                           QStringLiteral("田中太郎"), QStringLiteral("東京都千代田区丸の内"),
                           QStringLiteral("山田")}));
    EXPECT_TRUE(model->text(1, 6).isEmpty()); // unknown customer C9
    auto* grid = form->findChild<QTableView*>(QStringLiteral("StringGrid1"));
    EXPECT_TRUE(grid->isColumnHidden(2));
    EXPECT_TRUE(grid->isColumnHidden(3));
    EXPECT_EQ(grid->columnWidth(5), 280);
    EXPECT_EQ(model->header(4), QStringLiteral("次回予定日"));
}

TEST_F(MainFormFixture, RadioButtonsSortStablyByAddressAndStaff) {
    // Customer A lives in 大阪 and B in 東京. Addresses are looked up through the customer code on
    // each schedule line.
    writeData(QStringLiteral("User.Tbl"), {QStringLiteral("A,甲,コウ,   -    ,大阪,,,19000101"),
                                           QStringLiteral("B,乙,オツ,   -    ,東京,,,19000101")});
    writeData(QStringLiteral("Kivo.dat"),
              {QStringLiteral("k1,B,2024/06/01,x,佐藤"), QStringLiteral("k2,A,2024/06/02,x,山田"),
               QStringLiteral("k3,B,2024/06/03,x,佐藤"), QStringLiteral("k4,A,2024/06/04,x,佐藤")});
    auto form = create();
    auto* byAddress = form->findChild<QRadioButton*>(QStringLiteral("RadioB_S2"));
    byAddress->click();
    // All of A's rows come before all of B's, and each group keeps its date order (k2 before k4,
    // k1 before k3).
    EXPECT_EQ(column(form->overviewModel(), 2),
              (QStringList{QStringLiteral("k2"), QStringLiteral("k4"), QStringLiteral("k1"),
                           QStringLiteral("k3")}));
    // Sorting the address column again must not reorder rows with equal keys, which shows the sort
    // is stable.
    form->GridSort(7);
    EXPECT_EQ(column(form->overviewModel(), 2),
              (QStringList{QStringLiteral("k2"), QStringLiteral("k4"), QStringLiteral("k1"),
                           QStringLiteral("k3")}));
    form->findChild<QRadioButton*>(QStringLiteral("RadioB_S3"))->click();
    // A stable sort by staff on top of the address order gives the 佐藤 rows k4, k1, k3 (A first, as
    // before), then 山田's k2.
    EXPECT_EQ(column(form->overviewModel(), 2),
              (QStringList{QStringLiteral("k4"), QStringLiteral("k1"), QStringLiteral("k3"),
                           QStringLiteral("k2")}));
}

TEST_F(MainFormFixture, EmptyScheduleFileSelectsDateSortButMissingFileLeavesRadios) {
    auto form = create();
    auto* s1 = form->findChild<QRadioButton*>(QStringLiteral("RadioB_S1"));
    auto* s3 = form->findChild<QRadioButton*>(QStringLiteral("RadioB_S3"));
    s3->click();
    // With no schedule file the chosen radio button is left alone. The empty file written next
    // resets the choice to date order.
    form->Yotei_Load(); // no Kivo.dat
    EXPECT_TRUE(s3->isChecked());
    writeData(QStringLiteral("Kivo.dat"), {});
    form->Yotei_Load();
    EXPECT_TRUE(s1->isChecked());
    EXPECT_EQ(form->overviewModel()->rowCount(), 1);
}

TEST_F(MainFormFixture, BadScheduleLineIsReportedOnceAndStartUpGoesOn) {
    writeData(QStringLiteral("Kivo.dat"),
              {QStringLiteral("k1,C1,2024/06/01,ok,"), QStringLiteral("k2,C1,2024/13/45,bad,"),
               QStringLiteral("short"), QStringLiteral("k3,C1,2024/06/03,ok,")});
    const QByteArray before = env.readFile(data(QStringLiteral("Kivo.dat")));
    // The password lock is on but its file is missing: the gate must still run and refuse.
    env.writeFile(appFolder + QStringLiteral("Size.ini"),
                  QByteArray("[PASS]\r\nSW=1\r\nKEY=x\r\n"));
    auto form = create();
    ASSERT_TRUE(created);
    EXPECT_EQ(form->overviewModel()->rowCount(), 2);
    // The first box reports both bad lines and the file together. The second comes from the
    // password gate.
    ASSERT_EQ(env.dialogs.boxes.size(), 2);
    EXPECT_EQ(env.dialogs.boxes[0].kind, QStringLiteral("エラー"));
    EXPECT_TRUE(env.dialogs.boxes[0].text.contains(QStringLiteral("2行目")));
    EXPECT_TRUE(env.dialogs.boxes[0].text.contains(QStringLiteral("3行目")));
    EXPECT_TRUE(env.dialogs.boxes[0].text.contains(QStringLiteral("Kivo.dat")));
    // The refusal asks for the form to close, but the kinds table is still created and Kivo.dat is
    // not rewritten.
    EXPECT_EQ(env.dialogs.boxes[1].text, QStringLiteral("パスワードの一部が不正な状態です。(2)"));
    EXPECT_TRUE(form->closeRequested());
    EXPECT_TRUE(QFileInfo::exists(data(QStringLiteral("Syubetsu.Tbl"))));
    EXPECT_EQ(env.readFile(data(QStringLiteral("Kivo.dat"))), before);
    // Loading the same file again adds no box, so a bad line is reported only once.
    form->Yotei_Load();
    EXPECT_EQ(env.dialogs.boxes.size(), 2); // not reported again
    EXPECT_EQ(state.ErrorLogText.count(QStringLiteral("\r\n2")), 2);
}

TEST_F(MainFormFixture, DataFolderThatCannotBeCreatedEndsStartUpNamingIt) {
    // The gone/away/ folders do not exist. The test expects start-up to fail with one box naming
    // gone/away/Data, not to create the missing parents.
    env.writeFile(
        appFolder + QStringLiteral("Size.ini"),
        (QStringLiteral("[DATA]\r\nPATH=") + env.appFolder() + QStringLiteral("gone/away/\r\n"))
            .toUtf8());
    auto form = create();
    EXPECT_FALSE(created);
    ASSERT_EQ(env.dialogs.boxes.size(), 1);
    EXPECT_TRUE(env.dialogs.lastText().contains(QStringLiteral("gone/away/Data")));
}

TEST_F(MainFormFixture, DataPathSettingShowsTheDataFolder) {
    const QString share = env.appFolder() + QStringLiteral("share/");
    QDir().mkpath(share);
    // PATH moves the data and BkupSystem folders to share/. [NAME] SEKOU renames the work-table
    // button, and テーブル is appended to it.
    env.writeFile(
        appFolder + QStringLiteral("Size.ini"),
        (QStringLiteral("[DATA]\r\nPATH=") + share + QStringLiteral("\r\n[NAME]\r\nSEKOU=工事\r\n"))
            .toUtf8());
    auto form = create();
    ASSERT_TRUE(created);
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("Lbl_DataPath"))->text(),
              QStringLiteral("データベース:") + share + QStringLiteral("Data/"));
    EXPECT_TRUE(QFileInfo(share + QStringLiteral("BkupSystem")).isDir());
    EXPECT_EQ(form->findChild<QPushButton*>(QStringLiteral("SpeedB_Sekou"))->text(),
              QStringLiteral("工事テーブル"));
}

TEST_F(MainFormFixture, PasswordGateAcceptsTheStoredPassword) {
    const QString password = QStringLiteral("abc12345");
    // Size.ini holds the key derived from the password, and seko157.dll holds the matching text.
    // Both are made by the test helpers.
    env.writeFile(appFolder + QStringLiteral("Size.ini"),
                  (QStringLiteral("[PASS]\r\nSW=1\r\nKEY=") + passwordKeyFor(password) +
                   QStringLiteral("\r\n"))
                      .toUtf8());
    env.writeFile(appFolder + QStringLiteral("seko157.dll"),
                  passwordFileTextFor(password).toUtf8());
    // These checks pin the form of the stored text: ten characters starting with '4'.
    EXPECT_EQ(passwordFileTextFor(password).size(), 10);
    EXPECT_TRUE(passwordFileTextFor(password).startsWith(u'4'));
    // A zero-delay timer queued before create() runs inside the gate's modal event loop, which
    // FormCreate starts. That is why a modal widget is expected.
    QTimer::singleShot(0, [&] {
        QWidget* gate = QApplication::activeModalWidget();
        ASSERT_NE(gate, nullptr);
        auto* edit = gate->findChild<QLineEdit*>(QStringLiteral("MaskEdit1"));
        QTest::keyClicks(edit, QStringLiteral("wrong"));
        gate->findChild<QPushButton*>(QStringLiteral("SpeedB_OK"))->click();
        // A wrong password clears the field and produces the single message box checked at the
        // end.
        EXPECT_TRUE(edit->text().isEmpty());
        QTest::keyClicks(edit, password);
        gate->findChild<QPushButton*>(QStringLiteral("SpeedB_OK"))->click();
    });
    auto form = create();
    EXPECT_FALSE(form->closeRequested());
    EXPECT_FALSE(state.PasswordRefused);
    EXPECT_EQ(env.dialogs.texts(), QStringList{QStringLiteral("パスワードが違います。")});
}

TEST_F(MainFormFixture, MenuHasEveryCommandAndShellCommandsOpenTheirTargets) {
    auto form = create();
    const QStringList commands{QStringLiteral("N11"), QStringLiteral("N9"),  QStringLiteral("N16"),
                               QStringLiteral("N17"), QStringLiteral("N4"),  QStringLiteral("N7"),
                               QStringLiteral("N20"), QStringLiteral("N10"), QStringLiteral("N12"),
                               QStringLiteral("N19"), QStringLiteral("N24"), QStringLiteral("N22")};
    // Each listed command must exist and be enabled straight after start-up.
    for (const QString& name : commands) {
        auto* action = form->findChild<QAction*>(name);
        ASSERT_NE(action, nullptr) << name.toStdString();
        EXPECT_TRUE(action->isEnabled()) << name.toStdString();
    }
    EXPECT_EQ(form->findChild<QAction*>(QStringLiteral("N24"))->text(),
              QStringLiteral("復元リストアー"));

    // Missing files are passed over silently.
    form->findChild<QAction*>(QStringLiteral("N4"))->trigger();
    form->findChild<QAction*>(QStringLiteral("N16"))->trigger();
    form->findChild<QAction*>(QStringLiteral("N20"))->trigger();
    EXPECT_TRUE(env.launcher.calls.isEmpty());
    env.writeFile(appFolder + QStringLiteral("Kivora_manual.pdf"), "%PDF");
    env.writeFile(appFolder + QStringLiteral("Bkup/BKUP.Log"), "log");
    env.writeFile(appFolder + QStringLiteral("Data/Error.log"), "err");
    // With the files present, the launcher records, in order: open the manual, open the backup
    // log, explore Bkup/, start Lnkgen with the app folder, and open the error log.
    form->findChild<QAction*>(QStringLiteral("N4"))->trigger();
    form->findChild<QAction*>(QStringLiteral("N16"))->trigger();
    form->findChild<QAction*>(QStringLiteral("N17"))->trigger();
    form->findChild<QAction*>(QStringLiteral("N9"))->trigger();
    form->findChild<QAction*>(QStringLiteral("N20"))->trigger();
    EXPECT_EQ(
        env.launcher.calls,
        (QStringList{QStringLiteral("open:") + appFolder + QStringLiteral("Kivora_manual.pdf"),
                     QStringLiteral("open:") + appFolder + QStringLiteral("Bkup/BKUP.Log"),
                     QStringLiteral("explore:") + appFolder + QStringLiteral("Bkup/"),
                     QStringLiteral("start:") + appFolder + QStringLiteral("Lnkgen@") + appFolder,
                     QStringLiteral("open:") + appFolder + QStringLiteral("Data/Error.log")}));
    EXPECT_TRUE(env.dialogs.boxes.isEmpty());
}

TEST_F(MainFormFixture, CloseWritesThePurgeSwitchAndTheErrorLog) {
    auto form = create();
    // A checked box is written as AUTO=-1 under [YOTEI] when the window closes.
    form->findChild<QCheckBox*>(QStringLiteral("CheckB_Auto"))->setChecked(true);
    form->context().reportError(QStringLiteral("テスト"));
    form->close();
    EXPECT_TRUE(
        env.readFile(appFolder + QStringLiteral("Size.ini")).contains("[YOTEI]\r\nAUTO=-1\r\n"));
    // The reported error is saved on close as one sjis line, stamped with the fixed clock.
    EXPECT_EQ(env.readFile(data(QStringLiteral("Error.log"))),
              sjis(QStringLiteral("2024/05/01 10:00:00 テスト\r\n")));
}

TEST_F(MainFormFixture, ErrorLogStaysInTheEncodingItIsIn) {
    // The existing log is seeded in CP932, so later entries must be appended in that code page
    // rather than in UTF-8.
    const QByteArray old = iconv("2024/04/01 09:00:00 前回\r\n", "CP932");
    QDir().mkpath(appFolder + QStringLiteral("Data"));
    env.writeFile(data(QStringLiteral("Error.log")), old);
    auto form = create();
    // Both 𠮷 and 😀 lie outside the basic plane, and neither exists in CP932.
    form->context().reportError(QStringLiteral("𠮷田様😀を保存できません"));
    form->close();
    // Characters the code page lacks are written as their code points, not as a UTF-8 chunk.
    EXPECT_EQ(env.readFile(data(QStringLiteral("Error.log"))),
              old +
                  iconv("2024/05/01 10:00:00 [U+20BB7]田様[U+1F600]を保存できません\r\n", "CP932"));
}

TEST_F(MainFormFixture, SizeIniThatCannotBeReadEndsStartUpBeforeAnythingElse) {
    // Tests run as root, whom file modes do not stop: a folder in the file's place is a file
    // the system will not read; UTF-16 without a mark is a file whose text cannot be read.
    const QByteArray utf16 = iconv("[PASS]\r\nSW=1\r\n", "UTF-16LE");
    // Each case uses a fresh environment and state, so the first case's folder cannot affect the
    // second.
    for (const bool folder : {true, false}) {
        TestEnv fresh;
        const QString app = fresh.appFolder() + QStringLiteral("app/");
        const QString ini = app + QStringLiteral("Size.ini");
        if (folder)
            QDir().mkpath(ini);
        else
            fresh.writeFile(ini, utf16);
        MainState freshState;
        auto form = std::make_unique<TMainForm>(
            freshState, Services{fresh.dialogs, fresh.clock, fresh.launcher});
        // Start-up must fail with exactly one error box naming the file, and leave the file as it
        // was.
        EXPECT_FALSE(form->FormCreate({app, fresh.appFolder() + QStringLiteral("config/")}));
        ASSERT_EQ(fresh.dialogs.boxes.size(), 1) << folder;
        EXPECT_EQ(fresh.dialogs.boxes[0].kind, QStringLiteral("エラー"));
        EXPECT_TRUE(fresh.dialogs.boxes[0].text.contains(ini)) << folder;
        // The gate was never reached: with no driver it would still be waiting for a password.
        EXPECT_FALSE(QFileInfo::exists(app + QStringLiteral("Data"))) << folder;
        if (folder)
            EXPECT_TRUE(QFileInfo(ini).isDir());
        else
            EXPECT_EQ(fresh.readFile(ini), utf16);
    }
}

TEST_F(MainFormFixture, TablesAndSetupRecordThatCannotBeReadAreNamedAtStartUpAndKept) {
    // A folder where Man.Tbl should be makes a table that cannot be read.
    QDir().mkpath(data(QStringLiteral("Man.Tbl")));
    // The kinds table and the second schedule line each end in a stray byte after valid CP932
    // text.
    const QByteArray damagedKinds = iconv("点検\r\n", "CP932") + "\x8E";
    env.writeFile(data(QStringLiteral("Syubetsu.Tbl")), damagedKinds);
    const QByteArray damagedSchedule =
        iconv("k1,C1,2024/06/01,点検,\r\n", "CP932") + "k2,C1,2024/06/02,\x8E,\r\n";
    env.writeFile(data(QStringLiteral("Kivo.dat")), damagedSchedule);
    const QByteArray setupUtf16 = iconv("[SETUP]\r\nPATH=/elsewhere/\r\n", "UTF-16LE");
    env.writeFile(setupFolder + QStringLiteral("Setup.ini"), setupUtf16);
    auto form = create();
    ASSERT_TRUE(created);
    // Every unreadable file must be named exactly once across all boxes shown during start-up.
    const QString all = env.dialogs.texts().join(u'|');
    for (const QString& named :
         {setupFolder + QStringLiteral("Setup.ini"), data(QStringLiteral("Man.Tbl")),
          data(QStringLiteral("Syubetsu.Tbl")), data(QStringLiteral("Kivo.dat"))})
        EXPECT_EQ(all.count(named), 1) << named.toStdString() << " in " << all.toStdString();
    // The damaged setup record and kinds table are left untouched rather than rewritten.
    EXPECT_EQ(env.readFile(setupFolder + QStringLiteral("Setup.ini")), setupUtf16);
    EXPECT_EQ(env.readFile(data(QStringLiteral("Syubetsu.Tbl"))), damagedKinds);
    EXPECT_EQ(form->overviewModel()->rowCount(), 2);
    const qsizetype shown = env.dialogs.boxes.size();
    form->Yotei_Load();
    EXPECT_EQ(env.dialogs.boxes.size(), shown); // each file is reported once
}

// A master saved in the window the main window opens is held by the store (for the pickers
// and the history editor) and announced; a file changed by another program is read again.
TEST_F(MainFormFixture, MastersSavedInTheirWindowAreHeldByTheStore) {
    auto form = create();
    DataStore& store = *form->context().store;
    EXPECT_TRUE(store.works().isEmpty());
    QVector<DataStore::Master> announced;
    QObject::connect(&store, &DataStore::mastersChanged,
                     [&announced](DataStore::Master which) { announced.append(which); });
    // The driver is registered before the click that opens the work-table window. It saves one
    // work and then closes the window.
    whenShown<TSub_MenSekoForm>([](QDialog* window) {
        WindowDriver ui(*window);
        ui.type(QStringLiteral("Edt_SNo"), QStringLiteral("1"));
        ui.type(QStringLiteral("Edt_SName"), QStringLiteral("点検"));
        ui.click(QStringLiteral("SpeedB_Save"));
        closeDirectly(window);
    });
    form->findChild<QPushButton*>(QStringLiteral("SpeedB_Sekou"))->click();
    // Saving announces the works master exactly once.
    EXPECT_EQ(announced, QVector<DataStore::Master>{DataStore::Master::Works});
    ASSERT_EQ(store.works().size(), 1);
    EXPECT_EQ(store.works()[0].SName, QStringLiteral("点検"));

    // The parts check follows the write directly, with no wait, so the store must notice the
    // changed file when it is asked.
    writeData(QStringLiteral("Zairyo.Tbl"), {QStringLiteral("Z1,フィルター,,,,,,,,")});
    ASSERT_EQ(store.parts().size(), 1);
    EXPECT_EQ(store.parts()[0].SName, QStringLiteral("フィルター"));
}

TEST(AboutBox, ShowsVersionAndOpensThePublisherPage) {
    TestEnv env;
    TVerForm about(env.context);
    EXPECT_EQ(about.windowTitle(), QStringLiteral("バージョン情報"));
    // The about box has a fixed size and shows a fixed version and date.
    EXPECT_EQ(about.size(), QSize(538, 484));
    EXPECT_EQ(about.findChild<QLabel*>(QStringLiteral("Lbl_Version"))->text(),
              QStringLiteral("Ver 1.00.0001"));
    EXPECT_EQ(about.findChild<QLabel*>(QStringLiteral("Lbl_Date"))->text(),
              QStringLiteral("2017.7.1"));
    // Clicking the picture label hands the publisher page to the launcher as a url call.
    QTest::mouseClick(about.findChild<QLabel*>(QStringLiteral("Image2")), Qt::LeftButton);
    EXPECT_EQ(env.launcher.calls, QStringList{QStringLiteral("url:") + TVerForm::publisherUrl()});
}

} // namespace
