#pragma once

#include <QDialog>

namespace kivora {

struct AppContext;

class TSub_UserHedform final : public QDialog {
    Q_OBJECT
public:
    explicit TSub_UserHedform(AppContext& context, QWidget* parent = nullptr);

private:
    AppContext& context_;
};

} // namespace kivora
