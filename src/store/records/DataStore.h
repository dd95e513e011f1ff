#pragma once

#include "store/base/Result.h"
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

struct MainState;

// The owner of the data folder's tables. It reads each table once, hands the windows its
// records, and writes every change through the one save path (safety copy into the
// system backup folder, atomic replace, lines nobody changed kept byte for byte); a write
// sets DataUpdated (the close-time generation backup) and is announced by a signal, so
// the windows that show the data refresh from it instead of polling a flag.
//
// Today it owns the customer table (User.Tbl), the work and parts masters, the staff and kinds
// lists and the postal tables, reads the schedule (Kivo.dat) and reads and writes a
// customer's history when asked; the schedule lines themselves (Memo_Yotei) are still kept in
// MainState.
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

    // Reads Kivo.dat into the schedule lines (Memo_Yotei with the bytes of each line). A
    // missing file leaves the lines as they were; failure and damage as for the customers.
    struct ScheduleRead {
        bool exists = false;
        std::optional<Failure> failure;
        std::optional<Failure> damage;
    };
    ScheduleRead loadSchedule();
    // Kivo.dat as it is now, for a window that edits a copy of the schedule and leaves the
    // shared lines alone until it saves.
    TableText readScheduleFile() const;
    // Tells the windows that the schedule lines changed (after a schedule change was
    // written).
    void announceScheduleChange();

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

    // ---- A customer's history: User_<code>.Dat, read when a window asks -----------------

    // The customer's history as it is in the file (not held: each opening reads it).
    Result<TableRead<UserLogRow>> history(const CustomerFiles& files) const;
    // Writes the entries (in file order) through the one save path and announces
    // historyChanged(code); `originalDamaged` as in SaveOptions.
    Status saveHistory(const CustomerFiles& files, const QVector<UserLogRow>& entries,
                       bool originalDamaged);

    // ---- Announcements of what the windows wrote ----------------------------------------
    // (They replace the ChangedFlag of earlier versions, which each opener polled after
    // exec().)

    // The history editor wrote a customer's history (an entry saved or deleted).
    void announceHistoryChange(const QString& userCd);

signals:
    void customersChanged();
    void scheduleChanged();
    void mastersChanged(kivora::DataStore::Master which);
    void historyChanged(const QString& userCd);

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
    HeldNames staff_, kinds_;

    void ensureCustomers();
    void makeDuplicateIndex();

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
