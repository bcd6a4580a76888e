// A transaction component a monitor of this layer can trace: the base class names no monitor
// class, as each front end names its own.
#pragma once

#include "data/access/DASQLMonitor.h"
#include "data/access/DBAccess.h"

namespace accesstest {

class TTracedTransaction : public daccess::TDATransaction {
    RTL_CLASS(TTracedTransaction, daccess::TDATransaction)
public:
    using TDATransaction::TDATransaction;
    const rtl::ClassRef& SQLMonitorClass() const override { return daccess::TCustomDASQLMonitor::StaticClass(); }
};

}  // namespace accesstest
