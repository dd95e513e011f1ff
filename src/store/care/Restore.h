#pragma once

#include "store/app/AppContext.h"

#include <QString>
#include <functional>
#include <optional>

namespace kivora {

class Clock;

// Why a folder cannot be restored from; None when it can.
enum class RestoreRefusal {
    None,
    NoFolder,        // nothing chosen
    DataFolder,      // the data folder itself, however it is spelt, or a folder inside it
    NoCustomerTable, // no User.Tbl directly inside the folder
};

// Checks the chosen folder in the order the user is told about them.
RestoreRefusal checkRestoreSource(const QString& source, const QString& dataFolder);
// The message of a refusal (empty for None).
QString restoreRefusalMessage(RestoreRefusal refusal);

// "Bkupリストア直前" + yyyymmddhhnnss under the backup folder, ending with "/". An existing
// folder is never reused: "_2", "_3", ... is added until the name is free. The folder is
// created.
Result<QString> createRestoreSafetyFolder(const QString& bkupFolder, const QDateTime& moment);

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
    // The restore succeeded but its log line could not be written.
    std::optional<Failure> logFailure;
    bool ok() const { return failedStep == RestoreStep::None; }
};

// The restore after the source passed its checks and the user agreed: safety copy of the
// data folder, optional clearing, copy back, log line, RestoredFlag. A failure after the
// data folder was touched puts it back from the safety copy.
RestoreOutcome runRestore(MainState& state, Clock& clock, const RestoreOptions& options);

// The message for a failed restore: the step, what went wrong, and whether the data are
// as they were or where the safety copy is.
QString restoreFailureMessage(const RestoreOutcome& outcome, const QString& source,
                              const QString& dataFolder);

} // namespace kivora
