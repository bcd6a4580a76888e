// The operations the SQL monitor's dialog hears of one component, heard through the dialog hook
// while this lives or until Stop.
#pragma once

#include <vector>

#include "data/access/DASQLMonitor.h"
#include "framework/rtl/Ownership.h"

namespace accesstest {

struct TOperations {
    explicit TOperations(rtl::TComponent* Watched) {
        Monitor->SetOptions({daccess::moDialog});
        Monitor->SetActive(true);
        daccess::SQLMonitorDialogHook = [this, Watched](rtl::TComponent* Obj, const rtl::AnsiString& SQL,
                                                        const rtl::AnsiString& Operation, const db::TParams*) {
            if (Obj == Watched) Seen.push_back({Operation, SQL});
        };
    }
    ~TOperations() { Stop(); }
    TOperations(const TOperations&) = delete;
    TOperations& operator=(const TOperations&) = delete;

    void Stop() { daccess::SQLMonitorDialogHook = nullptr; }
    // The operations heard, in order.
    std::vector<rtl::AnsiString> Names() const {
        std::vector<rtl::AnsiString> names;
        for (const THeard& h : Seen) names.push_back(h.Operation);
        return names;
    }
    // The texts heard of the operation.
    std::vector<rtl::AnsiString> Of(const rtl::AnsiString& Operation) const {
        std::vector<rtl::AnsiString> texts;
        for (const THeard& h : Seen)
            if (h.Operation == Operation) texts.push_back(h.SQL);
        return texts;
    }

    struct THeard {
        rtl::AnsiString Operation, SQL;
    };
    rtl::TOwnedPtr<daccess::TCustomDASQLMonitor> Monitor{rtl::Create<daccess::TCustomDASQLMonitor>(nullptr)};
    std::vector<THeard> Seen;
};

}  // namespace accesstest
