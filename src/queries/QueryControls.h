#pragma once

#include "widgets/RecordTableModel.h"

#include <QDate>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVector>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QWidget;

namespace kivora {

class StringGridView;

// A date picker showing "yyyy/mm/dd" with a calendar to drop down.
QDateEdit* makeDatePicker(QWidget* parent, const QString& name, const QRect& geometry,
                          const QDate& date);
// A drop-down list of texts with an edit lying over it, so only the list's arrow shows;
// choosing an item copies it into the edit.
QComboBox* makeChoiceList(QWidget* parent, const QString& name, QLineEdit* edit,
                          const QStringList& items);
// A list grid over a record model: aqua header, the widths of the model's columns (0 hides
// one), the first data cell current whenever the rows are replaced.
StringGridView* makeQueryGrid(QWidget* parent, const QRect& geometry, RecordGridModel* model);

// The columns of a query list: column i is titled headers[i], is widths[i] wide and shows
// the record's `cell(i)`, for each of the Row::kColumns columns.
template <typename Row>
QVector<typename RecordTableModel<Row>::Column> cellColumns(const QStringList& headers,
                                                            const QVector<int>& widths) {
    QVector<typename RecordTableModel<Row>::Column> columns;
    columns.reserve(Row::kColumns);
    for (int column = 0; column < Row::kColumns; ++column)
        columns.append({headers.value(column), widths.value(column),
                        [column](const Row& row) { return row.cell(column); }});
    return columns;
}
// A label in red, for the result count.
QLabel* makeCountLabel(QWidget* parent, const QRect& geometry);

// The table date "yyyy/mm/dd" of a picker.
QString pickerDate(const QDateEdit* picker);

// Puts a progress text on screen at once, before long work starts.
void showProgress(QLabel* label, const QString& text);

} // namespace kivora
