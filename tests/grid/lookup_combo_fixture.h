// The lookup combo box on a form over two memory datasets: the list (id, name) it offers and the
// data whose key field it edits; a suite gives the rows or takes the four names beginning with
// "Al", "Be" and "Ga" and two records, the first keyed to "Alpine", the second to none.
#pragma once

#include <utility>
#include <vector>

#include "controls/grid/DBLookupEh.h"
#include "tests/support/editorform_fixture.h"

namespace gridtest {

class LookupComboFormTest : public editorstest::EditorFormTest {
protected:
    LookupComboFormTest(std::vector<memdstest::TCol> ListCols, std::vector<std::vector<rtl::Variant>> ListRows,
                        std::vector<memdstest::TCol> DataCols, std::vector<std::vector<rtl::Variant>> DataRows)
        : List(std::move(ListCols), std::move(ListRows)), Data(std::move(DataCols), std::move(DataRows)) {}
    LookupComboFormTest()
        : LookupComboFormTest({{u"id", store::mdtInt32, 4}, {u"name", store::mdtString, 31, 30}},
                              {{rtl::Variant(1), rtl::Variant(rtl::AnsiString("Alpha"))},
                               {rtl::Variant(2), rtl::Variant(rtl::AnsiString("Alpine"))},
                               {rtl::Variant(3), rtl::Variant(rtl::AnsiString("Beta"))},
                               {rtl::Variant(4), rtl::Variant(rtl::AnsiString("Gamma"))}},
                              {{u"rid", store::mdtInt32, 4}, {u"src", store::mdtInt32, 4}},
                              {{rtl::Variant(1), rtl::Variant(2)}, {rtl::Variant(2), rtl::Variant::Null()}}) {}

    void SetUp() override {
        EditorFormTest::SetUp();
        List.DS->Open();
        Data.DS->Open();
        ListSrc = rtl::Create<db::TDataSource>(Form);
        ListSrc->SetDataSet(List.DS.get());
        DataSrc = rtl::Create<db::TDataSource>(Form);
        DataSrc->SetDataSet(Data.DS.get());
        Combo = rtl::Create<grid::TDBLookupComboboxEh>(Form);
        Combo->SetName("Combo");
        SetUpForm(Combo, 150, 21);
    }
    // The list alone: keyed by id, showing name.
    void BindUnbound() {
        Combo->SetListSource(ListSrc);
        Combo->SetKeyField("id");
        Combo->SetListField("name");
    }
    void Bind(const char* Field = "src") {
        BindUnbound();
        Combo->SetDataSource(DataSrc);
        Combo->SetDataField(Field);
    }
    rtl::AnsiString Selected() const {
        return Combo->EditText().substr(static_cast<size_t>(Combo->SelStart()),
                                        static_cast<size_t>(Combo->SelLength()));
    }

    memdstest::TFixture List;
    memdstest::TFixture Data;
    db::TDataSource* ListSrc = nullptr;
    db::TDataSource* DataSrc = nullptr;
    grid::TDBLookupComboboxEh* Combo = nullptr;
};

}  // namespace gridtest
