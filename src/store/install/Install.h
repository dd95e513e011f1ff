#pragma once

#include "store/base/Result.h"
#include "store/files/FileCopy.h"

#include <QFileDevice>
#include <QList>
#include <QString>
#include <QStringList>

namespace kivora {

// The folder setup installs into: the chosen folder with "/Kivorasys" appended unless its
// text is longer than ten characters and already ends with exactly "/Kivorasys".
// Trailing separators are dropped first, so "/opt/" gives "/opt/Kivorasys".
QString withKivorasysFolder(const QString& folder);

// A file system on an optical disc (iso9660 or udf, mounted read-only) cannot take an
// installation.
bool isOpticalFileSystem(const QString& fileSystemType, bool readOnly);

// Kivora, setup, Lnkgen, Koushin and Mirumo, named without regard to letter case.
bool isProgramFileName(const QString& fileName);

// The mode a file copied from the medium gets: the one it has there, readable and
// writable by its owner; a program file is always executable (rwxr-xr-x at least), even
// from a medium that carries no modes.
QFileDevice::Permissions installedMode(const QString& sourcePath, bool program);

// One file copied by setup or Koushin: from the medium into the installed folder.
struct CopyStep {
    QString sourceName;   // file name on the medium, matched without regard to letter case
    QString targetName;   // name in the target folder
    QString progressText; // shown before the copy
    FileKind kind = FileKind::Data;
    bool optional = false; // missing on the medium: skipped without a report
};

// The program files and the manual, in the order setup copies them.
QList<CopyStep> setupProgramSteps();
// Zip1.Tbl ... Zip8.Tbl, copied into the data folder.
QList<CopyStep> postalTableSteps();
inline QString postalTablesProgressText() {
    return QStringLiteral("郵便番号データベースをインストールしています。");
}

// Copies one step from sourceFolder into targetFolder. A missing optional source is
// not a failure (skipped set true).
Status copyStep(const CopyStep& step, const QString& sourceFolder, const QString& targetFolder,
                bool* skipped = nullptr);

// The closing message of a run whose copies are listed in failures: heading, then a line
// per file that could not be copied, the first twenty of them and the count of the others.
QString unfinishedCopiesMessage(const QString& heading, const QList<Failure>& failures);

} // namespace kivora
