// A data source remembers that it was made at design time until it is read back from a form
// resource.
#include <gtest/gtest.h>

#include "data/access/DBAccess.h"
#include "framework/rtl/Filer.h"
#include "framework/rtl/Ownership.h"
#include "framework/rtl/Streams.h"

namespace {

using daccess::TCRDataSource;

// Only the third source is made under an owner that is designing, so the flag is expected only
// there and not under a running owner or with no owner at all.
TEST(DataSourceDesignCreated, SetUnderADesignedOwnerAndClearedByLoading) {
    rtl::TOwnedPtr<rtl::TComponent> running(rtl::Create<rtl::TComponent>(nullptr));
    // This source is not wrapped in a TOwnedPtr and is left to `running`, its owner.
    EXPECT_FALSE(rtl::Create<TCRDataSource>(running.get())->DesignCreated());
    EXPECT_FALSE(rtl::TOwnedPtr<TCRDataSource>(rtl::Create<TCRDataSource>(nullptr))->DesignCreated());

    rtl::TOwnedPtr<rtl::TComponent> designed(rtl::Create<rtl::TComponent>(nullptr));
    designed->SetDesigning(true);
    // The name is set so that the component has a name to write into the stream below.
    auto* source = rtl::Create<TCRDataSource>(designed.get());
    source->SetName("src");
    EXPECT_TRUE(source->DesignCreated());

    rtl::TMemoryStream stream;
    rtl::WriteComponentToStream(source, stream);
    EXPECT_TRUE(source->DesignCreated()) << "writing is not loading";
    stream.SetPosition(0);
    // The position goes back to 0 because writing left it at the end of the stream. Reading into
    // the same object is the load that clears the flag.
    rtl::ReadComponentFromStream(source, stream);
    EXPECT_FALSE(source->DesignCreated());
}

}  // namespace
