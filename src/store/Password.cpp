/*
 * Splits a start-up password of six to eight characters into a 21-character key and a short file
 * text padded with filler, and joins the two back. The key holds the first two characters at
 * positions 5 and 18 and the last two at 15 and 7. The file text starts with the count of middle
 * characters, and those characters sit at positions 3, 5, 7 and onward. For "abcdefg" the key
 * holds a, b, f and g, and the file text starts with "3".
 */
#include "Password.h"

namespace kivora {

namespace {
// Filler characters around the stored password characters; their values carry no meaning.
const QString kKeyHead = QStringLiteral("Kv7q");
const QString kKeyFill6 = QStringLiteral("x");
const QString kKeyFill8 = QStringLiteral("R2mZp9w");
const QString kKeyFill16 = QStringLiteral("Jd");
const QString kKeyTail = QStringLiteral("4sN");
const QString kFileFill2 = QStringLiteral("h");
const QString kFileFillers = QStringLiteral("bTe8");

QChar at(const QString& text, int position) {
    return position >= 1 && position <= text.size() ? text[position - 1] : QChar();
}

QString charAt(const QString& text, int position) {
    const QChar c = at(text, position);
    return c.isNull() ? QString() : QString(c);
}
} // namespace

StoredPassword assemblePassword(const QString& passKey, const QString& fileText) {
    StoredPassword result;
    const QString prefix = charAt(passKey, 5) + charAt(passKey, 18);
    const QString suffix = charAt(passKey, 15) + charAt(passKey, 7);
    QString middle;
    const QChar first = at(fileText, 1);
    // A non-digit count is reported as damage, but a password is still assembled around that first
    // character.
    if (first >= u'0' && first <= u'9') {
        const int count = first.unicode() - u'0';
        for (int i = 0; i < count; ++i)
            middle += charAt(fileText, 3 + 2 * i);
    } else {
        result.error = QStringLiteral("パスワードの一部が不正な状態です。(1)");
        middle = charAt(fileText, 1);
    }
    result.password = prefix + middle + suffix;
    return result;
}

// The code indexes p[l - 2] and p[1], so p needs at least two characters.
QString passwordKeyFor(const QString& p) {
    const qsizetype l = p.size();
    return kKeyHead + p[0] + kKeyFill6 + p[l - 1] + kKeyFill8 + p[l - 2] + kKeyFill16 + p[1] +
           kKeyTail;
}

QString passwordFileTextFor(const QString& p) {
    const QString middle = p.mid(2, p.size() - 4);
    QString text = QString::number(middle.size()) + kFileFill2;
    for (qsizetype i = 0; i < middle.size(); ++i)
        text += middle[i] + kFileFillers.mid(i, 1);
    return text;
}

} // namespace kivora
