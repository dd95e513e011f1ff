/*
 * Installs the program into a folder the user chooses. 参照 picks the folder and clears it when it
 * lies on an optical drive; セットアップ開始 appends the system folder name, creates the target, copies
 * the program steps one by one with a progress text and a one-second pause each, then creates
 * Data/ and copies the postal tables into it. A copy failure is collected and does not stop later
 * steps. If a Lnkgen file exists in the target it is run to make a shortcut, and finish reports
 * the collected failures, or warns about the shortcut and closes on success.
 */
#include "SetupUnit.h"

#include "store/base/Clock.h"
#include "store/base/Dialogs.h"
#include "store/files/Zsubrtn.h"
#include "store/install/Install.h"
#include "widgets/FormControls.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>

namespace kivora::setup {

namespace {

QLabel* makePicture(QWidget* parent, const QString& name, const QString& resource,
                    const QRect& geometry) {
    QLabel* picture = makeLabel(parent, name, {}, geometry);
    // The image is scaled to the label's size keeping its aspect ratio.
    picture->setPixmap(
        QPixmap(resource).scaled(geometry.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    return picture;
}

void paintMaroon(QLabel* label) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(128, 0, 0));
    label->setPalette(palette);
}

} // namespace

TMainForm::TMainForm(SetupServices services, QString appPath, QString defaultTarget,
                     QWidget* parent)
    : QWidget(parent), services_(std::move(services)), AppPath(withTrailingSlash(appPath)) {
    setObjectName(QStringLiteral("TMainForm"));
    setWindowTitle(QStringLiteral("セットアップ"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(790, 527);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    Image1 = makePicture(this, QStringLiteral("Image1"), QStringLiteral(":/setup/icons/kivora.png"),
                         QRect(40, 32, 128, 128));
    Image2 = makePicture(this, QStringLiteral("Image2"), QStringLiteral(":/setup/icons/mirumo.png"),
                         QRect(184, 32, 128, 128));
    Label1 = makeLabel(this, QStringLiteral("Label1"),
                       QStringLiteral("下記フォルダへセットアップを行います。"),
                       QRect(40, 196, 500, 24));
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    Edt_Path = makeLineEdit(this, QStringLiteral("Edt_Path"), QRect(40, 228, 560, 28));
    // The field is read-only, so the target changes only through 参照, where the optical-drive check
    // runs.
    Edt_Path->setReadOnly(true);
    Edt_Path->setText(defaultTarget);
    Label1->setBuddy(Edt_Path);
    SpeedButton1 = makeButton(this, QStringLiteral("SpeedButton1"), QStringLiteral("参照"),
                              QRect(612, 226, 120, 32));
    SpeedButton2 = makeButton(this, QStringLiteral("SpeedButton2"),
                              QStringLiteral("セットアップ開始"), QRect(40, 280, 692, 44));
    Lbl_msg = makeLabel(this, QStringLiteral("Lbl_msg"), {}, QRect(40, 336, 692, 24));
    Label2 =
        makeLabel(this, QStringLiteral("Label2"),
                  QStringLiteral("本システムは、Debian 12 などの Linux デスクトップで動作します。"),
                  QRect(40, 400, 692, 24));
    Label3 = makeLabel(
        this, QStringLiteral("Label3"),
        QStringLiteral(
            "また、文書や表を開くには LibreOffice などのオフィスソフトが必要となります。"),
        QRect(40, 428, 692, 24));
    paintMaroon(Label2);
    paintMaroon(Label3);
    Label4 = makeLabel(this, QStringLiteral("Label4"), QStringLiteral("Kivora 開発チーム"),
                       QRect(40, 480, 692, 24));

    connect(SpeedButton1, &QPushButton::clicked, this, &TMainForm::SpeedButton1Click);
    connect(SpeedButton2, &QPushButton::clicked, this, &TMainForm::SpeedButton2Click);
}

void TMainForm::SpeedButton1Click() {
    const QString picked = services_.dialogs.folderName(
        QStringLiteral("インストール先を指定し下さい"), Edt_Path->text());
    // A cancelled folder dialog returns empty text and keeps the previous path; the optical-drive
    // check below still runs on whatever the field holds.
    if (!picked.isEmpty())
        Edt_Path->setText(QDir::cleanPath(picked));
    if (services_.isOnOpticalDrive(Edt_Path->text())) {
        services_.dialogs.information(QStringLiteral("指定したドライブへの書込みはできません"));
        Edt_Path->clear();
    }
}

void TMainForm::showProgress(const QString& text) {
    Lbl_msg->setText(text);
    // repaint paints at once, which the text needs because the setup runs inside the click handler
    // without returning to the event loop.
    Lbl_msg->repaint();
}

// Every step is attempted even after a failure; failures go into the caller's list, so the result
// is false when that list holds any failure, including ones added before this call.
bool TMainForm::copyAll(const QList<CopyStep>& steps, const QString& target, bool pauseAfterEach,
                        QList<Failure>& failures) {
    for (const CopyStep& step : steps) {
        if (pauseAfterEach)
            showProgress(step.progressText);
        if (Status copied = copyStep(step, AppPath, target); !copied)
            failures.append(copied.failure());
        if (pauseAfterEach)
            services_.clock.pause(1000);
    }
    return failures.isEmpty();
}

void TMainForm::SpeedButton2Click() {
    if (Edt_Path->text().isEmpty())
        return;
    // The field is rewritten with the system folder appended before copying, so it shows the final
    // target.
    Edt_Path->setText(withKivorasysFolder(Edt_Path->text()));

    BusyCursor busy;
    setEnabled(false);
    const QString target = withTrailingSlash(Edt_Path->text());
    // When the folder cannot be made, the cursor is restored, the form enabled again and an error
    // shown; nothing is copied.
    if (!QDir().mkpath(target)) {
        busy.release();
        setEnabled(true);
        services_.dialogs.error(failureMessage(fail(Cause::FolderNotCreatable, target)));
        return;
    }
    QList<Failure> failures;
    // Program copy failures do not stop the setup: the Data folder and postal tables are still
    // attempted.
    copyAll(setupProgramSteps(), target, true, failures);

    PCPath = target;
    const QString dataFolder = target + QStringLiteral("Data/");
    if (!QDir().mkpath(dataFolder)) {
        busy.release();
        setEnabled(true);
        services_.dialogs.error(failureMessage(fail(Cause::FolderNotCreatable, dataFolder)));
        return;
    }
    showProgress(postalTablesProgressText());
    copyAll(postalTableSteps(), dataFolder, false, failures);

    showProgress(QStringLiteral("ショートカットを作成しています。"));
    const QString lnkgen = PCPath + QStringLiteral("Lnkgen");
    // shortcutExit is -1 when no Lnkgen file is present, so finish warns just as it does for a
    // failed run.
    const int shortcutExit = QFileInfo(lnkgen).isFile() ? services_.runAndWait(lnkgen, PCPath) : -1;
    busy.release();
    finish(failures, shortcutExit);
}

void TMainForm::finish(const QList<Failure>& failures, int shortcutExit) {
    // On copy failures the form is enabled again and stays open after the error; only the
    // successful path closes the window.
    if (!failures.isEmpty()) {
        setEnabled(true);
        showProgress({});
        services_.dialogs.error(unfinishedCopiesMessage(
            QStringLiteral("次のファイルをインストールできませんでした。"), failures));
        return;
    }
    if (shortcutExit != 0)
        services_.dialogs.warning(
            QStringLiteral("デスクトップのショートカットを作成できませんでした。"
                           "\r\nKivoraのメニューの「ショートカットの作成」で"
                           "作り直すことができます。"));
    services_.dialogs.information(QStringLiteral("セットアップが完了しました。"));
    close();
}

} // namespace kivora::setup
