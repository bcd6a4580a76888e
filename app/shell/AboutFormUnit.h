// The about box: the product's name and version, the project's web page and e-mail address as
// links, and its picture. It exists only while it is shown.
#pragma once

#include "framework/ui/ExtCtrls.h"
#include "framework/ui/Forms.h"
#include "framework/ui/StdCtrls.h"

namespace app {

class TAboutForm : public ui::TForm {
    RTL_CLASS(TAboutForm, ui::TForm)
public:
    explicit TAboutForm(rtl::TComponent* Owner);
    ~TAboutForm() override;

    ui::TImage* imgAbout;
    ui::TLabel *lblName, *lblVersionCaption, *lblVersion, *lblWebCaption, *lblWebLink, *lblEmailCaption, *lblEmailLink;
    ui::TButton* btnClose;

    // Each hands its address to the desktop's program, one argument, without waiting for it.
    void lblWebLinkClick(rtl::TObject* Sender);
    void lblEmailLinkClick(rtl::TObject* Sender);
};

// The box while it is shown; null otherwise.
extern TAboutForm* AboutForm;

inline constexpr const char* AboutVersion = "1.0c";
inline constexpr const char* AboutWebAddress = "https://velmorat.example/";
inline constexpr const char* AboutEmailAddress = "support@velmorat.example";

// Creates the box, owned by the application, shows it modally and frees it.
void ShowAbout();

}  // namespace app
