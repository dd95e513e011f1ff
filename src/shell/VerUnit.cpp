/*
 * Builds the fixed-size about box entirely in code. Each picture is a label holding a gradient
 * pixmap drawn at run time with centred white bold text, and the title, version and date captions
 * are plain labels. The only interactive element is the lower banner: the dialog filters that
 * label's events and, on a mouse button release, asks the context's launcher to open the publisher
 * address.
 */
#include "VerUnit.h"

#include "store/app/AppContext.h"
#include "store/base/Launcher.h"

#include <QEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

namespace kivora {

namespace {

// Fills the whole pixmap with a diagonal gradient, top-left corner in from and bottom-right in to,
// then draws the text centred in white bold Tahoma. Because every pixel is painted, the pixmap's
// uninitialised contents never show.
QPixmap banner(const QSize& size, const QColor& from, const QColor& to, const QString& text,
               int pointSize) {
    QPixmap picture(size);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.fillRect(picture.rect(), gradient);
    QFont font(QStringLiteral("Tahoma"), pointSize, QFont::Bold);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(picture.rect(), Qt::AlignCenter, text);
    return picture;
}

// The label is parented to parent, so Qt deletes it with the dialog. The returned pointer is only
// needed when the caller adds behaviour, as with the link banner.
QLabel* picture(QWidget* parent, const QString& name, const QRect& geometry,
                const QPixmap& pixmap) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setGeometry(geometry);
    label->setPixmap(pixmap);
    return label;
}

QLabel* text(QWidget* parent, const QString& name, const QString& caption, const QRect& geometry,
             int pointSize) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(name);
    label->setGeometry(geometry);
    label->setFont(QFont(QStringLiteral("Tahoma"), pointSize));
    return label;
}

} // namespace

TVerForm::TVerForm(AppContext& context, QWidget* parent) : QDialog(parent), context_(context) {
    setObjectName(QStringLiteral("VerForm"));
    setWindowTitle(QStringLiteral("バージョン情報"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(538, 484);
    setAutoFillBackground(true);
    // A white window palette combined with setAutoFillBackground paints the dialog background
    // white behind the pictures.
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    picture(this, QStringLiteral("Image1"), {24, 24, 490, 120},
            banner({490, 120}, QColor(0, 120, 190), QColor(0, 190, 170), QStringLiteral("Kivora!"),
                   36));
    auto* link = picture(this, QStringLiteral("Image2"), {24, 400, 240, 56},
                         banner({240, 56}, QColor(230, 120, 0), QColor(240, 170, 40),
                                QStringLiteral("Webサイトへ"), 14));
    link->setCursor(Qt::PointingHandCursor);
    // A QLabel emits no click signal, so the dialog watches this label itself. eventFilter
    // recognises it by its object name.
    link->installEventFilter(this);
    picture(
        this, QStringLiteral("Image3"), {24, 160, 110, 110},
        banner({110, 110}, QColor(60, 160, 90), QColor(120, 200, 120), QStringLiteral("顧客"), 20));
    picture(
        this, QStringLiteral("Image4"), {144, 160, 110, 110},
        banner({110, 110}, QColor(90, 90, 180), QColor(140, 140, 220), QStringLiteral("予定"), 20));

    text(this, QStringLiteral("Label1"), QStringLiteral("顧客管理・予定管理システム"),
         {270, 170, 250, 28}, 12);
    text(this, QStringLiteral("Lbl_Version"), QStringLiteral("Ver 1.00.0001"), {270, 210, 250, 28},
         12);
    text(this, QStringLiteral("Lbl_Date"), QStringLiteral("2017.7.1"), {270, 245, 250, 28}, 12);
}

bool TVerForm::eventFilter(QObject* watched, QEvent* event) {
    // The match is by object name, so renaming Image2 above disables the link without any error.
    // Returning true consumes the release, and every other event goes on to QDialog.
    if (watched->objectName() == u"Image2" && event->type() == QEvent::MouseButtonRelease) {
        context_.services.launcher.openUrl(publisherUrl());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace kivora
