#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <QVector>

namespace kivora {

// Rows of texts under a row of column titles: the model behind every list grid. A grid
// with no data keeps one empty row, as the lists of the program always show one.
class StringGridModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit StringGridModel(int columnCount, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void setHeaders(const QStringList& headers);
    QString header(int column) const { return headers_.value(column); }

    // Replaces every row in one pass; an empty list leaves one empty row.
    void setRows(QVector<QStringList> rows);
    const QVector<QStringList>& rows() const { return rows_; }
    // Number of rows that hold data (0 when only the empty row is shown).
    int dataRowCount() const { return hasData_ ? int(rows_.size()) : 0; }
    bool hasData() const { return hasData_; }

    QString cell(int row, int column) const;
    void setCell(int row, int column, const QString& text);
    QStringList row(int row) const { return rows_.value(row); }
    void setRow(int row, const QStringList& cells);
    void appendRow(const QStringList& cells);
    void removeDataRow(int row);

    // Stable sort by one column under the grid collation.
    void sortByColumn(int column);

private:
    QStringList normalized(QStringList cells) const;

    int columns_;
    QStringList headers_;
    QVector<QStringList> rows_;
    bool hasData_ = false;
};

} // namespace kivora
