/*
 * Starts and ends the program's units in a fixed order: help, the grid units, the data module, and
 * then each form. StartProgram runs each unit's Start in table order and counts those that
 * returned. EndProgram calls End on exactly those, in reverse order, so a unit whose Start threw
 * is not ended, and neither is any unit after it. The forms come after DBMod because their
 * constructors read its data sources. They also end before DBMod is deleted.
 */
#include "app/Program.h"

#include <memory>

#include "app/AddressFormUnit.h"
#include "app/AuthFormUnit.h"
#include "app/BranchSelectionFormUnit.h"
#include "app/CollectionFormUnit.h"
#include "app/DBModUnit.h"
#include "app/FormServices.h"
#include "app/Main.h"
#include "app/DocsFormUnit.h"
#include "app/EventFormUnit.h"
#include "app/ListChangesFormUnit.h"
#include "app/LossesFormUnit.h"
#include "app/NomenclatureFormUnit.h"
#include "app/OpisFormUnit.h"
#include "app/OpisSelectFormUnit.h"
#include "app/OrgFormUnit.h"
#include "app/TransferFormUnit.h"
#include "app/TransferUndescribedFormUnit.h"
#include "app/OtherFormUnit.h"
#include "app/UsersFormUnit.h"
#include "app/VocabFormUnit.h"
#include "controls/grid/DBGridEh_Setup.h"
#include "app/PersonFormUnit.h"
#include "app/SourceSelectFormUnit.h"

namespace app {

namespace {

// One start and end pair. Start receives the services, and End takes nothing and undoes what Start
// set up.
struct TUnit {
    const char* Name;
    void (*Start)(IAppServices& Services);
    void (*End)();
};

// OwnHelp owns the service, while HelpService is the global pointer read elsewhere. HelpService is
// set from OwnHelp and cleared before OwnHelp is reset.
std::unique_ptr<THelpService> OwnHelp;

// The installed handler answers false while no service is set, so F1 after EndHelp does nothing.
void StartHelp(IAppServices& Services) {
    OwnHelp = std::make_unique<THelpService>(Services);
    HelpService = OwnHelp.get();
    // F1 reaches here with the nearest topic up from the focused window.
    ui::Application()->HelpHandler = [](int Context) { return HelpService && HelpService->ShowTopic(Context); };
}

// Undoes StartHelp in reverse, removing the handler first so that no F1 can reach a service being
// destroyed.
void EndHelp() {
    ui::Application()->HelpHandler = nullptr;
    HelpService = nullptr;
    OwnHelp.reset();
}

// The grid units before the first form makes a grid: Ctrl+F's find dialog among them.
void StartGridUnits(IAppServices&) { grid::InitGridUnits(); }
void EndGridUnits() { grid::DoneGridUnits(); }

void StartData(IAppServices& Services) {
    DBMod = new TDBMod(&Services);
    try {
        // Only rtl::Exception is caught here. Because no error escapes, the unit still counts as
        // started, and EndData frees the module.
        DBMod->DataModuleCreate();
    } catch (const rtl::Exception& e) {
        // A database that opens but will not serve (tables missing): the program shows why and goes on.
        ui::Application()->ShowException(e);
    }
}

// By the time this runs, every form has ended, because the forms follow this unit in Units.
void EndData() {
    delete DBMod;
    DBMod = nullptr;
}

// One instantiation for each form type. It stores the form the Application creates in that form's
// global.
template <class TForm, TForm** Global>
void StartForm(IAppServices&) {
    *Global = ui::Application()->CreateForm<TForm>();
}

template <class TForm, TForm** Global>
void EndForm() {
    // A null global is skipped, and the global is cleared either way.
    if (*Global) (*Global)->Free();
    *Global = nullptr;
}

// Start runs from top to bottom and End from bottom to top, so each unit ends before anything it
// was started after.
const TUnit Units[] = {
    {"Help", StartHelp, EndHelp},
    {"DBGridEh", StartGridUnits, EndGridUnits},
    {"DBModUnit", StartData, EndData},
    {"Main", StartForm<TMainForm, &MainForm>, EndForm<TMainForm, &MainForm>},
    {"AuthFormUnit", StartForm<TAuthForm, &AuthForm>, EndForm<TAuthForm, &AuthForm>},
    {"OpisFormUnit", StartForm<TOpisForm, &OpisForm>, EndForm<TOpisForm, &OpisForm>},
    {"TransferFormUnit", StartForm<TTransferForm, &TransferForm>, EndForm<TTransferForm, &TransferForm>},
    {"OpisSelectFormUnit", StartForm<TOpisSelectForm, &OpisSelectForm>, EndForm<TOpisSelectForm, &OpisSelectForm>},
    {"TransferUndescribedFormUnit", StartForm<TTransferUndescribedForm, &TransferUndescribedForm>,
     EndForm<TTransferUndescribedForm, &TransferUndescribedForm>},
    {"EventFormUnit", StartForm<TEventForm, &EventForm>, EndForm<TEventForm, &EventForm>},
    {"NomenclatureFormUnit", StartForm<TNomenclatureForm, &NomenclatureForm>,
     EndForm<TNomenclatureForm, &NomenclatureForm>},
    {"LossesFormUnit", StartForm<TLossesForm, &LossesForm>, EndForm<TLossesForm, &LossesForm>},
    {"DocsFormUnit", StartForm<TDocsForm, &DocsForm>, EndForm<TDocsForm, &DocsForm>},
    {"ListChangesFormUnit", StartForm<TListChangesForm, &ListChangesForm>, EndForm<TListChangesForm, &ListChangesForm>},
    {"OtherFormUnit", StartForm<TOtherForm, &OtherForm>, EndForm<TOtherForm, &OtherForm>},
    {"UsersFormUnit", StartForm<TUsersForm, &UsersForm>, EndForm<TUsersForm, &UsersForm>},
    {"AddressFormUnit", StartForm<TAddressForm, &AddressForm>, EndForm<TAddressForm, &AddressForm>},
    {"VocabFormUnit", StartForm<TVocabForm, &VocabForm>, EndForm<TVocabForm, &VocabForm>},
    {"CollectionFormUnit", StartForm<TCollectionForm, &CollectionForm>, EndForm<TCollectionForm, &CollectionForm>},
    {"SourceSelectFormUnit", StartForm<TSourceSelectForm, &SourceSelectForm>,
     EndForm<TSourceSelectForm, &SourceSelectForm>},
    {"PersonFormUnit", StartForm<TPersonForm, &PersonForm>, EndForm<TPersonForm, &PersonForm>},
    {"BranchSelectionFormUnit", StartForm<TBranchSelectionForm, &BranchSelectionForm>,
     EndForm<TBranchSelectionForm, &BranchSelectionForm>},
    {"OrgFormUnit", StartForm<TOrgForm, &OrgForm>, EndForm<TOrgForm, &OrgForm>},
};

// The number of units whose Start returned. EndProgram counts it back down to 0.
int Started = 0;

}  // namespace

void StartProgram(IAppServices& Services) {
    ui::Application()->SetTitle(rtl::UTF8ToAnsi(u8"Вельморат"));
    for (const TUnit& unit : Units) {
        unit.Start(Services);
        // Counted only after Start returns, so a unit that threw is never ended.
        ++Started;
    }
}

void EndProgram() {
    while (Started > 0) Units[--Started].End();
}

}  // namespace app
