#pragma once

#include <QPixmap>
#include <QRect>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace kivora {

// Controls placed at fixed positions, each carrying its name as objectName so tests and
// the program find it. Buttons never become the dialog's default button, so Enter in a
// field does not press one.
QPushButton* makeButton(QWidget* parent, const QString& name, const QString& caption,
                        const QRect& geometry);
// A label; an empty name leaves the label unnamed.
QLabel* makeLabel(QWidget* parent, const QString& name, const QString& caption,
                  const QRect& geometry);
QLineEdit* makeLineEdit(QWidget* parent, const QString& name, const QRect& geometry,
                        Qt::InputMethodHints hints = Qt::ImhNone);

// A small 18 x 18 picture of one mark on a cream tile, drawn so no image file is needed.
QPixmap markPicture(const QString& symbol);

// The hourglass cursor while long work runs; release() ends it early.
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
    void release();

private:
    bool active_ = true;
};

} // namespace kivora
