#pragma once

#include "store/records/RecordSort.h"
#include "store/records/Records.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace kivora {

// What the follow-up list asks of a history entry and its customer. Empty texts ask
// nothing; dates are "yyyy/mm/dd" and both ends are included.
struct FollowUpConditions {
    QString from, to;
    QString area;     // beginning of the customer's address
    QString man;      // staff, exactly
    QString syubetsu; // entry kind, exactly
    QString sNo;      // work number, exactly
    // Part numbers (equal to one of the entry's five) and model or product numbers (one of
    // the entry's five begins with it) are alternatives: one hit among the given ones is
    // enough.
    QStringList partNumbers;
    QStringList modelPrefixes;
};

// What the rows of one extraction share: the decoded history files and the customers
// (both by customer index) and the part names of the master (index 0 is no name).
struct FollowUpTables {
    std::vector<QString> texts;
    std::vector<std::array<QString, 6>> customers; // code, name, address, postal code, TEL1, TEL2
    std::vector<QString> partNames;
};

// One row of the follow-up list: a matching history entry with its part names and its
// customer. Grid columns: 0 empty, 1 date, 2 staff, 3 kind, 4 work number, 5 work name,
// 6-20 the five parts (number, name, model number), 21 customer code, 22 name,
// 23 address, 24 postal code, 25 TEL1, 26 TEL2.
//
// A list can hold every entry of a large data folder, so a row keeps no copy of its
// fields and no text of its own: it holds indexes into the tables its extraction shares
// (one reference per row) and a cell is cut out when it is asked for.
class FollowUpRow {
public:
    static constexpr int kColumns = 27;
    static constexpr int kHistoryFields = 19;

    // Where a row's texts lie in its tables. Field spans are relative to the line start;
    // a line too long for them keeps no spans and is split again when asked.
    struct Entry {
        qint32 text = 0; // customer index: history text and customer
        qint32 lineStart = 0;
        qint32 lineLength = 0;
        std::array<qint32, 5> partNames{};
        std::array<quint16, 2 * kHistoryFields> spans{}; // start and length of each field
    };

    FollowUpRow() = default;
    FollowUpRow(std::shared_ptr<const FollowUpTables> tables, const Entry& entry)
        : tables_(std::move(tables)), entry_(entry) {}
    // A row from its 26 cells (grid columns 1-26), for lists made elsewhere.
    static FollowUpRow fromCells(const QStringList& cells);
    // The entry of the history line `line` (a view into texts[text]) with its spans.
    static Entry entryOf(qint32 text, const QString& source, QStringView line,
                         const std::array<qint32, 5>& partNames);

    QString cell(int column) const;
    // The entry date as a view into the row's text, valid while the row is.
    QStringView dateView() const;

private:
    QStringView historyField(int index) const;
    QStringView line() const;
    QString customerField(int field) const;

    std::shared_ptr<const FollowUpTables> tables_;
    Entry entry_;
};

// The columns of the follow-up list, named once for the grid, the CSV file, the workbook
// and the mailing labels. The grid counts them from 1 (its column 0 is the fixed left
// column); the rows handed to the outputs hold the grid's columns 1-26 and take them by
// exportIndex(). Each of the five parts has three columns from FuFirstPart on: number,
// name, model.
enum FollowUpColumn {
    FuDate = 1,
    FuMan = 2,
    FuSyubetsu = 3,
    FuSNo = 4,
    FuSName = 5,
    FuFirstPart = 6,
    FuUserCd = 21,
    FuUserName = 22,
    FuAddress = 23,
    FuZip = 24,
    FuTel1 = 25,
    FuTel2 = 26,
    FuLast = FuTel2,
};
// Where a column stands in a row of the outputs (the grid's cells without column 0).
constexpr int exportIndex(FollowUpColumn column) {
    return column - FuDate;
}
inline constexpr int kFollowUpExportColumns = FuLast;

// The four orders of the list: 作業日, 住所, 担当者, 顧客コード.
enum class FollowUpSort { Date, Address, Staff, Customer };
int followUpSortColumn(FollowUpSort sort);

// The grid sort of follow-up rows. Found before the general template, so the list and its
// model use it. When every date is "yyyy/mm/dd" the dates are ordered as numbers, which is
// the order the collation gives them, without building a text per row.
void sortRecords(QVector<FollowUpRow>& rows, int column);

// Whether one history entry (a line of User_<code>.Dat) meets the entry conditions (date,
// staff, kind, work, parts). An entry without a date never matches.
bool followUpEntryMatches(const FollowUpConditions& conditions, QStringView historyLine);
// Whether the address passes the area condition.
bool followUpAreaMatches(const FollowUpConditions& conditions, QStringView address);

struct FollowUpInput {
    QStringList userLines; // User.Tbl, in stored order
    bool userTableExists = true;
    QVector<ZairyoRow> parts; // the parts master, for the part names
    QString dataFolder;       // ends with "/"
    int threads = 0;          // 0: as many as the machine has cores
};

struct FollowUpResult {
    QVector<FollowUpRow> rows;   // customer order, then history file order
    QStringList unreadableFiles; // history files that exist but could not be read
};

// Every matching history entry of every customer that passes the area condition, read
// from the customers' history files. Customers are read on several threads; the rows come
// out in the same order as from one.
FollowUpResult extractFollowUps(const FollowUpConditions& conditions, const FollowUpInput& input);

// The threads the extraction reads `customers` customers on: `wanted` (0: one per core), but
// no more than one per 64 customers and at least one.
int followUpThreadCount(qsizetype customers, int wanted = 0);
// Runs `work` on `threads` threads, this one included, and returns when every run ended.
void runOnThreads(int threads, const std::function<void()>& work);

} // namespace kivora
