// The fields that tie a detail query to its master: the parameters the master fills, when the
// detail has any, else the master and detail field lists.
#include <gtest/gtest.h>

#include "data/access/DBAccess.h"
#include "framework/db/DB.h"
#include "lite_dataset_fixture.h"

using namespace daccess;
using litedataset::LiteDataSetFixture;

namespace {

using DetailLinkFieldsTest = LiteDataSetFixture;

std::vector<WideString> Names(const std::vector<db::TField*>& Fields) {
    std::vector<WideString> names;
    for (db::TField* f : Fields) names.push_back(f->FieldName());
    return names;
}

}  // namespace

TEST_F(DetailLinkFieldsTest, ParametersNameTheLinkWhenTheDetailHasThem) {
    struct Case {
        const char* SQL;
        bool LocalLink;  // link fields set, filtered in memory: no parameter joins the text
        std::vector<WideString> Master;
        std::vector<WideString> Detail;
    };
    const Case cases[] = {
        // A parameter named like a master field; the detail's own field of that name, when it has one.
        {"SELECT * FROM organisations WHERE source_id = :id", false, {u"id"}, {u"id"}},
        {"SELECT id AS oid, source_id FROM organisations WHERE source_id = :id", false, {u"id"}, {}},
        // A parameter the master has no field for ties nothing.
        {"SELECT * FROM organisations WHERE title = :title", false, {}, {}},
        // Without parameters the field lists do.
        {"SELECT * FROM organisations", true, {u"id"}, {u"source_id"}},
    };
    TCustomDADataSet* master = Query("SELECT * FROM sources ORDER BY id");
    rtl::TOwnedPtr<TCRDataSource> src(rtl::Create<TCRDataSource>(nullptr));
    src->SetDataSet(master);
    master->Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.SQL);
        TCustomDADataSet* detail = Query(c.SQL);
        if (c.LocalLink) {
            detail->Options()->SetLocalMasterDetail(true);
            detail->SetMasterFields(u"id");
            detail->SetDetailFields(u"source_id");
        }
        detail->SetMasterSource(src.get());
        detail->Open();
        std::vector<db::TField*> masters{master->Fields()[0]}, details{detail->Fields()[0]};
        detail->CollectDetailLinkFields(masters, details);
        EXPECT_EQ(Names(masters), c.Master);
        EXPECT_EQ(Names(details), c.Detail);
        for (db::TField* f : masters) EXPECT_EQ(f->DataSet(), master);
    }
}
