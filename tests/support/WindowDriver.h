/*
 * Holds a reference to a window and finds its controls by object name; a missing control is
 * recorded as a nonfatal test failure. Clicks and keys go through QTest, so the window's own
 * handlers run just as they would for a user. The grid helpers expect a StringGridView named
 * "StringGrid1" and read its cells through the model that the view exposes.
 */
#pragma once

// Drives a window shown offscreen through its controls' object names.
#include "DialogDriver.h"
#include "widgets/RecordTableModel.h"
#include "widgets/StringGridView.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace kivora::testing {

class WindowDriver {
public:
    explicit WindowDriver(QWidget& window) : window_(window) {}

    template <typename T = QWidget> T* find(const QString& name) const {
        T* widget = window_.findChild<T*>(name);
        // EXPECT_NE records the failure without stopping the test, and the null pointer is still
        // returned to the caller.
        EXPECT_NE(widget, nullptr) << "no control " << name.toStdString();
        return widget;
    }
    bool has(const QString& name) const { return window_.findChild<QWidget*>(name) != nullptr; }

    void click(const QString& name) const {
        auto* button = find<QAbstractButton>(name);
        // ASSERT_TRUE inside a void method leaves only this method, not the test, so the click is
        // simply skipped.
        ASSERT_TRUE(button->isEnabled()) << name.toStdString() << " is disabled";
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Clears the edit and types the text key by key (Japanese through the input method).
    void type(const QString& name, const QString& text) const {
        auto* edit = find<QLineEdit>(name);
        edit->setFocus();
        // Selecting everything and pressing Delete empties the edit before the new text is typed.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        typeText(edit, text);
    }
    // Replaces the text of an edit (one line or many) by pasting text from the clipboard.
    void paste(const QString& name, const QString& text) const {
        QWidget* edit = find(name);
        edit->setFocus();
        QGuiApplication::clipboard()->setText(text);
        // Ctrl+A selects all the text first, so the paste replaces it instead of being inserted at
        // the cursor.
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    }
    QString text(const QString& name) const {
        // A line edit is looked for first without reporting a failure; any other control is
        // expected to be a label.
        if (auto* edit = window_.findChild<QLineEdit*>(name))
            return edit->text();
        return find<QLabel>(name)->text();
    }
    bool enabled(const QString& name) const { return find(name)->isEnabled(); }

    StringGridView* grid() const { return find<StringGridView>(QStringLiteral("StringGrid1")); }
    RecordGridModel* model() const { return grid()->gridModel(); }
    QString cell(int row, int column) const { return model()->text(row, column); }
    QStringList gridColumn(int column) const {
        QStringList cells;
        for (int row = 0; row < model()->rowCount(); ++row)
            cells.append(model()->text(row, column));
        return cells;
    }
    void selectCell(int row, int column = 1) const {
        StringGridView* view = grid();
        // Clicking at the centre of the cell's rectangle in the viewport selects it as a user
        // would. The column defaults to 1.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(view->model()->index(row, column)).center());
    }
    void doubleClickCell(int row, int column = 1) const {
        // A single click comes first, as it does before a real double click.
        selectCell(row, column);
        StringGridView* view = grid();
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {},
                           view->visualRect(view->model()->index(row, column)).center());
    }

private:
    QWidget& window_;
};

} // namespace kivora::testing
