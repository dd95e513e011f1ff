#include "store/care/Backup.h"

#include "store/files/TableFile.h"
#include "store/files/Zsubrtn.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <functional>
#include <system_error>
#include <unordered_set>
#include <vector>

namespace kivora {

QString backupTimestamp(const QDateTime& moment) {
    return moment.toString(QStringLiteral("yyyy年MM月dd日 HH時mm分ss秒"));
}

QString folderForDisplay(const QString& folder) {
    QString shown = folder;
    while (shown.size() > 1 && (shown.endsWith(u'/') || shown.endsWith(u'\\')))
        shown.chop(1);
    return QDir::toNativeSeparators(shown);
}

QString backupLogCreationLine(const QDateTime& moment) {
    return QStringLiteral("バックアップログ作成　") + backupTimestamp(moment) +
           QStringLiteral("\r\n");
}

QString monthlyBackupLine(const QDateTime& moment, const QString& folder) {
    return QStringLiteral("■ 月次自動　      ") + backupTimestamp(moment) + u' ' +
           folderForDisplay(folder) + QStringLiteral("\r\n");
}

QString automaticBackupLine(int generation, const QDateTime& moment, const QString& folder) {
    return QStringLiteral("■ 随時自動　No:") +
           QStringLiteral("%1").arg(generation, 2, 10, QLatin1Char('0')) + u' ' +
           backupTimestamp(moment) + u' ' + folderForDisplay(folder) + QStringLiteral("\r\n");
}

QString restoreLine(const QDateTime& moment, const QString& sourceAsChosen) {
    return QStringLiteral("★　リストアー     ") + backupTimestamp(moment) + u' ' + sourceAsChosen +
           QStringLiteral("\r\n");
}

QString backupLogPath(const QString& bkupFolder) {
    const QString found = findFileIgnoringCase(bkupFolder, QStringLiteral("BKUP.Log"));
    return found.isEmpty() ? joinPath(bkupFolder, QStringLiteral("BKUP.Log")) : found;
}

Status ensureBackupLog(const QString& bkupFolder, const QDateTime& moment) {
    const QString path = backupLogPath(bkupFolder);
    if (QFileInfo::exists(path))
        return {};
    return saveTableText(path, backupLogCreationLine(moment));
}

Status prependBackupLogLine(const QString& bkupFolder, const QString& line,
                            const QDateTime& moment) {
    if (Status created = ensureBackupLog(bkupFolder, moment); !created)
        return created;
    const QString path = backupLogPath(bkupFolder);
    const DecodedFile log = readDecodedFile(path);
    if (log.failure)
        return *log.failure;
    SaveOptions options;
    options.encoding = log.decoded.encoding;
    return saveTableText(path, line + log.decoded.text, options);
}

QString monthlyBackupFolder(const QString& bkupFolder, const QString& yearMonth) {
    return joinPath(bkupFolder, QStringLiteral("BkupMonthly") + yearMonth + u'/');
}

QString automaticBackupFolder(const QString& bkupFolder, int generation) {
    return joinPath(bkupFolder,
                    QStringLiteral("BkupAuto%1/").arg(generation, 2, 10, QLatin1Char('0')));
}

int nextGeneration(int last) {
    const int next = last + 1;
    return next > kBackupGenerations || next < 1 ? 1 : next;
}

namespace {

std::filesystem::path fsPath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

QString qtPath(const std::filesystem::path& path) {
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
}

// One file copied beside its target and renamed over it, so a target is either the old
// file or the whole new one. The kernel copies the bytes (copy_file_range or sendfile).
// Plain files directly inside the folder, hidden ones (a leading dot) left out, as the
// data folder has always been copied.
bool isCopiedEntry(const std::filesystem::directory_entry& entry) {
    const std::string name = entry.path().filename().string();
    std::error_code typeError;
    return !name.empty() && name.front() != '.' && entry.is_regular_file(typeError);
}

// Names of the files copyFolderFiles takes from folder; empty when it cannot be listed.
std::unordered_set<std::string> copiedNames(const QString& folder) {
    std::unordered_set<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(fsPath(folder), error))
        if (isCopiedEntry(entry))
            names.insert(entry.path().filename().string());
    if (error)
        names.clear();
    return names;
}

Status removeFilesWhere(const QString& folder,
                        const std::function<bool(const std::filesystem::path&)>& kept) {
    std::error_code error;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(fsPath(folder), error)) {
        std::error_code typeError;
        if ((entry.is_regular_file(typeError) || entry.is_symlink(typeError)) &&
            !kept(entry.path()))
            files.push_back(entry.path());
    }
    if (error)
        return fail(Cause::NotFound, folder, QString::fromLocal8Bit(error.message()));
    for (const std::filesystem::path& file : files)
        if (!std::filesystem::remove(file, error) && error)
            return fail(Cause::RemoveFailed, qtPath(file), QString::fromLocal8Bit(error.message()));
    return {};
}

} // namespace

Status copyFolderFiles(const QString& sourceFolder, const QString& targetFolder) {
    if (!QFileInfo(sourceFolder).isDir())
        return fail(Cause::NotFound, sourceFolder);
    if (!QDir().mkpath(targetFolder))
        return fail(Cause::FolderNotCreatable, targetFolder);
    std::error_code error;
    const std::filesystem::path target = fsPath(targetFolder);
    for (const auto& entry : std::filesystem::directory_iterator(fsPath(sourceFolder), error)) {
        if (!isCopiedEntry(entry))
            continue;
        if (Status copied =
                copyFileReplacing(qtPath(entry.path()), qtPath(target / entry.path().filename()));
            !copied)
            return copied;
    }
    if (error)
        return fail(Cause::ReadFailed, sourceFolder, QString::fromLocal8Bit(error.message()));
    return {};
}

Status removeFolderFiles(const QString& folder) {
    return removeFilesWhere(folder, [](const std::filesystem::path&) { return false; });
}

Status removeFolderFilesNotIn(const QString& folder, const QString& sourceFolder) {
    const std::unordered_set<std::string> replaced = copiedNames(sourceFolder);
    return removeFilesWhere(folder, [&replaced](const std::filesystem::path& file) {
        return replaced.contains(file.filename().string());
    });
}

Result<QString> manualBackup(const QString& dataFolder, const QString& sizeIniPath,
                             const QString& chosenFolder) {
    const QString target = joinPath(chosenFolder, QStringLiteral("SekoBKUP/"));
    if (!QDir().mkpath(target))
        return fail(Cause::FolderNotCreatable, target);
    if (Status copied = copyFolderFiles(dataFolder, target); !copied)
        return copied.failure();
    // The settings travel with the data; a missing or unreadable Size.ini is not an error
    // of the backup.
    const QString iniTarget = target + QStringLiteral("Size.ini");
    if (QFileInfo::exists(sizeIniPath)) {
        QFile::remove(iniTarget);
        QFile::copy(sizeIniPath, iniTarget);
    }
    return target;
}

} // namespace kivora
