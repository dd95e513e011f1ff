#include "Sel_SekoUnit.h"

#include "store/AppContext.h"

namespace kivora {

TSel_SekoForm::TSel_SekoForm(AppContext& context, QWidget* parent) : QDialog(parent), context_(context) {
    setObjectName(QStringLiteral("TSel_SekoForm"));
}

} // namespace kivora
