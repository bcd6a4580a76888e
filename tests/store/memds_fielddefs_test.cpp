// Field definitions of the memory dataset built from the store's descriptors without opening it:
// object and array descriptors bring child definitions.
#include <gtest/gtest.h>

#include "tests/store/memds_object_descs.h"
#include "tests/support/memds_fixture.h"

using namespace memdstest;
using namespace db;

namespace {

// A store whose descriptors include an object and an array, read only for their definitions.
class TObjectStore : public TMemData {
public:
    // Read by DoInitFields when the descriptors are built, so it must be set before
    // FieldDefs().Update(); it is copied onto the OBJ descriptor only, and ARR keeps its default
    // ReadOnly of false.
    bool ReadOnlyObject = false;

    void DoInitFields() override {
        // Descriptor order fixes the definition indices: ID 0, OBJ.NAME 1, OBJ 2, ARR 3, which is
        // why the test reads defs[2] and defs[3].
        AddDesc(FFields, CreateFieldDesc(), u"ID", mdtInt32, 4);
        // A plain column whose name a child of OBJ would take.
        AddDesc(FFields, CreateFieldDesc(), u"OBJ.NAME", mdtInt32, 4);

        // The object type's two attributes become OBJ's child definitions, in the order they are
        // added here.
        auto obj = NewObjectType(mdtObject);
        AddAttribute(*obj, u"NAME", mdtString, 12);
        AddAttribute(*obj, u"QTY", mdtInt32);
        TFieldDesc* d = AddDesc(FFields, CreateFieldDesc(), u"OBJ", mdtObject, sizeof(void*));
        d->SetObjectType(obj.get());
        d->ReadOnly = ReadOnlyObject;

        // Three elements: without sparse arrays the test expects the children "0", "1" and "2";
        // with sparse arrays it expects only "0".
        auto arr = NewObjectType(mdtArray, 3);
        AddAttribute(*arr, u"ELEM", mdtWideString, 5);
        AddDesc(FFields, CreateFieldDesc(), u"ARR", mdtArray, sizeof(void*))->SetObjectType(arr.get());
    }
};

// A comparable copy of one child definition, so a whole list of children can be checked with a
// single EXPECT_EQ.
struct TChild {
    std::u16string Name;
    TFieldType Type;
    int Size;
};

// Copies each child definition in index order, so the comparison also checks the order of the
// children.
std::vector<TChild> Children(TFieldDef* Def) {
    std::vector<TChild> r;
    for (int i = 0; i < Def->ChildDefs()->Count(); ++i) {
        TFieldDef* c = (*Def->ChildDefs())[i];
        r.push_back({c->Name(), c->DataType(), c->Size()});
    }
    return r;
}

// Needed because std::vector equality compares elements with ==, and TChild has no comparison of
// its own.
bool operator==(const TChild& a, const TChild& b) { return a.Name == b.Name && a.Type == b.Type && a.Size == b.Size; }

TEST(MemDataSetFieldDefs, ObjectAndArrayDescriptorsGetChildDefinitions) {
    for (bool sparse : {false, true}) {
        SCOPED_TRACE(sparse ? "sparse arrays" : "arrays by element");
        rtl::TOwnedPtr<TMemDataSet> ds(rtl::Create<TMemDataSet>(nullptr));
        // The dataset takes ownership of the store through the unique_ptr, so the raw pointer is
        // only used to set the flag.
        auto* store = new TObjectStore;
        store->ReadOnlyObject = true;
        ds->SetIRecordSet(std::unique_ptr<TData>(store));
        ds->SetSparseArrays(sparse);
        // Update builds the definitions from the descriptors without opening the dataset, which
        // the next line confirms.
        ds->FieldDefs().Update();
        EXPECT_FALSE(ds->Active());

        TFieldDefs& defs = ds->FieldDefs();
        ASSERT_EQ(defs.Count(), 4);
        TFieldDef* obj = defs[2];
        EXPECT_EQ(obj->DataType(), ftADT);
        EXPECT_TRUE(obj->Attributes().Contains(faReadonly));
        // The child NAME would be OBJ.NAME, which the plain column holds already.
        const std::vector<TChild> objChildren = {{u"NAME_1", ftString, 12}, {u"QTY", ftInteger, 0}};
        // QTY is listed with size 0 as an integer, while NAME keeps its string length of 12.
        EXPECT_EQ(Children(obj), objChildren);
        // The object's read-only flag is carried down to each child, and none of the children is
        // required.
        for (int i = 0; i < obj->ChildDefs()->Count(); ++i) {
            TFieldDef* c = (*obj->ChildDefs())[i];
            EXPECT_TRUE(c->Attributes().Contains(faReadonly));
            EXPECT_FALSE(c->Required());
        }

        TFieldDef* arr = defs[3];
        EXPECT_EQ(arr->DataType(), ftArray);
        EXPECT_FALSE(arr->Attributes().Contains(faReadonly));
        std::vector<TChild> arrChildren = {{u"0", ftWideString, 5}};
        // Without sparse arrays, each further element adds a child with the same type and size.
        if (!sparse) arrChildren.insert(arrChildren.end(), {{u"1", ftWideString, 5}, {u"2", ftWideString, 5}});
        EXPECT_EQ(Children(arr), arrChildren);
    }
}

}  // namespace

namespace {

// Marks the second descriptor hidden and the third fixed-length.
class TFlaggedStore : public TRowStore {
public:
    using TRowStore::TRowStore;
    // Indices 1 and 2 are the "big" and "code" descriptors, so "big" becomes hidden and "code"
    // fixed-length.
    void DoInitFields() override {
        TRowStore::DoInitFields();
        FFields[1]->Hidden = true;
        FFields[2]->Fixed = true;
    }
};

}  // namespace

TEST(MemDataSetFieldDefs, DescriptorFlagsAndLengthsShapeTheDefinitions) {
    rtl::TOwnedPtr<TMemDataSet> ds(rtl::Create<TMemDataSet>(nullptr));
    // For the numeric types the fourth value becomes the definition's precision and its size is 0
    // (id: 9 gives precision 9); for the string and guid types it becomes the size (code: 5, g:
    // 38); "empty" has 0 there and still ends up with size 1.
    ds->SetIRecordSet(std::unique_ptr<TData>(new TFlaggedStore({{u"id", mdtInt32, 4, 9},
                                                                {u"big", mdtInt64, 8, 19},
                                                                {u"code", mdtString, 6, 5},
                                                                {u"w", mdtUInt16, 2, 5},
                                                                {u"g", mdtGuid, 39, 38},
                                                                {u"s", mdtInt16, 2, 4},
                                                                {u"f", mdtFloat, 8, 15},
                                                                {u"empty", mdtString, 1, 0}},
                                                               {})));
    ds->FieldDefs().Update();
    struct TExpect {
        int Size, Precision;
        bool Hidden, Fixed;
    };
    // One entry per descriptor, in descriptor order; only "big" is hidden and only "code" is
    // fixed.
    const TExpect expect[] = {{0, 9, false, false},  {0, 19, true, false}, {5, 0, false, true},   {0, 5, false, false},
                              {38, 0, false, false}, {0, 4, false, false}, {0, 15, false, false}, {1, 0, false, false}};
    TFieldDefs& defs = ds->FieldDefs();
    ASSERT_EQ(defs.Count(), 8);
    for (int i = 0; i < defs.Count(); ++i) {
        SCOPED_TRACE(rtl::WideToUTF8(defs[i]->Name()));
        EXPECT_EQ(defs[i]->Size(), expect[i].Size);
        EXPECT_EQ(defs[i]->Precision(), expect[i].Precision);
        EXPECT_EQ(defs[i]->Attributes().Contains(faHiddenCol), expect[i].Hidden);
        EXPECT_EQ(defs[i]->Attributes().Contains(faFixed), expect[i].Fixed);
    }
}
