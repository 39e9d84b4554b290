// A shared library opened as a host opens it: dlopen where there is one,
// LoadLibrary on Windows.
#pragma once

#include <string>

#if defined(_WIN32)
#  define WIN32_LEAN_AND_MEAN
#  ifndef NOMINMAX // the C++ library's own headers define it
#    define NOMINMAX
#  endif
#  include <windows.h>
#else
#  include <dlfcn.h>
#endif

class SharedLibrary {
public:
    explicit SharedLibrary(const char *path)
    {
#if defined(_WIN32)
        handle_ = LoadLibraryA(path);
        if (!handle_)
            error_ = "LoadLibrary failed with error " + std::to_string(GetLastError());
#else
        handle_ = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        if (!handle_)
            error_ = dlerror();
#endif
    }
    ~SharedLibrary()
    {
        if (!handle_)
            return;
#if defined(_WIN32)
        FreeLibrary(handle_);
#else
        dlclose(handle_);
#endif
    }
    SharedLibrary(const SharedLibrary &) = delete;
    SharedLibrary &operator=(const SharedLibrary &) = delete;

    bool loaded() const
    {
        return handle_ != nullptr;
    }
    const std::string &error() const
    {
        return error_;
    }

    // Null when the library does not export the name.
    void *symbol(const char *name) const
    {
#if defined(_WIN32)
        return reinterpret_cast<void *>(GetProcAddress(handle_, name));
#else
        return dlsym(handle_, name);
#endif
    }

private:
#if defined(_WIN32)
    HMODULE handle_ = nullptr;
#else
    void *handle_ = nullptr;
#endif
    std::string error_;
};
