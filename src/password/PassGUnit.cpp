/*
 * Decides at start-up whether the program may go on. runGate skips everything when the lock switch
 * is off. Otherwise, for a stored key that is not a hash, it reads the password from the legacy
 * file, then shows TPassGForm modally. The dialog checks the typed text against the hash or the
 * legacy password, turns a correct legacy password into a hash, and records Passed or Refused;
 * decided_ stops closeEvent from overwriting a button's decision.
 */
#include "PassGUnit.h"

#include "store/app/AppContext.h"
#include "store/base/Dialogs.h"
#include "store/care/Password.h"
#include "store/files/Zsubrtn.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace kivora {

TPassGForm::TPassGForm(AppContext& context, QString legacyPassword, QWidget* parent)
    : QDialog(parent), context_(context), legacyPassword_(std::move(legacyPassword)) {
    setObjectName(QStringLiteral("PassGForm"));
    setWindowTitle(QStringLiteral("パスワード認証"));
    // Only the title hint is requested, so no close button is asked for. closeEvent still handles
    // other ways of closing.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(467, 99);
    auto* label = new QLabel(QStringLiteral("パスワード"), this);
    label->setObjectName(QStringLiteral("Label1"));
    label->setGeometry(20, 20, 90, 24);
    MaskEdit1 = new QLineEdit(this);
    MaskEdit1->setObjectName(QStringLiteral("MaskEdit1"));
    MaskEdit1->setEchoMode(QLineEdit::Password);
    MaskEdit1->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhLatinOnly | Qt::ImhNoPredictiveText);
    MaskEdit1->setGeometry(110, 20, 200, 26);
    label->setBuddy(MaskEdit1);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("SpeedB_OK"));
    ok->setGeometry(330, 12, 110, 32);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("SpeedB_Cancel"));
    cancel->setGeometry(330, 52, 110, 32);
    connect(ok, &QPushButton::clicked, this, &TPassGForm::SpeedB_OKClick);
    connect(cancel, &QPushButton::clicked, this, &TPassGForm::SpeedB_CancelClick);
    // Return in the field counts as OK.
    connect(MaskEdit1, &QLineEdit::returnPressed, this, &TPassGForm::SpeedB_OKClick);
}

void TPassGForm::SpeedB_OKClick() {
    MainState& state = context_.state;
    const QString typed = MaskEdit1->text();
    // A hashed key is verified; any other key means comparing with the legacy password given to
    // the constructor.
    const bool hashed = isPasswordHash(state.settings.PassKey);
    if (hashed ? verifyPasswordHash(state.settings.PassKey, typed)
               : typed == legacyPassword_) {
        // A password stored the old way is replaced by its hash once it has been entered.
        if (!hashed) {
            // A failed migration is reported but does not refuse the entry, and the legacy
            // password is cleared either way.
            if (Status migrated = migrateLegacyPassword(state.settings, state.SizeIniPath,
                                                        state.AppFolder, typed);
                !migrated)
                context_.report(migrated.failure());
            legacyPassword_.clear();
        }
        outcome_ = Outcome::Passed;
        decided_ = true;
        accept();
        return;
    }
    // A wrong entry keeps the gate open, clears the field and returns focus for another try.
    context_.services.dialogs.message(QStringLiteral("パスワードが違います。"));
    MaskEdit1->clear();
    MaskEdit1->setFocus();
}

void TPassGForm::SpeedB_CancelClick() {
    outcome_ = Outcome::Refused;
    decided_ = true;
    reject();
}

// A gate closed any other way than by its buttons refuses, like Cancel.
void TPassGForm::closeEvent(QCloseEvent* event) {
    if (!decided_)
        outcome_ = Outcome::Refused;
    event->accept();
}

void TPassGForm::keyPressEvent(QKeyEvent* event) {
    // Escape would close the gate without a decision; it counts as Cancel.
    if (event->key() == Qt::Key_Escape) {
        SpeedB_CancelClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TPassGForm::runGate(AppContext& context, QWidget* parent) {
    MainState& state = context.state;
    // This is cleared first so that a refusal from an earlier gate does not carry over.
    state.PasswordRefused = false;
    if (state.settings.PassSw != u"1")
        return true;
    const auto askGate = [&](QString legacyPassword) {
        TPassGForm gate(context, std::move(legacyPassword), parent);
        gate.exec();
        state.PasswordRefused = gate.outcome() == Outcome::Refused;
        return !state.PasswordRefused;
    };
    if (isPasswordHash(state.settings.PassKey))
        return askGate({});
    const QString file = legacyPasswordFilePath(state.AppFolder);
    if (file.isEmpty()) {
        // With no legacy file path nothing can be checked, so the run counts as refused.
        context.reportError(QStringLiteral("パスワードの一部が不正な状態です。(2)"));
        state.PasswordRefused = true;
        return false;
    }
    StoredPassword stored = readStoredPassword(state.settings.PassKey, file);
    // A read error is reported, yet the gate is still shown with whatever password was returned.
    if (!stored.error.isEmpty())
        context.reportError(stored.error);
    // The legacy password goes to the gate alone and ends with it.
    return askGate(std::move(stored.password));
}

} // namespace kivora
