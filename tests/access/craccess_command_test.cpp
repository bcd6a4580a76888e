// The provider command: parameter scanning, statement text, property ids and parameter values.
#include <gtest/gtest.h>

#include "expect_raise.h"
#include "tests/support/fake_provider.h"
#include "framework/rtl/Text.h"

using namespace daccess;
using fake::TFakeCommand;

namespace {

using accesstest::ExpectAssertion;

// Creates a fresh fake command that TOwnedPtr frees at scope end; operator-> lets the tests call
// it like a pointer.
struct CommandHolder {
    rtl::TOwnedPtr<TFakeCommand> Command{rtl::Create<TFakeCommand>()};
    TFakeCommand* operator->() const { return Command.get(); }
};

// Collects parameter names in descriptor order, so the tests check both the names and the order in
// which they are numbered.
std::vector<AnsiString> ParamNames(const TCRCommand& command) {
    std::vector<AnsiString> names;
    for (int i = 0; i < command.ParamCount(); ++i) names.push_back(command.Params(i)->GetName());
    return names;
}

}  // namespace

// A colon followed by a name, digits, @ or a double-quoted name becomes "?". Colons inside string
// literals, comments, := and :: stay unchanged, as does a bare colon. For example, "SELECT
// :a::int" ends the name at the second colon, so the cast survives as "?::int".
TEST(CRCommandParseSQL, ReplacesParametersAndLeavesEverythingElseAlone) {
    struct Case {
        AnsiString sql;
        AnsiString native;
        std::vector<AnsiString> names;
    };
    // A doubled quote, as in 'it''s :no', keeps the scanner inside the literal, so :no is not a
    // parameter.
    const Case cases[] = {
        {"SELECT * FROM t WHERE a = :a AND b = ':b'", "SELECT * FROM t WHERE a = ? AND b = ':b'", {"a"}},
        {"x := 1", "x := 1", {}},
        {"SELECT a::int FROM t", "SELECT a::int FROM t", {}},
        {"SELECT :@name", "SELECT ?", {"@name"}},
        {"SELECT :\"Quoted Name\", :1", "SELECT ?, ?", {"Quoted Name", "1"}},
        {"SELECT * FROM t WHERE d = :date ORDER BY :order",
         "SELECT * FROM t WHERE d = ? ORDER BY ?",
         {"date", "order"}},
        {"SELECT 1 /* :hidden */ FROM t -- :gone\nWHERE x = :x",
         "SELECT 1 /* :hidden */ FROM t -- :gone\nWHERE x = ?",
         {"x"}},
        {"SELECT ': ' || :p", "SELECT ': ' || ?", {"p"}},
        {"a : b", "a : b", {}},
        {"SELECT :'x'", "SELECT :'x'", {}},
        {"SELECT :", "SELECT :", {}},
        {"WHERE id=:ID and kind=:Kind", "WHERE id=? and kind=?", {"ID", "Kind"}},
        {"SELECT :a::int", "SELECT ?::int", {"a"}},
        {"SELECT 'it''s :no', :yes", "SELECT 'it''s :no', ?", {"yes"}},
        {"SELECT '--', :x, '/*'", "SELECT '--', ?, '/*'", {"x"}},
        {"SELECT 1 -- it's\n, :x /* it's */", "SELECT 1 -- it's\n, ? /* it's */", {"x"}},
        {"SELECT :" + rtl::UTF8ToAnsi(u8"Имя"), "SELECT ?", {rtl::UTF8ToAnsi(u8"Имя")}},
        {"", "", {}},
    };
    // Each case uses its own command, so descriptors never carry over from one case to the next.
    // SQL() must still return the text exactly as it was set.
    for (const Case& c : cases) {
        CommandHolder cmd;
        cmd->SetSQL(c.sql);
        EXPECT_EQ(cmd->NativeSQL(), c.native) << c.sql;
        EXPECT_EQ(ParamNames(*cmd.Command), c.names) << c.sql;
        EXPECT_EQ(cmd->SQL(), c.sql);
    }
}

// With no list and a prefix, each parameter is rewritten as prefix plus name and no descriptors
// are created. The quoted name "b" loses its quotes and becomes @b.
TEST(CRCommandParseSQL, RenamePrefixRewritesNamesWithoutDescriptors) {
    CommandHolder cmd;
    EXPECT_EQ(cmd->ParseSQL("SELECT :a, :\"b\" FROM t WHERE c = 'x:y'", nullptr, true, "@"),
              "SELECT @a, @b FROM t WHERE c = 'x:y'");
    // The @ belongs to the name, so the prefix goes in front of it: :@y becomes p_@y.
    EXPECT_EQ(cmd->ParseSQL("x := :@y and z::int", nullptr, true, "p_"), "x := p_@y and z::int");
    // Neither list nor prefix: the text passes unchanged.
    EXPECT_EQ(cmd->ParseSQL("SELECT :a", nullptr, true, ""), "SELECT :a");
}

// Setting identical text again keeps the same descriptor object and its value 5; only changed text
// rebuilds the descriptors.
TEST(CRCommandSQL, SameTextParsesOnceAndDisabledScanKeepsText) {
    CommandHolder cmd;
    cmd->SetSQL("SELECT :a");
    cmd->Params(0)->SetValue(5);
    TParamDesc* first = cmd->Params(0);
    cmd->SetSQL("SELECT :a");
    ASSERT_EQ(cmd->ParamCount(), 1);
    EXPECT_EQ(cmd->Params(0), first);
    EXPECT_EQ(cmd->Params(0)->GetValue().AsInteger(), 5);

    // With scanning disabled, the text passes through unchanged and no descriptors exist.
    CommandHolder raw;
    raw->SetProp(pidDisableParamScan, true);
    raw->SetSQL("SELECT :a FROM t");
    EXPECT_EQ(raw->NativeSQL(), "SELECT :a FROM t");
    EXPECT_EQ(raw->ParamCount(), 0);
}

TEST(CRCommandSQL, ScanParamsTurnedOnParsesAgain) {
    CommandHolder cmd;
    cmd->SetProp(pidScanParams, false);
    cmd->SetSQL("SELECT :a, :b");
    // Clearing the descriptors first proves that a and b come from a fresh parse triggered by
    // turning scanning on.
    cmd->ParamDescs()->Clear();
    cmd->SetProp(pidScanParams, true);
    EXPECT_EQ(ParamNames(*cmd.Command), (std::vector<AnsiString>{"a", "b"}));
    EXPECT_EQ(cmd->NativeSQL(), "SELECT ?, ?");
}

// Different text discards the old descriptors a and b instead of merging them with the new one.
TEST(CRCommandSQL, NewTextReplacesTheDescriptors) {
    CommandHolder cmd;
    cmd->SetSQL("SELECT :a, :b");
    cmd->SetSQL("SELECT :c");
    EXPECT_EQ(ParamNames(*cmd.Command), (std::vector<AnsiString>{"c"}));
    EXPECT_EQ(cmd->NativeSQL(), "SELECT ?");
}

// The given list already holds one item but ends with exactly two, x and y, so its earlier content
// is replaced. The command's own descriptor "own" is untouched.
TEST(CRCommandParseSQL, AGivenListIsFilledAndTheCommandsOwnLeftAlone) {
    CommandHolder cmd;
    cmd->SetSQL("SELECT :own");
    rtl::TOwnedPtr<TParamDescs> other(rtl::Create<TParamDescs>());
    other->Add(rtl::Create<TParamDesc>());
    // A list wins over a rename prefix.
    EXPECT_EQ(cmd->ParseSQL("SELECT :x, :y", other.get(), true, "@"), "SELECT ?, ?");
    ASSERT_EQ(other->Count(), 2);
    EXPECT_EQ(other->Items(0)->GetName(), "x");
    EXPECT_EQ(other->Items(1)->GetName(), "y");
    EXPECT_EQ(ParamNames(*cmd.Command), (std::vector<AnsiString>{"own"}));
}

// FindParam ignores case, including for Cyrillic, and returns nullptr for an unknown name.
// DeleteParam shifts the remaining descriptors down.
TEST(CRCommandParams, FindAndDeleteByName) {
    CommandHolder cmd;
    cmd->SetSQL("SELECT :Alpha, :beta, :" + rtl::UTF8ToAnsi(u8"Имя"));
    EXPECT_EQ(cmd->FindParam("ALPHA"), cmd->Params(0));
    // Cyrillic names match without regard to case too.
    EXPECT_EQ(cmd->FindParam(rtl::UTF8ToAnsi(u8"иМЯ")), cmd->Params(2));
    EXPECT_EQ(cmd->FindParam("gamma"), nullptr);
    cmd->DeleteParam(0);
    EXPECT_EQ(ParamNames(*cmd.Command), (std::vector<AnsiString>{"beta", rtl::UTF8ToAnsi(u8"Имя")}));
}

// SetProp returns true for every listed id. Compress blob mode takes the integer 2, and the others
// take true.
TEST(CRCommandProps, AcceptedIgnoredAndRefusedIds) {
    CommandHolder cmd;
    for (int id : {pidAutoCommit, pidCompressBlobMode, pidDisableParamScan, pidQuoteNames, pidEnableBCD,
                   pidEnableFMTBCD, pidCommandReserved33, pidHasOutValues, pidIsStoredProc})
        EXPECT_TRUE(cmd->SetProp(id, id == pidCompressBlobMode ? Variant(2) : Variant(true))) << id;
    EXPECT_TRUE(cmd->AutoCommit());
    EXPECT_EQ(cmd->CompressBlobMode(), 2);
    EXPECT_TRUE(cmd->QuoteNames());

    Variant v;
    ASSERT_TRUE(cmd->GetProp(pidHasOutValues, v));
    EXPECT_TRUE(v.AsBoolean());
    // These ids are readable and report false on a fresh command.
    for (int id : {pidRowsAffectedOnOpen, pidDescribesParams, pidExecuting}) {
        ASSERT_TRUE(cmd->GetProp(id, v));
        EXPECT_FALSE(v.AsBoolean()) << id;
    }
    // Ids the command does not handle raise an assertion carrying the given text.
    ExpectAssertion([&] { cmd->SetProp(pidFetchAll, true); }, "22");
    ExpectAssertion([&] { cmd->GetProp(pidRowsAffected, v); }, "13");
}

TEST(CRCommandBase, ParserClassOfTheBaseIsAnAssertionAndCursorsAreUnsupported) {
    ExpectAssertion([] { TCRCommand::GetParserClass(); }, "Assertion failure");
    CommandHolder cmd;
    EXPECT_EQ(cmd->GetCursor(), nullptr);
    // Reaching FAIL means SetCursor did not throw; the catch checks the exact message.
    try {
        cmd->SetCursor(nullptr);
        FAIL();
    } catch (const rtl::Exception& e) {
        EXPECT_STREQ(e.what(), "Operation is not supported by the database");
    }
    EXPECT_EQ(&TFakeCommand::StaticClass().GetTableInfoClass(), &TCRTableInfo::StaticClass());
    rtl::TOwnedPtr<TSQLInfo> info(TFakeCommand::StaticClass().CreateSQLInfo());
    EXPECT_EQ(info->ParserClass(), &store::TSQLParser::StaticClass());
}

// --- parameter values ---

TEST(ParamDesc, NullFollowsTheValueAndObjectsTravelAsPointers) {
    // A new descriptor starts null. A non-null value clears null, SetNull(false) keeps the value,
    // and SetNull(true) empties it.
    rtl::TOwnedPtr<TParamDesc> p(rtl::Create<TParamDesc>());
    EXPECT_TRUE(p->GetNull());
    p->SetValue(3);
    EXPECT_FALSE(p->GetNull());
    p->SetValue(Variant::Null());
    EXPECT_TRUE(p->GetNull());
    p->SetValue(7);
    p->SetNull(false);
    EXPECT_EQ(p->GetValue().AsInteger(), 7);
    p->SetNull(true);
    EXPECT_TRUE(p->GetValue().IsEmpty());

    EXPECT_EQ(p->GetObject(), nullptr);
    store::TBlob* blob = store::CreateSharedObject<store::TBlob>();
    p->SetObject(blob);
    EXPECT_EQ(p->GetObject(), blob);
    p->SetNull(true);  // an object stays
    EXPECT_EQ(p->GetObject(), blob);
    blob->Release();

    // Once a plain value is set, asking for an object is an assertion, so a value and an object
    // never coexist.
    p->SetValue(1);
    ExpectAssertion([&] { p->GetObject(); }, "Assertion failure");
}

namespace {

// Reverses the bytes and reports their count; a zero-length mode stands for a broken encryptor.
struct Reverser {
    // When Broken is set, the functor returns 0 and leaves the result untouched. Calls counts
    // invocations, and LastKind records the kind argument of the last call.
    bool Broken = false;
    int Calls = 0;
    int LastKind = 0;
    int operator()(const void* data, int length, int kind, Variant& result) {
        ++Calls;
        LastKind = kind;
        if (Broken) return 0;
        std::string s(static_cast<const char*>(data), static_cast<size_t>(length));
        // Reversing makes the encrypted form visible, for example "abc" becomes "cba".
        result = AnsiString(s.rbegin(), s.rend());
        return length;
    }
};

}  // namespace

TEST(ParamDesc, EncryptedValuesByDataType) {
    // The shared pointer lets each lambda copy update the same counters that the test reads.
    auto rev = std::make_shared<Reverser>();
    rtl::TOwnedPtr<TParamDesc> p(rtl::Create<TParamDesc>());
    p->SetName("secret");
    p->SetEncryptor([rev](const void* d, int l, int k, Variant& r) { return (*rev)(d, l, k, r); });

    p->SetDataType(store::mdtString);
    p->SetValue("abc");
    EXPECT_EQ(p->GetValue().AsAnsiString(), "cba");
    // The test pins the kind passed for each data type: 1 here, then 21 and 25 below.
    EXPECT_EQ(rev->LastKind, 1);

    p->SetDataType(store::mdtVarBytes);
    p->SetValue(Variant::FromBytes(rtl::TBytes{1, 2}));
    EXPECT_EQ(rev->LastKind, 21);

    p->SetDataType(store::mdtWideString);
    p->SetValue(u"я");
    EXPECT_EQ(rev->LastKind, 25);

    // A null value reaches the descriptor as null, with nothing to encrypt.
    p->SetValue(Variant::Null());
    EXPECT_TRUE(p->GetNull());

    // An integer type cannot be encrypted, so SetValue throws and names the type in its message.
    p->SetDataType(store::mdtInt32);
    try {
        p->SetValue(5);
        FAIL();
    } catch (const rtl::Exception& e) {
        EXPECT_STREQ(e.what(), "Data type cannot be encrypted: 4");
    }
}

// If the encryptor returns 0, SetValue throws and the value stays empty instead of falling back to
// the plain text.
TEST(ParamDesc, EncryptorThatProducesNothingNeverLetsPlainTextThrough) {
    auto rev = std::make_shared<Reverser>();
    rev->Broken = true;
    rtl::TOwnedPtr<TParamDesc> p(rtl::Create<TParamDesc>());
    p->SetName("secret");
    p->SetDataType(store::mdtString);
    p->SetEncryptor([rev](const void* d, int l, int k, Variant& r) { return (*rev)(d, l, k, r); });
    EXPECT_THROW(p->SetValue("plain text"), rtl::Exception);
    EXPECT_TRUE(p->GetValue().IsEmpty());
    // An empty value has nothing to hide.
    p->SetValue("");
    EXPECT_EQ(p->GetValue().AsAnsiString(), "");

    store::TBlob* blob = store::CreateSharedObject<store::TBlob>();
    blob->SetAsAnsiString("memo text");
    p->SetDataType(store::mdtMemo);
    // A memo blob with the same broken encryptor is refused by SetObject.
    EXPECT_THROW(p->SetObject(blob), rtl::Exception);
    blob->Release();
}

// The descriptor keeps a new blob with the encrypted content and leaves the caller's blob as
// "abc".
TEST(ParamDesc, EncryptedBlobIsACopy) {
    auto rev = std::make_shared<Reverser>();
    rtl::TOwnedPtr<TParamDesc> p(rtl::Create<TParamDesc>());
    p->SetDataType(store::mdtMemo);
    p->SetEncryptor([rev](const void* d, int l, int k, Variant& r) { return (*rev)(d, l, k, r); });
    store::TBlob* blob = store::CreateSharedObject<store::TBlob>();
    blob->SetAsAnsiString("abc");
    p->SetObject(blob);
    auto* held = dynamic_cast<store::TBlob*>(p->GetObject());
    ASSERT_NE(held, nullptr);
    EXPECT_NE(held, blob);
    EXPECT_EQ(held->GetAsAnsiString(), "cba");
    EXPECT_EQ(blob->GetAsAnsiString(), "abc");
    blob->Release();
}

// The blob's type chooses the plain form the encryptor sees and the form the copy keeps.
TEST(ParamDesc, EncryptedBlobFormFollowsItsType) {
    // Each row gives the blob type, whether the blob is Unicode, the kind expected from the
    // encryptor, the plain input and the expected kept text. For example, "ab\x01" reversed reads
    // "\x01ba".
    const struct {
        store::TMemDataType type;
        bool unicode;
        int kind;
        const char* plain;
        std::string held;
    } cases[] = {
        {store::mdtBlob, false, 21, "ab\x01",
         "\x01"
         "ba"},
        {store::mdtMemo, false, 1, "abc", "cba"},
        // The UTF-16 bytes of "ab" reversed, kept as the text they read as.
        {store::mdtWideMemo, true, 25, "ab", std::string("\0b\0a", 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        auto rev = std::make_shared<Reverser>();
        rtl::TOwnedPtr<TParamDesc> p(rtl::Create<TParamDesc>());
        p->SetDataType(c.type);
        p->SetEncryptor([rev](const void* d, int l, int k, Variant& r) { return (*rev)(d, l, k, r); });
        // Adopt takes over the created reference, so the blob is released when each pass ends.
        auto blob = rtl::TSharedRef<store::TBlob>::Adopt(store::CreateSharedObject<store::TBlob>(c.unicode));
        if (c.unicode)
            blob->SetAsWideString(u"ab");
        else
            blob->SetAsAnsiString(c.plain);
        p->SetObject(blob.get());
        EXPECT_EQ(rev->LastKind, c.kind);
        auto* held = dynamic_cast<store::TBlob*>(p->GetObject());
        ASSERT_NE(held, nullptr);
        EXPECT_EQ(held->IsUnicode(), c.unicode);
        // A Unicode blob is compared through WideToAnsi, since its expected text is held as bytes.
        EXPECT_EQ(c.unicode ? rtl::WideToAnsi(held->GetAsWideString()) : held->GetAsAnsiString(), c.held);
    }
}
