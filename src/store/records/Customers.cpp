/*
 * Turns customer-table lines into what the customer list shows, sorts and searches, reads and
 * writes the table, checks customer codes, and removes a customer's history and memo files. Each
 * list operation comes in two forms: one over parsed UserRow values and one over CustomerRecord,
 * which keeps the raw line and its source and cuts out a field only when asked. Both forms must
 * give the same texts, keys and orders. Writing sorts by code before saving. Removal copies every
 * file to the system backup folder before deleting any of them.
 */
#include "store/records/Customers.h"

#include "store/base/Clock.h"
#include "store/files/FieldViews.h"
#include "store/files/Zsubrtn.h"
#include "store/records/GridSort.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace kivora {

QString historyMarkOf(const QString& lastDate) {
    UserRow row;
    row.LastDate = lastDate;
    return row.hasHistory() ? QStringLiteral("◎") : QString();
}

// The key sorts most recent first when sorted ascending. For example, the digits 12345678 become
// 87654321, so a later date gives a smaller key.
QString recencyKeyOf(const QString& lastDate) {
    UserRow row;
    row.LastDate = lastDate;
    const QString date = row.lastDateOrDefault(); // always eight ASCII digits
    // 99999999 minus an eight-digit number borrows nowhere: every digit becomes 9 minus
    // itself, which keeps the leading zeros of the eight-digit key.
    QString key(date.size(), Qt::Uninitialized);
    QChar* out = key.data();
    for (const QChar digit : date)
        *out++ = QChar(char16_t(u'0' + (u'9' - digit.unicode())));
    return key;
}

// Columns outside the known set give an empty text, so they sort together and never match a prefix
// search.
QString customerColumnText(const UserRow& customer, int column) {
    switch (column) {
    case CustomerCol::Mark:
        return historyMarkOf(customer.LastDate);
    case CustomerCol::Code:
        return customer.UserCD;
    case CustomerCol::Name:
        return customer.UserName;
    case CustomerCol::Kana:
        return customer.Kana;
    case CustomerCol::Zip:
        return customer.Zip;
    case CustomerCol::Address:
        return customer.Address;
    case CustomerCol::Tel1:
        return customer.Tel1;
    case CustomerCol::Tel2:
        return customer.Tel2;
    case CustomerCol::LastDate:
        return customer.LastDate;
    case CustomerCol::Recency:
        return recencyKeyOf(customer.LastDate);
    default:
        return {};
    }
}

namespace {

// LastDate when it is eight digits, otherwise the date of a customer without history.
QStringView lastDateOrDefault(QStringView lastDate) {
    // Any value that is not exactly eight digits, including an empty one, counts as no history.
    if (lastDate.size() == 8 && IsAllDigits(lastDate))
        return lastDate;
    return u"19000101";
}

// The recency key of a LastDate written into out (eight characters), as recencyKeyOf.
void writeRecencyKey(QStringView lastDate, QChar* out) {
    // Writes exactly eight characters starting at out; the caller must provide that room.
    for (const QChar digit : lastDateOrDefault(lastDate))
        *out++ = QChar(char16_t(u'0' + (u'9' - digit.unicode())));
}

} // namespace

CustomerRecord CustomerRecord::of(const UserRow& row) {
    return {row.toLine(), row.source};
}

// Indexes outside 0..7 give an empty view instead of failing; index 7 is LastDate.
QStringView CustomerRecord::field(int index) const {
    if (index < 0 || index >= 8)
        return {};
    return fieldViews<8>(line)[size_t(index)];
}

UserRow CustomerRecord::row() const {
    UserRow customer = UserRow::fromLine(line);
    customer.source = source;
    return customer;
}

QString customerColumnText(const CustomerRecord& customer, int column) {
    switch (column) {
    case CustomerCol::Mark:
        // The mark is shown only when the stored date, after falling back to the default, differs
        // from the no-history date. This keeps it in step with historyMarkOf.
        return lastDateOrDefault(customer.field(7)) != UserRow::noLastDate()
                   ? QStringLiteral("◎")
                   : QString();
    case CustomerCol::Recency: {
        QString key(8, Qt::Uninitialized);
        writeRecencyKey(customer.field(7), key.data());
        return key;
    }
    default:
        // Columns Code through LastDate are taken to be consecutive and in field order, so
        // subtracting Code gives field index 0..7.
        return column >= CustomerCol::Code && column <= CustomerCol::LastDate
                   ? customer.field(column - CustomerCol::Code).toString()
                   : QString();
    }
}

// Gives the row indices in display order for a column and leaves the records where they are.
QVector<int> customerSortOrder(const QVector<CustomerRecord>& customers, int column) {
    // The keys point into the records' lines (or one buffer of recency keys), which outlive
    // the sort: no text is copied.
    QStringList keys;
    keys.reserve(customers.size());
    QString recency;
    if (column == CustomerCol::Recency) {
        // The buffer is sized once, before any key points into it. Growing it after the first
        // fromRawData would leave the earlier keys pointing at freed memory.
        recency.resize(customers.size() * 8);
        for (qsizetype i = 0; i < customers.size(); ++i) {
            QChar* out = recency.data() + i * 8;
            writeRecencyKey(customers[i].field(7), out);
            keys.append(QString::fromRawData(out, 8));
        }
        return gridSortOrder(keys);
    }
    for (const CustomerRecord& customer : customers) {
        if (column >= CustomerCol::Code && column <= CustomerCol::LastDate) {
            const QStringView field = customer.field(column - CustomerCol::Code);
            keys.append(QString::fromRawData(field.data(), field.size()));
        } else {
            keys.append(customerColumnText(customer, column));
        }
    }
    return gridSortOrder(keys);
}

// Returns the first row in the vector's current order whose column text starts with text. An empty
// text finds nothing instead of matching row 0.
int findCustomerByPrefix(const QVector<CustomerRecord>& customers, int column,
                         const QString& text) {
    if (text.isEmpty())
        return -1;
    for (int row = 0; row < customers.size(); ++row) {
        const bool shownAsStored = column >= CustomerCol::Code && column <= CustomerCol::LastDate;
        const bool found =
            shownAsStored
                ? customers[row].field(column - CustomerCol::Code).startsWith(text)
                : customerColumnText(customers[row], column).startsWith(text, Qt::CaseSensitive);
        if (found)
            return row;
    }
    return -1;
}

// A linear scan that returns the first row with that code; any later duplicates are never reached.
int findCustomerCode(const QVector<CustomerRecord>& customers, QStringView code) {
    for (int row = 0; row < customers.size(); ++row)
        if (customers[row].code() == code)
            return row;
    return -1;
}

QVector<UserRow> customerRowsOfLines(const QStringList& lines) {
    QVector<UserRow> customers;
    customers.reserve(lines.size());
    for (const QString& line : lines)
        customers.append(UserRow::fromLine(line));
    return customers;
}

namespace {

// The table read, or why the file could not be read.
template <typename Table> Result<Table> finishedRead(Table table, TableReadInfo info) {
    // A failed read returns only the failure, and whatever records were collected are dropped.
    if (info.failure)
        return *std::move(info.failure);
    table.exists = info.exists;
    table.damage = std::move(info.damage);
    table.encoding = info.encoding;
    return table;
}

} // namespace

Result<TableRead<UserRow>> readCustomerTable(const QString& userPath) {
    TableRead<UserRow> result;
    // Straight from the text into records: the list opens on every click of its button.
    TableReadInfo info =
        readTableLinesWithSources(userPath, [&result](QStringView line, const SourceLine& source) {
            result.records.append(UserRow::fromLine(line));
            result.records.last().source = source;
        });
    return finishedRead(std::move(result), std::move(info));
}

Result<TableRead<CustomerRecord>> readCustomerRecords(const QString& userPath) {
    TableRead<CustomerRecord> result;
    // An estimate from the file size, so the records seldom have to grow. The + 1 keeps the
    // reserve above zero for an empty or missing file.
    result.records.reserve(QFileInfo(userPath).size() / kShortestUsualLine + 1);
    TableReadInfo info =
        readTableLinesWithSources(userPath, [&result](QStringView line, const SourceLine& source) {
            result.records.append({line.toString(), source});
        });
    return finishedRead(std::move(result), std::move(info));
}

// Maps the sort choice to a column. Index 1 and any unknown index sort by code.
int customerSortColumn(int sortIndex) {
    switch (sortIndex) {
    case 0:
        return CustomerCol::Recency;
    case 2:
        return CustomerCol::Kana;
    case 3:
        return CustomerCol::Zip;
    case 4:
        return CustomerCol::Address;
    default:
        return CustomerCol::Code;
    }
}

QVector<int> customerSortOrder(const QVector<UserRow>& customers, int column) {
    QStringList keys;
    keys.reserve(customers.size());
    for (const UserRow& customer : customers)
        keys.append(customerColumnText(customer, column));
    return gridSortOrder(keys);
}

namespace {

// Each row is moved into its new place, so the moved-from entries are replaced whole by the sorted
// vector.
void sortCustomersByColumn(QVector<UserRow>& customers, int column) {
    const QVector<int> order = customerSortOrder(customers, column);
    QVector<UserRow> sorted;
    sorted.reserve(customers.size());
    for (int from : order)
        sorted.append(std::move(customers[from]));
    customers = std::move(sorted);
}

} // namespace

void sortCustomerRows(QVector<UserRow>& customers, int sortIndex) {
    sortCustomersByColumn(customers, customerSortColumn(sortIndex));
}

// The first number is the button that stays checked. Every other button, including the name
// button, falls back to the name search.
CustomerSearchField customerSearchField(int button) {
    switch (button) {
    case 2:
        return {2, CustomerCol::Kana,
                QStringLiteral("該当の顧客名(フリガナ)は見つかりませんでした。")};
    case 3:
        return {3, CustomerCol::Zip, QStringLiteral("該当の郵便番号は見つかりませんでした。")};
    case 4:
        return {4, CustomerCol::Address, QStringLiteral("該当の住所は見つかりませんでした。")};
    default:
        // The name search keeps "顧客名" (the reading order) checked but searches names.
        return {2, CustomerCol::Name, QStringLiteral("該当の顧客名は見つかりませんでした。")};
    }
}

int findCustomerByPrefix(const QVector<UserRow>& customers, int column, const QString& text) {
    if (text.isEmpty())
        return -1;
    for (int row = 0; row < customers.size(); ++row)
        if (customerColumnText(customers[row], column).startsWith(text, Qt::CaseSensitive))
            return row;
    return -1;
}

int findCustomerCode(const QVector<UserRow>& customers, const QString& code) {
    for (int row = 0; row < customers.size(); ++row)
        if (customers[row].UserCD == code)
            return row;
    return -1;
}

// Changes the mask's blank character to the spaces the table stores; maskTextOfZip does the
// reverse, so the two round-trip.
QString zipOfMaskDisplay(const QString& displayText, QChar blank) {
    QString zip = displayText;
    zip.replace(blank, u' ');
    return zip;
}

QString maskTextOfZip(const QString& zip, QChar blank) {
    QString text = zip;
    text.replace(u' ', blank);
    return text;
}

// Skips the character at index 3: "123-4567" becomes "1234567".
QString zipLookupKey(const QString& zip) {
    return zip.left(3) + zip.mid(4, 4);
}

// An empty leaveOutCode keeps every row; otherwise every row with that code is dropped, duplicates
// included.
QStringList customerTableLines(const QVector<UserRow>& customers, const QString& leaveOutCode) {
    QStringList lines;
    lines.reserve(customers.size());
    for (const UserRow& customer : customers) {
        if (!leaveOutCode.isEmpty() && customer.UserCD == leaveOutCode)
            continue;
        lines.append(customer.toLine());
    }
    return lines;
}

Status saveCustomerRows(const QString& userPath, const QVector<UserRow>& customers,
                        const SaveOptions& options) {
    return saveTableRecords(userPath, customers, options);
}

// The customers arrive by value, so the caller's order is untouched while the saved table is in
// code order.
Status writeCustomerTable(const QString& userPath, const QString& bkupSystemFolder,
                          QVector<UserRow> customers, const QString& leaveOutCode,
                          TextEncoding encoding, bool originalDamaged) {
    sortCustomersByColumn(customers, CustomerCol::Code);
    if (!leaveOutCode.isEmpty())
        customers.removeIf(
            [&leaveOutCode](const UserRow& customer) { return customer.UserCD == leaveOutCode; });
    SaveOptions options;
    options.bkupSystemFolder = bkupSystemFolder;
    options.encoding = encoding;
    options.originalDamaged = originalDamaged;
    return saveCustomerRows(userPath, customers, options);
}

namespace {

bool isControl(QChar c) {
    // Covers C0 controls, DEL, and anything else Unicode classes as a control, such as C1.
    return c.unicode() < 0x20 || c.unicode() == 0x7F || c.category() == QChar::Other_Control;
}

bool isBlank(QChar c) {
    // Also counts the ideographic space U+3000, which isSpace alone would not treat as a blank at
    // the edges of a code.
    return c.isSpace() || c == QChar(0x3000);
}

// The longest file name built from a code: <code>_Memo_<15-character key>1.dat.
constexpr int kLongestSuffixLength = 26;
constexpr int kFileNameBytes = 255;

} // namespace

// Rejects path separators, control characters and any "..", so a code cannot lead out of the data
// folder. An empty text passes; customerCodeProblem checks for that first.
bool isFileNamePart(QStringView text) {
    for (QChar c : text)
        if (c == u'/' || c == u'\\' || isControl(c))
            return false;
    return !text.contains(u"..");
}

std::optional<Refusal> customerCodeProblem(const QString& code) {
    if (code.isEmpty())
        return Refusal{RefusalReason::CodeEmpty};
    if (!isFileNamePart(code))
        return Refusal{RefusalReason::CodeNotFileNamePart, code};
    return std::nullopt;
}

// Stricter than customerCodeProblem, for codes about to be created. It also refuses characters
// that file names elsewhere cannot hold, blanks at either end, and names that would be too long.
// The first offending character found is the one named.
std::optional<Refusal> newCustomerCodeProblem(const QString& code) {
    static const QString kNotInFileNames = QStringLiteral("/\\:*?\"<>|");
    for (QChar c : code) {
        if (isControl(c))
            return Refusal{RefusalReason::CodeControlCharacter};
        if (kNotInFileNames.contains(c))
            return Refusal{RefusalReason::CodeForbiddenCharacter, QString(c)};
    }
    if (code.contains(QStringLiteral("..")))
        return Refusal{RefusalReason::CodeDoubleDot};
    if (!code.isEmpty() && (isBlank(code.front()) || isBlank(code.back())))
        return Refusal{RefusalReason::CodeEdgeBlank};
    // Counted in UTF-8 bytes: a 229-byte code plus the 26-byte suffix fits in 255, but a 230-byte
    // code does not.
    if (code.toUtf8().size() + kLongestSuffixLength > kFileNameBytes)
        return Refusal{RefusalReason::CodeTooLong};
    // The checks above exclude everything isFileNamePart rejects, so a code accepted here is also
    // a valid file name part.
    Q_ASSERT(isFileNamePart(code));
    return std::nullopt;
}

namespace {

struct FileToRemove {
    QString path;
    int entry; // index of the history line it belongs to, -1 for the history file
};

} // namespace

// A customer with no history file gets an empty result with no status, the same as an unusable
// code.
CustomerFilesRemoval removeCustomerFiles(const QString& dataFolder, const QString& bkupSystemFolder,
                                         const QString& code, Clock& clock, int pauseMs) {
    CustomerFilesRemoval result;
    // No file can belong to a code that would lead out of the data folder.
    if (!isFileNamePart(code))
        return result;
    const QString historyPath = joinPath(dataFolder, userLogFileName(code));
    const TableText history = readTableFile(historyPath);
    if (!history.exists)
        return result;
    if (history.failure) {
        result.status = *history.failure;
        return result;
    }

    // Old files hold entries that share a key, and with it the memo files: each file is
    // collected once.
    QVector<FileToRemove> memos;
    QSet<QString> keysSeen;
    for (int entry = 0; entry < history.lines.size(); ++entry) {
        // Field 1 of a history line is the key that names its memo files.
        const QString logKey = fieldOf(history.lines[entry], 1);
        if (!isFileNamePart(logKey) || keysSeen.contains(logKey))
            continue;
        keysSeen.insert(logKey);
        // Each key can have memo files 1 and 2; only those that exist are listed.
        for (int which = 1; which <= 2; ++which) {
            const QString path = joinPath(dataFolder, memoFileName(code, logKey, which));
            if (QFileInfo(path).isFile())
                memos.append({path, entry});
        }
    }

    QStringList toCopy{historyPath};
    for (const FileToRemove& memo : memos)
        toCopy.append(memo.path);
    // Every file is copied before any is removed, so a failed copy leaves all of them in place.
    for (const QString& path : toCopy) {
        if (!CopyToSystemBackup(path, bkupSystemFolder)) {
            result.status = fail(Cause::NotRemovedWithoutSafetyCopy, path, bkupSystemFolder);
            return result;
        }
    }

    if (QFile historyFile(historyPath); !historyFile.remove()) {
        result.status = fail(Cause::RemoveFailed, historyPath, historyFile.errorString());
        return result;
    }
    result.removed.append(historyPath);

    // The memos were collected in entry order, so one cursor walks them in step with the entries.
    int next = 0;
    for (int entry = 0; entry < history.lines.size(); ++entry) {
        for (; next < memos.size() && memos[next].entry == entry; ++next) {
            if (QFile memo(memos[next].path); !memo.remove()) {
                // The copy in the system backup folder is kept.
                result.status = fail(Cause::RemoveFailed, memos[next].path, memo.errorString());
                return result;
            }
            result.removed.append(memos[next].path);
        }
        // Pauses once per history entry, including entries that had no memo files.
        clock.pause(pauseMs);
    }
    return result;
}

} // namespace kivora
