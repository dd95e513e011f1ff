#pragma once

#include "store/base/Refusal.h"
#include "store/base/Result.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace kivora {

class DataStore;

// The new name as it will be stored: cleaned as every typed table field is.
QString cleanStaffName(const QString& typed);
// Checks the current name and the cleaned new name in the order the user is told; nothing
// when they can be used for a bulk change. An unstorable new name is refused naming each
// character.
std::optional<Refusal> checkStaffNames(const QString& currentName, const QString& newName);

// A history line with its staff (field 19) replaced when it equals from; the line is
// rebuilt with exactly 19 fields. Returns whether it matched.
bool replaceHistoryStaff(QString& line, const QString& from, const QString& to);
// The same for a schedule line (field 5, rebuilt with exactly 5 fields).
bool replaceScheduleStaff(QString& line, const QString& from, const QString& to);

struct StaffChangeProgress {
    // Progress texts of the two labels; called at most a few times a second.
    std::function<void(const QString& line1, const QString& line2)> show;
};

struct StaffChangeResult {
    int historyEntries = 0; // history entries changed
    int scheduleLines = 0;  // schedule lines changed
    bool scheduleFileExists = false;
    bool scheduleWritten = false; // Kivo.dat was written (the store announced it)
    QStringList changedFiles;     // file names written, in order
    // Why the run stopped, and the file it stopped at.
    std::optional<Failure> failure;
    QString failedFile;
    // The run stopped while reading and checking the files: nothing was written.
    bool stoppedBeforeWriting = false;
    // Files with changes that were not written because the run stopped before them.
    QStringList filesNotWritten;
    bool ok() const { return !failure.has_value(); }
};

// Replaces the staff name in every history file (in `dataFolder`, found without regard to
// letter case) of the store's customers and in the store's schedule. Every file is read and
// checked first: one that cannot be read, or holds bytes that fit no character, stops the
// run before anything is written. Then each changed file is written through the store (the
// copy into the system backup folder, the atomic replace, untouched lines byte for byte,
// DataUpdated, the announcement); unchanged files are not written. scheduleWritten tells
// that the schedule changed. Running it again after a failed write finishes the rest, since
// a changed entry no longer matches.
StaffChangeResult changeStaffEverywhere(DataStore& store, const QString& dataFolder,
                                        const QString& from, const QString& to,
                                        const StaffChangeProgress& progress = {});

// The message after a stopped run: why, and which files were changed and which were not.
QString staffChangeFailureMessage(const StaffChangeResult& result);

} // namespace kivora
