#include "Sub_UserLog.h"

#include "store/AppContext.h"

namespace kivora {

TSub_UserLogForm::TSub_UserLogForm(AppContext& context, QWidget* parent) : QDialog(parent), context_(context) {
    setObjectName(QStringLiteral("TSub_UserLogForm"));
}

} // namespace kivora
