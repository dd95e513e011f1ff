/*
 * Extracts follow-up rows from customer history files and serves their cells. extractFollowUps
 * scans the customer table on several threads. For each customer whose address matches the area,
 * it reads the history file, and every line meeting the date, staff, kind, work-number and part
 * conditions becomes an Entry holding offsets into that text and indices of its part names. The
 * texts, customer fields and part-name table sit in one FollowUpTables shared by all rows, so a
 * row stores no strings of its own. FollowUpRow resolves its cells through those tables, and
 * sortRecords orders the rows.
 */
#include "store/queries/FollowUp.h"

#include "store/files/FieldViews.h"
#include "store/files/TableFile.h"
#include "store/records/History.h"

#include <QHash>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <limits>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

namespace kivora {

namespace {

// Fields of a history line, 0-based: 1 date, 2 kind, 3 work name, 4 work number,
// 5 + 2k part number and 6 + 2k model number of part k, 18 staff.
constexpr int kHistoryFields = FollowUpRow::kHistoryFields;
constexpr int kDate = 1, kKind = 2, kWorkName = 3, kWorkNumber = 4, kStaff = 18;
// Part k runs from 0 to 4: part 2 has its number in field 9 and its model in field 10.
constexpr int partNumberField(int k) {
    return 5 + 2 * k;
}
constexpr int modelField(int k) {
    return 6 + 2 * k;
}

// Customer fields kept by a row, in this order.
enum CustomerField { CuCode, CuName, CuAddress, CuZip, CuTel1, CuTel2, CustomerFieldCount };

} // namespace

FollowUpRow::Entry FollowUpRow::entryOf(qint32 text, const QString& source, QStringView line,
                                        const std::array<qint32, 5>& partNames) {
    Entry entry;
    entry.text = text;
    // line must be a view into source; its offset from source's start is what line() later slices
    // by.
    entry.lineStart = qint32(line.data() - source.constData());
    entry.lineLength = qint32(line.size());
    entry.partNames = partNames;
    // Spans are quint16, so a line longer than 65535 keeps none, and historyField splits it again
    // on each read.
    if (line.size() > std::numeric_limits<quint16>::max())
        return entry;
    const auto fields = fieldViews<kHistoryFields>(line);
    for (size_t i = 0; i < fields.size(); ++i) {
        // An empty field keeps the span the Entry starts with.
        if (fields[i].isEmpty())
            continue;
        entry.spans[2 * i] = quint16(fields[i].data() - line.data());
        entry.spans[2 * i + 1] = quint16(fields[i].size());
    }
    return entry;
}

FollowUpRow FollowUpRow::fromCells(const QStringList& cells) {
    // Columns are 1-based; a column past the cells gives an empty string.
    const auto at = [&cells](int column) { return cells.value(column - 1); };
    QStringList fields(kHistoryFields);
    fields[kDate] = at(FuDate);
    fields[kKind] = at(FuSyubetsu);
    fields[kWorkName] = at(FuSName);
    fields[kWorkNumber] = at(FuSNo);
    fields[kStaff] = at(FuMan);
    auto tables = std::make_shared<FollowUpTables>();
    // Slot 0 of the name table holds an empty name, the index a part without a known name refers
    // to.
    tables->partNames.emplace_back();
    std::array<qint32, 5> names{};
    for (int k = 0; k < 5; ++k) {
        // Each part takes three consecutive columns: number, name and model.
        fields[partNumberField(k)] = at(FuFirstPart + 3 * k);
        names[size_t(k)] = qint32(tables->partNames.size());
        tables->partNames.push_back(at(FuFirstPart + 3 * k + 1));
        fields[modelField(k)] = at(FuFirstPart + 3 * k + 2);
    }
    tables->texts.push_back(fields.join(u','));
    tables->customers.push_back(
        {at(FuUserCd), at(FuUserName), at(FuAddress), at(FuZip), at(FuTel1), at(FuTel2)});
    const QString& text = tables->texts.front();
    // The joined line is the whole text, so it starts at offset 0 of text slot 0.
    const Entry entry = entryOf(0, text, text, names);
    return FollowUpRow(std::move(tables), entry);
}

QStringView FollowUpRow::line() const {
    return QStringView(tables_->texts[size_t(entry_.text)])
        .sliced(entry_.lineStart, entry_.lineLength);
}

QStringView FollowUpRow::historyField(int index) const {
    if (!tables_)
        return {};
    if (entry_.lineLength > std::numeric_limits<quint16>::max())
        return fieldViews<kHistoryFields>(line())[size_t(index)];
    return line().sliced(entry_.spans[size_t(2 * index)], entry_.spans[size_t(2 * index + 1)]);
}

QString FollowUpRow::customerField(int field) const {
    return tables_ ? tables_->customers[size_t(entry_.text)][size_t(field)] : QString();
}

QStringView FollowUpRow::dateView() const {
    return historyField(kDate);
}

QString FollowUpRow::cell(int column) const {
    // Columns from FuFirstPart up to FuUserCd are part triples: FuFirstPart + 7 gives k = 2 and
    // remainder 1, which is the name of part 2.
    if (column >= FuFirstPart && column < FuUserCd) {
        const int k = (column - FuFirstPart) / 3;
        switch ((column - FuFirstPart) % 3) {
        case 0:
            return historyField(partNumberField(k)).toString();
        case 1:
            return tables_ ? tables_->partNames[size_t(entry_.partNames[size_t(k)])] : QString();
        default:
            return historyField(modelField(k)).toString();
        }
    }
    switch (column) {
    case FuDate:
        return historyField(kDate).toString();
    case FuMan:
        return historyField(kStaff).toString();
    case FuSyubetsu:
        return historyField(kKind).toString();
    case FuSNo:
        return historyField(kWorkNumber).toString();
    case FuSName:
        return historyField(kWorkName).toString();
    case FuUserCd:
        return customerField(CuCode);
    case FuUserName:
        return customerField(CuName);
    case FuAddress:
        return customerField(CuAddress);
    case FuZip:
        return customerField(CuZip);
    case FuTel1:
        return customerField(CuTel1);
    case FuTel2:
        return customerField(CuTel2);
    default:
        return {};
    }
}

void sortRecords(QVector<FollowUpRow>& rows, int column) {
    // The date column sorts through dateView, a view of the stored field; other columns go through
    // the generic sortRecords.
    if (column == FuDate)
        sortRecordsByDate(rows, column, [](const FollowUpRow& row) { return row.dateView(); });
    else
        sortRecords<FollowUpRow>(rows, column);
}

int followUpSortColumn(FollowUpSort sort) {
    switch (sort) {
    case FollowUpSort::Date:
        return FuDate;
    case FollowUpSort::Address:
        return FuAddress;
    case FollowUpSort::Staff:
        return FuMan;
    case FollowUpSort::Customer:
        return FuUserCd;
    }
    // A value outside the enumerators falls back to the date column.
    return FuDate;
}

namespace {

using HistoryFields = std::array<QStringView, kHistoryFields>;

// One listed part number equal to any of the five numbers, or one model prefix starting any of the
// five models, is enough. Empty list entries are ignored, and when nothing is asked the condition
// holds. Example: numbers {"", "A1"} match a line whose part 3 is A1.
bool partsConditionHolds(const FollowUpConditions& c, const HistoryFields& f) {
    bool anyAsked = false;
    for (const QString& number : c.partNumbers) {
        if (number.isEmpty())
            continue;
        anyAsked = true;
        for (int k = 0; k < 5; ++k)
            if (f[size_t(partNumberField(k))] == number)
                return true;
    }
    for (const QString& model : c.modelPrefixes) {
        if (model.isEmpty())
            continue;
        anyAsked = true;
        for (int k = 0; k < 5; ++k)
            if (f[size_t(modelField(k))].startsWith(model))
                return true;
    }
    return !anyAsked;
}

bool entryMatches(const FollowUpConditions& c, const HistoryFields& f) {
    const QStringView date = f[kDate];
    // Dates compare as text, so from and to must be written like the history's dates for the range
    // to work; an empty date never matches.
    if (date.isEmpty() || date < QStringView(c.from) || date > QStringView(c.to))
        return false;
    if (!c.man.isEmpty() && f[kStaff] != c.man)
        return false;
    if (!c.syubetsu.isEmpty() && f[kKind] != c.syubetsu)
        return false;
    if (!c.sNo.isEmpty() && f[kWorkNumber] != c.sNo)
        return false;
    return partsConditionHolds(c, f);
}

// Part number -> index of its name in the run's name table, from the first master record
// that carries the number; the keys are views into the master's records.
using PartNames = std::unordered_map<std::u16string_view, qint32>;
std::u16string_view key(QStringView text) {
    return {text.utf16(), size_t(text.size())};
}
// try_emplace keeps the first record of a duplicated number. The keys view the parts' SNo strings,
// so parts must outlive the map.
PartNames partNames(const QVector<ZairyoRow>& parts, std::vector<QString>& nameTable) {
    PartNames names;
    names.reserve(size_t(parts.size()));
    nameTable.reserve(size_t(parts.size()) + 1);
    nameTable.emplace_back();
    for (const ZairyoRow& part : parts) {
        if (!part.SNo.isEmpty() &&
            names.try_emplace(key(part.SNo), qint32(nameTable.size())).second)
            nameTable.push_back(part.SName);
    }
    return names;
}

std::array<QString, 6> customerOfLine(QStringView line) {
    // UserCD, UserName, Kana, Zip, Address, Tel1, Tel2
    const auto f = fieldViews<7>(line);
    std::array<QString, 6> customer;
    customer[CuCode] = f[0].toString();
    customer[CuName] = f[1].toString();
    customer[CuAddress] = f[4].toString();
    customer[CuZip] = f[3].toString();
    customer[CuTel1] = f[5].toString();
    customer[CuTel2] = f[6].toString();
    return customer;
}

std::array<qint32, 5> partNamesOf(const HistoryFields& f, const PartNames& names) {
    std::array<qint32, 5> out{};
    for (int k = 0; k < 5; ++k) {
        const QStringView number = f[size_t(partNumberField(k))];
        if (number.isEmpty())
            continue;
        const auto found = names.find(key(number));
        // An unknown number keeps index 0, the empty name.
        if (found != names.end())
            out[size_t(k)] = found->second;
    }
    return out;
}

struct BlockResult {
    std::vector<FollowUpRow::Entry> entries;
    QStringList unreadableFiles;
};

// Reads customer `index` into its slots of the tables (each customer's slots are written
// by the one thread that takes it) and its matching entries into the block.
void extractCustomer(const FollowUpConditions& c, const FollowUpInput& input,
                     const PartNames& names, qsizetype index, FollowUpTables& tables,
                     BlockResult& out) {
    const QStringView userLine = input.userLines[index];
    // The address, field 4 of the user line, is tested against the area; field 0 is the customer
    // code that names the files.
    const auto user = fieldViews<5>(userLine);
    if (!c.area.isEmpty() && !followUpAreaMatches(c, user[4]))
        return;
    const CustomerFiles files(input.dataFolder, user[0].toString());
    if (!files.isUsable())
        return;
    DecodedFile file = readDecodedFile(files.historyPath());
    // A missing history file is skipped silently; one that cannot be decoded is listed in
    // unreadableFiles.
    if (!file.exists)
        return;
    if (file.failure) {
        out.unreadableFiles.append(files.historyPath());
        return;
    }
    // The text is moved into the customer's own slot before the scan, so the views in each Entry
    // point into the stored string; it must not be reassigned afterwards.
    QString& text = tables.texts[size_t(index)];
    text = std::move(file.decoded.text);
    bool anyRow = false;
    forEachLine(text, [&](QStringView line) {
        const HistoryFields f = fieldViews<kHistoryFields>(line);
        if (!entryMatches(c, f))
            return;
        anyRow = true;
        out.entries.push_back(
            FollowUpRow::entryOf(qint32(index), text, line, partNamesOf(f, names)));
    });
    // Customer fields are stored only for a customer with a match; otherwise the text is cleared
    // to free its memory.
    if (anyRow)
        tables.customers[size_t(index)] = customerOfLine(userLine);
    else
        text.clear();
}

} // namespace

int followUpThreadCount(qsizetype customers, int wanted) {
    const int most = wanted > 0 ? wanted : std::max(1, QThread::idealThreadCount());
    // One thread per 64 customers, at least one and at most wanted or the ideal count. With an
    // ideal count of 8, 1000 customers give 8 threads and 100 give 1.
    return int(std::clamp<qsizetype>(customers / 64, 1, most));
}

void runOnThreads(int threads, const std::function<void()>& work) {
    // The calling thread does one share itself, so threads - 1 helpers start; all of them are
    // joined before returning.
    std::vector<std::thread> helpers;
    for (int t = 1; t < threads; ++t)
        helpers.emplace_back(work);
    work();
    for (std::thread& helper : helpers)
        helper.join();
}

bool followUpAreaMatches(const FollowUpConditions& conditions, QStringView address) {
    return address.startsWith(conditions.area);
}

bool followUpEntryMatches(const FollowUpConditions& conditions, QStringView historyLine) {
    return entryMatches(conditions, fieldViews<kHistoryFields>(historyLine));
}

FollowUpResult extractFollowUps(const FollowUpConditions& conditions, const FollowUpInput& input) {
    FollowUpResult result;
    // A from greater than to as text means an empty range, so no file is read.
    if (!input.userTableExists || conditions.from > conditions.to)
        return result;
    auto tables = std::make_shared<FollowUpTables>();
    const PartNames names = partNames(input.parts, tables->partNames);
    const QStringList& users = input.userLines;
    tables->texts.resize(size_t(users.size()));
    tables->customers.resize(size_t(users.size()));

    // Customers are taken in blocks by whichever thread is free; each block keeps its
    // entries, and the blocks are joined in customer order at the end.
    constexpr qsizetype kBlock = 32;
    // Rounded-up division: 100 customers give 4 blocks, the last holding 4.
    const qsizetype blockCount = (users.size() + kBlock - 1) / kBlock;
    std::vector<BlockResult> blocks(static_cast<size_t>(blockCount));
    std::atomic<qsizetype> nextBlock{0};
    const auto work = [&] {
        // Each increment hands a block to exactly one thread; a thread stops at the first number
        // past the last block.
        for (qsizetype b = nextBlock++; b < blockCount; b = nextBlock++) {
            const qsizetype end = std::min(users.size(), (b + 1) * kBlock);
            for (qsizetype i = b * kBlock; i < end; ++i)
                extractCustomer(conditions, input, names, i, *tables, blocks[size_t(b)]);
        }
    };
    runOnThreads(followUpThreadCount(users.size(), input.threads), work);

    qsizetype total = 0;
    for (const BlockResult& block : blocks)
        total += qsizetype(block.entries.size());
    // The tables become const only after every thread has been joined, and no row sees them before
    // that.
    const std::shared_ptr<const FollowUpTables> shared = std::move(tables);
    result.rows.reserve(total);
    // Appending block by block keeps customer order, and within a customer the file's line order.
    for (BlockResult& block : blocks) {
        for (const FollowUpRow::Entry& entry : block.entries)
            result.rows.append(FollowUpRow(shared, entry));
        result.unreadableFiles += block.unreadableFiles;
    }
    return result;
}

} // namespace kivora
