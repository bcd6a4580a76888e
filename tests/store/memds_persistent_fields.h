// Fields a test makes on a dataset before opening it, as a form's designer leaves them.
#pragma once

#include "framework/db/DB.h"

namespace memdstest {

// A field of class T named Name on DS; Size only where it is given.
template <class T>
T* AddField(db::TDataSet* DS, const char16_t* Name, db::TFieldKind Kind = db::fkData, int Size = 0) {
    auto* f = rtl::Create<T>(DS);
    f->SetFieldName(Name);
    if (Kind != db::fkData) f->SetFieldKind(Kind);
    if (Size) f->SetSize(Size);
    f->SetDataSet(DS);
    return f;
}

}  // namespace memdstest
