// A library that the folder engine needs, kept beside it where the loader's search path does not
// look.
extern "C" __attribute__((visibility("default"))) const char* velmorat_folder_engine_version() {
    return "folder engine 1.0";
}
