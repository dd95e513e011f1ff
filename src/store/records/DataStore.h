#pragma once

#include "store/base/Result.h"
#include "store/files/AllOrNone.h"
#include "store/files/SourceLine.h"
#include "store/files/TableFile.h"
#include "store/records/Customers.h"
#include "store/records/DuplicateIndex.h"
#include "store/records/History.h"
#include "store/records/Masters.h"
#include "store/records/PostalCodes.h"
#include "store/records/Records.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>
#include <type_traits>

namespace kivora {

class Clock;
struct MainState;

// The owner of the data folder's tables. It reads each table once, hands the windows its
// records, and writes every change through the one save path (safety copy into the
// system backup folder, atomic replace, lines nobody changed kept byte for byte); a write
// sets DataUpdated (the close-time generation backup) and is announced by a signal, so
// the windows that show the data refresh from it instead of polling a flag.
//
// It owns the customer table (User.Tbl), the schedule (Kivo.dat), the work and parts masters,
// the staff and kinds lists and the postal tables, and reads and writes a customer's history
// and the memo and attachment list files of its entries when asked.
class DataStore final : public QObject {
    Q_OBJECT
public:
    explicit DataStore(MainState& state, QObject* parent = nullptr);

    // ---- Customers: User.Tbl --------------------------------------------------------

    // The customers in file order, read at the first call; read again only when User.Tbl
    // was changed by someone else since (another program, a restore), so a window that
    // opens again gets the records without a second read. Each record is its line with
    // the bytes it was read from: the store holds every customer once, and the customer
    // list shows these records (shared, not copied).
    const QVector<CustomerRecord>& customerRecords();
    // The same customers as rows of fields, made at each call (for the import and the
    // other users of whole rows; the list works on customerRecords()).
    QVector<UserRow> customers();
    // Why User.Tbl, which exists, could not be read; the customers are then empty and the
    // table is never written over.
    const std::optional<Failure>& customersUnreadable();
    // Bytes of User.Tbl that fit no character (to be told once); the lines stay as read.
    const std::optional<Failure>& customersDamage();
    // Forgets what was read, so the next call reads the file again.
    void reloadCustomers();
    // Replaces the customer table with `customers`, written in code order; the store then
    // holds them and announces customersChanged(). Refused, with nothing written, while the
    // file could not be read. A record whose line is unchanged goes back byte for byte.
    Status saveCustomers(const QVector<UserRow>& customers);
    Status saveCustomerRecords(QVector<CustomerRecord> customers);
    // The customers as the lines of User.Tbl (for the readers that take line lists); the
    // texts are the records' own, shared.
    QStringList customerLines();
    // The index of probable duplicates over customers() (positions in that list): built at
    // the first call, kept current by saveCustomers, built again after a new read.
    const DuplicateIndex& duplicateIndex();

    // ---- Postal codes: Zip1.Tbl ... Zip8.Tbl -------------------------------------------

    // The address of a seven-digit postal code from the tables of the regions selected in
    // the settings (the first table holding it wins); empty when unknown. The tables are
    // read and indexed at the first lookup, not at start, and again when the selection
    // changed; the text of a line is decoded only when it is looked up.
    QString postalAddress(QStringView sevenDigits);
    // The tables the selection names, in region order (existing or not).
    QStringList selectedPostalTables() const;

    // ---- Schedule: Kivo.dat ---------------------------------------------------------
    // (It replaces the line list Memo_Yotei of earlier versions with its bytes.)

    // What reading Kivo.dat found. A missing file is an empty schedule; a file that exists
    // but cannot be read leaves the lines empty and is never written over.
    struct ScheduleRead {
        bool exists = false;
        std::optional<Failure> failure;
        std::optional<Failure> damage;
    };
    // Brings the schedule up to date: Kivo.dat is read at the first call and again only
    // when another writer changed it since; returns what that read found.
    ScheduleRead loadSchedule();
    // The schedule's lines (LogKey, UserCD, NextDate, NextTitle, Man, sometimes an empty
    // sixth field) in file order, current as loadSchedule() makes them; shared, not copied.
    const QStringList& scheduleLines();
    // Applies a change of one history entry's visit (Yotei_Update): Add appends the line,
    // Update rewrites the entry's lines (or appends), Delete removes them; the lines are
    // then sorted by their whole text without letter case and written.
    Status changeSchedule(ScheduleChange change, const YoteiRow& request);
    // Replaces the schedule with `lines`, written in the order given (the schedule list,
    // the staff change, the close-time purge).
    Status saveSchedule(QStringList lines);
    // Every schedule write goes through the one save path (copy into the system backup
    // folder, atomic replace); a line read before goes out as the bytes it was read from,
    // also when it lost a trailing sixth field or gained an empty one, and only new or
    // changed lines are encoded. After a successful write the store holds the new lines,
    // sets DataUpdated and announces scheduleChanged(); after a failed one it still holds
    // the lines of the file as it is. Refused, with nothing written, while the file could
    // not be read.

    // ---- Work and parts masters: Sekou.Tbl and Zairyo.Tbl -------------------------------
    // (They replace the line lists Memo_Seko and Memo_Zairyo of earlier versions.)

    enum class Master { Works, Parts };
    template <MasterRecord Record> static constexpr Master masterOf() {
        return std::is_same_v<Record, SekoRow> ? Master::Works : Master::Parts;
    }

    // The master's records in file order, read at the first call and again only when the
    // file was changed by someone else since (as the customers).
    template <MasterRecord Record> const QVector<Record>& master();
    const QVector<SekoRow>& works() { return master<SekoRow>(); }
    const QVector<ZairyoRow>& parts() { return master<ZairyoRow>(); }
    // Why the master, which exists, could not be read; its records are then empty and the
    // file is never written over.
    template <MasterRecord Record> const std::optional<Failure>& masterUnreadable();
    // Bytes of the master that fit no character (to be told once); the lines stay as read.
    template <MasterRecord Record> const std::optional<Failure>& masterDamage();
    // Replaces the master with `records` (in the order given) through the one save path;
    // records nobody changed go back as the bytes they were read from. The store then holds
    // them and announces mastersChanged(). Refused, with nothing written, while the file
    // could not be read.
    template <MasterRecord Record> Status saveMaster(QVector<Record> records);

    // ---- Staff and kinds: Man.Tbl and Syubetsu.Tbl -------------------------------------
    // (They replace the line lists Memo_Man and Memo_Syu of earlier versions.)

    enum class NameList { Staff, Kinds };
    // The names, one per line of the file, read at the first call and again only after
    // another writer (the settings dialog, the default kinds) changed the file.
    const QStringList& names(NameList which);
    const QStringList& staff() { return names(NameList::Staff); }
    const QStringList& kinds() { return names(NameList::Kinds); }
    // Why the file, which exists, could not be read (the list is then empty); its damage.
    const std::optional<Failure>& namesUnreadable(NameList which);
    const std::optional<Failure>& namesDamage(NameList which);
    // Writes `defaults` (joined by CR LF, no break after the last) when the list holds no line
    // (its file missing or its text empty), as a first start does with the kinds; a file that
    // exists but cannot be read is left alone. Not a change of the user's data: DataUpdated
    // stays as it is. Announces namesChanged(which) after the write.
    Status fillEmptyNames(NameList which, const QStringList& defaults);

    // ---- A customer's history: User_<code>.Dat, read when a window asks -----------------

    // The customer's history as it is in the file (not held: each opening reads it).
    Result<TableRead<UserLogRow>> history(const CustomerFiles& files) const;
    // Writes the entries (in file order) through the one save path and announces
    // historyChanged(code); `originalDamaged` as in SaveOptions.
    Status saveHistory(const CustomerFiles& files, const QVector<UserLogRow>& entries,
                       bool originalDamaged);
    // The same for a history file at a path the caller found (the staff change finds every
    // customer's file without regard to letter case); `userCd` is the customer announced.
    Result<TableRead<UserLogRow>> historyFile(const QString& path) const;
    Status saveHistoryFile(const QString& path, const QString& userCd,
                           const QVector<UserLogRow>& entries, bool originalDamaged);

    // ---- Announcements of what the windows wrote ----------------------------------------
    // (They replace the ChangedFlag of earlier versions, which each opener polled after
    // exec().)

    // The history editor wrote a customer's history (an entry saved or deleted).
    void announceHistoryChange(const QString& userCd);

    // ---- Writes of a customer's files and of the staff and kinds lists -------------------
    // (The windows called these file writers themselves in earlier versions; each write now
    // goes through the store, which makes the safety copy and announces what it changed.)

    // An entry's memo files and attachment list file as they are on disk (read at each call;
    // an unreadable file is named, never shown as empty).
    StoredEntryFiles entryFiles(const CustomerFiles& files, const QString& logKey) const;
    // Writes or removes each of the entry's files whose text differs from `stored` (without
    // a safety copy: these files never had one); a file that could not be read is never
    // touched. `stored` is brought up to what the files hold. When any file changed, sets
    // DataUpdated and announces historyChanged(code) once. One failure per file not written.
    QVector<Failure> saveEntryFiles(const CustomerFiles& files, const QString& logKey,
                                    const EntryFilesText& text, StoredEntryFiles& stored);
    // Removes the entry at `index` (file order) from `entries`, rewrites the history file and
    // removes the entry's memo files unless another entry keeps the key (each copied first);
    // then sets DataUpdated and announces historyChanged(code). Fails, with `entries` and
    // every file unchanged and nothing announced, when the history cannot be rewritten.
    Result<EntryDeletion> deleteHistoryEntry(const CustomerFiles& files,
                                             QVector<UserLogRow>& entries, qsizetype index,
                                             bool originalDamaged);
    // Removes a deleted customer's history file and memo files (each copied first, nothing
    // removed unless every copy was made); once the history file is gone, sets DataUpdated
    // and announces historyChanged(code).
    CustomerFilesRemoval removeCustomerFiles(const QString& code, Clock& clock,
                                             int pauseMs = 500);
    // Writes the staff list (Man.Tbl) and the kinds list (Syubetsu.Tbl), then the writes of
    // `alongside`, all or nothing: when one fails, the files written before it get their
    // previous bytes back (those that cannot are added to notRestored). Refused, with nothing
    // written, while either list's file could not be read. On success sets DataUpdated and
    // announces namesChanged once for each list whose names changed.
    Status saveNameLists(const QStringList& staff, const QStringList& kinds,
                         const QList<PlannedWrite>& alongside, QStringList& notRestored);

signals:
    void customersChanged();
    void scheduleChanged();
    void mastersChanged(kivora::DataStore::Master which);
    void historyChanged(const QString& userCd);
    void namesChanged(kivora::DataStore::NameList which);

private:
    // When and how large a table file was as the store last read or wrote it; a file that
    // another program replaced shows a different stamp, and is read again.
    struct FileStamp {
        QDateTime modified;
        qint64 size = -1; // no file
        static FileStamp of(const QString& path);
        bool operator==(const FileStamp&) const = default;
    };

    // A master as the store last read or wrote it.
    template <MasterRecord Record> struct HeldMaster {
        bool loaded = false;
        FileStamp stamp;
        TableRead<Record> table;
        std::optional<Failure> unreadable;
    };
    template <MasterRecord Record> HeldMaster<Record>& held();
    template <MasterRecord Record> HeldMaster<Record>& ensureMaster();
    template <MasterRecord Record> QString masterPath() const;

    HeldMaster<SekoRow> works_;
    HeldMaster<ZairyoRow> parts_;

    // A name list as the store last read it.
    struct HeldNames {
        bool loaded = false;
        FileStamp stamp;
        TableText table;
    };
    HeldNames& ensureNames(NameList which);
    QString namesPath(NameList which) const;
    HeldNames staff_, kinds_;

    void ensureCustomers();
    void makeDuplicateIndex();

    // Kivo.dat as the store last read or wrote it.
    struct HeldSchedule {
        bool loaded = false;
        QString path;
        FileStamp stamp;
        QStringList lines;
        LineSources sources;
        TextEncoding encoding = TextEncoding::Cp932;
        ScheduleRead read;
    };
    HeldSchedule& ensureSchedule();
    HeldSchedule schedule_;

    MainState& state_;
    bool customersLoaded_ = false;
    // User.Tbl as the store last read or wrote it.
    FileStamp customersStamp_;
    TableRead<CustomerRecord> customers_;
    std::optional<Failure> customersUnreadable_;
    std::optional<DuplicateIndex> duplicates_;
    PostalCodes postal_;
};

} // namespace kivora
