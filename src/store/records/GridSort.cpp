#include "store/records/GridSort.h"

#include <QCollator>
#include <QLocale>
#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>
#include <optional>
#include <unicode/ucol.h>
#include <vector>

namespace kivora {

namespace {

QCollator japaneseCollator() {
    QCollator collator{QLocale(QLocale::Japanese, QLocale::Japan)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(false);
    collator.setIgnorePunctuation(false);
    return collator;
}

// The collator's order of the printable ASCII characters, learned from the collator
// itself. Such a character carries one primary weight and never combines with its
// neighbours, so two texts that agree up to some position and differ there in two such
// characters are ordered by those two alone, and a text that ends where the other goes on
// with such a character comes first. Columns of keys, codes and dates in plain ASCII are
// ordered this way without building sort keys; everything else is left to the collator.
class AsciiCollationRanks {
public:
    static constexpr int kUndecided = 2;

    explicit AsciiCollationRanks(const QCollator& collator) {
        std::vector<char16_t> chars;
        for (char16_t c = 0x20; c < 0x7F; ++c)
            if (collator.compare(QStringView(&c, 1), QStringView()) != 0)
                chars.push_back(c);
        const auto single = [](const char16_t& c) { return QStringView(&c, 1); };
        std::stable_sort(chars.begin(), chars.end(), [&](const char16_t& a, const char16_t& b) {
            return collator.compare(single(a), single(b)) < 0;
        });
        if (chars.empty())
            return;
        std::vector<int> rank(chars.size());
        for (size_t i = 1; i < chars.size(); ++i)
            rank[i] = rank[i - 1] + (collator.compare(single(chars[i - 1]), single(chars[i])) != 0);
        // Neighbours of different rank must differ in their primary weight: then a longer
        // text starting with the lower one still sorts first. Where that fails (a
        // difference of case or accent only), both stay with the collator.
        const QString highest = QString(2, QChar(chars.back()));
        std::vector<bool> usable(chars.size(), true);
        for (size_t i = 1; i < chars.size(); ++i) {
            if (rank[i] == rank[i - 1])
                continue;
            if (collator.compare(QString(QChar(chars[i - 1])) + highest, single(chars[i])) >= 0)
                usable[i - 1] = usable[i] = false;
        }
        for (size_t i = 0; i < chars.size(); ++i)
            if (usable[i])
                ranks_[chars[i]] = quint8(rank[i] + 1);
    }

    // The character's rank, 0 for one left to the collator.
    int rankOf(QChar c) const { return c.unicode() < ranks_.size() ? ranks_[c.unicode()] : 0; }

    // -1, 0 or 1 as the collator would answer, or kUndecided.
    int compare(QStringView a, QStringView b) const {
        const qsizetype common = std::min(a.size(), b.size());
        for (qsizetype i = 0; i < common; ++i) {
            const int ra = rankOf(a[i]);
            const int rb = rankOf(b[i]);
            if (ra == 0 || rb == 0)
                return kUndecided;
            if (ra != rb)
                return ra < rb ? -1 : 1;
        }
        if (a.size() == b.size())
            return 0;
        const QStringView longer = a.size() > b.size() ? a : b;
        if (rankOf(longer[common]) == 0)
            return kUndecided;
        return a.size() < b.size() ? -1 : 1;
    }

private:
    std::array<quint8, 128> ranks_{};
};

const AsciiCollationRanks& asciiRanks() {
    static const AsciiCollationRanks ranks(japaneseCollator());
    return ranks;
}

// The cells as strings of collation ranks, all in one buffer, when every character of every
// cell has a usable rank (dates, keys and codes in plain ASCII). Such cells are ordered by
// their rank strings alone, a shorter one first when it is a prefix of the other: exactly as
// AsciiCollationRanks::compare decides, so no collator is needed.
class AsciiRankStrings {
public:
    static std::optional<AsciiRankStrings> of(const QStringList& cells,
                                              const AsciiCollationRanks& ascii) {
        AsciiRankStrings strings;
        strings.starts_.reserve(size_t(cells.size()) + 1);
        strings.starts_.push_back(0);
        for (const QString& cell : cells) {
            for (QChar c : cell) {
                const int rank = ascii.rankOf(c);
                if (rank == 0)
                    return std::nullopt;
                strings.ranks_.push_back(quint8(rank));
            }
            strings.starts_.push_back(strings.ranks_.size());
        }
        return strings;
    }

    bool less(int a, int b) const {
        const quint8* const base = ranks_.data();
        return std::lexicographical_compare(
            base + starts_[size_t(a)], base + starts_[size_t(a) + 1], base + starts_[size_t(b)],
            base + starts_[size_t(b) + 1]);
    }

private:
    std::vector<quint8> ranks_;
    std::vector<size_t> starts_;
};

// The same collation as japaneseCollator(), opened on ICU directly so that sort keys can
// be written into one buffer instead of one allocation each.
class IcuCollator {
public:
    IcuCollator() {
        UErrorCode status = U_ZERO_ERROR;
        collator_ = ucol_open("ja", &status);
        if (U_FAILURE(status)) {
            collator_ = nullptr;
            return;
        }
        const auto set = [this](UColAttribute attribute, UColAttributeValue value) {
            UErrorCode attributeStatus = U_ZERO_ERROR;
            ucol_setAttribute(collator_, attribute, value, &attributeStatus);
        };
        set(UCOL_NORMALIZATION_MODE, UCOL_ON);
        set(UCOL_STRENGTH, UCOL_SECONDARY); // case-insensitive
        set(UCOL_NUMERIC_COLLATION, UCOL_OFF);
        set(UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE);
    }
    ~IcuCollator() {
        if (collator_)
            ucol_close(collator_);
    }
    IcuCollator(const IcuCollator&) = delete;
    IcuCollator& operator=(const IcuCollator&) = delete;

    const UCollator* get() const { return collator_; }

private:
    UCollator* collator_ = nullptr;
};

// Sort keys of the cells, all in one buffer, each ending in its terminating zero byte (the
// only zero in a key), so that memcmp over the shorter key and its terminator orders two
// keys. Equal neighbouring cells (a column sorted before, repeated values) share one key.
class CollationKeys {
public:
    CollationKeys(const UCollator* collator, const QStringList& cells) : collator_(collator) {
        bytes_.reserve(size_t(cells.size()) * 24);
        keys_.reserve(size_t(cells.size()));
        for (qsizetype i = 0; i < cells.size(); ++i) {
            if (i > 0 && cells[i] == cells[i - 1])
                keys_.push_back(keys_.back());
            else
                keys_.push_back(build(cells[i]));
        }
    }

    // The cells' positions in collation order, equal cells in their previous order.
    QVector<int> order() const {
        struct Entry {
            const uint8_t* key;
            size_t length;
            int cell;
        };
        std::vector<Entry> entries;
        entries.reserve(keys_.size());
        for (size_t i = 0; i < keys_.size(); ++i)
            entries.push_back({bytes_.data() + keys_[i].offset, keys_[i].length, int(i)});
        std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
            const int order = std::memcmp(a.key, b.key, std::min(a.length, b.length));
            return order != 0 ? order < 0 : a.cell < b.cell;
        });
        QVector<int> positions;
        positions.reserve(qsizetype(entries.size()));
        for (const Entry& entry : entries)
            positions.append(entry.cell);
        return positions;
    }

private:
    struct Key {
        size_t offset = 0;
        size_t length = 0; // including the terminating zero
    };

    Key build(const QString& text) {
        const size_t offset = bytes_.size();
        const auto write = [&](size_t room) {
            bytes_.resize(offset + room);
            return size_t(ucol_getSortKey(collator_, reinterpret_cast<const UChar*>(text.utf16()),
                                          int32_t(text.size()), bytes_.data() + offset,
                                          int32_t(room)));
        };
        const size_t guess = 16 + size_t(text.size()) * 4;
        size_t length = write(guess);
        if (length > guess)
            length = write(length);
        bytes_.resize(offset + length);
        return {offset, length};
    }

    const UCollator* collator_;
    std::vector<uint8_t> bytes_;
    std::vector<Key> keys_;
};

// Without an ICU collator of its own (no collation data), the order comes from QCollator
// pair by pair: slower, the same result.
QVector<int> orderByQCollator(const QStringList& cells, const AsciiCollationRanks& ascii) {
    const QCollator collator = japaneseCollator();
    QVector<int> order(cells.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const int quick = ascii.compare(cells[a], cells[b]);
        if (quick != AsciiCollationRanks::kUndecided)
            return quick < 0;
        return collator.compare(cells[a], cells[b]) < 0;
    });
    return order;
}

} // namespace

QVector<int> gridSortOrder(const QStringList& cells) {
    const AsciiCollationRanks& ascii = asciiRanks();
    QVector<int> order(cells.size());
    std::iota(order.begin(), order.end(), 0);
    if (const std::optional<AsciiRankStrings> plain = AsciiRankStrings::of(cells, ascii)) {
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return plain->less(a, b); });
        return order;
    }
    const IcuCollator collator;
    if (!collator.get())
        return orderByQCollator(cells, ascii);
    return CollationKeys(collator.get(), cells).order();
}

void gridSortRows(QVector<QStringList>& rows, int column) {
    QStringList cells;
    cells.reserve(rows.size());
    for (const QStringList& row : rows)
        cells.append(column < row.size() ? row[column] : QString());
    const QVector<int> order = gridSortOrder(cells);
    QVector<QStringList> sorted;
    sorted.reserve(rows.size());
    for (int i : order)
        sorted.append(std::move(rows[i]));
    rows = std::move(sorted);
}

void sortLinesCaseInsensitive(QStringList& lines) {
    const QVector<int> order = gridSortOrder(lines);
    QStringList sorted;
    sorted.reserve(lines.size());
    for (int i : order)
        sorted.append(lines[i]);
    lines = std::move(sorted);
}

} // namespace kivora
