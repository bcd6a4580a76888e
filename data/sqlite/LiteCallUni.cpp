#include "data/sqlite/LiteCallUni.h"

#include <dlfcn.h>
#include <elf.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>

#include "data/sqlite/LiteConstsUni.h"
#include "data/sqlite/LiteStaticUni.h"
#include "framework/rtl/Exceptions.h"
#include "framework/rtl/Text.h"

namespace sqlite {

namespace detail {
void RaiseNotLinked() { throw rtl::Exception(SSQLiteNotLinked); }
void RaiseNoEncryption() { throw rtl::Exception(SEncryptionNotSupported); }
}  // namespace detail

namespace {

// Serialises Load and Unload of every table in the process.
std::mutex& ApiLoadLock() {
    static std::mutex lock;
    return lock;
}

template <class F>
void BindSlot(F& slot, void* address, F stub) {
    slot = address ? reinterpret_cast<F>(address) : stub;
}

// Opens, from Folder, the libraries File needs that the process does not hold yet, each after
// the ones it needs itself; a library the process already holds under that name serves as it is.
void OpenDependenciesFrom(const std::filesystem::path& Folder, const std::string& File,
                          std::vector<TModuleOwner>& Opened, std::set<std::string>& Seen) {
    for (const std::string& needed : NeededLibraries(File)) {
        if (!Seen.insert(needed).second || needed.find('/') != std::string::npos) continue;
        const std::filesystem::path candidate = Folder / needed;
        std::error_code ec;
        if (!std::filesystem::is_regular_file(candidate, ec)) continue;
        if (TModuleOwner held(TCloseModule(), ::dlopen(needed.c_str(), RTLD_NOW | RTLD_NOLOAD)); held) continue;
        OpenDependenciesFrom(Folder, candidate.string(), Opened, Seen);
        // One that does not open is left to the client library's own load to report.
        TModuleOwner dependency(TCloseModule(), ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL));
        if (dependency) Opened.push_back(std::move(dependency));
    }
}

}  // namespace

void TCloseModule::operator()(void* Module) const noexcept { ::dlclose(Module); }

std::vector<std::string> NeededLibraries(const std::string& FileName) {
    std::ifstream in(FileName, std::ios::binary);
    auto readAt = [&in](uint64_t Offset, void* Dest, size_t Size) {
        in.seekg(static_cast<std::streamoff>(Offset));
        in.read(static_cast<char*>(Dest), static_cast<std::streamsize>(Size));
        return static_cast<bool>(in);
    };
    Elf64_Ehdr header{};
    if (!readAt(0, &header, sizeof header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB ||
        header.e_phentsize != sizeof(Elf64_Phdr) || header.e_phnum == 0 || header.e_phnum == PN_XNUM)
        return {};
    std::vector<Elf64_Phdr> segments(header.e_phnum);
    if (!readAt(header.e_phoff, segments.data(), segments.size() * sizeof(Elf64_Phdr))) return {};
    // Addresses in the dynamic section are where the loader maps them; the file holds them where
    // their loadable segment begins.
    auto fileOffset = [&segments](uint64_t Address, uint64_t& Offset) {
        for (const Elf64_Phdr& s : segments)
            if (s.p_type == PT_LOAD && Address >= s.p_vaddr && Address - s.p_vaddr < s.p_filesz) {
                Offset = s.p_offset + (Address - s.p_vaddr);
                return true;
            }
        return false;
    };
    constexpr uint64_t MostDynamicBytes = 1 << 20, MostNameBytes = 16 << 20;
    for (const Elf64_Phdr& s : segments) {
        if (s.p_type != PT_DYNAMIC || s.p_filesz > MostDynamicBytes) continue;
        std::vector<Elf64_Dyn> entries(s.p_filesz / sizeof(Elf64_Dyn));
        if (!readAt(s.p_offset, entries.data(), entries.size() * sizeof(Elf64_Dyn))) return {};
        uint64_t names = 0, namesSize = 0;
        std::vector<uint64_t> needed;
        for (const Elf64_Dyn& e : entries) {
            if (e.d_tag == DT_NULL) break;
            if (e.d_tag == DT_STRTAB) names = e.d_un.d_ptr;
            if (e.d_tag == DT_STRSZ) namesSize = e.d_un.d_val;
            if (e.d_tag == DT_NEEDED) needed.push_back(e.d_un.d_val);
        }
        uint64_t offset = 0;
        if (needed.empty() || namesSize == 0 || namesSize > MostNameBytes || !fileOffset(names, offset)) return {};
        std::string table(namesSize, '\0');
        if (!readAt(offset, table.data(), table.size())) return {};
        std::vector<std::string> result;
        for (uint64_t at : needed)
            if (at < table.size()) result.emplace_back(table.c_str() + at);
        return result;
    }
    return {};
}

TSQLite3API::TSQLite3API() {
#define VELMORAT_SQLITE_STUB(name) name = NotLinkedStub<decltype(&::name)>;
    VELMORAT_SQLITE_ENTRY_POINTS(VELMORAT_SQLITE_STUB)
#undef VELMORAT_SQLITE_STUB
    sqlite3_key = NoEncryptionStub<Tsqlite3_key>;
    sqlite3_rekey = NoEncryptionStub<Tsqlite3_rekey>;
}

TSQLite3API::~TSQLite3API() {
    if (FLoaded) Unload();
}

void TSQLite3API::Assign(const TSQLite3API& source) {
    if (&source == this) return;
    SQLite = source.SQLite;
#define VELMORAT_SQLITE_COPY(name) name = source.name;
    VELMORAT_SQLITE_ENTRY_POINTS(VELMORAT_SQLITE_COPY)
#undef VELMORAT_SQLITE_COPY
    sqlite3_key = source.sqlite3_key;
    sqlite3_rekey = source.sqlite3_rekey;
}

void TSQLite3API::Load() {
    std::lock_guard<std::mutex> guard(ApiLoadLock());
    if (FLoaded) return;
    if (FDirect) {
        BindLinkedEngine(*this);
    } else {
        const AnsiString name = FClientLibrary.empty() ? AnsiString(DefaultClientLibrary) : FClientLibrary;
        // File names on this platform are UTF-8.
        const std::string file = rtl::AnsiToUTF8(name);
        // A library named with its folder takes the libraries it needs from that folder before
        // the loader's search path, so that it can come with its own.
        std::vector<TModuleOwner> dependencies;
        if (file.find('/') != std::string::npos) {
            std::set<std::string> seen;
            OpenDependenciesFrom(std::filesystem::path(file).parent_path(), file, dependencies, seen);
        }
        void* module = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) throw rtl::Exception(SCannotLoadClientLibrary + name);
        FModule = module;
        FDependencies = std::move(dependencies);
        try {
            BindByName();
        } catch (...) {
            FModule = nullptr;
            ::dlclose(module);
            FDependencies.clear();
            throw;
        }
    }
    FLoaded = true;
}

void TSQLite3API::Unload() {
    std::lock_guard<std::mutex> guard(ApiLoadLock());
    if (!FLoaded) return;
    FLoaded = false;
    // Checked on the module rather than the mode, so that switching the mode of a loaded table
    // before unloading it cannot leak the library.
    if (FModule) {
        ::dlclose(FModule);
        FModule = nullptr;
    }
    FDependencies.clear();
}

void TSQLite3API::BindByName() {
    auto lookUp = [this](const char* name) -> void* {
        if (FResolver) return FResolver(FModule, name);
        return FModule ? ::dlsym(FModule, name) : nullptr;
    };
#define VELMORAT_SQLITE_BIND(name) BindSlot(name, lookUp(#name), NotLinkedStub<decltype(&::name)>);
    VELMORAT_SQLITE_ENTRY_POINTS(VELMORAT_SQLITE_BIND)
#undef VELMORAT_SQLITE_BIND
    BindSlot(sqlite3_key, lookUp("sqlite3_key"), NoEncryptionStub<Tsqlite3_key>);
    BindSlot(sqlite3_rekey, lookUp("sqlite3_rekey"), NoEncryptionStub<Tsqlite3_rekey>);
}

bool TSQLite3API::HasColumnMetadata() const {
    return sqlite3_column_origin_name != NotLinkedStub<decltype(&::sqlite3_column_origin_name)> &&
           sqlite3_column_table_name != NotLinkedStub<decltype(&::sqlite3_column_table_name)> &&
           sqlite3_column_database_name != NotLinkedStub<decltype(&::sqlite3_column_database_name)>;
}

AnsiString TSQLite3API::ErrorMessage() const {
    const char* text = sqlite3_errmsg(SQLite);
    if (!text) return AnsiString();
    // A database kept in the code page gets its names from us in it, and the engine echoes them
    // back as they came: decoding those as UTF-8 would put '?' where the name was.
    const std::string_view raw(text);
    return rtl::IsValidUTF8(raw) ? rtl::UTF8ToAnsi(raw) : AnsiString(raw);
}

}  // namespace sqlite
