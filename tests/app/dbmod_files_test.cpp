// Attached files when the program is killed: a program is stopped at each step of attaching,
// replacing, detaching and deleting, and the next start finds the files folder and the table of
// files agreeing, every entry's file with its copy, and no number handed out twice.
#include <signal.h>

#include <map>
#include <set>

#include "dbmod_fixture.h"
#include "tests/support/programs.h"

namespace apptest {
namespace {

namespace fs = std::filesystem;

struct FilesCrashTest : DBModFixture {
    void SetUp() override {
        DBModFixture::SetUp();
        std::ofstream(Dir / "old.pdf") << "old";
        std::ofstream(Dir / "new.txt") << "new";
        Mod->SetYear(0);
        Mod->zLosses->Open();
    }

    // A loss saved with the file Picked attached, as its card saves it; its id.
    int32_t SavedLoss(const std::string& Picked) {
        Mod->NewLoss(0);
        Services.Picks.push_back((Dir / Picked).string());
        EXPECT_TRUE(Mod->AttachFile(Mod->zLosses.get()));
        Mod->zLosses->Post();
        return Mod->zLosses->FieldByName("id")->AsInteger();
    }

    // A loss whose copy the program made stays in the folder with no row referring to it, as a
    // removal stopped between its row and its copy leaves it; the copy's name.
    std::string LeaveCopyWithoutRow() {
        SavedLoss("new.txt");
        const std::string id = std::to_string(Mod->zLosses->FieldByName("file_id")->AsInteger());
        Raw("UPDATE losses SET file_id = NULL WHERE file_id = " + id + "; DELETE FROM files WHERE id = " + id);
        EXPECT_TRUE(fs::exists(FilesDir + id + ".txt"));
        return id + ".txt";
    }

    // What a card does for each operation, on the loss Id (0 for a new one).
    void Run(const std::string& Operation, int32_t Id) {
        VUdeVizov* q = Mod->zLosses.get();
        if (Id) {
            ASSERT_TRUE(q->Locate(u"id", rtl::Variant(Id), {}));
        }
        const int32_t old = Id ? q->FieldByName("file_id")->AsInteger() : 0;
        if (Operation == "attach") {
            Mod->NewLoss(0);
            Services.Picks.push_back((Dir / "new.txt").string());
            ASSERT_TRUE(Mod->AttachFile(q));
            q->Post();
        } else if (Operation == "replace" || Operation == "detach") {
            Mod->DetachFile(q);
            if (Operation == "replace") {
                Services.Picks.push_back((Dir / "new.txt").string());
                ASSERT_TRUE(Mod->AttachFile(q));
            }
            q->Post();
            Mod->RemoveAttachment(old);
        } else {
            q->Delete();
        }
    }

    // The steps the operation passes, in order, from a program that is not stopped.
    std::vector<std::string> Steps(const std::string& Operation, int32_t Id) {
        TPipe steps;
        std::vector<std::string> names = {"copied", "recorded", "renamed", "removing", "row removed"};
        TProgram program([&] {
            steps.CloseRead();
            Start();
            Mod->SetYear(0);
            Mod->zLosses->Open();
            Mod->OnFileStep = [&](const char* Step) {
                steps.Put(static_cast<int32_t>(std::find(names.begin(), names.end(), Step) - names.begin()));
            };
            Run(Operation, Id);
            return !::testing::Test::HasFailure();
        });
        steps.CloseWrite();
        std::vector<std::string> out;
        for (int32_t i; steps.Get(i);) out.push_back(names.at(static_cast<size_t>(i)));
        EXPECT_TRUE(program.Wait());
        return out;
    }

    // Runs the operation in a program killed at its Step-th step.
    void Kill(const std::string& Operation, int32_t Id, size_t Step) {
        TProgram program([&] {
            Start();
            Mod->SetYear(0);
            Mod->zLosses->Open();
            size_t passed = 0;
            Mod->OnFileStep = [&](const char*) {
                if (passed++ == Step) ::raise(SIGKILL);
            };
            Run(Operation, Id);
            return false;
        });
        EXPECT_FALSE(program.Wait());
    }

    // The folder and the table agree, each entry's file is there with its copy, no number twice.
    void ExpectConsistent() {
        std::map<std::string, std::string> copies;  // file name -> row id
        for (const std::string& row : Column("SELECT id || ':' || file_name FROM files")) {
            const auto colon = row.find(':');
            copies[row.substr(0, colon) + fs::path(row.substr(colon + 1)).extension().string()] = row.substr(0, colon);
        }
        std::set<std::string> inFolder;
        for (const auto& entry : fs::directory_iterator(FilesDir))
            if (entry.path().filename().string()[0] != '.') inFolder.insert(entry.path().filename().string());
        std::set<std::string> expected;
        for (const auto& [name, id] : copies) expected.insert(name);
        EXPECT_EQ(inFolder, expected) << "every copy with its row, every row with its copy";
        EXPECT_EQ(One("SELECT count(*) FROM losses WHERE file_id > 0 AND file_id NOT IN (SELECT id FROM files)"), "0");
        EXPECT_EQ(One("SELECT count(*) FROM files WHERE id NOT IN (SELECT file_id FROM losses WHERE file_id > 0)"),
                  "0");
        EXPECT_EQ(One("SELECT count(*) - count(DISTINCT num) FROM losses"), "0");
        EXPECT_EQ(One("PRAGMA integrity_check"), "ok");
    }

    // What the loss holds: "-" for no loss, "" for no file, else the content of its file's copy.
    std::string FileOf(int32_t Id) {
        const std::string where = Id ? "id = " + std::to_string(Id) : "id = (SELECT max(id) FROM losses)";
        if (One("SELECT count(*) FROM losses WHERE " + where) == "0") return "-";
        const std::string file = One("SELECT coalesce(file_id, 0) FROM losses WHERE " + where);
        if (file == "0") return "";
        const std::string ext = fs::path(One("SELECT file_name FROM files WHERE id = " + file)).extension().string();
        std::ifstream in(FilesDir + file + ext);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

// Each operation stopped at each of its steps, and run through: after the next start the loss
// holds either its old file or its new one, and nothing else is left behind.
TEST_F(FilesCrashTest, EveryStepOfEveryOperationLeavesTheOldStateOrTheNew) {
    struct Case {
        std::string Operation, Before, After;  // the loss's file before and after ("-" no loss)
        std::vector<std::string> Steps;
    } cases[] = {
        {"attach", "-", "new", {"copied", "recorded", "renamed"}},
        {"replace", "old", "new", {"copied", "recorded", "renamed", "removing", "row removed"}},
        {"detach", "old", "", {"removing", "row removed"}},
        {"delete", "old", "-", {"removing", "row removed"}},
    };
    for (const Case& c : cases) {
        for (size_t step = 0; step <= c.Steps.size(); ++step) {
            const std::string at = step < c.Steps.size() ? c.Steps[step] : "the end";
            SCOPED_TRACE(c.Operation + " stopped at " + at);
            const int32_t id = c.Operation == "attach" ? 0 : SavedLoss("old.pdf");
            const int32_t lastBefore = std::stoi(One("SELECT coalesce(max(id), 0) FROM losses"));
            Mod.reset();
            if (step < c.Steps.size())
                Kill(c.Operation, id, step);
            else
                EXPECT_EQ(Steps(c.Operation, id), c.Steps);
            Start();
            Mod->SetYear(0);
            Mod->zLosses->Open();
            ExpectConsistent();
            const std::string now =
                c.Operation == "attach" && One("SELECT max(id) FROM losses") == std::to_string(lastBefore) ? "-"
                                                                                                           : FileOf(id);
            if (step < c.Steps.size())
                EXPECT_TRUE(now == c.Before || now == c.After) << now;
            else
                EXPECT_EQ(now, c.After);
        }
    }
}

// Start-up clears a half-written copy, a copy without its row and a row no entry uses; another
// program running holds it off, since a card of that program may hold the row. A file named like
// a copy of a number the program never gave out is the user's, and stays.
TEST_F(FilesCrashTest, StartUpClearsLeftoversOnlyWhenRunningAlone) {
    const int32_t kept = SavedLoss("old.pdf");
    const std::string keptCopy = FilesDir + One("SELECT file_id FROM losses") + ".pdf";
    const std::string rowless = LeaveCopyWithoutRow();
    Mod.reset();

    TPipe up, quit;
    TProgram other([&] {
        up.CloseRead();
        quit.CloseWrite();
        Start();
        up.Put(1);
        int32_t any;
        quit.Get(any);
        return true;
    });
    up.CloseWrite();
    quit.CloseRead();
    int32_t started = 0;
    ASSERT_TRUE(up.Get(started));
    Raw("INSERT INTO files (id, file_name) VALUES (50, 'unused.doc')");
    for (const char* name : {"50.doc", "51.pdf", "~123-1.part", "notes.txt"}) std::ofstream(FilesDir + name) << "x";
    Start();
    EXPECT_EQ(One("SELECT count(*) FROM files"), "2");
    EXPECT_TRUE(fs::exists(FilesDir + "~123-1.part"));
    quit.CloseWrite();
    EXPECT_TRUE(other.Wait());
    Mod.reset();

    Start();
    EXPECT_EQ(One("SELECT count(*) FROM files"), "1");
    EXPECT_TRUE(fs::exists(keptCopy));
    for (const std::string& name : {std::string("50.doc"), std::string("~123-1.part"), rowless})
        EXPECT_FALSE(fs::exists(FilesDir + name)) << name;
    for (const char* name : {"notes.txt", "51.pdf"}) EXPECT_TRUE(fs::exists(FilesDir + name)) << "not the program's";
    Mod->zLosses->Open();
    ASSERT_TRUE(Mod->zLosses->Locate(u"id", rtl::Variant(kept), {}));
    // The next file takes no number a copy in the folder still has.
    std::ofstream(FilesDir + "77.pdf") << "left by a removal under way";
    Mod->zLosses->Edit();
    Services.Picks.push_back((Dir / "new.txt").string());
    ASSERT_TRUE(Mod->AttachFile(Mod->zLosses.get()));
    EXPECT_EQ(Mod->zLosses->FieldByName("file_id")->AsInteger(), 78);
}

// Most journal rows have no file: rows whose file is NULL beside rows with files leave the clean-up
// whole, abandoned copies and rows still go and the file in use stays.
TEST_F(FilesCrashTest, StartUpClearsLeftoversBesideRowsWithoutAFile) {
    Mod->NewLoss(0);
    Mod->zLosses->Post();
    SavedLoss("old.pdf");
    Mod->NewLoss(0);
    Mod->zLosses->Post();
    const std::string used = One("SELECT file_id FROM losses WHERE file_id IS NOT NULL");
    const std::string rowless = LeaveCopyWithoutRow();
    Mod.reset();
    ASSERT_EQ(One("SELECT count(*) FROM losses WHERE file_id IS NULL"), "3");
    Raw("INSERT INTO files (id, file_name) VALUES (50, 'unused.doc')");
    for (const char* name : {"50.doc", "~9-1.part"}) std::ofstream(FilesDir + name) << "x";
    Start();
    EXPECT_EQ(One("SELECT group_concat(id) FROM files"), used);
    EXPECT_TRUE(fs::exists(FilesDir + used + ".pdf"));
    for (const std::string& name : {std::string("50.doc"), std::string("~9-1.part"), rowless})
        EXPECT_FALSE(fs::exists(FilesDir + name)) << name;
    EXPECT_EQ(One("SELECT count(*) FROM losses"), "4");
}

// Files of the user's named as the program names copies stay whatever their number, beside the
// program's own leftovers, which go; so do they on the start-ups after.
TEST_F(FilesCrashTest, StartUpLeavesTheUsersOwnFilesNamedLikeCopies) {
    const int32_t kept = SavedLoss("old.pdf");
    const std::string keptCopy = FilesDir + std::to_string(Mod->zLosses->FieldByName("file_id")->AsInteger()) + ".pdf";
    const std::string rowless = LeaveCopyWithoutRow();
    Mod.reset();
    const char* const users[] = {"2019.xlsx", "7", "15.txt", "0042.doc"};
    for (const char* name : users) std::ofstream(FilesDir + name) << "the user's";
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        Start();
        for (const char* name : users) EXPECT_TRUE(fs::exists(FilesDir + name)) << name;
        EXPECT_TRUE(fs::exists(keptCopy));
        EXPECT_FALSE(fs::exists(FilesDir + rowless));
        Mod.reset();
    }
    EXPECT_EQ(One("SELECT count(*) FROM losses WHERE file_id > 0 AND id = " + std::to_string(kept)), "1");
}

}  // namespace
}  // namespace apptest
