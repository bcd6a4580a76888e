// Parameters of a statement scanned while no provider is known.
#include <gtest/gtest.h>

#include <vector>

#include "data/components/Uni.h"

using namespace components;
using rtl::AnsiString;
using rtl::Variant;

namespace {

std::vector<AnsiString> Names(TUniSQL* SQL) {
    std::vector<AnsiString> names;
    for (int i = 0; i < SQL->Params()->Count(); ++i) names.push_back(SQL->Params()->Items(i)->Name());
    return names;
}

}  // namespace

TEST(UniParamScan, KeywordNamesKeepTheirLettersAndValuesFollowTheName) {
    rtl::TOwnedPtr<TUniSQL> sql(rtl::Create<TUniSQL>(nullptr));
    sql->SetSQL("SELECT :select, :from, :Name FROM t WHERE x = :where");
    EXPECT_EQ(Names(sql.get()), (std::vector<AnsiString>{"select", "from", "Name", "where"}));

    // A new text keeps the value of a parameter of the same name, in any letter case.
    sql->Params()->ParamByName("Name")->SetValue(Variant(3));
    sql->SetSQL("SELECT :x, :NAME");
    EXPECT_EQ(Names(sql.get()), (std::vector<AnsiString>{"x", "NAME"}));
    EXPECT_TRUE(sql->Params()->Items(0)->IsNull());
    EXPECT_EQ(sql->Params()->Items(1)->Value(), Variant(3));
}
