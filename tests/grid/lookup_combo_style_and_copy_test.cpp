// The lookup combo box: its Style writer against the field link's edit state, the text a painted
// copy shows, the width its list fields ask for, its drop-down's look and its binding errors.
#include <gtest/gtest.h>

#include <functional>

#include "controls/grid/DBLookupEh.h"
#include "tests/grid/lookup_combo_fixture.h"
#include "tests/support/editorform_fixture.h"

using namespace grid;
using rtl::AnsiString;
using rtl::Variant;

namespace {

class LookupStyleCopyTest : public gridtest::LookupComboFormTest {
protected:
    LookupStyleCopyTest()
        : LookupComboFormTest({{u"id", store::mdtInt32, 4}, {u"name", store::mdtString, 31, 30}},
                              {{Variant(1), Variant(AnsiString("Alpha"))}, {Variant(2), Variant(AnsiString("Beta"))}},
                              {{u"rid", store::mdtInt32, 4}, {u"src", store::mdtInt32, 4}},
                              {{Variant(1), Variant(2)}, {Variant(2), Variant(7)}, {Variant(3), Variant(1)}}) {}

    AnsiString CopyText() {
        Combo->SetControlState(Combo->ControlState() + ui::TControlState{ui::csPaintCopy});
        const AnsiString text = Combo->PaintCopyText();
        Combo->SetControlState(Combo->ControlState() - ui::TControlState{ui::csPaintCopy});
        return text;
    }
};

// Typing goes into the text only in the free-text style and only while the record is edited; the
// writer takes effect at once, in either direction.
TEST_F(LookupStyleCopyTest, TheStyleWriterRecomputesWhetherTheTextTakesTyping) {
    Bind();
    Focus(Combo);
    EXPECT_TRUE(Combo->WindowReadOnly());
    Combo->SetStyle(csDropDownEh);
    EXPECT_TRUE(Combo->WindowReadOnly()) << "not editing yet";
    Type("B");
    ASSERT_EQ(Data.DS->State(), db::dsEdit);
    EXPECT_FALSE(Combo->WindowReadOnly());
    Combo->SetStyle(csDropDownListEh);
    EXPECT_TRUE(Combo->WindowReadOnly());
    Combo->SetStyle(csDropDownEh);
    EXPECT_FALSE(Combo->WindowReadOnly());
    Data.DS->Cancel();
}

// A painted copy (as a control grid paints each record) shows the list text of the dataset's own
// key, not of the record the control shows; a key the list lacks paints empty.
TEST_F(LookupStyleCopyTest, APaintedCopyShowsTheListTextOfTheDatasetsKey) {
    Bind();
    ASSERT_EQ(Combo->EditText(), "Beta");
    const struct {
        int Record;
        const char* Copy;
    } cases[] = {{1, "Beta"}, {2, ""}, {3, "Alpha"}};
    for (const auto& c : cases) {
        Data.DS->SetRecNo(c.Record);
        EXPECT_EQ(CopyText(), c.Copy) << c.Record;
    }
    EXPECT_EQ(Combo->PaintCopyText(), Combo->EditText()) << "outside a copy: the edit text";
    Combo->SetListField("");
    Combo->SetKeyField("");
    EXPECT_EQ(CopyText(), Combo->EditText()) << "without a list: the edit text";
}

TEST_F(LookupStyleCopyTest, TheListFieldsWidthIsTheirDisplayWidthsInDigits) {
    BindUnbound();
    Combo->SetListField("id;name");
    ui::TBitmap probe;
    probe.Canvas()->Font()->Assign(Combo->Font());
    const int digit = probe.Canvas()->TextWidth("0");
    const int id = List.F("id")->DisplayWidth(), name = List.F("name")->DisplayWidth();
    EXPECT_EQ(Combo->GetListFieldsWidth(), id * digit + 4 + name * digit + 4);
    Combo->Font()->SetSize(Combo->Font()->Size() * 2);
    EXPECT_GT(Combo->GetListFieldsWidth(), id * digit + 4 + name * digit + 4) << "measured with the control's font";
}

// The drop-down keeps its raised 3D edge whatever look the form or the combo box is given.
TEST_F(LookupStyleCopyTest, TheDropDownKeepsItsOwn3DLook) {
    BindUnbound();
    Form->SetCtl3D(false);
    Combo->SetCtl3D(false);
    Focus(Combo);
    Combo->DropDown();
    EXPECT_TRUE(Combo->DataList()->Ctl3D());
    Combo->CloseUp(false);
}

TEST_F(LookupStyleCopyTest, BindingErrorsRaiseTheirTexts) {
    auto* listSelf = rtl::Create<db::TDataSource>(Form);
    listSelf->SetDataSet(List.DS.get());
    const struct {
        const char* Name;
        std::function<void()> Act;
        const char* Message;
    } cases[] = {
        {"data field", [&] { Bind("nosuch"); }, "Field 'nosuch' not found"},
        {"key field",
         [&] {
             BindUnbound();
             Combo->SetKeyField("nokey");
         },
         "Field 'nokey' not found"},
        {"data source on the list itself",
         [&] {
             BindUnbound();
             Combo->SetDataSource(listSelf);
             Combo->SetDataField("id");
         },
         "Circular datalinks are not allowed"},
        {"fixed data source, key field",
         [&] {
             Combo->DataLink()->SetDataSourceFixed(true);
             Combo->SetKeyField("name");
         },
         "Operation not allowed in a DBCtrlGrid"},
        {"fixed data source, list source",
         [&] {
             Combo->DataLink()->SetDataSourceFixed(true);
             Combo->SetListSource(ListSrc);
         },
         "Operation not allowed in a DBCtrlGrid"},
    };
    for (const auto& c : cases) {
        try {
            c.Act();
            ADD_FAILURE() << c.Name;
        } catch (const db::EDatabaseError& e) {
            EXPECT_EQ(std::string(e.Message()), c.Message) << c.Name;
        }
        Combo->DataLink()->SetDataSourceFixed(false);
        Combo->SetDataField("");
        Combo->SetDataSource(nullptr);
        Combo->SetKeyField("id");
    }
}

}  // namespace
