#pragma once

#include <QDateTime>
#include <QString>
#include <QVector>

namespace kivora {

// A folder the restore can take the data from, as the restore window lists it.
struct RestorePoint {
    enum class Kind {
        Generation, // BkupAuto01 ... BkupAuto30, the copies made at close
        Monthly,    // BkupMonthly<yyyymm>, the first close of a month
        Manual,     // the SekoBKUP folder of the last manual backup
        Safety,     // Bkupリストア直前<time>, the data as they were before a restore
    };
    // Where the time of the copy was read from.
    enum class TimeFrom {
        Log,     // the backup log's line for the folder
        Name,    // the folder's name (the safety folders)
        Files,   // the modification time of its User.Tbl, else of the folder
        Unknown, // the folder cannot be read
    };
    // Whether the folder can be restored from; anything but Usable is shown with its reason.
    enum class State {
        Usable,
        Missing,         // the folder is gone (a medium not inserted)
        NoCustomerTable, // no User.Tbl directly inside it
        Unreadable,      // the folder or its User.Tbl cannot be read
    };

    Kind kind = Kind::Generation;
    int generation = 0; // 1 ... 30 for a generation
    QString folder;     // the folder, without trailing separator
    QDateTime taken;    // invalid when unknown
    TimeFrom timeFrom = TimeFrom::Unknown;
    qsizetype customers = 0; // lines of User.Tbl
    qsizetype histories = 0; // history files User_<code>.Dat; -1 while not counted
    State state = State::Usable;
    QString detail; // the system's reason when unreadable

    bool usable() const { return state == State::Usable; }
};

// Where the restore points are: the backup folder with the generations, the monthly
// folders and the safety folders, and the manual backup folder last written (empty when
// none is known).
struct RestorePointPlaces {
    QString bkupFolder;
    QString manualFolder;
};

// Every restore point found, newest first; points without a known time come last. The
// times come from the backup log where it has a line for the folder that is not older
// than the folder's User.Tbl (a log line lost after a copy would otherwise date the copy
// by an earlier one), else from the safety folder's name or the files' times. Customers
// are counted as the lines of User.Tbl, never decoded.
// With HistoryCount::Later the folders are not listed (a copy of a large data set holds
// tens of thousands of files): every point gets histories = -1, to be filled in by
// countHistoryFiles while the list is already shown.
enum class HistoryCount { Now, Later };
QVector<RestorePoint> listRestorePoints(const RestorePointPlaces& places,
                                        HistoryCount histories = HistoryCount::Now);

// The history files User_<code>.Dat directly inside the folder (any letter case); -1 when the
// folder cannot be listed.
qsizetype countHistoryFiles(const QString& folder);

// Counts the records of a table file's bytes: lines ended by CR LF, CR or LF, a last line
// without an end counted when not empty. A byte-order mark of UTF-16 is honoured.
qsizetype countTableLines(const QByteArray& bytes);

// How the list shows a point: its kind ("30世代 No.05", "月次 2024年05月", ...), its time
// ("2024/05/01 09:05"; empty when unknown) and its state ("" when usable).
QString restorePointKindText(const RestorePoint& point);
QString restorePointTimeText(const RestorePoint& point);
QString restorePointStateText(const RestorePoint& point);

} // namespace kivora
