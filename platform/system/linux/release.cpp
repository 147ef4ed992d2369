// The kernel's release from uname and the distribution's os-release file.
#include <sys/utsname.h>

#include <fstream>
#include <sstream>

#include "platform/system/system.h"

// Gathers the kernel release and the unparsed text of the first os-release file that opens, /etc
// before /usr/lib; whatever can't be read leaves its field empty.
sys::ReleaseFacts sys::ReadRelease() {
    ReleaseFacts facts;
    utsname names{};
    if (uname(&names) == 0) facts.kernelRelease = names.release;
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
        std::ifstream file(path);
        if (!file) continue;
        std::stringstream text;
        text << file.rdbuf();
        facts.osRelease = text.str();
        break;
    }
    return facts;
}
