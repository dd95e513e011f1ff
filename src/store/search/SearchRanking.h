#pragma once

#include "store/records/Records.h"
#include "store/search/SearchKeys.h"

#include <QString>
#include <QVector>

namespace kivora {

// The part of a customer's data a query was found in.
enum class MatchField {
    Code,
    Name,
    Kana,
    Phone,
    Zip,
    Address,
    Kind,
    Work,
    Staff,
    Part,
    Model,
    Content,
    NextContent,
    NextTitle,
    Attachment,
    Schedule,
};
// The label the results list shows before the matched text ("電話", "型番・製造番号", ...).
QString matchFieldLabel(MatchField field);

// Ranks, best first: an exact code or phone number; the last digits of a phone or a whole
// postal code; the name or its reading; the address and other parts of the customer data;
// the history, memos and schedule.
enum class MatchRank { Exact = 0, Number = 1, Name = 2, Address = 3, History = 4 };

// The customer's texts with their search keys, made once per reading of User.Tbl.
struct CustomerKeys {
    QString code, name, kana, address;
    QString zipDigits, tel1Digits, tel2Digits;
    static CustomerKeys of(const UserRow& customer);
};

// Where a query was found for one customer, and how well.
struct CustomerMatch {
    MatchRank rank = MatchRank::History;
    bool prefix = false; // the key starts the field (a name typed from its beginning)
    MatchField field = MatchField::Name;
    QString date; // "yyyy/mm/dd" of a history entry or schedule line, newest first
};

// The best match of a query in a customer's own data, none when it is not found there.
std::optional<CustomerMatch> matchCustomer(const CustomerKeys& keys, const SearchQuery& query);

// True when a comes before b in the results list; ties keep the customers' order (pos).
struct RankedHit {
    CustomerMatch match;
    qsizetype position = 0; // the customer's place in User.Tbl
};
bool ranksBefore(const RankedHit& a, const RankedHit& b);

// The text of a customer field that matched, as the list shows it.
QString customerFieldText(const UserRow& customer, MatchField field);

// A short piece of text around range (at most width characters), and range within it.
struct Snippet {
    QString text;
    TextRange range;
};
Snippet snippetAround(QStringView text, TextRange range, qsizetype width = 40);

} // namespace kivora
