// The record grid model's in-place editing, in-place changes and rearranging, as the
// schedule list and the query lists use them.
#include "widgets/RecordTableModel.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace kivora {
namespace {

struct Item {
    QString code;
    QString note;
};

using ItemModel = RecordTableModel<Item>;

QVector<ItemModel::Column> itemColumns() {
    return {ItemModel::field(u"コード"_s, 80, &Item::code),
            ItemModel::field(u"メモ"_s, 200, &Item::note)};
}

// A model whose second column takes any text but "拒否" into the record.
struct EditableItems {
    ItemModel model{itemColumns()};
    QVector<std::pair<int, int>> asked; // (row, column) the editor was asked about

    // The editor records every (row, column) it is asked about and refuses "拒否". Any other text is
    // written through changeRecords, so the model itself reports the change.
    EditableItems() {
        model.setRecords({{u"A"_s, u"一"_s}, {u"B"_s, u"二"_s}});
        model.setEditing([](int column) { return column == 1; },
                         [this](int row, int column, const QString& text) {
                             asked.append({row, column});
                             if (text == u"拒否")
                                 return false;
                             model.changeRecords(
                                 [&](QVector<Item>& items) { items[row].note = text; });
                             return true;
                         });
    }
};

TEST(RecordTableModelEditing, OnlyEditableColumnsOfRecordRowsAreEditable) {
    EditableItems items;
    ItemModel& model = items.model;
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_TRUE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_TRUE(model.flags(model.index(1, 1)) & Qt::ItemIsEditable);

    model.setRecords({});
    // An empty record list still shows one placeholder row. That row is never editable and an edit
    // on it never reaches the editor.
    ASSERT_EQ(model.rowCount(), 1); // the placeholder row
    EXPECT_FALSE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.setData(model.index(0, 1), u"新"_s, Qt::EditRole));
    EXPECT_TRUE(items.asked.isEmpty());
}

TEST(RecordTableModelEditing, WithoutEditingNothingIsEditable) {
    ItemModel model{itemColumns()};
    model.setRecords({{u"A"_s, u"一"_s}});
    EXPECT_FALSE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.setData(model.index(0, 1), u"新"_s, Qt::EditRole));
    EXPECT_EQ(model.records().at(0).note, u"一");
}

TEST(RecordTableModelEditing, TheEditorDecidesWhatIsTyped) {
    // The editor is consulted only for an editable column with EditRole. A refused edit, or one it
    // never sees, leaves every record unchanged and emits no dataChanged.
    const struct {
        const char* name;
        int column;
        int role;
        QString typed;
        bool taken;
        QString noteAfter;
        bool editorAsked;
    } cases[] = {
        {"accepted text", 1, Qt::EditRole, u"変更"_s, true, u"変更"_s, true},
        {"rejected text", 1, Qt::EditRole, u"拒否"_s, false, u"二"_s, true},
        {"read-only column", 0, Qt::EditRole, u"Z"_s, false, u"二"_s, false},
        {"other role", 1, Qt::DisplayRole, u"変更"_s, false, u"二"_s, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EditableItems items;
        ItemModel& model = items.model;
        // dataChanged must fire exactly when the typed text is taken.
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        EXPECT_EQ(model.setData(model.index(1, test.column), test.typed, test.role), test.taken);
        EXPECT_EQ(model.records().at(1).note, test.noteAfter);
        EXPECT_EQ(model.records().at(1).code, u"B");
        EXPECT_EQ(model.records().at(0).note, u"一");
        EXPECT_EQ(!items.asked.isEmpty(), test.editorAsked);
        if (test.editorAsked) {
            EXPECT_EQ(items.asked.at(0), std::make_pair(1, test.column));
        }
        EXPECT_EQ(!changed.isEmpty(), test.taken);
        // Reading back through data() with its default display role shows what the grid would
        // show.
        EXPECT_EQ(model.index(1, 1).data().toString(), test.noteAfter);
    }
}

TEST(RecordTableModelChanges, ChangeRecordsRepaintsEveryRecordInPlace) {
    ItemModel model{itemColumns()};
    model.setRecords({{u"A"_s, u"一"_s}, {u"B"_s, u"二"_s}, {u"C"_s, u"三"_s}});
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    model.changeRecords([](QVector<Item>& items) {
        for (Item& item : items)
            item.note += u"済"_s;
    });
    // A single signal covers the whole block: top left (0,0) to bottom right (2,1) for three rows
    // of two columns, with no reset.
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.at(0).at(0).toModelIndex(), model.index(0, 0));
    EXPECT_EQ(changed.at(0).at(1).toModelIndex(), model.index(2, 1));
    EXPECT_TRUE(reset.isEmpty());
    EXPECT_EQ(model.text(2, 1), u"三済");

    ItemModel empty{itemColumns()};
    QSignalSpy emptyChanged(&empty, &QAbstractItemModel::dataChanged);
    // With no records there is nothing to repaint, so no signal is sent.
    empty.changeRecords([](QVector<Item>&) {});
    EXPECT_TRUE(emptyChanged.isEmpty());
}

TEST(RecordTableModelChanges, RearrangeKeepsEveryRecordInTheNewOrder) {
    ItemModel model{itemColumns()};
    // Sorting the notes 3, 1, 2 in ascending order gives B(1), C(2), A(3).
    model.setRecords({{u"A"_s, u"3"_s}, {u"B"_s, u"1"_s}, {u"C"_s, u"2"_s}});
    QSignalSpy before(&model, &QAbstractItemModel::layoutAboutToBeChanged);
    QSignalSpy after(&model, &QAbstractItemModel::layoutChanged);
    model.rearrange([](QVector<Item>& items) {
        std::stable_sort(items.begin(), items.end(),
                         [](const Item& a, const Item& b) { return a.note < b.note; });
    });
    // Exactly one pair of layout signals, so the rows are reordered without a model reset.
    EXPECT_EQ(before.size(), 1);
    EXPECT_EQ(after.size(), 1);
    QStringList codes;
    for (int row = 0; row < model.rowCount(); ++row)
        codes.append(model.index(row, 0).data().toString());
    EXPECT_EQ(codes, (QStringList{u"B"_s, u"C"_s, u"A"_s}));
}

} // namespace
} // namespace kivora
