#pragma once

#include "store/base/Result.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace kivora {

// The installed program folder recorded in Setup.ini (SETUP/PATH), ending with "/"; empty
// when the file, the key or the folder is missing.
QString installedFolderFromRecord(const QString& setupIniPath);

// Entries of a Koushin.Lst: its lines split at CR LF, CR or LF (no entry for an empty last
// line), each taken as written. Read in code page 932 or UTF-8 like the table files.
Result<QStringList> readVersionUpList(const QString& listPath);

// The relative path an entry names: "\" read as a folder separator. Refused
// (Cause::OutsideFolder) when it is absolute, names a drive, contains a ".." component or
// names no file.
Result<QString> relativeEntryPath(const QString& entry);

// Target of an entry under the installed folder, refused when it would land outside it,
// also through a linked folder on the way.
Result<QString> containedTarget(const QString& installedFolder, const QString& entry);

// Whether an entry names a program (no file name extension): such files get the executable bit.
bool entryIsProgram(const QString& relativePath);

// Copies one entry of the list from the medium into the installed folder.
Status copyVersionUpEntry(const QString& mediumFolder, const QString& installedFolder,
                          const QString& entry);

} // namespace kivora
