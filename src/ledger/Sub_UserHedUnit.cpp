#include "Sub_UserHedUnit.h"

#include "store/AppContext.h"

namespace kivora {

TSub_UserHedform::TSub_UserHedform(AppContext& context, QWidget* parent) : QDialog(parent), context_(context) {
    setObjectName(QStringLiteral("TSub_UserHedform"));
}

} // namespace kivora
