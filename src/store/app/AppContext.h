#pragma once

#include "store/app/Settings.h"
#include "store/base/Result.h"
#include "store/records/Records.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace kivora {

class Clock;
class DataStore;
class Dialogs;
class DriveInfo;
class Launcher;

// What a run shares: folders, table paths, settings, the error log and the run's flags (the
// tables themselves are held by the DataStore). Owned by the main window and handed to
// each window; there are no mutable globals. Dialogs hand their results back as typed values
// (the header editor's CustomerEdit, the pickers' SekoRow/ZairyoRow, the output dialog's
// OutputRequest, the password windows' results) and changes of the data travel as the data
// store's announcements, not through fields here.
struct MainState {
    // Folders always end with "/".
    QString AppFolder, DataFolder, BkupFolder, BkupSystemFolder;
    QString UserPath, SekoPath, ZairyoPath, ManPath, SyubetsuPath, UserLogPath;
    QString SizeIniPath;

    SizeSettings settings;
    QString SetupPath, SetupDate;

    // ChangedFlag of earlier versions is gone: a window that saved tells the data store, which
    // announces the change (customersChanged, scheduleChanged, mastersChanged,
    // historyChanged) to every window that shows the data.
    int DataUpdated = 0;
    int RestoredFlag = 0;
    // The start-up password gate was refused (PassResult "NG" of earlier versions): the
    // close-time housekeeping then leaves the backups alone.
    bool PasswordRefused = false;
    QString ErrorLogText;

    // CurrentCustomer: the history editor and the ledger document take the customer as a
    // constructor argument; the new last visit comes back as TSub_UserLogForm::lastVisitChanged.
    // UserCount: the header editor counts the customers of the list it steps through.
    // DaichoDocPath: the ledger document window's documentPath().
    // CurrentPassword: handed to the start-up gate (TPassGForm) alone, which drops it on close.
    // The user's documents folder for outputs; empty means the system's one (tests point
    // it into a temporary folder).
    QString DocumentsFolder;

    // The work and parts masters (Memo_Seko, Memo_Zairyo of earlier versions) are held by the
    // data store as SekoRow and ZairyoRow records (DataStore::works(), parts()), the staff and
    // kinds (Memo_Man, Memo_Syu) as its name lists (staff(), kinds()); the scratch lists
    // Memo_Bkup and Memo_wk had no reader left and are gone. The postal tables' former list
    // Memo_Zip is the store's index (DataStore::postalAddress).
    // Memo_User: the store's customers (DataStore::customerRecords(), customerLines()).
    // Memo_Yotei with its bytes and damage flag: the store's schedule
    // (DataStore::scheduleLines(), changeSchedule(), saveSchedule()).

    // Sets DataFolder and the two backup folders from DATA/PATH (joined as text, as the
    // setting is documented) or from AppFolder, then the table paths.
    void deriveFolders();
    QString kivoPath() const { return DataFolder + QStringLiteral("Kivo.dat"); }
    QString dataFile(const QString& name) const { return DataFolder + name; }
};

// Services the windows use to reach the user and the system.
struct Services {
    Dialogs& dialogs;
    Clock& clock;
    Launcher& launcher;
    // The drive test of the backup and restore windows; the system's when not set.
    const DriveInfo* drives = nullptr;
};

// What each window is handed: the shared state and the services.
struct AppContext {
    MainState& state;
    Services services;

    // Shows the message in an error box and records it for Error.log.
    void reportError(const QString& message);
    // The same for a failed operation, with the message made from its cause.
    void report(const Failure& failure);

    // Yotei_Load of earlier versions, which a window called after a schedule change, is the
    // main window's own: it rebuilds the overview when the store announces scheduleChanged.
    // Applies `change` with the entry's line `request` to the store's schedule
    // (Yotei_Update; the store writes Kivo.dat and announces it); a failed write is
    // reported and leaves the schedule as the file is. Returns false when the file could
    // not be written.
    bool Yotei_Update(ScheduleChange change, const YoteiRow& request);
    // Pause after a schedule write, in milliseconds (tests and the benchmark set 0).
    int schedulePauseMs = 500;
    // The owner of the data folder's tables; owned by the main window, or by the test.
    DataStore* store = nullptr;
};

// Index from a code in field 1 to the first line that carries it.
QHash<QString, qsizetype> indexByFirstField(const QStringList& lines);

} // namespace kivora
