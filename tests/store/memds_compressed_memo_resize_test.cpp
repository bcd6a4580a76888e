// Resizing a value held compressed: the bytes cut off or added are the value's, never its zlib
// stream's, whether the blob is sized directly or through a dataset's blob stream.
#include <gtest/gtest.h>

#include <string>

#include "tests/store/memds_rowset_xml.h"

using namespace memdsx;

namespace {

TEST(CompressedBlobResize, SizeChangesExpandTheValueFirst) {
    const std::string plain(400, 'b');
    struct Case {
        int64_t Size;
        std::string Expected;
        bool StaysCompressed;
    };
    const Case cases[] = {
        {3, "bbb", false},
        {402, plain + std::string(2, '\0'), false},
        {400, plain, true},
        {0, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Size);
        rtl::TSharedRef<TCompressedBlob> blob =
            rtl::TSharedRef<TCompressedBlob>::Adopt(CreateSharedObject<TCompressedBlob>());
        blob->SetAsAnsiString(plain);
        ASSERT_TRUE(blob->IsCompressed());
        blob->SetSize(c.Size);
        EXPECT_EQ(blob->GetSize(), c.Size);
        EXPECT_EQ(blob->IsCompressed(), c.StaysCompressed);
        EXPECT_EQ(blob->GetAsAnsiString(), c.Expected);
    }
}

TEST(CompressedBlobResize, BlobStreamSetSizeOnALongMemo) {
    const std::string stored(300, 'a');
    TDataSetHolder S{{{u"id", mdtInt32, 4}, {u"note", mdtMemo, PointerSlotSize}}, {{Variant(1), Variant(stored)}}};
    S->Open();
    S->Edit();
    S.F("note")->SetAsString(std::string(400, 'b'));
    auto resize = [&](int64_t Size) {
        rtl::TOwnedPtr<rtl::TStream> s(S->CreateBlobStream(S.F("note"), db::bmReadWrite));
        s->SetSize(Size);
        EXPECT_EQ(s->Size(), Size);
    };
    resize(3);
    EXPECT_EQ(S.F("note")->AsString(), "bbb");
    S.F("note")->SetAsString(std::string(400, 'c'));
    resize(402);
    EXPECT_EQ(S.F("note")->AsString(), std::string(400, 'c') + std::string(2, '\0'));
    // The edit's copy was resized, not the stored value.
    S->Cancel();
    EXPECT_EQ(S.F("note")->AsString(), stored);
}

}  // namespace
