// An update SQL object remembers that it was made at design time until it is read back from a
// form resource.
#include <gtest/gtest.h>

#include "data/access/DBAccess.h"
#include "framework/rtl/Filer.h"
#include "framework/rtl/Ownership.h"
#include "framework/rtl/Streams.h"

namespace {

using daccess::TCustomDAUpdateSQL;

TEST(UpdateSQLDesignCreated, SetUnderADesignedOwnerAndClearedByLoading) {
    rtl::TOwnedPtr<rtl::TComponent> running(rtl::Create<rtl::TComponent>(nullptr));
    // An owner that is not designing leaves the flag false.
    EXPECT_FALSE(rtl::Create<TCustomDAUpdateSQL>(running.get())->DesignCreated());
    // So does having no owner at all.
    EXPECT_FALSE(rtl::TOwnedPtr<TCustomDAUpdateSQL>(rtl::Create<TCustomDAUpdateSQL>(nullptr))->DesignCreated());

    rtl::TOwnedPtr<rtl::TComponent> designed(rtl::Create<rtl::TComponent>(nullptr));
    // Only components created after this, under this owner, see it as designing.
    designed->SetDesigning(true);
    auto* update = rtl::Create<TCustomDAUpdateSQL>(designed.get());
    update->SetName("update");
    update->SetModifySQL("UPDATE sources SET name = :name WHERE id = :OLD_id");
    EXPECT_TRUE(update->DesignCreated());

    rtl::TMemoryStream stream;
    rtl::WriteComponentToStream(update, stream);
    // Streaming out must leave the flag set.
    EXPECT_TRUE(update->DesignCreated()) << "writing is not loading";
    // Rewind so the read starts at the component written above.
    stream.SetPosition(0);
    // Loading clears the flag.
    rtl::ReadComponentFromStream(update, stream);
    EXPECT_FALSE(update->DesignCreated());
    // The text survives the round trip.
    EXPECT_EQ(update->ModifySQL(), "UPDATE sources SET name = :name WHERE id = :OLD_id");
}

}  // namespace
