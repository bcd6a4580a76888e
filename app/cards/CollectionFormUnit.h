// The collection card: a source of kind 2, with its fund inventories, inventories and transfers.
#pragma once

#include "app/cards/FundCardForm.h"

namespace app {

inline constexpr int HelpCollectionCard = 103;

class TCollectionForm : public TFundCardForm {
    RTL_CLASS(TCollectionForm, TFundCardForm)
public:
    explicit TCollectionForm(rtl::TComponent* Owner);

protected:
    int32_t OpisKind() const override { return 10; }
    // "Сохранить" saves what is typed; only leaving the main page asks for the required fields.
    bool CheckOnSave() const override { return false; }
};

extern TCollectionForm* CollectionForm;

}  // namespace app
