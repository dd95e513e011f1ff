/*
 * Draws and sets up the read-only list grid: GridCellDelegate paints every cell itself, and
 * StringGridView makes a single-cell, non-editable QTableView that uses it, with no row header and
 * a coloured column header. setGridModel attaches a RecordGridModel and takes its column widths,
 * where 0 hides a column. It then puts the current cell on the first row, in column 1 when there
 * are at least two columns, both right away and after each model reset. The delegate reads the
 * view's current index and never calls the base painter, so the current cell is marked by the
 * delegate's magenta fill and not by the view's selection style.
 */
#include "StringGridView.h"

#include "RecordTableModel.h"

#include <QHeaderView>
#include <QPainter>

namespace kivora {

void GridCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    // option.widget is the view that owns the delegate. When it is null or not an item view, no
    // cell counts as current and every cell gets its row colour.
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    const bool current = view && view->currentIndex() == index;
    const QString text = index.data(Qt::DisplayRole).toString();
    // The save and restore pair keeps this cell's font and pen from carrying over to the next cell
    // drawn with the same painter.
    painter->save();
    if (current) {
        painter->fillRect(option.rect, GridColors::CurrentCell);
        QFont font = option.font;
        font.setPointSize(11);
        painter->setFont(font);
        painter->setPen(Qt::white);
        // The current cell's text is inset 4 px on the left, and other cells 2 px.
        painter->drawText(option.rect.adjusted(4, 0, -1, 0), Qt::AlignLeft | Qt::AlignVCenter,
                          text);
    } else {
        // Data rows count from 1 in the grid, so the first data row is an odd row.
        const bool oddDataRow = index.row() % 2 == 0;
        // Rows are zero-based, so model row 0 is cream, row 1 white and row 2 cream.
        painter->fillRect(option.rect, oddDataRow ? GridColors::Cream : QColor(Qt::white));
        painter->setFont(option.font);
        painter->setPen(Qt::black);
        painter->drawText(option.rect.adjusted(2, 0, -1, 0), Qt::AlignLeft | Qt::AlignVCenter,
                          text);
    }
    painter->restore();
}

StringGridView::StringGridView(QWidget* parent) : QTableView(parent) {
    setItemDelegate(new GridCellDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setTabKeyNavigation(false);
    verticalHeader()->setVisible(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setHeaderColor(GridColors::Aqua);
    // The double click is re-emitted as plain row and column numbers, so listeners need no
    // QModelIndex.
    connect(this, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        emit cellDoubleClicked(index.row(), index.column());
    });
}

void StringGridView::setGridModel(RecordGridModel* model) {
    model_ = model;
    setModel(model);
    QVector<int> widths;
    for (int column = 0; column < model->columnCount(); ++column)
        widths.append(model->columnWidth(column));
    setColumnWidths(widths);
    // A reset drops the old current index, so the cursor is placed again with the same rule used
    // below.
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        if (model_->rowCount() > 0)
            setCurrentIndex(model_->index(0, 1 < model_->columnCount() ? 1 : 0));
    });
    if (model->rowCount() > 0)
        setCurrentIndex(model->index(0, 1 < model->columnCount() ? 1 : 0));
}

void StringGridView::setColumnWidths(const QVector<int>& widths) {
    for (int column = 0; column < widths.size(); ++column) {
        // A width of 0 hides the column and keeps its old width. A negative width neither hides
        // nor resizes it. Columns past the end of the vector are left as they are.
        setColumnHidden(column, widths[column] == 0);
        if (widths[column] > 0)
            setColumnWidth(column, widths[column]);
    }
}

void StringGridView::setHeaderColor(const QColor& color) {
    // Only the horizontal header gets this sheet. color.name() gives the #rrggbb form, so Aqua (0,
    // 255, 255) becomes #00ffff.
    horizontalHeader()->setStyleSheet(
        QStringLiteral(
            "QHeaderView::section { background-color: %1; color: black; "
            "border: 0px; border-right: 1px solid #808080; border-bottom: 1px solid #808080; "
            "padding-left: 2px; }")
            .arg(color.name()));
}

int StringGridView::currentRowOrFirst() const {
    const QModelIndex index = currentIndex();
    return index.isValid() ? index.row() : 0;
}

void StringGridView::setCurrentRowKeepingColumn(int row) {
    // With no current cell, column 1 is used, which matches the column setGridModel starts on.
    const int column = currentIndex().isValid() ? currentIndex().column() : 1;
    setCurrentIndex(model()->index(row, column));
}

} // namespace kivora
