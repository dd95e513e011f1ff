#include "Sub_MenZairyoUnit.h"

#include "store/AppContext.h"

namespace kivora {

TSub_MenZairyoForm::TSub_MenZairyoForm(AppContext& context, QWidget* parent) : QDialog(parent), context_(context) {
    setObjectName(QStringLiteral("TSub_MenZairyoForm"));
}

} // namespace kivora
