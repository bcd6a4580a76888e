// Parameters and a macro of each kind a form stream has to carry.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "data/access/DBAccess.h"

namespace accesstest {

// Typed parameters a, b and c of a text naming them, and its macro "where" switched off.
inline void SetFormParamsAndMacro(daccess::TDAParams* Params, daccess::TMacros* Macros) {
    Params->ParamByName("a")->SetDataType(db::ftInteger);
    Params->ParamByName("a")->SetValue(rtl::Variant(42));
    Params->ParamByName("b")->SetDataType(db::ftFloat);
    Params->ParamByName("b")->SetValue(rtl::Variant(0.1 + 0.2));
    Params->ParamByName("c")->SetDataType(db::ftString);
    Params->ParamByName("c")->SetParamType(db::ptInputOutput);
    Params->ParamByName("c")->SetValue(rtl::Variant(rtl::AnsiString("Fond \xc0")));
    Macros->MacroByName("where")->SetValue("AND d IS NULL");
    Macros->MacroByName("where")->SetActive(false);
}

// Gives the first value on a written form a type code no value has: the integer's code sits right
// after its value marker. False where that value is missing or no integer.
inline bool DamageFirstValueType(char* Form, size_t Size) {
    const std::string_view marker("Value", 5);
    const size_t at = std::string_view(Form, Size).find(marker);
    if (at == std::string_view::npos) return false;
    const size_t code = at + marker.size() + 1;
    int64_t type = 0;
    std::memcpy(&type, Form + code, sizeof type);
    if (type != rtl::varInteger) return false;
    type = 0x7777;
    std::memcpy(Form + code, &type, sizeof type);
    return true;
}

}  // namespace accesstest
