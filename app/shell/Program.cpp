#include "app/shell/Program.h"

#include <memory>
#include <utility>

#include "app/settings/AddressFormUnit.h"
#include "app/shell/AuthFormUnit.h"
#include "app/pickers/BranchSelectionFormUnit.h"
#include "app/cards/CollectionFormUnit.h"
#include "app/data/DBModUnit.h"
#include "app/shell/FormServices.h"
#include "app/shell/Main.h"
#include "app/cards/DocsFormUnit.h"
#include "app/cards/EventFormUnit.h"
#include "app/cards/ListChangesFormUnit.h"
#include "app/cards/LossesFormUnit.h"
#include "app/cards/NomenclatureFormUnit.h"
#include "app/cards/OpisFormUnit.h"
#include "app/pickers/OpisSelectFormUnit.h"
#include "app/cards/OrgFormUnit.h"
#include "app/cards/TransferFormUnit.h"
#include "app/cards/TransferUndescribedFormUnit.h"
#include "app/cards/OtherFormUnit.h"
#include "app/settings/UsersFormUnit.h"
#include "app/settings/VocabFormUnit.h"
#include "controls/grid/DBGridEh_Setup.h"
#include "app/cards/PersonFormUnit.h"
#include "app/pickers/SourceSelectFormUnit.h"

namespace app {

namespace {

struct TUnit {
    const char* Name;
    void (*Start)(IAppServices& Services);
    void (*End)();
};

std::unique_ptr<THelpService> OwnHelp;

void StartHelp(IAppServices& Services) {
    OwnHelp = std::make_unique<THelpService>(Services);
    HelpService = OwnHelp.get();
    // The application's help names the pages' folder; empty when the program has none.
    ui::Application()->SetHelpFile(rtl::UTF8ToAnsi(HelpService->Folder()));
    // F1 reaches here with the nearest topic up from the focused window.
    ui::Application()->HelpHandler = [](int Context) { return HelpService && HelpService->ShowTopic(Context); };
}

void EndHelp() {
    ui::Application()->HelpHandler = nullptr;
    ui::Application()->SetHelpFile("");
    HelpService = nullptr;
    OwnHelp.reset();
}

// The grid units before the first form makes a grid: Ctrl+F's find dialog among them.
void StartGridUnits(IAppServices&) { grid::InitGridUnits(); }
void EndGridUnits() { grid::DoneGridUnits(); }

ui::TExceptionEvent ExceptionsBeforeData;

void StartData(IAppServices& Services) {
    DBMod = new TDBMod(&Services);
    // The engine's refusals that reach no handler of their own are told in the program's words.
    ExceptionsBeforeData = ui::Application()->OnException;
    ui::Application()->OnException = [](rtl::TObject* Sender, const rtl::Exception& E) {
        if (DBMod && DBMod->ReportRefusal(E)) return;
        if (ExceptionsBeforeData)
            ExceptionsBeforeData(Sender, E);
        else
            ui::Application()->ShowException(E);
    };
    try {
        DBMod->DataModuleCreate();
    } catch (const rtl::Exception& e) {
        // A database that opens but will not serve (tables missing): the program shows why and goes on.
        ui::Application()->HandleException(e);
    }
}

void EndData() {
    ui::Application()->OnException = std::exchange(ExceptionsBeforeData, nullptr);
    delete DBMod;
    DBMod = nullptr;
    // A program started again in this process finds its folder and its user anew.
    AppDir.clear();
    FilesDir.clear();
    CurrentUser = TUser{};
}

template <class TForm, TForm** Global>
void StartForm(IAppServices&) {
    *Global = ui::Application()->CreateForm<TForm>();
}

template <class TForm, TForm** Global>
void EndForm() {
    if (*Global) (*Global)->Free();
    *Global = nullptr;
}

// The data module comes before the forms, which bind to its sources as they are made; the forms
// follow in the order the screen lists them.
const TUnit Units[] = {
    {"Help", StartHelp, EndHelp},
    {"DBGridEh", StartGridUnits, EndGridUnits},
    {"DBModUnit", StartData, EndData},
    {"Main", StartForm<TMainForm, &MainForm>, EndForm<TMainForm, &MainForm>},
    {"OrgFormUnit", StartForm<TOrgForm, &OrgForm>, EndForm<TOrgForm, &OrgForm>},
    {"OpisFormUnit", StartForm<TOpisForm, &OpisForm>, EndForm<TOpisForm, &OpisForm>},
    {"UsersFormUnit", StartForm<TUsersForm, &UsersForm>, EndForm<TUsersForm, &UsersForm>},
    {"TransferFormUnit", StartForm<TTransferForm, &TransferForm>, EndForm<TTransferForm, &TransferForm>},
    {"AddressFormUnit", StartForm<TAddressForm, &AddressForm>, EndForm<TAddressForm, &AddressForm>},
    {"CollectionFormUnit", StartForm<TCollectionForm, &CollectionForm>, EndForm<TCollectionForm, &CollectionForm>},
    {"SourceSelectFormUnit", StartForm<TSourceSelectForm, &SourceSelectForm>,
     EndForm<TSourceSelectForm, &SourceSelectForm>},
    {"PersonFormUnit", StartForm<TPersonForm, &PersonForm>, EndForm<TPersonForm, &PersonForm>},
    {"AuthFormUnit", StartForm<TAuthForm, &AuthForm>, EndForm<TAuthForm, &AuthForm>},
    {"EventFormUnit", StartForm<TEventForm, &EventForm>, EndForm<TEventForm, &EventForm>},
    {"VocabFormUnit", StartForm<TVocabForm, &VocabForm>, EndForm<TVocabForm, &VocabForm>},
    {"NomenclatureFormUnit", StartForm<TNomenclatureForm, &NomenclatureForm>,
     EndForm<TNomenclatureForm, &NomenclatureForm>},
    {"LossesFormUnit", StartForm<TLossesForm, &LossesForm>, EndForm<TLossesForm, &LossesForm>},
    {"DocsFormUnit", StartForm<TDocsForm, &DocsForm>, EndForm<TDocsForm, &DocsForm>},
    {"ListChangesFormUnit", StartForm<TListChangesForm, &ListChangesForm>, EndForm<TListChangesForm, &ListChangesForm>},
    {"BranchSelectionFormUnit", StartForm<TBranchSelectionForm, &BranchSelectionForm>,
     EndForm<TBranchSelectionForm, &BranchSelectionForm>},
    {"OpisSelectFormUnit", StartForm<TOpisSelectForm, &OpisSelectForm>, EndForm<TOpisSelectForm, &OpisSelectForm>},
    {"OtherFormUnit", StartForm<TOtherForm, &OtherForm>, EndForm<TOtherForm, &OtherForm>},
    {"TransferUndescribedFormUnit", StartForm<TTransferUndescribedForm, &TransferUndescribedForm>,
     EndForm<TTransferUndescribedForm, &TransferUndescribedForm>},
};

int Started = 0;

}  // namespace

void StartProgram(IAppServices& Services) {
    ui::Application()->SetTitle(rtl::UTF8ToAnsi(u8"Вельморат"));
    for (const TUnit& unit : Units) {
        unit.Start(Services);
        ++Started;
    }
}

void EndProgram() {
    while (Started > 0) Units[--Started].End();
}

}  // namespace app
