#pragma once

#include "store/app/AppContext.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

namespace kivora {

class Clock;
class DataStore;
class Dialogs;

// What the purge of past visits does to the lines of Kivo.dat.
struct PurgedSchedule {
    QStringList lines;  // the kept lines, sorted by their whole text without letter case
    int kept = 0;       // visits dated today or later, written with an empty sixth field
    int dropped = 0;    // visits dated before today
    int unreadable = 0; // lines without a readable date, kept exactly as they were
};

// Drops the visits dated before today. A kept visit becomes its five fields followed by
// ","; a line whose date cannot be read is kept untouched.
PurgedSchedule purgePastVisits(const QStringList& scheduleLines, const QDate& today);

// Rewrites the store's schedule without its past visits (through the store's save: the
// safety copy into the system backup folder, the kept lines' bytes, the announcement). A
// schedule where every visit is past becomes an empty file; a missing schedule file stays
// missing.
Status purgeScheduleFile(DataStore& store, const QDate& today);

// Appends this run's error lines to Error.log of the data folder. The whole log is
// written back in one encoding: the existing one, unless a new line needs Unicode.
Status appendErrorLog(const QString& dataFolder, const QString& errorLogText);

struct HousekeepingOptions {
    bool purgeChecked = false; // the main window's check box 終了時に自動的に…
    // Shows the busy text while the window stays responsive (may be empty).
    std::function<void(const QString&)> busy;
};

struct HousekeepingResult {
    bool monthlyRan = false, monthlyOk = false;
    bool automaticRan = false, automaticOk = false;
    int generation = 0; // the automatic folder written, 0 when none
    bool purgeRan = false;
    bool errorLogWritten = false;
};

// Whether the monthly backup of this close is due, after BKUP/YM: a valid month before
// today's (or the default of a settings file that never saw one) makes it due. A stored
// month later than today's (a close under a wrong clock) or a value that is no month at
// all must not stop the monthly backup for years: it is due, and the note says why for
// the error log.
struct MonthlyCheck {
    bool due = false;
    QString note;
};
MonthlyCheck checkMonthlyBackup(const QString& bkupYm, const QDate& today);

// Whether this close may purge: not after a restore (the overview still shows the old
// schedule) and not after a refused password (nobody entitled asked for it).
bool purgeAllowedOnClose(const MainState& state);

// The close-time sequence: backup log, monthly backup, automatic generation backup,
// YOTEI/AUTO, purge, error log. Errors are reported through dialogs and recorded in
// ErrorLogText; a failed backup skips only the purge, so nothing is rewritten without a
// fresh copy, and the error log is always written last.
HousekeepingResult runCloseHousekeeping(MainState& state, DataStore& store, Dialogs& dialogs,
                                        Clock& clock, const HousekeepingOptions& options);

} // namespace kivora
