// A metadata dataset remembers that it was made at design time until it is read back from a form
// resource.
#include <gtest/gtest.h>

#include "data/access/DBAccess.h"
#include "framework/rtl/Filer.h"
#include "framework/rtl/Ownership.h"
#include "framework/rtl/Streams.h"

namespace {

using daccess::TDAMetaData;

TEST(MetaDataDesignCreated, SetUnderADesignedOwnerAndClearedByLoading) {
    rtl::TOwnedPtr<rtl::TComponent> running(rtl::Create<rtl::TComponent>(nullptr));
    EXPECT_FALSE(rtl::Create<TDAMetaData>(running.get())->DesignCreated());
    EXPECT_FALSE(rtl::TOwnedPtr<TDAMetaData>(rtl::Create<TDAMetaData>(nullptr))->DesignCreated());

    rtl::TOwnedPtr<rtl::TComponent> designed(rtl::Create<rtl::TComponent>(nullptr));
    designed->SetDesigning(true);
    auto* meta = rtl::Create<TDAMetaData>(designed.get());
    meta->SetName("tables");
    EXPECT_TRUE(meta->DesignCreated());

    rtl::TMemoryStream stream;
    rtl::WriteComponentToStream(meta, stream);
    EXPECT_TRUE(meta->DesignCreated()) << "writing is not loading";
    stream.SetPosition(0);
    rtl::ReadComponentFromStream(meta, stream);
    EXPECT_FALSE(meta->DesignCreated());
}

}  // namespace
