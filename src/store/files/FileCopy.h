#pragma once

#include "store/base/Result.h"

#include <QFileDevice>
#include <QString>

namespace kivora {

enum class FileKind { Data, Program };

// Whether a copy syncs its folder at once, or the caller does once after many copies
// (syncFolderEntries) before it reports them done.
enum class FolderSync { Now, Later };

// The one copy of the system, for data and program files alike. Copies source over target
// so that target is at every moment either the old file or the complete new one: the
// bytes go to a temporary file beside target, created exclusively under a fresh hidden
// name (never through a link that happens to lie there), synced to the medium and renamed
// into place; on failure the temporary file is removed. A program file gets rwxr-xr-x
// whatever the source's mode (a medium unpacked from a zip carries no executable bit); a
// data file gets rw-r--r--.
// NotFound when source is missing; CopyFailed (target untouched) otherwise.
Status copyFileReplacing(const QString& source, const QString& target,
                         FileKind kind = FileKind::Data, FolderSync folderSync = FolderSync::Now);

// The same copy, the target getting the given mode (always readable by its owner).
Status copyFileReplacing(const QString& source, const QString& target,
                         QFileDevice::Permissions mode, FolderSync folderSync = FolderSync::Now);

// Writes head followed by the bytes of the file at path from offset keepFrom on (a
// missing file counts as empty), through the same temporary file and rename: the old
// bytes are streamed, never decoded nor held whole in memory.
Status prependToFile(const QString& path, const QByteArray& head, qint64 keepFrom);

// Syncs the entries of folder to the medium (after copies made with FolderSync::Later).
Status syncFolderEntries(const QString& folder);

// Copies the file into the system backup folder under its own name, replacing the previous
// copy only when the new one is complete (SafetyCopyFailed otherwise). A missing file needs
// no copy.
Status copyToSystemBackup(const QString& filePath, const QString& bkupSystemFolder);
// copyToSystemBackup as a yes or no; callers that must not go on without the copy check it.
bool CopyToSystemBackup(const QString& filePath, const QString& bkupSystemFolder);

// Joins a folder (with or without trailing "/") and a file name.
QString joinPath(const QString& folder, const QString& name);

// Whether name is a temporary file of a copy (one left behind by a killed program
// included): never data, never copied.
bool isCopyTemporaryName(const QString& name);

} // namespace kivora
