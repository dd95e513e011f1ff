#pragma once

#include <QDialog>

class QLineEdit;

namespace kivora {

struct AppContext;

// The start-up password gate.
class TPassGForm final : public QDialog {
    Q_OBJECT
public:
    // Passed when the right password was entered; Refused by Cancel, Esc or the close box
    // (the PassResult "OK" / "NG" of earlier versions).
    enum class Outcome { Refused, Passed };

    // `legacyPassword`: the password read from a legacy password file, when the stored key
    // is not a hash; the gate holds it only until it closes.
    explicit TPassGForm(AppContext& context, QString legacyPassword = {},
                        QWidget* parent = nullptr);

    Outcome outcome() const { return outcome_; }

    // Runs the gate when the lock is on; false when the program must close. A refusal is
    // kept for the run as MainState::PasswordRefused.
    static bool runGate(AppContext& context, QWidget* parent);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void SpeedB_OKClick();
    void SpeedB_CancelClick();

    AppContext& context_;
    QString legacyPassword_;
    QLineEdit* MaskEdit1 = nullptr;
    bool decided_ = false;
    Outcome outcome_ = Outcome::Refused;
};

} // namespace kivora
