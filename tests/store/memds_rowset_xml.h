// The rowset text the dataset service writes for one field: its schema element under a given
// descriptor, and its value; with the table checks the rowset tests share.
#pragma once

#include <initializer_list>
#include <utility>

#include <gtest/gtest.h>

#include "data/store/CRXml.h"
#include "tests/store/memds_extras_fixture.h"

namespace memdsx {

// The <s:datatype> element written for Field as though its descriptor held these values.
inline WideString Schema(TMemDataSet* DS, TField* Field, TMemDataType Type, int Size, int Length, int Scale = 0,
                         bool Fixed = false) {
    TFieldDesc desc;
    desc.DataType = Type;
    desc.Size = Size;
    desc.Length = static_cast<uint16_t>(Length);
    desc.Scale = static_cast<uint16_t>(Scale);
    desc.Fixed = Fixed;
    XmlWriter w;
    w.WriteStartElement(u"s:datatype");
    DS->DataSetService()->WriteFieldSchema(Field, &desc, w);
    return w.Text();
}

struct TSchemaCase {
    TField* Field;
    TMemDataType Type;
    int Size, Length, Scale;
    bool Fixed;
    const char16_t* Expected;  // the element's attributes
};

inline void ExpectSchemas(TMemDataSet* DS, std::initializer_list<TSchemaCase> Cases) {
    for (const TSchemaCase& c : Cases)
        EXPECT_EQ(Schema(DS, c.Field, c.Type, c.Size, c.Length, c.Scale, c.Fixed),
                  WideString(u"<s:datatype ") + c.Expected + u">")
            << int(c.Type);
}

// The rowset text of the named field's current value.
inline WideString ValueText(const TDataSetHolder& S, const char* Name) {
    TField* f = S.F(Name);
    WideString text;
    S->DataSetService()->FieldValueToXml(f, S->FieldDescOf(f), text);
    return text;
}

// Pairs of field name and the expected text of its value.
inline void ExpectValueTexts(const TDataSetHolder& S,
                             std::initializer_list<std::pair<const char*, const char16_t*>> Cases) {
    for (const auto& [name, expected] : Cases) EXPECT_EQ(ValueText(S, name), expected) << name;
}

}  // namespace memdsx
