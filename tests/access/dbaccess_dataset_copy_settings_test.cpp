// A dataset copied to another: the settings the provider test's copy leaves out.
#include <gtest/gtest.h>

#include "data/access/DBAccess.h"
#include "lite_dataset_fixture.h"

using namespace daccess;
using litedataset::LiteDataSetFixture;

namespace {

using DataSetCopyTest = LiteDataSetFixture;

TEST_F(DataSetCopyTest, TransactionsSwitchesOptionsEncryptionAndStoredProcedureGoAcross) {
    // Two separate transactions are used, so the checks at the end can tell whether each one lands
    // in its own slot on the copy and not in the other's.
    rtl::TOwnedPtr<TDATransaction> reading(Conn->CreateTransaction());
    rtl::TOwnedPtr<TDATransaction> writing(Conn->CreateTransaction());
    TCustomDADataSet* source = Query("SELECT * FROM sources WHERE kind = :kind");
    source->SetTransaction(reading.get());
    source->SetUpdateTransaction(writing.get());
    source->SetUniDirectional(true);
    source->Options()->SetStrictUpdate(false);
    source->Options()->SetQueryRecCount(true);
    source->Encryption()->SetFields("name");
    // Add() appends one rule with default settings; the copy's rule count of 1 shows that the rule
    // list went across.
    source->DataTypeMap()->Add();
    // The stored-procedure settings are set the way a form reader would set them, through
    // ReadFormProperty with these property names.
    source->ReadFormProperty({"CommandStoredProcName", {}, Variant("list_sources")});
    source->ReadFormProperty({"StoredProcIsQuery", {}, Variant(true)});
    source->SetParamCheck(false);

    rtl::TOwnedPtr<TCustomDADataSet> copy(rtl::Create<TCustomDADataSet>(nullptr));
    // The copy was created with no owner, so its TOwnedPtr frees it; Assign takes every setting
    // from the source in one call.
    copy->Assign(source);
    EXPECT_EQ(copy->Transaction(), reading.get());
    EXPECT_EQ(copy->UpdateTransaction(), writing.get());
    EXPECT_TRUE(copy->UniDirectional());
    EXPECT_FALSE(copy->Options()->StrictUpdate());
    EXPECT_TRUE(copy->Options()->QueryRecCount());
    EXPECT_EQ(copy->Encryption()->Fields(), "name");
    EXPECT_EQ(copy->DataTypeMap()->Count(), 1);
    EXPECT_FALSE(copy->ParamCheck());
    const std::vector<TFormProperty> props = copy->WriteFormProperties();
    std::vector<AnsiString> names;
    for (const TFormProperty& p : props) names.push_back(p.Name);
    // The whole list is compared, so both the order and the absence of any other property are
    // checked: parameters first, then the two stored-procedure settings.
    EXPECT_EQ(names, (std::vector<AnsiString>{"ParamData", "CommandStoredProcName", "StoredProcIsQuery"}));

    // A transaction that goes away is cleared from the copy too.
    writing.reset();
    // Only the writing transaction is destroyed; reading stays alive and is still the copy's
    // Transaction.
    EXPECT_EQ(copy->UpdateTransaction(), nullptr);
}

}  // namespace
