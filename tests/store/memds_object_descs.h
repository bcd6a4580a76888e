// Descriptors a test store builds by hand: plain columns, and the object and array types that
// object and array columns carry.
#pragma once

#include <memory>

#include "data/store/MemData.h"

namespace memdstest {

// Appends Desc to Fields as the column Name and returns it.
inline store::TFieldDesc* AddDesc(store::TFieldDescs& Fields, std::unique_ptr<store::TFieldDesc> Desc,
                                  const char16_t* Name, store::TMemDataType Type, int Size, int Length = 0) {
    Desc->Name = Name;
    Desc->ColumnName = Name;
    Desc->DataType = Type;
    Desc->Size = Size;
    Desc->Length = static_cast<uint16_t>(Length);
    Desc->FieldNo = static_cast<uint16_t>(Fields.Count() + 1);
    return Fields.Add(std::move(Desc));
}

// An object type (mdtObject) or an array type (mdtArray) of Size elements.
inline rtl::TSharedRef<store::TObjectType> NewObjectType(store::TMemDataType Kind, int Size = 0) {
    auto type = rtl::TSharedRef<store::TObjectType>::Adopt(new store::TObjectType);
    type->DataType = Kind;
    type->Size = Size;
    return type;
}

inline store::TAttribute* AddAttribute(store::TObjectType& Type, const char16_t* Name, store::TMemDataType DataType,
                                       int Length = 0) {
    store::TAttribute* a = Type.AddAttribute();
    a->Name = Name;
    a->DataType = DataType;
    a->Length = static_cast<uint16_t>(Length);
    return a;
}

}  // namespace memdstest
