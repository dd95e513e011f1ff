#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kivora {

struct AppContext;
class DriveInfo;

// The drive test of the context, or the system's when none was given.
const DriveInfo& driveInfoOf(const AppContext& context);

// Whether a chosen folder is written to (a backup target) or only read (a restore source).
enum class FolderUse { WriteTo, ReadFrom };

// The folder browser of the backup and restore windows: a chosen folder goes into edit;
// then a backup target on an optical drive is refused and the edit emptied (also when the
// browser was cancelled).
void chooseBackupFolder(AppContext& context, QLineEdit* edit, FolderUse use);

// The manual backup window: copies the data folder and Size.ini into SekoBKUP of a
// folder the user chooses.
class TBkupForm final : public QDialog {
    Q_OBJECT
public:
    explicit TBkupForm(AppContext& context, QWidget* parent = nullptr);

public slots:
    // Only 戻る closes the window.
    void reject() override {}

private:
    void SpeedB_SanClick();
    void SpeedB_GoClick();
    void setBusy(bool busy);
    void rememberManualBackup(const QString& target);

    AppContext& context_;
    QLineEdit* Edt_Path = nullptr;
    QLabel* Lbl_Msg = nullptr;
};

} // namespace kivora
