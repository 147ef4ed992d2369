// Lines on stderr, each said once.
#include "platform/system/report.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

namespace sys {
namespace {

// Prints each distinct text once and keeps a record of it. A set decides whether a text is new,
// while a vector keeps the order in which texts were first said; both change together under one
// mutex, which also guards the program name.
std::mutex lock;  // the audio thread may report too
std::string program = "sorvane";
std::set<std::string>& Said() {
    // Allocated once and never deleted, so a report made during exit still finds the set alive.
    static auto* said = new std::set<std::string>;
    return *said;
}
std::vector<std::string>& Lines() {
    static auto* lines = new std::vector<std::string>;
    return *lines;
}

}  // namespace

void ReportOnce(const std::string& text) {
    std::lock_guard<std::mutex> hold(lock);
    if (!Said().insert(text).second) return;
    Lines().push_back(text);
    std::fprintf(stderr, "%s: %s\n", program.c_str(), text.c_str());
    std::fflush(stderr);
}

void SetReportName(const char* name) {
    std::lock_guard<std::mutex> hold(lock);
    program = name ? name : "sorvane";
}

bool DebugOutputWanted() {
    const char* value = std::getenv("SORVANE_DEBUG");
    return value && *value && std::strcmp(value, "0") != 0;
}

const std::vector<std::string>& ReportedLines() { return Lines(); }

void ForgetReportsForTesting() {
    std::lock_guard<std::mutex> hold(lock);
    Said().clear();
    Lines().clear();
}

}  // namespace sys
