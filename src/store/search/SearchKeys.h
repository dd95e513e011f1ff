#pragma once

#include <QString>
#include <QStringView>
#include <QVector>
#include <optional>

namespace kivora {

// A text folded for searching, with the position in the original text that each character
// of the key came from (so a match in the key can be shown in the original text).
struct FoldedText {
    QString key;
    // One per key character: where the original characters it came from start and end.
    QVector<qsizetype> source, sourceEnd;
};

// The search key of a text: compatibility forms made plain (full-width letters and digits,
// half-width katakana with their voiced marks, ㈱), hiragana as katakana, letters in lower
// case, variant kanji of names as their common form (髙 高, 﨑 崎), every dash as "-",
// spaces and control characters left out. やまだ, ヤマダ and ﾔﾏﾀﾞ give the same key.
QString searchKey(QStringView text);
FoldedText foldForSearch(QStringView text);

// The digits of a text (full-width ones too), for phone numbers and postal codes.
QString digitsOf(QStringView text);

// Longest query that is searched; pasted text beyond it is cut.
inline constexpr qsizetype kMaxQueryLength = 64;

// What the user typed, made ready for matching.
struct SearchQuery {
    QString typed;  // cut to kMaxQueryLength, line breaks and control characters removed
    QString key;    // searchKey(typed)
    QString digits; // digitsOf(typed) when the text is a number (digits, hyphens, brackets)
    bool isEmpty() const { return key.isEmpty(); }
    bool isNumber() const { return !digits.isEmpty(); }
};
SearchQuery makeSearchQuery(QStringView typed);

// Where the query shows in text, in the positions of text: by its key, and for a number
// also by its digits (so "0312345678" shows inside "03-1234-5678").
struct TextRange {
    qsizetype start = 0;
    qsizetype length = 0;
};
std::optional<TextRange> findQueryIn(QStringView text, const SearchQuery& query);

} // namespace kivora
