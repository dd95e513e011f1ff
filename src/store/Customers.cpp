/*
 * Converts customers between UserRow records, the string rows of the customer list and the lines
 * of the customer table file, keeping the history mark and recency key cells in step with the last
 * date. Reading decodes the table file into list rows. Writing sorts the rows by code, can leave
 * out one code, and saves through saveTableLines with a system backup folder. Customer codes are
 * checked before use because they become parts of file names. Removing a customer's files copies
 * every file to the backup before deleting any of them.
 */
#include "Customers.h"

#include "Clock.h"
#include "GridSort.h"
#include "Zsubrtn.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kivora {

QString historyMarkOf(const QString& lastDate) {
    UserRow row;
    row.LastDate = lastDate;
    return row.hasHistory() ? QStringLiteral("◎") : QString();
}

// The date comes from lastDateOrDefault, so an empty or unusable LastDate still yields an
// eight-digit key.
QString recencyKeyOf(const QString& lastDate) {
    UserRow row;
    row.LastDate = lastDate;
    const QString date = row.lastDateOrDefault(); // always eight ASCII digits
    // 99999999 minus an eight-digit number borrows nowhere: every digit becomes 9 minus
    // itself, which keeps the leading zeros of the eight-digit key.
    QString key(date.size(), Qt::Uninitialized);
    QChar* out = key.data();
    // Example: 12345678 becomes 87654321, and the later 12345679 becomes 87654320. Later dates
    // therefore get smaller keys, and an ascending sort on this column lists the most recent
    // first.
    for (const QChar digit : date)
        *out++ = QChar(char16_t(u'0' + (u'9' - digit.unicode())));
    return key;
}

namespace {

// The list row of a customer whose fields are no longer needed elsewhere: the fields move
// into their cells.
QStringList listRowTakingFields(UserRow customer) {
    // Both derived cells read LastDate, so they must be computed before the fields are moved out.
    QString mark = historyMarkOf(customer.LastDate);
    QString recency = recencyKeyOf(customer.LastDate);
    QStringList cells;
    cells.reserve(CustomerCol::Count);
    // The cell order must match CustomerCol: the mark, then the eight fields, then the recency
    // key. customerOfListRow reads the fields back by those columns.
    cells.append(std::move(mark));
    for (QString* field : {&customer.UserCD, &customer.UserName, &customer.Kana, &customer.Zip,
                           &customer.Address, &customer.Tel1, &customer.Tel2, &customer.LastDate})
        cells.append(std::move(*field));
    cells.append(std::move(recency));
    return cells;
}

} // namespace

QStringList customerListRow(const UserRow& customer) {
    // The customer is copied into the by-value parameter, so the caller's row keeps its fields.
    return listRowTakingFields(customer);
}

UserRow customerOfListRow(const QStringList& cells) {
    // value() gives an empty string for a missing column, so a short row yields empty fields
    // instead of an out-of-range access.
    const auto cell = [&](int column) { return cells.value(column); };
    return {cell(CustomerCol::Code), cell(CustomerCol::Name),    cell(CustomerCol::Kana),
            cell(CustomerCol::Zip),  cell(CustomerCol::Address), cell(CustomerCol::Tel1),
            cell(CustomerCol::Tel2), cell(CustomerCol::LastDate)};
}

void refreshDerivedCells(QStringList& cells) {
    // Pads a short row so that the Mark and Recency assignments below stay in range.
    while (cells.size() < CustomerCol::Count)
        cells.append(QString());
    cells[CustomerCol::Mark] = historyMarkOf(cells[CustomerCol::LastDate]);
    cells[CustomerCol::Recency] = recencyKeyOf(cells[CustomerCol::LastDate]);
}

QVector<QStringList> customerRowsOfLines(const QStringList& lines) {
    QVector<QStringList> rows;
    rows.reserve(lines.size());
    for (const QString& line : lines)
        rows.append(listRowTakingFields(UserRow::fromLine(line)));
    return rows;
}

CustomerTable readCustomerTable(const QString& userPath) {
    const TableText table = readTableFile(userPath);
    CustomerTable result;
    result.exists = table.exists;
    // A read failure travels as text beside whatever rows were built. The encoding is kept so a
    // later save can write the same format.
    result.readError = readFailureDetail(table.failure);
    result.encoding = table.encoding;
    result.rows = customerRowsOfLines(table.lines);
    return result;
}

// Index 1 and any unknown index both sort by code.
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

void sortCustomerRows(QVector<QStringList>& rows, int sortIndex) {
    gridSortRows(rows, customerSortColumn(sortIndex));
}

// The first value is the button reported back to the caller. The default case reports 2 whatever
// button was given.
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

// The match is case sensitive and returns the first row whose cell starts with text. An empty text
// returns -1 instead of matching every row.
int findCustomerByPrefix(const QVector<QStringList>& rows, int column, const QString& text) {
    if (text.isEmpty())
        return -1;
    for (int row = 0; row < rows.size(); ++row)
        if (rows[row].value(column).startsWith(text, Qt::CaseSensitive))
            return row;
    return -1;
}

int findCustomerCode(const QVector<QStringList>& rows, const QString& code) {
    for (int row = 0; row < rows.size(); ++row)
        if (rows[row].value(CustomerCol::Code) == code)
            return row;
    return -1;
}

// Turns the mask's blank characters into spaces so the text compares with stored zips;
// maskTextOfZip below does the reverse.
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

// Drops the character at index 3: for 123-4567 the key is 1234567. Shorter input gives a shorter
// key without error.
QString zipLookupKey(const QString& zip) {
    return zip.left(3) + zip.mid(4, 4);
}

QStringList customerTableLines(const QVector<QStringList>& rows, const QString& leaveOutCode) {
    QStringList lines;
    lines.reserve(rows.size());
    for (const QStringList& cells : rows) {
        // With an empty leaveOutCode every row is kept. Otherwise every row with that code is
        // dropped, including duplicates.
        if (!leaveOutCode.isEmpty() && cells.value(CustomerCol::Code) == leaveOutCode)
            continue;
        lines.append(customerOfListRow(cells).toLine());
    }
    return lines;
}

Status saveCustomerLines(const QString& userPath, const QString& bkupSystemFolder,
                         const QStringList& lines, TextEncoding encoding) {
    SaveOptions options;
    options.bkupSystemFolder = bkupSystemFolder;
    options.encoding = encoding;
    return saveTableLines(userPath, lines, options);
}

Status writeCustomerTable(const QString& userPath, const QString& bkupSystemFolder,
                          QVector<QStringList> rows, const QString& leaveOutCode,
                          TextEncoding encoding) {
    // rows is taken by value, so sorting it by code here leaves the caller's list in its own
    // order.
    gridSortRows(rows, CustomerCol::Code);
    return saveCustomerLines(userPath, bkupSystemFolder, customerTableLines(rows, leaveOutCode),
                             encoding);
}

namespace {

bool isControl(QChar c) {
    // Counts as a control any C0 character, DEL, and anything Unicode classes as a control.
    return c.unicode() < 0x20 || c.unicode() == 0x7F || c.category() == QChar::Other_Control;
}

bool isBlank(QChar c) {
    return c.isSpace() || c == QChar(0x3000);
}

// The longest file name built from a code: <code>_Memo_<15-character key>1.dat.
constexpr int kLongestSuffixLength = 26;
// The code's UTF-8 bytes plus the longest suffix must fit in this file-name length.
constexpr int kFileNameBytes = 255;

} // namespace

// Rejects both separator styles and control characters, so the text cannot name a subfolder. An
// empty text passes.
bool staysInFolder(QStringView text) {
    for (QChar c : text)
        if (c == u'/' || c == u'\\' || isControl(c))
            return false;
    return true;
}

QString newCustomerCodeProblem(const QString& code) {
    static const QString kNotInFileNames = QStringLiteral("/\\:*?\"<>|");
    for (QChar c : code) {
        if (isControl(c))
            return QStringLiteral("顧客コードに制御文字は使えません。");
        if (kNotInFileNames.contains(c))
            return QStringLiteral("顧客コードに「") + c +
                   QStringLiteral("」は使えません。\r\n顧客コードはファイル名の一部になるため、\r\n"
                                  "/ \\ : * ? \" < > | は使えません。");
    }
    // ".." is refused anywhere in the code, not only as a whole path component.
    if (code.contains(QStringLiteral("..")))
        return QStringLiteral("顧客コードに「..」は使えません。");
    // front() and back() are only read for a non-empty code. The empty code passes every check in
    // this function.
    if (!code.isEmpty() && (isBlank(code.front()) || isBlank(code.back())))
        return QStringLiteral("顧客コードの先頭と末尾に空白は使えません。");
    // The length is measured in UTF-8 bytes. A 229-character ASCII code passes (229 + 26 = 255)
    // and a 230-character one does not, while most Japanese characters cost three bytes each.
    if (code.toUtf8().size() + kLongestSuffixLength > kFileNameBytes)
        return QStringLiteral("顧客コードが長すぎます。");
    return {};
}

namespace {

struct FileToRemove {
    QString path;
    int entry; // index of the history line it belongs to, -1 for the history file
};

QString removalFailure(const QString& what, const QString& path) {
    return what + QStringLiteral("\r\n") + QDir::toNativeSeparators(path);
}

} // namespace

CustomerFilesRemoval removeCustomerFiles(const QString& dataFolder, const QString& bkupSystemFolder,
                                         const QString& code, Clock& clock, int pauseMs) {
    CustomerFilesRemoval result;
    // No file can belong to a code that would lead out of the data folder.
    if (!staysInFolder(code))
        return result;
    const QString historyPath = joinPath(dataFolder, userLogFileName(code));
    const TableText history = readTableFile(historyPath);
    // A customer without a history file has nothing to remove, so the result stays empty and
    // error-free.
    if (!history.exists)
        return result;
    // Memo file names come from the history lines, so an unreadable history stops the removal
    // before anything is touched.
    if (history.failure) {
        result.error = removalFailure(
            QStringLiteral("対応履歴を読み込めないため、顧客台帳を削除できません。"), historyPath);
        return result;
    }

    QVector<FileToRemove> memos;
    for (int entry = 0; entry < history.lines.size(); ++entry) {
        // Field 1 of a history line is the key that names its memo files. A key that would leave
        // the folder is skipped, and its files are neither copied nor deleted.
        const QString logKey = fieldOf(history.lines[entry], 1);
        if (!staysInFolder(logKey))
            continue;
        // Each entry may own memo files numbered 1 and 2. Only those present as files are listed,
        // in entry order.
        for (int which = 1; which <= 2; ++which) {
            const QString path = joinPath(dataFolder, memoFileName(code, logKey, which));
            if (QFileInfo(path).isFile())
                memos.append({path, entry});
        }
    }

    QStringList toCopy{historyPath};
    for (const FileToRemove& memo : memos)
        toCopy.append(memo.path);
    // Every file is copied before the first deletion, so a failed copy leaves all files in place.
    for (const QString& path : toCopy) {
        if (!CopyToSystemBackup(path, bkupSystemFolder)) {
            result.error = removalFailure(
                QStringLiteral(
                    "バックアップ用の控えを作成できないため、顧客台帳を削除できません。"),
                path);
            return result;
        }
    }

    // The history file goes first. If a later memo deletion fails, removed lists exactly what is
    // already gone.
    if (!QFile::remove(historyPath)) {
        result.error = removalFailure(QStringLiteral("対応履歴を削除できません。"), historyPath);
        return result;
    }
    result.removed.append(historyPath);

    int next = 0;
    for (int entry = 0; entry < history.lines.size(); ++entry) {
        // memos is in entry order, so a single running index walks it alongside the entries.
        for (; next < memos.size() && memos[next].entry == entry; ++next) {
            if (!QFile::remove(memos[next].path)) {
                result.error = removalFailure(
                    QStringLiteral(
                        "メモファイルを削除できませんでした（控えはバックアップにあります）。"),
                    memos[next].path);
                return result;
            }
            result.removed.append(memos[next].path);
        }
        // The pause happens once per history line, whether or not that line had memos: 100 lines
        // mean 100 pauses of pauseMs.
        clock.pause(pauseMs);
    }
    return result;
}

} // namespace kivora
