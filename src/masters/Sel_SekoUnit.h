#pragma once

#include "MasterPicker.h"

namespace kivora {

struct AppContext;

// Picks a work from Memo_Seko into SekoPick.
class TSel_SekoForm final : public MasterPickerForm {
    Q_OBJECT
public:
    explicit TSel_SekoForm(AppContext& context, QWidget* parent = nullptr);

protected:
    void takeChoice(const QStringList& row) override;
    void clearChoice() override;
};

} // namespace kivora
