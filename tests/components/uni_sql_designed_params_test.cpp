// A statement component without a provider takes its parameters from the text while it is
// designed, whatever ParamCheck says.
#include <gtest/gtest.h>

#include "tests/components/uni_fixture.h"

namespace {

using namespace unitest;

TEST(UniSQLDesignedParams, ADesignedStatementWithoutAProviderShowsTheTextsParameters) {
    for (bool designed : {false, true}) {
        SCOPED_TRACE(designed ? "designed" : "running");
        rtl::TOwnedPtr<TUniSQL> sql(rtl::Create<TUniSQL>(nullptr));
        sql->SetDesigning(designed);
        sql->SetParamCheck(false);
        sql->SetSQL("SELECT :a, :b");
        ASSERT_EQ(sql->Params()->Count(), designed ? 2 : 0);
        if (!designed) continue;
        EXPECT_EQ(sql->Params()->Items(0)->Name(), "a");
        EXPECT_EQ(sql->Params()->Items(1)->Name(), "b");
    }
}

}  // namespace
