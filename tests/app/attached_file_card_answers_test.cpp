// The file buttons of a card answer the user as they should: the detach question and the missing
// copy's message with their captions and icons, and a "No", a cancelled file dialog or a missing
// copy that leave the buttons, the entry and the files folder as they were.

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app/cards/OtherFormUnit.h"
#include "card_fixture.h"

namespace apptest {
namespace {

class AttachedFileCardTest : public CardFixture {
public:
    void SetUp() override {
        CardFixture::SetUp();
        LogInAs(1, u8"Администратор", alAdministrator);
        OpenDocJournals();
        DBMod->NewDocOther(1);
        DBMod->zOther->Post();
        Row = " FROM docs_other WHERE id = " + std::to_string(DBMod->zOther->FieldByName("id")->AsInteger());
    }
    std::string Caption() const { return rtl::AnsiToUTF8(OtherForm->btnFile->Caption()); }
    // The files folder's names, the program's own notes left out.
    std::vector<std::string> Copies() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(FilesDir))
            if (e.path().filename().string()[0] != '.') names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Attaches a file named Name through the card and saves it.
    void AttachAndSave(const std::string& Name) {
        const std::string picked = (Dir / Name).string();
        std::ofstream(picked) << "text";
        Scripted.Picks = {picked};
        RunModal(OtherForm, {[&] { Click(OtherForm->btnFile); }, [&] { Click(OtherForm->btnSave); }});
    }
    std::string Row;
};

TEST_F(AttachedFileCardTest, ACancelledDialogLeavesTheCardWithoutAFile) {
    Scripted.Picks.clear();
    RunModal(OtherForm, {[&] { Click(OtherForm->btnFile); },
                         [&] {
                             EXPECT_EQ(Caption(), U(u8"Прикрепить файл"));
                             EXPECT_FALSE(OtherForm->btnDetachFile->Visible());
                             EXPECT_FALSE(IsEditing(DBMod->zOther.get()));
                             Click(OtherForm->btnCancel);
                         }});
    EXPECT_EQ(Scripted.Filters, std::vector<AnsiString>{A(u8"Все файлы|*.*")});
    EXPECT_EQ(Sql("SELECT count(*) FROM files"), "0");
    EXPECT_EQ(Sql("SELECT coalesce(file_id, 0)" + Row), "0");
    EXPECT_TRUE(Copies().empty());
}

TEST_F(AttachedFileCardTest, DetachAsksFirstAndNoKeepsTheFile) {
    AttachAndSave("plan.txt");
    const std::string id = Sql("SELECT file_id" + Row);
    ASSERT_NE(id, "0");
    Messages.clear();
    Answers = {ui::IDNO};
    RunModal(OtherForm, {[&] { Click(OtherForm->btnDetachFile); },
                         [&] {
                             EXPECT_EQ(Caption(), U(u8"Открыть файл"));
                             EXPECT_TRUE(OtherForm->btnDetachFile->Visible());
                             EXPECT_FALSE(IsEditing(DBMod->zOther.get()));
                             Click(OtherForm->btnSave);
                         }});
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Text, U(u8"Вы действительно хотите удалить файл?"));
    EXPECT_EQ(Messages[0].Caption, U(u8"Пожалуйста, подтвердите удаление файла"));
    EXPECT_EQ(Messages[0].Flags, static_cast<unsigned>(ui::MB_YESNO | ui::MB_ICONWARNING));
    EXPECT_EQ(Sql("SELECT file_id" + Row), id);
    EXPECT_EQ(Sql("SELECT file_name FROM files WHERE id = " + id), "plan.txt");
    EXPECT_EQ(Copies(), std::vector<std::string>{id + ".txt"});
}

// A copy removed from the folder is told of as missing; the entry, its row and the buttons stay.
TEST_F(AttachedFileCardTest, AMissingCopyIsToldAndNothingChanges) {
    AttachAndSave("act");
    const std::string id = Sql("SELECT file_id" + Row);
    ASSERT_EQ(Copies(), std::vector<std::string>{id});
    std::filesystem::remove(FilesDir + id);
    Messages.clear();
    Scripted.Opened.clear();
    {
        TExpectError missing("Файл не обнаружен");
        RunModal(OtherForm, {[&] { Click(OtherForm->btnFile); },
                             [&] {
                                 EXPECT_EQ(Caption(), U(u8"Открыть файл"));
                                 EXPECT_TRUE(OtherForm->btnDetachFile->Visible());
                                 EXPECT_FALSE(IsEditing(DBMod->zOther.get()));
                                 Click(OtherForm->btnCancel);
                             }});
    }
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0].Text, U(u8"Файл не обнаружен. Возможно он был удален или переименован."));
    EXPECT_EQ(Messages[0].Caption, U(u8"Файл отсутствует"));
    EXPECT_EQ(Messages[0].Flags, static_cast<unsigned>(ui::MB_OK | ui::MB_ICONERROR));
    EXPECT_TRUE(Scripted.Opened.empty());
    EXPECT_EQ(Sql("SELECT file_id" + Row), id);
    EXPECT_EQ(Sql("SELECT count(*) FROM files"), "1");
}

// Each attachment has its own row and copy: two entries with files of one name never share one.
TEST_F(AttachedFileCardTest, TwoEntriesNeverShareACopy) {
    AttachAndSave("scan.pdf");
    const std::string first = Sql("SELECT file_id" + Row);
    DBMod->NewDocOther(1);
    DBMod->zOther->Post();
    Row = " FROM docs_other WHERE id = " + std::to_string(DBMod->zOther->FieldByName("id")->AsInteger());
    AttachAndSave("scan.pdf");
    const std::string second = Sql("SELECT file_id" + Row);
    EXPECT_NE(first, second);
    EXPECT_EQ(Sql("SELECT count(*) FROM files WHERE file_name = 'scan.pdf'"), "2");
    std::vector<std::string> expected{first + ".pdf", second + ".pdf"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Copies(), expected);
}

}  // namespace
}  // namespace apptest
