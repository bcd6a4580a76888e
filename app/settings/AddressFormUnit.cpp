/*
 * Builds the address dialog: region, district and city combos with street and index edits, and one
 * OK button. The region combo is filled from the built-in AddressRegions table. The district and
 * city combos are filled from list files in the working folder, read by LoadList at the end of the
 * constructor. A missing or unreadable file is reported to the user and leaves that combo empty,
 * without stopping the form from being created.
 */
#include "app/settings/AddressFormUnit.h"

#include <filesystem>

#include "app/common/FormBuild.h"
#include "framework/rtl/SysUtils.h"

namespace app {

TAddressForm* AddressForm = nullptr;

// All eighty slots are filled; the first entry stands ahead of the alphabetical rest, so it heads
// the region combo.
const char8_t* const AddressRegions[80] = {
    u8"Пермский край",
    u8"Адыгея",
    u8"Алтайский край",
    u8"Амурская область",
    u8"Архангельская область",
    u8"Астраханская область",
    u8"Башкортостан",
    u8"Белгородская область",
    u8"Брянская область",
    u8"Бурятия",
    u8"Владимирская область",
    u8"Волгоградская область",
    u8"Вологодская область",
    u8"Воронежская область",
    u8"Дагестан",
    u8"Еврейская АО",
    u8"Ивановская область",
    u8"Ингушетия",
    u8"Иркутская область",
    u8"Кабардино-Балкария",
    u8"Калининградская область",
    u8"Калмыкия",
    u8"Калужская область",
    u8"Камчатский край",
    u8"Карачаево-Черкесия",
    u8"Карелия",
    u8"Кемеровская область",
    u8"Кировская область",
    u8"Коми",
    u8"Костромская область",
    u8"Краснодарский край",
    u8"Красноярский край",
    u8"Курганская область",
    u8"Курская область",
    u8"Ленинградская область",
    u8"Липецкая область",
    u8"Магаданская область",
    u8"Марий Эл",
    u8"Мордовия",
    u8"Московская область",
    u8"Мурманская область",
    u8"Ненецкий АО",
    u8"Нижегородская область",
    u8"Новгородская область",
    u8"Новосибирская область",
    u8"Омская область",
    u8"Оренбургская область",
    u8"Орловская область",
    u8"Пензенская область",
    u8"Приморский край",
    u8"Псковская область",
    u8"Ростовская область",
    u8"Рязанская область",
    u8"Самарская область",
    u8"Саратовская область",
    u8"Саха (Якутия)",
    u8"Сахалинская область",
    u8"Свердловская область",
    u8"Северная Осетия (Алания)",
    u8"Смоленская область",
    u8"Ставропольский край",
    u8"Тамбовская область",
    u8"Татарстан",
    u8"Тверская область",
    u8"Томская область",
    u8"Тульская область",
    u8"Тыва",
    u8"Тюменская область",
    u8"Удмуртия",
    u8"Ульяновская область",
    u8"Хабаровский край",
    u8"Хакасия",
    u8"Ханты-Мансийский АО",
    u8"Челябинская область",
    u8"Чеченская республика",
    u8"Читинская область",
    u8"Чувашия",
    u8"Чукотский АО",
    u8"Ямало-Ненецкий АО",
    u8"Ярославская область",
};

namespace {

// The lines of a list file of the working folder; a file that cannot be read gives none, and the
// user is told which list is empty and why. The directory is a convenience nothing depends on:
// start-up goes on without the list.
void LoadList(ui::TComboBox* Box, const char* FileName, const char8_t* List) {
    Box->Items()->Clear();
    // The error_code overload keeps a failed check from throwing; a failed check, a missing file,
    // or a path that is not a regular file all count as absent.
    std::error_code ec;
    // The bare file name is resolved against the process's current folder.
    const bool there = std::filesystem::is_regular_file(FileName, ec);
    try {
        if (there) {
            Box->Items()->LoadFromFile(FileName);
            // A successful load returns here; every other path ends in the message below.
            return;
        }
    } catch (const rtl::Exception&) {
        // Only rtl::Exception is caught; a partly loaded list is cleared so that the combo is
        // empty, as the message says.
        Box->Items()->Clear();
    }
    // The error is shown, not thrown, so the caller goes on. The wording, unreadable or missing,
    // follows the existence check, and both the file name and the list's name are filled in.
    ui::Application()->ShowException(rtl::Exception(
        rtl::Format(T(there ? u8"Не удается прочитать файл «%s» в рабочей папке программы, и %s адресного "
                              u8"справочника пуст. Проверьте права на файл."
                            : u8"В рабочей папке программы нет файла «%s», и %s адресного справочника пуст. "
                              u8"Положите файл рядом с базой данных и запустите программу еще раз."),
                    {rtl::AnsiString(FileName), T(List)})));
}

}  // namespace

TAddressForm::TAddressForm(rtl::TComponent* Owner) : ui::TForm(Owner) {
    SetName("AddressForm");
    SetCaption(T(u8"Адресный справочник"));
    SetBorderStyle(ui::TFormBorderStyle::bsDialog);
    SetPosition(ui::poMainFormCenter);
    SetClientWidth(400);
    SetClientHeight(210);

    GroupBox1 = Make<ui::TGroupBox>(this, "GroupBox1", 8, 8, 384, 160);
    GroupBox1->SetCaption(T(u8"Полный почтовый адрес"));
    // l is the labels' x, e the fields' x and w their width; rows sit 26 pixels apart, starting at
    // y 20.
    const int l = 12, e = 110, w = 262;
    MakeLabel(GroupBox1, T(u8"Регион"), l, 20 + CaptionDrop);
    RegionBox = Make<ui::TComboBox>(GroupBox1, "RegionBox", e, 20, w, 21);
    for (const char8_t* region : AddressRegions) RegionBox->Items()->Add(T(region));
    MakeLabel(GroupBox1, T(u8"Мун. район"), l, 46 + CaptionDrop);
    RaionBox = Make<ui::TComboBox>(GroupBox1, "RaionBox", e, 46, w, 21);
    MakeLabel(GroupBox1, T(u8"Город/н.п."), l, 72 + CaptionDrop);
    CityBox = Make<ui::TComboBox>(GroupBox1, "CityBox", e, 72, w, 21);
    MakeLabel(GroupBox1, T(u8"Улица, дом"), l, 98 + CaptionDrop);
    AddrEdit = Make<ui::TEdit>(GroupBox1, "AddrEdit", e, 98, w, 21);
    // A street and house template for the user to fill in.
    AddrEdit->SetText(T(u8"ул.  , д.  "));
    MakeLabel(GroupBox1, T(u8"Индекс"), l, 124 + CaptionDrop);
    IndexEdit = Make<ui::TEdit>(GroupBox1, "IndexEdit", e, 124, 80, 21);
    Button1 = Make<ui::TButton>(this, "Button1", 302, 176, 90, 25);
    Button1->SetCaption(T(u8"ОК"));
    // The dialog has no cancel button; this one closes it with mrOk.
    Button1->SetModalResult(ui::mrOk);
    Button1->SetDefault(true);
    // Runs last, once CityBox and RaionBox exist, since LoadList fills them.
    FormCreate();
}

void TAddressForm::FormCreate() {
    LoadList(CityBox, "cities.dat", u8"список городов");
    // regions.dat fills the district combo; the region combo keeps the built-in table.
    LoadList(RaionBox, "regions.dat", u8"список муниципальных районов");
}

}  // namespace app
