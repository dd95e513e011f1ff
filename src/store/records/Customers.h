#pragma once

#include "store/base/Refusal.h"
#include "store/files/Encoding.h"
#include "store/files/TableFile.h"
#include "store/records/Records.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

namespace kivora {

class Clock;

// Columns of the customer list: the mark, the eight fields of User.Tbl and the
// recency key that orders the list most recent first.
namespace CustomerCol {
inline constexpr int Mark = 0;
inline constexpr int Code = 1;
inline constexpr int Name = 2;
inline constexpr int Kana = 3;
inline constexpr int Zip = 4;
inline constexpr int Address = 5;
inline constexpr int Tel1 = 6;
inline constexpr int Tel2 = 7;
inline constexpr int LastDate = 8;
inline constexpr int Recency = 9;
inline constexpr int Count = 10;
} // namespace CustomerCol

// "◎" for a customer with history, else empty.
QString historyMarkOf(const QString& lastDate);
// 99999999 - LastDate with at least eight digits; a LastDate that is not eight digits
// counts as "19000101", so it sorts last.
QString recencyKeyOf(const QString& lastDate);

// The text a column of the customer list shows for a customer.
QString customerColumnText(const UserRow& customer, int column);

// The customers of User.Tbl lines, in file order.
QVector<UserRow> customerRowsOfLines(const QStringList& lines);

// One customer as the data store and the customer list hold it: its line of User.Tbl as
// one text, the fields cut out of it when asked for, and the bytes it was read from. A
// hundred thousand customers cost one string each instead of eight.
struct CustomerRecord {
    QString line;
    SourceLine source = {};

    // The record of a customer built or changed as fields (its source kept, so a row that
    // still makes its line is written back as it was read).
    static CustomerRecord of(const UserRow& row);
    // Field 0 to 7 of the line, split as UserRow::fromLine splits it.
    QStringView field(int index) const;
    QStringView code() const { return field(0); }
    UserRow row() const;
    // The line as written (saveTableRecords).
    const QString& toLine() const { return line; }
};

QString customerColumnText(const CustomerRecord& customer, int column);
QVector<int> customerSortOrder(const QVector<CustomerRecord>& customers, int column);
int findCustomerByPrefix(const QVector<CustomerRecord>& customers, int column,
                         const QString& text);
int findCustomerCode(const QVector<CustomerRecord>& customers, QStringView code);

// A missing file is an empty table; one that exists but cannot be read fails with
// Cause::ReadFailed.
Result<TableRead<UserRow>> readCustomerTable(const QString& userPath);

// The customers of User.Tbl as records that keep their lines (for the data store);
// failures as for readCustomerTable.
Result<TableRead<CustomerRecord>> readCustomerRecords(const QString& userPath);

// The five orders of the list: 0 most recent first, 1 code, 2 reading, 3 postal code,
// 4 address.
int customerSortColumn(int sortIndex);
// The order of the customers sorted by one column of the list (the grid comparison,
// equal texts keeping their order), as positions into `customers`.
QVector<int> customerSortOrder(const QVector<UserRow>& customers, int column);
void sortCustomerRows(QVector<UserRow>& customers, int sortIndex);

// One of the four searches (button 1 name, 2 reading, 3 postal code, 4 address).
struct CustomerSearchField {
    int sortIndex;      // the order chosen before searching
    int searchedColumn; // sorted by and searched
    QString notFoundMessage;
};
CustomerSearchField customerSearchField(int button);

// First row whose cell begins with text exactly (case and width sensitive); -1 when
// none does or text is empty.
int findCustomerByPrefix(const QVector<UserRow>& customers, int column, const QString& text);
// First customer whose code equals code exactly; -1 when none.
int findCustomerCode(const QVector<UserRow>& customers, const QString& code);

// Postal code as stored ("123-4567", spaces for empty positions) from the text a masked
// edit shows with blank as the placeholder, and back.
QString zipOfMaskDisplay(const QString& displayText, QChar blank = u'_');
QString maskTextOfZip(const QString& zip, QChar blank = u'_');
// The seven digits of a stored postal code without the hyphen (not checked).
QString zipLookupKey(const QString& zip);

// The lines of User.Tbl for the customers in the order given, without the customer code
// leaveOutCode (when not empty).
QStringList customerTableLines(const QVector<UserRow>& customers, const QString& leaveOutCode = {});
// Saves the customers, in the order given, as User.Tbl through the one save path; the
// line of a customer nobody changed goes back as the bytes it was read from.
Status saveCustomerRows(const QString& userPath, const QVector<UserRow>& customers,
                        const SaveOptions& options);
// Writes the rows in code order (the list comparison, so "10" before "9"), after copying
// the current file into the system backup folder; `originalDamaged` as in SaveOptions.
Status writeCustomerTable(const QString& userPath, const QString& bkupSystemFolder,
                          QVector<UserRow> customers, const QString& leaveOutCode = {},
                          TextEncoding encoding = TextEncoding::Cp932,
                          bool originalDamaged = false);

// ---- The customer code rule ----------------------------------------------------------
// A customer code (and an entry key) becomes part of the names of the customer's history,
// memo and attachment list files in the data folder. One rule decides which texts can:

// True when text can stand inside a file name of the data folder without naming another
// folder or file: no separator, no "..", no control character.
bool isFileNamePart(QStringView text);
// Why the history of an existing customer cannot be opened under its code (nothing when it
// can): an empty code, or one that is not a file-name part.
std::optional<Refusal> customerCodeProblem(const QString& code);
// Why a new customer code is refused, nothing when it can be used: beyond the rule above it
// must be a plain file-name part on every system the data folder may be carried to.
std::optional<Refusal> newCustomerCodeProblem(const QString& code);

// Removes a customer's history file and the memo files of its entries from the data
// folder, each first copied into the system backup folder. The attachment list files
// stay. Nothing is removed unless every copy was made; the history file goes before the
// memo files, so a failure part way leaves no history that names removed memos.
struct CustomerFilesRemoval {
    Status status;
    QStringList removed; // paths removed, in order
    // The history file is gone, so the customer can be taken out of the list even when
    // the status names a memo file that could not be removed.
    bool historyRemoved() const { return !removed.isEmpty(); }
};
CustomerFilesRemoval removeCustomerFiles(const QString& dataFolder, const QString& bkupSystemFolder,
                                         const QString& code, Clock& clock, int pauseMs = 500);

} // namespace kivora
