#include "Sub_UserSelUnit.h"

#include "store/AppContext.h"

namespace kivora {

TSub_UserSelForm::TSub_UserSelForm(AppContext& context, QWidget* parent) : QDialog(parent), context_(context) {
    setObjectName(QStringLiteral("TSub_UserSelForm"));
}

} // namespace kivora
