// Columns added to the schema after databases were made without them: start-up adds what a
// database lacks, so that a file made by an earlier install script keeps working and keeps its rows.
#include "app/data/DBModUnit.h"
#include "data/components/Uni.h"

namespace app {

namespace {

// They stand last in their tables in install_db.sql, in this order, so that an upgraded file has
// the columns of a new one in the same order.
constexpr TAddedColumn Added[] = {
    {"nomenclature", "rework_date", "DATE"},
    {"sources", "contract_date", "DATE"},
};

}  // namespace

std::span<const TAddedColumn> AddedColumns() { return Added; }

void TDBMod::AddMissingColumns() {
    std::vector<const TAddedColumn*> missing;
    for (const TAddedColumn& c : Added) {
        rtl::TOwnedPtr<VUdeVizov> q = TaskQuery("SELECT name FROM pragma_table_info(:T)");
        q->Params()->Items(0)->SetAsString(c.Table);
        WithBusyRetry([&] { q->Open(); });
        // No columns: no such table.
        if (q->IsEmpty()) continue;
        bool found = false;
        for (q->First(); !q->Eof() && !found; q->Next()) found = rtl::SameText(q->Fields()[0]->AsString(), c.Column);
        if (!found) missing.push_back(&c);
    }
    if (missing.empty()) return;
    TTransactionGuard guard(*this);
    for (const TAddedColumn* c : missing)
        WithBusyRetry([&] {
            zServer->ExecSQL(AnsiString("ALTER TABLE ") + c->Table + " ADD COLUMN " + c->Column + " " + c->Declaration);
        });
    guard.Commit();
}

}  // namespace app
