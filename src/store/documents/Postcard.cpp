/*
 * Turns a mailing label and the sender into everything one postcard face shows: seven postal-code
 * digits, the addressee's address split into a town line and a building line, the name with 様, the
 * sender's lines and postal code, all as upright vertical text. Font sizes come from
 * fittingPoints, which divides a line's length by the character count of the longest line, with
 * the indent added to every line after the first. Areas and zip boxes are fixed millimetre
 * rectangles on the 100 × 148 mm card.
 */
#include "store/documents/Postcard.h"

#include <QRegularExpression>

#include <algorithm>

namespace kivora {

namespace {

// One point is 1/72 inch and an inch 25.4 mm, so a point is about 0.353 mm.
constexpr double kMmPerPoint = 25.4 / 72;

// Lengths of the vertical lines the sizes are fitted to, in millimetres.
constexpr double kAddressLineMm = 100;
constexpr double kNameLineMm = 100;
constexpr double kSenderLineMm = 55;
// The building line starts this many characters lower than the town line.
constexpr int kBuildingIndentChars = 3;

bool isHalfWidthKatakana(QChar c) {
    return c.unicode() >= 0xFF61 && c.unicode() <= 0xFF9F;
}

bool isHyphenLike(QChar c) {
    switch (c.unicode()) {
    case u'-':
    case 0x2010: // hyphen
    case 0x2011: // non-breaking hyphen
    case 0x2012: // figure dash
    case 0x2013: // en dash
    case 0x2212: // minus sign
    case 0xFF0D: // full-width hyphen-minus
        return true;
    default:
        return false;
    }
}

// Counts code points, not UTF-16 units, so a surrogate pair sizes the font as one character.
qsizetype characterCount(const QString& text) {
    return QStringView(text).toUcs4().size();
}

// A name already ending in 様 is kept as it is, so the honorific is never doubled.
QString addSama(const QString& name) {
    const QString trimmed = name.trimmed();
    if (trimmed.endsWith(u'様'))
        return trimmed;
    return trimmed + QStringLiteral("　様");
}

QStringList addressLines(const QString& address) {
    const AddressParts parts = splitPostcardAddress(address);
    QStringList lines;
    if (!parts.town.isEmpty())
        lines.append(uprightText(parts.town));
    if (!parts.building.isEmpty())
        lines.append(uprightText(parts.building));
    return lines;
}

// Characters of the longest line, the building line counted with its indent.
qsizetype longestLine(const QStringList& lines) {
    qsizetype longest = 0;
    for (qsizetype i = 0; i < lines.size(); ++i)
        longest = std::max(longest, characterCount(lines[i]) + (i > 0 ? kBuildingIndentChars : 0));
    return longest;
}

} // namespace

const std::array<PostcardArea, 7>& postcardZipBoxes() {
    static const std::array<PostcardArea, 7> boxes = [] {
        constexpr double width = 5.7, height = 8.0, top = 12.0, rightMargin = 8.0;
        constexpr double gaps[] = {1.3, 1.3, 1.9, 1.1, 1.1, 1.1};
        // Total row width: 7 × 5.7 + 7.8 of gaps = 47.7 mm.
        double total = 7 * width;
        for (const double gap : gaps)
            total += gap;
        std::array<PostcardArea, 7> result{};
        // First box starts at 100 − 8 − 47.7 = 44.3 mm, so the last box ends 8 mm from the right
        // edge.
        double left = kPostcardWidthMm - rightMargin - total;
        for (size_t i = 0; i < result.size(); ++i) {
            result[i] = {left, top, width, height};
            // The gap after box i; the seventh box has none.
            left += width + (i < std::size(gaps) ? gaps[i] : 0);
        }
        return result;
    }();
    return boxes;
}

PostcardArea postcardAddressArea() {
    return {64, 25, 28, 107};
}
PostcardArea postcardNameArea() {
    return {39, 25, 22, 107};
}
PostcardArea postcardSenderArea() {
    return {5, 25, 30, 107};
}
PostcardArea postcardSenderZipArea() {
    return {5, 133, 30, 6};
}

QString postalDigits(const QString& zip) {
    QString digits;
    for (const QChar c : zip) {
        // Full-width digits map to ASCII by their offset from U+FF10; any other character that is
        // neither a blank nor hyphen-like makes the code empty, e.g. "１２３-4567" gives "1234567",
        // "123-456" gives empty.
        if (c >= u'0' && c <= u'9')
            digits += c;
        else if (c.unicode() >= 0xFF10 && c.unicode() <= 0xFF19)
            digits += QChar(u'0' + (c.unicode() - 0xFF10));
        else if (!c.isSpace() && !isHyphenLike(c))
            return {};
    }
    return digits.size() == 7 ? digits : QString();
}

AddressParts splitPostcardAddress(const QString& address) {
    const QString text = address.trimmed();
    // A run of block numbers with at least one joint ("1-2-3", "2丁目1-1") or a closing
    // word ("123番地"); a lone number is often part of a town name (北1条西).
    static const QRegularExpression blockNumber(QStringLiteral(
        "[0-9０-９]+(?:(?:丁目|番地|番|号|の|[-－‐−ー―])[0-9０-９]+)+(?:丁目|番地|番|号)?|"
        "[0-9０-９]+(?:番地|番|号)"));
    const QRegularExpressionMatch match = blockNumber.match(text);
    qsizetype breakAt = -1;
    if (match.hasMatch()) {
        breakAt = match.capturedEnd();
    } else {
        const auto blank =
            std::find_if(text.cbegin(), text.cend(), [](QChar c) { return c.isSpace(); });
        if (blank != text.cend())
            breakAt = blank - text.cbegin();
    }
    // No break found (-1) or a break at the very start leaves the whole address on the town line.
    if (breakAt <= 0)
        return {text, {}};
    const QString building = text.mid(breakAt).trimmed();
    if (building.isEmpty())
        return {text, {}};
    return {text.left(breakAt).trimmed(), building};
}

QString uprightText(const QString& text) {
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (isHyphenLike(c)) {
            result += QChar(0xFF0D);
        } else if (c.isSpace()) {
            result += QChar(0x3000);
        } else if (c.unicode() > 0x20 && c.unicode() < 0x7F) {
            result += QChar(char16_t(c.unicode() + 0xFEE0));
        } else if (isHalfWidthKatakana(c)) {
            qsizetype end = i;
            while (end < text.size() && isHalfWidthKatakana(text[end]))
                ++end;
            // The whole run is normalized together so a voiced mark joins the kana before it; i
            // goes to the run's last index because the loop increments it.
            result += text.mid(i, end - i).normalized(QString::NormalizationForm_KC);
            i = end - 1;
        } else {
            result += c;
        }
    }
    return result;
}

double fittingPoints(qsizetype characters, double lengthMm, double largest, double smallest) {
    if (characters <= 0)
        return largest;
    // Example: 100 mm / 0.353 / 20 characters ≈ 14.17, floored to half points 14.0, then clamped.
    const double fitting = lengthMm / kMmPerPoint / double(characters);
    // Half points, the step a document stores.
    const double halfPoints = std::floor(fitting * 2) / 2;
    return std::clamp(halfPoints, smallest, largest);
}

PostcardFace postcardFace(const MailingLabel& label, const PostcardSender& sender) {
    PostcardFace face;
    face.zipDigits = postalDigits(label.Zip);
    face.addressLines = addressLines(label.Address);
    face.addressPoints = fittingPoints(longestLine(face.addressLines), kAddressLineMm, 14, 8);
    face.name = uprightText(addSama(label.Name));
    face.namePoints = fittingPoints(characterCount(face.name), kNameLineMm, 26, 12);

    face.senderLines = addressLines(sender.Address);
    if (!sender.Name.trimmed().isEmpty())
        face.senderLines.append(uprightText(sender.Name.trimmed()));
    // The name line counts with the indent too, since every line after the first gets it.
    face.senderPoints = fittingPoints(longestLine(face.senderLines), kSenderLineMm, 10, 6);
    const QString senderDigits = postalDigits(sender.Zip);
    if (!senderDigits.isEmpty())
        face.senderZip = QStringLiteral("〒") + senderDigits.left(3) + u'-' + senderDigits.mid(3);
    return face;
}

} // namespace kivora
