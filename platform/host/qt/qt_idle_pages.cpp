// Pages out of the resident set once they are idle: font files and the heap. Qt's FreeType
// maps each face's whole file; a few glyphs read from a CJK face then keep megabytes
// resident, because every fault on a file mapping also maps the neighbouring pages the page
// cache holds (some 64 KiB around each). Qt keeps what it rendered in its own glyph caches,
// so the file's pages are rarely needed again once the text is drawn. Laying out a window
// or a box also leaves a megabyte or so of freed heap behind, which the heap keeps unless
// asked.
#include "platform/host/qt/qt_idle_pages.h"

#include <QTimer>
#include <malloc.h>
#include <strings.h>
#include <sys/mman.h>

#include <cstdio>
#include <cstring>

namespace qt {

namespace {

// Long enough for a window's first frames, menu bar and text included, to be painted.
constexpr int kPaintedWithinMs = 3000;

bool IsFontFile(const char* path) {
    const std::size_t n = std::strlen(path);
    if (n < 4) return false;
    const char* ext = path + n - 4;
    return !strcasecmp(ext, ".ttf") || !strcasecmp(ext, ".otf") || !strcasecmp(ext, ".ttc") ||
           !strcasecmp(ext, ".pfb");
}

}  // namespace

void ReleaseIdlePages() {
    std::FILE* maps = std::fopen("/proc/self/maps", "re");
    if (!maps) {
        ::malloc_trim(0);
        return;
    }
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
    ::malloc_trim(0);
}

void ReleaseIdlePagesSoon(QObject* context) {
    QTimer::singleShot(kPaintedWithinMs, context, [] { ReleaseIdlePages(); });
}

}  // namespace qt
