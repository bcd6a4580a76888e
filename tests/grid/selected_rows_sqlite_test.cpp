// The selected-rows list, the field-list writes and the distinct values of a field over a query on
// a SQLite file, and what the file then holds as another client reads it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/editors/ToolCtrlsEh.h"
#include "framework/rtl/Text.h"
#include "tests/grid/grid_sqlite_fixture.h"

namespace gridtest {
namespace {

// This bookmark list reports the dataset passed to its constructor.
class TQueryBMList : public editors::TBMListEh {
    RTL_CLASS(TQueryBMList, editors::TBMListEh)
public:
    explicit TQueryBMList(db::TDataSet* DataSet) : FDataSet(DataSet) {}
    db::TDataSet* GetDataSet() override { return FDataSet; }

private:
    db::TDataSet* FDataSet;
};

class SelectedRowsSQLiteTest : public GridSQLiteFileTest {
protected:
    void SetUp() override {
        GridSQLiteFileTest::SetUp();
        // Rows 2 and 4 differ only in letter case, row 2 has a NULL qty and row 6 has a NULL name.
        CreateFile(
            "CREATE TABLE notes (id INTEGER PRIMARY KEY, name VARCHAR(40), qty INTEGER);"
            "INSERT INTO notes VALUES (1, 'Опись', 5), (2, 'фонд', NULL), (3, 'Акт', 7), (4, 'Фонд', 7),"
            " (5, 'дело', 1), (6, NULL, 2);");
    }
    // Reads the ids from the file itself, as text in id order.
    std::vector<std::string> Ids() { return litetest::ReadColumn(File, "SELECT id FROM notes ORDER BY id"); }
    int Id() { return Query->FieldByName(std::string_view("id"))->AsInteger(); }
    // For each id, the cursor scans from the first record, and the current record is then marked
    // as selected. A failed ASSERT returns from this helper only.
    void SelectIds(editors::TBMListEh& List, std::initializer_list<int> Wanted) {
        for (int id : Wanted) {
            Query->First();
            while (!Query->Eof() && Id() != id) Query->Next();
            ASSERT_FALSE(Query->Eof()) << id;
            List.SetCurrentRowSelected(true);
        }
    }
};

TEST_F(SelectedRowsSQLiteTest, DeletingTheSelectionRemovesExactlyThoseRowsFromTheFile) {
    // The query's order is not the key's: the list keeps the query's.
    OpenQuery("SELECT id, name, qty FROM notes ORDER BY qty DESC, id");
    rtl::TOwnedPtr<TQueryBMList> list(rtl::Create<TQueryBMList>(Query.get()));
    list->SetLinkActive(true);
    SelectIds(*list, {2, 4, 1, 6});
    ASSERT_EQ(list->Count(), 4);
    std::vector<int> deleted;
    Query->BeforeDelete = [&](db::TDataSet*) { deleted.push_back(Id()); };
    // The query order is 3, 4, 1, 6, 5, 2, because SQLite sorts NULL lowest, so DESC puts it last.
    // The selected rows are deleted from the end of that order backwards, giving 2, 6, 1, 4.
    list->DeleteSelected();
    // qty DESC puts 4 (7) before 1 (5), then 6 (2), and the NULL of 2 last.
    EXPECT_EQ(deleted, (std::vector<int>{2, 6, 1, 4}));
    EXPECT_EQ(list->Count(), 0);
    EXPECT_EQ(Ids(), (std::vector<std::string>{"3", "5"}));
    EXPECT_EQ(Query->RecordCount(), 2);
    // Controls disabled during the deletion are enabled again afterwards.
    EXPECT_FALSE(Query->ControlsDisabled());
}

TEST_F(SelectedRowsSQLiteTest, ARowTheFileRefusesToLoseStaysSelectedWithThoseBeforeIt) {
    litetest::RawExec(File,
                      "CREATE TRIGGER keep_three BEFORE DELETE ON notes WHEN old.id = 3 "
                      "BEGIN SELECT RAISE(ABORT, 'kept'); END;");
    OpenQuery("SELECT id, name, qty FROM notes ORDER BY id");
    rtl::TOwnedPtr<TQueryBMList> list(rtl::Create<TQueryBMList>(Query.get()));
    list->SetLinkActive(true);
    SelectIds(*list, {1, 3, 5});
    // The file loses only id 5, so 5 was deleted first. The trigger then refused id 3, and id 1
    // was never reached. The list keeps 1 and 3 in query order, and the controls are enabled again
    // despite the exception.
    EXPECT_THROW(list->DeleteSelected(), rtl::Exception);
    EXPECT_FALSE(Query->ControlsDisabled());
    EXPECT_EQ(Ids(), (std::vector<std::string>{"1", "2", "3", "4", "6"}));
    ASSERT_EQ(list->Count(), 2);
    Query->GotoBookmark(list->Items(0));
    EXPECT_EQ(Id(), 1);
    Query->GotoBookmark(list->Items(1));
    EXPECT_EQ(Id(), 3);
}

TEST_F(SelectedRowsSQLiteTest, FieldListWritesReachTheFileAndNullClearsEveryNamedField) {
    OpenQuery("SELECT id, name, qty FROM notes ORDER BY id");
    Query->Edit();
    rtl::Variant values = rtl::Variant::CreateArray(0, 1, rtl::varVariant);
    values.SetElement(0, rtl::Variant(rtl::UTF8ToAnsi(u8"Счёт")));
    values.SetElement(1, rtl::Variant(42));
    // Names are split on ';' with the space after it allowed. The array elements are assigned to
    // the named fields in order.
    editors::SetFieldsValue(Query.get(), u"name; qty", values);
    Query->Post();
    EXPECT_EQ(litetest::ReadColumn(File, "SELECT name || '/' || qty FROM notes WHERE id = 1"),
              std::vector<std::string>{"Счёт/42"});

    Query->Next();
    Query->Edit();
    // A single Null value clears every named field.
    editors::SetFieldsValue(Query.get(), u"name;qty", rtl::Variant::Null());
    Query->Post();
    EXPECT_EQ(litetest::ReadColumn(File, "SELECT quote(name) || '/' || quote(qty) FROM notes WHERE id = 2"),
              std::vector<std::string>{"NULL/NULL"});
    // Six rows remain, so both writes updated existing rows.
    EXPECT_EQ(litetest::ReadColumn(File, "SELECT count(*) FROM notes"), std::vector<std::string>{"6"});
}

TEST_F(SelectedRowsSQLiteTest, TheDistinctValuesOfAFieldComeFromTheWholeQuery) {
    OpenQuery("SELECT id, name, qty FROM notes ORDER BY id");
    rtl::TOwnedPtr<db::TDataSource> src(rtl::Create<db::TDataSource>(nullptr));
    src->SetDataSet(Query.get());
    rtl::TOwnedPtr<editors::TDatasetFieldValueListEh> values(rtl::Create<editors::TDatasetFieldValueListEh>());
    values->AssignDataSource(src.get());
    values->SetFieldName(u"name");
    // The cursor sits at record 3 before the values are listed and is checked again afterwards, so
    // listing leaves it there.
    Query->SetRecNo(3);
    std::vector<std::string> texts;
    rtl::TStrings* got = values->GetValues();
    for (int i = 0; i < got->Count(); ++i) texts.push_back(rtl::AnsiToUTF8(got->Strings(i)));
    // Letter case does not make another value; NULL reads as an empty text.
    EXPECT_EQ(texts, (std::vector<std::string>{"", "Акт", "дело", "Опись", "фонд"}));
    EXPECT_EQ(Query->RecNo(), 3);
    values.reset();
    EXPECT_EQ(Ids().size(), 6u);
}

}  // namespace
}  // namespace gridtest
