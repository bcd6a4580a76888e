// A client library that exports one entry point and takes its answer from a library beside it.
extern "C" const char* velmorat_folder_engine_version();

extern "C" __attribute__((visibility("default"))) const char* sqlite3_libversion() {
    return velmorat_folder_engine_version();
}
