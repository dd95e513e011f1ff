// setup: installs Kivora from the folder it is started from.
#include "SetupUnit.h"
#include "platform/Drives.h"
#include "platform/Folders.h"
#include "platform/SystemClock.h"
#include "platform/SystemDiskSync.h"
#include "widgets/AppFonts.h"
#include "widgets/QtDialogs.h"

#include <QApplication>
#include <QDir>
#include <QScreen>

int main(int argc, char** argv) {
    using namespace kivora;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("setup"));
    installFontSubstitutions();
    installSystemDiskSync();
    // Set after installFontSubstitutions has run, as the application-wide font for every window of
    // the installer.
    QApplication::setFont(QFont(QStringLiteral("ＭＳ Ｐゴシック"), 11));

    QtDialogs dialogs;
    dialogs.setApplicationTitle(QStringLiteral("セットアップ"));
    SystemClock clock;
    // The installer gets the real dialogs, the system clock, the platform's optical-drive check
    // and its program runner. It copies from the folder the program runs from, and it proposes a
    // Kivorasys folder under the home directory as the target.
    setup::TMainForm form({dialogs, clock, isOnOpticalDrive, runProgramAndWait},
                          applicationFolder(), QDir::homePath() + QStringLiteral("/Kivorasys"));
    form.show();
    // Centring happens after show, so the form's rect is the one it is shown with. It is then
    // centred on the free area of the screen it appears on.
    form.move(form.screen()->availableGeometry().center() - form.rect().center());
    return QApplication::exec();
}
