#pragma once

#include <QDialog>

namespace kivora {

struct AppContext;

class TSel_ZairyoForm final : public QDialog {
    Q_OBJECT
public:
    explicit TSel_ZairyoForm(AppContext& context, QWidget* parent = nullptr);

private:
    AppContext& context_;
};

} // namespace kivora
