// A query dataset remembers that it was made at design time until it is read back from a form
// resource.
#include <gtest/gtest.h>

#include "data/access/DBAccess.h"
#include "framework/rtl/Filer.h"
#include "framework/rtl/Ownership.h"
#include "framework/rtl/Streams.h"

namespace {

using daccess::TCustomDADataSet;

TEST(DataSetDesignCreated, SetUnderADesignedOwnerAndClearedByLoading) {
    rtl::TOwnedPtr<rtl::TComponent> running(rtl::Create<rtl::TComponent>(nullptr));
    // The owner is not designing, so the dataset it owns starts with the flag off; the owner frees
    // the dataset.
    EXPECT_FALSE(rtl::Create<TCustomDADataSet>(running.get())->DesignCreated());

    rtl::TOwnedPtr<rtl::TComponent> designed(rtl::Create<rtl::TComponent>(nullptr));
    // Designing is turned on before the query is created under this owner, so the flag is on from
    // creation.
    designed->SetDesigning(true);
    auto* query = rtl::Create<TCustomDADataSet>(designed.get());
    query->SetName("query");
    query->SetSQL("SELECT * FROM sources WHERE id = :id");
    EXPECT_TRUE(query->DesignCreated());

    rtl::TMemoryStream stream;
    rtl::WriteComponentToStream(query, stream);
    EXPECT_TRUE(query->DesignCreated()) << "writing is not loading";
    // The stream is rewound, so the reader starts at the component that was just written.
    stream.SetPosition(0);
    rtl::ReadComponentFromStream(query, stream);
    EXPECT_FALSE(query->DesignCreated());
    // The parameter from the SQL text is still found after the read-back into the same object.
    EXPECT_NE(query->Params()->FindParam("id"), nullptr);
}

}  // namespace
