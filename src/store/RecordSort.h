#pragma once

#include "GridSort.h"

#include <QStringList>
#include <QVector>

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
