// The headless host every test runs on; a fresh one is installed before each test.
#pragma once

#include "platform/host/headless/headless_host.h"

headless::HeadlessHost& TestHost();
// Replaces the process host with a fresh headless host (clock at 0, no windows, no
// events, no scripted answers).
void ResetTestHost();
