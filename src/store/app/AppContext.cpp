/*
 * Fills in the data, backup and table paths from the settings and sends error reports to both an
 * error dialog and the run's error log text. It applies schedule changes through the data store,
 * pausing after each write. indexByFirstField maps each leading code to the first line that
 * carries it.
 */
#include "store/app/AppContext.h"

#include "store/base/Clock.h"
#include "store/files/Zsubrtn.h"
#include "store/records/DataStore.h"

namespace kivora {

void MainState::deriveFolders() {
    // DATA/PATH is joined as plain text, so it must end with "/" itself; an empty setting falls
    // back to AppFolder.
    const QString base = settings.DataPath.isEmpty() ? AppFolder : settings.DataPath;
    DataFolder = base + QStringLiteral("Data/");
    BkupFolder = base + QStringLiteral("Bkup/");
    BkupSystemFolder = base + QStringLiteral("BkupSystem/");
    UserPath = DataFolder + QStringLiteral("User.Tbl");
    SekoPath = DataFolder + QStringLiteral("Sekou.Tbl");
    ZairyoPath = DataFolder + QStringLiteral("Zairyo.Tbl");
    ManPath = DataFolder + QStringLiteral("Man.Tbl");
    SyubetsuPath = DataFolder + QStringLiteral("Syubetsu.Tbl");
}

void AppContext::reportError(const QString& message) {
    ReportError(services.dialogs, services.clock, state.ErrorLogText, message);
}

void AppContext::report(const Failure& failure) {
    reportError(failureMessage(failure));
}

bool AppContext::Yotei_Update(ScheduleChange change, const YoteiRow& request) {
    // The store writes Kivo.dat and announces the change; after a failed write it still
    // holds the schedule as the file is.
    const Status written = store->changeSchedule(change, request);
    // The pause happens whether or not the write succeeded.
    services.clock.pause(schedulePauseMs);
    if (written.ok())
        return true;
    report(written.failure());
    return false;
}

QHash<QString, qsizetype> indexByFirstField(const QStringList& lines) {
    QHash<QString, qsizetype> index;
    index.reserve(lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        // The key is the text before the first comma, or the whole line when there is none; a
        // repeated key keeps its first line.
        const qsizetype comma = line.indexOf(u',');
        const QString key = comma < 0 ? line : line.left(comma);
        if (!index.contains(key))
            index.insert(key, i);
    }
    return index;
}

} // namespace kivora
