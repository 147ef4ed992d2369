// Font-file pages out of the resident set. Qt's FreeType maps each face's whole file; a few
// glyphs read from a CJK face then keep megabytes resident, because every fault on a file
// mapping also maps the neighbouring pages the page cache holds (some 64 KiB around each).
// Qt keeps what it rendered in its own glyph caches, so the file's pages are rarely needed
// again once the text is drawn.
#include "platform/host/qt/qt_font_pages.h"

#include <strings.h>
#include <sys/mman.h>

#include <cstdio>
#include <cstring>

namespace qt {

namespace {

bool IsFontFile(const char* path) {
    const std::size_t n = std::strlen(path);
    if (n < 4) return false;
    const char* ext = path + n - 4;
    return !strcasecmp(ext, ".ttf") || !strcasecmp(ext, ".otf") || !strcasecmp(ext, ".ttc") ||
           !strcasecmp(ext, ".pfb");
}

}  // namespace

void ReleaseFontPages() {
    std::FILE* maps = std::fopen("/proc/self/maps", "re");
    if (!maps) return;
    char line[4096];
    while (std::fgets(line, sizeof line, maps)) {
        unsigned long from = 0, to = 0;
        char perms[8] = {};
        int pathAt = 0;
        if (std::sscanf(line, "%lx-%lx %7s %*s %*s %*s %n", &from, &to, perms, &pathAt) < 3 || pathAt <= 0) continue;
        char* path = line + pathAt;
        path[std::strcspn(path, "\n")] = 0;
        // Only read-only private mappings: their pages are the file's, never written.
        if (std::strcmp(perms, "r--p") != 0 || path[0] != '/' || !IsFontFile(path)) continue;
        ::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
    }
    std::fclose(maps);
}

}  // namespace qt
