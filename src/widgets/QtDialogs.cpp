/*
 * Shows Qt message boxes and file pickers modally over whichever window is active. Notices go
 * through showBox with a single OK button and questions through askYesNo; each path turns CRLF
 * line breaks into LF before display. The file pickers pass straight to QFileDialog and give an
 * empty string when cancelled.
 */
#include "QtDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace kivora {

namespace {

QString displayText(const QString& text) {
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return shown;
}

void showBox(QMessageBox::Icon icon, const QString& caption, const QString& text) {
    QMessageBox box(icon, caption, displayText(text), QMessageBox::NoButton,
                    QApplication::activeWindow());
    box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.exec();
}

} // namespace

void QtDialogs::warning(const QString& text) {
    showBox(QMessageBox::Warning, QStringLiteral("警告"), text);
}

void QtDialogs::error(const QString& text) {
    showBox(QMessageBox::Critical, QStringLiteral("エラー"), text);
}

void QtDialogs::information(const QString& text) {
    showBox(QMessageBox::Information, QStringLiteral("情報"), text);
}

namespace {

bool askYesNo(QMessageBox::Icon icon, const QString& caption, const QString& text) {
    QMessageBox box(icon, caption, text, QMessageBox::NoButton, QApplication::activeWindow());
    // Yes answers Enter and No answers Escape. The result is true only when Yes was the clicked
    // button, so Escape or closing the box gives false.
    QPushButton* yes = box.addButton(QStringLiteral("はい(&Y)"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("いいえ(&N)"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

} // namespace

bool QtDialogs::confirm(const QString& text) {
    // askYesNo does not convert line breaks itself, so both callers do it here.
    return askYesNo(QMessageBox::Question, QStringLiteral("確認"), displayText(text));
}

bool QtDialogs::confirmWarning(const QString& text) {
    return askYesNo(QMessageBox::Warning, QStringLiteral("警告"), displayText(text));
}

void QtDialogs::message(const QString& text) {
    // Plain messages carry no icon and use the application title as caption.
    showBox(QMessageBox::NoIcon, title_, text);
}

void QtDialogs::errorWithCaption(const QString& caption, const QString& text) {
    showBox(QMessageBox::Critical, caption, text);
}

QString QtDialogs::openFileName(const QString& caption, const QString& folder,
                                const QString& filter) {
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), caption, folder, filter);
}

QString QtDialogs::saveFileName(const QString& caption, const QString& suggestedPath,
                                const QString& filter) {
    return QFileDialog::getSaveFileName(QApplication::activeWindow(), caption, suggestedPath,
                                        filter);
}

QString QtDialogs::folderName(const QString& caption, const QString& folder) {
    return QFileDialog::getExistingDirectory(QApplication::activeWindow(), caption, folder);
}

} // namespace kivora
