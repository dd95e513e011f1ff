#pragma once

#include "store/app/Settings.h"
#include "store/base/Result.h"
#include "store/files/SourceLine.h"
#include "store/queries/OutputRequest.h"
#include "store/records/Records.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>

namespace kivora {

class Clock;
class DataStore;
class Dialogs;
class DriveInfo;
class Launcher;

// Schedule change asked of Yotei_Update: YoteiOp "A", "U" or "D" plus the line's fields.
struct YoteiRequestGroup {
    QString LogKey, UserCD, NextDate, NextTitle, Man;
};

struct SekoPickGroup {
    QString SNo, SName, Mekar, Cycle, TorikesiDate;
    void clear() { *this = {}; }
};

struct ZairyoPickGroup {
    QString SNo, SName, Torikesi;
    void clear() { *this = {}; }
};

// Everything the main window shares with the windows it opens: folders, table paths,
// settings, flags, hand-over groups and the in-memory line lists. Owned by the main
// window and handed to each window; there are no mutable globals.
struct MainState {
    // Folders always end with "/".
    QString AppFolder, DataFolder, BkupFolder, BkupSystemFolder;
    QString UserPath, SekoPath, ZairyoPath, ManPath, SyubetsuPath, UserLogPath;
    QString SizeIniPath;

    SizeSettings settings;
    QString SetupPath, SetupDate;

    // Set by a window that saved, for the window that opened it. The main window no longer
    // polls it after the customer list: the list's saves reach it through
    // DataStore::customersChanged and schedule writes through DataStore::scheduleChanged.
    int ChangedFlag = 0;
    int DataUpdated = 0;
    int RestoredFlag = 0;
    QString ErrorLogText;

    QString YoteiOp;
    YoteiRequestGroup YoteiRequest;
    UserRow CurrentCustomer;
    QString UserHedMode, UserHedResult;
    int UserCount = 0;
    QString DaichoDocPath;
    SekoPickGroup SekoPick;
    ZairyoPickGroup ZairyoPick;
    QString PassResult, CurrentPassword;
    kivora::OutputRequest OutputRequest;
    // The user's documents folder for outputs; empty means the system's one (tests point
    // it into a temporary folder).
    QString DocumentsFolder;

    // Memo_User holds the texts of the data store's customers (shared, not copied); the
    // postal tables' former list Memo_Zip is the store's index (DataStore::postalAddress).
    QStringList Memo_User, Memo_Seko, Memo_Zairyo, Memo_Man, Memo_Syu, Memo_Yotei, Memo_Bkup,
        Memo_wk;
    // The bytes each line of Memo_Yotei was read from, and whether Kivo.dat held bytes that
    // fit no character: the schedule writers put untouched lines back as they were read.
    LineSources YoteiSources;
    bool YoteiDamaged = false;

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

    // Set by the main window: rebuilds its schedule overview from Kivo.dat (Yotei_Load).
    std::function<void()> reloadOverview;
    void Yotei_Load() {
        if (reloadOverview)
            reloadOverview();
    }
    // Applies state.YoteiOp / state.YoteiRequest to the schedule (Yotei_Update); a failed
    // write is reported. Returns false when the file could not be written.
    bool Yotei_Update();
    // Pause after a schedule write, in milliseconds (tests and the benchmark set 0).
    int schedulePauseMs = 500;
    // The owner of the data folder's tables (the customers so far); owned by the main
    // window, or by the test.
    DataStore* store = nullptr;
};

// Index from a code in field 1 to the first line that carries it.
QHash<QString, qsizetype> indexByFirstField(const QStringList& lines);

} // namespace kivora
