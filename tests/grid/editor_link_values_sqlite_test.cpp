// What an editor's field link writes reaches a SQLite file as another client reads it: typed text,
// Esc, a value spread over several fields, and a text the field refuses.
#include <gtest/gtest.h>

#include "controls/editors/DBCtrlsEh_Editors.h"
#include "tests/grid/grid_sqlite_fixture.h"
#include "tests/grid/grid_user_input.h"

namespace gridtest {
namespace {

class EditorLinkSQLiteTest : public GridKeys<GridSQLiteFileTest> {
protected:
    void SetUp() override {
        GridSQLiteFileTest::SetUp();
        CreateFile(
            "CREATE TABLE people (id INTEGER PRIMARY KEY, name VARCHAR(20), qty INTEGER);"
            "INSERT INTO people VALUES (1, 'Anna', 5);"
            "INSERT INTO people VALUES (2, 'Boris', 7);");
        OpenQuery("SELECT id, name, qty FROM people ORDER BY id");
        CreateSource();
        Edit = rtl::Create<editors::TDBEditEh>(Form);
        Edit->SetName("Edit1");
        Edit->SetBounds(10, 10, 150, 24);
        Edit->SetParent(Form);
        Edit->SetDataSource(Src);
        Edit->SetDataField("name");
        Other = rtl::Create<ui::TEdit>(Form);
        Other->SetBounds(10, 50, 150, 24);
        Other->SetParent(Form);
        Form->Show();
        Pump();
    }
    std::vector<std::string> Stored(const char* Column) {
        return litetest::ReadColumn(File, std::string("SELECT ") + Column + " FROM people ORDER BY id");
    }

    editors::TDBEditEh* Edit = nullptr;
    ui::TEdit* Other = nullptr;
};

using Strings = std::vector<std::string>;

TEST_F(EditorLinkSQLiteTest, TypedTextReachesTheFileAndEscapeTakesItBack) {
    Edit->SetFocus();
    Pump();
    Edit->SelectAll();
    Type("Vera");
    EXPECT_EQ(Query->State(), db::dsEdit);
    Key(ui::VK_ESCAPE, '\x1b');
    EXPECT_EQ(Edit->Text(), "Anna") << "the editor reloads the field's value";
    Query->Cancel();
    EXPECT_EQ(Stored("name"), (Strings{"Anna", "Boris"}));

    Edit->SelectAll();
    Type("Vera");
    Other->SetFocus();
    Pump();
    Query->Post();
    EXPECT_EQ(Stored("name"), (Strings{"Vera", "Boris"}));
}

// A link bound to two fields spreads an array over them and clears both with Null.
TEST_F(EditorLinkSQLiteTest, AValueOverSeveralFieldsIsStoredFieldByField) {
    editors::TFieldDataLinkEh link;
    link.SetControl(Edit);
    link.SetMultiFields(true);
    link.AssignLinkDataSource(Src);
    link.BindFieldName("name;qty");
    ASSERT_EQ(link.FieldsCount(), 2);

    Query->Edit();
    link.StoreFieldValue(rtl::Variant::VarArray({rtl::Variant(AnsiString("Galina")), rtl::Variant(12)}));
    Query->Post();
    EXPECT_EQ(Stored("name"), (Strings{"Galina", "Boris"}));
    EXPECT_EQ(Stored("qty"), (Strings{"12", "7"}));

    Query->Next();
    Query->Edit();
    link.StoreFieldValue(rtl::Variant::Null());
    Query->Post();
    EXPECT_EQ(Stored("name"), (Strings{"Galina", "<null>"}));
    EXPECT_EQ(Stored("qty"), (Strings{"12", "<null>"}));
}

// A text an integer field cannot take is refused with the field's message; the row stays as stored.
TEST_F(EditorLinkSQLiteTest, ATextTheFieldRefusesLeavesTheRowAsStored) {
    editors::TFieldDataLinkEh link;
    link.SetControl(Edit);
    link.AssignLinkDataSource(Src);
    link.BindFieldName("qty");
    Query->Edit();
    try {
        link.SetText("12x");
        ADD_FAILURE() << "taken";
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message(), "'12x' is not a valid integer value for field 'qty'");
    }
    link.SetText("13");
    Query->Post();
    EXPECT_EQ(Stored("qty"), (Strings{"13", "7"}));
}

}  // namespace
}  // namespace gridtest
