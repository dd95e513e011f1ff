/*
 * Joins fixed text around the caller's table word into one message.
 */
#include "widgets/MasterNumberField.h"

namespace kivora {

QString cancelledNumberMessage(const QString& word) {
    return QStringLiteral("指定の") + word + QStringLiteral("番号は取消されています。");
}

} // namespace kivora
