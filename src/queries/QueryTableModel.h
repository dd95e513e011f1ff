#pragma once

#include "store/RecordSort.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <QVector>
#include <algorithm>
#include <functional>

namespace kivora {

// The rows of a query list as typed records under a row of column titles. Row gives the
// text of each grid column (`cell(int)`) and its column count (`kColumns`). Like every
// list of the program, a list without records shows one empty row.
template <typename Row> class QueryTableModel final : public QAbstractTableModel {
public:
    // Decides an edit of a cell; true when the record took the text.
    using Editor = std::function<bool(int row, int column, const QString& text)>;

    explicit QueryTableModel(QStringList headers, QObject* parent = nullptr)
        : QAbstractTableModel(parent), headers_(std::move(headers)) {}

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : std::max(1, int(rows_.size()));
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : Row::kColumns;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole && role != Qt::EditRole)
            return {};
        return cell(index.row(), index.column());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        return headers_.value(section);
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags flags = QAbstractTableModel::flags(index);
        if (editable_ && index.row() < rows_.size() && editable_(index.column()))
            flags |= Qt::ItemIsEditable;
        return flags;
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (role != Qt::EditRole || !editor_ || index.row() >= rows_.size())
            return false;
        if (!editor_(index.row(), index.column(), value.toString()))
            return false;
        emit dataChanged(this->index(index.row(), 0), this->index(index.row(), Row::kColumns - 1));
        return true;
    }

    QString cell(int row, int column) const {
        return row >= 0 && row < rows_.size() ? rows_[row].cell(column) : QString();
    }
    QString header(int column) const { return headers_.value(column); }
    void setHeaders(QStringList headers) {
        headers_ = std::move(headers);
        emit headerDataChanged(Qt::Horizontal, 0, Row::kColumns - 1);
    }

    // Replaces every record in one pass.
    void setRows(QVector<Row> rows) {
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
    }
    const QVector<Row>& rows() const { return rows_; }
    bool hasData() const { return !rows_.isEmpty(); }

    // Changes records in place and repaints them.
    template <typename Change> void changeRows(Change&& change) {
        change(rows_);
        if (!rows_.isEmpty())
            emit dataChanged(index(0, 0), index(int(rows_.size()) - 1, Row::kColumns - 1));
    }

    // Stable sort by one column under the grid collation.
    void sortByColumn(int column) {
        emit layoutAboutToBeChanged();
        sortRecords(rows_, column);
        emit layoutChanged();
    }

    void setEditing(std::function<bool(int column)> editable, Editor editor) {
        editable_ = std::move(editable);
        editor_ = std::move(editor);
    }

private:
    QStringList headers_;
    QVector<Row> rows_;
    std::function<bool(int column)> editable_;
    Editor editor_;
};

} // namespace kivora
