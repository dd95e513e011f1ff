#pragma once

#include "store/base/Result.h"

#include <QDateTime>
#include <QString>

namespace kivora {

// Backup folder layout and the backup log BKUP.Log (newest line first). Every backup is a
// plain copy of the files directly inside the data folder.

// 'yyyy"年"mm"月"dd"日" hh"時"nn"分"ss"秒"', the time stamp of every log line.
QString backupTimestamp(const QDateTime& moment);

// Log lines, each ended by CR LF. Folders are written without their trailing separator.
QString backupLogCreationLine(const QDateTime& moment);
QString monthlyBackupLine(const QDateTime& moment, const QString& folder);
QString automaticBackupLine(int generation, const QDateTime& moment, const QString& folder);
QString restoreLine(const QDateTime& moment, const QString& sourceAsChosen);

// The backup log of bkupFolder, found without regard to letter case; BKUP.Log when none.
QString backupLogPath(const QString& bkupFolder);
// Creates the log with its creation line when there is none.
Status ensureBackupLog(const QString& bkupFolder, const QDateTime& moment);
// Puts line in front of the log's text and writes the log back whole. A missing log is
// created first, so its creation line stays below the new line.
Status prependBackupLogLine(const QString& bkupFolder, const QString& line,
                            const QDateTime& moment);

// BkupMonthly<yyyymm>/ and BkupAuto<nn>/ under the backup folder, ending with "/".
QString monthlyBackupFolder(const QString& bkupFolder, const QString& yearMonth);
QString automaticBackupFolder(const QString& bkupFolder, int generation);
// Generation after `last` in the rotation 1 ... 30.
int nextGeneration(int last);
constexpr int kBackupGenerations = 30;

// Creates target when missing and copies every plain file of sourceFolder into it,
// replacing files of the same names.
Status copyFolderFiles(const QString& sourceFolder, const QString& targetFolder);

// Removes every plain file directly inside folder (sub-folders stay).
Status removeFolderFiles(const QString& folder);

// Removes the plain files directly inside folder that copyFolderFiles(sourceFolder, folder)
// would not replace, so that after the copy the folder holds exactly the source's files.
// The files the copy replaces stay until it renames the new ones over them, which spares
// deleting and creating tens of thousands of files. A source that cannot be listed keeps
// nothing.
Status removeFolderFilesNotIn(const QString& folder, const QString& sourceFolder);

// The manual backup: every file of the data folder and a copy of Size.ini into
// chosenFolder + "SekoBKUP/". Returns the target folder. The failure's cause tells a
// folder that could not be created (FolderNotCreatable) from a failed copy.
Result<QString> manualBackup(const QString& dataFolder, const QString& sizeIniPath,
                             const QString& chosenFolder);

// The path of a folder as the user sees it: native separators, no trailing separator
// (the root stays "/").
QString folderForDisplay(const QString& folder);

} // namespace kivora
