/*
 * Hands files, folders and web addresses to the desktop's registered programs, and starts a
 * program detached with no arguments in a given folder; each call returns whether the hand-off was
 * accepted.
 */
#include "DesktopLauncher.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

namespace kivora {

bool DesktopLauncher::openDocument(const QString& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool DesktopLauncher::exploreFolder(const QString& folder) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

bool DesktopLauncher::openUrl(const QString& url) {
    return QDesktopServices::openUrl(QUrl(url));
}

bool DesktopLauncher::startProgram(const QString& program, const QString& workingFolder) {
    return QProcess::startDetached(program, {}, workingFolder);
}

} // namespace kivora
