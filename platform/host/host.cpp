// The process's one host.
#include "platform/host/host.h"

#include <cassert>

namespace host {
namespace {
Host* installed = nullptr;
}

Host& Current() {
    assert(installed && "no host installed");
    return *installed;
}

void Install(Host* h) { installed = h; }

}  // namespace host
