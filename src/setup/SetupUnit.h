#pragma once

#include "store/base/Result.h"
#include "store/install/Install.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kivora {
class Clock;
class Dialogs;
} // namespace kivora

namespace kivora::setup {

// What the installer needs of the system; the program passes the real ones, tests their own.
struct SetupServices {
    Dialogs& dialogs;
    Clock& clock;
    // Whether a folder lies on an optical disc.
    std::function<bool(const QString&)> isOnOpticalDrive;
    // Runs a program in a folder and waits for it; its exit code, -1 when it did not run.
    std::function<int(const QString& program, const QString& folder)> runAndWait;
};

// The installer's window: copies the programs and the manual from its own folder (the
// medium) into the chosen folder, the postal-code tables into its data folder, and starts
// Lnkgen there for the launchers.
class TMainForm final : public QWidget {
    Q_OBJECT
public:
    TMainForm(SetupServices services, QString appPath, QString defaultTarget,
              QWidget* parent = nullptr);

    void SpeedButton1Click();
    void SpeedButton2Click();

    // Folder of the last installation ("PCPath"), ending with "/".
    const QString& installedFolder() const { return PCPath; }

private:
    bool copyAll(const QList<CopyStep>& steps, const QString& target, bool pauseAfterEach,
                 QList<Failure>& failures);
    void showProgress(const QString& text);
    void finish(const QList<Failure>& failures, int shortcutExit);

    SetupServices services_;
    QString AppPath;
    QString PCPath;
    QLabel* Label1 = nullptr;
    QLineEdit* Edt_Path = nullptr;
    QPushButton* SpeedButton1 = nullptr;
    QPushButton* SpeedButton2 = nullptr;
    QLabel* Lbl_msg = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Image2 = nullptr;
};

} // namespace kivora::setup
