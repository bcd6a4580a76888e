// A cached dataset whose apply writes its changes and then, while set to, finds the connection
// lost before it can report.
#pragma once

#include "data/access/DBAccess.h"
#include "framework/rtl/Ownership.h"

namespace accesstest {

class TFailingOverDataSet : public daccess::TCustomDADataSet {
    RTL_CLASS(TFailingOverDataSet, daccess::TCustomDADataSet)
public:
    using TCustomDADataSet::TCustomDADataSet;
    void ApplyUpdates() override {
        ++Attempts;
        TCustomDADataSet::ApplyUpdates();
        if (FailOver) throw daccess::EFailOver(daccess::clConnectionApply);
    }
    bool FailOver = true;
    int Attempts = 0;
};

// The sources, open with cached updates on a connection that fails over locally.
inline rtl::TOwnedPtr<TFailingOverDataSet> OpenFailingOverSources(daccess::TCustomDAConnection* Conn) {
    Conn->Options()->SetLocalFailover(true);
    rtl::TOwnedPtr<TFailingOverDataSet> ds(rtl::Create<TFailingOverDataSet>(nullptr));
    ds->SetConnection(Conn);
    ds->SetSQL("SELECT * FROM sources ORDER BY id");
    ds->SetCachedUpdates(true);
    ds->Open();
    return ds;
}

}  // namespace accesstest
