/*
 * Folds text into a search key one code point at a time. Kana, letter case, dashes and variant
 * kanji are made plain, spaces and controls are dropped, and compatibility characters go through
 * NFKC together with the voiced marks that follow them. fold comes from one template in two forms:
 * with sources it records, for each UTF-16 unit of the key, the span of the original text it came
 * from; without them it builds only the key. makeSearchQuery folds what was typed. findQueryIn
 * folds the searched text with sources and matches the two keys, and for a number query it falls
 * back to matching the bare digits.
 */
#include "store/search/SearchKeys.h"

#include <QHash>

namespace kivora {

namespace {

// Characters that only a compatibility normalisation makes plain: full- and half-width
// forms, circled and parenthesised signs, squared words, letter-like symbols, Latin-1
// signs and the compatibility ideographs.
bool needsCompatibilityForm(char32_t c) {
    // Only characters in these ranges, and voiced marks, are sent through NFKC. Every other
    // character is made plain by plainCharacter alone, with no string built for it.
    return (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x2460 && c <= 0x24FF) ||
           (c >= 0x3200 && c <= 0x33FF) || (c >= 0x2100 && c <= 0x218F) ||
           (c >= 0x00A0 && c <= 0x00FF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0x2070 && c <= 0x209F);
}

// The half-width, combining and spacing forms of the voiced and semi-voiced sound marks.
bool isVoicedMark(char32_t c) {
    return c == 0xFF9E || c == 0xFF9F || c == 0x3099 || c == 0x309A || c == 0x309B || c == 0x309C;
}

bool isDash(char32_t c) {
    return c == u'-' || (c >= 0x2010 && c <= 0x2015) || c == 0x2212 || c == 0xFF0D || c == 0xFE63;
}

const QHash<char32_t, char32_t>& variantKanji() {
    // Built once on first use and then shared by every later call.
    static const QHash<char32_t, char32_t> map{
        {U'髙', U'高'}, {U'﨑', U'崎'}, {U'嵜', U'崎'}, {U'𠮷', U'吉'}, {U'德', U'徳'},
        {U'邊', U'辺'}, {U'邉', U'辺'}, {U'濱', U'浜'}, {U'濵', U'浜'}, {U'齋', U'斎'},
        {U'齊', U'斉'}, {U'澤', U'沢'}, {U'櫻', U'桜'}, {U'廣', U'広'}, {U'國', U'国'},
        {U'冨', U'富'}, {U'嶋', U'島'}, {U'嶌', U'島'}, {U'槗', U'橋'}, {U'瀨', U'瀬'},
        {U'惠', U'恵'}, {U'榮', U'栄'}};
    return map;
}

char32_t plainCharacter(char32_t c) {
    // Hiragana sit 0x60 below their katakana, so ぁ 0x3041 becomes ァ 0x30A1. The two hiragana
    // iteration marks move to the katakana ones by the same offset.
    if (c >= 0x3041 && c <= 0x3096)
        return c + 0x60; // hiragana as katakana
    if (c == 0x309D || c == 0x309E)
        return c + 0x60;
    if (isDash(c))
        return u'-';
    // ASCII capitals lie 0x20 below the small letters, so 'A' 0x41 gives 'a' 0x61. Other ASCII is
    // kept as it is.
    if (c < 0x80)
        return (c >= u'A' && c <= u'Z') ? c + 0x20 : c;
    if (const auto it = variantKanji().constFind(c); it != variantKanji().cend())
        return it.value();
    // Characters that none of the cases above covers fall back to the Unicode lower case.
    return QChar::toLower(c);
}

bool leftOut(char32_t c) {
    // Checked on the plain form, so a character that folds to a space or a control is dropped as
    // well. U+FEFF is the zero-width no-break space.
    return QChar::isSpace(c) || c < 0x20 || c == 0x7F || c == 0xFEFF;
}

// Appends the plain form of c; the key's source positions only when they are asked for.
template <bool withSources>
void appendCharacter(FoldedText& out, char32_t c, qsizetype from, qsizetype to) {
    c = plainCharacter(c);
    if (leftOut(c))
        return;
    // A code point above U+FFFF takes two key units, and a source entry is appended for each unit.
    // This keeps source and sourceEnd exactly as long as key, which rangeOfSources needs.
    const int units = QChar::requiresSurrogates(c) ? 2 : 1;
    if (units == 2) {
        out.key.append(QChar(QChar::highSurrogate(c)));
        out.key.append(QChar(QChar::lowSurrogate(c)));
    } else {
        out.key.append(QChar(char16_t(c)));
    }
    if constexpr (withSources) {
        for (int i = 0; i < units; ++i) {
            out.source.append(from);
            out.sourceEnd.append(to);
        }
    }
}

char32_t codePointAt(QStringView text, qsizetype i, qsizetype* width) {
    const QChar c = text[i];
    // A lone surrogate is returned as its own unit, with width 1, instead of being paired.
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
        *width = 2;
        return QChar::surrogateToUcs4(c, text[i + 1]);
    }
    *width = 1;
    return c.unicode();
}

template <bool withSources> FoldedText fold(QStringView text) {
    FoldedText out;
    // Only a hint: NFKC can make the key longer than the text, as ㈱ gives the three characters
    // "(株)".
    out.key.reserve(text.size());
    if constexpr (withSources) {
        out.source.reserve(text.size());
        out.sourceEnd.reserve(text.size());
    }
    qsizetype i = 0;
    while (i < text.size()) {
        const char16_t unit = text[i].unicode();
        // ASCII needs no normalisation, so it skips codePointAt and the range checks, and its
        // source span is one unit.
        if (unit < 0x80) { // the common case: plain ASCII
            const char32_t plain = plainCharacter(unit);
            if (!leftOut(plain)) {
                out.key.append(QChar(char16_t(plain)));
                if constexpr (withSources) {
                    out.source.append(i);
                    out.sourceEnd.append(i + 1);
                }
            }
            ++i;
            continue;
        }
        qsizetype width = 1;
        const char32_t c = codePointAt(text, i, &width);
        qsizetype clusterEnd = i + width;
        if (!needsCompatibilityForm(c) && !isVoicedMark(c)) {
            appendCharacter<withSources>(out, c, i, clusterEnd);
            i = clusterEnd;
            continue;
        }
        // A half-width kana with its voiced mark becomes one full-width kana.
        while (clusterEnd < text.size() && isVoicedMark(text[clusterEnd].unicode()))
            ++clusterEnd;
        // For example, ﾀ followed by ﾞ is a two-unit cluster that NFKC turns into one ダ, recorded
        // with source i and end i+2. Every character a cluster yields gets the span of the whole
        // cluster.
        const QString plain =
            text.sliced(i, clusterEnd - i).toString().normalized(QString::NormalizationForm_KC);
        for (qsizetype k = 0; k < plain.size();) {
            qsizetype w = 1;
            const char32_t p = codePointAt(plain, k, &w);
            if (p != 0x3099 && p != 0x309A) // a mark left alone after NFKC carries no letter
                appendCharacter<withSources>(out, p, i, clusterEnd);
            k += w;
        }
        i = clusterEnd;
    }
    return out;
}

} // namespace

FoldedText foldForSearch(QStringView text) {
    // The form with source positions, used to show where a match lies.
    return fold<true>(text);
}

QString searchKey(QStringView text) {
    // The key only, with no position lists built.
    return fold<false>(text).key;
}

QString digitsOf(QStringView text) {
    QString digits;
    // Full-width digits U+FF10 to U+FF19 are shifted down to ASCII, so ３ U+FF13 gives '3'. Every
    // other character is skipped.
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9')
            digits.append(c);
        else if (u >= 0xFF10 && u <= 0xFF19)
            digits.append(QChar(char16_t(u - 0xFF10 + u'0')));
    }
    return digits;
}

namespace {

bool isNumberText(QStringView key) {
    // True when the key has at least one digit and otherwise holds only - ( ) + and . characters.
    // Spaces are already gone from a key, so "03 1234" counts as a number.
    bool anyDigit = false;
    for (const QChar c : key) {
        if (c.isDigit())
            anyDigit = true;
        else if (c != u'-' && c != u'(' && c != u')' && c != u'+' && c != u'.')
            return false;
    }
    return anyDigit;
}

// Position in text of each of its digits.
QVector<qsizetype> digitPositions(QStringView text) {
    // Uses the same two digit ranges as digitsOf, so the n-th character of digitsOf(text) lies at
    // positions[n].
    QVector<qsizetype> positions;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if ((u >= u'0' && u <= u'9') || (u >= 0xFF10 && u <= 0xFF19))
            positions.append(i);
    }
    return positions;
}

TextRange rangeOfSources(const FoldedText& folded, qsizetype from, qsizetype count) {
    // Takes the start of the first matched key unit and the end of the last, so count must be at
    // least 1. For ダ matched from ﾀﾞ at 0, this gives start 0 and length 2.
    const qsizetype start = folded.source[from];
    const qsizetype end = folded.sourceEnd[from + count - 1];
    return {start, std::max<qsizetype>(end - start, 1)};
}

} // namespace

SearchQuery makeSearchQuery(QStringView typed) {
    SearchQuery query;
    for (const QChar c : typed) {
        // The cap counts UTF-16 units. Tabs and line breaks become spaces, and other control
        // characters are dropped.
        if (query.typed.size() >= kMaxQueryLength)
            break;
        if (c == u'\r' || c == u'\n' || c == u'\t')
            query.typed.append(u' ');
        else if (c.unicode() >= 0x20 && c.unicode() != 0x7F)
            query.typed.append(c);
    }
    // When the cut leaves half of a surrogate pair at the end, that half is removed.
    if (query.typed.size() == kMaxQueryLength && query.typed.back().isHighSurrogate())
        query.typed.chop(1);
    query.key = searchKey(query.typed);
    // The digits are taken from the key, where full-width digits are already ASCII.
    if (isNumberText(query.key))
        query.digits = digitsOf(query.key);
    return query;
}

std::optional<TextRange> findQueryIn(QStringView text, const SearchQuery& query) {
    // An empty query matches nothing rather than everything.
    if (query.isEmpty() || text.isEmpty())
        return std::nullopt;
    const FoldedText folded = foldForSearch(text);
    // Both keys are already plain and lower case, so an exact indexOf is enough.
    if (const qsizetype at = folded.key.indexOf(query.key); at >= 0)
        return rangeOfSources(folded, at, query.key.size());
    if (!query.isNumber())
        return std::nullopt;
    // Digits come from the raw text. "03-1234-5678" gives "0312345678", so the query "0312345678"
    // is found at 0. Then positions[0] is 0 and positions[9] is 11, which gives start 0 and length
    // 12.
    const QString digits = digitsOf(text);
    const qsizetype at = digits.indexOf(query.digits);
    if (at < 0)
        return std::nullopt;
    const QVector<qsizetype> positions = digitPositions(text);
    const qsizetype start = positions[at];
    const qsizetype end = positions[at + query.digits.size() - 1] + 1;
    return TextRange{start, end - start};
}

} // namespace kivora
