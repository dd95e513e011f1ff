#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

namespace kivora {

// The one sort of every sortable list: by the text of one cell under a Japanese,
// case-insensitive collation, rows with equal cells keeping their previous order.
// Returns the new order as positions into `cells`.
QVector<int> gridSortOrder(const QStringList& cells);

// Sorts rows (each a list of cells) by one column with gridSortOrder.
void gridSortRows(QVector<QStringList>& rows, int column);

// Sorts whole lines as gridSortOrder does (used for table files kept in key order).
void sortLinesCaseInsensitive(QStringList& lines);

} // namespace kivora
