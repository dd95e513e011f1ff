#pragma once

// Drives a query window shown offscreen through its controls' object names.
#include "DialogDriver.h"
#include "ScriptedDialogs.h"
#include "WindowDriver.h"
#include "queries/OutputUnit.h"
#include "widgets/StringGridView.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

namespace kivora::testing {

// The shared window driver plus what the query windows have besides: date pickers and the
// schedule list's in-place cell editor.
class QueryDriver : public WindowDriver {
public:
    using WindowDriver::WindowDriver;

    void setDate(const QString& name, const QDate& date) const {
        find<QDateEdit>(name)->setDate(date);
    }
    QDate date(const QString& name) const { return find<QDateEdit>(name)->date(); }
    // The in-place editor of the grid while a cell is being edited.
    QLineEdit* cellEditor() const { return grid()->viewport()->findChild<QLineEdit*>(); }
};

// Records the text a label shows each time it is painted, so a test sees which progress
// texts reached the screen (a text set and replaced before a paint never shows).
class PaintedTexts final : public QObject {
public:
    explicit PaintedTexts(QLabel* label) : label_(label) { label->installEventFilter(this); }
    // The texts in the order they were painted, repeats of the one before left out.
    QStringList texts;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == label_ && event->type() == QEvent::Paint &&
            (texts.isEmpty() || texts.last() != label_->text()))
            texts.append(label_->text());
        return false;
    }

private:
    QLabel* label_;
};

// Answers the output dialog once it shows: the path is picked through the save dialog
// (scripted) and OK is pressed; an empty path cancels instead.
inline void answerOutputDialog(ScriptedDialogs& dialogs, const QString& path,
                               bool autoFilter = false, bool freezeHeader = false) {
    whenShown<TOutPutForm>([&dialogs, path, autoFilter, freezeHeader](TOutPutForm* form) {
        QueryDriver ui(*form);
        if (path.isEmpty()) {
            ui.click(QStringLiteral("SpeedB_Cancel"));
            return;
        }
        if (autoFilter)
            ui.find<QAbstractButton>(QStringLiteral("CheckB_Auto"))->click();
        if (freezeHeader)
            ui.find<QAbstractButton>(QStringLiteral("CheckB_Hed"))->click();
        dialogs.paths.enqueue(path);
        ui.click(QStringLiteral("SpeedB_San"));
        ui.click(QStringLiteral("SpeedB_OK"));
    });
}

// Text of a code page 932 file decoded by iconv, independent of the program's decoder.
inline QString iconvText(const QString& path) {
    QProcess iconv;
    iconv.start(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("CP932"),
                                          QStringLiteral("-t"), QStringLiteral("UTF-8"), path});
    iconv.waitForFinished();
    EXPECT_EQ(iconv.exitCode(), 0) << "iconv could not read " << path.toStdString();
    return QString::fromUtf8(iconv.readAllStandardOutput());
}

} // namespace kivora::testing
