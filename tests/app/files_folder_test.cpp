// What start-up clears from the files folder: only what the program makes (a copy named by its
// number and one extension, or its own temporary name) of a number it gave out that no row of
// "files" holds. The user's own files beside the copies stay, whatever their names.
#include <filesystem>
#include <fstream>
#include <string>

#include "dbmod_fixture.h"

namespace apptest {
namespace {

namespace fs = std::filesystem;

struct FilesFolderTest : DBModFixture {
    // A loss saved with Picked attached, as its card saves it; the files row's id.
    int32_t Attach(const std::string& Picked) {
        std::ofstream(Dir / Picked) << "picked";
        Mod->NewLoss(0);
        Services.Picks.push_back((Dir / Picked).string());
        EXPECT_TRUE(Mod->AttachFile(Mod->zLosses.get()));
        Mod->zLosses->Post();
        return Mod->zLosses->FieldByName("file_id")->AsInteger();
    }
};

TEST_F(FilesFolderTest, StartUpClearsOnlyTheProgramsOwnLeftovers) {
    Mod->SetYear(0);
    Mod->zLosses->Open();
    const std::string kept = std::to_string(Attach("scan.pdf"));
    // A second attachment whose entry lost it: its row goes at start-up, and its copy with it.
    const std::string dropped = std::to_string(Attach("note.txt"));
    Raw("UPDATE losses SET file_id = NULL WHERE file_id = " + dropped);
    Mod.reset();
    ASSERT_TRUE(fs::exists(FilesDir + kept + ".pdf"));
    ASSERT_TRUE(fs::exists(FilesDir + dropped + ".txt"));
    const struct {
        std::string Name;
        bool Stays;
    } files[] = {
        {kept + ".pdf", true},          // the row's copy
        {kept + ".txt", true},          // the user's, beside it: the row's number keeps it
        {kept + ".pdf.bak", true},      // two extensions: never a copy's name
        {kept, true},                   // no extension, the row's number
        {dropped + ".txt", false},      // the program's copy of a number no row holds now
        {dropped + ".doc", false},      // of that number, in the copies' form
        {dropped + ".txt.orig", true},  // not in that form
        {"~12-3.part", false},          // a copy the program was writing
        {"~draft.part", true},          // the user's, named like one
        {"~12-3.part.old", true},
        {"99.pdf", true},  // a number the program never gave out
        {"notes.txt", true},
    };
    for (const auto& f : files)
        if (!fs::exists(FilesDir + f.Name)) std::ofstream(FilesDir + f.Name) << "x";
    Start();
    for (const auto& f : files) EXPECT_EQ(fs::exists(FilesDir + f.Name), f.Stays) << f.Name;
    EXPECT_EQ(One("SELECT group_concat(id) FROM files"), kept);
}

}  // namespace
}  // namespace apptest
