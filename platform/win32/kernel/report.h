// What the layer could not use, said once per cause on stderr: the only lines the program
// prints unless SORVANE_DEBUG is set.
#pragma once

#include <string>
#include <vector>

namespace win32 {

// Prints "<program>: <text>" on stderr unless the same text was already said.
void ReportOnce(const std::string& text);
// A data file the game asked for and can't have: "<program>: <path>: <reason> (<what it means>)",
// where what it means follows from the kind of file (pictures, the effect, a piece of music).
// A file missing because its whole folder is missing is said as the folder, once.
void ReportUnusable(const std::string& path, const std::string& reason);
// The name lines start with: "sorvane" unless a tool names itself.
void SetReportName(const char* program);
// True when SORVANE_DEBUG is set (to anything but an empty string or "0").
bool DebugOutputWanted();

// Every line said so far, without the program's name; the record can be emptied so that
// a test sees its own lines again.
const std::vector<std::string>& ReportedLines();
void ForgetReportsForTesting();

}  // namespace win32
