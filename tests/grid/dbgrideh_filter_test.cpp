// Column filter settings: lookup columns, key and pick lists, and the grid's filter-row switch.
#include <gtest/gtest.h>

#include "dbgrid_fixture.h"

namespace gridtest {
namespace {

using FilterTest = DBGridTest;

TEST_F(FilterTest, LookupColumnFiltersByTheKeyOfTheTypedText) {
    Bind({u"id", u"city"});
    TSTColumnFilterEh* f = Col(1)->STFilter();
    EXPECT_EQ(f->KeyFieldName(), u"cid");
    EXPECT_EQ(f->FilterFieldName(), u"cid");
    EXPECT_EQ(f->ListFieldName(), u"city");
    EXPECT_EQ(f->ListDataSet(), Cities.DS.get());

    f->SetFilterText(Cyr("Тула"));
    EXPECT_EQ(f->Expression().FirstOperator, stfoIn);
    EXPECT_EQ(f->Expression().FirstOperand.AsAnsiString(), Cyr("Тула"));
    EXPECT_EQ(f->FirstOperandValue().AsInteger(), 1);
    EXPECT_EQ(f->ExpressionStr(), Cyr("Тула"));

    f->SetFilterText(Cyr("Москва"));
    EXPECT_EQ(f->Expression().FirstOperator, stfoNull);
    EXPECT_TRUE(f->FirstOperandValue().IsNull());

    f->SetFilterText(Cyr("Орёл"));
    f->ClearFilter();
    EXPECT_EQ(f->Expression().FirstOperator, stfoNone);
    EXPECT_TRUE(f->FirstOperandValue().IsNull());
    EXPECT_EQ(f->ExpressionText(), "");

    // A plain column filters by what was typed.
    TSTColumnFilterEh* id = Col(0)->STFilter();
    id->SetFilterText(">= 20");
    EXPECT_EQ(id->KeyFieldName(), u"");
    EXPECT_EQ(id->FilterFieldName(), u"id");
    EXPECT_EQ(id->Expression().ValueType, stvtNumber);
    EXPECT_EQ(id->FirstOperandValue().AsDouble(), 20.0);
    EXPECT_EQ(id->ExpressionText(), ">= 20");
}

TEST_F(FilterTest, PickListEntriesBecomeTheirKeysWithinTheKeyList) {
    Bind({u"flag"});
    TColumnEh* c = Col(0);
    c->PickList()->SetCommaText("Yes,No,Maybe");
    struct Case {
        const char* Keys;
        const char* Typed;
        std::vector<std::string> Operands;
    };
    const Case cases[] = {
        {"1,0", "Yes", {"1"}},
        {"1,0", "In (Yes,No)", {"1", "0"}},
        // Spaces around the commas are no part of the values.
        {"1,0", "In ( Yes , No )", {"1", "0"}},
        {"1,0", "Yes ,  No", {"1", "0"}},
        {"1,0", "= No or Maybe", {"0", "Maybe"}},
        // A key list shorter than the pick list leaves the unmatched entries as typed.
        {"1", "No", {"No"}},
        {"1", "In (Yes,Maybe)", {"1", "Maybe"}},
        {"1,0,9,8", "Maybe", {"9"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.Keys) + " / " + k.Typed);
        c->KeyList()->SetCommaText(k.Keys);
        c->STFilter()->SetFilterText(k.Typed);
        const TSTFilterExpressionEh e = c->STFilter()->Expression();
        EXPECT_EQ(e.ValueType, stvtText);
        std::vector<std::string> got;
        for (const Variant* v : {&e.FirstOperand, &e.SecondOperand}) {
            if (v->IsNull()) continue;
            if (v->IsArray())
                for (int i = v->ArrayLowBound(); i <= v->ArrayHighBound(); ++i)
                    got.push_back(v->GetElement(i).AsAnsiString());
            else
                got.push_back(v->AsAnsiString());
        }
        EXPECT_EQ(got, k.Operands);
    }
    c->KeyList()->SetCommaText("1,0");
    c->STFilter()->SetFilterText("Yes");
    EXPECT_EQ(c->STFilter()->ExpressionText(), "~ '1'");
}

// Over a number column the typed pick entries are read as text, not as numbers of the field's type.
TEST_F(FilterTest, PickEntriesOverANumberColumnAreReadAsText) {
    Bind({u"id"});
    TColumnEh* c = Col(0);
    c->KeyList()->SetCommaText("10,20");
    c->PickList()->SetCommaText("Anna,Boris");
    c->STFilter()->SetFilterText("Boris");
    const TSTFilterExpressionEh e = c->STFilter()->Expression();
    EXPECT_EQ(e.ValueType, stvtText);
    EXPECT_EQ(e.FirstOperand.AsAnsiString(), "20");
}

TEST_F(FilterTest, ListSourceGivesAValueListOfItsField) {
    Bind({u"cid"});
    TSTColumnFilterEh* f = Col(0)->STFilter();
    EXPECT_FALSE(f->HasValueList());
    EXPECT_EQ(f->CreateValueList(), nullptr);
    auto* list = rtl::Create<db::TDataSource>(Form);
    list->SetDataSet(Cities.DS.get());
    f->SetListSource(list);
    f->SetKeyField(u"cid");
    f->SetListField(u"city");
    EXPECT_TRUE(f->HasValueList());
    auto values = f->CreateValueList();
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(values->GetValues()->Count(), 2);
    // Typed list text stands for its key; the rendering lists what was typed.
    f->SetFilterText(Cyr("Орёл"));
    EXPECT_EQ(f->FirstOperandValue().AsInteger(), 2);
    EXPECT_EQ(f->ExpressionText(), Cyr("Орёл"));
    f->SetListField(u"nothing");
    EXPECT_EQ(f->CreateValueList(), nullptr);
}

// A list source gone since a text was looked up in it leaves no key of that text behind: a text
// typed afterwards finds no record, as in an empty list.
TEST_F(FilterTest, ATextTypedAfterTheListWentFiltersForNoEarlierKey) {
    Bind({u"cid"});
    TSTColumnFilterEh* f = Col(0)->STFilter();
    auto* list = rtl::Create<db::TDataSource>(Form);
    list->SetDataSet(Cities.DS.get());
    f->SetListSource(list);
    f->SetKeyField(u"cid");
    f->SetListField(u"city");
    f->SetFilterText(Cyr("Тула"));
    ASSERT_EQ(f->FirstOperandValue().AsInteger(), 1);
    list->Free();
    ASSERT_EQ(f->ListDataSet(), nullptr);
    f->SetFilterText(Cyr("Орёл"));
    EXPECT_TRUE(f->FirstOperandValue().IsNull());
    EXPECT_EQ(f->Expression().FirstOperator, stfoNull);
    EXPECT_EQ(f->ExpressionStr(), Cyr("Орёл"));
}

// A list text that cannot be looked up is reported, and the filter keeps its text, keys and
// condition.
TEST_F(FilterTest, AFailingLookUpLeavesTheFilterAsItWas) {
    Bind({u"cid"});
    TSTColumnFilterEh* f = Col(0)->STFilter();
    auto* list = rtl::Create<db::TDataSource>(Form);
    list->SetDataSet(Cities.DS.get());
    f->SetListSource(list);
    f->SetKeyField(u"cid");
    f->SetListField(u"city");
    f->SetFilterText(Cyr("Тула"));
    f->SetListField(u"nothing");
    EXPECT_THROW(f->SetFilterText(Cyr("Орёл")), rtl::Exception);
    EXPECT_EQ(f->ExpressionStr(), Cyr("Тула"));
    EXPECT_EQ(f->FirstOperandValue().AsInteger(), 1);
    EXPECT_EQ(f->Expression().FirstOperator, stfoIn);
    EXPECT_EQ(f->Expression().FirstOperand.AsAnsiString(), Cyr("Тула"));
}

// What a filter renders: a list column's chosen values as a list, and every other condition of
// it, Null included, as a condition, so that no active filter reads as none.
TEST_F(FilterTest, ExpressionTextShowsEveryActiveFilter) {
    Bind({u"name", u"cid", u"born"});
    auto* list = rtl::Create<db::TDataSource>(Form);
    list->SetDataSet(Cities.DS.get());
    Col(0)->STFilter()->SetListSource(list);
    TSTColumnFilterEh* keyed = Col(1)->STFilter();
    keyed->SetListSource(list);
    keyed->SetKeyField(u"cid");
    keyed->SetListField(u"city");
    struct Case {
        int Col;
        const char* Typed;  // UTF-8
        const char* Text;   // UTF-8
    };
    const Case cases[] = {
        {0, "", ""},
        {0, "Tula", "Tula"},
        {0, "a,b", "'a','b'"},
        {0, "=Null", "=Null"},
        {0, "<>Null", "<>Null"},
        {0, "> m", "> 'm'"},
        {0, "a or b", "~ 'a' OR ~ 'b'"},
        {1, "Орёл", "Орёл"},
        // A name no city has filters for no key.
        {1, "Москва", "=Null"},
        {1, "<> null", "<>Null"},
        {2, "> 05.03.2020", "> 05.03.2020"},
        {2, "< 05.03.2020 12:30", "< 05.03.2020 12:30:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Typed);
        TSTColumnFilterEh* f = Col(c.Col)->STFilter();
        f->SetFilterText(Cyr(c.Typed));
        EXPECT_EQ(f->ExpressionText(), Cyr(c.Text));
    }
}

TEST_F(FilterTest, AssignCopiesSettingsButNotTheFilter) {
    Bind({u"id", u"name"});
    TSTColumnFilterEh* a = Col(0)->STFilter();
    a->SetDataField(u"cid");
    a->SetListField(u"city");
    a->SetVisible(false);
    a->SetFilterText("=5");
    TSTColumnFilterEh* b = Col(1)->STFilter();
    b->Assign(a);
    EXPECT_EQ(b->DataField(), u"cid");
    EXPECT_EQ(b->ListField(), u"city");
    EXPECT_FALSE(b->Visible());
    EXPECT_EQ(b->Expression().FirstOperator, stfoNone);
    EXPECT_EQ(b->ExpressionStr(), "");
}

TEST_F(FilterTest, GridFilterRowAddsATitleRow) {
    Bind({u"id"});
    EXPECT_EQ(Grid->TitleRowCount(), 1);
    Grid->STFilter()->SetVisible(true);
    EXPECT_TRUE(Grid->FilterRowVisible());
    EXPECT_EQ(Grid->TitleRowCount(), 2);
    EXPECT_EQ(Grid->FixedRows(), 2);
    Grid->STFilter()->SetVisible(false);
    EXPECT_EQ(Grid->TitleRowCount(), 1);
}

}  // namespace
}  // namespace gridtest
