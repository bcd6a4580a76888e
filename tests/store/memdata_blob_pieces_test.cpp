// The piece list under a blob's contents: making, linking, resizing and removing pieces, the
// sizes of the pieces a line-break conversion makes, and the rules on replacing contents.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/store/MemData.h"
#include "framework/rtl/Streams.h"

using namespace store;

namespace {

PPieceHeader Piece(const char* Bytes, int Capacity) {
    PPieceHeader p = TCRBlobData::AllocPiece(Capacity);
    p->Used = static_cast<int32_t>(std::strlen(Bytes));
    std::memcpy(PieceData(p), Bytes, static_cast<size_t>(p->Used));
    return p;
}

std::vector<int> Capacities(TCRBlobData& d) {
    std::vector<int> v;
    for (PPieceHeader p = d.FirstPiece(); p; p = p->Next) v.push_back(p->Size);
    return v;
}

std::string All(TCRBlobData& d) {
    std::string s(static_cast<size_t>(d.GetSize()), '\0');
    s.resize(static_cast<size_t>(d.Read(0, 0, s.data())));
    return s;
}

}  // namespace

TEST(BlobPieces, ResizingAndRemovingKeepTheListLinked) {
    auto* d = CreateSharedObject<TCRBlobData>();
    auto* other = CreateSharedObject<TCRBlobData>();
    EXPECT_THROW(TCRBlobData::AllocPiece(0), rtl::EAssertionFailed);
    PPieceHeader a = Piece("abcd", 4), b = Piece("ef", 4), c = Piece("ghij", 4);
    d->AppendPiece(a);
    d->AppendPiece(b);
    d->AppendPiece(c);
    EXPECT_EQ(b->Blob, d);
    EXPECT_THROW(other->DeletePiece(b), rtl::EAssertionFailed);

    // Shrunk to its bytes, then grown: the piece may move, its neighbours follow it.
    d->CompressPiece(b);
    EXPECT_EQ(Capacities(*d), (std::vector<int>{4, 2, 4}));
    d->ReallocPiece(b, 1000);
    EXPECT_EQ(d->FirstPiece()->Next, b);
    EXPECT_EQ(c->Prev, b);
    EXPECT_EQ(All(*d), "abcdefghij");

    // Capacity 0 frees the piece and takes it out of the list.
    d->ReallocPiece(a, 0);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(d->FirstPiece(), b);
    EXPECT_EQ(b->Prev, nullptr);
    EXPECT_EQ(All(*d), "efghij");
    d->ReallocPiece(c, 2);
    EXPECT_EQ(All(*d), "efgh");
    d->DeletePiece(d->FirstPiece());
    EXPECT_EQ(All(*d), "gh");
    d->Release();
    other->Release();
}

TEST(BlobPieces, LineBreakConversionsSizeTheirPiecesByWhatIsLeft) {
    auto* b = CreateSharedObject<TBlob>();
    b->GetData()->SetPieceSize(10);
    // Less than half a piece to expand: twice what is left.
    b->SetAsAnsiString("a\nb");
    b->ExpandLineBreaks();
    EXPECT_EQ(b->GetAsAnsiString(), "a\r\nb");
    EXPECT_EQ(Capacities(*b->GetData()), (std::vector<int>{6}));
    // More: whole pieces until less than half is left.
    b->SetAsAnsiString("0123456789\n\n");
    b->ExpandLineBreaks();
    EXPECT_EQ(b->GetAsAnsiString(), "0123456789\r\n\r\n");
    EXPECT_EQ(Capacities(*b->GetData()), (std::vector<int>{10, 4}));
    // Collapsing: what is left to convert, at most a piece (the dropped CR is behind by then).
    b->CollapseLineBreaks();
    EXPECT_EQ(b->GetAsAnsiString(), "0123456789\n\n");
    EXPECT_EQ(Capacities(*b->GetData()), (std::vector<int>{10, 3}));
    b->Release();
}

TEST(BlobPieces, ContentsAreReplacedOnlyWhenTheRulesAllow) {
    auto* c = CreateSharedObject<TCompressedBlob>();
    c->SetAsAnsiString(std::string(500, 'z'));
    ASSERT_TRUE(c->IsCompressed());
    // Set to the size they already hold, compressed contents keep their form.
    c->GetData()->SetSize(500);
    EXPECT_TRUE(c->IsCompressed());

    // A clone is a plain blob, sharing the contents or starting empty.
    TBlob* shared = c->Clone(false, true);
    TBlob* empty = c->Clone(false, false);
    EXPECT_STREQ(shared->ClassName(), "TBlob");
    EXPECT_EQ(shared->GetAsAnsiString(), std::string(500, 'z'));
    EXPECT_EQ(empty->GetSize(), 0);

    c->EnableRollback();
    c->Write(0, 1, "a");
    c->ViewRollback(true);
    EXPECT_THROW(c->SetContents(empty->GetData()), rtl::EAssertionFailed);
    c->ViewRollback(false);
    EXPECT_THROW(c->SetContents(nullptr), rtl::EAssertionFailed);
    EXPECT_EQ(c->GetAsAnsiString(), "a" + std::string(499, 'z'));
    shared->Release();
    empty->Release();
    c->Release();
}

TEST(BlobPieces, CompressedBlobLoadsAStreamOfManyPieces) {
    std::string plain;
    for (int i = 0; i < 200000; ++i) plain += static_cast<char>('a' + i % 5);
    rtl::TMemoryStream in;
    in.WriteBuffer(plain.data(), static_cast<int64_t>(plain.size()));
    auto* c = CreateSharedObject<TCompressedBlob>();
    c->LoadFromStream(in);
    EXPECT_EQ(c->GetSize(), 200000);
    EXPECT_EQ(c->GetAsAnsiString(), plain);
    c->Release();
}
