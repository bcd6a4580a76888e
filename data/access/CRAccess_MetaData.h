// What a provider offers besides running statements: the metadata reader, the loader and the
// alerter.
#pragma once

#include "data/access/CRAccess_RecordSet.h"

namespace daccess {

// ---------------------------------------------------------------------------------------------
// Metadata

class TDataHelper : public rtl::TObject {
    RTL_CLASS(TDataHelper, rtl::TObject)
public:
    // The store is not owned, but the destructor frees the buffer through it, so the store must
    // outlive the helper. TCRMetaData's destructor keeps that order.
    explicit TDataHelper(store::TData* Data) : FData(Data) {}
    ~TDataHelper() override;

    void AllocBuffer();
    void InitRecord();
    void AppendRecord();
    bool NextRecord();
    Variant GetFieldValue(int FieldNo);
    void SetFieldValue(int FieldNo, const Variant& Value);
    void FreeBuffer();
    // Null before AllocBuffer and after FreeBuffer.
    void* Buffer() const noexcept { return FRecBuf; }

private:
    // Gives back what InitRecord created for a record no store has taken.
    void ReleaseComplexFields();

    // The store whose records this helper builds or reads.
    store::TData* FData;
    // Allocated from FData and given back to it; never shared between helpers.
    void* FRecBuf = nullptr;
    // The buffer holds blobs and heap values of its own rather than a store's.
    bool FOwnsComplexFields = false;
};

using TCRMetaDataClass = TCreatableClass<TCRMetaData>;

// Each Get method rebuilds the single FMemData result. It declares the columns with Create…Fields
// and AddField, opens the result with OpenResult, and fills it through FMemDataHelper, usually
// from rows FRecordSet reads. Table, column, procedure, index and constraint kinds are left to
// providers.
class TCRMetaData : public rtl::TObject {
public:
    using ClassRefType = TCRMetaDataClass;
    RTL_CLASS(TCRMetaData, rtl::TObject)
public:
    TCRMetaData();
    ~TCRMetaData() override;
    // Creates the provider's catalogue record set.
    void AfterConstruction() override;

    // Called once, from AfterConstruction. The object returned is owned here and freed in the
    // destructor.
    virtual TCRRecordSet* CreateRecordSet() = 0;
    // Dispatches on the lowercased kind. An empty kind lists the kinds; an unknown kind raises.
    virtual store::TData* GetMetaData(const AnsiString& MetaDataKind, rtl::TStrings* Restrictions);
    virtual void CreateMetaDataKindsFields();
    virtual void GetMetaDataKindsList(rtl::TStrings* List);
    virtual store::TData* GetMetaDataKinds();
    virtual void CreateRestrictionsFields();
    virtual void GetRestrictionsList(rtl::TStrings* List, const AnsiString& MetaDataKind);
    virtual store::TData* GetRestrictions(rtl::TStrings* Restrictions);
    virtual void CreateTablesFields();
    virtual store::TData* GetTables(rtl::TStrings* Restrictions) = 0;
    virtual void CreateColumnsFields();
    virtual store::TData* GetColumns(rtl::TStrings* Restrictions) = 0;
    virtual void CreateProceduresFields();
    virtual store::TData* GetProcedures(rtl::TStrings* Restrictions) = 0;
    virtual void CreateProcedureParametersFields();
    virtual store::TData* GetProcedureParameters(rtl::TStrings* Restrictions) = 0;
    virtual void CreateIndexesFields();
    virtual store::TData* GetIndexes(rtl::TStrings* Restrictions) = 0;
    virtual void CreateIndexColumnsFields();
    virtual store::TData* GetIndexColumns(rtl::TStrings* Restrictions) = 0;
    virtual void CreateConstraintsFields();
    virtual store::TData* GetConstraints(rtl::TStrings* Restrictions) = 0;
    virtual store::TData* GetDatabases(rtl::TStrings* Restrictions);
    virtual void CreateDatabasesFields();
    virtual store::TData* GetDataTypes(rtl::TStrings* Restrictions);
    virtual store::TData* GetUsers(rtl::TStrings* Restrictions);
    virtual store::TData* GetRoles(rtl::TStrings* Restrictions);
    virtual store::TData* GetUserDefinedTypes(rtl::TStrings* Restrictions);
    virtual store::TData* GetPackages(rtl::TStrings* Restrictions);
    // Binds the connection and transaction to the catalogue record set, then dispatches on the
    // trimmed, lowercased kind.
    virtual store::TData* GetMetaDataFor(TCRConnection* Connection, TCRTransaction* Transaction,
                                         const AnsiString& MetaDataKind, rtl::TStrings* Restrictions);

    // --- for providers ---
    // Closes the result store and drops its columns before a kind adds its own.
    void ClearResultFields();
    // The descriptor returned belongs to the store's field list and lasts until the next
    // ClearResultFields.
    store::TFieldDesc* AddField(const AnsiString& Name, store::TMemDataType Type, int Length = 0);
    // Object_CATALOG, Object_SCHEMA and Object_NAME: the qualified name of a database object.
    void AddQualifiedNameFields(const AnsiString& Object);
    // Finishes the result's layout and opens it empty.
    void OpenResult();
    // Copies each value of the record set's current record into the result buffer's column.
    void CopyRecordValues(const std::vector<std::pair<int, int>>& Pairs);
    // Blank Text selects every name; otherwise a name is selected only when a comma-separated
    // piece matches it, ignoring case.
    static void ParseRestrictions(const AnsiString& Text, const std::vector<AnsiString>& Names,
                                  std::vector<bool>& Flags);
    // An empty normalized value adds "IS NULL" only when AddNull is set; otherwise the condition
    // is left out.
    void AddWhereCondition(AnsiString& Where, const AnsiString& Column, bool AddNull, const AnsiString& Value);

    store::TMemData* MemData() const noexcept { return FMemData.get(); }
    TCRRecordSet* RecordSet() const noexcept { return FRecordSet; }
    TDataHelper* MemDataHelper() const noexcept { return FMemDataHelper.get(); }
    TDataHelper* RecordSetHelper() const noexcept { return FRecordSetHelper.get(); }
    // The comparison AddWhereCondition writes between the column and the quoted value.
    const char* OperatorEq() const noexcept { return "="; }

protected:
    // The one result store every kind returns a pointer to.
    std::unique_ptr<store::TMemData> FMemData;
    // Created by CreateRecordSet and freed in the destructor; used to run the catalogue queries.
    TCRRecordSet* FRecordSet = nullptr;
    // Builds records of FMemData; its buffer exists only between OpenResult and the next
    // ClearResultFields.
    rtl::TOwnedPtr<TDataHelper> FMemDataHelper;
    // Reads records of FRecordSet into its own buffer.
    rtl::TOwnedPtr<TDataHelper> FRecordSetHelper;
};

// ---------------------------------------------------------------------------------------------
// Loader

class TCRLoaderColumn;
using TCRLoaderColumnClass = TCreatableClass<TCRLoaderColumn>;

// Which fields apply depends on type. FillColumn sets Precision and Scale for numeric types, and
// Size and DataSize for all others.
class TCRLoaderColumn : public rtl::TObject {
public:
    using ClassRefType = TCRLoaderColumnClass;
    RTL_CLASS(TCRLoaderColumn, rtl::TObject)
public:
    AnsiString Name;
    store::TMemDataType DataType = 0;
    // Length in characters or bytes, used as the parameter size in TCRSimpleLoader.
    int Size = 0;
    // Bytes of the field's record slot.
    int DataSize = 0;
    int Precision = 0;
    int Scale = 0;
};

// Owns its columns; Clear and the destructor free them.
class TCRLoaderColumns : public rtl::TList {
    RTL_CLASS(TCRLoaderColumns, rtl::TList)
public:
    ~TCRLoaderColumns() override;
    void Clear() override;
    // The cast holds because every item is added by AddColumn.
    TCRLoaderColumn* Items(int Index) const { return static_cast<TCRLoaderColumn*>(TList::Items(Index)); }
};

class TCRLoaderClass : public rtl::ClassRef {
public:
    using ClassRef::ClassRef;
    // Chooses at compile time: a default-constructible, non-abstract T is built with rtl::Create;
    // any other T falls to the base's abstract error.
    virtual TCRLoader* Create() const;
    virtual const TCRRecordSetClass& GetRecordSetClass() const;
    template <class T>
    class Of;
};

template <class T>
class TCRLoaderClass::Of : public TCRLoaderClass {
public:
    using TCRLoaderClass::TCRLoaderClass;
    TCRLoader* Create() const override {
        if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
            return rtl::Create<T>();
        else
            return TCRLoaderClass::Create();
    }
    const TCRRecordSetClass& GetRecordSetClass() const override { return T::GetRecordSetClass(); }
    // Generic instantiation goes through Create, so it gets the same rules.
    rtl::TObject* NewInstance() const override { return Create(); }
};

// A load runs in this order: add and fill the columns, set the table name, Prepare, PutColumnData
// for each value, FlushRows, Finish. The base class stores the state and checks the order;
// subclasses write and send the rows.
class TCRLoader : public rtl::TObject {
public:
    using ClassRefType = TCRLoaderClass;
    RTL_CLASS(TCRLoader, rtl::TObject)
public:
    TCRLoader();
    ~TCRLoader() override;

    // The base belongs to no provider: an assertion failure.
    static const TCRRecordSetClass& GetRecordSetClass();
    virtual void SetConnection(TCRConnection* Value) { FConnection = Value; }
    virtual void SetTransaction(TCRTransaction* Value) { FTransaction = Value; }
    virtual void FillColumn(TCRLoaderColumn* Column, const store::TFieldDesc* FieldDesc);
    // Hook run by Prepare once the counters are reset; the base does nothing.
    virtual void PrepareStatement() {}
    // Receives each value after PutColumnData has checked its row and column; the base discards
    // it.
    virtual void WriteColumnValue(int Col, int Row, const Variant& Value) { (void)Col, (void)Row, (void)Value; }
    virtual bool SetProp(int Prop, const Variant& Value);
    virtual bool GetProp(int Prop, Variant& Value);
    virtual const TCRLoaderColumnClass& GetColumnClass() const { return TCRLoaderColumn::StaticClass(); }
    // Raises when the table name is blank; otherwise resets the counters and builds the statement.
    virtual void Prepare();
    virtual void Reset();
    virtual void FlushRows() {}
    virtual void Finish() {}
    // Rows count from 1.
    virtual void PutColumnData(int Col, int Row, const Variant& Value);

    TCRLoaderColumns* Columns() const noexcept { return FColumns.get(); }
    TCRLoaderColumn* AddColumn();
    const AnsiString& TableName() const noexcept { return FTableName; }
    void SetTableName(const AnsiString& Value) { FTableName = Value; }
    bool SkipReadOnlyFieldDescs() const noexcept { return FSkipReadOnlyFieldDescs; }
    void SetSkipReadOnlyFieldDescs(bool Value) noexcept { FSkipReadOnlyFieldDescs = Value; }
    // 0-based index of the row being written; -1 before any value.
    int LastRow() const noexcept { return FLastRow; }
    // Rows already sent to the table.
    int LoadedRows() const noexcept { return FLoadedRows; }
    TCRConnection* Connection() const noexcept { return FConnection; }
    TCRTransaction* Transaction() const noexcept { return FTransaction; }

protected:
    TCRConnection* FConnection = nullptr;
    TCRTransaction* FTransaction = nullptr;
    AnsiString FTableName;
    // Created in the constructor and owned; holds the columns in parameter order.
    rtl::TOwnedPtr<TCRLoaderColumns> FColumns;
    bool FSkipReadOnlyFieldDescs = true;
    int FLastRow = -1;
    int FLoadedRows = 0;
};

// Loads each row with one execution of a prepared INSERT.
class TCRSimpleLoader : public TCRLoader {
    RTL_CLASS(TCRSimpleLoader, TCRLoader)
public:
    TCRSimpleLoader() = default;
    ~TCRSimpleLoader() override;
    // Creates the command.
    void AfterConstruction() override;

    // Called once, from AfterConstruction. The command is owned by the loader and freed in its
    // destructor.
    virtual TCRCommand* CreateCommand() = 0;
    // Executes the current parameters once and records how many rows are loaded.
    virtual void LoadRow();

    void PrepareStatement() override;
    void WriteColumnValue(int Col, int Row, const Variant& Value) override;
    void PutColumnData(int Col, int Row, const Variant& Value) override;
    void FlushRows() override;
    void Reset() override;
    // Releases the statement; a row not yet flushed is dropped.
    void Finish() override;

    TCRCommand* Command() const noexcept { return FCommand; }

protected:
    // The prepared INSERT, rebuilt by every Prepare and released by Finish.
    TCRCommand* FCommand = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Alerter

using TCRAlerterEventProc = std::function<void(const AnsiString& EventName, const AnsiString& Message)>;

// Holds the connection, transaction, event names and auto-commit flag for a provider's alerter.
// The three event operations are provider hooks.
class TCRAlerter : public rtl::TObject {
    RTL_CLASS(TCRAlerter, rtl::TObject)
public:
    TCRAlerter();
    ~TCRAlerter() override;

    virtual void SetConnection(TCRConnection* Value) { FConnection = Value; }
    virtual void SetTransaction(TCRTransaction* Value) { FTransaction = Value; }
    virtual bool SetProp(int Prop, const Variant& Value);
    virtual bool GetProp(int Prop, Variant& Value);
    // Send an event, start and stop listening.
    virtual void EventOperation1(const AnsiString& EventName, const AnsiString& Message) = 0;
    virtual void EventOperation2() = 0;
    virtual void EventOperation3() = 0;
    virtual bool IsActive() { return FActive; }

    rtl::TStringList* EventNames() const noexcept { return FEventNames.get(); }
    TCRConnection* Connection() const noexcept { return FConnection; }
    TCRTransaction* Transaction() const noexcept { return FTransaction; }
    bool AutoCommit() const noexcept { return FAutoCommit; }

    TCRAlerterEventProc OnEvent;

protected:
    // Created in the constructor and owned.
    rtl::TOwnedPtr<rtl::TStringList> FEventNames;
    TCRConnection* FConnection = nullptr;
    TCRTransaction* FTransaction = nullptr;
    bool FActive = false;
    // True by default; changed only through SetProp with pidAutoCommit.
    bool FAutoCommit = true;
};

// Alerter for providers without events; every operation raises SEventsNotSupported.
class TCRDummyAlerter : public TCRAlerter {
    RTL_CLASS(TCRDummyAlerter, TCRAlerter)
public:
    void EventOperation1(const AnsiString& EventName, const AnsiString& Message) override;
    void EventOperation2() override;
    void EventOperation3() override;
};

}  // namespace daccess
