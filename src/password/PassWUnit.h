#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace kivora {

struct AppContext;

// Registers, changes or removes the start-up password. run() tells whether a change was
// stored (Reset; the PassResult "RESET" of earlier versions).
class TPassWForm final : public QDialog {
    Q_OBJECT
public:
    enum class Outcome { Unchanged, Reset };

    explicit TPassWForm(AppContext& context, QWidget* parent = nullptr);

    // Shows the window modally and returns what was done.
    Outcome run();
    Outcome outcome() const { return outcome_; }

public slots:
    // Only 戻る closes the window.
    void reject() override {}

private:
    void SpeedB_NewClick();

    AppContext& context_;
    Outcome outcome_ = Outcome::Unchanged;
    QCheckBox* CheckB_Upd = nullptr;
    QCheckBox* CheckB_Del = nullptr;
    QLineEdit* Edt_Pass = nullptr;
    QLineEdit* Edt_New = nullptr;
};

} // namespace kivora
