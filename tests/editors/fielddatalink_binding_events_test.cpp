// When the field data link tells its control what, as it is bound, unbound and re-bound, and how
// its text and values reach the fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "controls/editors/DBCtrlsEh.h"
#include "tests/support/editors_fixture.h"

using namespace editorstest;
using namespace editors;

namespace {

using Log = std::vector<std::string>;

// The link's events, each with what the control would find when it handles it.
struct TWatchedLink {
    TFieldDataLinkEh Link;
    Log Events;
    TWatchedLink() {
        // Logs either unbound or the current field count, which is the state a control would
        // reload from when it handles the change.
        Link.OnDataChange = [this](rtl::TObject*) {
            Events.push_back(std::string("data:") + (Link.Unbound() ? "unbound" : std::to_string(Link.FieldsCount())));
        };
        Link.OnEditingChange = [this](rtl::TObject*) { Events.push_back("editing"); };
        // Logs the field count at the moment of the active change, showing whether the fields were
        // bound before it was told.
        Link.OnActiveChange = [this](rtl::TObject*) {
            Events.push_back("active:" + std::to_string(Link.FieldsCount()));
        };
    }
    // Returns the log and leaves it empty, so each step checks only its own events.
    Log Take() { return std::exchange(Events, {}); }
};

struct FieldDataLinkEvents : ::testing::Test {
    TFixture F = OpenPeople(2);
    rtl::TOwnedPtr<db::TDataSource> Src{rtl::Create<db::TDataSource>(nullptr)};
    rtl::TOwnedPtr<rtl::TComponent> Ctl{rtl::Create<rtl::TComponent>(nullptr)};
    TWatchedLink W;
    void SetUp() override {
        // The name Edit1 is the prefix that the missing-name error in
        // AMissingNameOfSeveralNamesTheControl carries.
        Ctl->SetName("Edit1");
        Src->SetDataSet(F.DS.get());
    }
};

TEST_F(FieldDataLinkEvents, TheFieldsAreReadyWhenTheActiveChangeIsTold) {
    W.Link.AssignLinkDataSource(Src.get());
    W.Link.BindFieldName("name");
    // Drops the events of binding itself; only the close and reopen are checked.
    W.Take();

    F.DS->Close();
    Log closed = W.Take();
    ASSERT_FALSE(closed.empty());
    EXPECT_EQ(closed.back(), "active:0");
    EXPECT_FALSE(W.Link.IsActive());

    F.DS->Open();
    Log opened = W.Take();
    // On reopening, active:1 must appear and some data:1 must come before it, so the control has
    // reloaded by the time it hears of the change.
    const auto active = std::find(opened.begin(), opened.end(), "active:1");
    ASSERT_NE(active, opened.end()) << "told once the field is bound again";
    EXPECT_NE(std::find(opened.begin(), active, "data:1"), active) << "the control reloads before";
    EXPECT_EQ(W.Link.BoundField(), F.F("name"));
}

TEST_F(FieldDataLinkEvents, BecomingUnboundReloadsAnEmptyValue) {
    W.Link.SetControl(Ctl.get());
    W.Link.AssignLinkDataSource(Src.get());
    W.Link.BindFieldName("name");
    W.Take();

    // Removing only the data source leaves the link bound by its field name: it is inactive and
    // not modifiable, but not unbound.
    W.Link.AssignLinkDataSource(nullptr);
    EXPECT_FALSE(W.Link.Unbound()) << "a field name alone still binds";
    EXPECT_FALSE(W.Link.IsActive());
    EXPECT_FALSE(W.Link.CanModify());
    W.Take();

    // With the name cleared too, the link is unbound. It reports itself active and modifiable, and
    // its last event asks the control to show the kept value, which is null.
    W.Link.BindFieldName("");
    EXPECT_TRUE(W.Link.Unbound());
    Log events = W.Take();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), "data:unbound") << "the control shows the (empty) kept value";
    EXPECT_TRUE(W.Link.UnboundValue().IsNull());
    EXPECT_TRUE(W.Link.IsActive());
    EXPECT_TRUE(W.Link.CanModify());

    // A kept value is dropped when a data source binds the link again.
    W.Link.StoreFieldValue(Variant(5));
    W.Link.AssignLinkDataSource(Src.get());
    W.Link.AssignLinkDataSource(nullptr);
    EXPECT_TRUE(W.Link.UnboundValue().IsNull());
}

TEST_F(FieldDataLinkEvents, AMissingNameOfSeveralNamesTheControl) {
    W.Link.SetControl(Ctl.get());
    W.Link.SetMultiFields(true);
    W.Link.AssignLinkDataSource(Src.get());
    W.Link.BindFieldName("id;qty");
    ASSERT_EQ(W.Link.FieldsCount(), 2);
    // With a control set, the error message starts with the control's name. The failed bind leaves
    // id and qty in place.
    try {
        W.Link.BindFieldName("id;nope");
        FAIL() << "no error";
    } catch (const db::EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Edit1: Field 'nope' not found");
    }
    EXPECT_EQ(W.Link.FieldsField(1), F.F("qty")) << "the fields stay as they were";

    // Without a control the dataset's own look-up finds them.
    TFieldDataLinkEh plain;
    plain.SetMultiFields(true);
    plain.AssignLinkDataSource(Src.get());
    plain.BindFieldName("qty;name");
    ASSERT_EQ(plain.FieldsCount(), 2);
    EXPECT_EQ(plain.FieldsField(0), F.F("qty"));
    EXPECT_EQ(plain.FieldsField(1), F.F("name"));
    // A bad name still throws without a control, and the two fields bound before it stay.
    EXPECT_THROW(plain.BindFieldName("qty;nope"), db::EDatabaseError);
    EXPECT_EQ(plain.FieldsCount(), 2);
}

TEST(FieldDataLinkText, AMemoTakesTheTextAsItIsOtherFieldsThroughTheirTextRule) {
    TFixture f({{u"id", store::mdtInt32, 4}, {u"memo", store::mdtMemo, 8}, {u"name", store::mdtString, 21, 20}},
               {{Variant(1), Variant(AnsiString("old")), Variant(AnsiString("x"))}});
    f.DS->Open();
    rtl::TOwnedPtr<db::TDataSource> src(rtl::Create<db::TDataSource>(nullptr));
    src->SetDataSet(f.DS.get());
    // Both fields wrap set text in angle brackets. The memo link stores typed as it is, while name
    // goes through the handler.
    for (const char* name : {"memo", "name"})
        f.F(name)->OnSetText = [](db::TField* Sender, const AnsiString& Text) {
            Sender->SetAsString("<" + Text + ">");
        };
    // Puts the dataset in edit state first so the links can write into the current record.
    f.DS->Edit();
    for (const char* name : {"memo", "name"}) {
        TFieldDataLinkEh link;
        link.AssignLinkDataSource(src.get());
        link.BindFieldName(name);
        link.SetText("typed");
    }
    EXPECT_EQ(f.F("memo")->AsString(), "typed");
    EXPECT_EQ(f.F("name")->AsString(), "<typed>");
}

TEST(VariantToTextFailures, AValueWithoutATextFormShowsAsEmpty) {
    int x = 0;
    // A pointer, an error code and an empty array have no text form, so each must give an empty
    // string without throwing. Starting from unset shows that the call really assigned it.
    for (const Variant& v : {Variant::FromPointer(&x), Variant::FromError(5), Variant::VarArray({})}) {
        AnsiString text = "unset";
        EXPECT_NO_THROW(text = VariantToText(v));
        EXPECT_EQ(text, "") << v.VType();
    }
}

}  // namespace
