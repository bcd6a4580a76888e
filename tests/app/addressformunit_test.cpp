// The address directory: its two lists read from the working folder's "cities.dat" and
// "regions.dat", each on its own, a missing one told in the program's words; the fixed regions and
// the address edit's starting text; the lists the set-up puts beside the database.

#include <algorithm>
#include <fstream>
#include <optional>

#include "app/settings/AddressFormUnit.h"
#include "program_fixture.h"

namespace apptest {
namespace {

using AddressFormTest = ProgramFixture;

// Reads every item of a combo box back as UTF-8, so that a list can be compared whole with the
// UTF-8 texts the cases expect.
std::vector<std::string> Lines(ui::TComboBox* Box) {
    std::vector<std::string> out;
    for (int i = 0; i < Box->Items()->Count(); ++i) out.push_back(rtl::AnsiToUTF8(Box->Items()->Strings(i)));
    return out;
}

TEST_F(AddressFormTest, ListsReadFromTheirFiles) {
    const std::string cities = A(u8"Пермь"), kungur = A(u8"Кунгур"), raion = A(u8"Осинский район");
    const std::vector<std::string> two = {U(u8"Пермь"), U(u8"Кунгур")}, one = {U(u8"Осинский район")};
    // An empty optional means that file is not written at all, unlike the "empty" case, which
    // writes empty files and so expects no message.
    const std::optional<std::string> missing;
    struct Case {
        const char* Name;
        std::optional<std::string> Cities, Regions;
        std::vector<std::string> CityList, RaionList;
    };
    const Case cases[] = {
        {"CR LF", cities + "\r\n" + kungur + "\r\n", raion + "\r\n", two, one},
        {"LF", cities + "\n" + kungur + "\n", raion + "\n", two, one},
        {"last line without an end", cities + "\r\n" + kungur, raion, two, one},
        {"UTF-8 text", U(u8"Пермь\nКунгур\n"), U(u8"Осинский район\n"), two, one},
        {"empty", "", "", {}, {}},
        {"no cities.dat", missing, raion + "\r\n", {}, one},
        {"no regions.dat", cities + "\r\n" + kungur + "\r\n", missing, two, {}},
        {"neither", missing, missing, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Both files are removed first so that the files of one case never reach the next.
        // Removing a file that is not there does not throw.
        std::filesystem::remove(Dir / "cities.dat");
        std::filesystem::remove(Dir / "regions.dat");
        // Binary mode writes "\n" byte for byte, which keeps the LF case apart from the CR LF
        // case.
        if (c.Cities) std::ofstream(Dir / "cities.dat", std::ios::binary) << *c.Cities;
        if (c.Regions) std::ofstream(Dir / "regions.dat", std::ios::binary) << *c.Regions;
        // Only the messages shown while this form is being made are counted.
        Messages.clear();
        rtl::TOwnedPtr<TAddressForm> form(rtl::Create<TAddressForm>(nullptr));
        // The lists are checked straight after creation, so the form must read both files while it
        // is being made.
        EXPECT_EQ(Lines(form->CityBox), c.CityList);
        EXPECT_EQ(Lines(form->RaionBox), c.RaionList);
        std::vector<std::string> expected;
        // One message is expected for each missing file, the cities message before the regions
        // message.
        if (!c.Cities)
            expected.push_back(
                U(u8"В рабочей папке программы нет файла «cities.dat», и список городов адресного "
                  u8"справочника пуст. Положите файл рядом с базой данных и запустите программу еще "
                  u8"раз."));
        if (!c.Regions)
            expected.push_back(
                U(u8"В рабочей папке программы нет файла «regions.dat», и список муниципальных районов "
                  u8"адресного справочника пуст. Положите файл рядом с базой данных и запустите "
                  u8"программу еще раз."));
        EXPECT_EQ(MessageTexts(), expected);
        // Only the bits under 0xF0 are compared with the error icon, so the other flag bits may
        // vary.
        for (const TShownMessage& m : Messages) EXPECT_EQ(m.Flags & 0xF0, ui::MB_ICONERROR);
    }
}

TEST_F(AddressFormTest, FixedRegionsAndStartingAddress) {
    rtl::TOwnedPtr<TAddressForm> form(rtl::Create<TAddressForm>(nullptr));
    EXPECT_EQ(form->Caption(), A(u8"Адресный справочник"));
    const std::vector<std::string> regions = Lines(form->RegionBox);
    // This is an assert, so the indexed checks below never read past the end of a shorter list.
    ASSERT_EQ(regions.size(), 80u);
    EXPECT_EQ(regions[0], U(u8"Пермский край"));
    EXPECT_EQ(regions[1], U(u8"Адыгея"));
    EXPECT_EQ(regions[55], U(u8"Саха (Якутия)"));
    EXPECT_EQ(regions[79], U(u8"Ярославская область"));
    // After the first, alphabetical.
    for (size_t i = 2; i < regions.size(); ++i)
        EXPECT_LT(rtl::AnsiCompareText(rtl::UTF8ToAnsi(regions[i - 1]), rtl::UTF8ToAnsi(regions[i])), 0) << regions[i];
    EXPECT_EQ(form->AddrEdit->Text(), A(u8"ул.  , д.  "));
    EXPECT_EQ(form->IndexEdit->Text(), "");
    EXPECT_EQ(form->Button1->Caption(), A(u8"ОК"));
    EXPECT_EQ(form->Button1->ModalResult(), ui::mrOk);
}

// The program starts with neither file in its working folder: it tells of each and goes on, the
// directory there from start-up on.
TEST_F(AddressFormTest, StartWithoutTheFiles) {
    MakeDatabase();
    // The lists are removed after the database is made, so that start-up finds neither of them.
    for (const char* list : {"cities.dat", "regions.dat"}) std::filesystem::remove(Dir / list);
    Start();
    ASSERT_NE(AddressForm, nullptr);
    EXPECT_EQ(AddressForm->CityBox->Items()->Count(), 0);
    EXPECT_EQ(AddressForm->RaionBox->Items()->Count(), 0);
    // The fixed regions do not come from either file, so all 80 are there even with both files
    // gone.
    EXPECT_EQ(AddressForm->RegionBox->Items()->Count(), 80);
    // There is exactly one message for each missing file. Below, only the shared opening of their
    // texts is checked.
    ASSERT_EQ(Messages.size(), 2u);
    for (const TShownMessage& m : Messages) {
        EXPECT_EQ(m.Caption, U(u8"Вельморат"));
        EXPECT_NE(m.Text.find(U(u8"В рабочей папке программы нет файла «")), std::string::npos) << m.Text;
    }
    // A non-null main form shows that start-up went on after both messages.
    EXPECT_NE(MainForm, nullptr) << "start-up went on";
}

// The lists that the set-up puts beside the database are read whole, in the program's code page.
TEST_F(AddressFormTest, TheShippedListsAreRead) {
    // The lists are taken from the folder that holds the install SQL file.
    const std::filesystem::path shipped = std::filesystem::path(VELMORAT_INSTALL_DB_SQL).parent_path();
    for (const char* list : {"cities.dat", "regions.dat"})
        std::filesystem::copy_file(shipped / list, Dir / list, std::filesystem::copy_options::overwrite_existing);
    rtl::TOwnedPtr<TAddressForm> form(rtl::Create<TAddressForm>(nullptr));
    const std::vector<std::string> cities = Lines(form->CityBox);
    ASSERT_FALSE(cities.empty());
    EXPECT_EQ(cities.front(), U(u8"Пермь"));
    EXPECT_NE(std::find(cities.begin(), cities.end(), U(u8"Кунгур")), cities.end());
    // With both files present, making the form shows no message.
    EXPECT_TRUE(Messages.empty());
}

}  // namespace
}  // namespace apptest
