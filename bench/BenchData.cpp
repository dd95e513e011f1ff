/*
 * Builds the sample data folders the benchmarks run on and the data derived from them.
 * DataSet::prepare generates a set once in its own temporary folder. It then replaces the postal
 * tables, selects every region and writes the setup record, stopping at the first step that fails.
 * BenchData holds one DataSet per size and prepares each one when it is first asked for. It also
 * caches customer rows, history rows and a long-history customer, all built lazily from the main
 * set.
 */
#include "BenchData.h"

#include "store/app/Settings.h"
#include "store/files/IniFile.h"
#include "store/files/TableFile.h"
#include "store/files/Zsubrtn.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>

#include <algorithm>

namespace kivora::bench {

using kivora::sample::SampleDataOptions;

QStringList tableLinesOf(const QString& path) {
    Result<QStringList> lines = readTableLines(path);
    // A table that cannot be read ends the whole run through qFatal instead of returning an empty
    // list.
    if (!lines)
        qFatal("%s", qPrintable(failureMessage(lines.failure())));
    return std::move(lines).value();
}

QDate benchToday() {
    return QDate(2024, 5, 1);
}

// For 10,000 customers this gives 200,000 history entries and 10,000 schedule lines, while the
// works and parts counts and the seed stay fixed. A count of zero or less is raised to one
// customer.
SampleDataOptions dataSizes(int customers) {
    SampleDataOptions o;
    o.customers = std::max(1, customers);
    o.entries = o.customers * 20;
    o.schedule = o.customers;
    o.works = 500;
    o.parts = 2000;
    o.today = benchToday();
    o.seed = 2024;
    return o;
}

MainState stateFor(const QString& appFolder) {
    MainState state;
    // deriveFolders needs the trailing slash in place before it builds the other paths.
    state.AppFolder = withTrailingSlash(appFolder);
    state.deriveFolders();
    return state;
}

QString setupFolderOf(const QString& appFolder) {
    return withTrailingSlash(appFolder) + QStringLiteral("KivoraSetup/");
}

// ---------------------------------------------------------------------------------------
// DataSet
// ---------------------------------------------------------------------------------------

bool DataSet::prepare(double scale) {
    // Only the first call does any work. Later calls ignore `scale` and repeat that first outcome,
    // so a failed set is never generated again.
    if (prepared_)
        return error_.isEmpty();
    prepared_ = true;
    if (!dir_.isValid()) {
        error_ = QStringLiteral("no temporary folder: ") + dir_.errorString();
        return false;
    }
    QElapsedTimer timer;
    timer.start();
    // The size is truncated after scaling, so 10,000 customers at scale 0.25 gives 2,500.
    summary_ = kivora::sample::writeSampleData(dir_.path(), dataSizes(int(customers_ * scale)));
    if (!summary_.ok()) {
        error_ = summary_.error;
        return false;
    }
    // Because of &&, a failed step skips the steps after it. generateMs_ is only set when
    // generation itself succeeded, and then it includes these steps.
    const bool ready = addPostalTables() && selectAllRegions() && recordSetup();
    generateMs_ = timer.elapsed();
    return ready;
}

// The generated postal tables hold only the areas of the generated customers; the real
// ones (all Japan, from the source tree) replace them.
bool DataSet::addPostalTables() {
    const QString dataFolder = state().DataFolder;
    for (int region = 1; region <= 8; ++region) {
        const QString name = QStringLiteral("Zip%1.Tbl").arg(region);
        const QString source = QStringLiteral(KIVORA_POSTAL_TABLE_FOLDER "/") + name;
        // QFile::copy does not overwrite an existing file, so each generated table is removed
        // first.
        QFile::remove(dataFolder + name);
        if (!QFile::copy(source, dataFolder + name)) {
            error_ = QStringLiteral("cannot copy the postal table ") + source;
            return false;
        }
    }
    return true;
}

bool DataSet::selectAllRegions() {
    IniFile ini(appFolder() + QStringLiteral("Size.ini"));
    SizeSettings settings = readSizeSettings(ini);
    for (QString& flag : settings.RegionFlags)
        flag = flagText(true);
    // An empty message is treated as success.
    error_ = messageOf(writeWordsAndRegions(ini, settings));
    return error_.isEmpty();
}

bool DataSet::recordSetup() {
    const SetupRecord setup = updateSetupRecord(setupFolder(), appFolder(), benchToday());
    if (setup.failure)
        error_ = failureMessage(*setup.failure);
    return error_.isEmpty();
}

// ---------------------------------------------------------------------------------------
// BenchData
// ---------------------------------------------------------------------------------------

BenchData& benchData() {
    static BenchData data;
    return data;
}

const QVector<QStringList>& BenchData::customerRows() {
    // The cache is filled on the first call. An empty User.Tbl leaves it empty, so the table is
    // read again on every call.
    if (customerRows_.isEmpty())
        for (const QString& line : tableLinesOf(main().state().UserPath))
            customerRows_.append(splitFields(line, 8));
    return customerRows_;
}

const QVector<QStringList>& BenchData::historyRows() {
    if (!historyRows_.isEmpty())
        return historyRows_;
    const MainState s = main().state();
    // Reserves the generator's entry count, about one row per entry written.
    historyRows_.reserve(main().summary().entries);
    for (const QString& line : tableLinesOf(s.UserPath)) {
        const UserRow customer = UserRow::fromLine(line);
        const QString path = s.DataFolder + userLogFileName(customer.UserCD);
        for (const QString& entryLine : tableLinesOf(path)) {
            const UserLogRow e = UserLogRow::fromLine(entryLine);
            historyRows_.append({customer.UserCD, customer.UserName, customer.Address, e.LogDate,
                                 e.Syubetsu, e.SName, e.parts[0].ZNo, e.parts[0].Kataban, e.Man});
        }
    }
    return historyRows_;
}

QString BenchData::scratchFolder() {
    const QString folder = main().appFolder() + QStringLiteral("scratch/");
    // The subfolders are created again on each call, which costs nothing once they exist.
    QDir().mkpath(folder + QStringLiteral("Data"));
    QDir().mkpath(folder + QStringLiteral("BkupSystem"));
    return folder;
}

const BenchData::LongHistory& BenchData::longHistory() {
    // makeLongHistory sets appFolder before anything that can fail, so a failed build is not
    // retried and its cause stays in error.
    if (longHistory_.appFolder.isEmpty())
        makeLongHistory();
    return longHistory_;
}

namespace {

// The entry moved to the long history's customer under a key no other of its entries
// has: the original date and time, moved on a second at a time while taken.
QString keyInLongHistory(const QString& originalKey, QSet<QString>& taken) {
    // The key starts with yyyyMMdd and holds HHmmss at positions 9 to 14. A part that does not
    // parse falls back to the bench day or to 09:00.
    const QDate date = QDate::fromString(originalKey.left(8), QStringLiteral("yyyyMMdd"));
    const QTime time = QTime::fromString(originalKey.mid(9, 6), QStringLiteral("HHmmss"));
    const QString key = uniqueLogKey(date.isValid() ? date : benchToday(),
                                     time.isValid() ? time : QTime(9, 0), taken);
    // The key is inserted so that the next entry with the same date and time is moved on to
    // another second.
    taken.insert(key);
    return key;
}

} // namespace

void BenchData::makeLongHistory() {
    LongHistory& h = longHistory_;
    h.appFolder = main().appFolder() + QStringLiteral("long_history/");
    const MainState target = stateFor(h.appFolder);
    QDir().mkpath(target.DataFolder);
    QDir().mkpath(target.BkupSystemFolder);
    h.bkupSystemFolder = target.BkupSystemFolder;
    // The target customer files of this long-history customer sit under their own program folder.
    h.files = CustomerFiles(target.DataFolder, QStringLiteral("9000500"));

    const MainState source = main().state();
    QVector<UserLogRow> entries;
    QSet<QString> taken;
    for (const QString& line : tableLinesOf(source.UserPath)) {
        const CustomerFiles from(source.DataFolder, UserRow::fromLine(line).UserCD);
        const Result<TableRead<UserLogRow>> read = readCustomerHistory(from.historyPath());
        // Customers whose history cannot be read are skipped, and their entries are taken from the
        // next customers in User.Tbl order.
        if (!read.ok())
            continue;
        for (UserLogRow entry : read->records) {
            // The inner break stops this customer's entries and the outer check below stops the
            // customers, so at most kHistoryEntries entries are taken.
            if (entries.size() == kHistoryEntries)
                break;
            // The memos and attachments are read under the old key and saved under the new one.
            const EntryFilesText text = readEntryFiles(from, entry.LogKey).text;
            entry.LogKey = keyInLongHistory(entry.LogKey, taken);
            entries.append(entry);
            if (text.memo1.isEmpty() && text.memo2.isEmpty() && text.attachments.isEmpty())
                continue;
            h.memoFiles += int(!text.memo1.isEmpty()) + int(!text.memo2.isEmpty());
            const QVector<Failure> failures = saveEntryFiles(h.files, entry.LogKey, text);
            // The first save failure stops the build, and the history file is never written.
            if (!failures.isEmpty()) {
                h.error = failureMessage(failures.first());
                return;
            }
        }
        if (entries.size() == kHistoryEntries)
            break;
    }
    h.entries = int(entries.size());
    // With fewer than 500 entries available, only an error is recorded and no history file is
    // saved.
    if (h.entries < kHistoryEntries)
        h.error = QStringLiteral("only %1 history entries in the sample data").arg(h.entries);
    else if (const Status saved = saveCustomerHistory(h.files.historyPath(), entries, QString());
             !saved.ok())
        h.error = failureMessage(saved.failure());
}

} // namespace kivora::bench
