#pragma once

#include "MasterPicker.h"

namespace kivora {

struct AppContext;

// Picks a work from Memo_Seko into SekoPick.
class TSel_SekoForm final : public MasterPickerWindow<SekoRow> {
    Q_OBJECT
public:
    explicit TSel_SekoForm(AppContext& context, QWidget* parent = nullptr);

protected:
    void takeChoice(const SekoRow& chosen) override;
    void clearChoice() override;
};

} // namespace kivora
