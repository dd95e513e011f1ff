#include "RestoreUnit.h"

#include "BkupUnit.h"
#include "store/app/AppContext.h"
#include "store/base/Clock.h"
#include "store/base/Dialogs.h"
#include "store/care/Backup.h"
#include "store/care/Restore.h"
#include "widgets/FormControls.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kivora {

TRestoreForm::TRestoreForm(AppContext& context, QWidget* parent)
    : QDialog(parent), context_(context) {
    setObjectName(QStringLiteral("TRestoreForm"));
    setWindowTitle(QStringLiteral("復元　リストアー"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(695, 270);
    auto* exit =
        makeButton(this, QStringLiteral("SpeedB_Exit"), QStringLiteral("戻る"), {20, 16, 110, 36});
    auto* save = makeButton(this, QStringLiteral("SpeedB_Save"), QStringLiteral("リストアーの開始"),
                            {140, 16, 160, 36});
    auto* label1 =
        makeLabel(this, QStringLiteral("Label1"),
                  QStringLiteral("リストアーするフォルダを指定して下さい。"), {20, 76, 400, 22});
    Edt_Path = makeLineEdit(this, QStringLiteral("Edt_Path"), {20, 104, 600, 28},
                            Qt::ImhLatinOnly | Qt::ImhNoPredictiveText);
    Edt_Path->setReadOnly(true);
    label1->setBuddy(Edt_Path);
    auto* san =
        makeButton(this, QStringLiteral("SpeedB_San"), QStringLiteral("…"), {630, 102, 44, 32});
    san->setToolTip(QStringLiteral("フォルダの選択"));
    CheckBox1 =
        new QCheckBox(QStringLiteral("リトスアー直前にデータベースフォルダをクリアする"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setGeometry(20, 146, 500, 24);
    CheckBox1->setChecked(true);
    Lbl_Msg = makeLabel(this, QStringLiteral("Lbl_Msg"), QString(), {20, 186, 650, 60});
    Lbl_Msg->setWordWrap(true);
    connect(exit, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    connect(save, &QPushButton::clicked, this, &TRestoreForm::SpeedB_SaveClick);
    connect(san, &QPushButton::clicked, this, &TRestoreForm::SpeedB_SanClick);
}

void TRestoreForm::SpeedB_SanClick() {
    chooseBackupFolder(context_, Edt_Path, FolderUse::ReadFrom);
}

void TRestoreForm::showProgress(const QString& text) {
    Lbl_Msg->setText(text);
    QApplication::processEvents();
}

void TRestoreForm::SpeedB_SaveClick() {
    MainState& state = context_.state;
    Dialogs& dialogs = context_.services.dialogs;
    const QString source = QDir::fromNativeSeparators(Edt_Path->text());
    const RestoreRefusal refusal = checkRestoreSource(source, state.DataFolder);
    if (refusal != RestoreRefusal::None) {
        dialogs.message(restoreRefusalMessage(refusal));
        return;
    }
    if (!dialogs.confirmWarning(
            QStringLiteral("リストアー処理を行ってもほんとうによろしいですか？")))
        return;

    RestoreOptions options;
    options.source = source;
    options.clearDataFolder = CheckBox1->isChecked();
    options.progress = [this](const QString& text) { showProgress(text); };
    options.safetySaved = [&dialogs](const QString& folder) {
        dialogs.information(QStringLiteral("念の為下記フォルダを作成し、\r\n"
                                           "現在のデータベースを全て保存しました。\r\n") +
                            folderForDisplay(folder));
    };
    setEnabled(false);
    RestoreOutcome outcome;
    {
        BusyCursor busy;
        outcome = runRestore(state, context_.services.clock, options);
    }
    setEnabled(true);
    if (!outcome.ok()) {
        Lbl_Msg->clear();
        context_.reportError(restoreFailureMessage(outcome, source, state.DataFolder));
        return;
    }
    if (!outcome.skipped.isEmpty())
        dialogs.warning(skippedEntriesMessage(state.DataFolder, outcome.skipped));
    if (!outcome.skippedInSource.isEmpty())
        dialogs.warning(skippedEntriesMessage(source, outcome.skippedInSource));
    if (outcome.logFailure)
        context_.report(*outcome.logFailure);
    done(QDialog::Accepted);
}

} // namespace kivora
