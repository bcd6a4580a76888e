// Object fields of the memory dataset shown through ObjectView: each takes the name of the
// object type its descriptor holds.
#include <gtest/gtest.h>

#include "tests/store/memds_object_descs.h"
#include "tests/support/memds_fixture.h"

using namespace memdstest;
using namespace db;

namespace {

// A store whose constructor gets no columns and no rows; DoInitFields adds three columns itself:
// an integer, an object column whose type has one attribute, and an array column whose type has
// two elements.
class TAddressStore : public TRowStore {
public:
    TAddressStore() : TRowStore({}, {}) {}
    void DoInitFields() override {
        AddDesc(FFields, CreateFieldDesc(), u"ID", mdtInt32, 4);
        auto type = NewObjectType(mdtObject);
        type->Name = u"ADDRESS_T";
        AddAttribute(*type, u"HOUSE", mdtInt32);
        AddDesc(FFields, CreateFieldDesc(), u"ADDR", mdtObject, sizeof(void*))->SetObjectType(type.get());
        // The element count 2 is what gives PHONES two child definitions in the second test.
        auto phones = NewObjectType(mdtArray, 2);
        AddAttribute(*phones, u"NUM", mdtInt32);
        AddDesc(FFields, CreateFieldDesc(), u"PHONES", mdtArray, sizeof(void*))->SetObjectType(phones.get());
    }
};

// A descendant that reads array elements as unnamed objects.
class TArraysAsObjects : public TMemDataSet {
public:
    using TMemDataSet::TMemDataSet;
    bool ArrayDefsAsObjects() const override { return true; }
};

TEST(MemDataSetObjectFields, ObjectViewNamesTheObjectTypeOfEachObjectField) {
    for (bool objectView : {true, false}) {
        SCOPED_TRACE(objectView ? "object view" : "flat");
        rtl::TOwnedPtr<TMemDataSet> ds(rtl::Create<TMemDataSet>(nullptr));
        ds->SetIRecordSet(std::make_unique<TAddressStore>());
        ds->SetObjectView(objectView);
        ds->Open();
        // The field is looked up by its column name; if ADDR were not made as a TObjectField the
        // cast gives null, and ASSERT_NE stops the case before it is used.
        auto* addr = dynamic_cast<TObjectField*>(ds->FieldByName(std::string_view("ADDR")));
        ASSERT_NE(addr, nullptr);
        EXPECT_EQ(addr->ObjectType(), objectView ? u"ADDRESS_T" : u"");
    }
}

// Definitions are built by Update without opening. PHONES is the third column, so index 2. Its
// children are named by index alone for plain elements, and by column name and bracketed index
// when ArrayDefsAsObjects returns true.
TEST(MemDataSetObjectFields, ArrayElementDefinitionsAreNamedByIndex) {
    for (bool asObjects : {false, true}) {
        SCOPED_TRACE(asObjects ? "elements as objects" : "plain elements");
        rtl::TOwnedPtr<TMemDataSet> ds(asObjects ? rtl::Create<TArraysAsObjects>(nullptr)
                                                 : rtl::Create<TMemDataSet>(nullptr));
        ds->SetIRecordSet(std::make_unique<TAddressStore>());
        ds->FieldDefs().Update();
        TFieldDefs* elements = ds->FieldDefs()[2]->ChildDefs();
        ASSERT_EQ(elements->Count(), 2);
        EXPECT_EQ((*elements)[0]->Name(), asObjects ? u"PHONES[0]" : u"0");
        EXPECT_EQ((*elements)[1]->Name(), asObjects ? u"PHONES[1]" : u"1");
    }
}

}  // namespace
