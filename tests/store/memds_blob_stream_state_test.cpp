// A blob written through a stream marks its field only until the record is posted, cancelled or
// closed: a writable stream afterwards needs the dataset editing again.
#include <gtest/gtest.h>

#include <functional>

#include "tests/store/memds_extras_fixture.h"

using namespace memdsx;

namespace {

// Memo slots hold a pointer, so the field's size is the pointer width of the build.
constexpr int PtrSize = static_cast<int>(sizeof(void*));

TEST(BlobStreamAfterTheEdit, WritableStreamNeedsEditingAgain) {
    struct Case {
        const char* What;
        // End closes the edit one of three ways, and Stored is the memo text expected afterwards:
        // only a post keeps the bytes written through the stream, while cancel and close-then-open
        // show the loaded text.
        std::function<void(TMemDataSet*)> End;
        const char* Stored;
    };
    const Case cases[] = {
        {"post", [](TMemDataSet* DS) { DS->Post(); }, "written"},
        {"cancel", [](TMemDataSet* DS) { DS->Cancel(); }, "first"},
        {"close",
         [](TMemDataSet* DS) {
             DS->Close();
             DS->Open();
         },
         "first"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TDataSetHolder S{
            {{u"id", mdtInt32, 4}, {u"note", mdtMemo, PtrSize}},
            {{Variant(1), Variant(rtl::AnsiString("first"))}, {Variant(2), Variant(rtl::AnsiString("second"))}}};
        // Persistent fields outlive a close.
        S->FieldDefs().Update();
        // Fields made from the definitions stay attached to the dataset, so S.F("note") remains
        // usable after the close-and-open case reopens it.
        for (int i = 0; i < S->FieldDefs().Count(); ++i) S->FieldDefs()[i]->CreateField(S.DS.get());
        S->Open();
        S->Edit();
        {
            rtl::TOwnedPtr<rtl::TStream> s(S->CreateBlobStream(S.F("note"), db::bmWrite));
            s->WriteBuffer("written", 7);
        }
        EXPECT_TRUE(S.F("note")->Modified());
        c.End(S.DS.get());
        // Whichever way the edit ends, the field's Modified flag is cleared and a new write stream
        // is refused until the dataset edits again.
        EXPECT_FALSE(S.F("note")->Modified());
        EXPECT_EQ(ErrorOf([&] { rtl::TOwnedPtr<rtl::TStream>(S->CreateBlobStream(S.F("note"), db::bmWrite)); }),
                  "Dataset not in edit or insert mode");
        EXPECT_EQ(S.F("note")->AsString(), c.Stored);
        // Moving off the record and back rereads it, so the second check sees what the record
        // holds, not what the field last showed.
        S->Next();
        S->First();
        EXPECT_EQ(S.F("note")->AsString(), c.Stored);
    }
}

}  // namespace
