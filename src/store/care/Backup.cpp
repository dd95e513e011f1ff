/*
 * Writes the backup log BKUP.Log and copies the plain files directly inside a data folder into
 * monthly, generation and manual backup folders. Log lines are built from a shared time stamp and
 * display form of a folder, then put in front of the existing log bytes in the encoding the log
 * already has. Copies go through listFolder, which sorts entries into plain files, hidden files,
 * sub-folders and others, so only plain files travel and links are reported. A generation copy is
 * built in a hidden folder beside its target and swapped in by renaming, so the old generation
 * survives a failed copy. After a copy or removal, the folder entries are synced to the medium.
 */
#include "store/care/Backup.h"

#include "store/files/Encoding.h"
#include "store/files/FileCopy.h"
#include "store/files/TableFile.h"
#include "store/files/Zsubrtn.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>

#include <filesystem>
#include <functional>
#include <system_error>

namespace kivora {

// Qt passes the non-letter characters of the format through unchanged, so the result is a
// four-digit year and two-digit month, day, 24-hour hour, minute and second, each followed by its
// unit character.
QString backupTimestamp(const QDateTime& moment) {
    return moment.toString(QStringLiteral("yyyy年MM月dd日 HH時mm分ss秒"));
}

// Only trailing separators go, and the size check stops before the last character, so "/" or "\"
// alone stays as it is; "D:/Bkup//" becomes "D:\Bkup" on Windows.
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

// The generation is padded to at least two digits, so 7 is written as "07" and 30 as "30".
QString automaticBackupLine(int generation, const QDateTime& moment, const QString& folder) {
    return QStringLiteral("■ 随時自動　No:") +
           QStringLiteral("%1").arg(generation, 2, 10, QLatin1Char('0')) + u' ' +
           backupTimestamp(moment) + u' ' + folderForDisplay(folder) + QStringLiteral("\r\n");
}

// The source is written exactly as the user chose it, without the trailing-separator trim that the
// backup lines apply.
QString restoreLine(const QDateTime& moment, const QString& sourceAsChosen) {
    return QStringLiteral("★　リストアー     ") + backupTimestamp(moment) + u' ' + sourceAsChosen +
           QStringLiteral("\r\n");
}

// A log whose name differs only in letter case is reused rather than joined by a second file; the
// joined name is only the path for a log still to be created.
QString backupLogPath(const QString& bkupFolder) {
    const QString found = findFileIgnoringCase(bkupFolder, QStringLiteral("BKUP.Log"));
    return found.isEmpty() ? joinPath(bkupFolder, QStringLiteral("BKUP.Log")) : found;
}

// An existing log is never rewritten here, so its bytes and encoding stay whatever they are.
Status ensureBackupLog(const QString& bkupFolder, const QDateTime& moment) {
    const QString path = backupLogPath(bkupFolder);
    if (QFileInfo::exists(path))
        return {};
    return saveTableText(path, backupLogCreationLine(moment));
}

// The encoding is picked from the first bytes of the log: a UTF-8 mark gives UTF-8, FF FE gives
// UTF-16 little endian, FE FF big endian, and anything else, including an empty start, gives code
// page 932. No mark is added to the line itself; the caller puts the log's own mark in front.
QByteArray encodedBackupLogLine(const QString& line, const QByteArray& logStart) {
    if (logStart.startsWith("\xEF\xBB\xBF"))
        return line.toUtf8();
    if (logStart.startsWith("\xFF\xFE") || logStart.startsWith("\xFE\xFF")) {
        QStringEncoder encoder(logStart.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE
                                                               : QStringConverter::Utf16BE);
        return encoder.encode(line);
    }
    return toCp932(withCodePointsOutsideCp932(line));
}

namespace {

// The tests run in the same order as in encodedBackupLogLine, so the length returned always
// matches the encoding chosen there.
qsizetype byteOrderMarkLength(const QByteArray& start) {
    if (start.startsWith("\xEF\xBB\xBF"))
        return 3;
    if (start.startsWith("\xFF\xFE") || start.startsWith("\xFE\xFF"))
        return 2;
    return 0;
}

// A file that cannot be opened gives an empty array, which prependBackupLogLine treats as a log
// with no mark.
QByteArray firstBytes(const QString& path, qint64 count) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(count) : QByteArray();
}

} // namespace

Status prependBackupLogLine(const QString& bkupFolder, const QString& line,
                            const QDateTime& moment) {
    if (Status created = ensureBackupLog(bkupFolder, moment); !created)
        return created;
    // The log stays in the one encoding it is in; its old bytes go behind the new line
    // as they are, so a byte no encoding reads never stops the logging.
    const QString path = backupLogPath(bkupFolder);
    // Three bytes are enough to tell every mark tested here. The log's own mark is put ahead of
    // the new line, and its length goes to prependToFile together with the new bytes.
    const QByteArray start = firstBytes(path, 3);
    const qsizetype mark = byteOrderMarkLength(start);
    return prependToFile(path, start.left(mark) + encodedBackupLogLine(line, start), mark);
}

// The year-month is inserted as given; the trailing "/" marks the result as a folder for joinPath
// and the copy functions.
QString monthlyBackupFolder(const QString& bkupFolder, const QString& yearMonth) {
    return joinPath(bkupFolder, QStringLiteral("BkupMonthly") + yearMonth + u'/');
}

QString automaticBackupFolder(const QString& bkupFolder, int generation) {
    return joinPath(bkupFolder,
                    QStringLiteral("BkupAuto%1/").arg(generation, 2, 10, QLatin1Char('0')));
}

// The rotation wraps: 30 gives 1, 5 gives 6, and a stored 0 or a negative value starts again at 1.
int nextGeneration(int last) {
    const int next = last + 1;
    return next > kBackupGenerations || next < 1 ? 1 : next;
}

namespace {

// Names pass through Qt's local 8-bit file name encoding, and nameOf reverses it, so a name read
// from a listing can be joined back into a Qt path.
std::filesystem::path fsPath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

QString nameOf(const std::filesystem::path& path) {
    return QFile::decodeName(QByteArray::fromStdString(path.filename().string()));
}

QString systemMessage(const std::error_code& error) {
    return QString::fromLocal8Bit(error.message());
}

} // namespace

// A missing folder is NotFound before any iteration starts. An error while advancing ends the loop
// and discards the entries already gathered.
Result<QList<FolderEntry>> listFolder(const QString& folder) {
    if (!QFileInfo(folder).isDir())
        return fail(Cause::NotFound, folder);
    QList<FolderEntry> entries;
    std::error_code error;
    std::filesystem::directory_iterator it(fsPath(folder), error);
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        std::error_code typeError;
        // symlink_status does not follow links, so a link, even one to a folder or file, is
        // classed as Other and never copied. An entry whose type cannot be read is also Other.
        const std::filesystem::file_status status = it->symlink_status(typeError);
        FolderEntry entry;
        entry.name = nameOf(it->path());
        if (typeError)
            entry.kind = FolderEntry::Other;
        else if (std::filesystem::is_directory(status))
            entry.kind = FolderEntry::Folder;
        else if (!std::filesystem::is_regular_file(status))
            entry.kind = FolderEntry::Other;
        else if (entry.name.startsWith(u'.') || isCopyTemporaryName(entry.name))
            entry.kind = FolderEntry::Hidden;
        else
            entry.kind = FolderEntry::Plain;
        entries.append(entry);
    }
    if (error)
        return fail(Cause::ReadFailed, folder, systemMessage(error));
    return entries;
}

// Only Other entries are reported through skipped; hidden files and sub-folders are passed over
// silently. The first failed copy ends the call, and files copied before it stay in the target.
Status copyFolderFiles(const QString& sourceFolder, const QString& targetFolder,
                       QStringList* skipped, const std::function<QString(const QString&)>& rename) {
    if (!QFileInfo(sourceFolder).isDir())
        return fail(Cause::NotFound, sourceFolder);
    // Only the last level is made: a target whose parent vanished (a medium pulled out) is
    // an error, never a new folder tree on another disk.
    const bool created = !QFileInfo(targetFolder).isDir();
    if (created && !QDir().mkdir(targetFolder))
        return fail(Cause::FolderNotCreatable, targetFolder);
    const Result<QList<FolderEntry>> entries = listFolder(sourceFolder);
    if (!entries)
        return entries.failure();
    for (const FolderEntry& entry : *entries) {
        if (entry.kind == FolderEntry::Other && skipped)
            skipped->append(entry.name);
        if (entry.kind != FolderEntry::Plain)
            continue;
        // rename receives the source name; an empty answer leaves that file out without reporting
        // it.
        const QString targetName = rename ? rename(entry.name) : entry.name;
        if (targetName.isEmpty())
            continue;
        // FolderSync::Later defers the folder sync of each copy, so the single syncFolderEntries
        // after the loop covers all of them.
        if (Status copied = copyFileReplacing(joinPath(sourceFolder, entry.name),
                                              joinPath(targetFolder, targetName), FileKind::Data,
                                              FolderSync::Later);
            !copied)
            return copied;
    }
    // cleanPath drops a trailing "/" first, so "X/BkupAuto05/" gives the parent "X" rather than
    // the folder itself.
    if (Status synced = syncFolderEntries(targetFolder); !synced)
        return synced;
    // A new folder's own entry lives in its parent.
    return created ? syncFolderEntries(QFileInfo(QDir::cleanPath(targetFolder)).absolutePath())
                   : Status{};
}

namespace {

// Errors are ignored, so a folder that does not exist or is only partly removed does not stop the
// caller.
void removeTree(const QString& folder) {
    std::error_code ignored;
    std::filesystem::remove_all(fsPath(folder), ignored);
}

// A hidden folder beside folder: ".<name>.<what>".
QString besideFolder(const QString& folder, const QString& what) {
    // For "/bk/BkupAuto05/" and "partial" the result is "/bk/.BkupAuto05.partial", in the same
    // parent as the target, so the later renames stay on one file system.
    const QFileInfo info(folder.endsWith(u'/') ? folder.chopped(1) : folder);
    return joinPath(info.absolutePath(), u'.' + info.fileName() + u'.' + what);
}

} // namespace

// The order is: clear leftovers, copy into partial, move the old folder to previous, move partial
// into place, sync the parent, then delete previous. If a rename fails, the old folder is moved
// back when the target is missing, and partial is removed.
Status replaceFolderWithCopy(const QString& sourceFolder, const QString& folder,
                             QStringList* skipped) {
    const QString target = folder.endsWith(u'/') ? folder.chopped(1) : folder;
    const QString partial = besideFolder(target, QStringLiteral("partial"));
    const QString previous = besideFolder(target, QStringLiteral("previous"));
    removeTree(partial);
    removeTree(previous);
    // copyFolderFiles creates only the last level, so the partial folder is made only when the
    // target's parent exists.
    if (Status copied = copyFolderFiles(sourceFolder, partial, skipped); !copied) {
        removeTree(partial);
        return copied;
    }
    std::error_code error;
    const bool hadOld = QFileInfo(target).isDir();
    if (hadOld)
        std::filesystem::rename(fsPath(target), fsPath(previous), error);
    // When moving the old folder aside failed, the error is already set and partial is not moved
    // over the old folder.
    if (!error)
        std::filesystem::rename(fsPath(partial), fsPath(target), error);
    if (error) {
        std::error_code ignored;
        if (hadOld && !QFileInfo(target).exists())
            std::filesystem::rename(fsPath(previous), fsPath(target), ignored);
        removeTree(partial);
        return fail(Cause::CopyFailed, target, systemMessage(error));
    }
    // previous is deleted only after the parent's entries are synced, so a crash before the sync
    // still leaves the old generation on disk.
    const Status synced = syncFolderEntries(QFileInfo(target).absolutePath());
    removeTree(previous);
    return synced;
}

Status removeFolderFiles(const QString& folder) {
    return removeFolderFilesNotIn(folder, {});
}

// The first file that cannot be removed ends the call; files removed before it stay removed and
// the folder is not synced.
Status removeFolderFilesNotIn(const QString& folder, const QSet<QString>& kept) {
    const Result<QList<FolderEntry>> entries = listFolder(folder);
    if (!entries)
        return entries.failure();
    for (const FolderEntry& entry : *entries) {
        if (entry.kind != FolderEntry::Plain || kept.contains(entry.name))
            continue;
        QFile file(joinPath(folder, entry.name));
        if (!file.remove())
            return fail(Cause::RemoveFailed, file.fileName(), file.errorString());
    }
    return syncFolderEntries(folder);
}

// A folder that cannot be listed gives the same empty set as a folder without plain files.
QSet<QString> copiedFileNames(const QString& folder) {
    QSet<QString> names;
    if (const Result<QList<FolderEntry>> entries = listFolder(folder); entries)
        for (const FolderEntry& entry : *entries)
            if (entry.kind == FolderEntry::Plain)
                names.insert(entry.name);
    return names;
}

// At most ten names are listed, each elided to 80 characters. With 13 skipped entries, the message
// has the heading line, the folder, ten names and a last line counting 3 more, joined by CR LF.
QString skippedEntriesMessage(const QString& folder, const QStringList& skipped) {
    constexpr qsizetype named = 10;
    QStringList lines{QStringLiteral("次のファイルはリンクなど通常のファイルではないため、"
                                     "コピーしていません。"),
                      folderForDisplay(folder)};
    for (const QString& name : skipped.first(std::min(named, skipped.size())))
        lines.append(QStringLiteral("・") + elidedForMessage(name, 80));
    if (skipped.size() > named)
        lines.append(QStringLiteral("ほか%1件").arg(skipped.size() - named));
    return lines.join(QStringLiteral("\r\n"));
}

Result<ManualBackup> manualBackup(const QString& dataFolder, const QString& sizeIniPath,
                                  const QString& chosenFolder) {
    // The target is computed before the existence check so that the failure names the SekoBKUP
    // path the user would have got.
    const QString target = joinPath(chosenFolder, QStringLiteral("SekoBKUP/"));
    if (!QFileInfo(chosenFolder).isDir())
        return fail(Cause::FolderNotCreatable, target,
                    QStringLiteral("指定したフォルダがありません。"));
    ManualBackup done;
    done.target = target;
    // A failure of the data copy ends the backup; a failure of the Size.ini copy afterwards is
    // only recorded in settingsFailure, and the result still counts as done.
    if (Status copied = copyFolderFiles(dataFolder, target, &done.skipped); !copied)
        return copied.failure();
    // The settings travel with the data, through a temporary name so the previous copy
    // stays until the new one is whole. A program without Size.ini has none to copy.
    if (QFileInfo::exists(sizeIniPath))
        if (Status copied = copyFileReplacing(sizeIniPath, target + QStringLiteral("Size.ini"));
            !copied)
            done.settingsFailure = copied.failure();
    return done;
}

} // namespace kivora
