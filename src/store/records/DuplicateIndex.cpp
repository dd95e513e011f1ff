/*
 * Indexes a customer list by phone digits and by a reading-plus-town key, and turns a candidate's
 * matches into the question asked before registering. The constructor stores each position's code
 * and files the position under up to two phone keys and one reading key. probableDuplicates looks
 * up the candidate's keys in both hashes, skips positions holding the candidate's own code, and
 * returns each position once in ascending order. duplicateLine and duplicateQuestion only format
 * the customers the caller passes.
 */
#include "store/records/DuplicateIndex.h"

#include "store/search/SearchKeys.h"

#include <algorithm>

namespace kivora {

namespace {

// Numbers with fewer digits count as no number, so an empty input mask never matches another
// customer.
constexpr int kShortestPhone = 6;
constexpr int kAddressHeadFallback = 6;
// Lines listed in the question; more are counted.
constexpr int kListedDuplicates = 10;

QString withoutBlanks(const QString& text) {
    QString result;
    result.reserve(text.size());
    for (const QChar c : text)
        if (!c.isSpace())
            result += c;
    return result;
}

} // namespace

// For example, "03-1234-5678" gives "0312345678", while "12-34" keeps four digits and gives an
// empty key.
QString DuplicateIndex::phoneDigits(const QString& phone) {
    QString digits = digitsOf(phone);
    return digits.size() >= kShortestPhone ? digits : QString();
}

// The search key already folds what tells two spellings of one reading apart: kana forms,
// widths and spaces.
QString DuplicateIndex::normalisedReading(const QString& reading) {
    return searchKey(reading);
}

namespace {

// Length of the prefecture the text starts with (北海道, 東京都, 京都府, 大阪府 or two or
// three characters and 県), 0 when it starts with none.
qsizetype prefectureLength(QStringView text) {
    // These four prefectures do not end in 県, so they are matched by name; each is three
    // characters long.
    for (const char16_t* name : {u"北海道", u"東京都", u"京都府", u"大阪府"})
        if (text.startsWith(QStringView(name)))
            return 3;
    // Tries a two-character and then a three-character stem before 県, e.g. 神奈川県 gives 4. A stem
    // holding 都, 道, 府 or 県 is rejected, so an unrelated 県 further on is not taken for a
    // prefecture.
    for (const qsizetype length : {3, 4}) {
        if (text.size() < length || text[length - 1] != u'県')
            continue;
        const QStringView stem = text.left(length - 1);
        if (std::none_of(stem.begin(), stem.end(), [](QChar c) {
                return c == u'都' || c == u'道' || c == u'府' || c == u'県';
            }))
            return length;
    }
    return 0;
}

} // namespace

QString DuplicateIndex::addressHead(const QString& address) {
    const QString text = withoutBlanks(address);
    const QStringView rest = QStringView(text).mid(prefectureLength(text));
    // The municipality ends at its first 市, 区, 町 or 村 after its first character.
    for (qsizetype i = 1; i < rest.size(); ++i) {
        const QChar c = rest[i];
        if (c == u'市' || c == u'区' || c == u'町' || c == u'村')
            return rest.left(i + 1).toString();
    }
    return rest.left(kAddressHeadFallback).toString();
}

QString DuplicateIndex::readingKey(const UserRow& customer) {
    const QString reading = normalisedReading(customer.Kana);
    if (reading.isEmpty())
        return {};
    // The unit separator keeps the reading and the town apart, so two different splits cannot join
    // into one key. Customers without a reading get no key and never match by reading.
    return reading + u'\x1f' + addressHead(customer.Address);
}

DuplicateIndex::DuplicateIndex(const QVector<UserRow>& customers)
    : DuplicateIndex(customers.size(), [&customers](qsizetype i) { return customers[i]; }) {}

DuplicateIndex::DuplicateIndex(qsizetype count,
                               const std::function<UserRow(qsizetype)>& customerAt) {
    codes_.reserve(count);
    byPhone_.reserve(count * 2);
    byReading_.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const UserRow customer = customerAt(i);
        codes_.append(customer.UserCD);
        const QString tel1 = phoneDigits(customer.Tel1);
        const QString tel2 = phoneDigits(customer.Tel2);
        if (!tel1.isEmpty())
            byPhone_.insert(tel1, int(i));
        // A second phone equal to the first is filed once, so a customer appears once under each
        // key.
        if (!tel2.isEmpty() && tel2 != tel1)
            byPhone_.insert(tel2, int(i));
        const QString reading = readingKey(customer);
        if (!reading.isEmpty())
            byReading_.insert(reading, int(i));
    }
}

QVector<int> DuplicateIndex::probableDuplicates(const UserRow& candidate) const {
    QVector<int> found;
    const auto collect = [&](const QMultiHash<QString, int>& hash, const QString& key) {
        if (key.isEmpty())
            return;
        // Equal keys sit together in a QMultiHash, so the walk stops at the first different key.
        for (auto it = hash.constFind(key); it != hash.cend() && it.key() == key; ++it)
            if (codes_[it.value()] != candidate.UserCD)
                found.append(it.value());
    };
    collect(byPhone_, phoneDigits(candidate.Tel1));
    collect(byPhone_, phoneDigits(candidate.Tel2));
    collect(byReading_, readingKey(candidate));
    // A customer matching on several keys was collected once per key; sorting and unique leave
    // each position once.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

QString duplicateLine(const UserRow& customer) {
    QStringList phones;
    for (const QString& phone : {customer.Tel1, customer.Tel2})
        if (!DuplicateIndex::phoneDigits(phone).isEmpty())
            phones.append(phone.trimmed());
    return customer.UserCD + QStringLiteral("　") + customer.UserName + QStringLiteral("　") +
           customer.Address + QStringLiteral("　") + phones.join(QStringLiteral(" / "));
}

QString duplicateQuestion(const QVector<UserRow>& duplicates) {
    QString text =
        QStringLiteral("同じ電話番号、または同じフリガナと住所の顧客が登録されています。\r\n\r\n");
    // For example, 13 duplicates give ten lines followed by a count line for the other 3.
    const qsizetype listed = std::min<qsizetype>(duplicates.size(), kListedDuplicates);
    for (qsizetype i = 0; i < listed; ++i)
        text += duplicateLine(duplicates[i]) + QStringLiteral("\r\n");
    if (duplicates.size() > listed)
        text += QStringLiteral("ほか %1 件\r\n").arg(duplicates.size() - listed);
    return text + QStringLiteral("\r\nこのまま登録しますか？");
}

} // namespace kivora
