/*
 * Shows the password management dialog and applies its choices through applyPasswordRequest. The
 * change and remove boxes and the current-password field appear only while the lock is on, so a
 * first password is set with the new field alone. The set button builds a request from the
 * controls. A refusal shows its message and focuses the field to retype, and a real change closes
 * the dialog as Reset. run resets the outcome and shows the dialog modally.
 */
#include "PassWUnit.h"

#include "store/app/AppContext.h"
#include "store/base/Dialogs.h"
#include "store/care/Password.h"
#include "widgets/FormControls.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kivora {

namespace {
constexpr Qt::InputMethodHints kAsciiOnly =
    Qt::ImhLatinOnly | Qt::ImhNoPredictiveText | Qt::ImhSensitiveData;
}

TPassWForm::TPassWForm(AppContext& context, QWidget* parent) : QDialog(parent), context_(context) {
    setObjectName(QStringLiteral("TPassWForm"));
    setWindowTitle(QStringLiteral("パスワード管理"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(590, 321);
    auto* exit =
        makeButton(this, QStringLiteral("SpeedB_Exit"), QStringLiteral("戻る"), {20, 16, 110, 36});
    auto* apply =
        makeButton(this, QStringLiteral("SpeedB_New"), QStringLiteral("設定"), {140, 16, 110, 36});
    CheckB_Upd = new QCheckBox(QStringLiteral("バスワードを変更する"), this);
    CheckB_Upd->setObjectName(QStringLiteral("CheckB_Upd"));
    CheckB_Upd->setGeometry(40, 76, 240, 24);
    CheckB_Del = new QCheckBox(QStringLiteral("パスワードを削除する"), this);
    CheckB_Del->setObjectName(QStringLiteral("CheckB_Del"));
    CheckB_Del->setGeometry(300, 76, 240, 24);
    auto* label1 = makeLabel(this, QStringLiteral("Label1"), QStringLiteral("現在のパスワード"),
                             {40, 126, 160, 24});
    Edt_Pass = makeLineEdit(this, QStringLiteral("Edt_Pass"), {210, 124, 200, 28}, kAsciiOnly);
    // Input stops at eight characters, matching the upper bound in the hint. The lower bound is
    // not checked here.
    Edt_Pass->setMaxLength(8);
    label1->setBuddy(Edt_Pass);
    auto* label2 = makeLabel(this, QStringLiteral("Label2"), QStringLiteral("新しいパスワード"),
                             {40, 176, 160, 24});
    Edt_New = makeLineEdit(this, QStringLiteral("Edt_New"), {210, 174, 200, 28}, kAsciiOnly);
    Edt_New->setMaxLength(8);
    label2->setBuddy(Edt_New);
    auto* label3 =
        makeLabel(this, QStringLiteral("Label3"),
                  QStringLiteral("パスワードは、半角英数字で6桁から8桁以内で設定して下さい。"),
                  {40, 230, 530, 24});
    label3->setWordWrap(true);

    // The lock counts as on only when PassSw is exactly "1", the same test the start-up gate uses.
    const bool lockOn = context_.state.settings.PassSw == u"1";
    for (QWidget* onlyWhenLocked :
         std::initializer_list<QWidget*>{CheckB_Upd, CheckB_Del, label1, Edt_Pass})
        onlyWhenLocked->setVisible(lockOn);
    connect(exit, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    connect(apply, &QPushButton::clicked, this, &TPassWForm::SpeedB_NewClick);
}

void TPassWForm::SpeedB_NewClick() {
    MainState& state = context_.state;
    PasswordRequest request;
    request.change = CheckB_Upd->isChecked();
    request.remove = CheckB_Del->isChecked();
    request.current = Edt_Pass->text();
    request.newPassword = Edt_New->text();
    const PasswordOutcome outcome =
        applyPasswordRequest(state.settings, state.SizeIniPath, state.AppFolder, request);
    if (outcome.refusal) {
        context_.services.dialogs.message(refusalMessage(outcome.refusal));
        // Focus goes to the field the refusal concerns, so the user can retype it.
        if (outcome.refusal->reason == RefusalReason::PasswordRule)
            Edt_New->setFocus();
        else if (outcome.refusal->reason == RefusalReason::PasswordWrongCurrent)
            Edt_Pass->setFocus();
        return;
    }
    // A reported failure does not stop what follows: if changed is set, the dialog still closes as
    // Reset.
    if (outcome.failure)
        context_.report(*outcome.failure);
    // Without a change the dialog stays open.
    if (!outcome.changed)
        return;
    outcome_ = Outcome::Reset;
    done(QDialog::Accepted);
}

TPassWForm::Outcome TPassWForm::run() {
    // Reset before exec, because closing with 戻る leaves outcome_ untouched and a reused dialog
    // would otherwise return an earlier Reset.
    outcome_ = Outcome::Unchanged;
    exec();
    return outcome_;
}

} // namespace kivora
