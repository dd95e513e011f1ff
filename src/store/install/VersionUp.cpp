#include "store/install/VersionUp.h"

#include "store/files/FileCopy.h"
#include "store/files/IniFile.h"
#include "store/files/TableFile.h"
#include "store/files/Zsubrtn.h"

#include <QDir>
#include <QFileInfo>

namespace kivora {

QString installedFolderFromRecord(const QString& setupIniPath) {
    if (!QFileInfo::exists(setupIniPath))
        return {};
    const IniFile ini(setupIniPath);
    const QString folder = ini.readString(QStringLiteral("SETUP"), QStringLiteral("PATH"), {});
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return {};
    return withTrailingSlash(folder);
}

Result<QStringList> readVersionUpList(const QString& listPath) {
    const DecodedFile file = readDecodedFile(listPath);
    if (!file.exists)
        return fail(Cause::NotFound, listPath);
    if (file.failure)
        return *file.failure;
    return splitLines(file.decoded.text);
}

Result<QString> relativeEntryPath(const QString& entry) {
    QString path = entry;
    path.replace(u'\\', u'/');
    const bool namesDrive = path.size() >= 2 && path[1] == u':' && path[0].isLetter();
    if (path.startsWith(u'/') || namesDrive || path.startsWith(u'~'))
        return fail(Cause::OutsideFolder, entry);
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    if (parts.isEmpty() || path.endsWith(u'/'))
        return fail(Cause::OutsideFolder, entry);
    for (const QString& part : parts)
        if (part == u"..")
            return fail(Cause::OutsideFolder, entry);
    QStringList kept;
    for (const QString& part : parts)
        if (part != u".")
            kept.append(part);
    if (kept.isEmpty())
        return fail(Cause::OutsideFolder, entry);
    return kept.join(u'/');
}

Result<QString> containedTarget(const QString& installedFolder, const QString& entry) {
    Result<QString> relative = relativeEntryPath(entry);
    if (!relative)
        return relative.failure();
    const QString root = QFileInfo(installedFolder).canonicalFilePath();
    if (root.isEmpty())
        return fail(Cause::NotFound, installedFolder);
    const QString target = joinPath(root, *relative);
    // The folder the file goes into must exist and, with links resolved, be the installed
    // folder or one of its sub-folders.
    const QString folder = QFileInfo(QFileInfo(target).absolutePath()).canonicalFilePath();
    if (folder.isEmpty())
        return fail(Cause::NotFound, QFileInfo(target).absolutePath());
    if (folder != root && !folder.startsWith(withTrailingSlash(root)))
        return fail(Cause::OutsideFolder, entry);
    if (QFileInfo(target).isSymLink())
        return fail(Cause::OutsideFolder, entry);
    return target;
}

bool entryIsProgram(const QString& relativePath) {
    return !QFileInfo(relativePath).fileName().contains(u'.');
}

Status copyVersionUpEntry(const QString& mediumFolder, const QString& installedFolder,
                          const QString& entry) {
    Result<QString> target = containedTarget(installedFolder, entry);
    if (!target)
        return target.failure();
    const QString relative = *relativeEntryPath(entry);
    const QString source = joinPath(mediumFolder, relative);
    return copyFileReplacing(source, *target,
                             entryIsProgram(relative) ? FileKind::Program : FileKind::Data);
}

} // namespace kivora
