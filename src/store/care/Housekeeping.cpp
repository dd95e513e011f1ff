/*
 * Runs the steps of a program close on the shared MainState: the backup log, the monthly backup,
 * the next automatic generation, the YOTEI/AUTO setting, the purge of past visits from the
 * schedule and the error log. Each step adds its problems to state.ErrorLogText or reports them
 * through ReportError, and the settings writes of all steps share one SettingsWrites, so one box
 * tells of them all. The purge runs only when every backup that ran succeeded, and appendErrorLog
 * is called last so it records the lines of every earlier step.
 */
#include "store/care/Housekeeping.h"

#include "store/base/Clock.h"
#include "store/base/Dialogs.h"
#include "store/care/Backup.h"
#include "store/files/Encoding.h"
#include "store/files/FieldViews.h"
#include "store/files/IniFile.h"
#include "store/files/TableFile.h"
#include "store/files/Zsubrtn.h"
#include "store/records/DataStore.h"
#include "store/records/GridSort.h"
#include "store/rules/Schedule.h"

#include <QDir>
#include <QFileInfo>

namespace kivora {

namespace {

// Each of the five fields is followed by a comma, so "a,b,c,d,e" becomes "a,b,c,d,e,"; the reserve
// counts the five commas.
QString keptVisitLine(const std::array<QStringView, 5>& f) {
    QString line;
    line.reserve(f[0].size() + f[1].size() + f[2].size() + f[3].size() + f[4].size() + 5);
    for (const QStringView& field : f) {
        line += field;
        line += u',';
    }
    return line;
}

// busy may be empty, for example when no window shows the text, and is then skipped.
void showBusy(const HousekeepingOptions& options, const QString& text) {
    if (options.busy)
        options.busy(text);
}

// The context line of a failed step, then what went wrong.
void reportStep(MainState& state, Dialogs& dialogs, const Clock& clock, const QString& step,
                const Failure& failure) {
    ReportError(dialogs, clock, state.ErrorLogText,
                step + QStringLiteral("\r\n") + failureMessage(failure));
}

void reportIfFailed(MainState& state, Dialogs& dialogs, const Clock& clock, const Status& status) {
    if (!status)
        ReportError(dialogs, clock, state.ErrorLogText, failureMessage(status.failure()));
}

// Links and other entries of the data folder that a backup did not copy go to the error
// log: the close shows no box for them.
void noteSkipped(MainState& state, const Clock& clock, const QString& folder,
                 const QStringList& skipped) {
    if (!skipped.isEmpty())
        state.ErrorLogText += errorLogLine(clock, skippedEntriesMessage(folder, skipped));
}

// The settings of a close are written together; a failure is reported once per close.
struct SettingsWrites {
    // Only the first message that is not empty is kept, so later failed writes in the same close
    // do not replace it.
    QString firstError;
    void take(const Status& written) {
        if (firstError.isEmpty())
            firstError = messageOf(written);
    }
};

// The monthly folder is written in place with copyFolderFiles. If the copy fails, BkupYm stays
// unchanged, so the next close tries the month again. A failed log line is reported, but the
// backup still counts as done.
bool runMonthlyBackup(MainState& state, Dialogs& dialogs, const Clock& clock,
                      const HousekeepingOptions& options, SettingsWrites& writes) {
    const QDateTime now = clock.now();
    const QString yearMonth = now.toString(QStringLiteral("yyyyMM"));
    showBusy(options, QStringLiteral("月初めのバックアップをしています。"));
    const QString folder = monthlyBackupFolder(state.BkupFolder, yearMonth);
    QStringList skipped;
    if (Status copied = copyFolderFiles(state.DataFolder, folder, &skipped); !copied) {
        reportStep(state, dialogs, clock,
                   QStringLiteral("月初めバックアップ中にエラーが発生しました"), copied.failure());
        return false;
    }
    noteSkipped(state, clock, state.DataFolder, skipped);
    // BkupYm is set in memory first, so writeBkupYm stores the new month.
    state.settings.BkupYm = yearMonth;
    reportIfFailed(state, dialogs, clock,
                   prependBackupLogLine(state.BkupFolder, monthlyBackupLine(now, folder), now));
    IniFile ini(state.SizeIniPath);
    writes.take(writeBkupYm(ini, state.settings));
    return true;
}

// The generation number advances only after a whole copy has replaced the folder, so a failed
// attempt leaves BkupNo as it was and the next close writes the same generation again.
bool runAutomaticBackup(MainState& state, Dialogs& dialogs, Clock& clock,
                        const HousekeepingOptions& options, int& generation,
                        SettingsWrites& writes) {
    showBusy(options, QStringLiteral("30世代自動のバックアップをしています。"));
    const int next = nextGeneration(state.settings.BkupNo);
    const QString folder = automaticBackupFolder(state.BkupFolder, next);
    WaitWithMessages(clock, 1200);
    // The new generation is copied beside the oldest one and replaces it only when whole:
    // a disk that fills up keeps the old generation.
    QStringList skipped;
    if (Status copied = replaceFolderWithCopy(state.DataFolder, folder, &skipped); !copied) {
        reportStep(state, dialogs, clock,
                   QStringLiteral("30世代自動バックアップ中にエラーが発生しました"),
                   copied.failure());
        return false;
    }
    noteSkipped(state, clock, state.DataFolder, skipped);
    state.settings.BkupNo = next;
    generation = next;
    // The time is read after the copy, so the log line records when the generation was finished.
    const QDateTime now = clock.now();
    reportIfFailed(
        state, dialogs, clock,
        prependBackupLogLine(state.BkupFolder, automaticBackupLine(next, now, folder), now));
    IniFile ini(state.SizeIniPath);
    writes.take(writeBkupNo(ini, state.settings));
    return true;
}

} // namespace

// The comparison is strict: a visit dated today is kept and counted in kept. A line whose date
// cannot be parsed is kept byte for byte and counted in unreadable. All kept lines, unreadable
// ones included, are then sorted together.
PurgedSchedule purgePastVisits(const QStringList& scheduleLines, const QDate& today) {
    PurgedSchedule result;
    result.lines.reserve(scheduleLines.size());
    for (const QString& line : scheduleLines) {
        // LogKey, UserCD, NextDate, NextTitle, Man
        const auto fields = fieldViews<5>(line);
        const QDate date = parseTableDate(fields[2]);
        if (!date.isValid()) {
            result.lines.append(line);
            ++result.unreadable;
        } else if (date < today) {
            ++result.dropped;
        } else {
            result.lines.append(keptVisitLine(fields));
            ++result.kept;
        }
    }
    sortLinesCaseInsensitive(result.lines);
    return result;
}

Status purgeScheduleFile(DataStore& store, const QDate& today) {
    // A missing schedule is success with nothing written; a read failure is returned before any
    // lines are touched.
    const DataStore::ScheduleRead schedule = store.loadSchedule();
    if (!schedule.exists)
        return {};
    if (schedule.failure)
        return *schedule.failure;
    // The lines come from store.scheduleLines(), the store's copy after loadSchedule, not from the
    // read result.
    PurgedSchedule purged = purgePastVisits(store.scheduleLines(), today);
    // Nothing is saved when no lines remain and none were dropped. When every visit was dropped,
    // lines is empty but dropped is not zero, so an empty schedule is saved.
    if (purged.lines.isEmpty() && purged.dropped == 0)
        return {};
    // Kept visits go back as the bytes they were read from, with the comma they gained.
    return store.saveSchedule(std::move(purged.lines));
}

// Empty text leaves the log untouched. An existing log of any letter case is reused; otherwise
// Error.log is created in the data folder.
Status appendErrorLog(const QString& dataFolder, const QString& errorLogText) {
    if (errorLogText.isEmpty())
        return {};
    QString path = findFileIgnoringCase(dataFolder, QStringLiteral("Error.log"));
    if (path.isEmpty())
        path = joinPath(dataFolder, QStringLiteral("Error.log"));
    return appendToErrorLog(path, errorLogText);
}

MonthlyCheck checkMonthlyBackup(const QString& bkupYm, const QDate& today) {
    const QString thisMonth = today.toString(QStringLiteral("yyyyMM"));
    MonthlyCheck check;
    // Only six digits whose last two form a month from 1 to 12 count as valid; the year part is
    // only checked for being digits. Two valid six-digit strings compare as text in the same order
    // as the months they name.
    bool digits = bkupYm.size() == 6 && IsAllDigits(bkupYm);
    const int month = digits ? bkupYm.right(2).toInt() : 0;
    const bool valid = digits && month >= 1 && month <= 12;
    if (valid) {
        check.due = bkupYm != thisMonth;
        // A stored month later than this month is still due, because it differs, and the note
        // records why a backup was made.
        if (bkupYm > thisMonth)
            check.note =
                QStringLiteral("前回の月初めバックアップの年月(BKUP/YM=%1)が今月より"
                               "後になっているため、今月の月初めバックアップを行いました。")
                    .arg(bkupYm);
        return check;
    }
    // The value of a settings file that never saw a monthly backup.
    check.due = true;
    // An empty value and "2001" are due without a note; any other invalid value, such as one
    // ending in "13", gets a note with the value elided to 40 characters.
    if (bkupYm != QStringLiteral("2001") && !bkupYm.isEmpty())
        check.note = QStringLiteral("前回の月初めバックアップの年月(BKUP/YM=%1)が正しくないため、"
                                    "今月の月初めバックアップを行いました。")
                         .arg(elidedForMessage(bkupYm, 40));
    return check;
}

bool purgeAllowedOnClose(const MainState& state) {
    return state.RestoredFlag != 1 && !state.PasswordRefused;
}

HousekeepingResult runCloseHousekeeping(MainState& state, DataStore& store, Dialogs& dialogs,
                                        Clock& clock, const HousekeepingOptions& options) {
    HousekeepingResult result;
    // The log is created before any backup, so its creation line ends up below the lines this
    // close adds.
    reportIfFailed(state, dialogs, clock, ensureBackupLog(state.BkupFolder, clock.now()));

    bool backupsOk = true;
    SettingsWrites writes;
    const MonthlyCheck monthly = checkMonthlyBackup(state.settings.BkupYm, clock.today());
    if (monthly.due) {
        result.monthlyRan = true;
        result.monthlyOk = runMonthlyBackup(state, dialogs, clock, options, writes);
        backupsOk = backupsOk && result.monthlyOk;
        // The note is added whether the monthly backup succeeded or failed.
        if (!monthly.note.isEmpty())
            state.ErrorLogText += errorLogLine(clock, monthly.note);
    }
    // The automatic generation runs only when DataUpdated is 1. A backup that was not due leaves
    // backupsOk true.
    if (state.DataUpdated == 1) {
        result.automaticRan = true;
        result.automaticOk =
            runAutomaticBackup(state, dialogs, clock, options, result.generation, writes);
        backupsOk = backupsOk && result.automaticOk;
    }

    // YOTEI/AUTO is written from the check box on every close, even after failed backups, and its
    // write error joins those of the backups.
    state.settings.YoteiAuto = flagText(options.purgeChecked);
    {
        IniFile ini(state.SizeIniPath);
        writes.take(writeYoteiAuto(ini, state.settings));
    }
    if (!writes.firstError.isEmpty())
        ReportError(dialogs, clock, state.ErrorLogText,
                    QStringLiteral("設定ファイル(Size.ini)に書き込めませんでした。"
                                   "バックアップの世代番号などは次回の起動で元に戻ります。\r\n") +
                        writes.firstError);

    // flagIsExactlyOn is applied to the value just set from the check box.
    if (flagIsExactlyOn(state.settings.YoteiAuto) && backupsOk && purgeAllowedOnClose(state)) {
        showBusy(options, QStringLiteral("予定一覧　過去の予定の削除を確認しています。"));
        result.purgeRan = true;
        reportIfFailed(state, dialogs, clock, purgeScheduleFile(store, clock.today()));
    }

    // On success the collected text is cleared, and errorLogWritten is true only when there was
    // text. On failure the message is shown directly and ErrorLogText keeps its lines.
    if (Status logged = appendErrorLog(state.DataFolder, state.ErrorLogText); logged) {
        result.errorLogWritten = !state.ErrorLogText.isEmpty();
        state.ErrorLogText.clear();
    } else {
        dialogs.error(failureMessage(logged.failure()));
    }
    return result;
}

} // namespace kivora
