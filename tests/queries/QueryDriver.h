#pragma once

// Drives a query window shown offscreen through its controls' object names.
#include "DialogDriver.h"
#include "ScriptedDialogs.h"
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

class QueryDriver {
public:
    explicit QueryDriver(QWidget& window) : window_(window) {}

    template <typename T = QWidget> T* find(const QString& name) const {
        T* widget = window_.findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << "no control " << name.toStdString();
        return widget;
    }
    void click(const QString& name) const {
        auto* button = find<QAbstractButton>(name);
        ASSERT_TRUE(button->isEnabled()) << name.toStdString() << " is disabled";
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Clears the edit and types the text key by key (Japanese through the input method).
    void type(const QString& name, const QString& text) const {
        auto* edit = find<QLineEdit>(name);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        typeText(edit, text);
    }
    QString text(const QString& name) const {
        if (auto* edit = window_.findChild<QLineEdit*>(name))
            return edit->text();
        return find<QLabel>(name)->text();
    }
    bool enabled(const QString& name) const { return find(name)->isEnabled(); }
    void setDate(const QString& name, const QDate& date) const {
        find<QDateEdit>(name)->setDate(date);
    }
    QDate date(const QString& name) const { return find<QDateEdit>(name)->date(); }

    StringGridView* grid() const { return find<StringGridView>(QStringLiteral("StringGrid1")); }
    QAbstractItemModel* model() const { return grid()->model(); }
    QString cell(int row, int column) const {
        return model()->index(row, column).data().toString();
    }
    QStringList gridColumn(int column) const {
        QStringList cells;
        for (int row = 0; row < model()->rowCount(); ++row)
            cells.append(cell(row, column));
        return cells;
    }
    // The in-place editor of the grid while a cell is being edited.
    QLineEdit* cellEditor() const { return grid()->viewport()->findChild<QLineEdit*>(); }
    void doubleClickCell(int row, int column) const {
        StringGridView* view = grid();
        const QPoint at = view->visualRect(view->model()->index(row, column)).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    }

private:
    QWidget& window_;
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
