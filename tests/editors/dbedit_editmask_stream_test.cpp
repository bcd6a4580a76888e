// A mask the user set on the edit goes with the form and comes back when the form is read; a mask
// the field lends stays the field's.
#include <gtest/gtest.h>

#include <string>

#include "form_stream_fixture.h"

using namespace editorstest;
using namespace editors;

namespace {

using EditMaskStreamTest = DBEditStreamTest;

TEST_F(EditMaskStreamTest, OnlyTheUsersMaskIsWrittenAndTheUnboundTextIsReadUnderIt) {
    F("note")->SetEditMask("000;0;_");
    Bind("note");
    ASSERT_EQ(Edit->EditMask(), "000;0;_");
    EXPECT_EQ(Written().find("EditMask"), std::string::npos) << "the field's mask is not the form's";

    Edit->SetDataField("");
    Edit->SetDataSource(nullptr);
    Edit->SetEditMask("99-99;1;_");
    Edit->SetText("12-34");
    const std::string withMask = Written();
    ASSERT_NE(withMask.find("EditMask"), std::string::npos);

    // Another mask by code, then the form is read again: the written mask is back and the unbound
    // editor's written text is read under it.
    Edit->SetEditMask("");
    Edit->SetText("56-78");
    ReadBack(withMask);
    EXPECT_EQ(Edit->EditMask(), "99-99;1;_");
    EXPECT_TRUE(Edit->EditMaskAssigned());
    EXPECT_EQ(Edit->Text(), "12-34");
}

}  // namespace
