#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace kivora {

struct AppContext;

// Registers, changes or removes the start-up password. PassResult becomes "RESET" when
// a change was stored.
class TPassWForm final : public QDialog {
    Q_OBJECT
public:
    explicit TPassWForm(AppContext& context, QWidget* parent = nullptr);

public slots:
    // Only 戻る closes the window.
    void reject() override {}

private:
    void SpeedB_NewClick();

    AppContext& context_;
    QCheckBox* CheckB_Upd = nullptr;
    QCheckBox* CheckB_Del = nullptr;
    QLineEdit* Edt_Pass = nullptr;
    QLineEdit* Edt_New = nullptr;
};

} // namespace kivora
