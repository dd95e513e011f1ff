#include "store/rules/Overview.h"

#include "store/files/FieldViews.h"
#include "store/records/GridSort.h"
#include "store/rules/Schedule.h"

#include <QHash>

#include <algorithm>
#include <optional>
#include <vector>

namespace kivora {

namespace {

// Customer code -> first line of User.Tbl that carries it: one flat table of slots, each
// with the code's hash and line number and, for codes of up to nine characters (nearly
// all), the code itself. A look-up then reads one slot and no customer's line, so a
// hundred thousand visits cost one memory read each rather than a walk through nodes and
// keys spread over the heap.
class CustomerIndex {
public:
    explicit CustomerIndex(const QStringList& userLines) : lines_(userLines) {
        size_t capacity = 16;
        while (capacity < size_t(userLines.size()) * 2)
            capacity <<= 1;
        mask_ = capacity - 1;
        slots_.assign(capacity, Slot{});
        for (qsizetype i = 0; i < userLines.size(); ++i) {
            const QStringView code = firstFieldView(userLines[i]);
            const size_t hash = hashOf(code);
            for (size_t at = hash & mask_;; at = (at + 1) & mask_) {
                Slot& slot = slots_[at];
                if (slot.line < 0) {
                    slot.hash = hash;
                    slot.line = qint32(i);
                    slot.length = quint16(std::min<qsizetype>(code.size(), 0xFFFF));
                    if (code.size() <= kInline)
                        std::copy(code.begin(), code.end(), slot.code);
                    break;
                }
                if (holds(slot, hash, code))
                    break; // the first line with the code stays
            }
        }
    }

    // The line of the first customer with this code, -1 when none.
    qint32 find(QStringView code) const {
        const size_t hash = hashOf(code);
        for (size_t at = hash & mask_;; at = (at + 1) & mask_) {
            const Slot& slot = slots_[at];
            if (slot.line < 0)
                return -1;
            if (holds(slot, hash, code))
                return slot.line;
        }
    }

private:
    static constexpr qsizetype kInline = 9;
    struct Slot {
        size_t hash = 0;
        qint32 line = -1;
        quint16 length = 0;
        QChar code[kInline];
    };
    static size_t hashOf(QStringView code) { return qHash(code, size_t(0x4b69766f)); }

    bool holds(const Slot& slot, size_t hash, QStringView code) const {
        if (slot.hash != hash || slot.length != std::min<qsizetype>(code.size(), 0xFFFF))
            return false;
        if (code.size() <= kInline)
            return QStringView(slot.code, code.size()) == code;
        return firstFieldView(lines_[slot.line]) == code;
    }

    const QStringList& lines_;
    std::vector<Slot> slots_;
    size_t mask_ = 0;
};

} // namespace

QString overviewColumnText(const OverviewLine& line, int column) {
    switch (column) {
    case OvMark:
        return line.mark;
    case OvKey:
        return line.visit.LogKey;
    case OvUserCd:
        return line.visit.UserCD;
    case OvDate:
        return line.visit.NextDate;
    case OvTitle:
        return line.visit.NextTitle;
    case OvName:
        return line.UserName;
    case OvAddress:
        return line.Address;
    case OvMan:
        return line.visit.Man;
    default:
        return {};
    }
}

QVector<int> overviewSortOrder(const QVector<OverviewLine>& lines, int column) {
    QStringList keys;
    keys.reserve(lines.size());
    for (const OverviewLine& line : lines)
        keys.append(overviewColumnText(line, column));
    return gridSortOrder(keys);
}

OverviewEntries buildOverviewEntries(const QStringList& scheduleLines,
                                     const QStringList& userLines, const QDate& today) {
    // Runs at every start and after every window that changed the schedule, over the
    // whole schedule: an entry shares the two lines it shows, and only the date is parsed.
    OverviewEntries result;
    result.entries.reserve(scheduleLines.size());
    const CustomerIndex customers(userLines);
    const auto sharedLines = std::make_shared<const QStringList>(userLines);
    for (qsizetype i = 0; i < scheduleLines.size(); ++i) {
        // LogKey, UserCD, NextDate
        const auto yotei = fieldViews<3>(scheduleLines[i]);
        const QDate date = parseTableDate(yotei[2]);
        if (!date.isValid()) {
            result.badLines.append({int(i) + 1, scheduleLines[i]});
            continue;
        }
        OverviewEntry entry;
        entry.visit = scheduleLines[i];
        entry.mark = urgencyMark(date, today);
        entry.customers = sharedLines;
        entry.customer = customers.find(yotei[1]);
        result.entries.append(std::move(entry));
    }
    return result;
}

namespace {

// The view of the text an overview column shows, when it is a field of one of the lines.
std::optional<QStringView> overviewFieldView(const OverviewEntry& entry, int column) {
    switch (column) {
    case OvKey:
    case OvUserCd:
    case OvDate:
    case OvTitle:
    case OvMan: {
        // LogKey, UserCD, NextDate, NextTitle, Man
        const auto visit = fieldViews<5>(entry.visit);
        const int field[] = {0, 0, 0, 1, 2, 3, 0, 0, 4};
        return visit[size_t(field[column])];
    }
    case OvName:
    case OvAddress: {
        // UserCD, UserName, Kana, Zip, Address
        const auto user = fieldViews<5>(entry.customerLine());
        return user[column == OvName ? 1 : 4];
    }
    default:
        return std::nullopt;
    }
}

} // namespace

QString overviewColumnText(const OverviewEntry& entry, int column) {
    if (const std::optional<QStringView> field = overviewFieldView(entry, column))
        return field->toString();
    return column == OvMark ? entry.mark : QString();
}

QVector<int> overviewSortOrder(const QVector<OverviewEntry>& entries, int column) {
    // The keys point into the entries' lines, which outlive the sort: nothing is copied.
    QStringList keys;
    keys.reserve(entries.size());
    for (const OverviewEntry& entry : entries) {
        if (const std::optional<QStringView> field = overviewFieldView(entry, column))
            keys.append(QString::fromRawData(field->data(), field->size()));
        else
            keys.append(overviewColumnText(entry, column));
    }
    return gridSortOrder(keys);
}

OverviewRows buildOverviewRows(const QStringList& scheduleLines, const QStringList& userLines,
                               const QDate& today) {
    OverviewEntries built = buildOverviewEntries(scheduleLines, userLines, today);
    OverviewRows result;
    result.badLines = std::move(built.badLines);
    result.lines.reserve(built.entries.size());
    for (const OverviewEntry& entry : std::as_const(built.entries)) {
        OverviewLine line;
        line.mark = entry.mark;
        line.visit.LogKey = overviewColumnText(entry, OvKey);
        line.visit.UserCD = overviewColumnText(entry, OvUserCd);
        line.visit.NextDate = overviewColumnText(entry, OvDate);
        line.visit.NextTitle = overviewColumnText(entry, OvTitle);
        line.visit.Man = overviewColumnText(entry, OvMan);
        line.UserName = overviewColumnText(entry, OvName);
        line.Address = overviewColumnText(entry, OvAddress);
        result.lines.append(std::move(line));
    }
    return result;
}

} // namespace kivora
