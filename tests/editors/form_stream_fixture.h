// An editor test that writes its form to a stream and reads it back, as a stored form goes.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

#include "dbedit_fixture.h"
#include "framework/rtl/Filer.h"
#include "framework/rtl/Streams.h"

namespace editorstest {

// A property name as a stream holds it: its length goes first, so "Text" does not match inside
// "EditText".
inline std::string StoredName(const std::string& Name) {
    const auto n = static_cast<int32_t>(Name.size());
    return std::string(reinterpret_cast<const char*>(&n), sizeof n) + Name;
}

inline bool HasStored(const std::string& Stream, const std::string& Name) {
    return Stream.find(StoredName(Name)) != std::string::npos;
}

// Adds the round trip to any editor fixture that keeps its editor on Form.
template <class TBase>
class FormStreamTest : public TBase {
protected:
    using TBase::TBase;
    std::string Written() {
        rtl::TMemoryStream s;
        rtl::WriteComponentToStream(this->Form, s);
        return std::string(static_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size()));
    }
    void ReadBack(const std::string& Stream) {
        rtl::TMemoryStream s;
        s.WriteBuffer(Stream.data(), static_cast<int64_t>(Stream.size()));
        s.SetPosition(0);
        rtl::ReadComponentFromStream(this->Form, s);
    }
    // A new editor of the same name, as a form being read makes it.
    void Renew() {
        const rtl::AnsiString name = this->Edit->Name();
        this->Edit->Free();
        this->Edit = rtl::Create<std::remove_pointer_t<decltype(this->Edit)>>(this->Form);
        this->Edit->SetName(name);
        this->Edit->SetParent(this->Form);
    }
};

using DBEditStreamTest = FormStreamTest<DBEditTest>;

}  // namespace editorstest
