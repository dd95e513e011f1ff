#pragma once

#include "store/records/GridSort.h"

#include <QAbstractTableModel>
#include <QString>
#include <QVector>
#include <algorithm>
#include <functional>
#include <utility>

namespace kivora {

// What the list grid needs of a model without knowing its records: the column widths and
// the number of records behind the rows. A grid with no record shows one empty row, as the
// lists of the program always do; that row exists only here, never among the records.
class RecordGridModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    virtual qsizetype recordCount() const = 0;
    bool isEmpty() const { return recordCount() == 0; }
    // Width in pixels of a column; 0 hides it.
    virtual int columnWidth(int column) const = 0;
    // The text a cell shows; empty for the placeholder row and outside the grid.
    virtual QString text(int row, int column) const = 0;
    QString header(int column) const {
        return headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(std::max<qsizetype>(recordCount(), 1));
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
            return {};
        return text(index.row(), index.column());
    }
};

// A list grid over typed records: each column is a title, a width and the text it shows of
// a record. The records are the data; the cells are made from them when painted.
template <typename Record> class RecordTableModel final : public RecordGridModel {
public:
    struct Column {
        QString header;
        int width = 0;
        std::function<QString(const Record&)> text;
    };
    // Decides a text typed into a cell; true when the record took it (the editor changes the
    // record itself, e.g. through changeRecords).
    using Editor = std::function<bool(int row, int column, const QString& text)>;

    // A column that shows one text field of the record as it is.
    static Column field(QString header, int width, QString Record::*member) {
        return {std::move(header), width,
                [member](const Record& record) { return record.*member; }};
    }

    explicit RecordTableModel(QVector<Column> columns, QObject* parent = nullptr)
        : RecordGridModel(parent), columns_(std::move(columns)) {}

    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(columns_.size());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 ||
            section >= columns_.size())
            return {};
        return columns_[section].header;
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags flags = RecordGridModel::flags(index);
        if (isEditable(index))
            flags |= Qt::ItemIsEditable;
        return flags;
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (role != Qt::EditRole || !isEditable(index))
            return false;
        if (!editor_(index.row(), index.column(), value.toString()))
            return false;
        emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
        return true;
    }
    // Lets the cells of the columns `editable` accepts be typed into in place; the placeholder
    // row never is.
    void setEditing(std::function<bool(int column)> editable, Editor editor) {
        editable_ = std::move(editable);
        editor_ = std::move(editor);
    }

    int columnWidth(int column) const override {
        return column >= 0 && column < columns_.size() ? columns_[column].width : 0;
    }
    QString text(int row, int column) const override {
        if (row < 0 || row >= records_.size() || column < 0 || column >= columns_.size() ||
            !columns_[column].text)
            return {};
        return columns_[column].text(records_[row]);
    }

    qsizetype recordCount() const override { return records_.size(); }
    const QVector<Record>& records() const { return records_; }
    // The record shown in a row; nullptr for the placeholder row.
    const Record* recordAt(int row) const {
        return row >= 0 && row < records_.size() ? &records_[row] : nullptr;
    }

    // Replaces every record in one pass.
    void setRecords(QVector<Record> records) {
        beginResetModel();
        records_ = std::move(records);
        endResetModel();
    }
    void setRecord(int row, Record record) {
        if (row < 0 || row >= records_.size())
            return;
        records_[row] = std::move(record);
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    }
    // Changes records in place (never their number or order) and repaints them.
    template <typename Change> void changeRecords(Change&& change) {
        std::forward<Change>(change)(records_);
        if (!records_.isEmpty())
            emit dataChanged(index(0, 0), index(int(records_.size()) - 1, columnCount() - 1));
    }
    void insertRecord(int row, Record record) {
        row = std::clamp<int>(row, 0, int(records_.size()));
        if (records_.isEmpty()) {
            // The placeholder row becomes the record's row.
            records_.append(std::move(record));
            emit dataChanged(index(0, 0), index(0, columnCount() - 1));
            return;
        }
        beginInsertRows({}, row, row);
        records_.insert(row, std::move(record));
        endInsertRows();
    }
    void appendRecord(Record record) { insertRecord(int(records_.size()), std::move(record)); }
    void removeRecord(int row) {
        if (row < 0 || row >= records_.size())
            return;
        if (records_.size() == 1) {
            // The last record's row stays as the placeholder row.
            records_.clear();
            emit dataChanged(index(0, 0), index(0, columnCount() - 1));
            return;
        }
        beginRemoveRows({}, row, row);
        records_.removeAt(row);
        endRemoveRows();
    }

    // Stable sort by the text of one column under the grid collation.
    void sortByColumn(int column) {
        if (records_.size() < 2 || column < 0 || column >= columns_.size())
            return;
        QStringList keys;
        keys.reserve(records_.size());
        for (const Record& record : records_)
            keys.append(columns_[column].text(record));
        reorder(gridSortOrder(keys));
    }
    // Puts the records in the order `arrange` gives them; it may move records but must keep
    // every one of them. For lists whose own sort differs from sortByColumn's.
    template <typename Arrange> void rearrange(Arrange&& arrange) {
        emit layoutAboutToBeChanged();
        std::forward<Arrange>(arrange)(records_);
        emit layoutChanged();
    }
    // Puts the records in the order given as positions of the current records.
    void reorder(const QVector<int>& order) {
        emit layoutAboutToBeChanged();
        QVector<Record> sorted;
        sorted.reserve(records_.size());
        for (int from : order)
            sorted.append(std::move(records_[from]));
        records_ = std::move(sorted);
        emit layoutChanged();
    }

private:
    bool isEditable(const QModelIndex& index) const {
        return editable_ && editor_ && index.isValid() && index.model() == this &&
               index.row() < records_.size() && editable_(index.column());
    }

    QVector<Column> columns_;
    QVector<Record> records_;
    std::function<bool(int column)> editable_;
    Editor editor_;
};

} // namespace kivora
