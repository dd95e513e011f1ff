#pragma once

#include "InquiryEngine.h"

#include <QAbstractTableModel>
#include <QStyledItemDelegate>

namespace kivora::mirumo {

// The results list: one customer per row with the text that matched.
class ResultModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Code, Name, Kana, Matched, Next, Phone, Address, ColumnCount };
    // The matched part of the Matched column's text, as a QPoint (start, length).
    static constexpr int HighlightRole = Qt::UserRole + 1;

    using QAbstractTableModel::QAbstractTableModel;

    void setResults(QVector<search::SearchResult> rows);
    const search::SearchResult* resultAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QVector<search::SearchResult> rows_;
};

// Paints a cell's text with the part given by HighlightRole on a yellow ground.
class HighlightDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

// "▲ 2024/05/10" for the next visit of a result.
QString nextVisitText(const search::SearchResult& result);
// "作業: エアコン取付" — the label of what matched and the text around the match.
QString matchedText(const search::SearchResult& result, qsizetype* highlightStart = nullptr);

} // namespace kivora::mirumo
