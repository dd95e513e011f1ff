/*
 * Registers fallback families, so windows that ask for Tahoma or the MS Gothic faces get fonts
 * found on this system: proportional faces for the proportional names and monospaced faces for the
 * fixed-pitch names.
 */
#include "AppFonts.h"

#include <QFont>
#include <QStringList>

namespace kivora {

void installFontSubstitutions() {
    // Qt tries substitutes in list order, so the first installed family in each list wins.
    const QStringList proportional{QStringLiteral("Noto Sans CJK JP"), QStringLiteral("IPAPGothic"),
                                   QStringLiteral("IPAexGothic"), QStringLiteral("DejaVu Sans")};
    const QStringList monospaced{QStringLiteral("Noto Sans Mono CJK JP"),
                                 QStringLiteral("IPAGothic"), QStringLiteral("DejaVu Sans Mono")};
    QFont::insertSubstitutions(QStringLiteral("Tahoma"), proportional);
    QFont::insertSubstitutions(QStringLiteral("ＭＳ Ｐゴシック"), proportional);
    QFont::insertSubstitutions(QStringLiteral("MS PGothic"), proportional);
    QFont::insertSubstitutions(QStringLiteral("ＭＳ ゴシック"), monospaced);
    QFont::insertSubstitutions(QStringLiteral("MS Gothic"), monospaced);
}

} // namespace kivora
