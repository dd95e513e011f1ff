/*
 * Copies and rewrites files so that a target is only ever replaced by a complete, synced file.
 * Every public write goes through replaceThroughTemporary. openTemporaryBeside creates an
 * exclusive hidden file in the target's folder, and a Filler writes the bytes into it (copyBytes
 * streams them in chunks). fillTemporary then sets the mode, syncs and closes the file, and a
 * rename puts it in place, followed by a folder sync unless the caller defers it. Any failure
 * before the rename removes the temporary file.
 */
#include "store/files/FileCopy.h"

#include "store/base/DiskSync.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <filesystem>
#include <functional>
#include <system_error>

namespace kivora {

namespace {

// Temporary names take the form ".<target name>.<16 hex digits>.kvtmp", e.g.
// ".A.DAT.0123456789abcdef.kvtmp" for A.DAT; isCopyTemporaryName recognises this shape.
const QString kTemporarySuffix = QStringLiteral(".kvtmp");
// The suffix an earlier version gave its temporary copies.
const QString kOldTemporarySuffix = QStringLiteral(".copying");

QFileDevice::Permissions permissionsOf(FileKind kind) {
    QFileDevice::Permissions mode = QFileDevice::ReadOwner | QFileDevice::ReadUser |
                                    QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                    QFileDevice::WriteOwner | QFileDevice::WriteUser;
    if (kind == FileKind::Program)
        mode |= QFileDevice::ExeOwner | QFileDevice::ExeUser | QFileDevice::ExeGroup |
                QFileDevice::ExeOther;
    return mode;
}

Failure copyFailure(const QString& target, const QString& detail) {
    return fail(Cause::CopyFailed, target, detail);
}

QString noDiskSyncDetail() {
    return QStringLiteral("書き込んだ内容を媒体に確定できません。");
}

// An empty string means the file reached the medium; otherwise the text says why not. With no
// DiskSync installed the sync counts as failed, so no copy is reported done unsynced.
QString syncFileNow(QFile& file) {
    const DiskSync* sync = diskSync();
    return sync ? sync->syncFile(file.handle()) : noDiskSyncDetail();
}

// Creates a temporary file beside target under a name nobody else uses. The exclusive
// creation refuses any existing entry, a symbolic link included, so a link planted at
// the name is never written through.
bool openTemporaryBeside(const QFileInfo& target, QFile& temporary) {
    // Only a clash with an existing entry earns another try under a new random name; after 16
    // clashes the copy gives up with the last open error.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString name =
            QStringLiteral(".%1.%2")
                .arg(target.fileName())
                .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0')) +
            kTemporarySuffix;
        temporary.setFileName(QDir(target.absolutePath()).filePath(name));
        if (temporary.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
            return true;
        const QFileInfo clash(temporary.fileName());
        // exists() follows links and answers false for a dangling one, so isSymLink is asked too:
        // a dangling link at the name is a clash, not a refusal.
        if (!clash.exists() && !clash.isSymLink())
            return false; // not a name clash: the folder refuses the file
    }
    return false;
}

Status copyBytes(QFile& from, QFile& to, const QString& target) {
    // Reading 1 MiB at a time keeps memory bounded whatever the file size.
    constexpr qint64 chunk = 1 << 20;
    while (!from.atEnd()) {
        const QByteArray bytes = from.read(chunk);
        // An empty read without an error only means the end, which atEnd then ends the loop on; a
        // short write counts as failure because the rest of the bytes would be lost.
        if (bytes.isEmpty() && from.error() != QFileDevice::NoError)
            return copyFailure(target, from.errorString());
        if (to.write(bytes) != bytes.size())
            return copyFailure(target, to.errorString());
    }
    return {};
}

using Filler = std::function<Status(QFile& temporary)>;

// Fills, syncs and closes the temporary file; the caller removes it on failure.
Status fillTemporary(QFile& temporary, const QString& target, QFileDevice::Permissions mode,
                     const Filler& fill) {
    if (Status filled = fill(temporary); !filled)
        return filled;
    // Owner read is added to any requested mode, so the owner can always read the copy back.
    if (!temporary.setPermissions(mode | QFileDevice::ReadOwner | QFileDevice::ReadUser))
        return copyFailure(target, temporary.errorString());
    // Syncing before close and rename means the renamed file never appears with bytes still held
    // only in memory; close is checked on its own for errors it reports itself.
    if (const QString synced = syncFileNow(temporary); !synced.isEmpty())
        return copyFailure(target, synced);
    temporary.close();
    if (temporary.error() != QFileDevice::NoError)
        return copyFailure(target, temporary.errorString());
    return {};
}

// Writes a new file through a temporary beside target and renames it over target.
Status replaceThroughTemporary(const QString& target, QFileDevice::Permissions mode,
                               FolderSync folderSync, const Filler& fill) {
    const QFileInfo targetInfo(target);
    QFile temporary;
    // The temporary file lies in the target's own folder, so the rename stays within one file
    // system.
    if (!openTemporaryBeside(targetInfo, temporary))
        return copyFailure(target, temporary.errorString());
    if (Status filled = fillTemporary(temporary, target, mode, fill); !filled) {
        temporary.close();
        QFile::remove(temporary.fileName());
        return filled;
    }
    // The rename replaces an existing target in one step (a link at the target's name is
    // replaced, not followed); a running program keeps its old file open undisturbed.
    std::error_code error;
    // encodeName turns both paths into the local file-name encoding that the standard library call
    // expects.
    std::filesystem::rename(QFile::encodeName(temporary.fileName()).toStdString(),
                            QFile::encodeName(target).toStdString(), error);
    // On failure the target is untouched and the finished temporary file is removed.
    if (error) {
        QFile::remove(temporary.fileName());
        return copyFailure(target, QString::fromLocal8Bit(error.message()));
    }
    // Syncing the folder makes the rename itself durable; with Later the caller must call
    // syncFolderEntries before reporting the copies done.
    if (folderSync == FolderSync::Now)
        return syncFolderEntries(targetInfo.absolutePath());
    return {};
}

} // namespace

Status copyFileReplacing(const QString& source, const QString& target, FileKind kind,
                         FolderSync folderSync) {
    return copyFileReplacing(source, target, permissionsOf(kind), folderSync);
}

Status copyFileReplacing(const QString& source, const QString& target,
                         QFileDevice::Permissions mode, FolderSync folderSync) {
    // Checked first so that a missing or non-regular source gives NotFound rather than a read
    // error.
    if (!QFileInfo(source).isFile())
        return fail(Cause::NotFound, source);
    QFile from(source);
    if (!from.open(QIODevice::ReadOnly))
        return fail(Cause::ReadFailed, source, from.errorString());
    // from stays open for the whole call because the filler runs before replaceThroughTemporary
    // returns.
    return replaceThroughTemporary(target, mode, folderSync, [&](QFile& temporary) {
        return copyBytes(from, temporary, target);
    });
}

Status prependToFile(const QString& path, const QByteArray& head, qint64 keepFrom) {
    QFile old(path);
    // A missing file leaves old closed, so only head is written.
    if (QFileInfo::exists(path) && !old.open(QIODevice::ReadOnly))
        return fail(Cause::ReadFailed, path, old.errorString());
    // The first keepFrom bytes are dropped; e.g. old "AB\r\nCD" with keepFrom 4 gives head
    // followed by "CD". keepFrom 0 keeps the whole file.
    if (old.isOpen() && keepFrom > 0 && !old.seek(keepFrom))
        return fail(Cause::ReadFailed, path, old.errorString());
    // Always data permissions and an immediate folder sync, whatever the old file's mode was.
    return replaceThroughTemporary(
        path, permissionsOf(FileKind::Data), FolderSync::Now, [&](QFile& temporary) -> Status {
            if (temporary.write(head) != head.size())
                return copyFailure(path, temporary.errorString());
            return old.isOpen() ? copyBytes(old, temporary, path) : Status{};
        });
}

Status syncFolderEntries(const QString& folder) {
    const DiskSync* sync = diskSync();
    const QString synced = sync ? sync->syncFolder(folder) : noDiskSyncDetail();
    // DiskSync reports success as an empty detail; a missing DiskSync counts as failure.
    if (!synced.isEmpty())
        return fail(Cause::CopyFailed, folder, synced);
    return {};
}

bool isCopyTemporaryName(const QString& name) {
    // The current form needs the leading dot as well as the suffix; a name ending in ".copying"
    // counts with or without a dot.
    return (name.startsWith(u'.') && name.endsWith(kTemporarySuffix)) ||
           name.endsWith(kOldTemporarySuffix);
}

// e.g. joinPath("bk", "A.DAT") and joinPath("bk/", "A.DAT") both give "bk/A.DAT"; an empty folder
// gives "A.DAT" alone.
QString joinPath(const QString& folder, const QString& name) {
    if (folder.isEmpty() || folder.endsWith(u'/'))
        return folder + name;
    return folder + u'/' + name;
}

Status copyToSystemBackup(const QString& filePath, const QString& bkupSystemFolder) {
    // A missing file succeeds without touching the backup folder.
    if (!QFileInfo::exists(filePath))
        return {};
    const Status copied =
        copyFileReplacing(filePath, joinPath(bkupSystemFolder, QFileInfo(filePath).fileName()));
    if (copied)
        return copied;
    // Only the cause changes; the target and detail of the copy failure are kept.
    Failure failure = copied.failure();
    failure.cause = Cause::SafetyCopyFailed;
    return failure;
}

bool CopyToSystemBackup(const QString& filePath, const QString& bkupSystemFolder) {
    return copyToSystemBackup(filePath, bkupSystemFolder).ok();
}

} // namespace kivora
