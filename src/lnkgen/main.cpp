// Lnkgen: makes the desktop launchers of the programs in its own folder.
#include "LnkgenUnit.h"
#include "platform/Folders.h"

#include <QApplication>
#include <QScreen>

int main(int argc, char** argv) {
    using namespace kivora;
    QApplication app(argc, argv);
    lnkgen::setUpApplication();

    lnkgen::TMainForm form(applicationFolder(), lnkgen::userLauncherFolders());
    form.show();
    form.move(form.screen()->availableGeometry().center() - form.rect().center());
    QApplication::exec();
    // Failures are silent for the user; the exit code tells setup.
    return form.failures().isEmpty() ? 0 : 1;
}
