// A grid's columns written with its form into a stream and read back.
#include <gtest/gtest.h>

#include <string>

#include "framework/rtl/Exceptions.h"
#include "framework/rtl/Filer.h"
#include "framework/rtl/Streams.h"
#include "tests/grid/dbgrid_fixture.h"

namespace gridtest {
namespace {

class GridStreamingTest : public DBGridTest {
protected:
    static std::string Bytes(rtl::TMemoryStream& S) {
        return std::string(static_cast<const char*>(S.Memory()), static_cast<size_t>(S.Size()));
    }
    std::string Written() {
        rtl::TMemoryStream s;
        rtl::WriteComponentToStream(Form, s);
        return Bytes(s);
    }
    // Copies the string into a fresh stream and rewinds it, since WriteBuffer leaves the position
    // at the end and reading from there would find nothing.
    void ReadBack(const std::string& Data) {
        rtl::TMemoryStream s;
        s.WriteBuffer(Data.data(), static_cast<int64_t>(Data.size()));
        s.SetPosition(0);
        rtl::ReadComponentFromStream(Form, s);
    }
    // The grid's own properties alone, compared with an ancestor grid when one is given.
    std::string GridProperties(grid::TCustomDBGridEh* Ancestor) {
        // An empty result means that no property of the grid differs from what the writer compares
        // it with.
        rtl::TMemoryStream s;
        rtl::TWriter w(s);
        w.SetAncestor(Ancestor);
        w.WriteProperties(Grid);
        return Bytes(s);
    }
};

TEST_F(GridStreamingTest, AFormWrittenAndReadBackGetsItsGridsColumnsWithTheirProperties) {
    Bind({u"id", u"name", u"city"});
    Col(0)->SetWidth(55);
    Col(0)->Title()->SetCaption(Cyr("Номер"));
    Col(0)->Title()->SetAlignment(db::taCenter);
    Col(1)->SetVisible(false);
    Col(1)->SetAlignment(db::taRightJustify);
    Col(1)->SetColor(ui::clYellow);
    Col(1)->PickList()->SetText("a\nb\n");
    Col(1)->KeyList()->SetText("1\n2\n");
    Col(2)->SetReadOnly(true);
    Col(2)->SetMaxWidth(90);
    Col(2)->SetDisplayFormat("0.00");
    // Captured before the columns are replaced by a single "born" column, so that after reading
    // exactly the three written columns must be there, not four.
    const std::string written = Written();
    Grid->Columns()->Clear();
    Grid->Columns()->Add()->SetFieldName(u"born");
    ReadBack(written);
    ASSERT_EQ(Grid->Columns()->Count(), 3);
    EXPECT_EQ(Col(0)->FieldName(), u"id");
    EXPECT_EQ(Col(0)->Width(), 55);
    EXPECT_EQ(Col(0)->Title()->Caption(), Cyr("Номер"));
    EXPECT_EQ(Col(0)->Title()->Alignment(), db::taCenter);
    EXPECT_EQ(Col(1)->FieldName(), u"name");
    EXPECT_FALSE(Col(1)->Visible());
    EXPECT_EQ(Col(1)->Alignment(), db::taRightJustify);
    EXPECT_EQ(Col(1)->Color(), ui::clYellow);
    EXPECT_EQ(Col(1)->PickList()->CommaText(), "a,b");
    EXPECT_EQ(Col(1)->KeyList()->CommaText(), "1,2");
    // Only the first column was given a width, so the second must come back without the width
    // marked as its own.
    EXPECT_FALSE(Col(1)->AssignedValues().Contains(grid::cvWidth)) << "a width never given stays derived";
    EXPECT_EQ(Col(2)->FieldName(), u"city");
    EXPECT_TRUE(Col(2)->ReadOnly());
    EXPECT_EQ(Col(2)->MaxWidth(), 90);
    EXPECT_EQ(Col(2)->DisplayFormat(), "0.00");
    EXPECT_FALSE(Grid->ComponentState().Contains(rtl::csLoading));
    // Writing the form after reading it back gives the same bytes, so nothing is added or lost in
    // the round trip.
    EXPECT_EQ(Written(), written) << "written again, the same";
}

TEST_F(GridStreamingTest, OnlyColumnsOfTheGridsOwnOrThoseThatDifferFromTheAncestorsAreStored) {
    Grid->SetDataSource(Src);
    Pump();
    ASSERT_GT(Grid->Columns()->Count(), 0);
    ASSERT_FALSE(Grid->Columns()->HasPersistentColumns());
    // Columns the grid builds from the dataset's fields are not persistent, so the grid writes no
    // Columns property for them.
    EXPECT_EQ(GridProperties(nullptr).find("Columns"), std::string::npos) << "columns made from the fields";
    Grid->Columns()->Clear();
    Bind({u"id", u"name"});
    EXPECT_NE(GridProperties(nullptr).find("Columns"), std::string::npos);
    auto* ancestor = rtl::Create<TDBGridTestEh>(Form);
    for (const char16_t* n : {u"id", u"name"}) ancestor->Columns()->Add()->SetFieldName(n);
    // The ancestor has columns on the same two fields and nothing else set, so no property differs
    // and nothing is written.
    EXPECT_EQ(GridProperties(ancestor), "") << "the same as the ancestor's";
    ancestor->Columns()->Items(1)->SetWidth(70);
    EXPECT_NE(GridProperties(ancestor).find("Columns"), std::string::npos);
}

TEST_F(GridStreamingTest, ADamagedStreamRaisesAndLeavesTheColumnsAsTheyWere) {
    Bind({u"id", u"name"});
    Col(0)->SetWidth(55);
    const std::string good = Written();
    std::string renamed = good;
    // Changes the second letter of the first "Width", so the reader meets the property name Wxdth.
    renamed[renamed.find("Width") + 1] = 'x';
    // Keeps the stream only up to two characters into the first "name", so the reader runs out
    // partway through.
    const std::string cut = good.substr(0, good.find("name") + 2);
    Grid->Columns()->Clear();
    Grid->Columns()->Add()->SetFieldName(u"born");
    struct TCase {
        const char* Name;
        // Refers to the strings above, which outlive the loop.
        const std::string& Data;
        const char* Message;
    } cases[] = {
        {"an unknown property", renamed, "Property Wxdth does not exist"},
        {"cut short", cut, "Stream read error"},
    };
    for (const TCase& c : cases) {
        try {
            ReadBack(c.Data);
            ADD_FAILURE() << c.Name << ": read";
        } catch (const rtl::EReadError& e) {
            EXPECT_EQ(e.Message(), c.Message) << c.Name;
        }
        // After a failed read the grid still has only the "born" column it had before reading, and
        // it is not left in the loading state.
        ASSERT_EQ(Grid->Columns()->Count(), 1) << c.Name;
        EXPECT_EQ(Col(0)->FieldName(), u"born") << c.Name;
        EXPECT_FALSE(Grid->ComponentState().Contains(rtl::csLoading)) << c.Name;
    }
}

}  // namespace
}  // namespace gridtest
