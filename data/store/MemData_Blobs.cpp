// Shared objects, blob contents in pieces, blobs with a rollback copy, and compressed contents.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <typeinfo>

#include "data/store/DAConsts.h"
#include "data/store/MemData.h"
#include "data/store/MemUtils.h"
#include "framework/rtl/Streams.h"
#include "framework/rtl/Text.h"

namespace store {

namespace {

// Reports an assertion failure naming this unit and the caller's line; it is marked noreturn, so
// callers need no code after it.
[[noreturn]] void Failed(int line) { rtl::AssertFail(SAssertionFailure, MemDataUnit, line); }

}  // namespace

// --- TSharedObject ---

TSharedObject::~TSharedObject() { FRefCount = 0; }

// Drops one reference. At the last one the object is destroyed: deleted normally when it does not
// live in a shared block, otherwise destructed in place with the block's live count lowered, since
// its memory belongs to the block's single malloc.
void TSharedObject::Release() {
    // A count below one means a release with no matching hold; the message names the class and the
    // count.
    if (FRefCount < 1)
        rtl::AssertFail(AnsiString(ClassName()) + SFreeRefCount + std::to_string(FRefCount), MemDataUnit, __LINE__);
    if (FRefCount > 1) {
        --FRefCount;
        return;
    }
    TSharedBlock* block = TSharedBlock::Of(this);
    if (!block) {
        delete this;
        return;
    }
    // The destructor must run before Leave, because Leave may free the memory this object lives
    // in.
    this->~TSharedObject();
    block->Leave();
}

// The pool and each resident object hold one count each; the last Leave destroys the header and
// frees the whole allocation with std::free, matching the malloc in Carve.
void TSharedBlock::Leave() noexcept {
    if (--Live == 0) {
        this->~TSharedBlock();
        std::free(this);
    }
}

namespace {
// Rounds up to a multiple of 16, e.g. 17 gives 32, 32 stays 32 and 0 stays 0.
constexpr size_t Align16(size_t n) { return (n + 15) & ~size_t(15); }
}  // namespace

// Carve hands out 16-aligned room from the current block and starts a new block when there is none
// or the rest is too small; Block receives the block that owns the room so the caller can attach
// objects to it. For example, with 48 bytes left and a request of 40, the request rounds up to 48
// and fits exactly.
uint8_t* TSharedBlockPool::Carve(size_t Bytes, TSharedBlock*& Block) {
    Bytes = Align16(Bytes);
    if (!FBlock || FSize - FUsed < Bytes) {
        // Gives up the pool's hold on the old block; objects already carved from it keep it alive
        // through their own counts.
        Reset();
        // A request bigger than a normal block gets a block of its own, just large enough for the
        // header plus the request.
        const size_t size = std::max(BlockSize, Align16(sizeof(TSharedBlock)) + Bytes);
        if (size > std::numeric_limits<uint32_t>::max()) Failed(__LINE__);
        void* mem = std::malloc(size);
        if (!mem) throw rtl::EOutOfMemory("Out of memory");
        FBlock = new (mem) TSharedBlock;
        FBlock->Live = 1;  // the pool's own hold
        // Room starts after the header rounded to 16, so every offset handed out from the block
        // start is a multiple of 16.
        FUsed = Align16(sizeof(TSharedBlock));
        FSize = size;
    }
    uint8_t* room = reinterpret_cast<uint8_t*>(FBlock) + FUsed;
    FUsed += Bytes;
    Block = FBlock;
    return room;
}

// Gives back the tail of the latest carve. It acts only when Room is the last thing carved (its
// aligned end equals FUsed) and Keep is not above Bytes. Example: Room at offset 64 with Bytes 100
// makes FUsed 176; Keep 20 sets FUsed to 64 + 32 = 96.
void TSharedBlockPool::Shrink(const uint8_t* Room, size_t Bytes, size_t Keep) noexcept {
    const auto* base = reinterpret_cast<const uint8_t*>(FBlock);
    if (!FBlock || Keep > Bytes || Room + Align16(Bytes) != base + FUsed) return;
    FUsed = static_cast<size_t>(Room - base) + Align16(Keep);
}

// Detaches the pool from its block; the block is freed only if no carved object still holds it.
void TSharedBlockPool::Reset() noexcept {
    if (TSharedBlock* block = std::exchange(FBlock, nullptr)) block->Leave();
    FUsed = FSize = 0;
}

// --- TCRBlobData: pieces ---

TCRBlobData::~TCRBlobData() {
    // Frees every piece in the chain; FreePiece leaves pieces that live inside a shared block to
    // that block.
    while (FFirstPiece) {
        PPieceHeader next = FFirstPiece->Next;
        FreePiece(FFirstPiece);
        FFirstPiece = next;
    }
}

// Allocates the header and Size data bytes in one malloc. The piece starts unlinked, empty and not
// marked as living in a block. A Size of zero or less is an assertion failure, so callers with
// lengths that may be empty must check first.
PPieceHeader TCRBlobData::AllocPiece(int Size) {
    if (Size <= 0) Failed(__LINE__);
    auto* piece = static_cast<PPieceHeader>(std::malloc(sizeof(TPieceHeader) + static_cast<size_t>(Size)));
    if (!piece) throw rtl::EOutOfMemory("Out of memory");
    piece->Blob = nullptr;
    piece->Size = Size;
    piece->Used = 0;
    piece->Prev = nullptr;
    piece->Next = nullptr;
    piece->Test = 0;
    return piece;
}

void TCRBlobData::FreePiece(PPieceHeader Piece) noexcept {
    // A piece made with its contents goes with their allocation.
    if (Piece->Test != PieceInBlock) std::free(Piece);
}

// Walks from the first piece to link Piece at the end, so the cost grows with the piece count; it
// also marks this blob as the owner.
void TCRBlobData::AppendPiece(PPieceHeader Piece) {
    Piece->Blob = this;
    Piece->Next = nullptr;
    if (!FFirstPiece) {
        Piece->Prev = nullptr;
        FFirstPiece = Piece;
        return;
    }
    PPieceHeader last = FFirstPiece;
    while (last->Next) last = last->Next;
    last->Next = Piece;
    Piece->Prev = last;
}

// Unlinks and frees a piece, which must belong to this blob's chain.
void TCRBlobData::DeletePiece(PPieceHeader Piece) {
    if (Piece->Blob != this) Failed(__LINE__);
    if (Piece->Prev)
        Piece->Prev->Next = Piece->Next;
    else
        FFirstPiece = Piece->Next;
    if (Piece->Next) Piece->Next->Prev = Piece->Prev;
    FreePiece(Piece);
}

// Resizes a piece, keeping its place in the chain and up to Size bytes of its contents; a Size of
// zero or less frees it and sets Piece to null. Piece is passed by reference because its address
// may change. A piece not owned by this blob, such as CompressFrom's unlinked one, is resized
// without touching any chain.
void TCRBlobData::ReallocPiece(PPieceHeader& Piece, int Size) {
    if (Size <= 0) {
        if (Piece->Blob == this)
            DeletePiece(Piece);
        else
            FreePiece(Piece);
        Piece = nullptr;
        return;
    }
    PPieceHeader moved;
    if (Piece->Test == PieceInBlock) {
        // Moves out of the block, which keeps its bytes until the block goes.
        moved = AllocPiece(Size);
        const int keep = std::min(Piece->Used, Size);
        if (keep > 0) std::memcpy(PieceData(moved), PieceData(Piece), static_cast<size_t>(keep));
        moved->Blob = Piece->Blob;
        moved->Used = Piece->Used;
        moved->Prev = Piece->Prev;
        moved->Next = Piece->Next;
    } else {
        moved = static_cast<PPieceHeader>(std::realloc(Piece, sizeof(TPieceHeader) + static_cast<size_t>(Size)));
        if (!moved) throw rtl::EOutOfMemory("Out of memory");
    }
    moved->Size = Size;
    // Shrinking cuts Used to fit, e.g. Used 100 resized to 60 becomes 60.
    moved->Used = std::min(moved->Used, Size);
    // The old address is gone after realloc or a move, so the neighbours and the first-piece
    // pointer are repointed, but only for a piece in this chain.
    if (moved->Blob == this) {
        if (moved->Prev)
            moved->Prev->Next = moved;
        else
            FFirstPiece = moved;
        if (moved->Next) moved->Next->Prev = moved;
    }
    Piece = moved;
}

// Trims spare room so the allocation equals Used; a Used of zero frees the piece and leaves Piece
// null.
void TCRBlobData::CompressPiece(PPieceHeader& Piece) {
    if (Piece->Used < Piece->Size) ReallocPiece(Piece, Piece->Used);
}

// Replaces the chain with one piece holding all used bytes in order; zero or one piece is left as
// is, and a chain with no used bytes is cleared. Example: pieces with Used 10, 0 and 5 become one
// piece with Used 15.
void TCRBlobData::MergePieces() {
    if (!FFirstPiece || !FFirstPiece->Next) return;
    int64_t total = RawSize();
    if (total == 0) {
        Clear();
        return;
    }
    // One piece is limited to the int32 range.
    if (total > std::numeric_limits<int32_t>::max()) Failed(__LINE__);
    PPieceHeader piece = AllocPiece(static_cast<int>(total));
    int64_t done = 0;
    for (PPieceHeader p = FFirstPiece; p; p = p->Next) {
        std::memcpy(PieceData(piece) + done, PieceData(p), static_cast<size_t>(p->Used));
        done += p->Used;
    }
    piece->Used = static_cast<int32_t>(total);
    // The qualified call skips any subclass override of Clear.
    TCRBlobData::Clear();
    AppendPiece(piece);
}

// Replaces the contents with a single-piece copy of Source's stored bytes, exactly as stored, so
// compressed contents are copied still compressed.
void TCRBlobData::CopyPiecesFrom(const TCRBlobData& Source) {
    TCRBlobData::Clear();
    int64_t total = Source.RawSize();
    if (total == 0) return;
    if (total > std::numeric_limits<int32_t>::max()) Failed(__LINE__);
    PPieceHeader piece = AllocPiece(static_cast<int>(total));
    int64_t done = 0;
    for (PPieceHeader p = Source.FFirstPiece; p; p = p->Next) {
        std::memcpy(PieceData(piece) + done, PieceData(p), static_cast<size_t>(p->Used));
        done += p->Used;
    }
    piece->Used = static_cast<int32_t>(total);
    AppendPiece(piece);
}

// --- TCRBlobData: contents ---

int64_t TCRBlobData::RawSize() const noexcept {
    // Sums Used and ignores spare room; for compressed contents this is the stored size, not the
    // value's size.
    int64_t n = 0;
    for (PPieceHeader p = FFirstPiece; p; p = p->Next) n += p->Used;
    return n;
}

int64_t TCRBlobData::GetSize() { return RawSize(); }

// Makes new, empty contents with the same piece size; the callers here take it with Adopt.
TCRBlobData* TCRBlobData::CreateEmpty() const {
    TCRBlobData* data = CreateSharedObject<TCRBlobData>();
    data->SetPieceSize(FPieceSize);
    return data;
}

// Shrinking truncates; growing appends one zero-filled piece of the difference, e.g. size 10 set
// to 25 appends 15 zero bytes.
void TCRBlobData::SetSize(int64_t Value) {
    int64_t size = GetSize();
    if (Value < size) {
        Truncate(Value);
    } else if (Value > size) {
        int64_t add = Value - size;
        if (add > std::numeric_limits<int32_t>::max()) Failed(__LINE__);
        PPieceHeader piece = AllocPiece(static_cast<int>(add));
        std::memset(PieceData(piece), 0, static_cast<size_t>(add));
        piece->Used = static_cast<int32_t>(add);
        AppendPiece(piece);
    }
}

void TCRBlobData::Clear() {
    while (FFirstPiece) DeletePiece(FFirstPiece);
}

// Keeps the first NewSize bytes by lowering Used piece by piece. Pieces are not freed, so later
// ones may keep Used 0 with their allocation. Example: Used 10, 10, 10 with NewSize 15 become 10,
// 5, 0.
void TCRBlobData::Truncate(int64_t NewSize) {
    if (NewSize <= 0) {
        TCRBlobData::Clear();
        return;
    }
    int64_t start = 0;
    for (PPieceHeader p = FFirstPiece; p; p = p->Next) {
        int64_t keep = std::clamp<int64_t>(NewSize - start, 0, p->Used);
        start += p->Used;
        p->Used = static_cast<int32_t>(keep);
    }
}

bool TCRBlobData::IsEmpty() { return FFirstPiece == nullptr; }

// Copies up to Count bytes from Position across the pieces and returns how many it copied. A Count
// of zero or less, or one past the end, means read to the end; a negative Position or one past the
// end gives 0. Example: pieces of 10 and 10, Position 8, Count 5 take 2 bytes from the first piece
// and 3 from the second.
int64_t TCRBlobData::Read(int64_t Position, int64_t Count, void* Dest) {
    if (!FFirstPiece || Position < 0) return 0;
    int64_t size = RawSize();
    if (Position > size) return 0;
    if (Count <= 0 || Count > size - Position) Count = size - Position;
    auto* dest = static_cast<uint8_t*>(Dest);
    int64_t start = 0, done = 0;
    for (PPieceHeader p = FFirstPiece; p && done < Count; p = p->Next) {
        int64_t end = start + p->Used;
        if (Position + done < end) {
            int64_t from = Position + done - start;
            int64_t n = std::min<int64_t>(Count - done, p->Used - from);
            std::memcpy(dest + done, PieceData(p) + from, static_cast<size_t>(n));
            done += n;
        }
        start = end;
    }
    return done;
}

// Overwrites in place, then extends into the last piece's spare room, then appends new pieces of
// at most FPieceSize. Position is clamped to 0..size, so a write past the end appends rather than
// leaving a gap.
void TCRBlobData::Write(int64_t Position, int64_t Count, const void* Source) {
    if (Count <= 0) return;
    int64_t size = RawSize();
    int64_t pos = std::clamp<int64_t>(Position, 0, size);
    int64_t total = size;
    auto* src = static_cast<const uint8_t*>(Source);
    int64_t remaining = Count;
    int64_t start = 0;
    for (PPieceHeader p = FFirstPiece; p && remaining > 0; p = p->Next) {
        // Spare room of a piece is filled only at the very end, where nothing follows its bytes.
        bool inside = pos < start + p->Used;
        // The end of a piece that has spare room, when it is also the end of the whole value.
        bool atEnd = pos == start + p->Used && p->Used < p->Size && pos == total;
        if (inside || atEnd) {
            int64_t from = pos - start;
            if (from > p->Used) Failed(__LINE__);
            // Where bytes follow in later pieces, this piece's spare room is no part of the value.
            const bool last = start + p->Used == total;
            // Example: the last piece has Used 6 and Size 16, pos is at 6 and remaining is 20; n
            // is 10, Used becomes 16, and 10 bytes are left for new pieces.
            int64_t n = std::min<int64_t>(remaining, (last ? p->Size : p->Used) - from);
            std::memcpy(PieceData(p) + from, src, static_cast<size_t>(n));
            if (from + n > p->Used) {
                total += from + n - p->Used;
                p->Used = static_cast<int32_t>(from + n);
            }
            pos += n;
            src += n;
            remaining -= n;
        }
        start += p->Used;
    }
    while (remaining > 0) {
        // A piece size of zero or less would make AllocPiece fail here.
        int n = static_cast<int>(std::min<int64_t>(remaining, FPieceSize));
        PPieceHeader piece = AllocPiece(n);
        std::memcpy(PieceData(piece), src, static_cast<size_t>(n));
        piece->Used = n;
        AppendPiece(piece);
        src += n;
        remaining -= n;
    }
}

// --- TCRBlobData: text forms ---

void TCRBlobData::ConvertLineBreaks(bool Unicode, bool Expand) {
    // Reads the whole value and builds new pieces. Expand puts CR before each LF that lacks one:
    // "a\nb" becomes "a\r\nb", and "\r\n" stays. Collapse drops each CR that is followed by LF:
    // "a\r\nb" becomes "a\nb", and a lone CR stays. The chain is swapped only at the end.
    int64_t size = GetSize();
    if (size == 0) return;
    TBytes in(static_cast<size_t>(size));
    Read(0, 0, in.data());
    const size_t unit = Unicode ? 2 : 1;
    const size_t units = in.size() / unit;
    // Unit i as one byte, or as two bytes little-endian for UTF-16.
    auto at = [&](size_t i) -> uint16_t {
        if (!Unicode) return in[i];
        return static_cast<uint16_t>(in[2 * i] | (in[2 * i + 1] << 8));
    };

    // New pieces are sized by the input still to convert.
    std::vector<PPieceHeader> pieces;
    PPieceHeader cur = nullptr;
    size_t inputPos = 0;  // bytes consumed
    auto emitByte = [&](uint8_t b) {
        if (!cur || cur->Used == cur->Size) {
            int64_t left = static_cast<int64_t>(in.size() - inputPos);
            int64_t n;
            // Expanding may double each LF, so new room is twice the input left, up to FPieceSize;
            // collapsing never outgrows the input. Example: FPieceSize 1000 and 100 bytes left
            // give 200 when expanding.
            if (Expand)
                n = left < FPieceSize / 2 ? 2 * left : FPieceSize;
            else
                n = std::min<int64_t>(left, FPieceSize);
            // At least one unit, so a piece is never sized zero.
            cur = AllocPiece(static_cast<int>(std::max<int64_t>(n, static_cast<int64_t>(unit))));
            pieces.push_back(cur);
        }
        PieceData(cur)[cur->Used++] = b;
    };
    auto emit = [&](uint16_t ch) {
        emitByte(static_cast<uint8_t>(ch & 0xFF));
        if (Unicode) emitByte(static_cast<uint8_t>(ch >> 8));
    };
    // If an allocation throws midway, the new pieces are freed and the old contents stay
    // untouched.
    try {
        for (size_t i = 0; i < units; ++i) {
            uint16_t ch = at(i);
            if (Expand) {
                if (ch == 10 && (i == 0 || at(i - 1) != 13)) emit(13);
                emit(ch);
            } else if (!(ch == 13 && i + 1 < units && at(i + 1) == 10)) {
                emit(ch);
            }
            inputPos += unit;
        }
        // An odd trailing byte of UTF-16 contents is kept as it was.
        for (size_t i = units * unit; i < in.size(); ++i) {
            inputPos = i;
            emitByte(in[i]);
        }
    } catch (...) {
        for (PPieceHeader p : pieces) FreePiece(p);
        throw;
    }
    TCRBlobData::Clear();
    for (PPieceHeader p : pieces) AppendPiece(p);
}

void TCRBlobData::ExpandLineBreaks(bool Unicode) { ConvertLineBreaks(Unicode, true); }
void TCRBlobData::CollapseLineBreaks(bool Unicode) { ConvertLineBreaks(Unicode, false); }

// The ANSI code page is single-byte: one character is one byte, or two bytes of UTF-16.
int64_t TCRBlobData::GetSizeAsAnsi() { return GetSize() / 2; }
int64_t TCRBlobData::GetSizeAsUnicode() { return GetSize() * 2; }
int64_t TCRBlobData::TranslatePositionToUnicode(int64_t AnsiPosition) { return AnsiPosition * 2; }
int64_t TCRBlobData::TranslatePositionToAnsi(int64_t UnicodePosition) { return UnicodePosition / 2; }

// --- TBlob ---

void TBlob::AfterConstruction() { FData = TDataRef::Adopt(CreateBlobData()); }

TBlob::~TBlob() { FTest = 0; }

TBlob* TBlob::CreateClone() { return CreateSharedObject<TBlob>(FIsUnicode); }

TCRBlobData* TBlob::CreateBlobData() { return CreateSharedObject<TCRBlobData>(); }

// Throws SInvalidBlob unless the marker is valid and contents exist.
void TBlob::CheckValid() const {
#ifndef NDEBUG
    // Only a blob made with new skips the second phase that gives it contents: debug builds stop
    // at the maker's mistake rather than report it as a bad value.
    if (FTest == BlobValid && !FData)
        rtl::AssertFail(AnsiString(ClassName()) + " was made without CreateSharedObject", MemDataUnit, __LINE__);
#endif
    if (FTest != BlobValid || !FData) throw rtl::Exception(SInvalidBlob);
}

// In cache mode the first change after a commit saves the rollback; later changes reuse it, so
// Cancel returns to the state before the first change.
void TBlob::PrepareChange() {
    if (FNeedRollback && !HasRollback()) SaveToRollback();
}

// Makes a blob of the same kind and Unicode setting. FromRollback gives it the rollback contents,
// or the current ones when none were saved; WithData gives it the current ones. Contents are
// shared, since SetContents retains them. Detach hands the caller the reference.
TBlob* TBlob::Clone(bool FromRollback, bool WithData) {
    auto blob = rtl::TSharedRef<TBlob>::Adopt(CreateClone());
    if (FromRollback && FEmptyRollback) {
        // Empty contents of this blob's own kind, as a shared rollback object would be.
        TDataRef empty = TDataRef::Adopt(CreateBlobData());
        blob->SetContents(empty.get());
    } else if (FromRollback) {
        blob->SetContents(FRollback ? FRollback.get() : FData.get());
    } else if (WithData) {
        blob->SetContents(FData.get());
    }
    return blob.Detach();
}

// Shares Other's contents object rather than copying it.
void TBlob::AssignContents(TBlob* Other) { SetContents(Other->FData.get()); }

// Refused while the rollback is being viewed, and for null contents.
void TBlob::SetContents(TCRBlobData* Contents) {
    if (FStoredData || !Contents) Failed(__LINE__);
    FData = TDataRef::Retain(Contents);
}

// Only a blob in cache mode keeps a rollback.
void TBlob::SaveToRollback() {
    if (!FNeedRollback) throw rtl::Exception(SBlobMustBeInCacheMode);
    CheckValid();
    if (FData->IsEmpty() && FData->RefCount() == 1) {
        // Nobody else sees these contents: the blob goes on with them, the rollback is empty.
        FRollback.reset();
        FEmptyRollback = true;
        return;
    }
    // The current contents object becomes the rollback copy as it is; the blob goes on with a
    // copy, so other blobs sharing the old contents keep seeing them unchanged.
    TDataRef copy = TDataRef::Adopt(FData->CreateEmpty());
    copy->CopyPiecesFrom(*FData);
    FRollback = std::move(FData);
    FEmptyRollback = false;
    FData = std::move(copy);
}

int64_t TBlob::GetSize() {
    CheckValid();
    return FData->GetSize();
}

void TBlob::SetSize(int64_t Value) {
    CheckValid();
    // A shrinking size loses bytes: keep them for Cancel like any other change.
    PrepareChange();
    FData->SetSize(Value);
}

// Changeable only while empty, since existing bytes would otherwise be read in the other unit
// size.
void TBlob::SetIsUnicode(bool Value) {
    if (Value == FIsUnicode) return;
    if (GetSize() > 0) throw rtl::Exception(SCannotChangeIsUnicode);
    FIsUnicode = Value;
}

// Allowed only on a Unicode blob; GetSizeAsUnicode is allowed only on an ANSI one, and the wrong
// way round is an assertion failure.
int64_t TBlob::GetSizeAsAnsi() {
    if (!FIsUnicode) Failed(__LINE__);
    CheckValid();
    return FData->GetSizeAsAnsi();
}

int64_t TBlob::GetSizeAsUnicode() {
    if (FIsUnicode) Failed(__LINE__);
    CheckValid();
    return FData->GetSizeAsUnicode();
}

int64_t TBlob::Read(int64_t Position, int64_t Count, void* Dest) {
    CheckValid();
    CheckValue();
    return FData->Read(Position, Count, Dest);
}

void TBlob::Write(int64_t Position, int64_t Count, const void* Source) {
    CheckValid();
    PrepareChange();
    FData->Write(Position, Count, Source);
}

void TBlob::Clear() {
    CheckValid();
    // Clearing empty contents is no change, so no rollback is saved for it.
    if (FData->IsEmpty()) return;
    PrepareChange();
    FData->Clear();
}

void TBlob::Truncate(int64_t NewSize) {
    CheckValid();
    PrepareChange();
    FData->Truncate(NewSize);
}

bool TBlob::IsEmpty() {
    CheckValid();
    return FData->IsEmpty();
}

// Leaves the value unchanged, so no rollback is saved.
void TBlob::MergePieces() {
    CheckValid();
    FData->MergePieces();
}

// Clears, then copies the stream from its start in chunks of one piece size; only the first Write
// saves a rollback.
void TBlob::LoadFromStream(rtl::TStream& Stream) {
    Clear();
    Stream.SetPosition(0);
    std::vector<uint8_t> chunk(static_cast<size_t>(FData->PieceSize()));
    int64_t pos = 0;
    for (;;) {
        int64_t n = Stream.Read(chunk.data(), static_cast<int64_t>(chunk.size()));
        if (n <= 0) break;
        Write(pos, n, chunk.data());
        pos += n;
    }
}

// Empties the stream, then writes the value from its start in chunks of one piece size.
void TBlob::SaveToStream(rtl::TStream& Stream) {
    CheckValid();
    Stream.SetSize(0);
    Stream.SetPosition(0);
    int64_t size = GetSize();
    if (size == 0) return;
    // Read whole, so compressed contents are expanded once, straight into the buffer.
    std::vector<uint8_t> all(static_cast<size_t>(size));
    int64_t got = Read(0, 0, all.data());
    int64_t chunk = FData->PieceSize();
    for (int64_t pos = 0; pos < got; pos += chunk) Stream.WriteBuffer(all.data() + pos, std::min(chunk, got - pos));
}

// Drops the rollback; the next change saves a new one.
void TBlob::Commit() {
    FEmptyRollback = false;
    FRollback.reset();
}

// Restores the state saved by the first change. It first leaves any rollback view so that FData
// holds the current contents.
void TBlob::Cancel() {
    if (!HasRollback()) return;
    if (FStoredData) ViewRollback(false);
    if (FEmptyRollback) {
        // Back to empty contents; shared ones are left to their other holders.
        if (FData->RefCount() == 1) {
            FData->Clear();
        } else {
            FData = TDataRef::Adopt(FData->CreateEmpty());
        }
        FEmptyRollback = false;
        return;
    }
    FData = std::move(FRollback);
}

// True shows the rollback contents while keeping the current ones in FStoredData; false restores
// them. An empty rollback is first made into an empty contents object, so there is something to
// show.
void TBlob::ViewRollback(bool Value) {
    if (Value && FEmptyRollback && !FStoredData) {
        FRollback = TDataRef::Adopt(FData->CreateEmpty());
        FEmptyRollback = false;
    }
    if (Value) {
        if (FRollback && !FStoredData) {
            FStoredData = std::move(FData);
            FData = FRollback;
        }
    } else if (FStoredData) {
        FData = std::move(FStoredData);
    }
}

AnsiString TBlob::GetAsAnsiString() {
    if (FIsUnicode) return rtl::WideToAnsi(GetAsWideString());
    // Plain contents in one piece, as a fetch leaves them, are copied once, unless a subclass
    // reads them its own way.
    if (typeid(*this) == typeid(TCompressedBlob) || typeid(*this) == typeid(TBlob)) {
        CheckValid();
        TCRBlobData* data = FData.get();
        const PPieceHeader first = data->FirstPiece();
        // Plain means the bytes are stored as they are, with no compressed header.
        const bool plain =
            typeid(*data) == typeid(TCRBlobData) || (typeid(*data) == typeid(TCompressedBlobData) &&
                                                     !static_cast<const TCompressedBlobData*>(data)->IsCompressed());
        if (plain && !first) return AnsiString();
        if (plain && !first->Next)
            return AnsiString(reinterpret_cast<const char*>(PieceData(first)), static_cast<size_t>(first->Used));
    }
    // General path: sized by the value, then cut to what Read returned.
    AnsiString s(static_cast<size_t>(GetSize()), '\0');
    s.resize(static_cast<size_t>(Read(0, 0, s.data())));
    return s;
}

void TBlob::SetAsAnsiString(std::string_view Value) {
    if (FIsUnicode) {
        SetAsWideString(rtl::AnsiToWide(Value));
        return;
    }
    Clear();
    Write(0, static_cast<int64_t>(Value.size()), Value.data());
}

// Copies byte pairs into the UTF-16 string in memory order; an odd trailing byte is dropped by got
// / 2.
WideString TBlob::GetAsWideString() {
    if (!FIsUnicode) return rtl::AnsiToWide(GetAsAnsiString());
    int64_t size = GetSize();
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    int64_t got = Read(0, 0, bytes.data());
    WideString s(static_cast<size_t>(got / 2), u'\0');
    if (!s.empty()) std::memcpy(s.data(), bytes.data(), s.size() * 2);
    return s;
}

void TBlob::SetAsWideString(std::u16string_view Value) {
    if (!FIsUnicode) {
        SetAsAnsiString(rtl::WideToAnsi(Value));
        return;
    }
    Clear();
    // Stores each char16_t as two bytes in memory order.
    Write(0, static_cast<int64_t>(Value.size() * 2), Value.data());
}

TBytes TBlob::GetAsBytes() {
    TBytes b(static_cast<size_t>(GetSize()));
    b.resize(static_cast<size_t>(Read(0, 0, b.data())));
    return b;
}

void TBlob::SetAsBytes(const TBytes& Value) {
    Clear();
    Write(0, static_cast<int64_t>(Value.size()), Value.data());
}

// Line breaks are rewritten in the blob's unit size, 1 or 2 bytes.
void TBlob::ExpandLineBreaks() {
    CheckValid();
    PrepareChange();
    FData->ExpandLineBreaks(FIsUnicode);
}

void TBlob::CollapseLineBreaks() {
    CheckValid();
    PrepareChange();
    FData->CollapseLineBreaks(FIsUnicode);
}

// --- TCompressedBlobData ---

namespace {

// The most a deflate stream of n bytes can expand to (about 1032:1), with room for tiny streams.
uint64_t MaxInflatedSize(uint64_t streamBytes) { return streamBytes * 1032 + 1024; }

}  // namespace

// True when the first piece begins with the marker; a marker split across pieces is not seen.
bool TCompressedBlobData::IsCompressed() const noexcept {
    return FFirstPiece && FFirstPiece->Used >= static_cast<int32_t>(sizeof CompressedBlobMarker) &&
           std::memcmp(PieceData(FFirstPiece), CompressedBlobMarker, sizeof CompressedBlobMarker) == 0;
}

// Reads the header, whose value size sits little-endian in bytes 16 to 19. It rejects zero and any
// size the stream could not expand to. Example: 10 stream bytes after the header allow at most 10
// * 1032 + 1024 = 11344.
uint32_t TCompressedBlobData::CheckedUncompressedSize() {
    int64_t raw = RawSize();
    if (raw <= CompressedHeaderSize) throw rtl::Exception(SInvalidCompressedBlobSize);
    uint8_t header[CompressedHeaderSize];
    TCRBlobData::Read(0, CompressedHeaderSize, header);
    uint32_t size = static_cast<uint32_t>(header[16]) | static_cast<uint32_t>(header[17]) << 8 |
                    static_cast<uint32_t>(header[18]) << 16 | static_cast<uint32_t>(header[19]) << 24;
    if (size == 0 || size > MaxInflatedSize(static_cast<uint64_t>(raw - CompressedHeaderSize)))
        throw rtl::Exception(SInvalidCompressedBlobSize);
    return size;
}

// Merges the pieces so the stream is contiguous, checks the marker, then inflates the stream
// behind the header into Dest and returns the count produced. Decompressor errors are rethrown as
// SInvalidCompressedBlobData.
int64_t TCompressedBlobData::Decompress(void* Dest, int64_t DestLen) {
    if (!FFirstPiece) Failed(__LINE__);
    CheckCompressorLinked();
    MergePieces();
    if (FFirstPiece->Next) Failed(__LINE__);
    int32_t used = FFirstPiece->Used;
    if (used <= CompressedHeaderSize) throw rtl::Exception(SInvalidCompressedBlobSize);
    if (std::memcmp(PieceData(FFirstPiece), CompressedBlobMarker, sizeof CompressedBlobMarker) != 0)
        throw rtl::Exception(SInvalidCompressedBlobHeader);
    // The destination capacity is capped to the uint32 range and updated by DoUncompress to the
    // count produced.
    uint32_t produced = static_cast<uint32_t>(std::min<int64_t>(DestLen, std::numeric_limits<uint32_t>::max()));
    try {
        DoUncompress(Dest, produced, PieceData(FFirstPiece) + CompressedHeaderSize,
                     static_cast<uint32_t>(used - CompressedHeaderSize));
    } catch (const rtl::Exception&) {
        throw rtl::Exception(SInvalidCompressedBlobData);
    }
    return produced;
}

// Returns false and leaves the contents untouched when the input is too small or too large, the
// compressor fails, or the result is not smaller. On success the contents become one piece:
// marker, size in bytes 16 to 19, then the stream. Example: Count 1000 gives capacity 200 + 1000 +
// 32 = 1232.
bool TCompressedBlobData::CompressFrom(const void* Source, int64_t Count) {
    CheckCompressorLinked();
    if (Count <= MinCompressSize) return false;
    int64_t capacity = Count / 5 + Count + 32;
    if (capacity > std::numeric_limits<int32_t>::max()) return false;
    PPieceHeader piece = AllocPiece(static_cast<int>(capacity));
    // The stream goes behind the header: its room is the capacity less the header.
    uint32_t len = static_cast<uint32_t>(capacity - CompressedHeaderSize);
    try {
        DoCompress(PieceData(piece) + CompressedHeaderSize, len, Source, static_cast<uint32_t>(Count));
    } catch (const rtl::Exception&) {
        FreePiece(piece);
        return false;
    }
    // Compression must make the stored form strictly smaller than the source.
    if (CompressedHeaderSize + static_cast<int64_t>(len) >= Count) {
        FreePiece(piece);
        return false;
    }
    uint8_t* d = PieceData(piece);
    std::memcpy(d, CompressedBlobMarker, sizeof CompressedBlobMarker);
    uint32_t n = static_cast<uint32_t>(Count);
    d[16] = static_cast<uint8_t>(n);
    d[17] = static_cast<uint8_t>(n >> 8);
    d[18] = static_cast<uint8_t>(n >> 16);
    d[19] = static_cast<uint8_t>(n >> 24);
    piece->Used = static_cast<int32_t>(CompressedHeaderSize + len);
    try {
        // Trims spare room; the piece is still unlinked, so ReallocPiece leaves the chain alone.
        ReallocPiece(piece, piece->Used);
    } catch (...) {
        FreePiece(piece);
        throw;
    }
    TCRBlobData::Clear();
    AppendPiece(piece);
    return true;
}

// Returns true only when the stored form changed; it returns false when empty, already in the
// requested state, or when compression would not help. Expanding allocates exactly the size in the
// header and requires the decompressor to produce exactly that many bytes.
bool TCompressedBlobData::SetCompressed(bool Value) {
    if (!FFirstPiece || Value == IsCompressed()) return false;
    if (Value) {
        if (RawSize() <= MinCompressSize) return false;
        MergePieces();
        return CompressFrom(PieceData(FFirstPiece), FFirstPiece->Used);
    }
    uint32_t size = CheckedUncompressedSize();
    if (size > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()))
        throw rtl::Exception(SInvalidCompressedBlobSize);
    PPieceHeader piece = AllocPiece(static_cast<int>(size));
    int64_t produced;
    try {
        produced = Decompress(PieceData(piece), size);
    } catch (...) {
        FreePiece(piece);
        throw;
    }
    if (produced != static_cast<int64_t>(size)) {
        FreePiece(piece);
        throw rtl::Exception(SInvalidUncompressedBlobSize);
    }
    piece->Used = static_cast<int32_t>(size);
    TCRBlobData::Clear();
    AppendPiece(piece);
    return true;
}

// A compressed value's size comes from its header, not from the stored bytes.
int64_t TCompressedBlobData::GetSize() {
    if (IsCompressed()) return CheckedUncompressedSize();
    return RawSize();
}

void TCompressedBlobData::SetSize(int64_t Value) {
    // Bytes cut off or added belong to the value, not to its zlib stream: expand it first.
    if (Value != 0 && IsCompressed() && Value != GetSize()) SetCompressed(false);
    TCRBlobData::SetSize(Value);
}

void TCompressedBlobData::Truncate(int64_t NewSize) {
    // Truncating to zero just clears, so it needs no expansion.
    if (NewSize != 0 && IsCompressed()) SetCompressed(false);
    TCRBlobData::Truncate(NewSize);
}

// A whole read expands into the caller's buffer; a partial read expands the stored contents for
// good.
int64_t TCompressedBlobData::Read(int64_t Position, int64_t Count, void* Dest) {
    if (IsCompressed()) {
        int64_t size = CheckedUncompressedSize();
        // A whole read expands straight into the reader's buffer.
        if (Position == 0 && (Count <= 0 || Count >= size)) return Decompress(Dest, size);
        SetCompressed(false);
    }
    return TCRBlobData::Read(Position, Count, Dest);
}

void TCompressedBlobData::Write(int64_t Position, int64_t Count, const void* Source) {
    // A whole value, written into empty contents or over a compressed one, is stored compressed
    // when that saves room; a partial write goes to the plain bytes.
    const bool compressed = IsCompressed();
    // Example: over compressed contents of value size 500, a write of 500 bytes at 0 replaces the
    // value whole, while a write of 10 bytes at 0 expands it first.
    if ((compressed && Position == 0 && Count == static_cast<int64_t>(CheckedUncompressedSize())) ||
        (!compressed && RawSize() == 0)) {
        if (Count > MinCompressSize && CompressFrom(Source, Count)) return;
        TCRBlobData::Clear();
        TCRBlobData::Write(0, Count, Source);
        return;
    }
    if (compressed) SetCompressed(false);
    TCRBlobData::Write(Position, Count, Source);
}

// Keeps the compressed kind, so copies made by SaveToRollback still read through the header.
TCRBlobData* TCompressedBlobData::CreateEmpty() const {
    TCRBlobData* data = CreateSharedObject<TCompressedBlobData>();
    data->SetPieceSize(FPieceSize);
    return data;
}

// --- TCompressedBlob ---

TCRBlobData* TCompressedBlob::CreateBlobData() { return CreateSharedObject<TCompressedBlobData>(); }

// Fills from a plain buffer through the callback form; the fill reports all Bytes as written.
TCompressedBlob* TCompressedBlob::CreateFilled(bool IsUnicode, const void* Data, size_t Bytes, TSharedBlockPool& Pool) {
    struct TSource {
        const void* Data;
        size_t Bytes;
    } source{Data, Bytes};
    return CreateFilled(
        IsUnicode, Bytes, Pool,
        [](void* Context, uint8_t* Dest) {
            const auto* src = static_cast<const TSource*>(Context);
            if (src->Bytes) std::memcpy(Dest, src->Data, src->Bytes);
            return src->Bytes;
        },
        &source);
}

// Places the blob, its contents object, a piece header and the bytes in one carved region, in that
// order at 16-aligned offsets. Fill writes at most MaxBytes and returns the count; Shrink gives
// the unused tail back to the pool. With zero bytes, no piece is made and only the two objects get
// room.
TCompressedBlob* TCompressedBlob::CreateFilled(bool IsUnicode, size_t MaxBytes, TSharedBlockPool& Pool, TFillFunc Fill,
                                               void* Context) {
    if (MaxBytes > static_cast<size_t>(std::numeric_limits<int32_t>::max())) Failed(__LINE__);
    constexpr size_t dataAt = Align16(sizeof(TCompressedBlob));
    constexpr size_t pieceAt = dataAt + Align16(sizeof(TCompressedBlobData));
    constexpr size_t contentsAt = pieceAt + sizeof(TPieceHeader);
    TSharedBlock* block = nullptr;
    const size_t room = MaxBytes ? contentsAt + MaxBytes : pieceAt;
    uint8_t* mem = Pool.Carve(room, block);
    // The contents are written before any object is attached to the block: should the fill
    // throw, the room is merely left unused.
    size_t bytes = 0;
    if (MaxBytes) {
        bytes = Fill(Context, mem + contentsAt);
        // A fill reporting more than it was given room for is an assertion failure.
        if (bytes > MaxBytes) Failed(__LINE__);
        Pool.Shrink(mem, room, bytes ? contentsAt + bytes : pieceAt);
    }
    // Nothing below throws: the objects are plain constructions and the piece is linked by hand.
    auto* blob = new (mem) TCompressedBlob(IsUnicode);
    auto* data = new (mem + dataAt) TCompressedBlobData;
    // Both objects are attached to the block, so the block stays until both are released and the
    // pool lets go of it.
    block->Attach(blob);
    block->Attach(data);
    // The blob takes over the contents object's reference.
    blob->FData = TDataRef::Adopt(data);
    if (bytes) {
        auto* piece = reinterpret_cast<PPieceHeader>(mem + pieceAt);
        // Size equals Used, so there is no spare room; growing the value adds pieces or moves this
        // one out of the block.
        piece->Size = static_cast<int32_t>(bytes);
        piece->Used = static_cast<int32_t>(bytes);
        // The mark keeps FreePiece from freeing bytes the block owns and makes ReallocPiece copy
        // the piece out.
        piece->Test = PieceInBlock;
        data->AppendPiece(piece);
    }
    return blob;
}

// False for contents of the plain kind, such as ones shared in from a plain blob.
bool TCompressedBlob::IsCompressed() const {
    CheckValid();
    auto* data = dynamic_cast<TCompressedBlobData*>(FData.get());
    return data && data->IsCompressed();
}

bool TCompressedBlob::SetCompressed(bool Value) {
    CheckValid();
    auto* data = dynamic_cast<TCompressedBlobData*>(FData.get());
    return data && data->SetCompressed(Value);
}

}  // namespace store
