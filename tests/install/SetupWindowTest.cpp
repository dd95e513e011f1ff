/*
 * These tests drive the setup window and the launcher writer against a temporary home. SetupRun
 * builds a medium there and creates setup::TMainForm with scripted dialogs, a fixed clock, an
 * optical-drive check answered by its optical flag and the real program runner, then clicks
 * buttons by object name. A path queued in dialogs.paths before a click answers the folder picker,
 * and the dialog texts and kinds are read afterwards. The Lnkgen tests call lnkgen::SubLink
 * directly with launcher folders and inspect the .desktop files, links and icon it writes; an
 * empty string from launcherComplaints means the launcher passed its check.
 */
#include "InstallSupport.h"
#include "TestEnv.h"

#include "lnkgen/LnkgenUnit.h"
#include "platform/Drives.h"
#include "setup/SetupUnit.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace kivora;
using namespace kivora::testing;
using namespace Qt::StringLiterals;

namespace {

// This is the build output folder; its Lnkgen is copied onto the medium so the launcher writer
// runs as built.
const QString kBinDir = QStringLiteral(KIVORA_BIN_DIR);

// A medium like the one the build makes, with small stand-ins for the programs: each
// program writes its name and working folder to ran.txt in HOME. Lnkgen is the real one.
// Files carry no executable bit, as after unpacking a zip made elsewhere.
void makeMedium(const QString& medium) {
    // Each script overwrites ran.txt with its name and working folder, so Kivora started in
    // /h/Kivorasys writes "Kivora /h/Kivorasys".
    for (const QString& name : {u"Kivora"_s, u"Koushin"_s})
        putFile(medium + u'/' + name, "#!/bin/sh\nprintf '%s %s\\n' " + name.toUtf8() +
                                          " \"$(pwd)\" > \"$HOME/ran.txt\"\n");
    // The copy is written by putFile, so setup itself must make Lnkgen runnable, which the first
    // test checks.
    putFile(medium + u"/Lnkgen"_s, fileBytes(kBinDir + u"/Lnkgen"_s));
    putFile(medium + u"/Kivora_Manual.pdf"_s, "%PDF-1.4 manual");
    // Each table is one line; for example, n = 3 gives "1000003,region\r\n", the content the
    // second-install test expects back.
    for (int n = 1; n <= 8; ++n)
        putFile(medium + u"/Zip%1.Tbl"_s.arg(n), "100000" + QByteArray::number(n) + ",region\r\n");
}

// Members are built in declaration order before the constructor body runs, so home exists when
// medium is derived from it. form is declared last, so it is destroyed first, before the dialogs,
// clock and home it was built with.
class SetupRun {
public:
    SetupRun() {
        medium = home.path(u"medium"_s);
        makeMedium(medium);
        reopen();
    }
    // Each call replaces the form, as restarting setup would, and the default target is Kivorasys
    // in the temporary home.
    void reopen() {
        // The lambda reads optical at each call, so a test may set it after construction.
        form = std::make_unique<setup::TMainForm>(
            setup::SetupServices{dialogs, clock, [this](const QString&) { return optical; },
                                 runProgramAndWait},
            medium, home.path(u"Kivorasys"_s));
        form->show();
    }
    QLineEdit* path() const { return form->findChild<QLineEdit*>(u"Edt_Path"_s); }
    // The ASSERT leaves only this helper, so a missing button ends the click, not the test.
    void click(const QString& name) {
        auto* button = form->findChild<QPushButton*>(name);
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    void install() { click(u"SpeedButton2"_s); }

    TemporaryHome home;
    QString medium;
    ScriptedDialogs dialogs;
    FixedClock clock;
    bool optical = false;
    std::unique_ptr<setup::TMainForm> form;
};

// Only .desktop files are listed, sorted by name, so the lists compare in a fixed order.
QStringList launcherFiles(const QString& folder) {
    return QDir(folder).entryList({u"*.desktop"_s}, QDir::Files, QDir::Name);
}

} // namespace

TEST(SetupWindow, InstallsIntoTheChosenFolderWithDataFolderAndLaunchers) {
    SetupRun run;
    // The queued path answers the folder picker that SpeedButton1 opens.
    run.dialogs.paths.enqueue(run.home.path(u"Tools"_s));
    run.click(u"SpeedButton1"_s);
    EXPECT_EQ(run.path()->text(), run.home.path(u"Tools"_s));
    run.install();

    const QString installed = run.home.path(u"Tools/Kivorasys/"_s);
    // Install appends Kivorasys to the chosen folder, turning Tools into Tools/Kivorasys, and
    // installedFolder adds a trailing slash.
    EXPECT_EQ(run.path()->text(), run.home.path(u"Tools/Kivorasys"_s));
    EXPECT_EQ(run.form->installedFolder(), installed);
    for (const QString& program : {u"Kivora"_s, u"Lnkgen"_s, u"Koushin"_s}) {
        EXPECT_EQ(fileBytes(installed + program), fileBytes(run.medium + u'/' + program));
        EXPECT_TRUE(executable(installed + program)) << program.toStdString();
    }
    EXPECT_EQ(fileBytes(installed + u"Kivora_manual.pdf"_s), "%PDF-1.4 manual");
    EXPECT_FALSE(executable(installed + u"Kivora_manual.pdf"_s));
    // Mirumo is not on this medium, so it is neither installed nor reported.
    EXPECT_FALSE(QFileInfo::exists(installed + u"Mirumo"_s));
    for (int n = 1; n <= 8; ++n)
        EXPECT_EQ(fileBytes(installed + u"Data/Zip%1.Tbl"_s.arg(n)),
                  "100000" + QByteArray::number(n) + ",region\r\n");
    EXPECT_EQ(run.clock.pausedMilliseconds(), 5 * 1000); // one second after each program file

    // Lnkgen ran from the installed folder: one launcher (no Mirumo installed) in each place.
    for (const QString& folder : {run.home.desktop(), run.home.applications()}) {
        ASSERT_EQ(launcherFiles(folder), QStringList{u"顧客管理・予定管理.desktop"_s});
        const QString launcher = folder + u"/顧客管理・予定管理.desktop"_s;
        EXPECT_EQ(launcherComplaints(launcher), QString());
        EXPECT_TRUE(executable(launcher));
        const QString text = QString::fromUtf8(fileBytes(launcher));
        // Exec holds the quoted program path, while Path holds the folder unquoted and without the
        // trailing slash.
        EXPECT_TRUE(text.contains(u"\nExec=\""_s + installed + u"Kivora\"\n"_s))
            << text.toStdString();
        EXPECT_TRUE(text.contains(u"\nPath="_s + run.home.path(u"Tools/Kivorasys"_s) + u'\n'));
    }
    ASSERT_FALSE(run.dialogs.boxes.isEmpty());
    EXPECT_EQ(run.dialogs.lastKind(), u"情報"_s);
    EXPECT_EQ(run.dialogs.texts(), QStringList{u"セットアップが完了しました。"_s});
    // After success, the information box is the last dialog and the window is hidden.
    EXPECT_FALSE(run.form->isVisible());
}

TEST(SetupWindow, ASecondInstallReplacesProgramsAndTablesAndKeepsOtherData) {
    SetupRun run;
    run.install();
    const QString installed = run.home.path(u"Kivorasys/"_s);
    putFile(installed + u"Data/User.Tbl"_s, "A1,山田\r\n");
    putFile(installed + u"Data/Zip3.Tbl"_s, "edited\r\n");
    // After the first install, the test adds user data, edits a table and puts a new program
    // version on the medium.
    putFile(run.medium + u"/Kivora"_s, "#!/bin/sh\n# version 2\n");

    // The same dialogs object is kept, so its texts collect both runs.
    run.reopen(); // setup started again
    run.install();
    EXPECT_EQ(fileBytes(installed + u"Data/User.Tbl"_s), "A1,山田\r\n");
    EXPECT_EQ(fileBytes(installed + u"Data/Zip3.Tbl"_s), "1000003,region\r\n");
    EXPECT_EQ(fileBytes(installed + u"Kivora"_s), "#!/bin/sh\n# version 2\n");
    EXPECT_TRUE(executable(installed + u"Kivora"_s));
    // There is still one launcher, so a rerun does not add copies.
    EXPECT_EQ(launcherFiles(run.home.desktop()), QStringList{u"顧客管理・予定管理.desktop"_s});
    EXPECT_EQ(run.dialogs.texts(),
              (QStringList{u"セットアップが完了しました。"_s, u"セットアップが完了しました。"_s}));
}

TEST(SetupWindow, FilesMissingFromTheMediumAreNamedAndNothingIsCalledComplete) {
    SetupRun run;
    QFile::remove(run.medium + u"/Koushin"_s);
    QFile::remove(run.medium + u"/Zip5.Tbl"_s);
    run.install();

    // Both missing files go into a single error box with their full medium paths, not one box
    // each.
    ASSERT_EQ(run.dialogs.boxes.size(), 1);
    EXPECT_EQ(run.dialogs.lastKind(), u"エラー"_s);
    const QString text = run.dialogs.lastText();
    EXPECT_TRUE(text.startsWith(u"次のファイルをインストールできませんでした。"_s));
    EXPECT_TRUE(text.contains(run.medium + u"/Koushin"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(run.medium + u"/Zip5.Tbl"_s)) << text.toStdString();
    EXPECT_FALSE(text.contains(u"Mirumo"_s)); // optional, absent on this medium
    EXPECT_FALSE(text.contains(u"完了"_s));
    // The window stays shown and enabled after a failed install.
    EXPECT_TRUE(run.form->isVisible());
    EXPECT_TRUE(run.form->isEnabled());
    // Everything else was installed.
    EXPECT_TRUE(executable(run.home.path(u"Kivorasys/Kivora"_s)));
    EXPECT_TRUE(QFileInfo::exists(run.home.path(u"Kivorasys/Data/Zip6.Tbl"_s)));
}

TEST(SetupWindow, AFolderOnAnOpticalDiscIsRefused) {
    SetupRun run;
    run.optical = true;
    run.dialogs.paths.enqueue(u"/media/cdrom"_s);
    run.click(u"SpeedButton1"_s);
    // The refusal comes as an information box and clears the path field, which otherwise holds
    // Kivorasys in the temporary home.
    EXPECT_EQ(run.dialogs.texts(), QStringList{u"指定したドライブへの書込みはできません"_s});
    EXPECT_EQ(run.dialogs.lastKind(), u"情報"_s);
    EXPECT_TRUE(run.path()->text().isEmpty());

    run.install(); // with no folder, nothing happens
    // No new dialog and no folder appear, so with an empty path the install does not touch the
    // disk.
    EXPECT_EQ(run.dialogs.boxes.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(run.home.path(u"Kivorasys"_s)));
    EXPECT_TRUE(run.form->isVisible());
}

TEST(SetupWindow, CancellingThePickerKeepsThePath) {
    SetupRun run;
    // No path is queued, which the picker treats as cancelled.
    run.click(u"SpeedButton1"_s);
    EXPECT_EQ(run.path()->text(), run.home.path(u"Kivorasys"_s));
    EXPECT_TRUE(run.dialogs.boxes.isEmpty());
}

TEST(SetupWindow, LaunchersRunTheProgramFromAFolderWithAwkwardCharacters) {
    // Space, double quote, dollar, backtick, percent and backslash each mean something in
    // desktop-entry Exec quoting or in the shell, so each must be escaped for the script to see
    // the real folder.
    const QString folder = u"顧客 \"q\" $HOME `x` 100% a\\b"_s;
    SetupRun run;
    run.dialogs.paths.enqueue(run.home.path(folder));
    run.click(u"SpeedButton1"_s);
    run.install();
    const QString installed = run.home.path(folder + u"/Kivorasys"_s);
    ASSERT_EQ(run.dialogs.texts(), QStringList{u"セットアップが完了しました。"_s});

    const QString launcher = run.home.applications() + u"/顧客管理・予定管理.desktop"_s;
    EXPECT_EQ(launcherComplaints(launcher), QString());
    // The desktop's own launcher library starts it: the installed Kivora, in its folder.
    QProcess gio;
    // gio launch reads the launcher with GLib's desktop-entry code, as a desktop would.
    gio.start(u"gio"_s, {u"launch"_s, launcher});
    ASSERT_TRUE(gio.waitForFinished(30000));
    ASSERT_EQ(gio.exitCode(), 0) << gio.readAllStandardError().toStdString();
    const QString ran = run.home.path(u"ran.txt"_s);
    // gio may return before the script writes, so ran.txt is polled for up to ten seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(ran).size() > 0; }, 10000));
    // trimmed drops the newline that printf adds.
    EXPECT_EQ(QString::fromUtf8(fileBytes(ran)).trimmed(), u"Kivora "_s + installed);
}

TEST(Lnkgen, RunningTwiceReplacesTheLaunchersAndMirumoGetsOneWhenInstalled) {
    TemporaryHome home;
    const QString program = home.path(u"Kivorasys"_s);
    putFile(program + u"/Kivora"_s, "#!/bin/sh\n", QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // Under the temporary home, the user launcher folders resolve to its own desktop and
    // applications folders.
    const lnkgen::LauncherFolders folders = lnkgen::userLauncherFolders();
    EXPECT_EQ(folders.desktop, home.desktop());
    EXPECT_EQ(folders.applications, home.applications());

    // An empty failure list means success, and with only Kivora present one launcher is written.
    EXPECT_TRUE(lnkgen::SubLink(program, folders).isEmpty());
    EXPECT_EQ(launcherFiles(home.desktop()), QStringList{u"顧客管理・予定管理.desktop"_s});

    putFile(program + u"/Mirumo"_s, "#!/bin/sh\n", QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // The stale launcher checks that the second run overwrites the file rather than keeping it.
    putFile(home.desktop() + u"/顧客管理・予定管理.desktop"_s, "stale");
    EXPECT_TRUE(lnkgen::SubLink(program, folders).isEmpty());
    const QStringList both{u"問合せビュアー.desktop"_s, u"顧客管理・予定管理.desktop"_s};
    for (const QString& folder : {home.desktop(), home.applications()}) {
        EXPECT_EQ(launcherFiles(folder), both);
        for (const QString& name : both)
            EXPECT_EQ(launcherComplaints(folder + u'/' + name), QString()) << name.toStdString();
    }
    const QString mirumo =
        QString::fromUtf8(fileBytes(home.desktop() + u"/問合せビュアー.desktop"_s));
    EXPECT_TRUE(mirumo.contains(u"\nExec=\""_s + program + u"/Mirumo\"\n"_s));
    EXPECT_TRUE(mirumo.contains(u"\nName=問合せビュアー\n"_s));
    const QString kivora =
        QString::fromUtf8(fileBytes(home.desktop() + u"/顧客管理・予定管理.desktop"_s));
    EXPECT_TRUE(kivora.startsWith(u"[Desktop Entry]\n"_s)); // the stale file was replaced
    // The icon the launcher names exists.
    const QString iconLine = kivora.section(u"\nIcon="_s, 1).section(u'\n', 0, 0);
    EXPECT_TRUE(QFileInfo(iconLine).isFile()) << iconLine.toStdString();
}

TEST(Lnkgen, AFolderThatCannotBeWrittenIsReported) {
    TemporaryHome home;
    // A plain file named blocker makes any folder below it impossible to create.
    putFile(home.path(u"blocker"_s), "a file where a folder should be");
    lnkgen::LauncherFolders folders = lnkgen::userLauncherFolders();
    folders.desktop = home.path(u"blocker/Desktop"_s);
    const QList<Failure> failures = lnkgen::SubLink(home.path(u"Kivorasys"_s), folders);
    ASSERT_EQ(failures.size(), 1);
    EXPECT_EQ(failures.first().cause, Cause::FolderNotCreatable);
    // The desktop failure does not stop the applications launcher from being written.
    EXPECT_EQ(launcherFiles(home.applications()), QStringList{u"顧客管理・予定管理.desktop"_s});
}

TEST(Lnkgen, ReplacesLinksInsteadOfWritingThroughThem) {
    TemporaryHome home;
    const QString program = home.path(u"Kivorasys"_s);
    putFile(program + u"/Kivora"_s, "#!/bin/sh\n", QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const lnkgen::LauncherFolders folders = lnkgen::userLauncherFolders();
    // Links where the launchers and the icon go, each to a file of the user's elsewhere.
    const QStringList links{folders.desktop + u"/顧客管理・予定管理.desktop"_s,
                            folders.applications + u"/顧客管理・予定管理.desktop"_s,
                            folders.icons + u"/kivora-kivora.png"_s};
    QStringList targets;
    for (int i = 0; i < links.size(); ++i) {
        targets.append(home.path(u"precious%1.txt"_s.arg(i)));
        putFile(targets.last(), "precious");
        QDir().mkpath(QFileInfo(links[i]).absolutePath());
        ASSERT_TRUE(QFile::link(targets.last(), links[i]));
    }

    EXPECT_TRUE(lnkgen::SubLink(program, folders).isEmpty());
    for (int i = 0; i < links.size(); ++i) {
        EXPECT_EQ(fileBytes(targets[i]), "precious") << targets[i].toStdString();
        EXPECT_FALSE(executable(targets[i])) << targets[i].toStdString();
        // Each link is replaced by a regular file, and its target keeps its text and gains no
        // executable bit.
        EXPECT_FALSE(QFileInfo(links[i]).isSymLink()) << links[i].toStdString();
    }
    EXPECT_EQ(launcherComplaints(links[0]), QString());
    EXPECT_TRUE(executable(links[0]));
    // The icon is written too, not left as the user's file.
    EXPECT_NE(fileBytes(links[2]), "precious");
}

TEST(Lnkgen, TheApplicationIsTitledForTheTaskBar) {
    // setUpApplication changes process-wide names, so they are saved here and restored at the end
    // for later tests in the same process; failing EXPECTs do not skip the restore.
    const QString name = QCoreApplication::applicationName();
    const QString title = QGuiApplication::applicationDisplayName();
    lnkgen::setUpApplication();
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), u"ショートカットの設定"_s);
    EXPECT_EQ(QCoreApplication::applicationName(), u"Lnkgen"_s);
    QCoreApplication::setApplicationName(name);
    QGuiApplication::setApplicationDisplayName(title);
}
