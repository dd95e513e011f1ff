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

// root + relative with each part that exists spelt as it is there, found without regard
// to letter case (the exact spelling first); the parts from the first missing one on keep
// the spelling given.
QString pathIgnoringCase(const QString& root, const QString& relative);

// Target of an entry under the installed folder, its parts matched without regard to
// letter case; refused when it would land outside the folder, also through a linked folder
// on the way.
Result<QString> containedTarget(const QString& installedFolder, const QString& entry);

// Copies one entry of the list from the medium into the installed folder, the names matched
// without regard to letter case. The file keeps its mode from the medium; a program file is
// always executable. The user's data and settings (Size.ini, the data and backup folders
// except the postal-code tables) are refused (Cause::UserFileRefused): a version-up brings
// programs, the manual and the postal-code tables, never the user's own files.
Status copyVersionUpEntry(const QString& mediumFolder, const QString& installedFolder,
                          const QString& entry);

} // namespace kivora
