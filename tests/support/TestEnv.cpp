#include "TestEnv.h"

#include "store/Encoding.h"
#include "store/TableFile.h"
#include "store/Zsubrtn.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kivora::testing {

TestEnv::TestEnv() : context{state, Services{dialogs, clock, launcher}, {}, 0} {
    state.AppFolder = withTrailingSlash(dir.path());
    state.SizeIniPath = state.AppFolder + QStringLiteral("Size.ini");
    state.deriveFolders();
    QDir().mkpath(state.DataFolder);
    QDir().mkpath(state.BkupFolder);
    QDir().mkpath(state.BkupSystemFolder);
}

QString TestEnv::appFolder() const {
    return state.AppFolder;
}

QString TestEnv::pathOf(const QString& nameOrPath) const {
    return QFileInfo(nameOrPath).isAbsolute() ? nameOrPath : state.DataFolder + nameOrPath;
}

void TestEnv::writeFile(const QString& nameOrPath, const QByteArray& bytes) const {
    QFile file(pathOf(nameOrPath));
    QDir().mkpath(QFileInfo(file).absolutePath());
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

void TestEnv::writeLines(const QString& nameOrPath, const QStringList& lines) const {
    writeFile(nameOrPath, sjis(joinLinesCrLf(lines)));
}

QByteArray TestEnv::readFile(const QString& nameOrPath) const {
    QFile file(pathOf(nameOrPath));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList TestEnv::readLines(const QString& nameOrPath) const {
    return readTableLines(pathOf(nameOrPath));
}

bool TestEnv::exists(const QString& nameOrPath) const {
    return QFileInfo::exists(pathOf(nameOrPath));
}

QByteArray sjis(const QString& text) {
    return toCp932(text);
}

} // namespace kivora::testing
