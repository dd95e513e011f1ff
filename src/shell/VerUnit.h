#pragma once

#include <QDialog>

namespace kivora {

struct AppContext;

// The about box: version, date and the publisher's pictures.
class TVerForm final : public QDialog {
    Q_OBJECT
public:
    explicit TVerForm(AppContext& context, QWidget* parent = nullptr);
    static QString publisherUrl() { return QStringLiteral("https://kivora.example.jp/"); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AppContext& context_;
};

} // namespace kivora
