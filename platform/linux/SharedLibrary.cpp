/*
 * Thin layer over dlopen and dlsym: symbols are bound at load, stay out of the global scope, and a
 * null library yields a null entry.
 */
#include "platform/SharedLibrary.h"

#include <dlfcn.h>

void* LoadSharedLibrary(const char* name)
{
    return dlopen(name, RTLD_NOW | RTLD_LOCAL);
}

void* FindLibraryEntry(void* library, const char* name)
{
    return library ? dlsym(library, name) : nullptr;
}
