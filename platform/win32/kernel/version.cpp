// GetVersionExA over the real system: the kernel's version and the distribution's name,
// from the system's release facts.
#include "platform/win32/kernel/version.h"

#include <cstring>
#include <optional>
#include <sstream>
#include <utility>

#include "platform/system/system.h"
#include "platform/win32/kernel/kernel.h"

namespace {

constexpr DWORD kRecordSize = 148;
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;

// While this holds a record, GetVersionExA answers from it and does not read the system.
std::optional<OSVERSIONINFOA> injected;

// The value of one key of an os-release file, without its quotes.
std::string OsReleaseValue(const std::string& text, const std::string& key) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // Matching from the start of the line with the '=' included keeps NAME from matching a
        // PRETTY_NAME line. The first match wins.
        if (line.compare(0, key.size() + 1, key + "=") != 0) continue;
        std::string value = line.substr(key.size() + 1);
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        std::string unescaped;
        for (std::size_t i = 0; i < value.size(); ++i) {
            // The backslash is dropped and the character after it kept, so \" gives a plain quote;
            // a lone backslash at the end stays.
            if (value[i] == '\\' && i + 1 < value.size()) ++i;
            unescaped += value[i];
        }
        return unescaped;
    }
    return {};
}

// The ANSI functions speak code page 932; what it cannot hold becomes '?'.
std::string Cp932FromUtf8(const std::string& text) { return sys::Utf8ToCp932(text, '?'); }

// Moves p past the digits, so the caller can look at what stopped them; with no digits it gives 0
// and p stays.
unsigned LeadingNumber(const char*& p) {
    unsigned value = 0;
    while (*p >= '0' && *p <= '9') value = value * 10 + unsigned(*p++ - '0');
    return value;
}

}  // namespace

win32::VersionFacts win32::ReadVersionFacts() {
    sys::ReleaseFacts facts = sys::ReadRelease();
    return {std::move(facts.kernelRelease), std::move(facts.osRelease)};
}

void win32::DescribeVersion(const VersionFacts& facts, OSVERSIONINFOA& info) {
    // The caller's size has to be saved before the record is cleared, then put back.
    const DWORD size = info.dwOSVersionInfoSize;
    std::memset(&info, 0, sizeof info);
    info.dwOSVersionInfoSize = size;
    info.dwPlatformId = VER_PLATFORM_LINUX;

    const char* p = facts.kernelRelease.c_str();
    unsigned numbers[3] = {0, 0, 0};
    // "6.8.0-45-generic" gives 6, 8 and 0; "6.8-rc1" stops at the '-', leaving the third number 0.
    for (int i = 0; i < 3; ++i) {
        numbers[i] = LeadingNumber(p);
        if (*p != '.') break;
        ++p;
    }
    info.dwMajorVersion = numbers[0];
    info.dwMinorVersion = numbers[1];
    // Major, minor and patch packed as 8, 8 and 16 bits: 6.8.12 gives 0x0608000C. The patch number
    // is capped, not masked, so a large one can't spill into the minor's byte.
    info.dwBuildNumber = ((numbers[0] & 0xFF) << 24) | ((numbers[1] & 0xFF) << 16) | (numbers[2] > 0xFFFF ? 0xFFFF : numbers[2]);

    std::string name = OsReleaseValue(facts.osRelease, "PRETTY_NAME");
    if (name.empty()) name = OsReleaseValue(facts.osRelease, "NAME");
    if (name.empty()) name = "Linux";
    std::string service = Cp932FromUtf8(name);
    if (!facts.kernelRelease.empty()) {
        service += ' ';
        service += Cp932FromUtf8(facts.kernelRelease);
    }
    // Cut to the record's 127 bytes without splitting a double-byte character.
    std::size_t length = 0;
    while (length < service.size()) {
        const unsigned char c = static_cast<unsigned char>(service[length]);
        // These ranges are the lead bytes of double-byte characters. With 126 bytes taken, such a
        // character would need 128, so the text ends at 126.
        const std::size_t step = ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) ? 2 : 1;
        if (length + step > sizeof info.szCSDVersion - 1) break;
        length += step;
    }
    std::memcpy(info.szCSDVersion, service.data(), length);
    info.szCSDVersion[length] = 0;
}

// The record is copied, so the caller's need not outlive the call; null goes back to the real
// system.
void win32::SetVersionRecord(const OSVERSIONINFOA* record) {
    if (record) injected = *record;
    else injected.reset();
}

BOOL GetVersionExA(OSVERSIONINFOA* info) {
    // The caller must fill in the size before the call; on a mismatch nothing in the record is
    // written.
    if (!info || info->dwOSVersionInfoSize != kRecordSize) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    if (injected) {
        *info = *injected;
        // The injected record may carry another size, so the accepted one is restored.
        info->dwOSVersionInfoSize = kRecordSize;
        return TRUE;
    }
    win32::DescribeVersion(win32::ReadVersionFacts(), *info);
    return TRUE;
}
