// Text files the grid writes for other programs are UTF-8 (the Unicode text UTF-16 behind its
// byte-order mark), and the text readers take a file by its byte-order mark, or as UTF-8 when
// its bytes are valid UTF-8.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "controls/grid/DBGridEhImpExp.h"
#include "tests/grid/text_cells_fixture.h"
#include "tests/grid/transfer_bytes.h"

namespace gridtest {
namespace {

using std::string;

string FileBytes(const AnsiString& Path) {
    rtl::TFileStream f(Path, rtl::fmOpenRead);
    return StreamBytes(&f);
}

void PutFile(const AnsiString& Path, const string& Bytes) {
    rtl::TFileStream f(Path, rtl::fmCreate);
    f.WriteBuffer(Bytes.data(), static_cast<int64_t>(Bytes.size()));
}

class TextFileEncodingTest : public TextCellsTest {
protected:
    TextFileEncodingTest()
        : TextCellsTest(
              {{Variant(Cyr("Ёж")), Variant("b"), Variant(1.5)}, {Variant("c"), Variant("d"), Variant(2.5)}}) {}
    void TearDown() override {
        std::remove(Path.c_str());
        TextCellsTest::TearDown();
    }
    // One file per test: the test runner starts the tests of this fixture side by side.
    const AnsiString Path = ::testing::TempDir() + "grid_text_file_" +
                            ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt";
};

TEST_F(TextFileEncodingTest, WritersGiveOtherProgramsUtf8OrMarkedUtf16) {
    Grid->Columns()->Items(1)->Free();
    const string utf8 = "\xD0\x81\xD0\xB6\t1,5\r\nc\t2,5";
    const struct {
        const char* Name;
        const rtl::ClassRef& Class;
        string Bytes;
    } cases[] = {
        {"text", TDBGridEhExportAsText::StaticClass(), utf8},
        {"csv", TDBGridEhExportAsCSV::StaticClass(), "\"\xD0\x81\xD0\xB6\";\"1,5\"\r\n\"c\";\"2,5\""},
        {"unicode", TDBGridEhExportAsUnicodeText::StaticClass(), "\xFF\xFE" + Wide(Cyr("Ёж") + "\t1,5\r\nc\t2,5")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        PutFile(Path, string(200, 'z'));  // replaced, not overwritten in part
        rtl::TOwnedPtr<TDBGridEhExport> exp(static_cast<TDBGridEhExport*>(c.Class.NewInstance()));
        exp->SetDBGrid(Grid);
        exp->SaveToFile(Path, true);
        EXPECT_EQ(FileBytes(Path), c.Bytes);
    }
    // What a writer saved, the readers load back.
    for (const rtl::ClassRef* cls :
         {&TDBGridEhExportAsText::StaticClass(), &TDBGridEhExportAsUnicodeText::StaticClass()})
        for (const rtl::ClassRef* reader :
             {&TDBGridEhImportAsText::StaticClass(), &TDBGridEhImportAsUnicodeText::StaticClass()}) {
            SCOPED_TRACE(string(cls->ClassName()) + " by " + reader->ClassName());
            rtl::TOwnedPtr<TDBGridEhExport> exp(static_cast<TDBGridEhExport*>(cls->NewInstance()));
            exp->SetDBGrid(Grid);
            exp->SaveToFile(Path, true);
            Cells.DS->First();
            Cells.DS->Edit();
            Cells.F("t")->SetAsString("zz");
            Cells.DS->Post();
            rtl::TOwnedPtr<TDBGridEhImport> imp(static_cast<TDBGridEhImport*>(reader->NewInstance()));
            imp->SetDBGrid(Grid);
            imp->LoadFromFile(Path, true);
            EXPECT_EQ(Values("t"), (std::vector<Variant>{Variant(Cyr("Ёж")), Variant("c")}));
        }
}

TEST_F(TextFileEncodingTest, SingleByteReaderTakesEachEncodingOfAFile) {
    const AnsiString word = Cyr("Опись") + '\x98';
    const string utf8 = rtl::AnsiToUTF8(word);
    const struct {
        const char* Name;
        string Bytes;
    } cases[] = {
        {"code page", word + "\tq"},
        {"utf-8", utf8 + "\tq"},
        {"utf-8 with mark", "\xEF\xBB\xBF" + utf8 + "\tq"},
        {"utf-16 with mark", "\xFF\xFE" + Wide(word + "\tq")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        PutFile(Path, c.Bytes);
        Cells.DS->First();
        rtl::TOwnedPtr<TDBGridEhImportAsText> imp(rtl::Create<TDBGridEhImportAsText>());
        imp->SetDBGrid(Grid);
        imp->LoadFromFile(Path, false);
        Cells.DS->First();
        EXPECT_EQ(Cells.F("t")->AsString(), word);
        EXPECT_EQ(Cells.F("m")->AsString(), "q");
    }
}

// A file's broken line end is refused in the reader's own words, before any record changes.
TEST_F(TextFileEncodingTest, BrokenUtf8FileIsRefusedByItsReader) {
    PutFile(Path, "\xEF\xBB\xBFp\tq\r\nr\rs");
    rtl::TOwnedPtr<TDBGridEhImportAsText> imp(rtl::Create<TDBGridEhImportAsText>());
    imp->SetDBGrid(Grid);
    try {
        imp->LoadFromFile(Path, false);
        FAIL() << "no error";
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message(), "TDBGridEhImportAsText.CheckState: Invalid text format");
    }
    EXPECT_EQ(Values("t"), (std::vector<Variant>{Variant(Cyr("Ёж")), Variant("c")}));
}

}  // namespace
}  // namespace gridtest
