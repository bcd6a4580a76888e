// A parameter descriptor whose encrypted blob cannot be made keeps the value it held before and
// reports the failure.
#include <gtest/gtest.h>

#include <functional>

#include "data/access/CRAccess.h"
#include "framework/rtl/Text.h"

using namespace daccess;

namespace {

// Reverses the text; fails as the test sets it.
struct FlakyEncryptor {
    // Now is read on each call, so a test can switch the mode after the descriptor is built; Works
    // returns the reversed text and its length, while Refuses returns 0 and sets no result.
    enum Mode { Works, Raises, Refuses } Now = Works;
    int operator()(const void* data, int length, int, Variant& result) const {
        if (Now == Raises) throw rtl::Exception("encryptor broke");
        if (Now == Refuses) return 0;
        std::string s(static_cast<const char*>(data), static_cast<size_t>(length));
        result = AnsiString(s.rbegin(), s.rend());
        return length;
    }
};

rtl::TSharedRef<store::TBlob> Memo(const char* Text) {
    // The new blob is adopted by the shared reference, which then holds it.
    auto blob = rtl::TSharedRef<store::TBlob>::Adopt(store::CreateSharedObject<store::TBlob>());
    blob->SetAsAnsiString(Text);
    return blob;
}

}  // namespace

TEST(ParamDescFailedObject, AFailedEncryptionKeepsTheEncryptedValueHeldBefore) {
    const struct {
        const char* why;
        FlakyEncryptor::Mode mode;
        store::TMemDataType type;
        const char* message;
    } cases[] = {
        {"the encryptor raises", FlakyEncryptor::Raises, store::mdtMemo, "encryptor broke"},
        {"the encryptor gives nothing", FlakyEncryptor::Refuses, store::mdtMemo, nullptr},
        {"the type cannot be encrypted", FlakyEncryptor::Works, store::mdtInt32, "Data type cannot be encrypted: 4"},
    };
    // Each case first stores 'old', encrypted as 'dlo', then makes the next assignment fail in one
    // way; afterwards the descriptor must still hold 'dlo' and turn 'next' into 'txen'.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        FlakyEncryptor encryptor;
        rtl::TOwnedPtr<TParamDesc> p(rtl::Create<TParamDesc>());
        p->SetName("secret");
        p->SetDataType(store::mdtMemo);
        p->SetEncryptor([&encryptor](const void* d, int l, int k, Variant& r) { return encryptor(d, l, k, r); });
        p->SetObject(Memo("old").get());

        encryptor.Now = c.mode;
        // With mdtInt32, encrypting the blob fails with the type message even though the encryptor
        // works.
        p->SetDataType(c.type);
        try {
            p->SetObject(Memo("new").get());
            ADD_FAILURE() << "the failed assignment was reported as done";
        } catch (const rtl::Exception& e) {
            // For the refusing encryptor some error is raised, but its text is not checked.
            if (c.message) {
                EXPECT_STREQ(e.what(), c.message);
            }
        }
        // The descriptor still holds a live blob: the encrypted old value.
        auto* held = dynamic_cast<store::TBlob*>(p->GetObject());
        ASSERT_NE(held, nullptr);
        EXPECT_EQ(held->GetAsAnsiString(), "dlo");

        // And it takes a good value afterwards.
        encryptor.Now = FlakyEncryptor::Works;
        p->SetDataType(store::mdtMemo);
        p->SetObject(Memo("next").get());
        EXPECT_EQ(dynamic_cast<store::TBlob*>(p->GetObject())->GetAsAnsiString(), "txen");
    }
}
