#pragma once

#include "store/base/Result.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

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
// Puts line in front of the log's bytes, which are kept as they are (never decoded), in
// the encoding the log is in: the one its byte-order mark names, else code page 932 with
// characters it lacks written as their code points ("[U+20BB7]"). A missing log is
// created first, so its creation line stays below the new line.
Status prependBackupLogLine(const QString& bkupFolder, const QString& line,
                            const QDateTime& moment);

// line encoded for a log that starts with logStart.
QByteArray encodedBackupLogLine(const QString& line, const QByteArray& logStart);

// BkupMonthly<yyyymm>/ and BkupAuto<nn>/ under the backup folder, ending with "/".
QString monthlyBackupFolder(const QString& bkupFolder, const QString& yearMonth);
QString automaticBackupFolder(const QString& bkupFolder, int generation);
// Generation after `last` in the rotation 1 ... 30.
int nextGeneration(int last);
constexpr int kBackupGenerations = 30;

// An entry directly inside a folder, as the backups see it.
struct FolderEntry {
    enum Kind {
        Plain,  // a regular file: data
        Hidden, // a regular file whose name starts with "." or a temporary file of a copy
        Folder, // a sub-folder, never entered
        Other,  // a symbolic link, a device, anything else: never copied, reported
    };
    QString name;
    Kind kind = Plain;
};
// The entries of folder; a listing that breaks off is a ReadFailed failure.
Result<QList<FolderEntry>> listFolder(const QString& folder);

// Creates targetFolder when missing (its last level only) and copies every plain file of
// sourceFolder into it, replacing files of the same names; each file and then the folder
// are synced to the medium. Links and other entries that are not plain files are not
// copied: their names go to skipped. rename, when given, names each target file (an
// empty name skips the file).
Status copyFolderFiles(const QString& sourceFolder, const QString& targetFolder,
                       QStringList* skipped = nullptr,
                       const std::function<QString(const QString&)>& rename = {});

// Makes folder (a generation folder) hold a fresh copy of the plain files of
// sourceFolder: copied into a hidden folder beside it first, which replaces folder by
// renaming only when complete. A failed copy removes the partial folder and leaves folder
// as it was; a partial folder left by a killed program is removed first.
Status replaceFolderWithCopy(const QString& sourceFolder, const QString& folder,
                             QStringList* skipped = nullptr);

// Removes every plain file directly inside folder. Hidden files, links and sub-folders,
// which no backup copies, stay.
Status removeFolderFiles(const QString& folder);

// Removes the plain files directly inside folder whose names are not in kept.
Status removeFolderFilesNotIn(const QString& folder, const QSet<QString>& kept);

// Names of the plain files of folder (empty when it cannot be listed).
QSet<QString> copiedFileNames(const QString& folder);

// The message naming entries a backup did not copy because they are not plain files.
QString skippedEntriesMessage(const QString& folder, const QStringList& skipped);

struct ManualBackup {
    QString target;                         // chosen folder + "SekoBKUP/"
    QStringList skipped;                    // entries of the data folder not copied
    std::optional<Failure> settingsFailure; // Size.ini could not be copied
};

// The manual backup: every file of the data folder and a copy of Size.ini into
// chosenFolder + "SekoBKUP/". Only SekoBKUP is created, inside a chosen folder that
// exists. The failure's cause tells a folder that could not be created
// (FolderNotCreatable) from a failed copy.
Result<ManualBackup> manualBackup(const QString& dataFolder, const QString& sizeIniPath,
                                  const QString& chosenFolder);

// The path of a folder as the user sees it: native separators, no trailing separator
// (the root stays "/").
QString folderForDisplay(const QString& folder);

} // namespace kivora
