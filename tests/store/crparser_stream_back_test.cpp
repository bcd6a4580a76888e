#include <gtest/gtest.h>

#include <string>

#include "data/store/CRParser.h"
#include "framework/rtl/Streams.h"

using namespace store;

// Back must find the text of a lexeme again after the parser has read further stream blocks.
TEST(ParserStreamBackTest, BackRereadsLexemesThatCrossBlocks) {
    const std::string text = std::string(70000, ' ') + "abc " + std::string(70000, 'd') + " \"q\r\nn\" e";
    rtl::TMemoryStream stream;
    stream.Write(text.data(), static_cast<int64_t>(text.size()));
    stream.SetPosition(0);
    rtl::TOwnedPtr<TParser> p(rtl::Create<TSQLParser>(&stream, nullptr));
    AnsiString lexem;
    EXPECT_EQ(p->GetNext(lexem), lcIdent);
    EXPECT_EQ(lexem, "abc");
    EXPECT_EQ(p->GetNext(lexem), lcIdent);
    EXPECT_EQ(lexem, std::string(70000, 'd'));
    p->Back();
    EXPECT_EQ(p->GetNext(lexem), lcIdent);
    EXPECT_EQ(lexem, std::string(70000, 'd'));
    EXPECT_EQ(p->LastLexemPos(), 70003);

    // A quoted name over a line break: a stream counts the line, and Back takes it back.
    EXPECT_EQ(p->GetNext(lexem), lcIdent);
    EXPECT_EQ(lexem, "\"q\r\nn\"");
    EXPECT_EQ(p->CurrentLine(), 1);
    p->Back();
    EXPECT_EQ(p->CurrentLine(), 0);
    EXPECT_EQ(p->GetNext(lexem), lcIdent);
    EXPECT_EQ(p->GetNext(lexem), lcIdent);
    EXPECT_EQ(lexem, "e");
    EXPECT_EQ(p->CurrentLine(), 1);
    EXPECT_EQ(p->GetNext(lexem), lcEnd);
}
