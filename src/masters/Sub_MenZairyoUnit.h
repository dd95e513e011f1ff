#pragma once

#include <QDialog>

namespace kivora {

struct AppContext;

class TSub_MenZairyoForm final : public QDialog {
    Q_OBJECT
public:
    explicit TSub_MenZairyoForm(AppContext& context, QWidget* parent = nullptr);

private:
    AppContext& context_;
};

} // namespace kivora
