#pragma once

#include <QDialog>

namespace kivora {

struct AppContext;

class TSel_SekoForm final : public QDialog {
    Q_OBJECT
public:
    explicit TSel_SekoForm(AppContext& context, QWidget* parent = nullptr);

private:
    AppContext& context_;
};

} // namespace kivora
