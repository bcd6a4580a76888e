// The program's end: nothing of the run's working folder or user outlives it, so that a program
// started again in the same process begins from nothing.
#include "program_fixture.h"

namespace apptest {
namespace {

TEST_F(ProgramFixture, EndingTheProgramForgetsItsFolderAndUser) {
    MakeDatabase();
    Start();
    ASSERT_NE(DBMod, nullptr);
    EXPECT_EQ(AppDir, std::filesystem::current_path().string());
    EXPECT_EQ(FilesDir, AppDir + "/files/");
    CurrentUser = TUser{3, A(u8"Иванова"), alAdministrator};
    EndProgram();
    EXPECT_EQ(DBMod, nullptr);
    EXPECT_EQ(AppDir, "");
    EXPECT_EQ(FilesDir, "");
    EXPECT_EQ(CurrentUser.Id, 0);
    EXPECT_EQ(CurrentUser.Name, "");
    EXPECT_EQ(CurrentUser.Access, 0);
}

}  // namespace
}  // namespace apptest
