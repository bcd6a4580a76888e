// The journals' filter parts on a real database: a value set again reads nothing, the parts come
// and go on their own, no part leaves each journal with its own text, and a condition the database
// refuses leaves the journal on the one it had.

#include <optional>

#include "dbmod_fixture.h"
#include "lock_holder.h"

namespace apptest {
namespace {

struct JournalFilterPartsTest : DBModFixture {
    void SetUp() override {
        DBModFixture::SetUp();
        Raw(u8R"(INSERT INTO losses (id, num, kind_id, year_of, source_id) VALUES
                 (1, 1, 1, 2014, 1), (2, 2, 2, 2014, 1), (3, 1, 1, 2015, 2);)");
    }
};

// An open journal reads again only when a value changes: a row written meanwhile shows after a
// change and not after the same value set again.
TEST_F(JournalFilterPartsTest, TheSameValueSetAgainReadsNothing) {
    Mod->SetYear(2014);
    Reopen(Mod->zLosses.get());
    EXPECT_EQ(Mod->zLosses->RecordCount(), 2);
    Raw(u8"INSERT INTO losses (id, num, kind_id, year_of, source_id) VALUES (4, 3, 1, 2014, 2);");
    const struct {
        void (TDBMod::*Set)(int32_t);
        int32_t Value;
        int Rows;
        const char* Condition;
    } steps[] = {
        {&TDBMod::SetYear, 2014, 2, "year_of = 2014"},
        {&TDBMod::SetKind, 0, 2, "year_of = 2014"},
        {&TDBMod::SetSource, 0, 2, "year_of = 2014"},
        {&TDBMod::SetKind, 1, 2, "year_of = 2014 AND kind_id = 1"},
        {&TDBMod::SetKind, 1, 2, "year_of = 2014 AND kind_id = 1"},
        {&TDBMod::SetSource, 2, 1, "year_of = 2014 AND kind_id = 1 AND source_id = 2"},
        // The year part keeps its place when its value changes; a part removed leaves the others.
        {&TDBMod::SetYear, 2015, 1, "year_of = 2015 AND kind_id = 1 AND source_id = 2"},
        {&TDBMod::SetKind, 0, 1, "year_of = 2015 AND source_id = 2"},
        {&TDBMod::SetYear, -1, 2, "source_id = 2"},
        {&TDBMod::SetSource, 0, 4, ""},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.Condition);
        (Mod.get()->*s.Set)(s.Value);
        EXPECT_EQ(Mod->zLosses->RecordCount(), s.Rows);
        EXPECT_EQ(Mod->zLosses->FilterSQL(), s.Condition);
    }
    EXPECT_EQ(Mod->FYear, -1);
    // The fund inventories take the source whatever its sign.
    Mod->SetSource(-3);
    EXPECT_EQ(Mod->zOpisFond->Params()->Items(0)->AsInteger(), -3);
    EXPECT_EQ(Mod->GetDocFilterText(), "");
}

// Parts named by hand: a name in either case finds its part, a bare name removes it, an unknown
// name nothing, an empty text all.
TEST_F(JournalFilterPartsTest, PartsAreReplacedRemovedAndClearedByName) {
    Mod->SetYear(0);
    Mod->PutDocCondition("a|x = 1");
    Mod->PutDocCondition("b|y = 2");
    Mod->PutDocCondition("A|x = 3|z");
    EXPECT_EQ(Mod->GetDocFilterText(), "x = 3|z AND y = 2");
    Mod->PutDocCondition("c");
    Mod->PutDocCondition("x = 3");
    Mod->PutDocCondition("a");
    EXPECT_EQ(Mod->GetDocFilterText(), "y = 2");
    Mod->PutDocCondition(A(u8"Вид|kind_id = 4"));
    Mod->PutDocCondition(A(u8"ВИД"));
    Mod->PutDocCondition("B");
    EXPECT_EQ(Mod->GetDocFilterText(), "");
    Mod->PutDocCondition("b|y = 2");
    Mod->PutDocCondition("");
    EXPECT_EQ(Mod->GetDocFilterText(), "");
    // The lists are apart: the sources' condition is untouched by the documents'.
    Mod->SetOwnership(2);
    Mod->PutDocCondition("");
    EXPECT_EQ(Mod->GetSourceFilterText(), "ownership = 2");
}

// With no part in force each journal reads its own text, every row of every year.
TEST_F(JournalFilterPartsTest, NoPartLeavesEveryJournalWithoutACondition) {
    Mod->SetYear(2014);
    Mod->SetKind(2);
    Mod->SetSourceKind(1);
    Mod->SetYear(0);
    Mod->SetKind(0);
    Mod->SetSourceKind(0);
    std::vector<VUdeVizov*> journals = Mod->DocJournals();
    journals.push_back(Mod->zSources.get());
    for (VUdeVizov* q : journals) {
        SCOPED_TRACE(rtl::AnsiToUTF8(q->SQL()));
        EXPECT_EQ(q->FilterSQL(), "");
        Reopen(q);
        EXPECT_EQ(q->GetFinalSQL().find("WHERE"), AnsiString::npos) << rtl::AnsiToUTF8(q->GetFinalSQL());
    }
    EXPECT_EQ(Mod->zLosses->RecordCount(), 3);
}

// A condition the database refuses reaches the caller; the journal stays on the condition it had,
// while the value and its part are kept as set.
TEST_F(JournalFilterPartsTest, ARefusedConditionLeavesTheJournalOnItsOldOne) {
    Mod->SetYear(2014);
    Reopen(Mod->zLosses.get());
    Raw(u8"ALTER TABLE losses RENAME COLUMN kind_id TO loss_kind;");
    try {
        Mod->SetKind(2);
        ADD_FAILURE() << "the refusal reaches the caller";
    } catch (const rtl::Exception& e) {
        EXPECT_FALSE(e.Message().empty());
    }
    EXPECT_EQ(Mod->zLosses->FilterSQL(), "year_of = 2014");
    EXPECT_EQ(Mod->FKind, 2);
    EXPECT_EQ(Mod->GetDocFilterText(), "year_of = 2014 AND kind_id = 2");
    // The journals not shown, before and after the refused one, open under the condition in force.
    for (VUdeVizov* q : Mod->DocJournals()) {
        if (q == Mod->zLosses.get()) continue;
        SCOPED_TRACE(rtl::AnsiToUTF8(q->SQL()));
        EXPECT_EQ(q->FilterSQL(), "year_of = 2014 AND kind_id = 2");
    }
    // Set again, the value is the stored one: nothing is tried.
    Mod->SetKind(2);
    EXPECT_EQ(Mod->zLosses->FilterSQL(), "year_of = 2014");
}

// A journal not shown only takes its new condition: another program in the middle of its commit
// keeps no filter change waiting or failing, and each journal opens later under the condition set.
TEST_F(JournalFilterPartsTest, ClosedJournalsTakeTheirConditionWithoutReading) {
    Mod->SetYear(2014);
    std::optional<TLockHolder> lock(TLockHolder::Exclusive);
    ASSERT_TRUE(lock->Held());
    int retries = 0;
    Mod->OnBusyRetry = [&](int) {
        // Let go at once: the test only counts that a wait began.
        if (++retries == 1) {
            EXPECT_TRUE(lock->Release());
        }
    };
    Mod->SetKind(2);
    Mod->SetSource(1);
    Mod->OnBusyRetry = nullptr;
    EXPECT_EQ(retries, 0);
    lock.reset();
    for (VUdeVizov* q : Mod->DocJournals()) {
        SCOPED_TRACE(rtl::AnsiToUTF8(q->SQL()));
        EXPECT_FALSE(q->Active());
        EXPECT_EQ(q->FilterSQL(), "year_of = 2014 AND kind_id = 2 AND source_id = 1");
    }
    Mod->zLosses->Open();
    EXPECT_EQ(Mod->zLosses->RecordCount(), 1);
}

}  // namespace
}  // namespace apptest
