#include "GridSort.h"

#include <QCollator>
#include <QHash>
#include <QLocale>
#include <algorithm>
#include <array>
#include <numeric>
#include <optional>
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
// with such a character comes first. Keys, codes and dates are mostly compared this way,
// without building sort keys; everything else is left to the collator.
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

    // False for a character that always leaves the comparison to the collator.
    bool knows(QChar c) const { return rankOf(c) != 0; }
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

// Sort keys, once per distinct text (a column often repeats its values: the address of
// a customer on each of its rows, staff names, dates). A cell whose first character the
// quick comparison cannot order always needs its key, which is built at once; the others
// get one only when a comparison needs it.
class CollationKeys {
public:
    CollationKeys(const QCollator& collator, const QStringList& cells,
                  const AsciiCollationRanks& ascii)
        : collator_(collator), cells_(cells), slotOfCell_(size_t(cells.size()), -1),
          quick_(size_t(cells.size()), false) {
        keys_.reserve(size_t(cells.size())); // never reallocates: references stay valid
        slotOfText_.reserve(cells.size());
        for (qsizetype i = 0; i < cells.size(); ++i) {
            if (cells[i].isEmpty() || ascii.knows(cells[i].front()))
                quick_[size_t(i)] = true;
            else
                slotOfCell_[size_t(i)] = slotOf(cells[i]);
        }
    }

    // Whether the quick comparison can decide between the two cells.
    bool quickPair(int a, int b) const { return quick_[size_t(a)] && quick_[size_t(b)]; }

    const QCollatorSortKey& of(int cell) {
        int& slot = slotOfCell_[size_t(cell)];
        if (slot < 0)
            slot = slotOf(cells_[cell]);
        return keys_[size_t(slot)];
    }

private:
    int slotOf(const QString& text) {
        auto found = slotOfText_.constFind(text);
        if (found == slotOfText_.constEnd()) {
            keys_.push_back(collator_.sortKey(text));
            found = slotOfText_.insert(text, int(keys_.size()) - 1);
        }
        return *found;
    }

    const QCollator& collator_;
    const QStringList& cells_;
    std::vector<int> slotOfCell_;
    std::vector<bool> quick_;
    QHash<QString, int> slotOfText_;
    std::vector<QCollatorSortKey> keys_;
};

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
    const QCollator collator = japaneseCollator();
    CollationKeys keys(collator, cells, ascii);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        if (keys.quickPair(a, b)) {
            const int quick = ascii.compare(cells[a], cells[b]);
            if (quick != AsciiCollationRanks::kUndecided)
                return quick < 0;
        }
        return keys.of(a).compare(keys.of(b)) < 0;
    });
    return order;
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
