#include "store/care/StaffChange.h"

#include "store/files/Encoding.h"
#include "store/files/FieldViews.h"
#include "store/files/TableFile.h"
#include "store/files/Zsubrtn.h"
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
    explicit ProgressThrottle(const StaffChangeProgress& progress) : progress_(progress) {
        timer_.start();
    }
    bool due() const { return progress_.show && (first_ || timer_.elapsed() >= kIntervalMs); }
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

struct FileChange {
    QStringList lines;
    TextEncoding encoding = TextEncoding::Cp932;
    int changed = 0;
    std::optional<Failure> readFailure;
};

// The history file with its staff replaced; `changed` 0 when nothing matched.
FileChange changeHistoryFile(const QString& path, const QString& from, const QString& to,
                             ProgressThrottle& throttle, const QString& customerLine) {
    FileChange change;
    const DecodedFile file = readDecodedFile(path);
    if (file.failure) {
        change.readFailure = *file.failure;
        return change;
    }
    // Most files never mention the name; they are not split into entries at all.
    if (!file.decoded.text.contains(from))
        return change;
    change.encoding = file.decoded.encoding;
    change.lines = splitLines(file.decoded.text);
    for (QString& line : change.lines) {
        if (throttle.due())
            throttle.show(customerLine, entryProgress(fieldOf(line, 2)));
        if (replaceHistoryStaff(line, from, to))
            ++change.changed;
    }
    return change;
}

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
    return StripCsvChars(typed);
}

StaffChangeRefusal checkStaffNames(const QString& currentName, const QString& newName) {
    if (currentName.isEmpty())
        return StaffChangeRefusal::NoCurrentName;
    if (newName.isEmpty())
        return StaffChangeRefusal::NoNewName;
    if (currentName == newName)
        return StaffChangeRefusal::SameNames;
    if (!fitsCp932(newName))
        return StaffChangeRefusal::Unencodable;
    return StaffChangeRefusal::None;
}

QString staffChangeRefusalMessage(StaffChangeRefusal refusal) {
    switch (refusal) {
    case StaffChangeRefusal::None:
    case StaffChangeRefusal::NoNewName:
        return {};
    case StaffChangeRefusal::NoCurrentName:
        return QStringLiteral("現在の担当者を指定して下さい");
    case StaffChangeRefusal::SameNames:
        return QStringLiteral("同じ担当者が指定されています?");
    case StaffChangeRefusal::Unencodable:
        return failureMessage(fail(Cause::Unencodable, QString()));
    }
    return {};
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

StaffChangeResult changeStaffEverywhere(MainState& state, const QString& from, const QString& to,
                                        const StaffChangeProgress& progress) {
    StaffChangeResult result;
    ProgressThrottle throttle(progress);
    SaveOptions options;
    options.bkupSystemFolder = state.BkupSystemFolder;

    const TableText users = readTableFile(state.UserPath);
    const QHash<QString, QString> files = filesIgnoringCase(state.DataFolder);
    for (qsizetype i = 0; i < users.lines.size(); ++i) {
        // UserCD, UserName
        const auto user = fieldViews<2>(users.lines[i]);
        const QString customerLine = customerProgress(user[1].toString());
        if (throttle.due())
            throttle.show(customerLine, QString());
        const auto found = files.constFind(userLogFileName(user[0].toString()).toLower());
        if (found == files.constEnd())
            continue;
        state.UserLogPath = state.DataFolder + found.value();
        FileChange change = changeHistoryFile(state.UserLogPath, from, to, throttle, customerLine);
        if (!change.readFailure && change.changed == 0)
            continue;
        std::optional<Failure> failure = change.readFailure;
        if (!failure) {
            options.encoding = change.encoding;
            if (Status saved = saveTableLines(state.UserLogPath, change.lines, options); !saved)
                failure = saved.failure();
        }
        if (failure) {
            result.failure = failure;
            result.failedFile = found.value();
            result.filesNotVisited = int(users.lines.size() - i - 1);
            return result;
        }
        state.DataUpdated = 1;
        result.historyEntries += change.changed;
        result.changedFiles.append(found.value());
    }

    throttle.show(QStringLiteral("予定一覧を確認中です。"), QString());
    const TableText schedule = readTableFile(state.kivoPath());
    result.scheduleFileExists = schedule.exists;
    if (schedule.failure) {
        result.failure = *schedule.failure;
        result.failedFile = QStringLiteral("Kivo.dat");
        return result;
    }
    QStringList lines = schedule.lines;
    for (QString& line : lines)
        if (replaceScheduleStaff(line, from, to))
            ++result.scheduleLines;
    if (result.scheduleLines == 0)
        return result;
    options.encoding = schedule.encoding;
    if (Status saved = saveTableLines(state.kivoPath(), lines, options); !saved) {
        result.scheduleLines = 0;
        result.failure = saved.failure();
        result.failedFile = QStringLiteral("Kivo.dat");
        return result;
    }
    result.changedFiles.append(QStringLiteral("Kivo.dat"));
    state.Memo_Yotei = lines;
    state.DataUpdated = 1;
    state.ChangedFlag = 1;
    return result;
}

QString staffChangeFailureMessage(const StaffChangeResult& result) {
    if (result.ok())
        return {};
    QString message = QStringLiteral("担当者の一括変更を途中で中止しました。\r\n") +
                      failureMessage(*result.failure) + QStringLiteral("\r\n");
    constexpr int kListed = 10;
    if (result.changedFiles.isEmpty()) {
        message += QStringLiteral("変更したファイルはありません。");
    } else {
        message += QStringLiteral("変更したファイル(%1件):").arg(result.changedFiles.size());
        for (qsizetype i = 0; i < result.changedFiles.size() && i < kListed; ++i)
            message += QStringLiteral("\r\n  ") + result.changedFiles[i];
        if (result.changedFiles.size() > kListed)
            message += QStringLiteral("\r\n  ほか%1件").arg(result.changedFiles.size() - kListed);
    }
    message += QStringLiteral("\r\n変更できなかったファイル: ") + result.failedFile;
    if (result.failedFile != u"Kivo.dat")
        message += QStringLiteral("\r\n未確認の顧客: %1件、予定一覧(Kivo.dat)も未変更です。")
                       .arg(result.filesNotVisited);
    message += QStringLiteral("\r\nもう一度実行すると残りの変更を行います。");
    return message;
}

} // namespace kivora
