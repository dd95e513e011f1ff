/*
 * Scores how well a search query matches one customer's own fields, and orders the hits for the
 * results list. CustomerKeys::of builds a customer's search keys once. matchCustomer then tries
 * the code, the phone and postal digits, the name and reading, and the address in turn. keepBetter
 * keeps a single best CustomerMatch from these tries. ranksBefore sorts the hits, and
 * customerFieldText and snippetAround give the text the list shows for the matched field.
 */
#include "store/search/SearchRanking.h"

namespace kivora {

QString matchFieldLabel(MatchField field) {
    switch (field) {
    case MatchField::Code:
        return QStringLiteral("顧客コード");
    case MatchField::Name:
        return QStringLiteral("顧客名");
    case MatchField::Kana:
        return QStringLiteral("フリガナ");
    case MatchField::Phone:
        return QStringLiteral("電話");
    case MatchField::Zip:
        return QStringLiteral("郵便番号");
    case MatchField::Address:
        return QStringLiteral("住所");
    case MatchField::Kind:
        return QStringLiteral("種別");
    case MatchField::Work:
        return QStringLiteral("作業");
    case MatchField::Staff:
        return QStringLiteral("担当者");
    case MatchField::Part:
        return QStringLiteral("部品");
    case MatchField::Model:
        return QStringLiteral("型番・製造番号");
    case MatchField::Content:
        return QStringLiteral("対応内容");
    case MatchField::NextContent:
        return QStringLiteral("次回対応内容");
    case MatchField::NextTitle:
        return QStringLiteral("次回予定");
    case MatchField::Attachment:
        return QStringLiteral("添付資料");
    case MatchField::Schedule:
        return QStringLiteral("予定");
    }
    return {};
}

// The braces fill the fields in declaration order, so the values must stay in the order code,
// name, kana, address, zip, tel1, tel2.
CustomerKeys CustomerKeys::of(const UserRow& customer) {
    return {searchKey(customer.UserCD),  searchKey(customer.UserName), searchKey(customer.Kana),
            searchKey(customer.Address), digitsOf(customer.Zip),       digitsOf(customer.Tel1),
            digitsOf(customer.Tel2)};
}

namespace {

// Phone numbers: the whole number, or its last four digits or more.
std::optional<MatchRank> phoneRank(const QString& phone, const QString& digits) {
    if (phone.isEmpty())
        return std::nullopt;
    if (phone == digits)
        return MatchRank::Exact;
    // For phone 0312345678: digits 5678 rank Number, 234 only Address, and 03 nothing. An empty
    // phone never matches, not even an empty digit string.
    if (digits.size() >= 4 && phone.endsWith(digits))
        return MatchRank::Number;
    if (digits.size() >= 3 && phone.contains(digits))
        return MatchRank::Address;
    return std::nullopt;
}

// A lower enum value wins. At the same rank a prefix match replaces a non-prefix one; otherwise
// the earlier candidate stays, so fields tried first win ties.
void keepBetter(std::optional<CustomerMatch>& best, const CustomerMatch& candidate) {
    if (!best || int(candidate.rank) < int(best->rank) ||
        (candidate.rank == best->rank && candidate.prefix && !best->prefix))
        best = candidate;
}

void matchNumber(const CustomerKeys& keys, const QString& digits,
                 std::optional<CustomerMatch>& best) {
    // Tel1 is tried before Tel2, so Tel1 wins an equal match. prefix is set when the typed digits
    // begin the number.
    for (const QString* phone : {&keys.tel1Digits, &keys.tel2Digits})
        if (const auto rank = phoneRank(*phone, digits))
            keepBetter(best, {*rank, phone->startsWith(digits), MatchField::Phone, {}});
    // Only a full seven-digit postal code is compared. A whole match ranks Number, and three or
    // more leading digits rank Address, always as a prefix.
    if (keys.zipDigits.size() == 7) {
        if (keys.zipDigits == digits)
            keepBetter(best, {MatchRank::Number, true, MatchField::Zip, {}});
        else if (digits.size() >= 3 && keys.zipDigits.startsWith(digits))
            keepBetter(best, {MatchRank::Address, true, MatchField::Zip, {}});
    }
}

} // namespace

std::optional<CustomerMatch> matchCustomer(const CustomerKeys& keys, const SearchQuery& query) {
    if (query.isEmpty())
        return std::nullopt;
    std::optional<CustomerMatch> best;
    const QString& key = query.key;
    if (keys.code == key)
        return CustomerMatch{MatchRank::Exact, true, MatchField::Code, {}};
    if (query.isNumber())
        matchNumber(keys, query.digits, best);
    if (best && best->rank == MatchRank::Exact)
        return best;
    if (const qsizetype at = keys.name.indexOf(key); at >= 0)
        keepBetter(best, {MatchRank::Name, at == 0, MatchField::Name, {}});
    if (const qsizetype at = keys.kana.indexOf(key); at >= 0)
        keepBetter(best, {MatchRank::Name, at == 0, MatchField::Kana, {}});
    // Address and code substrings are tried only while no match of rank Address or better exists.
    // The code is searched only when the address lacks the key, and such a hit also ranks Address.
    if (!best || int(best->rank) > int(MatchRank::Address)) {
        if (const qsizetype at = keys.address.indexOf(key); at >= 0)
            keepBetter(best, {MatchRank::Address, at == 0, MatchField::Address, {}});
        else if (const qsizetype inCode = keys.code.indexOf(key); inCode >= 0)
            keepBetter(best, {MatchRank::Address, inCode == 0, MatchField::Code, {}});
    }
    return best;
}

bool ranksBefore(const RankedHit& a, const RankedHit& b) {
    if (a.match.rank != b.match.rank)
        return int(a.match.rank) < int(b.match.rank);
    if (a.match.prefix != b.match.prefix)
        return a.match.prefix;
    // Dates compare as text, which puts yyyy/mm/dd newest first. An empty date sorts after every
    // dated hit of the same rank and prefix.
    if (a.match.date != b.match.date)
        return a.match.date > b.match.date; // newest first
    return a.position < b.position;
}

QString customerFieldText(const UserRow& customer, MatchField field) {
    switch (field) {
    case MatchField::Code:
        return customer.UserCD;
    case MatchField::Name:
        return customer.UserName;
    case MatchField::Kana:
        return customer.Kana;
    case MatchField::Zip:
        return customer.Zip;
    case MatchField::Address:
        return customer.Address;
    case MatchField::Phone:
        // Both numbers are joined by a full-width space when Tel2 is set. History fields have no
        // customer text and give an empty string.
        return customer.Tel2.isEmpty() ? customer.Tel1 : customer.Tel1 + u'　' + customer.Tel2;
    default:
        return {};
    }
}

Snippet snippetAround(QStringView text, TextRange range, qsizetype width) {
    QString flat = text.toString();
    // Each control character becomes exactly one space, so the length and the range offsets stay
    // valid.
    for (QChar& c : flat)
        if (c == u'\r' || c == u'\n' || c == u'\t')
            c = u' ';
    if (flat.size() <= width)
        return {flat, range};
    // About a third of the spare width goes before the match. Example: width 40, text of 100,
    // range {50, 4}. before is 12 and start 38, so the piece covers 38 to 77 and the range moves
    // to 12. The leading ellipsis shifts it to 13, and with both ellipses 42 characters are shown.
    const qsizetype before = std::max<qsizetype>((width - range.length) / 3, 0);
    qsizetype start = std::max<qsizetype>(range.start - before, 0);
    start = std::min(start, flat.size() - width);
    // Skipping a low surrogate keeps the piece from starting in the middle of a pair.
    if (start > 0 && flat[start].isLowSurrogate())
        ++start;
    QString piece = flat.mid(start, width);
    TextRange inPiece{range.start - start,
                      std::min(range.length, piece.size() - (range.start - start))};
    if (start > 0) {
        piece.prepend(u'…');
        inPiece.start += 1;
    }
    if (start + width < flat.size())
        piece.append(u'…');
    return {piece, inPiece};
}

} // namespace kivora
