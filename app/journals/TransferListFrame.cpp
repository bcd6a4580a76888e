/*
 * Builds the transfers journal on the shared journal base, with eleven kind tabs, a grid over the
 * data module's transfers and an extra button beside Delete. It routes the base's add, edit and
 * delete to the transfer calls. Adding through the base passes true to AddTransfer, while the
 * extra button passes false; both pass 0 as the first argument.
 */
#include "app/journals/TransferListFrame.h"

#include "app/common/FormBuild.h"
#include "app/shell/FormServices.h"
#include "app/cards/TransferFormUnit.h"

namespace app {

TTransferListFrame::TTransferListFrame(rtl::TComponent* Owner)
    : TJournalFrame(Owner,
                    {u8"П/Х", u8"Кино-", u8"Фото-", u8"Фоно-", u8"Видео-", u8"НТД", u8"МЧД", u8"Личные дела",
                     u8"Коллекции", u8"Личные фонды", u8"ПМХ"},
                    1980, HelpTransferFrame) {
    SetName("TransferListFrame1");
    // Placed 98 pixels right of btnDelete's left edge, in the same row.
    btnUndescribed = Make<ui::TButton>(Panel1, "btnUndescribed", btnDelete->Left() + 98, 5, 150, 25);
    btnUndescribed->SetCaption(T(u8"Добавить неописанные"));
    btnUndescribed->OnClick = [this](rtl::TObject* Sender) { btnUndescribedClick(Sender); };
    MakeGrid("grTransfer", DBMod->srcTransfer.get(),
             {{"id", u8"№ п/п"},
              {"receipt_date", u8"Дата привоза"},
              {"act_date", u8"Дата акта"},
              {"act_num", u8"№ акта"},
              {"source_name", u8"Источник вельмората"},
              {"units_count", u8"Кол-во дел"},
              {"", u8"Годы"}},
             false, ui::clNone);
    grTransfer = Grid;
}

// Reports success to the base only when the card closes with OK.
bool TTransferListFrame::AddRow() { return AddTransfer(0, true) == ui::mrOk; }

void TTransferListFrame::btnUndescribedClick(rtl::TObject*) {
    // Does nothing while the transfers query is closed; UpdateCount runs only after an OK.
    if (Query()->Active() && AddTransfer(0, false) == ui::mrOk) UpdateCount();
}

bool TTransferListFrame::EditRow() {
    // A card closed any other way returns false and leaves the count alone.
    if (OpenTransfer() != ui::mrOk) return false;
    UpdateCount();
    return true;
}

void TTransferListFrame::DeleteRow() { DBMod->DeleteTransfer(); }

}  // namespace app
