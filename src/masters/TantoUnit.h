#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;

namespace kivora {

struct AppContext;

// Replaces one staff name by another in every history file and in the schedule.
class TTantoForm final : public QDialog {
    Q_OBJECT
public:
    explicit TTantoForm(AppContext& context, QWidget* parent = nullptr);

public slots:
    // Left through 戻る, or closes by itself after a run.
    void reject() override {}

private:
    void SpeedB_NewClick();
    void showProgress(const QString& line1, const QString& line2);

    AppContext& context_;
    QLineEdit* Edt_Man = nullptr;
    QLineEdit* Edt_NewMan = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QComboBox* ComboBox2 = nullptr;
    QLabel* Lbl_Msg1 = nullptr;
    QLabel* Lbl_Msg2 = nullptr;
};

} // namespace kivora
