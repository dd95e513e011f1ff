/*
 * Replaces one staff name with another across the customers' history files and the schedule, in
 * two phases. planStaffChange reads the customer table, lists the data folder once, reads each
 * customer's history file and then the schedule, and collects only the files with a match into a
 * StaffChangePlan; an unreadable or damaged file stops it with stoppedBeforeWriting set.
 * writeStaffChange then saves the planned files through the store, history files first and
 * Kivo.dat last, recording each file written and the ones left unwritten. One ProgressThrottle
 * serves both phases, and staffChangeFailureMessage turns a failed result into the text shown to
 * the user.
 */
#include "store/care/StaffChange.h"

#include "store/files/Encoding.h"
#include "store/files/FieldViews.h"
#include "store/files/StorableText.h"
#include "store/files/TableFile.h"
#include "store/files/Zsubrtn.h"
#include "store/records/DataStore.h"
#include "store/records/Records.h"

#include <QDir>
#include <QElapsedTimer>
#include <QHash>

namespace kivora {

namespace {

// Repaints of the progress labels cost far more than checking an entry; they are
// limited to a few a second.
class ProgressThrottle {
public:
    // The timer starts here, but the first due() is true regardless, so the first label appears at
    // once.
    explicit ProgressThrottle(const StaffChangeProgress& progress) : progress_(progress) {
        timer_.start();
    }
    // False when no show callback was given, so callers skip building the progress texts.
    // Otherwise it is true on the first call, and after that once 200 ms have passed since the
    // last shown update.
    bool due() const { return progress_.show && (first_ || timer_.elapsed() >= kIntervalMs); }
    // Also called directly, without due(), for the phase headings, so these are never skipped.
    // Each call restarts the interval.
    void show(const QString& line1, const QString& line2) {
        if (!progress_.show)
            return;
        progress_.show(line1, line2);
        first_ = false;
        timer_.restart();
    }

private:
    static constexpr qint64 kIntervalMs = 200;
    const StaffChangeProgress& progress_;
    QElapsedTimer timer_;
    bool first_ = true;
};

// File names of the data folder by their lower-case form, for finding history files
// without regard to letter case in one listing rather than one per customer.
QHash<QString, QString> filesIgnoringCase(const QString& folder) {
    // Hidden files are listed too. Two names that differ only in case map to one key, and insert
    // keeps the later listed one.
    QHash<QString, QString> files;
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    files.reserve(names.size());
    for (const QString& name : names)
        files.insert(name.toLower(), name);
    return files;
}

QString customerProgress(const QString& name) {
    return QStringLiteral("顧客台帳(対応記録) ") + name + QStringLiteral(" さん");
}

QString entryProgress(const QString& date) {
    return date + QStringLiteral(" の対応記録を確認中です。");
}

// A history file whose staff changed, as it will be written.
struct ChangedHistory {
    QString path;
    QString name; // as listed in the data folder, for the messages
    QString userCd;
    QVector<UserLogRow> entries;
    int changed = 0;
};

// A file that cannot be read, or whose bytes do not all fit a character: replacing the
// name in it could miss an entry or rewrite the damaged bytes, so the run stops.
std::optional<Failure> unusableFile(const std::optional<Failure>& failure,
                                    const std::optional<Failure>& damage) {
    // A read failure takes precedence over damage. Nothing is returned when both are empty.
    return failure ? failure : damage;
}

// The history file's entries with their staff replaced; `changed` 0 when nothing matched.
Result<ChangedHistory> changeHistoryFile(const DataStore& store, const QString& path,
                                         const QString& from, const QString& to,
                                         ProgressThrottle& throttle,
                                         const QString& customerLine) {
    // A read failure or damaged bytes returns a failure, so the caller stops before any file is
    // written.
    Result<TableRead<UserLogRow>> history = store.historyFile(path);
    if (!history)
        return history.failure();
    if (history->damage)
        return *history->damage;
    ChangedHistory change;
    change.path = path;
    change.entries = std::move(history.value().records);
    // Only exact equality of the whole staff field counts as a match. Each matching entry is
    // changed in place and counted.
    for (UserLogRow& entry : change.entries) {
        // While entries are checked, the progress shows the customer and the date of the current
        // entry.
        if (throttle.due())
            throttle.show(customerLine, entryProgress(entry.LogDate));
        if (entry.Man == from) {
            entry.Man = to;
            ++change.changed;
        }
    }
    return change;
}

// Everything the run will write, found before anything is written.
struct StaffChangePlan {
    QList<ChangedHistory> historyFiles;
    QStringList schedule; // the new lines of Kivo.dat
    int scheduleChanged = 0; // 0: Kivo.dat stays as it is
};

// Reads and checks the customer table, every history file and the schedule; stops at the
// first that cannot be used, naming it.
bool planStaffChange(DataStore& store, const QString& dataFolder, const QString& from,
                     const QString& to, ProgressThrottle& throttle, StaffChangePlan& plan,
                     StaffChangeResult& result) {
    // Records the file that stopped the run and marks that nothing was written. Returning false
    // lets each check end the planning with return stop(...).
    const auto stop = [&result](const Failure& failure, const QString& name) {
        result.failure = failure;
        result.failedFile = name;
        result.stoppedBeforeWriting = true;
        return false;
    };
    const QVector<CustomerRecord>& customers = store.customerRecords();
    // The customer table is checked before any history file, because its records give the
    // customers whose files are looked for.
    if (std::optional<Failure> unusable =
            unusableFile(store.customersUnreadable(), store.customersDamage()))
        return stop(*unusable, QStringLiteral("User.Tbl"));
    // The folder is listed once, and each customer's file name is looked up by its lower case
    // instead of probing the disk per customer.
    const QHash<QString, QString> files = filesIgnoringCase(dataFolder);
    for (const CustomerRecord& customer : customers) {
        const QString code = customer.code().toString();
        const QString customerLine = customerProgress(customer.field(1).toString());
        if (throttle.due())
            throttle.show(customerLine, QString());
        // A customer without a history file is skipped, not treated as an error.
        const auto found = files.constFind(userLogFileName(code).toLower());
        if (found == files.constEnd())
            continue;
        Result<ChangedHistory> change = changeHistoryFile(
            store, withTrailingSlash(dataFolder) + found.value(), from, to, throttle, customerLine);
        if (!change)
            return stop(change.failure(), found.value());
        // Files without a matching entry are left out of the plan and never written.
        if (change->changed == 0)
            continue;
        change.value().name = found.value();
        change.value().userCd = code;
        plan.historyFiles.append(std::move(change).value());
    }

    throttle.show(QStringLiteral("予定一覧を確認中です。"), QString());
    const DataStore::ScheduleRead schedule = store.loadSchedule();
    // This is recorded before the check, so the result tells whether Kivo.dat exists even when
    // planning stops on it.
    result.scheduleFileExists = schedule.exists;
    if (std::optional<Failure> unusable = unusableFile(schedule.failure, schedule.damage))
        return stop(*unusable, QStringLiteral("Kivo.dat"));
    // Every line is rebuilt and matching ones are counted. The schedule is written only when
    // scheduleChanged is above zero.
    plan.schedule = store.scheduleLines();
    for (QString& line : plan.schedule)
        if (replaceScheduleStaff(line, from, to))
            ++plan.scheduleChanged;
    return true;
}

// Writes the planned files through the store in order; stops at the first write that fails.
void writeStaffChange(DataStore& store, StaffChangePlan& plan, StaffChangeResult& result) {
    const QString scheduleName = QStringLiteral("Kivo.dat");
    QStringList names;
    for (const ChangedHistory& file : std::as_const(plan.historyFiles))
        names.append(file.name);
    if (plan.scheduleChanged > 0)
        names.append(scheduleName);
    for (qsizetype i = 0; i < names.size(); ++i) {
        // The schedule is appended after all history files, so the index equal to their count is
        // the schedule. With two history files and a changed schedule, names holds three entries
        // and i == 2 writes Kivo.dat.
        const bool isSchedule = i == plan.historyFiles.size();
        const Status saved =
            isSchedule ? store.saveSchedule(std::move(plan.schedule))
                       : store.saveHistoryFile(plan.historyFiles[i].path,
                                               plan.historyFiles[i].userCd,
                                               plan.historyFiles[i].entries, false);
        // On the first failure the later names go to filesNotWritten, and nothing after it is
        // attempted. For example, failing at index 0 of three leaves the other two listed.
        if (!saved) {
            result.failure = saved.failure();
            result.failedFile = names[i];
            result.filesNotWritten = names.mid(i + 1);
            return;
        }
        // Counts grow only after a successful save, so they describe what was really written.
        result.changedFiles.append(names[i]);
        if (isSchedule) {
            result.scheduleLines = plan.scheduleChanged;
            result.scheduleWritten = true;
        } else {
            result.historyEntries += plan.historyFiles[i].changed;
        }
    }
}

// Indexes staffIndex directly, so fields must hold more than staffIndex entries; both callers pass
// splitFields a count of staffIndex + 1. The line is rejoined with commas whether or not it
// matched.
QString rebuiltWithStaff(const QStringList& fields, int staffIndex, const QString& to,
                         bool& matched, const QString& from) {
    QStringList out = fields;
    matched = out[staffIndex] == from;
    if (matched)
        out[staffIndex] = to;
    return out.join(u',');
}

} // namespace

QString cleanStaffName(const QString& typed) {
    return cleanFieldText(typed);
}

// The checks run in this order, so an empty current name is reported even when the new one is
// empty too. Equal names are refused before the new name's characters are checked.
std::optional<Refusal> checkStaffNames(const QString& currentName, const QString& newName) {
    if (currentName.isEmpty())
        return Refusal{RefusalReason::StaffNoCurrentName};
    if (newName.isEmpty())
        return Refusal{RefusalReason::StaffNoNewName};
    if (currentName == newName)
        return Refusal{RefusalReason::StaffSameNames};
    return unstorableRefusal({newName});
}

bool replaceHistoryStaff(QString& line, const QString& from, const QString& to) {
    bool matched = false;
    line = rebuiltWithStaff(splitFields(line, 19), 18, to, matched, from);
    return matched;
}

bool replaceScheduleStaff(QString& line, const QString& from, const QString& to) {
    bool matched = false;
    line = rebuiltWithStaff(splitFields(line, 5), 4, to, matched, from);
    return matched;
}

StaffChangeResult changeStaffEverywhere(DataStore& store, const QString& dataFolder,
                                        const QString& from, const QString& to,
                                        const StaffChangeProgress& progress) {
    StaffChangeResult result;
    ProgressThrottle throttle(progress);
    StaffChangePlan plan;
    // Writing starts only when planning finished without a stop. Otherwise the result is returned
    // with nothing written.
    if (!planStaffChange(store, dataFolder, from, to, throttle, plan, result))
        return result;
    throttle.show(QStringLiteral("変更を保存しています。"), QString());
    writeStaffChange(store, plan, result);
    return result;
}

namespace {

QString listedFiles(const QString& heading, const QStringList& files) {
    // At most ten names are listed: with 13 files the text shows the first ten and ends with ほか3件.
    constexpr int kListed = 10;
    QString text = heading + QStringLiteral("(%1件):").arg(files.size());
    for (qsizetype i = 0; i < files.size() && i < kListed; ++i)
        text += QStringLiteral("\r\n  ") + files[i];
    if (files.size() > kListed)
        text += QStringLiteral("\r\n  ほか%1件").arg(files.size() - kListed);
    return text;
}

QString stoppedBeforeWritingMessage(const StaffChangeResult& result) {
    QString message =
        QStringLiteral("担当者の一括変更を中止しました。どのファイルも変更していません。\r\n");
    // Dereferences failure, so this is called only for results that are not ok. Undecodable text
    // gets its own wording naming the file path; other causes use the general failure message.
    if (result.failure->cause == Cause::UndecodableText)
        message += QStringLiteral("次のファイルに読み取れない文字が含まれているため、"
                                  "担当者を正しく確認できません。\r\n") +
                   result.failure->path;
    else
        message += failureMessage(*result.failure);
    return message + QStringLiteral("\r\nこのファイルを確認してから、もう一度実行して下さい。");
}

} // namespace

QString staffChangeFailureMessage(const StaffChangeResult& result) {
    // An ok result gives an empty message.
    if (result.ok())
        return {};
    if (result.stoppedBeforeWriting)
        return stoppedBeforeWritingMessage(result);
    QString message = QStringLiteral("担当者の一括変更を途中で中止しました。\r\n") +
                      failureMessage(*result.failure) + QStringLiteral("\r\n");
    message += result.changedFiles.isEmpty()
                   ? QStringLiteral("変更したファイルはありません。")
                   : listedFiles(QStringLiteral("変更したファイル"), result.changedFiles);
    message += QStringLiteral("\r\n変更できなかったファイル: ") + result.failedFile;
    if (!result.filesNotWritten.isEmpty())
        message +=
            QStringLiteral("\r\n") +
            listedFiles(QStringLiteral("まだ変更していないファイル"), result.filesNotWritten);
    // Every file was read and checked; an entry already changed no longer matches.
    message += QStringLiteral("\r\nもう一度実行すると残りの変更を行います。");
    return message;
}

} // namespace kivora
