#include "store/files/StorableText.h"

#include "store/files/Encoding.h"
#include "store/files/Zsubrtn.h"

#include <QList>

namespace kivora {

namespace {

struct StandIn {
    char32_t character;
    const char16_t* replacement;
};

// Name characters outside code page 932 that have a plain form inside it.
constexpr StandIn kStandIns[] = {
    {U'\U00020BB7', u"吉"}, // 𠮷 (つちよし)
    {U'\U0002123D', u"土"}, // 𡈽 (つちよし, another form)
    {U'\U0002363A', u"橋"}, // 𣘺
};

// The characters of text, a surrogate pair counting as one.
QStringList charactersOf(QStringView text) {
    QStringList characters;
    // A high surrogate followed by a low one becomes one two-unit entry, and any other unit stands
    // alone, so "a𠮷" gives "a" and "𠮷".
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length =
            text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2
                                                                                             : 1;
        characters.append(text.sliced(i, length).toString());
        i += length;
    }
    return characters;
}

// C0 and C1 controls (CR, LF, TAB, NUL, ...) and the Unicode line and paragraph separators.
bool isControlOrLineBreak(QChar c) {
    return c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
           c == QChar::ParagraphSeparator;
}

} // namespace

QString cleanFieldText(QStringView typed) {
    QString text = StripCsvChars(typed);
    text.removeIf(isControlOrLineBreak);
    return text;
}

QString unstorableCharacters(QStringView text) {
    QString found;
    // The contains check skips repeats, so "𠮷x𠮷" reports 𠮷 once when x fits, keeping the order of
    // first appearance.
    for (const QString& character : charactersOf(text))
        if (!found.contains(character) && !fitsCp932(character))
            found += character;
    return found;
}

QString storableStandIn(QStringView character) {
    const QList<uint> codes = character.toUcs4();
    if (codes.size() != 1)
        return {};
    for (const StandIn& standIn : kStandIns)
        if (standIn.character == codes.first())
            return QString::fromUtf16(standIn.replacement);
    return {};
}

Status checkStorable(const QStringList& texts) {
    const QString unstorable = unstorableCharacters(texts.join(QString()));
    if (unstorable.isEmpty())
        return {};
    QStringList named;
    for (const QString& character : charactersOf(unstorable)) {
        QString shown = QStringLiteral("「") + character + QStringLiteral("」");
        if (const QString standIn = storableStandIn(character); !standIn.isEmpty())
            shown += QStringLiteral("→「") + standIn + QStringLiteral("」");
        named.append(shown);
    }
    return fail(Cause::Unencodable, QString(), named.join(QStringLiteral("、")));
}

std::optional<Refusal> unstorableRefusal(const QStringList& texts, const QString& subject) {
    const Status storable = checkStorable(texts);
    // A Status that tests true means every character fits, so there is nothing to refuse.
    if (storable)
        return std::nullopt;
    Refusal refusal(RefusalReason::Unstorable, subject);
    refusal.failure = storable.failure();
    return refusal;
}

} // namespace kivora
