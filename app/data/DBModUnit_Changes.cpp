// Changes to list No. 1: a change moves its source to the organisations (include) or to the excluded
// sources (exclude) with the next number of that kind. The change row, its own number and the move
// are written in one transaction, so that a move that fails leaves neither the change nor a number
// used up.
#include <utility>

#include "app/common/FormBuild.h"
#include "app/data/DBModUnit.h"
#include "data/components/Uni.h"

namespace app {

namespace {

int32_t IntOrZero(const rtl::Variant& Value) { return Value.IsNull() || Value.IsEmpty() ? 0 : Value.AsInteger(); }


}  // namespace

void TDBMod::BindChangeRules() {
    zChanges->BeforePost = [this](db::TDataSet* d) { ChangeBeforePost(d); };
    zChanges->AfterPost = [this](db::TDataSet* d) { ChangeAfterPost(d); };
    zChanges->OnPostError = [this](db::TDataSet*, db::EDatabaseError&, db::TDataAction&) {
        EndChangeTransaction(false);
    };
}

void TDBMod::ChangeBeforePost(db::TDataSet* DataSet) {
    db::TField* source = DataSet->FieldByName("source_id");
    db::TField* decision = DataSet->FieldByName("decision");
    // Without a source there is nothing to move.
    if (IntOrZero(source->Value()) <= 0)
        throw db::EDatabaseError(rtl::UTF8ToAnsi(u8"Не указан источник комплектования"));
    // A post that failed where no error handler ran must not leave its transaction to this one.
    EndChangeTransaction(false);
    // An edit that keeps the decision and the source (a new reason, a note) moves nothing.
    const bool moves = DataSet->State() == db::dsInsert ||
                       IntOrZero(decision->OldValue()) != IntOrZero(decision->Value()) ||
                       IntOrZero(source->OldValue()) != IntOrZero(source->Value());
    FChangeTransaction = std::make_unique<TTransactionGuard>(*this);
    FChangeNumbered = DataSet->FieldByName("num")->IsNull();
    try {
        NumberAndYear(DataSet, jChanges, "epmk_date");
        if (moves) {
            const int32_t kind = IntOrZero(decision->Value()) == 1 ? 1 : 4;
            const int32_t num = NextNumber(jSources, kind);
            WithBusyRetry([&] {
                zServer->ExecSQL("UPDATE sources SET sourcekind_id = :K, num = :N WHERE id = :S",
                                 {rtl::Variant(kind), rtl::Variant(num), rtl::Variant(source->AsInteger())});
            });
        }
    } catch (...) {
        EndChangeTransaction(false);
        throw;
    }
}

void TDBMod::ChangeAfterPost(db::TDataSet*) {
    if (!FChangeTransaction) return;
    try {
        EndChangeTransaction(true);
    } catch (...) {
        // The row stands in the query but not in the file: the journal shows the file again.
        zChanges->Close();
        OpenWaiting(zChanges.get());
        throw;
    }
}

void TDBMod::EndChangeTransaction(bool Commit) {
    const std::unique_ptr<TTransactionGuard> change = std::move(FChangeTransaction);
    if (!change) return;
    const bool numbered = std::exchange(FChangeNumbered, false);
    // A refused commit is rolled back as the guard goes.
    if (Commit) {
        change->Commit();
        return;
    }
    const bool own = change->Started();
    change->Rollback();
    // The number drawn in the transaction went back with it: the next try draws one again.
    if (own && numbered && IsEditing(zChanges.get())) zChanges->FieldByName("num")->Clear();
}

}  // namespace app
