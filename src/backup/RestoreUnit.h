#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace kivora {

struct AppContext;

// The restore window: puts the files of a backup folder back into the data folder after
// saving the current data into a new safety folder.
class TRestoreForm final : public QDialog {
    Q_OBJECT
public:
    explicit TRestoreForm(AppContext& context, QWidget* parent = nullptr);

public slots:
    // Only 戻る closes the window.
    void reject() override {}

private:
    void SpeedB_SanClick();
    void SpeedB_SaveClick();
    void showProgress(const QString& text);

    AppContext& context_;
    QLineEdit* Edt_Path = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QLabel* Lbl_Msg = nullptr;
};

} // namespace kivora
