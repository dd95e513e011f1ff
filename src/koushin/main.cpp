// Koushin: brings the installed Kivora up to the version on this medium.
#include "KoushinUnit.h"
#include "platform/Folders.h"
#include "platform/SystemDiskSync.h"
#include "widgets/AppFonts.h"
#include "widgets/QtDialogs.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>

int main(int argc, char** argv) {
    using namespace kivora;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Koushin"));
    installFontSubstitutions();
    installSystemDiskSync();

    QtDialogs dialogs;
    dialogs.setApplicationTitle(QStringLiteral("バージョンアップ"));
    koushin::TMainForm form(dialogs, applicationFolder(),
                            setupFolder() + QStringLiteral("Setup.ini"));
    // The constructor has already told the user that the setup folder is missing, so this exits
    // with 1 without showing a window.
    if (!form.ready())
        return 1;
    form.show();
    form.move(form.screen()->availableGeometry().center() - form.rect().center());
    // The form's single-shot timer, started in its constructor, begins the copies a second later
    // inside this loop. The form closes itself at the end, and by Qt's default the application
    // quits when its last window closes.
    return QApplication::exec();
}
