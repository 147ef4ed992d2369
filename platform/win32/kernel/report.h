// What the layer could not use, said once per cause on stderr (platform/system/report.h),
// with what a missing or unusable data file means for the game.
#pragma once

#include <string>
#include <vector>

#include "platform/system/report.h"

namespace win32 {

using sys::DebugOutputWanted;
using sys::ForgetReportsForTesting;
using sys::ReportedLines;
using sys::ReportOnce;
using sys::SetReportName;

// A data file the game asked for and can't have: "<program>: <path>: <reason> (<what it means>)",
// where what it means follows from the kind of file (pictures, the effect, a piece of music).
// A file missing because its whole folder is missing is said as the folder, once.
void ReportUnusable(const std::string& path, const std::string& reason);

}  // namespace win32
