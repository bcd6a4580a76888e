// Reading the data source behind a property never lets the reader's error through, whatever its kind.
#include <gtest/gtest.h>

#include <stdexcept>
#include <typeinfo>

#include "controls/editors/TarnelVCL.h"
#include "tests/support/editors_fixture.h"

namespace {

TEST(SourcePropertyReadErrors, AnyErrorOfTheReaderAnswersNoDataSet) {
    rtl::TOwnedPtr<rtl::TComponent> holder(rtl::Create<rtl::TComponent>(nullptr));
    using TReader = std::function<rtl::TObject*(rtl::TObject*)>;
    const TReader readers[] = {
        [](rtl::TObject*) -> rtl::TObject* { throw std::out_of_range("no such property"); },
        [](rtl::TObject*) -> rtl::TObject* { throw std::bad_cast(); },
        [](rtl::TObject*) -> rtl::TObject* { throw db::EDatabaseError("closed"); },
        // A reader may throw a value that is no exception class at all.
        [](rtl::TObject*) -> rtl::TObject* { throw 42; },
        [](rtl::TObject*) -> rtl::TObject* { throw "unreadable"; },
    };
    for (const TReader& read : readers) EXPECT_EQ(editors::DataSetOfSourceProperty(holder.get(), read), nullptr);
}

}  // namespace
