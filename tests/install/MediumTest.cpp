// The media the build makes: unpacked into a temporary home, installed by setup (its button
// pressed here), the installed Kivora started; the version-up medium applied by Koushin.
#include "DialogDriver.h"
#include "InstallSupport.h"
#include "TestEnv.h"

#include "koushin/KoushinUnit.h"
#include "ledger/Sub_UserHedUnit.h"
#include "ledger/Sub_UserSelUnit.h"
#include "platform/Drives.h"
#include "setup/SetupUnit.h"
#include "store/app/Startup.h"
#include "store/files/Zsubrtn.h"
#include "store/records/Customers.h"
#include "widgets/RecordTableModel.h"
#include "widgets/StringGridView.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace kivora;
using namespace kivora::testing;
using namespace Qt::StringLiterals;

namespace {

// Each path is used twice: the first test reads it directly as a folder, and unpack appends
// .tar.gz to it and extracts that archive.
const QString kMedium = QStringLiteral(KIVORA_MEDIUM_DIR);
const QString kVersionUp = QStringLiteral(KIVORA_VERSIONUP_DIR);

// Unpacks <medium>.tar.gz into folder; the unpacked medium's path.
QString unpack(const QString& medium, const QString& folder) {
    // tar -C needs the target folder to exist already, so it is created first, with its parents.
    QDir().mkpath(folder);
    QProcess tar;
    tar.start(u"tar"_s, {u"xzf"_s, medium + u".tar.gz"_s, u"-C"_s, folder});
    // A run longer than two minutes or a non-zero exit gives an empty string, which both callers
    // check before going on.
    if (!tar.waitForFinished(120000) || tar.exitCode() != 0)
        return {};
    // The archive must hold a top folder named like the medium's last path part; for a medium
    // …/dist/medium the result is folder/medium.
    return folder + u'/' + QFileInfo(medium).fileName();
}

// The exit status is not checked, so a missing tool or an unreadable file gives empty text, and
// the callers' contains and isEmpty checks then fail.
QString pdfText(const QString& pdf) {
    QProcess pdftotext;
    pdftotext.start(u"pdftotext"_s, {u"-enc"_s, u"UTF-8"_s, pdf, u"-"_s});
    pdftotext.waitForFinished(60000);
    return QString::fromUtf8(pdftotext.readAllStandardOutput());
}

// The real optical-drive check and program runner are passed, so setup really runs the medium's
// Lnkgen; the target is Kivorasys inside the temporary home. The ASSERT at the end leaves only
// this helper, so callers carry on after a failed install.
void installFromMedium(const TemporaryHome& home, const QString& medium) {
    ScriptedDialogs dialogs;
    FixedClock clock;
    setup::TMainForm form({dialogs, clock, isOnOpticalDrive, runProgramAndWait}, medium,
                          home.path(u"Kivorasys"_s));
    form.show();
    QTest::mouseClick(form.findChild<QPushButton*>(u"SpeedButton2"_s), Qt::LeftButton);
    // Exactly one dialog text may have been shown, the completion message.
    ASSERT_EQ(dialogs.texts(), QStringList{u"セットアップが完了しました。"_s});
}

} // namespace

TEST(Medium, HoldsTheProgramsTheManualTheTablesAndThePackageList) {
    for (const QString& name : {u"setup"_s, u"Kivora"_s, u"Mirumo"_s, u"Lnkgen"_s, u"Koushin"_s})
        EXPECT_TRUE(executable(kMedium + u'/' + name)) << name.toStdString();
    // The tables are compared as bytes, so their code page and CRLF endings must come through
    // packing unchanged.
    for (int n = 1; n <= 8; ++n)
        EXPECT_EQ(fileBytes(kMedium + u"/Zip%1.Tbl"_s.arg(n)),
                  fileBytes(QStringLiteral(KIVORA_DATA_DIR) + u"/Zip%1.Tbl"_s.arg(n)));
    EXPECT_TRUE(QString::fromUtf8(fileBytes(kMedium + u"/必要なパッケージ.txt"_s))
                    .contains(u"apt-get install"_s));
    // The 16 bytes are two CRLF-terminated names, 6+2+6+2, so the list starts with Kivora and then
    // Mirumo.
    EXPECT_EQ(fileBytes(kVersionUp + u"/Koushin.Lst"_s).left(16), "Kivora\r\nMirumo\r\n");
    EXPECT_TRUE(executable(kVersionUp + u"/Mirumo"_s));
    EXPECT_TRUE(QFileInfo(kVersionUp + u"/Data/Zip3.Tbl"_s).isFile());
}

TEST(Medium, TheManualCoversEveryPartOfTheSystem) {
    const QString text = pdfText(kMedium + u"/Kivora_Manual.pdf"_s);
    for (const QString& title :
         {u"起動と終了"_s, u"顧客台帳"_s, u"対応記録と次回予定"_s, u"マスターの管理"_s,
          u"顧客フォローアップと出力"_s, u"予定管理"_s, u"バックアップと復元"_s, u"パスワード"_s,
          u"各種設定"_s, u"インストールとバージョンアップ"_s, u"問合せビュアー"_s})
        EXPECT_TRUE(text.contains(title)) << title.toStdString();
}

TEST(Medium, SetupInstallsAWorkingKivoraThatFindsRealAddresses) {
    TemporaryHome home;
    const QString medium = unpack(kMedium, home.path(u"unpacked"_s));
    ASSERT_FALSE(medium.isEmpty());
    installFromMedium(home, medium);

    // The trailing slash lets the checks below append file names directly.
    const QString installed = home.path(u"Kivorasys/"_s);
    EXPECT_TRUE(executable(installed + u"Kivora"_s));
    // The installed manual is spelled Kivora_manual.pdf, unlike the medium's Kivora_Manual.pdf,
    // and the names differ on a case-sensitive file system.
    EXPECT_FALSE(pdfText(installed + u"Kivora_manual.pdf"_s).isEmpty());
    EXPECT_EQ(launcherComplaints(home.desktop() + u"/顧客管理・予定管理.desktop"_s), QString());
    EXPECT_EQ(launcherComplaints(home.applications() + u"/顧客管理・予定管理.desktop"_s),
              QString());
    // The inquiry viewer is installed beside it, so Lnkgen wrote its launcher too.
    EXPECT_TRUE(executable(installed + u"Mirumo"_s));
    EXPECT_EQ(launcherComplaints(home.desktop() + u"/問合せビュアー.desktop"_s), QString());

    // The installed Kivora starts: it records its folder in Setup.ini and keeps running.
    QProcess kivora;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the GUI program start with no display.
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    kivora.setProcessEnvironment(environment);
    kivora.setWorkingDirectory(installed);
    kivora.start(installed + u"Kivora"_s, {});
    ASSERT_TRUE(kivora.waitForStarted());
    // The wait polls for up to 30 seconds for a PATH= line naming the installed folder, trailing
    // slash included.
    const QString record = home.path(u".config/KivoraSetup/Setup.ini"_s);
    const bool recorded = QTest::qWaitFor(
        [&] { return QString::fromUtf8(fileBytes(record)).contains(u"PATH="_s + installed); },
        30000);
    // The state is sampled before the kill, and the process is killed and reaped before the
    // expectations run, so its stderr is complete when it is printed.
    const bool stillRunning = kivora.state() == QProcess::Running;
    kivora.kill();
    kivora.waitForFinished();
    EXPECT_TRUE(recorded) << fileBytes(record).toStdString();
    EXPECT_TRUE(stillRunning) << kivora.readAllStandardError().toStdString();

    // With 関東 selected, the installed tables give the address of 〒100-0001, also in the
    // customer editor.
    TestEnv env;
    // The environment reads the installed folder, and deriveFolders must run after AppFolder
    // changes so the derived paths follow it. RegionFlags index 2 is the third region, whose table
    // Zip3.Tbl holds 東京都.
    env.state.AppFolder = installed;
    env.state.settings.RegionFlags[2] = u"-1"_s;
    env.state.deriveFolders();
    EXPECT_EQ(env.store.postalAddress(u"1000001"), u"東京都千代田区千代田"_s);

    QWidget host;
    RecordTableModel<CustomerRecord> model{TSub_UserSelForm::columns()};
    // The grid is parented to the same host as the editor and given the object name StringGrid1
    // before the editor is built.
    auto* grid = new StringGridView(&host);
    grid->setObjectName(u"StringGrid1"_s);
    grid->setGridModel(&model);
    TSub_UserHedform editor(env.context, std::nullopt, &host);
    editor.show();
    QLineEdit* zip = editor.findChild<QLineEdit*>(u"MaskEdt_Zip"_s);
    // The cursor goes to the start without selecting, so the seven typed digits fill the field
    // from its first position.
    zip->home(false);
    typeText(zip, u"1000001"_s);
    EXPECT_EQ(editor.findChild<QLineEdit*>(u"Edt_Addrees"_s)->text(), u"東京都千代田区千代田"_s);
}

TEST(Medium, KoushinAppliesTheVersionUpMedium) {
    TemporaryHome home;
    installFromMedium(home, kMedium);
    const QString installed = home.path(u"Kivorasys/"_s);
    // Recognizable old contents show whether each file was replaced. User.Tbl must come through
    // unchanged, and Setup.ini is written by hand with CRLF lines so Koushin finds the installed
    // folder.
    putFile(installed + u"Kivora"_s, "old");
    putFile(installed + u"Data/Zip3.Tbl"_s, "old\r\n");
    putFile(installed + u"Data/User.Tbl"_s, "A1\r\n");
    putFile(home.path(u".config/KivoraSetup/Setup.ini"_s),
            "[SETUP]\r\nPATH=" + installed.toUtf8() + "\r\n");

    const QString medium = unpack(kVersionUp, home.path(u"unpacked"_s));
    ASSERT_FALSE(medium.isEmpty());
    ScriptedDialogs dialogs;
    koushin::TMainForm form(dialogs, medium, home.path(u".config/KivoraSetup/Setup.ini"_s));
    ASSERT_TRUE(form.ready());
    form.show();
    // The timer slot is called directly, so the update runs now rather than when the timer fires.
    form.Timer1Timer();
    EXPECT_EQ(dialogs.texts(), QStringList{u"バージョンアップが完了しました。"_s});
    EXPECT_EQ(fileBytes(installed + u"Kivora"_s), fileBytes(medium + u"/Kivora"_s));
    EXPECT_TRUE(executable(installed + u"Kivora"_s));
    EXPECT_EQ(fileBytes(installed + u"Data/Zip3.Tbl"_s), fileBytes(medium + u"/Data/Zip3.Tbl"_s));
    EXPECT_EQ(fileBytes(installed + u"Data/User.Tbl"_s), "A1\r\n");
}
