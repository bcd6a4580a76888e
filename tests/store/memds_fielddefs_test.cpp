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
    bool ReadOnlyObject = false;

    void DoInitFields() override {
        AddDesc(FFields, CreateFieldDesc(), u"ID", mdtInt32, 4);
        // A plain column whose name a child of OBJ would take.
        AddDesc(FFields, CreateFieldDesc(), u"OBJ.NAME", mdtInt32, 4);

        auto obj = NewObjectType(mdtObject);
        AddAttribute(*obj, u"NAME", mdtString, 12);
        AddAttribute(*obj, u"QTY", mdtInt32);
        TFieldDesc* d = AddDesc(FFields, CreateFieldDesc(), u"OBJ", mdtObject, sizeof(void*));
        d->SetObjectType(obj.get());
        d->ReadOnly = ReadOnlyObject;

        auto arr = NewObjectType(mdtArray, 3);
        AddAttribute(*arr, u"ELEM", mdtWideString, 5);
        AddDesc(FFields, CreateFieldDesc(), u"ARR", mdtArray, sizeof(void*))->SetObjectType(arr.get());
    }
};

struct TChild {
    std::u16string Name;
    TFieldType Type;
    int Size;
};

std::vector<TChild> Children(TFieldDef* Def) {
    std::vector<TChild> r;
    for (int i = 0; i < Def->ChildDefs()->Count(); ++i) {
        TFieldDef* c = (*Def->ChildDefs())[i];
        r.push_back({c->Name(), c->DataType(), c->Size()});
    }
    return r;
}

bool operator==(const TChild& a, const TChild& b) { return a.Name == b.Name && a.Type == b.Type && a.Size == b.Size; }

TEST(MemDataSetFieldDefs, ObjectAndArrayDescriptorsGetChildDefinitions) {
    for (bool sparse : {false, true}) {
        SCOPED_TRACE(sparse ? "sparse arrays" : "arrays by element");
        rtl::TOwnedPtr<TMemDataSet> ds(rtl::Create<TMemDataSet>(nullptr));
        auto* store = new TObjectStore;
        store->ReadOnlyObject = true;
        ds->SetIRecordSet(std::unique_ptr<TData>(store));
        ds->SetSparseArrays(sparse);
        ds->FieldDefs().Update();
        EXPECT_FALSE(ds->Active());

        TFieldDefs& defs = ds->FieldDefs();
        ASSERT_EQ(defs.Count(), 4);
        TFieldDef* obj = defs[2];
        EXPECT_EQ(obj->DataType(), ftADT);
        EXPECT_TRUE(obj->Attributes().Contains(faReadonly));
        // The child NAME would be OBJ.NAME, which the plain column holds already.
        const std::vector<TChild> objChildren = {{u"NAME_1", ftString, 12}, {u"QTY", ftInteger, 0}};
        EXPECT_EQ(Children(obj), objChildren);
        for (int i = 0; i < obj->ChildDefs()->Count(); ++i) {
            TFieldDef* c = (*obj->ChildDefs())[i];
            EXPECT_TRUE(c->Attributes().Contains(faReadonly));
            EXPECT_FALSE(c->Required());
        }

        TFieldDef* arr = defs[3];
        EXPECT_EQ(arr->DataType(), ftArray);
        EXPECT_FALSE(arr->Attributes().Contains(faReadonly));
        std::vector<TChild> arrChildren = {{u"0", ftWideString, 5}};
        if (!sparse) arrChildren.insert(arrChildren.end(), {{u"1", ftWideString, 5}, {u"2", ftWideString, 5}});
        EXPECT_EQ(Children(arr), arrChildren);
    }
}

}  // namespace
