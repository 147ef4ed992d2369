// The one event sink of the process.
#include "scene/trace.h"

namespace trace {
Sink sink = nullptr;
}
