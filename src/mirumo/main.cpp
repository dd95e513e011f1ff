// Mirumo: the inquiry viewer beside the phone. Reads the data folder Kivora uses (Size.ini
// beside the program, [DATA] PATH=) and never writes into it.
#include "MirumoWindow.h"
#include "platform/DesktopLauncher.h"
#include "platform/Folders.h"
#include "platform/SystemClock.h"
#include "store/app/AppContext.h"
#include "store/app/Settings.h"
#include "widgets/AppFonts.h"

#include <QApplication>
#include <QStandardPaths>

int main(int argc, char** argv) {
    using namespace kivora;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Mirumo"));
    QApplication::setApplicationDisplayName(QStringLiteral("問合せビュアー"));
    installFontSubstitutions();

    // Settings keep their defaults when Size.ini cannot be read, and the failure text goes to the
    // window as its start problem.
    MainState state;
    state.AppFolder = applicationFolder();
    mirumo::MirumoSetup setup;
    const Result<SizeSettings> settings =
        loadSizeSettings(state.AppFolder + QStringLiteral("Size.ini"));
    if (settings.ok())
        state.settings = settings.value();
    else
        setup.startProblem = failureMessage(settings.failure());
    // Called once the settings are loaded or left at their defaults, before DataFolder is read
    // below.
    state.deriveFolders();

    SystemClock clock;
    DesktopLauncher launcher;
    setup.dataFolder = state.DataFolder;
    setup.today = clock.today();
    // The index file goes under the user's cache location; indexPathFor picks it from that
    // location and the data folder.
    setup.indexPath = mirumo::indexPathFor(
        QStandardPaths::writableLocation(QStandardPaths::CacheLocation), state.DataFolder);
    mirumo::MirumoWindow window(setup, launcher);
    window.show();
    return QApplication::exec();
}
