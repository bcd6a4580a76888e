#include "data/components/UniDump.h"

#include "framework/rtl/Clock.h"
#include "framework/rtl/SysUtils.h"

namespace components {

namespace {

// Option lines reach a dump processor through its own set-property operation.
void RegisterDumpProps() {
    // Registered at each use: the handler list is process-wide and may have been changed since.
    TUniProvider::RegisterSetPropHandler("TDADumpProcessor", [](rtl::TObject* Obj, int Prop, const Variant& Value) {
        // Matched by class name only: an object of another class of that name is left alone.
        auto* processor = dynamic_cast<TDADumpProcessor*>(Obj);
        if (processor) processor->SetProp(Prop, Value);
        return processor != nullptr;
    });
}

}  // namespace

TUniDump::TUniDump(rtl::TComponent* Owner) : TDADump(Owner) {
    FSpecificOptions.reset(rtl::Create<TSpecificOptionsHolder>([this] { return Provider(); }));
}

TUniDump::~TUniDump() = default;

void TUniDump::SetSpecificOptions(rtl::TStrings* Value) {
    TSpecificOptionsList* list = SpecificOptions();
    if (Value == list) return;
    if (Value) list->CheckPrefixes(Value);
    list->Clear();
    if (Value)
        for (int i = 0; i < Value->Count(); ++i) list->Add(Value->Strings(i));
}

TUniProvider* TUniDump::Provider() const {
    TUniConnection* conn = Connection();
    if (!conn) throw rtl::Exception(daccess::SConnectionNotDefined);
    return conn->GetProvider();
}

const TDADumpProcessorClass& TUniDump::GetProcessorClass() {
    const rtl::ClassRef& cls = Provider()->GetDumpProcessorClass();
    auto* typed = dynamic_cast<const TDADumpProcessorClass*>(&cls);
    if (!typed) rtl::AssertFail("Assertion failure", DADumpUnit, 0);
    return *typed;
}

void TUniDump::ApplyOptionLines() {
    if (!FProcessor) return;
    // Without lines too: an option no line names is sent its default.
    RegisterDumpProps();
    Provider()->SetObjectProps(FProcessor.get(), SpecificOptions());
    FSpecificOptions->SetIsModified(false);
}

void TUniDump::SetProcessor(TDADumpProcessor* Value) {
    TDADump::SetProcessor(Value);
    ApplyOptionLines();
}

AnsiString TUniDump::TableNamesRead() {
    daccess::TSQLInfo info(&store::TSQLParser::StaticClass());
    return info.NamesFromList(TableList());
}

void TUniDump::TableNamesWrite(const AnsiString& Value) {
    daccess::TSQLInfo info(&store::TSQLParser::StaticClass());
    info.NamesToList(Value, TableList());
}

TDAScript* TUniDump::CreateScript() { return rtl::Create<TUniScript>(nullptr); }

void TUniDump::BeginConnection() {
    TDADump::BeginConnection();
    if (FSpecificOptions->IsModified()) ApplyOptionLines();
}

void TUniDump::AddHeader(AnsiString& Text) {
    TUniConnection* conn = Connection();
    if (!conn) throw rtl::Exception(daccess::SConnectionNotDefined);
    // The provider's own name, not the connection's setting, which may differ in letter case.
    const AnsiString provider = conn->GetProvider()->ProviderName();
    Text = rtl::Format(
        "-- %s version: %s\r\n-- %s server version: %s\r\n-- %s client version: %s\r\n-- Script date %s\r\n"
        "-- ---------------------------------------------------------------------- \r\n-- Server: %s\r\n"
        "-- Database: %s\r\n\r\n",
        {"Marbelon", "4.3.8", provider, conn->ServerVersion(), provider, conn->ClientVersion(),
         rtl::DateTimeToStr(rtl::ClockNow()), conn->Server(), conn->Database()});
}

}  // namespace components
