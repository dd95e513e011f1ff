// Entry point of Kivora: one copy at a time, then the main window.
#include "MainUnit.h"
#include "StartupLocks.h"
#include "platform/DesktopLauncher.h"
#include "platform/Folders.h"
#include "platform/SystemClock.h"
#include "platform/SystemDiskSync.h"
#include "widgets/AppFonts.h"
#include "widgets/QtDialogs.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char** argv) {
    using namespace kivora;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kivora"));
    installFontSubstitutions();
    installSystemDiskSync();
    QApplication::setFont(QFont(QStringLiteral("Tahoma"), 9));

    QtDialogs dialogs;
    SystemClock clock;
    DesktopLauncher launcher;

    InstanceLocks locks;
    // The locks are taken before any state or window exists. On failure the message box has
    // already been shown, and the process exits with 1.
    const QString appFolder = applicationFolder();
    if (acquireInstanceLocks(locks, sessionLockPath(), startLockPath(appFolder), dialogs) !=
        StartLockOutcome::Acquired)
        return 1;

    // Any box shown while TMainForm is being constructed uses this short title; after construction
    // it switches to the full caption.
    dialogs.setApplicationTitle(QStringLiteral("Kivora!"));
    MainState state;
    TMainForm mainForm(state, Services{dialogs, clock, launcher});
    dialogs.setApplicationTitle(QStringLiteral("Kivora! 顧客管理・予定管理システム"));
    if (!mainForm.FormCreate({appFolder, setupFolder()}))
        return 1;
    mainForm.show();
    // Even after a refused password gate the window is shown first. The zero-delay timer then
    // closes it once the event loop runs.
    if (mainForm.closeRequested())
        QTimer::singleShot(0, &mainForm, &QWidget::close);
    return QApplication::exec();
}
