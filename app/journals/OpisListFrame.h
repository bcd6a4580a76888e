// The inventories journal: inventories submitted for approval, by kind and year.
#pragma once

#include "app/journals/JournalFrame.h"

namespace app {

// The inventory kinds 1 to 12 as the journal's tabs and the organisation card's filter name them.
inline constexpr const char8_t* OpisKindTabs[] = {u8"П/Х",  u8"Личный состав", u8"Личные дела",  u8"Кино",
                                                  u8"Фото", u8"Фоно",          u8"Видео",        u8"НТД",
                                                  u8"МЧД",  u8"Коллекции",     u8"Личные фонды", u8"ПМХ"};

class TOpisListFrame : public TJournalFrame {
    RTL_CLASS(TOpisListFrame, TJournalFrame)
public:
    explicit TOpisListFrame(rtl::TComponent* Owner);
    VUdeVizov* Query() const override { return DBMod->zOpisi.get(); }
    grid::TDBGridEh* grOpisi;
    // An inventory sent back for rework (result 2) is drawn on this colour.
    static constexpr ui::TColor SentBackColor = static_cast<ui::TColor>(0x00EEFFFF);

protected:
    // A new inventory of the kind in force, with no source.
    void NewRow() override;
    ui::TForm* Card() const override;
};

}  // namespace app
