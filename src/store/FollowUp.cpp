#include "FollowUp.h"

#include "FieldViews.h"
#include "History.h"
#include "TableFile.h"

#include <QHash>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <optional>
#include <thread>
#include <vector>

namespace kivora {

QString FollowUpRow::cell(int column) const {
    if (column >= FuFirstPart && column < FuUserCd) {
        const FollowUpPart& part = parts[size_t((column - FuFirstPart) / 3)];
        switch ((column - FuFirstPart) % 3) {
        case 0:
            return part.ZNo;
        case 1:
            return part.ZName;
        default:
            return part.Kataban;
        }
    }
    switch (column) {
    case FuDate:
        return LogDate;
    case FuMan:
        return Man;
    case FuSyubetsu:
        return Syubetsu;
    case FuSNo:
        return SNo;
    case FuSName:
        return SName;
    case FuUserCd:
        return UserCD;
    case FuUserName:
        return UserName;
    case FuAddress:
        return Address;
    case FuZip:
        return Zip;
    case FuTel1:
        return Tel1;
    case FuTel2:
        return Tel2;
    default:
        return {};
    }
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
    return FuDate;
}

namespace {

// Fields of a history line, 0-based: 1 date, 2 kind, 3 work name, 4 work number,
// 5 + 2k part number and 6 + 2k model number of part k, 18 staff.
constexpr int kHistoryFields = 19;
constexpr int kDate = 1, kKind = 2, kWorkName = 3, kWorkNumber = 4, kStaff = 18;
constexpr int partNumberField(int k) {
    return 5 + 2 * k;
}
constexpr int modelField(int k) {
    return 6 + 2 * k;
}

using HistoryFields = std::array<QStringView, kHistoryFields>;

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

// Part number -> name from the first master line that carries the number.
QHash<QString, QString> partNames(const QStringList& zairyoLines) {
    QHash<QString, QString> names;
    names.reserve(zairyoLines.size());
    for (const QString& line : zairyoLines) {
        const auto f = fieldViews<2>(line);
        if (!f[0].isEmpty() && !names.contains(f[0].toString()))
            names.insert(f[0].toString(), f[1].toString());
    }
    return names;
}

struct Customer {
    QString UserCD, UserName, Zip, Address, Tel1, Tel2;
};

Customer customerOfLine(QStringView line) {
    // UserCD, UserName, Kana, Zip, Address, Tel1, Tel2
    const auto f = fieldViews<7>(line);
    return {f[0].toString(), f[1].toString(), f[3].toString(),
            f[4].toString(), f[5].toString(), f[6].toString()};
}

FollowUpRow rowOf(const HistoryFields& f, const Customer& customer,
                  const QHash<QString, QString>& names) {
    FollowUpRow row;
    row.LogDate = f[kDate].toString();
    row.Man = f[kStaff].toString();
    row.Syubetsu = f[kKind].toString();
    row.SNo = f[kWorkNumber].toString();
    row.SName = f[kWorkName].toString();
    for (int k = 0; k < 5; ++k) {
        FollowUpPart& part = row.parts[size_t(k)];
        part.ZNo = f[size_t(partNumberField(k))].toString();
        part.Kataban = f[size_t(modelField(k))].toString();
        if (!part.ZNo.isEmpty())
            part.ZName = names.value(part.ZNo);
    }
    row.UserCD = customer.UserCD;
    row.UserName = customer.UserName;
    row.Address = customer.Address;
    row.Zip = customer.Zip;
    row.Tel1 = customer.Tel1;
    row.Tel2 = customer.Tel2;
    return row;
}

// Calls visit for every line of a decoded history file, split as the table files are.
template <typename Visit> void forEachLine(QStringView text, Visit&& visit) {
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
                     const QHash<QString, QString>& names, QStringView userLine, BlockResult& out) {
    const auto user = fieldViews<5>(userLine);
    if (!c.area.isEmpty() && !followUpAreaMatches(c, user[4]))
        return;
    const CustomerFiles files(input.dataFolder, user[0].toString());
    if (!files.isUsable())
        return;
    const DecodedFile file = readDecodedFile(files.historyPath());
    if (!file.exists)
        return;
    if (!file.readError.isEmpty()) {
        out.unreadableFiles.append(files.historyPath());
        return;
    }
    std::optional<Customer> customer;
    forEachLine(file.decoded.text, [&](QStringView line) {
        const HistoryFields f = fieldViews<kHistoryFields>(line);
        if (!entryMatches(c, f))
            return;
        if (!customer)
            customer = customerOfLine(userLine);
        out.rows.append(rowOf(f, *customer, names));
    });
}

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
    if (!input.userTableExists || conditions.from > conditions.to)
        return result;
    const QHash<QString, QString> names = partNames(input.zairyoLines);
    const QStringList& users = input.userLines;

    // Customers are taken in blocks by whichever thread is free; each block keeps its
    // rows, and the blocks are joined in customer order at the end.
    constexpr qsizetype kBlock = 32;
    const qsizetype blockCount = (users.size() + kBlock - 1) / kBlock;
    std::vector<BlockResult> blocks(static_cast<size_t>(blockCount));
    std::atomic<qsizetype> nextBlock{0};
    const auto work = [&] {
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
    work();
    for (std::thread& helper : helpers)
        helper.join();

    qsizetype total = 0;
    for (const BlockResult& block : blocks)
        total += block.rows.size();
    result.rows.reserve(total);
    for (BlockResult& block : blocks) {
        for (FollowUpRow& row : block.rows)
            result.rows.append(std::move(row));
        result.unreadableFiles += block.unreadableFiles;
    }
    return result;
}

} // namespace kivora
