#include "store/care/RestorePoints.h"

#include "store/care/Backup.h"
#include "store/files/TableFile.h"
#include "store/files/Zsubrtn.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

namespace kivora {

namespace {

// A log line's time may be this much older than the files it dates: the log is written
// after the copy, so normally it is newer, but a data folder on a file server gets the
// server's clock. A line from an earlier copy into the same folder is older by the thirty
// closes since.
constexpr qint64 kLogToleranceSeconds = 60 * 60;

const QString kAutoPrefix = QStringLiteral("BkupAuto");
const QString kMonthlyPrefix = QStringLiteral("BkupMonthly");
const QString kSafetyPrefix = QStringLiteral("Bkupリストア直前");

std::filesystem::path fsPath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

bool equalsIgnoringCase(std::string_view name, std::string_view lower) {
    return name.size() == lower.size() &&
           std::equal(name.begin(), name.end(), lower.begin(), [](char a, char b) {
               return (a >= 'A' && a <= 'Z' ? char(a - 'A' + 'a') : a) == b;
           });
}

// User_<code>.Dat in any letter case, with a code.
bool isHistoryFileName(std::string_view name) {
    constexpr std::string_view prefix = "user_", suffix = ".dat";
    return name.size() > prefix.size() + suffix.size() &&
           equalsIgnoringCase(name.substr(0, prefix.size()), prefix) &&
           equalsIgnoringCase(name.substr(name.size() - suffix.size()), suffix);
}

// What one pass over a backup folder finds: the customer table's name and the number of
// history files.
struct FolderScan {
    bool listed = false;
    QString detail;
    QString customerTable; // the name User.Tbl is spelt with, empty when missing
    qsizetype histories = 0;
};

FolderScan scanFolder(const QString& folder) {
    FolderScan scan;
    std::error_code error;
    std::filesystem::directory_iterator it(fsPath(folder), error);
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (isHistoryFileName(name)) {
            ++scan.histories;
        } else if (equalsIgnoringCase(name, "user.tbl")) {
            // The exact spelling wins over another case, as the restore's copy has it.
            if (scan.customerTable.isEmpty() || name == "User.Tbl")
                scan.customerTable = QFile::decodeName(QByteArray::fromStdString(name));
        }
    }
    scan.listed = !error;
    if (error)
        scan.detail = QString::fromLocal8Bit(error.message());
    return scan;
}

// Only the customer table's name: the exact spelling is looked up first, so a folder of a
// large data set need not be listed.
FolderScan findCustomerTable(const QString& folder) {
    if (QFileInfo(joinPath(folder, QStringLiteral("User.Tbl"))).isFile()) {
        FolderScan scan;
        scan.listed = true;
        scan.customerTable = QStringLiteral("User.Tbl");
        scan.histories = -1;
        return scan;
    }
    FolderScan scan = scanFolder(folder);
    scan.histories = -1;
    return scan;
}

// Times of the copies as the backup log records them: automatic lines by generation,
// monthly lines by the name of their folder. The log is newest first, so the first line
// of a folder is its latest copy.
struct LoggedTimes {
    QHash<int, QDateTime> generations;
    QHash<QString, QDateTime> monthly;
};

QDateTime parseLogTimestamp(const QString& text) {
    return QDateTime::fromString(text, QStringLiteral("yyyy年MM月dd日 HH時mm分ss秒"));
}

LoggedTimes readLoggedTimes(const QString& bkupFolder) {
    static const QRegularExpression automatic(
        QStringLiteral("^■ 随時自動　No:(\\d{2}) (\\d{4}年\\d{2}月\\d{2}日 "
                       "\\d{2}時\\d{2}分\\d{2}秒)"));
    static const QRegularExpression monthly(
        QStringLiteral("^■ 月次自動　 *(\\d{4}年\\d{2}月\\d{2}日 \\d{2}時\\d{2}分\\d{2}秒) (.*)$"));
    LoggedTimes times;
    const QString log = backupLogPath(bkupFolder);
    if (!QFileInfo::exists(log))
        return times;
    // A log that cannot be read gives no times: every point then shows the time of its
    // files, marked as such, rather than a time from a log nobody could read.
    const Result<QStringList> lines = readTableLines(log);
    if (!lines)
        return times;
    for (const QString& line : *lines) {
        if (const QRegularExpressionMatch m = automatic.match(line); m.hasMatch()) {
            const int generation = m.captured(1).toInt();
            if (!times.generations.contains(generation))
                times.generations.insert(generation, parseLogTimestamp(m.captured(2)));
        } else if (const QRegularExpressionMatch month = monthly.match(line); month.hasMatch()) {
            const QString name = QFileInfo(QDir::fromNativeSeparators(month.captured(2).trimmed()))
                                     .fileName()
                                     .toLower();
            if (!times.monthly.contains(name))
                times.monthly.insert(name, parseLogTimestamp(month.captured(1)));
        }
    }
    return times;
}

// The time the restore's safety folder was made, from its name "Bkupリストア直前" +
// yyyyMMddHHmmss (and "_n" when a second one was made in the same second). The names of
// an earlier version lacked the day and give no time.
QDateTime safetyFolderTime(const QString& name) {
    const QString stamp = name.mid(kSafetyPrefix.size()).section(u'_', 0, 0);
    if (stamp.size() != 14)
        return {};
    return QDateTime::fromString(stamp, QStringLiteral("yyyyMMddHHmmss"));
}

// Reads User.Tbl (when there is one), counts its lines and dates the point.
void inspect(RestorePoint& point, const QDateTime& logged, HistoryCount histories) {
    const QFileInfo folderInfo(point.folder);
    if (!folderInfo.isDir()) {
        point.state = RestorePoint::State::Missing;
        return;
    }
    const FolderScan scan = histories == HistoryCount::Now ? scanFolder(point.folder)
                                                           : findCustomerTable(point.folder);
    point.histories = scan.histories;
    // Every copy rewrites User.Tbl, so its time tells a copy newer than its log line.
    QDateTime tableTime;
    if (!scan.listed) {
        point.state = RestorePoint::State::Unreadable;
        point.detail = scan.detail;
    } else if (scan.customerTable.isEmpty()) {
        point.state = RestorePoint::State::NoCustomerTable;
    } else {
        QFile table(joinPath(point.folder, scan.customerTable));
        tableTime = QFileInfo(table).lastModified();
        if (table.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = table.readAll();
            if (table.error() == QFileDevice::NoError)
                point.customers = countTableLines(bytes);
        }
        if (!table.isOpen() || table.error() != QFileDevice::NoError) {
            point.state = RestorePoint::State::Unreadable;
            point.detail = table.errorString();
        }
    }
    if (point.taken.isValid())
        return; // from the folder's name
    if (logged.isValid() &&
        (!tableTime.isValid() || tableTime.secsTo(logged) >= -kLogToleranceSeconds)) {
        point.taken = logged;
        point.timeFrom = RestorePoint::TimeFrom::Log;
    } else if (const QDateTime filesTime =
                   tableTime.isValid() ? tableTime : folderInfo.lastModified();
               filesTime.isValid()) {
        point.taken = filesTime;
        point.timeFrom = RestorePoint::TimeFrom::Files;
    }
}

bool hasDigitsAfter(const QString& name, const QString& prefix, qsizetype digits) {
    if (name.size() != prefix.size() + digits || !name.startsWith(prefix, Qt::CaseInsensitive))
        return false;
    const QStringView rest = QStringView(name).mid(prefix.size());
    return std::all_of(rest.begin(), rest.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// The kind of a folder directly inside the backup folder; nothing for other folders.
std::optional<RestorePoint> pointForFolder(const QString& bkupFolder, const QString& name) {
    RestorePoint point;
    point.folder = joinPath(bkupFolder, name);
    if (hasDigitsAfter(name, kAutoPrefix, 2)) {
        point.kind = RestorePoint::Kind::Generation;
        point.generation = name.right(2).toInt();
        if (point.generation < 1 || point.generation > kBackupGenerations)
            return std::nullopt;
    } else if (hasDigitsAfter(name, kMonthlyPrefix, 6)) {
        point.kind = RestorePoint::Kind::Monthly;
    } else if (name.startsWith(kSafetyPrefix)) {
        point.kind = RestorePoint::Kind::Safety;
        point.taken = safetyFolderTime(name);
        if (point.taken.isValid())
            point.timeFrom = RestorePoint::TimeFrom::Name;
    } else {
        return std::nullopt;
    }
    return point;
}

QStringList subfolderNames(const QString& folder) {
    QStringList names;
    std::error_code error;
    std::filesystem::directory_iterator it(fsPath(folder), error);
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        std::error_code typeError;
        if (it->is_directory(typeError) && !typeError)
            names.append(
                QFile::decodeName(QByteArray::fromStdString(it->path().filename().string())));
    }
    return names;
}

bool newerFirst(const RestorePoint& a, const RestorePoint& b) {
    if (a.taken.isValid() != b.taken.isValid())
        return a.taken.isValid();
    if (a.taken != b.taken)
        return a.taken > b.taken;
    return a.folder < b.folder;
}

} // namespace

namespace {

// Lines of single-byte line ends: every LF, every CR not followed by LF, and a last line
// without an end. memchr keeps this at the speed of reading the bytes.
qsizetype countByteLines(const QByteArray& bytes) {
    const char* const begin = bytes.constData();
    const char* const end = begin + bytes.size();
    qsizetype lines = 0;
    for (const char* p = begin; (p = static_cast<const char*>(memchr(p, '\n', size_t(end - p))));
         ++p)
        ++lines;
    for (const char* p = begin; (p = static_cast<const char*>(memchr(p, '\r', size_t(end - p))));
         ++p)
        if (p + 1 == end || p[1] != '\n')
            ++lines;
    if (!bytes.isEmpty() && bytes.back() != '\n' && bytes.back() != '\r')
        ++lines;
    return lines;
}

} // namespace

qsizetype countTableLines(const QByteArray& bytes) {
    const bool utf16 = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
    if (!utf16)
        return countByteLines(bytes);
    const qsizetype unit = utf16 ? 2 : 1;
    // In UTF-16 the byte of a line end sits at the low half of its unit.
    const qsizetype low = utf16 && bytes.startsWith("\xFE\xFF") ? 1 : 0;
    const auto isLow = [&](qsizetype i, char c) {
        return bytes[i + low] == c && (!utf16 || bytes[i + 1 - low] == 0);
    };
    qsizetype lines = 0;
    qsizetype lineStart = utf16 ? 2 : 0;
    const qsizetype end = bytes.size() - (bytes.size() - lineStart) % unit;
    for (qsizetype i = lineStart; i < end; i += unit) {
        if (isLow(i, '\n')) {
            ++lines;
            lineStart = i + unit;
        } else if (isLow(i, '\r')) {
            ++lines;
            if (i + unit < end && isLow(i + unit, '\n'))
                i += unit;
            lineStart = i + unit;
        }
    }
    if (lineStart < end)
        ++lines;
    return lines;
}

qsizetype countHistoryFiles(const QString& folder) {
    const FolderScan scan = scanFolder(folder);
    return scan.listed ? scan.histories : -1;
}

QVector<RestorePoint> listRestorePoints(const RestorePointPlaces& places,
                                        HistoryCount histories) {
    const LoggedTimes logged = readLoggedTimes(places.bkupFolder);
    QVector<RestorePoint> points;
    for (const QString& name : subfolderNames(places.bkupFolder)) {
        std::optional<RestorePoint> point = pointForFolder(places.bkupFolder, name);
        if (!point)
            continue;
        QDateTime time;
        if (point->kind == RestorePoint::Kind::Generation)
            time = logged.generations.value(point->generation);
        else if (point->kind == RestorePoint::Kind::Monthly)
            time = logged.monthly.value(name.toLower());
        inspect(*point, time, histories);
        points.append(*point);
    }
    if (!places.manualFolder.isEmpty()) {
        RestorePoint manual;
        manual.kind = RestorePoint::Kind::Manual;
        manual.folder = QDir::cleanPath(QDir::fromNativeSeparators(places.manualFolder));
        inspect(manual, {}, histories);
        points.append(manual);
    }
    std::stable_sort(points.begin(), points.end(), newerFirst);
    return points;
}

QString restorePointKindText(const RestorePoint& point) {
    switch (point.kind) {
    case RestorePoint::Kind::Generation:
        return QStringLiteral("30世代 No.%1").arg(point.generation, 2, 10, QLatin1Char('0'));
    case RestorePoint::Kind::Monthly: {
        const QString month = QFileInfo(point.folder).fileName().right(6);
        return QStringLiteral("月次 %1年%2月").arg(month.left(4), month.mid(4));
    }
    case RestorePoint::Kind::Manual:
        return QStringLiteral("手動バックアップ");
    case RestorePoint::Kind::Safety:
        return QStringLiteral("リストアー直前");
    }
    return {};
}

QString restorePointTimeText(const RestorePoint& point) {
    return point.taken.isValid() ? point.taken.toString(QStringLiteral("yyyy/MM/dd HH:mm"))
                                 : QString();
}

QString restorePointStateText(const RestorePoint& point) {
    switch (point.state) {
    case RestorePoint::State::Usable:
        return {};
    case RestorePoint::State::Missing:
        return QStringLiteral("フォルダが見つかりません");
    case RestorePoint::State::NoCustomerTable:
        return QStringLiteral("User.Tblがありません");
    case RestorePoint::State::Unreadable:
        return QStringLiteral("読み込めません");
    }
    return {};
}

} // namespace kivora
