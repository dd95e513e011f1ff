#pragma once

#include <QColor>
#include <QStyledItemDelegate>
#include <QTableView>

namespace kivora {

class RecordGridModel;

// Header colours of the list grids.
namespace GridColors {
inline const QColor Aqua{0, 255, 255};
inline const QColor SkyBlue{166, 202, 240};
inline const QColor LightGreen{192, 220, 192};
inline const QColor Cream{255, 251, 240};
inline const QColor CurrentCell{255, 0, 255};
} // namespace GridColors

// Paints a list grid cell: cream and white rows, the current cell magenta with white
// 11-point text.
class GridCellDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

// The list grid: a table view over a record model with the program's look; the column
// widths come from the model's column table.
class StringGridView final : public QTableView {
    Q_OBJECT
public:
    explicit StringGridView(QWidget* parent = nullptr);

    void setGridModel(RecordGridModel* model);
    RecordGridModel* gridModel() const { return model_; }
    void setHeaderColor(const QColor& color);
    // Width in pixels of each column; 0 hides it.
    void setColumnWidths(const QVector<int>& widths);
    // Row of the current cell, 0 when there is none.
    int currentRowOrFirst() const;
    void setCurrentRowKeepingColumn(int row);

signals:
    void cellDoubleClicked(int row, int column);

private:
    RecordGridModel* model_ = nullptr;
};

} // namespace kivora
