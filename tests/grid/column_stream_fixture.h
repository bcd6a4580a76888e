// A grid test that writes its form to a stream and reads it back, as a stored form goes, with
// the round trip of settings given to one column.
#pragma once

#include <functional>
#include <string>

#include "framework/rtl/Filer.h"
#include "framework/rtl/Streams.h"
#include "tests/grid/dbgrid_fixture.h"

namespace gridtest {

class ColumnStreamFixture : public DBGridTest {
protected:
    std::string Written() {
        rtl::TMemoryStream s;
        rtl::WriteComponentToStream(Form, s);
        return std::string(static_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size()));
    }
    void ReadBack(const std::string& Data) {
        rtl::TMemoryStream s;
        s.WriteBuffer(Data.data(), static_cast<int64_t>(Data.size()));
        s.SetPosition(0);
        rtl::ReadComponentFromStream(Form, s);
    }
    void Rebind() {
        Grid->Columns()->Clear();
        Bind({u"id", u"name", u"city"});
    }
    struct TCase {
        const char* Name;
        std::function<void(TColumnEh*)> Set;
        std::function<bool(TColumnEh*)> Check;
    };
    // Each case set on the last column is written under its name, not in a plain form, and read
    // back onto that column alone.
    void RoundTrip(const TCase* Cases, size_t N) {
        Rebind();
        const std::string plain = Written();
        for (size_t i = 0; i < N; ++i) {
            const TCase& c = Cases[i];
            SCOPED_TRACE(c.Name);
            Rebind();
            c.Set(Col(2));
            const std::string written = Written();
            EXPECT_NE(written.find(c.Name), std::string::npos);
            ReadBack(plain);
            ASSERT_FALSE(c.Check(Col(2)));
            ReadBack(written);
            EXPECT_TRUE(c.Check(Col(2)));
            EXPECT_FALSE(c.Check(Col(1))) << "on its own column only";
            EXPECT_EQ(Written(), written) << "written again, the same";
        }
    }
};

}  // namespace gridtest
