#pragma once

#include "store/records/Records.h"

#include <QHash>
#include <QString>
#include <QVector>

#include <functional>

namespace kivora {

// Finds customers that are probably the same person as a customer being registered: the
// same phone digits (either phone against either phone, whatever the hyphens and
// brackets), or the same reading (hiragana, katakana and half-width katakana alike,
// blanks ignored) in the same town or city. Built once over a list, each check is a few
// hash look-ups.
class DuplicateIndex {
public:
    explicit DuplicateIndex(const QVector<UserRow>& customers);
    // Over `count` customers given one at a time (a list held in another form).
    DuplicateIndex(qsizetype count, const std::function<UserRow(qsizetype)>& customerAt);

    // Positions in the list the index was built from, in list order, of the customers
    // that look like the candidate; a customer with the candidate's own code is left out
    // (the candidate itself when it is being changed).
    QVector<int> probableDuplicates(const UserRow& candidate) const;

    qsizetype size() const { return codes_.size(); }

    // The digits of a phone number (full-width digits too); empty when it has fewer than
    // six, which no real number has (the empty mask "   -   -    " among them).
    static QString phoneDigits(const QString& phone);
    // A reading compared without regard to its kana form: half-width katakana widened,
    // hiragana turned into katakana, blanks removed.
    static QString normalisedReading(const QString& reading);
    // The first part of an address: the city, ward, town or village after the prefecture
    // (which is left out, as it is often not typed); the first six characters when no
    // such part is found.
    static QString addressHead(const QString& address);

private:
    static QString readingKey(const UserRow& customer);

    QVector<QString> codes_;
    QMultiHash<QString, int> byPhone_;
    QMultiHash<QString, int> byReading_;
};

// One line naming a customer in the duplicate question: code, name, address and phone.
QString duplicateLine(const UserRow& customer);

// The question asked before registering a customer that looks like these.
QString duplicateQuestion(const QVector<UserRow>& duplicates);

} // namespace kivora
