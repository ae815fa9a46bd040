// The SDL library found at run time, under the soname the package depends on.
#include "platform/sdl_library.h"

#include <dlfcn.h>

SdlLibrary sdlLib;

namespace {

constexpr const char* sdlSoname = "libSDL2-2.0.so.0";

struct SdlLoad {
    bool tried = false;
    bool loaded = false;
    std::string failure;  // why it did not load
};

SdlLoad load;

bool findFunctions(void* library) {
    SdlLibrary found;
#define PELM_SDL_FIND(name)                                                            \
    found.name = reinterpret_cast<decltype(found.name)>(dlsym(library, "SDL_" #name)); \
    if (!found.name) {                                                                 \
        load.failure = std::string(sdlSoname) + " has no SDL_" #name;                  \
        return false;                                                                  \
    }
    PELM_SDL_FUNCTIONS(PELM_SDL_FIND)
#undef PELM_SDL_FIND
    sdlLib = found;
    return true;
}

}  // namespace

bool loadSdl(std::string& reason) {
    if (!load.tried) {
        load.tried = true;
        // Never closed: SDL's threads and exit handlers may outlive the window.
        void* library = dlopen(sdlSoname, RTLD_LAZY | RTLD_LOCAL);
        if (!library) {
            const char* error = dlerror();
            load.failure = error ? error : std::string("cannot load ") + sdlSoname;
        } else {
            load.loaded = findFunctions(library);
        }
    }
    if (!load.loaded) reason = load.failure;
    return load.loaded;
}
