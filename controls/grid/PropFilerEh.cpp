// The registry of property interceptors and the form interceptor that saves and restores a
// form's bounds and state.
#include "controls/grid/PropFilerEh.h"

#include <algorithm>

#include "framework/rtl/Ownership.h"
#include "framework/ui/Graphics.h"

namespace grid {

namespace {

// The forms' interceptor is in the registry from its first use: registered from a static
// initialiser it would be lost whenever the linker leaves this unit's object out.
std::vector<TPropertyInterceptorEntryEh>& Registry() {
    static std::vector<TPropertyInterceptorEntryEh> Entries{
        {&ui::TCustomForm::StaticClass(), &TFormStoragePropertyInterceptor::StaticClass(),
         [](rtl::TObject* Target) -> TStoragePropertyInterceptor* {
             return rtl::Create<TFormStoragePropertyInterceptor>(Target);
         }}};
    return Entries;
}

}  // namespace

void RegisterClassPropertyInterceptor(const rtl::ClassRef* TargetClass, const rtl::ClassRef* InterceptorClass,
                                      TInterceptorFactoryEh Factory) {
    auto& r = Registry();
    std::erase_if(r, [&](const TPropertyInterceptorEntryEh& e) { return e.TargetClass == TargetClass; });
    r.push_back({TargetClass, InterceptorClass, std::move(Factory)});
}

void UnregisterClassPropertyInterceptor(const rtl::ClassRef* TargetClass, const rtl::ClassRef* InterceptorClass) {
    std::erase_if(Registry(), [&](const TPropertyInterceptorEntryEh& e) {
        return e.TargetClass == TargetClass && e.InterceptorClass == InterceptorClass;
    });
}

const std::vector<TPropertyInterceptorEntryEh>& ClassPropertyInterceptors() { return Registry(); }

rtl::TOwnedPtr<TStoragePropertyInterceptor> CreatePropertyInterceptor(rtl::TObject* Target) {
    if (!Target) return nullptr;
    for (const rtl::ClassRef* c = Target->ClassType(); c; c = c->ClassParent())
        for (const auto& e : ClassPropertyInterceptors())
            if (e.TargetClass == c) return rtl::Adopt(e.Factory(Target));
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Form

TFormStoragePropertyInterceptor::TFormStoragePropertyInterceptor(rtl::TObject* Target)
    : TStoragePropertyInterceptor(Target) {
    if (ui::TCustomForm* f = Form()) {
        const ui::TRect r = f->NormalBoundsRect();
        FLeft = r.Left;
        FTop = r.Top;
        FWidth = r.Right - r.Left;
        FHeight = r.Bottom - r.Top;
        FPixelsPerInch = f->PixelsPerInch();
        FWindowState = f->WindowState();
        FActiveControl = f->ActiveControl();
    }
}

ui::TCustomForm* TFormStoragePropertyInterceptor::Form() const { return dynamic_cast<ui::TCustomForm*>(FTarget); }

// A maximised or minimised form answers with the place it comes back to.
ui::TRect TFormStoragePropertyInterceptor::NormalBounds() const {
    ui::TCustomForm* f = Form();
    return f ? f->NormalBoundsRect() : ui::TRect{};
}

int TFormStoragePropertyInterceptor::Left() const { return NormalBounds().Left; }
int TFormStoragePropertyInterceptor::Top() const { return NormalBounds().Top; }
int TFormStoragePropertyInterceptor::Width() const { return NormalBounds().Right - NormalBounds().Left; }
int TFormStoragePropertyInterceptor::Height() const { return NormalBounds().Bottom - NormalBounds().Top; }

void TFormStoragePropertyInterceptor::AfterRestore() {
    // A store that never saved the resolution holds 0: scaling by it would give -1 everywhere.
    if (FPixelsPerInch > 0) {
        const int ppi = ui::ScreenPixelsPerInch;
        FHeight = ui::MulDiv(FHeight, ppi, FPixelsPerInch);
        FLeft = ui::MulDiv(FLeft, ppi, FPixelsPerInch);
        FTop = ui::MulDiv(FTop, ppi, FPixelsPerInch);
        FWidth = ui::MulDiv(FWidth, ppi, FPixelsPerInch);
    }
    ui::TCustomForm* f = Form();
    if (!f) return;
    f->SetWindowState(FWindowState);
    f->SetActiveControl(FActiveControl);
    if (f->WindowState() != ui::wsNormal)
        f->SetNormalBoundsRect({FLeft, FTop, FLeft + FWidth, FTop + FHeight});
    else
        f->SetBounds(FLeft, FTop, FWidth, FHeight);
    const bool centred =
        f->Position() == ui::TPosition::poScreenCenter || f->Position() == ui::TPosition::poDesktopCenter;
    if (centred && FPosPresent && !f->ComponentState().Contains(rtl::csDesigning))
        f->SetPosition(ui::TPosition::poDesigned);
}

}  // namespace grid
