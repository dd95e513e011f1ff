/*
 * Holds a table of strings for a Qt view under two rules: rows_ is never empty, and every row has
 * exactly columns_ cells. When hasData_ is false the single row is a blank placeholder. appendRow
 * fills it in place, and removing the last data row blanks it again, so the row count does not
 * change. Every change goes through the model's begin/end or changed signals, which keeps attached
 * views in step.
 */
#include "StringGridModel.h"

#include "store/GridSort.h"

namespace kivora {

StringGridModel::StringGridModel(int columnCount, QObject* parent)
    : QAbstractTableModel(parent), columns_(columnCount) {
    // The placeholder row exists from the start, so rowCount is at least 1.
    rows_.append(normalized({}));
}

int StringGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

int StringGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columns_;
}

QVariant StringGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    // Indexes without checks, relying on every row being normalized to columns_ cells.
    return rows_[index.row()][index.column()];
}

QVariant StringGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return headers_.value(section);
    return {};
}

void StringGridModel::setHeaders(const QStringList& headers) {
    headers_ = headers;
    emit headerDataChanged(Qt::Horizontal, 0, columns_ - 1);
}

QStringList StringGridModel::normalized(QStringList cells) const {
    // Example with 3 columns: {a} becomes {a, "", ""} and {a, b, c, d} becomes {a, b, c}.
    while (cells.size() < columns_)
        cells.append(QString());
    if (cells.size() > columns_)
        cells.resize(columns_);
    return cells;
}

void StringGridModel::setRows(QVector<QStringList> rows) {
    beginResetModel();
    // hasData_ must be read before rows is moved from.
    hasData_ = !rows.isEmpty();
    rows_ = std::move(rows);
    for (QStringList& r : rows_)
        if (r.size() != columns_)
            r = normalized(std::move(r));
    if (rows_.isEmpty())
        rows_.append(normalized({}));
    endResetModel();
}

QString StringGridModel::cell(int row, int column) const {
    if (row < 0 || row >= rows_.size() || column < 0 || column >= columns_)
        return {};
    return rows_[row][column];
}

void StringGridModel::setCell(int row, int column, const QString& text) {
    if (row < 0 || row >= rows_.size() || column < 0 || column >= columns_)
        return;
    rows_[row][column] = text;
    emit dataChanged(index(row, column), index(row, column));
}

void StringGridModel::setRow(int row, const QStringList& cells) {
    if (row < 0 || row >= rows_.size())
        return;
    rows_[row] = normalized(cells);
    emit dataChanged(index(row, 0), index(row, columns_ - 1));
}

void StringGridModel::appendRow(const QStringList& cells) {
    // Filling the placeholder is a data change, not an insert, so the row count stays 1.
    if (!hasData_) {
        hasData_ = true;
        setRow(0, cells);
        return;
    }
    const int at = int(rows_.size());
    beginInsertRows({}, at, at);
    rows_.append(normalized(cells));
    endInsertRows();
}

void StringGridModel::removeDataRow(int row) {
    if (!hasData_ || row < 0 || row >= rows_.size())
        return;
    if (rows_.size() == 1) {
        hasData_ = false;
        setRow(0, {});
        return;
    }
    beginRemoveRows({}, row, row);
    rows_.removeAt(row);
    endRemoveRows();
}

void StringGridModel::sortByColumn(int column) {
    // Skipped when only the placeholder is shown, since it needs no order.
    if (!hasData_)
        return;
    emit layoutAboutToBeChanged();
    gridSortRows(rows_, column);
    emit layoutChanged();
}

} // namespace kivora
