// Record items carved from blocks, with a free list of unused items.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include "data/store/DAConsts.h"
#include "data/store/MemData.h"
#include "data/store/MemData_Internal.h"

namespace store {

namespace {

[[noreturn]] void Failed(int line) { rtl::AssertFail(SAssertionFailure, MemDataUnit, line); }

// Kept pieces stay poisoned for the sanitizer: a record read after its record set let it go is
// still caught.
void Poison(void* Mem, size_t Bytes) noexcept {
#if defined(__SANITIZE_ADDRESS__)
    ASAN_POISON_MEMORY_REGION(Mem, Bytes);
#else
    (void)Mem, (void)Bytes;
#endif
}

void Unpoison(void* Mem, size_t Bytes) noexcept {
#if defined(__SANITIZE_ADDRESS__)
    ASAN_UNPOISON_MEMORY_REGION(Mem, Bytes);
#else
    (void)Mem, (void)Bytes;
#endif
}

class TMemoryReserve {
public:
    // Enough for a journal of ten thousand rows read again; a larger one gives the rest back.
    static constexpr size_t MaxBytes = size_t{16} << 20;

    void* Take(size_t Bytes) noexcept {
        std::lock_guard<std::mutex> lock(FLock);
        // Newest first: what was given back last is the likeliest to be in the cache still.
        for (size_t i = FPieces.size(); i-- > 0;) {
            const TPiece p = FPieces[i];
            if (p.Bytes < Bytes || p.Bytes - Bytes > Bytes / 4) continue;
            FPieces.erase(FPieces.begin() + static_cast<std::ptrdiff_t>(i));
            FBytes -= p.Bytes;
            Unpoison(p.Mem, p.Bytes);
            return p.Mem;
        }
        return nullptr;
    }

    bool Keep(void* Mem, size_t Bytes) noexcept {
        std::lock_guard<std::mutex> lock(FLock);
        if (FBytes + Bytes > MaxBytes) return false;
        try {
            FPieces.push_back({Mem, Bytes});
        } catch (...) {
            return false;
        }
        FBytes += Bytes;
        Poison(Mem, Bytes);
        return true;
    }

private:
    struct TPiece {
        void* Mem;
        size_t Bytes;
    };
    std::mutex FLock;
    std::vector<TPiece> FPieces;
    size_t FBytes = 0;
};

// Never destroyed: record sets freed while the process ends still give their memory to it.
TMemoryReserve& MemoryReserve() noexcept {
    static TMemoryReserve* reserve = new TMemoryReserve;
    return *reserve;
}

size_t BlockBytes(const TItemBlock* Block, size_t ItemSize) noexcept {
    return sizeof(TItemBlock) + static_cast<size_t>(Block->ItemCount) * ItemSize;
}

}  // namespace

namespace internal {

void* TakeReserved(size_t Bytes) noexcept { return MemoryReserve().Take(Bytes); }

bool Reserve(void* Mem, size_t Bytes) noexcept { return MemoryReserve().Keep(Mem, Bytes); }

}  // namespace internal

TBlockManager::~TBlockManager() { FreeAllBlocks(); }

void TBlockManager::AllocBlock(TItemBlock*& Block, int ItemCount, bool Zeroed) {
    if (ItemCount < 1 || ItemCount > 0xFFFF) Failed(__LINE__);
    size_t bytes = sizeof(TItemBlock) + static_cast<size_t>(ItemCount) * ItemSize();
    void* mem = internal::TakeReserved(bytes);
    if (mem && Zeroed) std::memset(mem, 0, bytes);
    if (!mem) mem = Zeroed ? std::calloc(1, bytes) : std::malloc(bytes);
    if (!mem) throw rtl::EOutOfMemory("Out of memory");
    Block = static_cast<TItemBlock*>(mem);
    Block->ItemCount = static_cast<uint16_t>(ItemCount);
    Block->UsedCount = static_cast<uint16_t>(ItemCount);
    Block->Newer = nullptr;
    Block->Older = FirstBlock;
    if (FirstBlock) FirstBlock->Newer = Block;
    FirstBlock = Block;
}

void TBlockManager::ShrinkBlock(TItemBlock*& Block, int ItemCount) {
    if (Block != FirstBlock || ItemCount < 1 || ItemCount > Block->ItemCount) Failed(__LINE__);
    if (ItemCount == Block->ItemCount) return;
    const size_t bytes = sizeof(TItemBlock) + static_cast<size_t>(ItemCount) * ItemSize();
    // A shrink that cannot be done leaves a block that is only larger than it needs to be.
    void* mem = std::realloc(Block, bytes);
    if (!mem) return;
    Block = static_cast<TItemBlock*>(mem);
    Block->ItemCount = static_cast<uint16_t>(ItemCount);
    Block->UsedCount = static_cast<uint16_t>(ItemCount);
    FirstBlock = Block;
    if (Block->Older) Block->Older->Newer = Block;
}

void TBlockManager::FreeBlock(TItemBlock* Block) {
    if (Block->Newer)
        Block->Newer->Older = Block->Older;
    else
        FirstBlock = Block->Older;
    if (Block->Older) Block->Older->Newer = Block->Newer;
    if (!internal::Reserve(Block, BlockBytes(Block, ItemSize()))) std::free(Block);
}

void TBlockManager::FreeAllBlocks() {
    // Oldest first: the newest blocks lie at the top of the heap, and freeing them first would
    // give memory back to the system once per block instead of once at the end. The reserve
    // takes them in the order the next read asks for them again.
    TItemBlock* block = FirstBlock;
    while (block && block->Older) block = block->Older;
    while (block) {
        TItemBlock* newer = block->Newer;
        if (!internal::Reserve(block, BlockBytes(block, ItemSize()))) std::free(block);
        block = newer;
    }
    FirstBlock = nullptr;
    FirstFree = nullptr;
}

void TBlockManager::AddFreeItem(TRecordItem* Item) {
    Item->CheckByte = ItemCheckFree;
    Item->Prev = nullptr;
    Item->Next = FirstFree;
    if (FirstFree) FirstFree->Prev = Item;
    FirstFree = Item;
}

void TBlockManager::UnlinkFree(TRecordItem* Item) noexcept {
    if (Item->Prev)
        Item->Prev->Next = Item->Next;
    else
        FirstFree = Item->Next;
    if (Item->Next) Item->Next->Prev = Item->Prev;
    Item->Prev = nullptr;
    Item->Next = nullptr;
}

void TBlockManager::AddFreeBlock() {
    TItemBlock* block = nullptr;
    AllocBlock(block, DefaultItemCount);
    // Pushed last to first, so items are handed out in address order.
    for (int i = block->ItemCount - 1; i >= 0; --i) {
        TRecordItem* item = BlockItem(block, i);
        item->Block = block;
        AddFreeItem(item);
    }
    block->UsedCount = 0;
}

void TBlockManager::AllocItem(TRecordItem*& Item) {
    if (!FirstFree) AddFreeBlock();
    TRecordItem* item = FirstFree;
    if (item->CheckByte != ItemCheckFree) Failed(__LINE__);
    UnlinkFree(item);
    item->CheckByte = ItemCheckUsed;
    item->Rollback = nullptr;
    item->Status = isUnmodified;
    item->UpdateResult = urNone;
    item->ApplyStamp = 0;
    item->InsertStamp = 0;
    item->Order = 0;
    item->FilterState = fsNotChecked;
    ++item->Block->UsedCount;
    Item = item;
}

void TBlockManager::FreeItem(TRecordItem* Item) {
    if (Item->CheckByte != ItemCheckUsed) Failed(__LINE__);
    TItemBlock* block = Item->Block;
    if (block->UsedCount != 1) {
        AddFreeItem(Item);
        --block->UsedCount;
        return;
    }
    // The block's last used item: its free items leave the list and the block goes.
    for (int i = 0; i < block->ItemCount; ++i) {
        TRecordItem* other = BlockItem(block, i);
        if (other == Item) continue;
        if (other->CheckByte != ItemCheckFree) Failed(__LINE__);
    }
    Item->CheckByte = ItemCheckFree;
    for (int i = 0; i < block->ItemCount; ++i) {
        TRecordItem* other = BlockItem(block, i);
        if (other != Item) UnlinkFree(other);
    }
    FreeBlock(block);
}

void TBlockManager::PutRecord(TRecordItem* Item, const void* Buffer) const {
    std::memcpy(RecordOf(Item), Buffer, static_cast<size_t>(RecordSize));
}

void TBlockManager::GetRecord(TRecordItem* Item, void* Buffer) const {
    std::memcpy(Buffer, RecordOf(Item), static_cast<size_t>(RecordSize));
}

void TBlockManager::CopyRecord(TRecordItem* Source, TRecordItem* Dest) const {
    std::memmove(RecordOf(Dest), RecordOf(Source), static_cast<size_t>(RecordSize));
}

}  // namespace store
