#include "GridSort.h"

#include <QCollator>
#include <QLocale>
#include <algorithm>
#include <numeric>

namespace kivora {

namespace {
QCollator japaneseCollator() {
    QCollator collator{QLocale(QLocale::Japanese, QLocale::Japan)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(false);
    collator.setIgnorePunctuation(false);
    return collator;
}
} // namespace

QVector<int> gridSortOrder(const QStringList& cells) {
    const QCollator collator = japaneseCollator();
    std::vector<QCollatorSortKey> keys;
    keys.reserve(size_t(cells.size()));
    for (const QString& cell : cells)
        keys.push_back(collator.sortKey(cell));
    QVector<int> order(cells.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return keys[size_t(a)].compare(keys[size_t(b)]) < 0;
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
