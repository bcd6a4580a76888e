// The address directory: its two lists read from the working folder's "cities.dat" and
// "regions.dat", each on its own and without a message when missing; the fixed regions and the
// address edit's starting text.

#include <fstream>
#include <optional>

#include "app/settings/AddressFormUnit.h"
#include "program_fixture.h"

namespace apptest {
namespace {

using AddressFormTest = ProgramFixture;

std::vector<std::string> Lines(ui::TComboBox* Box) {
    std::vector<std::string> out;
    for (int i = 0; i < Box->Items()->Count(); ++i) out.push_back(rtl::AnsiToUTF8(Box->Items()->Strings(i)));
    return out;
}

TEST_F(AddressFormTest, ListsReadFromTheirFiles) {
    const std::string cities = A(u8"Пермь"), kungur = A(u8"Кунгур"), raion = A(u8"Осинский район");
    const std::vector<std::string> two = {U(u8"Пермь"), U(u8"Кунгур")}, one = {U(u8"Осинский район")};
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
        std::filesystem::remove(Dir / "cities.dat");
        std::filesystem::remove(Dir / "regions.dat");
        if (c.Cities) std::ofstream(Dir / "cities.dat", std::ios::binary) << *c.Cities;
        if (c.Regions) std::ofstream(Dir / "regions.dat", std::ios::binary) << *c.Regions;
        rtl::TOwnedPtr<TAddressForm> form(rtl::Create<TAddressForm>(nullptr));
        EXPECT_EQ(Lines(form->CityBox), c.CityList);
        EXPECT_EQ(Lines(form->RaionBox), c.RaionList);
        EXPECT_TRUE(Messages.empty());
    }
}

TEST_F(AddressFormTest, FixedRegionsAndStartingAddress) {
    rtl::TOwnedPtr<TAddressForm> form(rtl::Create<TAddressForm>(nullptr));
    EXPECT_EQ(form->Caption(), A(u8"Адресный справочник"));
    const std::vector<std::string> regions = Lines(form->RegionBox);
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

// The program starts with neither file in its working folder, without a message, and the
// directory exists from start-up on.
TEST_F(AddressFormTest, StartWithoutTheFiles) {
    MakeDatabase();
    Start();
    ASSERT_NE(AddressForm, nullptr);
    EXPECT_EQ(AddressForm->CityBox->Items()->Count(), 0);
    EXPECT_EQ(AddressForm->RaionBox->Items()->Count(), 0);
    EXPECT_EQ(AddressForm->RegionBox->Items()->Count(), 80);
    EXPECT_TRUE(Messages.empty());
}

}  // namespace
}  // namespace apptest
