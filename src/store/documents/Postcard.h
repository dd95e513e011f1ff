#pragma once

#include "store/documents/Labels.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <array>

namespace kivora {

// The sender printed in the lower left of every postcard, kept in Size.ini.
struct PostcardSender {
    QString Zip, Address, Name;
    bool isEmpty() const {
        return Zip.trimmed().isEmpty() && Address.trimmed().isEmpty() && Name.trimmed().isEmpty();
    }
    friend bool operator==(const PostcardSender&, const PostcardSender&) = default;
};

// A place on the postcard in millimetres from its top left corner (address side up, the
// card standing).
struct PostcardArea {
    double left = 0, top = 0, width = 0, height = 0;
    double right() const { return left + width; }
    double bottom() const { return top + height; }
};

inline constexpr double kPostcardWidthMm = 100;
inline constexpr double kPostcardHeightMm = 148;

// The seven postal-code boxes printed on a Japanese postcard, left to right: 5.7 × 8 mm,
// 12 mm below the top edge, the last one 8 mm from the right edge; 1.3 mm between the
// first three, 1.9 mm before the fourth and 1.1 mm between the last four.
const std::array<PostcardArea, 7>& postcardZipBoxes();

// Where the texts go.
PostcardArea postcardAddressArea();   // the addressee's address, right of the name
PostcardArea postcardNameArea();      // the addressee's name, in the middle
PostcardArea postcardSenderArea();    // the sender's address and name, lower left
PostcardArea postcardSenderZipArea(); // the sender's postal code, under the sender

// The seven digits of a postal code written as "123-4567", "1234567" or with full-width
// digits; empty when it does not hold exactly seven digits (an empty "   -    " too).
QString postalDigits(const QString& zip);

// An address split where a postcard breaks it: the town part with its block number, and
// what follows the block number (building and room), which goes on a second line. A blank
// between the two parts decides first; otherwise the break comes after the first run of
// block numbers ("1-2-3", "1丁目2番3号") when text follows it. The second part is empty
// when there is nothing to break off.
struct AddressParts {
    QString town, building;
};
AddressParts splitPostcardAddress(const QString& address);

// Text as it is set in vertical lines: digits, Latin letters and signs become full width
// so they stand upright, hyphens and minus signs become the full-width hyphen, half-width
// katakana become full width and blanks ideographic spaces.
QString uprightText(const QString& text);

// The largest font size, in points, at which `characters` characters fit one vertical line
// of `lengthMm`, kept between smallest and largest.
double fittingPoints(qsizetype characters, double lengthMm, double largest, double smallest);

// Everything one postcard shows, ready to be set.
struct PostcardFace {
    QString zipDigits;        // seven digits for the boxes, or empty
    QStringList addressLines; // vertical lines from right to left
    double addressPoints = 0;
    QString name; // with "様"
    double namePoints = 0;
    QStringList senderLines; // sender's address lines then name, right to left
    double senderPoints = 0;
    QString senderZip; // "〒123-4567", or empty
};

PostcardFace postcardFace(const MailingLabel& label, const PostcardSender& sender);

} // namespace kivora
