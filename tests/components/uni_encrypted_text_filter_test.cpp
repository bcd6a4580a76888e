// A text filter over an encrypted text column sees each value as the query reads it: decrypted,
// and only that.
#include <string>
#include <vector>

#include "tests/components/uni_fixture.h"

namespace unitest {
namespace {

struct UniEncryptedTextFilterTest : UniFixture {};

// The encryptor is created and given its password before any query uses it, and one object serves
// both the writing query and the reading query.
TEST_F(UniEncryptedTextFilterTest, TextFilterSeesTheDecryptedTextAlone) {
    Raw("CREATE TABLE secrets (id INTEGER PRIMARY KEY, note VARCHAR(200));");
    rtl::TOwnedPtr<TUniEncryptor> enc(rtl::Create<TUniEncryptor>(nullptr));
    enc->SetPassword("archive key");
    // Each call builds a fresh query with the same encryptor and the same encrypted field list, so
    // rows written by one query decrypt in the next.
    auto secrets = [&] {
        VUdeVizov* q = Query("SELECT id, note FROM secrets ORDER BY id");
        q->Encryption()->SetEncryptor(enc.get());
        q->Encryption()->SetFields("note");
        return q;
    };
    VUdeVizov* w = secrets();
    w->Open();
    // The three notes differ in length, down to a single character, so each value the filter sees
    // must match its decrypted text exactly.
    const std::vector<std::string> notes = {"kept secret", "a", "a longer note of forty characters or so"};
    for (size_t i = 0; i < notes.size(); ++i) {
        w->Append();
        w->FieldByName("id")->SetAsInteger(static_cast<int>(i + 1));
        w->FieldByName("note")->SetAsString(notes[i]);
        w->Post();
    }
    w->Close();

    VUdeVizov* q = secrets();
    q->Open();
    std::vector<std::string> seen;
    // The callback records every non-null text it is given and accepts every row, so seen lists
    // what the filter saw, in fetch order.
    q->SetTextFilter(u"note", [&](std::string_view Text, bool IsNull) {
        if (!IsNull) seen.emplace_back(Text);
        return true;
    });
    q->SetFiltered(true);
    q->First();
    // By the time First returns, the filter has been asked about each of the three rows once, in
    // id order, and was given plain text.
    EXPECT_EQ(seen, notes);
    for (const std::string& note : notes) {
        EXPECT_EQ(q->FieldByName("note")->AsString(), note);
        q->Next();
    }
}

}  // namespace
}  // namespace unitest
