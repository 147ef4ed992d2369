// What the program could not use, said once per cause on stderr: the only lines it prints
// unless SORVANE_DEBUG is set. The Win32 faces and the hosts both say things here.
#pragma once

#include <string>
#include <vector>

namespace sys {

// Prints "<program>: <text>" on stderr unless the same text was already said. Thread-safe.
void ReportOnce(const std::string& text);
// The name lines start with: "sorvane" unless a tool names itself.
void SetReportName(const char* program);
// True when SORVANE_DEBUG is set (to anything but an empty string or "0").
bool DebugOutputWanted();

// Every line said so far, without the program's name; the record can be emptied so that
// a test sees its own lines again.
const std::vector<std::string>& ReportedLines();
void ForgetReportsForTesting();

}  // namespace sys
