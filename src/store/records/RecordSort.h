#pragma once

#include "store/records/GridSort.h"

#include <QStringList>
#include <QVector>
#include <algorithm>
#include <utility>
#include <vector>

namespace kivora {

// Sorts typed grid records by the text of one grid column with the grid sort (Japanese,
// case-insensitive, rows with equal cells keeping their order). Row needs
// `QString cell(int column) const`.
template <typename Row> void sortRecords(QVector<Row>& rows, int column) {
    QStringList cells;
    cells.reserve(rows.size());
    for (const Row& row : rows)
        cells.append(row.cell(column));
    const QVector<int> order = gridSortOrder(cells);
    QVector<Row> sorted;
    sorted.reserve(rows.size());
    for (const int from : order)
        sorted.append(std::move(rows[from]));
    rows = std::move(sorted);
}

// The date "yyyy/mm/dd" as the number yyyymmdd, which orders such dates as their
// characters and the grid collation do; -1 for any other text.
qint64 canonicalDateNumber(QStringView text);

// Sorts by a date column. When every date (dateOf(row), a view) is "yyyy/mm/dd" the dates
// are ordered as numbers, which is the grid sort's order without building a text per row;
// otherwise the grid sort decides. Rows with equal dates keep their order.
template <typename Row, typename DateOf>
void sortRecordsByDate(QVector<Row>& rows, int column, DateOf dateOf) {
    std::vector<std::pair<qint64, qsizetype>> keys;
    keys.reserve(size_t(rows.size()));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const qint64 number = canonicalDateNumber(dateOf(rows[i]));
        if (number < 0) {
            sortRecords<Row>(rows, column);
            return;
        }
        keys.emplace_back(number, i);
    }
    std::sort(keys.begin(), keys.end());
    QVector<Row> sorted;
    sorted.reserve(rows.size());
    for (const auto& key : keys)
        sorted.append(std::move(rows[key.second]));
    rows = std::move(sorted);
}

// The cells of grid columns 1 .. Row::kColumns - 1 of each record: index 0 is column 1.
template <typename Row> QVector<QStringList> recordCells(const QVector<Row>& rows) {
    QVector<QStringList> out;
    out.reserve(rows.size());
    for (const Row& row : rows) {
        QStringList cells;
        cells.reserve(Row::kColumns - 1);
        for (int column = 1; column < Row::kColumns; ++column)
            cells.append(row.cell(column));
        out.append(std::move(cells));
    }
    return out;
}

// "対象データは、1,234件です": the count with thousands separated by commas.
QString resultCountText(qsizetype count);

} // namespace kivora
