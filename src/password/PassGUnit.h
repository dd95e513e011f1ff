#pragma once

#include <QDialog>

class QLineEdit;

namespace kivora {

struct AppContext;

// The start-up password gate.
class TPassGForm final : public QDialog {
    Q_OBJECT
public:
    explicit TPassGForm(AppContext& context, QWidget* parent = nullptr);

    // Runs the gate when the lock is on; false when the program must close.
    static bool runGate(AppContext& context, QWidget* parent);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void SpeedB_OKClick();
    void SpeedB_CancelClick();

    AppContext& context_;
    QLineEdit* MaskEdit1 = nullptr;
    bool decided_ = false;
};

} // namespace kivora
