/*
 * Presents search results as a seven-column table and paints the matched column with its hit
 * marked. matchedText joins a field label, an optional date and a snippet, and can also report
 * where the snippet's match lands in that joined text. data hands that offset and the match length
 * to views through HighlightRole, and HighlightDelegate reads them back to draw the text twice:
 * whole in the normal colour, then the match in black over a yellow box.
 */
#include "ResultModel.h"

#include <QApplication>
#include <QPainter>
#include <QPoint>

namespace kivora::mirumo {

// Empty when there is no next visit; the mark is put in front only when there is one.
QString nextVisitText(const search::SearchResult& result) {
    if (result.nextDate.isEmpty())
        return {};
    return result.nextMark.isEmpty() ? result.nextDate : result.nextMark + u' ' + result.nextDate;
}

// The highlight start is the prefix length plus the match offset in the snippet: with a
// two-character label and no date the prefix is four characters, so a match at 3 in the snippet
// starts at 7.
QString matchedText(const search::SearchResult& result, qsizetype* highlightStart) {
    QString prefix = matchFieldLabel(result.field);
    if (!result.date.isEmpty())
        prefix += u' ' + result.date;
    prefix += QStringLiteral("： ");
    if (highlightStart)
        *highlightStart = prefix.size() + result.snippet.range.start;
    return prefix + result.snippet.text;
}

// A reset makes attached views drop their selection and ask for every row again.
void ResultModel::setResults(QVector<search::SearchResult> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

// Null for a row outside the list, so data() on a stale index returns an empty value.
const search::SearchResult* ResultModel::resultAt(int row) const {
    return row >= 0 && row < rows_.size() ? &rows_[row] : nullptr;
}

int ResultModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

int ResultModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ResultModel::data(const QModelIndex& index, int role) const {
    const search::SearchResult* result = resultAt(index.row());
    if (!result)
        return {};
    // Only the Matched column answers HighlightRole; every other cell returns an invalid value,
    // which makes the delegate use the default painting.
    if (role == HighlightRole && index.column() == Matched) {
        qsizetype start = 0;
        // Called only for the offset it writes; the text is built again in the delegate through
        // DisplayRole.
        matchedText(*result, &start);
        return QPoint(int(start), int(result->snippet.range.length));
    }
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    const UserRow& customer = result->customer;
    switch (index.column()) {
    case Code:
        return customer.UserCD;
    case Name:
        return customer.UserName;
    case Kana:
        return customer.Kana;
    case Address:
        return customer.Address;
    case Phone:
        // The second number is joined with an ideographic space only when there is one.
        return customer.Tel2.isEmpty() ? customer.Tel1 : customer.Tel1 + u'　' + customer.Tel2;
    case Next:
        return nextVisitText(*result);
    case Matched:
        return matchedText(*result);
    default:
        return {};
    }
}

QVariant ResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // The order must follow the Column enum; value returns an empty string for a section past the
    // list.
    static const QStringList headers{QStringLiteral("顧客コード"), QStringLiteral("顧客名"),
                                     QStringLiteral("フリガナ"),   QStringLiteral("一致した内容"),
                                     QStringLiteral("次回予定"),   QStringLiteral("電話番号"),
                                     QStringLiteral("住所")};
    return headers.value(section);
}

void HighlightDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    const QVariant highlight = index.data(ResultModel::HighlightRole);
    if (!highlight.isValid()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The text is cleared before the style draws the item, so background, selection and focus are
    // painted without it and the text is drawn by hand below.
    QStyleOptionViewItem plain = option;
    initStyleOption(&plain, index);
    const QString text = plain.text;
    plain.text.clear();
    QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &plain, painter, plain.widget);

    const QPoint range = highlight.toPoint();
    // Text starts 4 pixels inside the cell's left edge; the box's x is that edge plus the width of
    // the text before the match.
    const QRect area = plain.rect.adjusted(4, 0, -2, 0);
    const QFontMetrics metrics(plain.font);
    const QString before = text.left(range.x());
    const QString match = text.mid(range.x(), range.y());
    const int x = area.left() + metrics.horizontalAdvance(before);
    painter->save();
    painter->setClipRect(area);
    // A zero-length match draws neither the box nor the second pass of text.
    if (range.y() > 0)
        painter->fillRect(
            QRect(x, area.top() + 2, metrics.horizontalAdvance(match), area.height() - 4),
            QColor(255, 230, 80));
    painter->setPen(plain.state & QStyle::State_Selected
                        ? plain.palette.color(QPalette::HighlightedText)
                        : plain.palette.color(QPalette::Text));
    // The whole text is drawn first in the row's normal or selected colour, so the part outside
    // the match looks as the default delegate would draw it.
    painter->drawText(area, Qt::AlignVCenter | Qt::AlignLeft, text);
    if (range.y() > 0) {
        // The match itself stays dark on its yellow ground, also in the selected row.
        painter->setPen(Qt::black);
        // The match is drawn again starting at x, over the box, with the same font and alignment.
        painter->drawText(area.adjusted(x - area.left(), 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                          match);
    }
    // Restores the clip and pen for the next cell.
    painter->restore();
}

} // namespace kivora::mirumo
