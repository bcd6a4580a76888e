// The address directory: the parts of a full postal address, with the region chosen from a fixed
// list and the district and town from the lists "regions.dat" and "cities.dat" of the working
// folder. No command shows it.
#pragma once

#include "framework/ui/Forms.h"
#include "framework/ui/StdCtrls.h"

namespace app {

class TAddressForm : public ui::TForm {
    RTL_CLASS(TAddressForm, ui::TForm)
public:
    explicit TAddressForm(rtl::TComponent* Owner);

    ui::TGroupBox* GroupBox1;
    ui::TComboBox *RegionBox, *RaionBox, *CityBox;
    ui::TEdit *AddrEdit, *IndexEdit;
    ui::TButton* Button1;

    // Reads the two lists, each on its own: a file that is missing or unreadable leaves its list
    // empty and is told in the error box; the other list is read all the same.
    void FormCreate();
};

extern TAddressForm* AddressForm;

// The regions, in the form's order (the first out of alphabetical order).
extern const char8_t* const AddressRegions[80];

}  // namespace app
