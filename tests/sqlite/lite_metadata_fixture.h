// The provider's metadata over the fixture's connection: answers asked with restriction lines and
// read back as rows of text.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "tests/sqlite/lite_fixture.h"

namespace litetest {

using TMetaRows = std::vector<std::vector<std::string>>;

class LiteMetaDataTest : public LiteTest {
protected:
    void SetUp() override {
        LiteTest::SetUp();
        Meta.reset(rtl::Create<TSQLiteMetaData>());
        Restr.reset(rtl::Create<rtl::TStringList>());
    }
    void TearDown() override {
        Meta.reset();
        LiteTest::TearDown();
    }
    store::TData* Get(const char* Kind, std::initializer_list<const char*> Lines) {
        Restr->Clear();
        for (const char* l : Lines) Restr->Add(l);
        return Meta->GetMetaDataFor(Conn.get(), nullptr, Kind, Restr.get());
    }
    // The rows of a metadata answer in UTF-8, the named columns only.
    static TMetaRows Answer(store::TData* Data, const std::vector<std::u16string>& Columns) {
        TMetaRows rows;
        void* buf = Data->AllocRecBuf();
        Data->SetToBegin();
        for (Data->GetNextRecord(buf); !Data->GetEof(); Data->GetNextRecord(buf)) {
            std::vector<std::string> row;
            for (const auto& name : Columns) {
                Variant v = Data->GetFieldValue(Data->FieldByName(name)->FieldNo, buf);
                row.push_back(v.IsNull() ? "<null>" : rtl::AnsiToUTF8(v.AsAnsiString()));
            }
            rows.push_back(row);
        }
        Data->FreeRecBuf(buf);
        return rows;
    }
    // The answer of one kind for one table.
    TMetaRows Answer(const char* Kind, const AnsiString& Table, const std::vector<std::u16string>& Columns) {
        return Answer(Get(Kind, {("TABLE_NAME=" + Table).c_str()}), Columns);
    }

    rtl::TOwnedPtr<TSQLiteMetaData> Meta;
    rtl::TOwnedPtr<rtl::TStringList> Restr;
};

}  // namespace litetest
