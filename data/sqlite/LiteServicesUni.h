// The update machinery adapted to SQLite: INSERT of a record without values, the last insert row id as
// identity value, "rowid" or the INTEGER PRIMARY KEY column as identity field, counted records.
#pragma once

#include "data/access/DBAccess.h"
#include "data/sqlite/LiteClassesUni.h"

namespace sqlite {

class TCustomLiteSQLGenerator : public daccess::TDASQLGenerator {
    RTL_CLASS(TCustomLiteSQLGenerator, daccess::TDASQLGenerator)
public:
    using TDASQLGenerator::TDASQLGenerator;

protected:
    // A record without a single value inserts the table's defaults.
    void GenerateInsertSQL(const daccess::TKeyAndDataFields& Fields, bool ModifiedOnly, int BatchIndex) override;
};

class TCustomLiteDataSetUpdater : public daccess::TDADataSetUpdater {
    RTL_CLASS(TCustomLiteDataSetUpdater, daccess::TDADataSetUpdater)
public:
    using TDADataSetUpdater::TDADataSetUpdater;
    bool BatchUpdates() override { return false; }
    bool GetIdentityFieldValue(rtl::Variant& Value) override;

protected:
    // A statement is compiled in the process: keeping it for the next record holds nothing on a server.
    bool KeepsStatementsPrepared() override { return true; }
    // A record is refreshed or locked without the table's metadata, whatever option lines the
    // query's provider applies to its record set.
    void AfterCreateRowQuery(daccess::TCustomDADataSet* Query) override;
};

class TCustomLiteDataSetService : public daccess::TDADataSetService {
    RTL_CLASS(TCustomLiteDataSetService, daccess::TDADataSetService)
public:
    using TDADataSetService::TDADataSetService;
    void NewUpdater() override;
    bool CanModify() override;
    bool IdentityIsDataField() override { return true; }
    // Counted without the query's ORDER BY, which only costs the server a sort.
    int GetRecCount() override;
    // The key field names; always answers.
    bool GetProviderKeyFields(rtl::AnsiString& KeyFields) override;

protected:
    daccess::TDASQLGenerator* CreateSQLGenerator() override;
    void AfterFieldsKnown() override;
    bool RecordSetKnowsBaseTables() override;
    // Without column metadata the tables' columns come from the table metadata.
    void AfterBaseTablesAssigned(daccess::TCRTablesInfo* Tables, daccess::TColumnsInfo* Columns) override;
    store::TFieldDesc* GetIdentityField() override;

private:
    // With extended field information, the table's INTEGER PRIMARY KEY column as identity, and
    // with DefaultValues the columns' defaults.
    void FindIdentityColumn();
    // Without them, the column the engine takes as the updating table's row id, so that a new
    // row's id reaches the column that identifies it.
    void FindRowIdColumn();
    // That column's name as the engine gives it; empty when the table has none.
    rtl::AnsiString RowIdColumnName(daccess::TCRTableInfo* Table);
    using TTableColumn = TLiteTableColumn;
    // Kept by the connection until the schema changes: a refresh of one record reads them too.
    std::vector<TTableColumn> ReadTableColumns(const rtl::AnsiString& TableName);
};

}  // namespace sqlite
