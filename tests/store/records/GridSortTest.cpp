/*
 * Checks the grid's text sort on small hand-picked cells: gridSortOrder returns the indices of the
 * cells in sorted order, and gridSortRows reorders rows in place by one column. Cells compare as
 * text, without reading numbers and without case, and empty cells and prefixes come first. Equal
 * cells keep their previous order, so a second sort changes nothing. A row too short for the
 * column sorts as an empty cell.
 */
#include "store/records/GridSort.h"

#include <gtest/gtest.h>

using namespace kivora;

namespace {

// Turns the index order back into cells so the expectations read as sorted text.
QStringList sortedCells(const QStringList& cells) {
    QStringList out;
    for (int i : gridSortOrder(cells))
        out.append(cells[i]);
    return out;
}

// 10 before 9 shows that digits compare as characters. ab, abc, Abd shows that case is ignored and
// a prefix comes first.
TEST(GridSort, OrdersAsTextIgnoringCaseAndPutsPrefixesFirst) {
    EXPECT_EQ(sortedCells({QStringLiteral("9"), QStringLiteral("10"), QStringLiteral("1")}),
              (QStringList{QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("9")}));
    EXPECT_EQ(sortedCells({QStringLiteral("abc"), QStringLiteral("ab"), QStringLiteral("Abd")}),
              (QStringList{QStringLiteral("ab"), QStringLiteral("abc"), QStringLiteral("Abd")}));
    EXPECT_EQ(sortedCells({QStringLiteral("2024/10/01"), QStringLiteral("2024/09/30"), QString()}),
              (QStringList{QString(), QStringLiteral("2024/09/30"), QStringLiteral("2024/10/01")}));
    EXPECT_EQ(
        sortedCells({QStringLiteral("スズキ"), QStringLiteral("アオキ"), QStringLiteral("タナカ")}),
        (QStringList{QStringLiteral("アオキ"), QStringLiteral("スズキ"),
                     QStringLiteral("タナカ")}));
}

TEST(GridSort, KeepsThePreviousOrderOfEqualCells) {
    QVector<QStringList> rows{{QStringLiteral("1"), QStringLiteral("大阪")},
                              {QStringLiteral("2"), QStringLiteral("東京")},
                              {QStringLiteral("3"), QStringLiteral("大阪")},
                              {QStringLiteral("4"), QStringLiteral("AB")},
                              {QStringLiteral("5"), QStringLiteral("ab")}};
    gridSortRows(rows, 1);
    QStringList order;
    for (const QStringList& row : rows)
        order.append(row[0]);
    // The equal cells 大阪 in rows 1 and 3, and AB and ab, stay adjacent in their earlier order.
    EXPECT_EQ(order.indexOf(QStringLiteral("1")) + 1, order.indexOf(QStringLiteral("3")));
    EXPECT_EQ(order.indexOf(QStringLiteral("4")) + 1, order.indexOf(QStringLiteral("5")));
    const QVector<QStringList> once = rows;
    gridSortRows(rows, 1);
    EXPECT_EQ(rows, once);
}

TEST(GridSort, ShortRowsSortAsEmptyCells) {
    QVector<QStringList> rows{{QStringLiteral("x"), QStringLiteral("b")}, {QStringLiteral("y")}};
    gridSortRows(rows, 1);
    EXPECT_EQ(rows[0][0], QStringLiteral("y"));
}

} // namespace
