// The built-in cut of ICU's data (made at build time from the system's own,
// by cmake/CutIcuData.cmake, so it always matches the ICU we build with).
#include "platform/posix/CollationData.h"

#include <string_view>

#include <dlfcn.h>

#include <unicode/udata.h>

#ifdef QUILLOW_ICU_DATA_FILE
// ICU reads the package in place; its header asks for 16-byte alignment.
__asm__(".pushsection .rodata\n"
        ".balign 16\n"
        ".globl quillow_icu_collation_data\n"
        ".hidden quillow_icu_collation_data\n"
        "quillow_icu_collation_data:\n"
        ".incbin \"" QUILLOW_ICU_DATA_FILE "\"\n"
        ".popsection\n");
extern "C" __attribute__((visibility("hidden"))) const char quillow_icu_collation_data[];
// ICU's own built-in data: the shared library's in a program linked to it,
// the cut itself in one that links ICU statically (its link says so).
extern "C" __attribute__((weak)) const char QUILLOW_ICU_DATA_SYMBOL[];
#endif

namespace quillow::platform::detail {

#ifdef QUILLOW_ICU_DATA_FILE
namespace {

#define QUILLOW_TEXT(x) #x
#define QUILLOW_STRING(x) QUILLOW_TEXT(x)

// The languages whose collation is in the cut (posix/icu-data-items.txt),
// and those that sort in the root order, which the cut holds too.
bool InCut(const std::string& localeName) {
    const std::string_view language =
        std::string_view(localeName).substr(0, localeName.find_first_of("_-"));
    for (const std::string_view covered : {"", "root", "en", "ru", "uk", "be"}) {
        if (language == covered) return true;
    }
    return false;
}

// The system's whole data, from the shared library ICU ships it in.
void AddSystemData() {
    static const bool added = [] {
        void* library = ::dlopen("libicudata.so." QUILLOW_STRING(QUILLOW_ICU_MAJOR),
                                 RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) return false;
        const void* data = ::dlsym(library, QUILLOW_STRING(QUILLOW_ICU_DATA_SYMBOL));
        if (data == nullptr) return false;
        UErrorCode status = U_ZERO_ERROR;
        udata_setCommonData(data, &status);
        return U_SUCCESS(status) != 0;
    }();
    (void)added;
}

}  // namespace
#endif

void UseBuiltInCollationData([[maybe_unused]] const std::string& localeName) {
#ifdef QUILLOW_ICU_DATA_FILE
    // ICU looks an item up in the packages in the order they were set, and
    // falls back on its own built-in data for what they lack; set after ICU
    // has loaded its own (as a toolkit linked to ICU may have), the cut only
    // comes second, which costs speed, never the right order.
    static const bool installed = [] {
        UErrorCode status = U_ZERO_ERROR;
        udata_setCommonData(quillow_icu_collation_data, &status);
        return U_SUCCESS(status);
    }();
    (void)installed;
    const bool staticIcu = static_cast<const void*>(QUILLOW_ICU_DATA_SYMBOL) ==
                           static_cast<const void*>(quillow_icu_collation_data);
    if (staticIcu && !InCut(localeName)) AddSystemData();
#endif
}

}  // namespace quillow::platform::detail
