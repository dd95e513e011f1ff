#include "store/care/Housekeeping.h"

#include "store/base/Clock.h"
#include "store/base/Dialogs.h"
#include "store/care/Backup.h"
#include "store/files/Encoding.h"
#include "store/files/FieldViews.h"
#include "store/files/IniFile.h"
#include "store/files/TableFile.h"
#include "store/files/Zsubrtn.h"
#include "store/records/GridSort.h"
#include "store/rules/Schedule.h"

#include <QDir>
#include <QFileInfo>

namespace kivora {

namespace {

QString keptVisitLine(const std::array<QStringView, 5>& f) {
    QString line;
    line.reserve(f[0].size() + f[1].size() + f[2].size() + f[3].size() + f[4].size() + 5);
    for (const QStringView& field : f) {
        line += field;
        line += u',';
    }
    return line;
}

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

bool runMonthlyBackup(MainState& state, Dialogs& dialogs, const Clock& clock,
                      const HousekeepingOptions& options) {
    const QDateTime now = clock.now();
    const QString yearMonth = now.toString(QStringLiteral("yyyyMM"));
    showBusy(options, QStringLiteral("月初めのバックアップをしています。"));
    const QString folder = monthlyBackupFolder(state.BkupFolder, yearMonth);
    if (Status copied = copyFolderFiles(state.DataFolder, folder); !copied) {
        reportStep(state, dialogs, clock,
                   QStringLiteral("月初めバックアップ中にエラーが発生しました"), copied.failure());
        return false;
    }
    state.settings.BkupYm = yearMonth;
    reportIfFailed(state, dialogs, clock,
                   prependBackupLogLine(state.BkupFolder, monthlyBackupLine(now, folder), now));
    IniFile ini(state.SizeIniPath);
    const QString iniError = messageOf(writeBkupYm(ini, state.settings));
    if (!iniError.isEmpty())
        ReportError(dialogs, clock, state.ErrorLogText, iniError);
    return true;
}

bool runAutomaticBackup(MainState& state, Dialogs& dialogs, Clock& clock,
                        const HousekeepingOptions& options, int& generation) {
    showBusy(options, QStringLiteral("30世代自動のバックアップをしています。"));
    const int next = nextGeneration(state.settings.BkupNo);
    const QString folder = automaticBackupFolder(state.BkupFolder, next);
    // The oldest generation is emptied first so it holds exactly this run's data folder.
    if (QDir().mkpath(folder))
        DeleteAllFiles(folder);
    WaitWithMessages(clock, 1200);
    if (Status copied = copyFolderFiles(state.DataFolder, folder); !copied) {
        reportStep(state, dialogs, clock,
                   QStringLiteral("30世代自動バックアップ中にエラーが発生しました"),
                   copied.failure());
        return false;
    }
    state.settings.BkupNo = next;
    generation = next;
    const QDateTime now = clock.now();
    reportIfFailed(
        state, dialogs, clock,
        prependBackupLogLine(state.BkupFolder, automaticBackupLine(next, now, folder), now));
    IniFile ini(state.SizeIniPath);
    const QString iniError = messageOf(writeBkupNo(ini, state.settings));
    if (!iniError.isEmpty())
        ReportError(dialogs, clock, state.ErrorLogText, iniError);
    return true;
}

} // namespace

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

Status purgeScheduleFile(MainState& state, const QDate& today) {
    const QString path = state.kivoPath();
    const TableText schedule = readTableFile(path);
    if (!schedule.exists)
        return {};
    if (schedule.failure)
        return *schedule.failure;
    PurgedSchedule purged = purgePastVisits(schedule.lines, today);
    if (purged.lines.isEmpty() && purged.dropped == 0)
        return {};
    SaveOptions options;
    options.bkupSystemFolder = state.BkupSystemFolder;
    options.encoding = schedule.encoding;
    if (Status saved = saveTableLines(path, purged.lines, options); !saved)
        return saved;
    state.Memo_Yotei = std::move(purged.lines);
    return {};
}

Status appendErrorLog(const QString& dataFolder, const QString& errorLogText) {
    if (errorLogText.isEmpty())
        return {};
    QString path = findFileIgnoringCase(dataFolder, QStringLiteral("Error.log"));
    if (path.isEmpty())
        path = joinPath(dataFolder, QStringLiteral("Error.log"));
    return appendToErrorLog(path, errorLogText);
}

bool purgeAllowedOnClose(const MainState& state) {
    return state.RestoredFlag != 1 && state.PassResult != u"NG";
}

HousekeepingResult runCloseHousekeeping(MainState& state, Dialogs& dialogs, Clock& clock,
                                        const HousekeepingOptions& options) {
    HousekeepingResult result;
    reportIfFailed(state, dialogs, clock, ensureBackupLog(state.BkupFolder, clock.now()));

    bool backupsOk = true;
    if (clock.now().toString(QStringLiteral("yyyyMM")) > state.settings.BkupYm) {
        result.monthlyRan = true;
        result.monthlyOk = runMonthlyBackup(state, dialogs, clock, options);
        backupsOk = backupsOk && result.monthlyOk;
    }
    if (state.DataUpdated == 1) {
        result.automaticRan = true;
        result.automaticOk = runAutomaticBackup(state, dialogs, clock, options, result.generation);
        backupsOk = backupsOk && result.automaticOk;
    }

    state.settings.YoteiAuto = flagText(options.purgeChecked);
    {
        IniFile ini(state.SizeIniPath);
        const QString iniError = messageOf(writeYoteiAuto(ini, state.settings));
        if (!iniError.isEmpty())
            ReportError(dialogs, clock, state.ErrorLogText, iniError);
    }

    if (flagIsExactlyOn(state.settings.YoteiAuto) && backupsOk && purgeAllowedOnClose(state)) {
        showBusy(options, QStringLiteral("予定一覧　過去の予定の削除を確認しています。"));
        result.purgeRan = true;
        reportIfFailed(state, dialogs, clock, purgeScheduleFile(state, clock.today()));
    }

    if (Status logged = appendErrorLog(state.DataFolder, state.ErrorLogText); logged) {
        result.errorLogWritten = !state.ErrorLogText.isEmpty();
        state.ErrorLogText.clear();
    } else {
        dialogs.error(failureMessage(logged.failure()));
    }
    return result;
}

} // namespace kivora
