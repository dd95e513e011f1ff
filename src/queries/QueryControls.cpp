/*
 * Makers for the widgets the query windows share, plus the progress helper they use during long
 * work. Each maker creates its widget under the given parent with an object name and fixed
 * geometry and returns it to the caller. The choice list sits under an edit so the edit shows and
 * only the arrow is clickable.
 */
#include "QueryControls.h"

#include "store/rules/Schedule.h"
#include "widgets/FormControls.h"
#include "widgets/StringGridView.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>

namespace kivora {

QDateEdit* makeDatePicker(QWidget* parent, const QString& name, const QRect& geometry,
                          const QDate& date) {
    auto* picker = new QDateEdit(date, parent);
    picker->setObjectName(name);
    picker->setGeometry(geometry);
    picker->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    picker->setCalendarPopup(true);
    return picker;
}

QComboBox* makeChoiceList(QWidget* parent, const QString& name, QLineEdit* edit,
                          const QStringList& items) {
    auto* list = new QComboBox(parent);
    list->setObjectName(name);
    const QRect area = edit->geometry();
    // 20 pixels wider than the edit so the arrow sticks out on the right; raising the edit keeps
    // the rest of the list hidden beneath it.
    list->setGeometry(area.x(), area.y(), area.width() + 20, area.height());
    list->addItems(items);
    // Index -1 starts with no item chosen; activated fires only on a user's choice, also when the
    // same item is picked again.
    list->setCurrentIndex(-1);
    edit->raise();
    QObject::connect(list, &QComboBox::activated, edit,
                     [list, edit](int index) { edit->setText(list->itemText(index)); });
    return list;
}

StringGridView* makeQueryGrid(QWidget* parent, const QRect& geometry, RecordGridModel* model) {
    auto* grid = new StringGridView(parent);
    grid->setObjectName(QStringLiteral("StringGrid1"));
    grid->setGeometry(geometry);
    grid->setGridModel(model);
    return grid;
}

QLabel* makeCountLabel(QWidget* parent, const QRect& geometry) {
    QLabel* label = makeLabel(parent, QStringLiteral("Lbl_Sel"), QString(), geometry);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::red);
    label->setPalette(palette);
    return label;
}

QString pickerDate(const QDateEdit* picker) {
    return formatTableDate(picker->date());
}

void showProgress(QLabel* label, const QString& text) {
    label->setText(text);
    label->repaint();
    // Pending repaints and timers run, while keys and clicks wait, so the user cannot act during
    // the work.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace kivora
