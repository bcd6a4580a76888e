/*
 * Checks that a blob cloned from a compressed original can be edited in cached (rollback) mode
 * without touching the original's shared contents. One compressible value is stored, then each of
 * four edits runs on a fresh clone for both values of Clone's flag. Every run checks the edited
 * value, the unchanged and still compressed original, the pre-edit view given by
 * ViewRollback(true), and the value Cancel restores.
 */
#include <gtest/gtest.h>

#include <string>

#include "data/store/MemData.h"
#include "framework/rtl/Ownership.h"

namespace {

using BlobRef = rtl::TSharedRef<store::TBlob>;

std::string Text(store::TBlob& b) { return b.GetAsAnsiString(); }

// Cycles through 'a'..'e', so the text repeats often and compresses well; for example, n = 7 gives
// "abcdeab".
std::string Pattern(size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += static_cast<char>('a' + i % 5);
    return s;
}

}  // namespace

// A clone is a plain blob sharing the original's contents, which may be compressed: editing it in
// cached mode must keep treating them as compressed, and Cancel must bring the value back.
TEST(BlobClone, CachedEditOfSharedCompressedContents) {
    const std::string value = Pattern(400);
    auto original = BlobRef::Adopt(store::CreateSharedObject<store::TCompressedBlob>());
    original->SetAsAnsiString(value);
    // The test only means something if the shared contents really are compressed, so it stops here
    // otherwise.
    ASSERT_TRUE(static_cast<store::TCompressedBlob*>(original.get())->IsCompressed());

    struct Edit {
        const char* what;
        void (*apply)(store::TBlob&);
        std::string expected;
    };
    std::string patched = value;
    // Index 10 falls on a cycle start (10 % 5 == 0), so "abc" at 10..12 becomes "XYZ".
    patched.replace(10, 3, "XYZ");
    const Edit edits[] = {
        {"partial write", [](store::TBlob& b) { b.Write(10, 3, "XYZ"); }, patched},
        {"truncate", [](store::TBlob& b) { b.Truncate(7); }, value.substr(0, 7)},
        {"append", [](store::TBlob& b) { b.Write(b.GetSize(), 2, "!!"); }, value + "!!"},
        {"whole value", [](store::TBlob& b) { b.SetAsAnsiString(std::string(300, 'w')); }, std::string(300, 'w')},
    };
    for (const auto& e : edits) {
        SCOPED_TRACE(e.what);
        // Each edit runs twice, once for each value of the flag passed to Clone.
        for (const bool fromRollback : {false, true}) {
            auto clone = BlobRef::Adopt(original->Clone(fromRollback));
            ASSERT_EQ(clone->GetSize(), static_cast<int64_t>(value.size()));
            // Rollback is enabled before the edit, so the change is cached and both ViewRollback
            // and Cancel can still reach the pre-edit value.
            clone->EnableRollback();
            e.apply(*clone);
            EXPECT_EQ(clone->GetSize(), static_cast<int64_t>(e.expected.size()));
            EXPECT_EQ(Text(*clone), e.expected);
            // The original keeps its value, still compressed.
            EXPECT_EQ(Text(*original), value);
            EXPECT_TRUE(static_cast<store::TCompressedBlob*>(original.get())->IsCompressed());
            // While the edit is pending, the rollback view shows the value as it was before the
            // edit.
            clone->ViewRollback(true);
            EXPECT_EQ(Text(*clone), value);
            clone->ViewRollback(false);
            clone->Cancel();
            EXPECT_EQ(Text(*clone), value);
        }
    }
}
