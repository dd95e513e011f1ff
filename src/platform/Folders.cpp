/*
 * Resolves the program, setup, documents and desktop folders, each returned with a trailing slash
 * so callers can append file names directly; the setup folder is KivoraSetup under the generic
 * configuration location.
 */
#include "Folders.h"

#include "store/files/Zsubrtn.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace kivora {

QString applicationFolder() {
    return withTrailingSlash(QCoreApplication::applicationDirPath());
}

QString setupFolder() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return withTrailingSlash(joinPath(base, QStringLiteral("KivoraSetup")));
}

QString documentsFolder() {
    return withTrailingSlash(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

QString desktopFolder() {
    return withTrailingSlash(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
}

} // namespace kivora
