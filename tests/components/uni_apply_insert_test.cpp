// A cached insert that an apply already wrote and that is then changed again: its edit and its
// delete must reach the row the insert wrote, and when that insert is rolled back the row must
// be written again as an insert (or, deleted meanwhile, not at all).
#include <gtest/gtest.h>

#include "tests/components/uni_fixture.h"

namespace {

using namespace unitest;

class UniApplyInsertTest : public UniFixture {
public:
    void SetUp() override {
        UniFixture::SetUp();
        Sources = Query("SELECT id, name FROM sources ORDER BY id");
        Sources->SetCachedUpdates(true);
        Sources->Open();
    }
    void Add(const char* Name) {
        Sources->Append();
        Sources->FieldByName("name")->SetAsString(Name);
        Sources->Post();
    }
    void Rename(const char* From, const char* To) {
        ASSERT_TRUE(Sources->Locate(u"name", Variant(AnsiString(From)), {})) << From;
        Sources->Edit();
        Sources->FieldByName("name")->SetAsString(To);
        Sources->Post();
    }
    void Remove(const char* Name) {
        ASSERT_TRUE(Sources->Locate(u"name", Variant(AnsiString(Name)), {})) << Name;
        Sources->Delete();
    }
    std::vector<std::string> Stored() { return Column("SELECT name FROM sources ORDER BY id"); }
    std::vector<std::string> Shown() {
        std::vector<std::string> names;
        Sources->First();
        for (; !Sources->Eof(); Sources->Next()) names.push_back(Sources->FieldByName("name")->AsString().c_str());
        return names;
    }
    static std::vector<std::string> Untouched() { return {"S1", "S2", "S3", "S4", "S5", "S6"}; }
    static std::vector<std::string> With(const char* Name) {
        std::vector<std::string> v = Untouched();
        if (Name) v.push_back(Name);
        return v;
    }

    // Back to the six stored sources, read anew.
    void Restart() {
        Raw("DELETE FROM sources WHERE id > 6");
        Sources->Close();
        Sources->Open();
    }
    // Applies and commits what is cached; the added source stays, named Kept, or is gone (null).
    void ApplyAndExpectKept(const char* Kept) {
        Sources->ApplyUpdates();
        Sources->CommitUpdates();
        EXPECT_EQ(Stored(), With(Kept));
        EXPECT_EQ(Shown(), With(Kept));
        EXPECT_FALSE(Sources->UpdatesPending());
    }

    VUdeVizov* Sources = nullptr;
};

// What is done to the applied insert "added", and the name it keeps (null: none).
struct TChangeCase {
    const char* Name;
    std::function<void(UniApplyInsertTest&)> Change;
    const char* Kept;
};

TEST_F(UniApplyInsertTest, AnAppliedInsertEditedOrDeletedLaterReachesItsRow) {
    const std::vector<TChangeCase> cases = {
        {"edited", [](UniApplyInsertTest& t) { t.Rename("added", "edited"); }, "edited"},
        {"edited twice",
         [](UniApplyInsertTest& t) {
             t.Rename("added", "edited");
             t.Sources->ApplyUpdates();
             t.Rename("edited", "again");
         },
         "again"},
        {"deleted", [](UniApplyInsertTest& t) { t.Remove("added"); }, nullptr},
        {"edited, then deleted",
         [](UniApplyInsertTest& t) {
             t.Rename("added", "edited");
             t.Remove("edited");
         },
         nullptr},
    };
    for (const TChangeCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Restart();
        Add("added");
        // Written and committed at once; CommitUpdates not called yet.
        Sources->ApplyUpdates();
        ASSERT_EQ(Stored(), With("added"));
        c.Change(*this);
        ApplyAndExpectKept(c.Kept);
    }
}

TEST_F(UniApplyInsertTest, ARolledBackInsertChangedAfterItsApplyIsWrittenAgainAsAnInsert) {
    const std::vector<TChangeCase> cases = {
        {"edited, not applied", [](UniApplyInsertTest& t) { t.Rename("added", "edited"); }, "edited"},
        {"edited and applied",
         [](UniApplyInsertTest& t) {
             t.Rename("added", "edited");
             t.Sources->ApplyUpdates();
         },
         "edited"},
        {"deleted, not applied", [](UniApplyInsertTest& t) { t.Remove("added"); }, nullptr},
        {"deleted and applied",
         [](UniApplyInsertTest& t) {
             t.Remove("added");
             t.Sources->ApplyUpdates();
         },
         nullptr},
        {"edited, applied, deleted",
         [](UniApplyInsertTest& t) {
             t.Rename("added", "edited");
             t.Sources->ApplyUpdates();
             t.Remove("edited");
         },
         nullptr},
    };
    for (const TChangeCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Restart();
        Conn->StartTransaction();
        Add("added");
        Sources->ApplyUpdates();
        c.Change(*this);
        Conn->Rollback();
        ASSERT_EQ(Stored(), Untouched());

        ApplyAndExpectKept(c.Kept);
    }
}

}  // namespace
