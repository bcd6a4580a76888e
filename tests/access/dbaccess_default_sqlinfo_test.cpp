// Names a dataset writes into its statement before any connection gives it a dialect.
#include <gtest/gtest.h>

#include "data/access/CRAccess_SQLInfo.h"
#include "data/access/DBAccess.h"

using namespace daccess;

namespace {

// The default dialect is one shared object, since a second call returns the same pointer, and it
// has no parser class; it only normalizes names, quoting the part with a space and leaving the
// plain prefix bare.
TEST(DefaultSQLInfo, OneSharedDialectWithoutParserForNamesOnly) {
    TSQLInfo* info = DefaultSQLInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info, DefaultSQLInfo());
    EXPECT_EQ(info->ParserClass(), nullptr);
    EXPECT_EQ(info->NormalizeName("main.my table"), "main.\"my table\"");
}

TEST(DefaultSQLInfo, ADetailWithoutConnectionQuotesItsConditionNames) {
    // The master has neither SQL nor connection: it only gives the data source a dataset for the
    // detail to follow.
    rtl::TOwnedPtr<TCustomDADataSet> master(rtl::Create<TCustomDADataSet>(nullptr));
    rtl::TOwnedPtr<TCRDataSource> src(rtl::Create<TCRDataSource>(nullptr));
    src->SetDataSet(master.get());
    rtl::TOwnedPtr<TCustomDADataSet> detail(rtl::Create<TCustomDADataSet>(nullptr));
    detail->SetSQL("SELECT * FROM organisations");
    detail->SetMasterSource(src.get());
    detail->SetMasterFields(u"id");
    detail->SetDetailFields(u"source id");
    const AnsiString text = detail->GetFinalSQL();
    EXPECT_NE(text.find("\"source id\" = :id"), AnsiString::npos) << text;
}

}  // namespace
