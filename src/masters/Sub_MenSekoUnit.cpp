#include "Sub_MenSekoUnit.h"

#include "store/AppContext.h"

namespace kivora {

TSub_MenSekoForm::TSub_MenSekoForm(AppContext& context, QWidget* parent) : QDialog(parent), context_(context) {
    setObjectName(QStringLiteral("TSub_MenSekoForm"));
}

} // namespace kivora
