// A dataset fixture that records the update statements a dataset runs and reads the file as
// another client sees it.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "tests/access/lite_dataset_fixture.h"
#include "tests/support/lite_file_fixture.h"

namespace writeback {

using namespace daccess;

struct Statement {
    AnsiString Text;
    std::vector<AnsiString> Params;
};

class WriteBackFixture : public litedataset::LiteDataSetFixture {
protected:
    // Records every update statement the dataset runs.
    TCustomDADataSet* Watched(const AnsiString& SQL) {
        TCustomDADataSet* ds = Query(SQL);
        ds->BeforeUpdateExecute = [this](TCustomDADataSet* D, uint16_t, TDAParams* P) {
            auto* updater = static_cast<TDADataSetUpdater*>(D->DataSetService()->Updater());
            Statement s{TDBAccessUtils::GetSQL(updater->CurrentUpdateQuery()), {}};
            for (int i = 0; i < P->Count(); ++i) s.Params.push_back(P->Items(i)->Name());
            Ran.push_back(s);
        };
        return ds;
    }

    // Sources by id and, under them, the organisations of the current source by id; both open.
    struct TSourcesAndOrganisations {
        TCustomDADataSet* Master;
        TCustomDADataSet* Detail;
    };
    TSourcesAndOrganisations OpenOrganisationsUnderSources() {
        TSourcesAndOrganisations r{Query("SELECT * FROM sources ORDER BY id"), nullptr};
        TCRDataSource* src = MasterSources.emplace_back(rtl::Create<TCRDataSource>(nullptr)).get();
        src->SetDataSet(r.Master);
        r.Detail = Query("SELECT * FROM organisations ORDER BY id");
        r.Detail->SetMasterSource(src);
        r.Detail->SetMasterFields(u"id");
        r.Detail->SetDetailFields(u"source_id");
        r.Master->Open();
        r.Detail->Open();
        return r;
    }
    void TearDown() override {
        MasterSources.clear();
        LiteDataSetFixture::TearDown();
    }

    // The file as another client sees it.
    std::vector<std::string> Column(const std::string& SQL) { return litetest::ReadColumn(Conn->Database, SQL); }
    // Bytes the connection's code page would not let through.
    void RawExec(const std::string& SQL) { litetest::RawExec(Conn->Database, SQL); }
    // The result code another client gets when it tries to write.
    int OtherWriter(const std::string& SQL) {
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(Conn->Database.c_str(), &db), SQLITE_OK);
        const int rc = sqlite3_exec(db, SQL.c_str(), nullptr, nullptr, nullptr);
        sqlite3_close(db);
        return rc;
    }

    std::vector<Statement> Ran;
    std::vector<rtl::TOwnedPtr<TCRDataSource>> MasterSources;
};

}  // namespace writeback
