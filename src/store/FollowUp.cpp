/*
 * Searches every customer's history file for entries matching the follow-up conditions and turns
 * each match into a row. The row stores the decoded file text plus offsets into it rather than
 * copied fields. Customers are cut into blocks of 32 that threads claim through an atomic counter.
 * Each block collects its own rows and unreadable paths, and blocks are concatenated in customer
 * order after every thread joins, so the result order does not depend on scheduling. Part names
 * come from a map built once from the materials lines and only read by the threads.
 */
#include "FollowUp.h"

#include "FieldViews.h"
#include "History.h"
#include "TableFile.h"

#include <QHash>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

namespace kivora {

namespace {

// Fields of a history line, 0-based: 1 date, 2 kind, 3 work name, 4 work number,
// 5 + 2k part number and 6 + 2k model number of part k, 18 staff.
constexpr int kHistoryFields = FollowUpRow::kHistoryFields;
// With five parts, partNumberField(4) is 13 and modelField(4) is 14, so staff at 18 lies after
// every part field.
constexpr int kDate = 1, kKind = 2, kWorkName = 3, kWorkNumber = 4, kStaff = 18;
constexpr int partNumberField(int k) {
    return 5 + 2 * k;
}
constexpr int modelField(int k) {
    return 6 + 2 * k;
}

// Customer fields kept by a row, in this order.
enum CustomerField { CuCode, CuName, CuAddress, CuZip, CuTel1, CuTel2, CustomerFieldCount };

} // namespace

// line must be a view into source, because each field is stored as its offset and length within
// source. Empty fields write no span, and historyField reads a zero length as empty.
FollowUpRow::FollowUpRow(const QString& source, QStringView line, std::array<QString, 5> partNames,
                         QStringList customer)
    : source_(source), partNames_(std::move(partNames)), customer_(std::move(customer)) {
    const auto fields = fieldViews<kHistoryFields>(line);
    for (size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].isEmpty())
            continue;
        // The offset is counted in UTF-16 units from the start of source and stored as a 32-bit
        // value.
        spans_[2 * i] = qint32(fields[i].data() - source_.constData());
        spans_[2 * i + 1] = qint32(fields[i].size());
    }
}

// Rebuilds a row from grid cells by placing them back at their history field positions and joining
// with commas. The joined line is both source and view, so the row owns its text. Grid columns are
// 1-based here, hence column - 1.
FollowUpRow FollowUpRow::fromCells(const QStringList& cells) {
    const auto at = [&cells](int column) { return cells.value(column - 1); };
    QStringList fields(kHistoryFields);
    fields[kDate] = at(FuDate);
    fields[kKind] = at(FuSyubetsu);
    fields[kWorkName] = at(FuSName);
    fields[kWorkNumber] = at(FuSNo);
    fields[kStaff] = at(FuMan);
    std::array<QString, 5> names;
    for (int k = 0; k < 5; ++k) {
        // Each part takes three consecutive columns from FuFirstPart: number, name and model. Part
        // 2, for example, starts at FuFirstPart + 6.
        fields[partNumberField(k)] = at(FuFirstPart + 3 * k);
        names[size_t(k)] = at(FuFirstPart + 3 * k + 1);
        fields[modelField(k)] = at(FuFirstPart + 3 * k + 2);
    }
    const QString line = fields.join(u',');
    return FollowUpRow(
        line, line, std::move(names),
        {at(FuUserCd), at(FuUserName), at(FuAddress), at(FuZip), at(FuTel1), at(FuTel2)});
}

QString FollowUpRow::historyField(int index) const {
    const qint32 length = spans_[size_t(2 * index + 1)];
    return length == 0 ? QString() : source_.mid(spans_[size_t(2 * index)], length);
}

// The view avoids a copy during the date sort and stays valid only while this row's source is
// alive.
QStringView FollowUpRow::dateView() const {
    return QStringView(source_).mid(spans_[2 * kDate], spans_[2 * kDate + 1]);
}

// A part column splits as (column - FuFirstPart) / 3 for the part and % 3 for the field, so
// FuFirstPart + 7 is part 2's name. Names come from the materials lookup, not from the history
// line.
QString FollowUpRow::cell(int column) const {
    if (column >= FuFirstPart && column < FuUserCd) {
        const int k = (column - FuFirstPart) / 3;
        switch ((column - FuFirstPart) % 3) {
        case 0:
            return historyField(partNumberField(k));
        case 1:
            return partNames_[size_t(k)];
        default:
            return historyField(modelField(k));
        }
    }
    switch (column) {
    case FuDate:
        return historyField(kDate);
    case FuMan:
        return historyField(kStaff);
    case FuSyubetsu:
        return historyField(kKind);
    case FuSNo:
        return historyField(kWorkNumber);
    case FuSName:
        return historyField(kWorkName);
    case FuUserCd:
        return customer_.value(CuCode);
    case FuUserName:
        return customer_.value(CuName);
    case FuAddress:
        return customer_.value(CuAddress);
    case FuZip:
        return customer_.value(CuZip);
    case FuTel1:
        return customer_.value(CuTel1);
    case FuTel2:
        return customer_.value(CuTel2);
    default:
        return {};
    }
}

// The date column sorts on views into the stored text instead of building strings; every other
// column uses the generic cell sort.
void sortRecords(QVector<FollowUpRow>& rows, int column) {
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
    // Reached only for a value outside the enum, which falls back to the date.
    return FuDate;
}

namespace {

using HistoryFields = std::array<QStringView, kHistoryFields>;

// Empty numbers and prefixes are ignored. An exact part number or a model prefix found in any of
// the five parts satisfies the condition. When nothing is given, the condition holds.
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
    // Dates compare as text, which orders correctly for fixed-width digit dates. An entry without
    // a date never matches.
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

// Part number -> name from the first master line that carries the number; the keys are
// views into the master lines.
using PartNames = std::unordered_map<std::u16string_view, QString>;
// The key points into the QString's own buffer without copying, so the map is usable only while
// zairyoLines lives.
std::u16string_view key(QStringView text) {
    return {text.utf16(), size_t(text.size())};
}
PartNames partNames(const QStringList& zairyoLines) {
    PartNames names;
    names.reserve(size_t(zairyoLines.size()));
    for (const QString& line : zairyoLines) {
        const auto f = fieldViews<2>(line);
        // try_emplace keeps the first line for a duplicated part number and ignores later ones.
        if (!f[0].isEmpty())
            names.try_emplace(key(f[0]), f[1].toString());
    }
    return names;
}

// Reorders the user line into CustomerField order, which puts the address (field 4) before the zip
// (field 3).
QStringList customerOfLine(QStringView line) {
    // UserCD, UserName, Kana, Zip, Address, Tel1, Tel2
    const auto f = fieldViews<7>(line);
    QStringList customer(CustomerFieldCount);
    customer[CuCode] = f[0].toString();
    customer[CuName] = f[1].toString();
    customer[CuAddress] = f[4].toString();
    customer[CuZip] = f[3].toString();
    customer[CuTel1] = f[5].toString();
    customer[CuTel2] = f[6].toString();
    return customer;
}

std::array<QString, 5> partNamesOf(const HistoryFields& f, const PartNames& names) {
    std::array<QString, 5> out;
    for (int k = 0; k < 5; ++k) {
        const QStringView number = f[size_t(partNumberField(k))];
        if (number.isEmpty())
            continue;
        const auto found = names.find(key(number));
        if (found != names.end())
            out[size_t(k)] = found->second;
    }
    return out;
}

// Calls visit for every line of a decoded history file, split as the table files are.
template <typename Visit> void forEachLine(QStringView text, Visit&& visit) {
    // A CR LF pair ends one line, and a lone CR or LF ends one each. An empty line between two
    // breaks is still visited. A final line without a break is visited, but a trailing break adds
    // no empty line.
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        visit(text.sliced(start, i - start));
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        visit(text.sliced(start));
}

struct BlockResult {
    QVector<FollowUpRow> rows;
    QStringList unreadableFiles;
};

void extractCustomer(const FollowUpConditions& c, const FollowUpInput& input,
                     const PartNames& names, QStringView userLine, BlockResult& out) {
    const auto user = fieldViews<5>(userLine);
    // The area filter uses only the address of the user line, before any history file is opened.
    if (!c.area.isEmpty() && !followUpAreaMatches(c, user[4]))
        return;
    const CustomerFiles files(input.dataFolder, user[0].toString());
    if (!files.isUsable())
        return;
    const DecodedFile file = readDecodedFile(files.historyPath());
    if (!file.exists)
        return;
    // An unreadable file is recorded for reporting, but the search carries on with the other
    // customers.
    if (file.failure) {
        out.unreadableFiles.append(files.historyPath());
        return;
    }
    const QString& text = file.decoded.text;
    QStringList customer;
    forEachLine(text, [&](QStringView line) {
        const HistoryFields f = fieldViews<kHistoryFields>(line);
        if (!entryMatches(c, f))
            return;
        // The customer cells are built on the first match only and then handed to every row of
        // this customer.
        if (customer.isEmpty())
            customer = customerOfLine(userLine);
        // The row receives the whole decoded text with spans into it, which is why line must be a
        // view into text.
        out.rows.append(FollowUpRow(text, line, partNamesOf(f, names), customer));
    });
}

// One thread per 64 customers, capped at the wanted count and never below one: 200 customers give
// 3 threads, 50 give 1.
int threadCount(const FollowUpInput& input, qsizetype customers) {
    const int wanted = input.threads > 0 ? input.threads : std::max(1, QThread::idealThreadCount());
    return int(std::clamp<qsizetype>(customers / 64, 1, wanted));
}

} // namespace

bool followUpAreaMatches(const FollowUpConditions& conditions, QStringView address) {
    return address.startsWith(conditions.area);
}

bool followUpEntryMatches(const FollowUpConditions& conditions, QStringView historyLine) {
    return entryMatches(conditions, fieldViews<kHistoryFields>(historyLine));
}

FollowUpResult extractFollowUps(const FollowUpConditions& conditions, const FollowUpInput& input) {
    FollowUpResult result;
    // A missing user table, or a from date after the to date, returns an empty result.
    if (!input.userTableExists || conditions.from > conditions.to)
        return result;
    const PartNames names = partNames(input.zairyoLines);
    const QStringList& users = input.userLines;

    // Customers are taken in blocks by whichever thread is free; each block keeps its
    // rows, and the blocks are joined in customer order at the end.
    constexpr qsizetype kBlock = 32;
    // Rounds up, so 70 customers make 3 blocks of 32, 32 and 6.
    const qsizetype blockCount = (users.size() + kBlock - 1) / kBlock;
    std::vector<BlockResult> blocks(static_cast<size_t>(blockCount));
    std::atomic<qsizetype> nextBlock{0};
    const auto work = [&] {
        // Each increment claims one block, and a thread stops once the counter passes the last
        // block. Every block is written by exactly one thread, so the results need no lock.
        for (qsizetype b = nextBlock++; b < blockCount; b = nextBlock++) {
            const qsizetype end = std::min(users.size(), (b + 1) * kBlock);
            for (qsizetype i = b * kBlock; i < end; ++i)
                extractCustomer(conditions, input, names, users[i], blocks[size_t(b)]);
        }
    };
    const int threads = threadCount(input, users.size());
    std::vector<std::thread> helpers;
    for (int t = 1; t < threads; ++t)
        helpers.emplace_back(work);
    // The calling thread works too, which is why only threads - 1 helpers were started.
    work();
    // All helpers must finish before blocks is read and before the locals captured by work go out
    // of scope.
    for (std::thread& helper : helpers)
        helper.join();

    qsizetype total = 0;
    for (const BlockResult& block : blocks)
        total += block.rows.size();
    result.rows.reserve(total);
    // Joining in block order keeps the rows in the order of the user table.
    for (BlockResult& block : blocks) {
        for (FollowUpRow& row : block.rows)
            result.rows.append(std::move(row));
        result.unreadableFiles += block.unreadableFiles;
    }
    return result;
}

} // namespace kivora
