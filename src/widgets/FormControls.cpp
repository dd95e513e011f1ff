/*
 * Creates fixed-position controls as children of the given parent, which then owns and deletes
 * them. It also provides a scoped wait cursor and a small tile picture drawn in code.
 */
#include "FormControls.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

namespace kivora {

QPushButton* makeButton(QWidget* parent, const QString& name, const QString& caption,
                        const QRect& geometry) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setGeometry(geometry);
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

QLabel* makeLabel(QWidget* parent, const QString& name, const QString& caption,
                  const QRect& geometry) {
    auto* label = new QLabel(caption, parent);
    if (!name.isEmpty())
        label->setObjectName(name);
    label->setGeometry(geometry);
    return label;
}

QLineEdit* makeLineEdit(QWidget* parent, const QString& name, const QRect& geometry,
                        Qt::InputMethodHints hints) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setGeometry(geometry);
    edit->setInputMethodHints(hints);
    return edit;
}

BusyCursor::BusyCursor() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

BusyCursor::~BusyCursor() {
    release();
}

// Qt stacks override cursors, so active_ lets release and the destructor pop the constructor's
// cursor at most once between them.
void BusyCursor::release() {
    if (active_)
        QApplication::restoreOverrideCursor();
    active_ = false;
}

QPixmap markPicture(const QString& symbol) {
    QPixmap picture(18, 18);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(255, 251, 240));
    painter.setPen(QColor(128, 128, 128));
    // The 16 x 16 tile with 3-pixel corners sits one pixel inside the pixmap, and the mark is
    // centered on the same rectangle.
    painter.drawRoundedRect(1, 1, 16, 16, 3, 3);
    painter.setPen(Qt::black);
    painter.drawText(QRect(1, 1, 16, 16), Qt::AlignCenter, symbol);
    // The painter is ended before the pixmap is returned, so no painting is still active on it.
    painter.end();
    return picture;
}

} // namespace kivora
