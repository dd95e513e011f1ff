#pragma once

#include "store/app/AppContext.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace kivora {

// Why the two names cannot be used for a bulk change; None when they can.
enum class StaffChangeRefusal { None, NoCurrentName, NoNewName, SameNames, Unencodable };

// The new name as it will be stored: without the characters table lines forbid.
QString cleanStaffName(const QString& typed);
// Checks the current name and the cleaned new name in the order the user is told.
StaffChangeRefusal checkStaffNames(const QString& currentName, const QString& newName);
QString staffChangeRefusalMessage(StaffChangeRefusal refusal);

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
    QStringList changedFiles; // file names written, in order
    // The first write that failed; the run stops there.
    std::optional<Failure> failure;
    QString failedFile;
    int filesNotVisited = 0; // history files the run did not reach after a failure
    bool ok() const { return !failure.has_value(); }
};

// Replaces the staff name in every history file of the customers of User.Tbl and in
// Kivo.dat. Each changed file is copied into the system backup folder and replaced
// atomically; unchanged files are not written. Sets DataUpdated when it wrote a file and
// ChangedFlag when the schedule changed. Running it again after a failure finishes the
// rest, since a changed entry no longer matches.
StaffChangeResult changeStaffEverywhere(MainState& state, const QString& from, const QString& to,
                                        const StaffChangeProgress& progress = {});

// The message after a failed run: which files were changed and which were not.
QString staffChangeFailureMessage(const StaffChangeResult& result);

} // namespace kivora
