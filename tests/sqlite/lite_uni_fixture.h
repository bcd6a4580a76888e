// A connection component over the fixture's database file, with the datasets a test makes on it.
#pragma once

#include <vector>

#include "data/access/DBAccess.h"
#include "tests/sqlite/lite_fixture.h"
#include "tests/support/lite_connection_fixture.h"

namespace litetest {

class LiteUniTest : public LiteTest {
protected:
    void SetUp() override {
        LiteTest::SetUp();
        Uni.reset(rtl::Create<TLiteTestConnection>(nullptr));
        Uni->SetLoginPrompt(false);
        Uni->Database = DbPath;
        Uni->Props = {{pidBusyTimeout, Variant(350)}, {pidForeignKeys, Variant(false)}};
    }
    void TearDown() override {
        DataSets.clear();
        Uni.reset();
        LiteTest::TearDown();
    }
    // A dataset of the connection, freed with the fixture.
    daccess::TCustomDADataSet* Query(const AnsiString& SQL, bool Extended) {
        DataSets.emplace_back(Uni->CreateDataSet());
        daccess::TCustomDADataSet* ds = DataSets.back().get();
        ds->SetSQL(SQL);
        ds->Options()->SetExtendedFieldsInfo(Extended);
        return ds;
    }

    rtl::TOwnedPtr<TLiteTestConnection> Uni;
    std::vector<rtl::TOwnedPtr<daccess::TCustomDADataSet>> DataSets;
};

}  // namespace litetest
