// A grid over a query on a SQLite file of its own, which the tests read back through the plain
// engine as another client would.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <initializer_list>
#include <string>

#include "data/components/Uni.h"
#include "data/sqlite/SQLiteUniProvider.h"
#include "tests/grid/dbgrid_fixture.h"
#include "tests/support/lite_file_fixture.h"

namespace gridtest {

// Set-up comes in steps so a test can set the grid up between them, before it is bound and shown.
class GridSQLiteFileTest : public uitest::UiTest {
protected:
    void TearDown() override {
        if (Form) Form->Free();
        Form = nullptr;
        Query.reset();
        Conn.reset();
        if (!Dir.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(Dir, ec);
        }
        UiTest::TearDown();
    }
    // A new file in a directory of its own, filled by the given statements.
    void CreateFile(const std::string& SQL) {
        char tmpl[] = "/tmp/velmorat_gridlite_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        Dir = tmpl;
        File = (Dir / "velmorat.sdb").string();
        litetest::RawExec(File, SQL);
    }
    void OpenQuery(const std::string& SQL, bool FetchAll = true) {
        Conn.reset(rtl::Create<components::TUniConnection>(nullptr));
        Conn->SetLoginPrompt(false);
        sqlite::RegisterSQLiteUniProvider();
        Conn->SetProviderName("SQLite");
        Conn->SetDatabase(File);
        Query.reset(rtl::Create<components::VUdeVizov>(nullptr));
        Query->SetConnection(Conn.get());
        Query->SetSQL(SQL);
        if (FetchAll) Query->SpecificOptions()->Add("SQLite.FetchAll=True");
        Query->Open();
    }
    // The data source over the query, on the form.
    void CreateSource() {
        Src = rtl::Create<db::TDataSource>(Form);
        Src->SetDataSet(Query.get());
    }
    // The grid on the form with a column per field, not yet bound to the query.
    void CreateGrid(int Width, std::initializer_list<const char16_t*> Fields) {
        CreateSource();
        Grid = rtl::Create<TDBGridEh>(Form);
        Grid->SetBounds(0, 0, Width, 200);
        Grid->SetParent(Form);
        for (const char16_t* n : Fields) Grid->Columns()->Add()->SetFieldName(n);
    }
    void BindAndShow(bool Focus) {
        Grid->SetDataSource(Src);
        ShowGrid(Focus);
    }
    void ShowGrid(bool Focus) {
        Form->Show();
        Pump();
        if (!Focus) return;
        Grid->SetFocus();
        Pump();
    }

    std::filesystem::path Dir;
    std::string File;
    rtl::TOwnedPtr<components::TUniConnection> Conn;
    rtl::TOwnedPtr<components::VUdeVizov> Query;
    db::TDataSource* Src = nullptr;
    TDBGridEh* Grid = nullptr;
};

}  // namespace gridtest
