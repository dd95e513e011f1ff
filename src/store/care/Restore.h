#pragma once

#include "store/app/AppContext.h"
#include "store/base/Refusal.h"

#include <QString>
#include <functional>
#include <optional>

namespace kivora {

class Clock;

// Checks the chosen folder in the order the user is told about them: nothing chosen, the
// data folder itself (however it is spelt) or a folder inside it, no User.Tbl directly
// inside. Nothing when it can be restored from.
std::optional<Refusal> checkRestoreSource(const QString& source, const QString& dataFolder);

// The name the program reads for a file of a backup: the data tables, history, memo and
// attachment list files spelt as the program spells them (a copy from an old medium may
// have them in capitals), any other name as it is.
QString dataFileName(const QString& name);

// "Bkupリストア直前" + yyyymmddhhnnss under the backup folder, without separator.
QString restoreSafetyFolderBase(const QString& bkupFolder, const QDateTime& moment);

// Copies the plain files of dataFolder into a new safety folder under bkupFolder: first
// into a hidden folder, renamed to restoreSafetyFolderBase (with "_2", "_3", ... when that
// exists) once complete. Returns the folder, ending with "/"; entries not copied because
// they are not plain files go to skipped.
Result<QString> makeRestoreSafetyCopy(const QString& bkupFolder, const QString& dataFolder,
                                      const QDateTime& moment, QStringList* skipped = nullptr);

// The step a restore failed in.
enum class RestoreStep { None, SafetyCopy, Clearing, CopyingBack };

struct RestoreOptions {
    QString source; // the folder as chosen, without trailing separator
    bool clearDataFolder = true;
    // Progress text for the window (may be empty).
    std::function<void(const QString&)> progress;
    // Called once the current data are safe, with the safety folder.
    std::function<void(const QString&)> safetySaved;
};

struct RestoreOutcome {
    RestoreStep failedStep = RestoreStep::None;
    std::optional<Failure> failure;
    QString safetyFolder;
    // After a failure while clearing or copying back: whether the data folder was put back
    // from the safety copy.
    bool putBack = false;
    // Entries of the data folder (skipped) and of the source (skippedInSource) that were
    // not copied because they are not plain files.
    QStringList skipped, skippedInSource;
    // The restore succeeded but its log line could not be written.
    std::optional<Failure> logFailure;
    bool ok() const { return failedStep == RestoreStep::None; }
};

// The restore after the source passed its checks and the user agreed: safety copy of the
// data folder, optional clearing, copy back (each table under the name the program reads),
// log line, RestoredFlag. A failure after the data folder was touched puts it back from
// the safety copy. From the safety copy until the copy back is done the restore is marked
// in progress in the backup folder (see finishInterruptedRestore). The clearing removes
// only plain files, which the safety copy holds.
RestoreOutcome runRestore(MainState& state, Clock& clock, const RestoreOptions& options);

// At start-up, before any table is read: when a restore was cut short (the program killed,
// the power lost), puts the data folder back from its safety copy and returns what the
// user is to be told; nothing when no restore was interrupted.
std::optional<QString> finishInterruptedRestore(const MainState& state);

// The message for a failed restore: the step, what went wrong, and whether the data are
// as they were or where the safety copy is.
QString restoreFailureMessage(const RestoreOutcome& outcome, const QString& source,
                              const QString& dataFolder);

} // namespace kivora
