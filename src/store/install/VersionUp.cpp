#include "store/install/VersionUp.h"

#include "store/files/FileCopy.h"
#include "store/files/IniFile.h"
#include "store/files/TableFile.h"
#include "store/files/Zsubrtn.h"
#include "store/install/Install.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace kivora {

namespace {

// The entry of folder spelt name without regard to letter case, the exact spelling first;
// empty when there is none.
QString entryIgnoringCase(const QString& folder, const QString& name) {
    const QFileInfo exact(joinPath(folder, name));
    if (exact.exists() || exact.isSymLink())
        return name;
    const QStringList entries = QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    return {};
}

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool isInFolder(const QString& path, const QString& folder) {
    return path == folder || path.startsWith(withTrailingSlash(folder));
}

// The bases whose Data, Bkup and BkupSystem folders hold the user's files: the installed
// folder, and the one Size.ini names under [DATA] PATH when the data lives elsewhere
// (Kivora appends the folder names to that text as it stands).
QStringList dataBases(const QString& root) {
    QStringList bases{withTrailingSlash(root)};
    const QString sizeIni = findFileIgnoringCase(root, QStringLiteral("Size.ini"));
    if (sizeIni.isEmpty())
        return bases;
    const QString named =
        IniFile(sizeIni).readString(QStringLiteral("DATA"), QStringLiteral("PATH"), {});
    if (!named.isEmpty())
        bases.append(QDir(root).absoluteFilePath(named));
    return bases;
}

bool isPostalTableName(const QString& name) {
    static const QRegularExpression table(QStringLiteral("^zip[1-8]\\.tbl$"),
                                          QRegularExpression::CaseInsensitiveOption);
    return table.match(name).hasMatch();
}

// Whether target (in an existing folder of the installed folder root) belongs to the user:
// the settings, the lock file, and everything in the data and backup folders except the
// postal-code tables, which the version-up may bring anew.
bool isUsersFile(const QString& root, const QString& target) {
    const QFileInfo info(target);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    const QString name = info.fileName();
    if (folder == root &&
        (sameName(name, QStringLiteral("Size.ini")) || sameName(name, QStringLiteral("start.sys"))))
        return true;
    for (const QString& base : dataBases(root)) {
        // Kivora spells its folders exactly so.
        for (const QString& sub :
             {QStringLiteral("Data"), QStringLiteral("Bkup"), QStringLiteral("BkupSystem")}) {
            const QString userFolder = QFileInfo(base + sub).canonicalFilePath();
            if (userFolder.isEmpty() || !isInFolder(folder, userFolder))
                continue;
            return !(sub == u"Data" && folder == userFolder && isPostalTableName(name));
        }
    }
    return false;
}

} // namespace

QString pathIgnoringCase(const QString& root, const QString& relative) {
    QString path = root;
    bool found = true;
    for (const QString& part : relative.split(u'/')) {
        const QString spelt = found ? entryIgnoringCase(path, part) : QString();
        found = !spelt.isEmpty();
        path = joinPath(path, found ? spelt : part);
    }
    return path;
}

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
    const QString target = pathIgnoringCase(root, *relative);
    // The folder the file goes into must exist and, with links resolved, be the installed
    // folder or one of its sub-folders.
    const QString folder = QFileInfo(QFileInfo(target).absolutePath()).canonicalFilePath();
    if (folder.isEmpty())
        return fail(Cause::NotFound, QFileInfo(target).absolutePath());
    if (!isInFolder(folder, root))
        return fail(Cause::OutsideFolder, entry);
    if (QFileInfo(target).isSymLink())
        return fail(Cause::OutsideFolder, entry);
    return target;
}

Status copyVersionUpEntry(const QString& mediumFolder, const QString& installedFolder,
                          const QString& entry) {
    Result<QString> target = containedTarget(installedFolder, entry);
    if (!target)
        return target.failure();
    const QString root = QFileInfo(installedFolder).canonicalFilePath();
    if (isUsersFile(root, *target))
        return fail(Cause::UserFileRefused, *target);
    const QString relative = *relativeEntryPath(entry);
    const QString source = pathIgnoringCase(mediumFolder, relative);
    if (!QFileInfo(source).isFile())
        return fail(Cause::NotFound, source);
    // A file new to the installed folder takes the name it has on the medium.
    const QFileInfo targetInfo(*target);
    const QString installed =
        targetInfo.exists() ? *target
                            : joinPath(targetInfo.absolutePath(), QFileInfo(source).fileName());
    const bool program =
        !relative.contains(u'/') && isProgramFileName(QFileInfo(source).fileName());
    return copyFileReplacing(source, installed, installedMode(source, program));
}

} // namespace kivora
