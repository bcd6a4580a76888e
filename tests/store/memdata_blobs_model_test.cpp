// Random sequences of blob operations checked against a plain string: every kind of contents
// (pieces of any size, compressed, filled into a shared block) must read back what was written,
// and a cached blob must go back to what it held at the last commit.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "data/store/MemData.h"
#include "framework/rtl/Streams.h"

using namespace store;

namespace {

// Reference model for ExpandLineBreaks: a CR goes before each LF whose preceding byte in the input
// is not already a CR, so existing pairs stay single; "a\nb\r\n" becomes "a\r\nb\r\n".
std::string ExpandModel(const std::string& s) {
    std::string r;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\n' && (i == 0 || s[i - 1] != '\r')) r += '\r';
        r += s[i];
    }
    return r;
}

// Reference model for CollapseLineBreaks: only a CR that is directly followed by an LF is dropped,
// so a lone CR, a CR at the end and the order "\n\r" are all kept; "a\rb\r\n" becomes "a\rb\n".
std::string CollapseModel(const std::string& s) {
    std::string r;
    for (size_t i = 0; i < s.size(); ++i)
        if (!(s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')) r += s[i];
    return r;
}

// Plain makes a TBlob, Compressed a TCompressedBlob, and Filled a blob from CreateFilled over the
// shared block pool.
enum class TKind { Plain, Compressed, Filled };

// Sets Model to the new blob's starting contents: up to 39 'f' bytes for Filled, otherwise empty.
// The piece size of 1 to 7 bytes makes almost every write and read cross piece boundaries.
TBlob* MakeBlob(TKind Kind, TSharedBlockPool& Pool, std::mt19937& Rng, std::string& Model) {
    if (Kind == TKind::Filled) {
        Model.assign(Rng() % 40, 'f');
        return TCompressedBlob::CreateFilled(false, Model.data(), Model.size(), Pool);
    }
    TBlob* b = Kind == TKind::Plain ? CreateSharedObject<TBlob>() : CreateSharedObject<TCompressedBlob>();
    b->GetData()->SetPieceSize(1 + static_cast<int>(Rng() % 7));
    return b;
}

// Mostly runs of one letter, so that long values compress, with line breaks among them.
std::string RandomText(std::mt19937& Rng, size_t n) {
    // Five usable bytes; the run letter comes from the first two, and any of the five, CR and LF
    // included, can break the run.
    static const char alphabet[] = "ab\r\nz";
    std::string s(n, '\0');
    const char run = alphabet[Rng() % 2];
    // Two bytes in three are the run letter, which keeps long values compressible while still
    // scattering lone CRs, lone LFs and CRLF pairs.
    for (char& c : s) c = Rng() % 3 ? run : alphabet[Rng() % 5];
    return s;
}

}  // namespace

// For each kind, 300 rounds of 40 random steps; after every step the blob's size and whole
// contents must equal the model string.
TEST(BlobModel, RandomOperationsReadBackAsAPlainString) {
    for (TKind kind : {TKind::Plain, TKind::Compressed, TKind::Filled}) {
        // A fixed seed per kind makes a failure reproducible from the kind, round, step and op
        // named in the trace.
        std::mt19937 rng(11 + static_cast<int>(kind));
        TSharedBlockPool pool;
        for (int round = 0; round < 300; ++round) {
            std::string model;
            TBlob* b = MakeBlob(kind, pool, rng, model);
            // Null when the blob is not a TCompressedBlob, which turns the compression-only steps
            // into no-ops.
            auto* compressed = dynamic_cast<TCompressedBlob*>(b);
            // Half of the rounds run in cached mode; committed holds the value a Cancel must bring
            // back, starting as the initial contents.
            const bool cached = rng() % 2;
            if (cached) b->EnableRollback();
            std::string committed = model;
            for (int step = 0; step < 40; ++step) {
                // Ops 0 to 2 are writes, so a write is drawn three times as often as any other
                // step.
                const int op = static_cast<int>(rng() % 13);
                SCOPED_TRACE("kind " + std::to_string(static_cast<int>(kind)) + " round " + std::to_string(round) +
                             " step " + std::to_string(step) + " op " + std::to_string(op));
                switch (op) {
                    case 0:
                    case 1:
                    case 2: {
                        // The position can lie up to two bytes past the end; the blob appends
                        // there, which is why the model clamps it to the end. One write in four is
                        // 60 to 159 bytes long so values get large enough to compress.
                        const size_t pos = rng() % (model.size() + 3);
                        const size_t n = rng() % 4 == 0 ? 60 + rng() % 100 : rng() % 12;
                        const std::string data = RandomText(rng, n);
                        b->Write(static_cast<int64_t>(pos), static_cast<int64_t>(n), data.data());
                        const size_t at = std::min(pos, model.size());
                        // Growing the model first lets replace overwrite and extend together:
                        // model "abc", at 2, n 3 resizes to 5 and then replaces bytes 2 to 4.
                        if (at + n > model.size()) model.resize(at + n);
                        model.replace(at, n, data);
                        break;
                    }
                    case 3: {
                        // A length past the end leaves the contents alone: Truncate never grows,
                        // so the model changes only when n is smaller.
                        const size_t n = rng() % (model.size() + 3);
                        b->Truncate(static_cast<int64_t>(n));
                        if (n < model.size()) model.resize(n);
                        break;
                    }
                    case 4: {
                        // Compressed contents change size only through a write or a truncation.
                        if (compressed && compressed->IsCompressed()) break;
                        // SetSize can also grow by up to four bytes, which the model fills with
                        // zero bytes.
                        const size_t n = rng() % (model.size() + 5);
                        b->SetSize(static_cast<int64_t>(n));
                        model.resize(n, '\0');
                        break;
                    }
                    case 5: b->MergePieces(); break;
                    case 6: {
                        // A position one past the end must read nothing, and a count of 0 reads to
                        // the end, as substr with npos does.
                        const size_t pos = rng() % (model.size() + 2);
                        const size_t n = rng() % 8;
                        // The buffer is prefilled with '#' and only the first got bytes are
                        // compared, so a short read cannot pass by matching leftover bytes.
                        std::string out(model.size() + 1, '#');
                        const int64_t got = b->Read(static_cast<int64_t>(pos), static_cast<int64_t>(n), out.data());
                        const std::string expected =
                            pos > model.size() ? std::string() : model.substr(pos, n == 0 ? std::string::npos : n);
                        ASSERT_EQ(out.substr(0, static_cast<size_t>(got)), expected);
                        break;
                    }
                    case 7:
                        // Commit and Cancel are tried only in cached rounds; Cancel puts the model
                        // back to the last committed value.
                        if (!cached) break;
                        if (rng() % 2) {
                            b->Commit();
                            committed = model;
                        } else {
                            b->Cancel();
                            model = committed;
                        }
                        break;
                    case 8:
                        // Switching the stored form must not change the value, which the checks
                        // after the switch confirm.
                        if (compressed) compressed->SetCompressed(rng() % 2);
                        break;
                    case 9:
                        if (rng() % 2) {
                            b->ExpandLineBreaks();
                            model = ExpandModel(model);
                        } else {
                            b->CollapseLineBreaks();
                            model = CollapseModel(model);
                        }
                        break;
                    // Saving must write exactly the value's size, and loading that stream back
                    // must leave the same value.
                    case 10: {
                        rtl::TMemoryStream stream;
                        b->SaveToStream(stream);
                        ASSERT_EQ(stream.Size(), static_cast<int64_t>(model.size()));
                        b->LoadFromStream(stream);
                        break;
                    }
                    case 11: {
                        // The rollback copy shows what was there at the last commit.
                        b->ViewRollback(true);
                        // Outside cached mode, or with nothing changed since the last commit,
                        // there is no rollback copy and the view shows the current value.
                        ASSERT_EQ(b->GetAsAnsiString(), cached && b->HasRollback() ? committed : model);
                        b->ViewRollback(false);
                        break;
                    }
                    case 12: {
                        // Clone(true) copies the rollback value, Clone(false, true) shares the
                        // current contents; both are released before the next step.
                        TBlob* old = b->Clone(true);
                        TBlob* now = b->Clone(false, true);
                        ASSERT_EQ(old->GetAsAnsiString(), cached && b->HasRollback() ? committed : model);
                        ASSERT_EQ(now->GetAsAnsiString(), model);
                        old->Release();
                        now->Release();
                        break;
                    }
                }
                // Checked after every step, including the ones that did nothing.
                ASSERT_EQ(b->GetSize(), static_cast<int64_t>(model.size()));
                ASSERT_EQ(b->GetAsAnsiString(), model);
            }
            b->Release();
        }
    }
}
