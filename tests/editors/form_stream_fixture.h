// An editor test that writes its form to a stream and reads it back, as a stored form goes.
#pragma once

#include <string>

#include "dbedit_fixture.h"
#include "framework/rtl/Filer.h"
#include "framework/rtl/Streams.h"

namespace editorstest {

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
};

using DBEditStreamTest = FormStreamTest<DBEditTest>;

}  // namespace editorstest
