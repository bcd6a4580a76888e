// The lookup list grid's default columns follow its list fields whatever the order the list
// source, key field and list field are given in.
#include <gtest/gtest.h>

#include "controls/grid/DBLookupGridsEh.h"
#include "tests/support/editorform_fixture.h"

namespace {

using grid::TDBLookupGridEh;
using rtl::AnsiString;
using rtl::Variant;

// Each case builds its own list, data source and grid on the shown form, so no case depends on
// what an earlier one left behind.
class LookupListColumnsTest : public editorstest::EditorFormTest {};

TEST_F(LookupListColumnsTest, TheColumnsFollowTheListFieldsInAnyOrderOfSetting) {
    // One ordering to replay: Steps names the setters in the order they are called, and Columns
    // holds the field names the grid's columns must show afterwards, left to right.
    struct TCase {
        const char* Name;
        std::vector<const char*> Steps;  // "src", "key", "list"
        std::vector<std::u16string> Columns;
    };
    const TCase cases[] = {
        {"source, then key: the key is listed", {"src", "key"}, {u"name"}},
        {"source, key, list", {"src", "key", "list"}, {u"city", u"name"}},
        {"source, list, key", {"src", "list", "key"}, {u"city", u"name"}},
        {"key, list, source", {"key", "list", "src"}, {u"city", u"name"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh three-field list for every case, with name first and city last. A grid that
        // shows every field therefore has three columns, and "name" as the key field makes the key
        // and the shown text the same value.
        memdstest::TFixture list(
            {{u"name", store::mdtString, 21, 20}, {u"id", store::mdtInt32, 4}, {u"city", store::mdtString, 21, 20}},
            {{Variant(AnsiString("A")), Variant(1), Variant(AnsiString("X"))},
             {Variant(AnsiString("B")), Variant(2), Variant(AnsiString("Y"))}});
        list.DS->Open();
        Form->Show();
        auto* src = rtl::Create<db::TDataSource>(Form);
        src->SetDataSet(list.DS.get());
        auto* grid = rtl::Create<TDBLookupGridEh>(Form);
        grid->SetBounds(10, 10, 200, 100);
        grid->SetParent(Form);
        for (const std::string step : c.Steps) {
            if (step == "src") {
                grid->SetListSource(src);
                // The column count is checked only when the source is set before anything else. At
                // that point neither a key field nor a list field is given, and the grid shows all
                // three fields.
                if (c.Steps.front() == step) {
                    EXPECT_EQ(grid->Columns()->Count(), 3) << "every field at first";
                }
            } else if (step == "key") {
                EXPECT_NO_THROW(grid->SetKeyField("name"));
            } else {
                EXPECT_NO_THROW(grid->SetListField("city;name"));
            }
        }
        std::vector<std::u16string> shown;
        for (int i = 0; i < grid->Columns()->Count(); ++i) shown.push_back(grid->Columns()->Items(i)->FieldName());
        EXPECT_EQ(shown, c.Columns);
        grid->SetKeyValue(Variant(AnsiString("B")));
        // For key B the selected text comes from the first shown column. With list field
        // "city;name" that is the city of record B, Y. Without a list field the only column is
        // name, giving B.
        EXPECT_EQ(grid->SelectedText(), c.Columns.front() == u"city" ? "Y" : "B");
        // Grid and source are freed at the end of each case, so the next case starts without links
        // to the list before it goes out of scope.
        grid->Free();
        src->Free();
    }
}

}  // namespace
