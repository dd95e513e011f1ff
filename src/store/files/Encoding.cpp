#include "store/files/Encoding.h"

#include <QStringConverter>
#include <QUtf8StringView>
#include <algorithm>
#include <optional>

namespace kivora {

namespace {

constexpr char kCp932Name[] = "Shift_JIS";

bool startsWith(const QByteArray& bytes, std::initializer_list<unsigned char> mark) {
    if (bytes.size() < qsizetype(mark.size()))
        return false;
    qsizetype i = 0;
    for (unsigned char c : mark)
        if (static_cast<unsigned char>(bytes[i++]) != c)
            return false;
    return true;
}

bool isPlainAscii(const QByteArray& bytes) {
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// What one pass over the bytes tells about them before any decoding.
struct ByteProfile {
    bool nonAscii = false;
    bool longUtf8Lead = false; // a byte that starts a UTF-8 sequence of three or four bytes
    qsizetype nulAtEven = 0;   // NUL bytes at even offsets
    qsizetype nulAtOdd = 0;
    qsizetype pairs = 0; // two-byte units of the bytes
};

ByteProfile profileOf(const QByteArray& bytes) {
    // Without a branch per byte, so the compiler can vectorise the one pass.
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    unsigned char high = 0, longLead = 0;
    qsizetype nulEven = 0, nulOdd = 0;
    qsizetype i = 0;
    for (; i + 1 < n; i += 2) {
        const unsigned char even = data[i], odd = data[i + 1];
        high |= even | odd;
        longLead |= (static_cast<unsigned char>(even - 0xE0) <= 0x14) |
                    (static_cast<unsigned char>(odd - 0xE0) <= 0x14);
        nulEven += even == 0;
        nulOdd += odd == 0;
    }
    if (i < n) {
        high |= data[i];
        longLead |= static_cast<unsigned char>(data[i] - 0xE0) <= 0x14;
        nulEven += data[i] == 0;
    }
    ByteProfile profile;
    profile.nonAscii = (high & 0x80) != 0;
    profile.longUtf8Lead = longLead != 0;
    profile.nulAtEven = nulEven;
    profile.nulAtOdd = nulOdd;
    profile.pairs = (n + 1) / 2;
    return profile;
}

QString decodeCp932(const QByteArray& bytes, bool* ok) {
    // Stateless: the bytes are the whole file, so a lead byte at its end is an error, not
    // the start of a character still to come.
    QStringDecoder decoder(kCp932Name, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    *ok = decoder.isValid() && !decoder.hasError();
    return text;
}

DecodedText decodeWithMark(const QByteArray& bytes, TextEncoding encoding) {
    QStringDecoder decoder(encoding == TextEncoding::Utf8Bom      ? QStringConverter::Utf8
                           : encoding == TextEncoding::Utf16LeBom ? QStringConverter::Utf16LE
                                                                  : QStringConverter::Utf16BE,
                           QStringConverter::Flag::Stateless);
    const qsizetype markSize = encoding == TextEncoding::Utf8Bom ? 3 : 2;
    DecodedText decoded{decoder.decode(QByteArrayView(bytes).sliced(markSize)), encoding};
    if (decoder.hasError())
        decoded.damage = TextDamage::InvalidBytes;
    return decoded;
}

} // namespace

QString fromCp932(const QByteArray& bytes, bool* ok) {
    if (isPlainAscii(bytes)) {
        if (ok)
            *ok = true;
        return QString::fromLatin1(bytes);
    }
    bool valid = false;
    QString text = decodeCp932(bytes, &valid);
    if (ok)
        *ok = valid;
    return text;
}

QByteArray toCp932(const QString& text, bool* ok) {
    QStringEncoder encoder(kCp932Name);
    QByteArray bytes = encoder.encode(mapToCp932Repertoire(text));
    if (ok)
        *ok = encoder.isValid() && !encoder.hasError();
    return bytes;
}

TextEncoding encodingOfMark(const QByteArray& bytes) {
    if (startsWith(bytes, {0xEF, 0xBB, 0xBF}))
        return TextEncoding::Utf8Bom;
    if (startsWith(bytes, {0xFF, 0xFE}))
        return TextEncoding::Utf16LeBom;
    if (startsWith(bytes, {0xFE, 0xFF}))
        return TextEncoding::Utf16BeBom;
    return TextEncoding::Cp932;
}

DecodedText decodeFileBytes(const QByteArray& bytes) {
    const TextEncoding marked = encodingOfMark(bytes);
    if (marked != TextEncoding::Cp932)
        return decodeWithMark(bytes, marked);
    const ByteProfile profile = profileOf(bytes);
    const bool hasNul = profile.nulAtEven > 0 || profile.nulAtOdd > 0;
    // UTF-16 without a mark shows NUL bytes at one parity only, in every line (the high
    // byte of its line ends at least); a stray NUL byte or two is damage, not an encoding.
    const qsizetype nulOnOneSide = profile.nulAtEven == 0  ? profile.nulAtOdd
                                   : profile.nulAtOdd == 0 ? profile.nulAtEven
                                                           : 0;
    if (nulOnOneSide >= 2 && nulOnOneSide * 16 >= profile.pairs)
        return {QString(), TextEncoding::Cp932, TextDamage::Utf16WithoutMark};
    // NUL bytes in no pattern are no text of either encoding.
    const TextDamage nulDamage = hasNul ? TextDamage::InvalidBytes : TextDamage::None;
    if (!profile.nonAscii)
        return {QString::fromLatin1(bytes), TextEncoding::Cp932, nulDamage};
    // A validity scan, not a decode: code page 932 text fails it at its first lead byte.
    const bool utf8Valid = QUtf8StringView(bytes).isValidUtf8();
    if (utf8Valid && profile.longUtf8Lead)
        return {QString::fromUtf8(bytes), TextEncoding::Utf8NoBom, nulDamage};
    bool cp932Valid = false;
    QString text = decodeCp932(bytes, &cp932Valid);
    if (cp932Valid)
        return {std::move(text), TextEncoding::Cp932, nulDamage};
    if (utf8Valid)
        return {QString::fromUtf8(bytes), TextEncoding::Utf8NoBom, nulDamage};
    // Neither reading is clean: the code page 932 reading is kept, with replacement
    // characters where the bytes fit no character, and the damage is told to the caller.
    return {std::move(text), TextEncoding::Cp932, TextDamage::InvalidBytes};
}

namespace {

// The code-page-932 character for one that Linux input methods give in its place; the
// character itself when it needs no mapping.
QChar cp932Substitute(QChar c) {
    switch (c.unicode()) {
    case 0x301C:
        return QChar(0xFF5E); // WAVE DASH -> FULLWIDTH TILDE
    case 0x2016:
        return QChar(0x2225); // DOUBLE VERTICAL LINE -> PARALLEL TO
    case 0x2212:
        return QChar(0xFF0D); // MINUS SIGN -> FULLWIDTH HYPHEN-MINUS
    case 0x00A2:
        return QChar(0xFFE0); // CENT SIGN -> FULLWIDTH CENT SIGN
    case 0x00A3:
        return QChar(0xFFE1); // POUND SIGN -> FULLWIDTH POUND SIGN
    case 0x00AC:
        return QChar(0xFFE2); // NOT SIGN -> FULLWIDTH NOT SIGN
    case 0x2014:
        return QChar(0x2015); // EM DASH -> HORIZONTAL BAR
    default:
        return c;
    }
}

// The code page 932 bytes of text when they read back as the same text; nothing when
// the code page cannot carry it faithfully.
std::optional<QByteArray> faithfulCp932(const QString& text) {
    bool ok = false;
    QByteArray bytes = toCp932(text, &ok);
    if (!ok)
        return std::nullopt;
    // Some converters map a character to a near look-alike without flagging it;
    // only a faithful round trip counts.
    if (fromCp932(bytes) != mapToCp932Repertoire(text))
        return std::nullopt;
    return bytes;
}

} // namespace

Cp932LineEncoder::Cp932LineEncoder()
    : encoder_(kCp932Name, QStringConverter::Flag::Stateless),
      decoder_(kCp932Name, QStringConverter::Flag::Stateless) {}

std::optional<QByteArray> Cp932LineEncoder::encode(const QString& text) {
    const bool ascii =
        std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
    if (ascii)
        return text.toLatin1();
    const QString mapped = mapToCp932Repertoire(text);
    encoder_.resetState();
    QByteArray bytes = encoder_.encode(mapped);
    if (!encoder_.isValid() || encoder_.hasError())
        return std::nullopt;
    // Some converters map a character to a near look-alike without flagging it; only a
    // faithful round trip counts.
    decoder_.resetState();
    const QString back = decoder_.decode(bytes);
    if (decoder_.hasError() || back != mapped)
        return std::nullopt;
    return bytes;
}

QString mapToCp932Repertoire(const QString& text) {
    // Almost every text holds none of these; it is then returned without a copy.
    const auto needsMapping = [](QChar c) { return cp932Substitute(c) != c; };
    if (std::none_of(text.cbegin(), text.cend(), needsMapping))
        return text;
    QString out = text;
    for (QChar& c : out)
        c = cp932Substitute(c);
    return out;
}

bool fitsCp932(const QString& text) {
    return faithfulCp932(text).has_value();
}

QString withCodePointsOutsideCp932(const QString& text) {
    if (fitsCp932(text))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        const bool pair =
            text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const QString character = text.mid(i, pair ? 2 : 1);
        i += character.size();
        if (fitsCp932(character)) {
            out += character;
            continue;
        }
        const char32_t codePoint =
            pair ? QChar::surrogateToUcs4(character[0], character[1]) : character[0].unicode();
        out += QStringLiteral("[U+") +
               QString::number(uint(codePoint), 16).toUpper().rightJustified(4, u'0') + u']';
    }
    return out;
}

QByteArray encodeFileText(const QString& text, TextEncoding preferred, TextEncoding* used) {
    auto withMark = [&](TextEncoding enc) {
        if (used)
            *used = enc;
        switch (enc) {
        case TextEncoding::Utf16LeBom: {
            QStringEncoder e(QStringConverter::Utf16LE);
            return QByteArray("\xFF\xFE", 2) + QByteArray(e.encode(text));
        }
        case TextEncoding::Utf16BeBom: {
            QStringEncoder e(QStringConverter::Utf16BE);
            return QByteArray("\xFE\xFF", 2) + QByteArray(e.encode(text));
        }
        case TextEncoding::Utf8NoBom:
            return text.toUtf8();
        default:
            return QByteArray("\xEF\xBB\xBF", 3) + text.toUtf8();
        }
    };
    // A file without a mark goes back as code page 932, the system's own format.
    if (preferred != TextEncoding::Cp932 && preferred != TextEncoding::Utf8NoBom)
        return withMark(preferred);
    if (std::optional<QByteArray> bytes = faithfulCp932(text)) {
        if (used)
            *used = TextEncoding::Cp932;
        return *std::move(bytes);
    }
    return withMark(TextEncoding::Utf8Bom);
}

} // namespace kivora
