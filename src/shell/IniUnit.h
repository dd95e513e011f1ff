#pragma once

#include "store/app/SettingsDialog.h"

#include <QDialog>
#include <array>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;

namespace kivora {

struct AppContext;

// The settings dialog: the two trade words, the postal regions, the staff and kind lists.
// Nothing reaches the shared state or the files before 設定.
class TIniForm final : public QDialog {
    Q_OBJECT
public:
    explicit TIniForm(AppContext& context, QWidget* parent = nullptr);

private:
    void FormCreate();
    void createSenderControls();
    void SpeedB_UpdClick();
    QWidget* refusedControl(SettingsControl control) const;

    AppContext& context_;
    QLineEdit* Edt_Sekou = nullptr;
    QLineEdit* Edt_Zairyo = nullptr;
    std::array<QCheckBox*, 8> regionBoxes_{};
    QPlainTextEdit* Memo_Man = nullptr;
    QPlainTextEdit* Memo_Syu = nullptr;
    QLineEdit* Edt_SenderZip = nullptr;
    QLineEdit* Edt_SenderAddress = nullptr;
    QLineEdit* Edt_SenderName = nullptr;
};

} // namespace kivora
