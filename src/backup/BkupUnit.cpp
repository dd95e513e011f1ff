/*
 * Provides the manual backup dialog and the folder browser it shares with the restore dialog. The
 * user picks a target through chooseBackupFolder, which refuses optical drives for writing; the
 * start button then runs manualBackup from the data folder and Size.ini into that target while the
 * window is disabled under a wait cursor. A failure is reported with the step that failed. On full
 * success the target is stored in the settings and in Size.ini, so the restore window can list it,
 * and the dialog closes as accepted.
 */
#include "BkupUnit.h"

#include "platform/StorageDriveInfo.h"
#include "store/app/AppContext.h"
#include "store/base/Clock.h"
#include "store/base/Dialogs.h"
#include "store/base/DriveInfo.h"
#include "store/care/Backup.h"
#include "store/files/IniFile.h"
#include "widgets/FormControls.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kivora {

// Uses the drive test set in the context's services when there is one, else a function-local
// StorageDriveInfo built on first use and shared by every later caller.
const DriveInfo& driveInfoOf(const AppContext& context) {
    static const StorageDriveInfo system;
    return context.services.drives ? *context.services.drives : system;
}

void chooseBackupFolder(AppContext& context, QLineEdit* edit, FolderUse use) {
    const QString chosen = context.services.dialogs.folderName(
        QStringLiteral("インストール先を指定し下さい"), edit->text());
    // A cancelled browser gives an empty name, which keeps the old text; the optical check below
    // still runs on that old text when the folder is a backup target.
    if (!chosen.isEmpty())
        edit->setText(folderForDisplay(chosen));
    // A restore only reads its source: a write-protected card or a disc serves as well.
    if (use == FolderUse::ReadFrom)
        return;
    // An empty edit skips the drive lookup. The path is turned back to '/' separators because the
    // edit holds the display form.
    if (!edit->text().isEmpty() &&
        driveInfoOf(context).isOpticalDrive(QDir::fromNativeSeparators(edit->text()))) {
        context.services.dialogs.information(
            QStringLiteral("指定したドライブへの書込みはできません"));
        edit->clear();
    }
}

TBkupForm::TBkupForm(AppContext& context, QWidget* parent) : QDialog(parent), context_(context) {
    setObjectName(QStringLiteral("TBkupForm"));
    setWindowTitle(QStringLiteral("手動バックアップ"));
    // These flags leave out the title bar's close button; together with the empty reject()
    // override, neither Escape nor the title bar closes the window.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(687, 245);
    auto* exit =
        makeButton(this, QStringLiteral("SpeedB_Exit"), QStringLiteral("戻る"), {20, 16, 110, 36});
    auto* go = makeButton(this, QStringLiteral("SpeedB_Go"), QStringLiteral("バックアップ開始"),
                          {140, 16, 160, 36});
    auto* label2 = makeLabel(this, QStringLiteral("Label2"),
                             QStringLiteral("バックアップ先を指定して下さい。"), {20, 80, 300, 22});
    makeLabel(this, QStringLiteral("Label3"), QStringLiteral("（外部媒体も可）"),
              {320, 80, 200, 22});
    Edt_Path = makeLineEdit(this, QStringLiteral("Edt_Path"), {20, 108, 590, 28},
                            Qt::ImhLatinOnly | Qt::ImhNoPredictiveText);
    // Read-only, so a path can only come from the browser, which applies the optical drive check.
    Edt_Path->setReadOnly(true);
    label2->setBuddy(Edt_Path);
    auto* san =
        makeButton(this, QStringLiteral("SpeedB_San"), QStringLiteral("…"), {620, 106, 44, 32});
    san->setToolTip(QStringLiteral("フォルダの選択"));
    Lbl_Msg = makeLabel(this, QStringLiteral("Lbl_Msg"), QString(), {20, 160, 640, 60});
    Lbl_Msg->setWordWrap(true);
    // Calls done() directly because reject() is overridden to do nothing.
    connect(exit, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    connect(go, &QPushButton::clicked, this, &TBkupForm::SpeedB_GoClick);
    connect(san, &QPushButton::clicked, this, &TBkupForm::SpeedB_SanClick);
}

void TBkupForm::SpeedB_SanClick() {
    chooseBackupFolder(context_, Edt_Path, FolderUse::WriteTo);
}

// Disabling the whole dialog keeps a second click from starting a second backup. processEvents
// lets the message and cursor paint before the synchronous copy blocks the event loop. Override
// cursors stack, so each setBusy(true) needs a matching setBusy(false).
void TBkupForm::setBusy(bool busy) {
    setEnabled(!busy);
    if (busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        Lbl_Msg->setText(QStringLiteral("只今、バックアップ中です。しばらくお待ち下さい。"));
        QApplication::processEvents();
    } else {
        QApplication::restoreOverrideCursor();
    }
}

void TBkupForm::SpeedB_GoClick() {
    if (Edt_Path->text().isEmpty()) {
        context_.services.dialogs.information(QStringLiteral("バックアップ先を指定して下さい。"));
        Edt_Path->setFocus();
        return;
    }
    setBusy(true);
    MainState& state = context_.state;
    context_.services.clock.pause(500);
    // The edit shows folderForDisplay's form, so separators are turned back to '/' before the path
    // is used.
    const Result<ManualBackup> result = manualBackup(state.DataFolder, state.SizeIniPath,
                                                     QDir::fromNativeSeparators(Edt_Path->text()));
    setBusy(false);
    // The cause picks the heading. FolderNotCreatable means the SekoBkup folder could not be made;
    // any other cause is reported as a failure while copying. The failure's detail follows on a
    // new line.
    if (!result) {
        const QString step =
            result.cause() == Cause::FolderNotCreatable
                ? QStringLiteral("指定したフォルダ(SekoBkup)への作成中にエラーが発生しました。")
                : QStringLiteral(
                      "指定したフォルダ(SekoBkup)へのバックアップ中にエラーが発生しました。");
        context_.reportError(step + QStringLiteral("\r\n") + failureMessage(result.failure()));
        return;
    }
    // Skipped entries only raise a warning; the backup still counts as done.
    if (!result->skipped.isEmpty())
        context_.services.dialogs.warning(skippedEntriesMessage(state.DataFolder, result->skipped));
    if (result->settingsFailure) {
        // The data are on the medium, the settings are not: the window stays for another try.
        context_.reportError(
            QStringLiteral("データのバックアップは終了しましたが、"
                           "設定ファイル(Size.ini)をコピーできませんでした。\r\n") +
            failureMessage(*result->settingsFailure));
        return;
    }
    // Reached only when both the data and the settings were copied, so a partial backup is never
    // recorded as the last manual one.
    rememberManualBackup(result->target);
    context_.services.dialogs.information(
        QStringLiteral("指定したフォルダへのバックアップが終了しました。"));
    done(QDialog::Accepted);
}

// The restore window lists the folder of the last manual backup; a folder that cannot be
// recorded only leaves it out of that list.
void TBkupForm::rememberManualBackup(const QString& target) {
    // The in-memory setting changes before the write, so it keeps the new folder for this session
    // even when Size.ini cannot be written. cleanPath drops doubled and trailing separators.
    MainState& state = context_.state;
    state.settings.ManualBackupFolder = QDir::cleanPath(target);
    IniFile ini(state.SizeIniPath);
    if (Status recorded = writeManualBackupFolder(ini, state.settings); !recorded)
        context_.services.dialogs.warning(
            QStringLiteral("バックアップ先を設定ファイル(Size.ini)に記録できませんでした。\r\n"
                           "復元の一覧にはこのバックアップが表示されません。\r\n") +
            failureMessage(recorded.failure()));
}

} // namespace kivora
