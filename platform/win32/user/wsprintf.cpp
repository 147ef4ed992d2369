// wsprintfA: the original platform's small formatter. Conversions c, d, i, u, x, X, s and
// %%, with the flags '-', '0' and '#', a width, a precision and the size prefixes h and l;
// no floating point. At most 1024 bytes are stored, the terminating zero included.
#include <cstdarg>
#include <cstdint>
#include <string>

#include "platform/win32/kernel/kernel.h"

namespace {

// Turns a format string and its arguments into text in a std::string and copies it to the caller's
// buffer in one step at the end. For each % the main loop reads flags, width, precision and size
// prefix into a fresh Spec, then fetches the matching argument. Integers go through Digits for
// their digits, and both numbers and strings go through Pad for the width. The return value is the
// number of bytes stored before the terminating zero.
constexpr std::size_t kLimit = 1024;

struct Spec {
    bool left = false, zero = false, prefix = false;
    int width = 0;
    // -1 means no precision was given, which differs from 0: "%.0s" cuts a string to nothing,
    // while "%s" leaves it whole.
    int precision = -1;
};

// The sign is kept apart from the body so that zeros go between them: "%06d" with -42 gives
// "-00042". The left flag wins over the zero flag, and a width below the length never cuts the
// text.
void Pad(std::string& out, const std::string& body, const Spec& spec, const std::string& sign = "") {
    const int length = int(body.size() + sign.size());
    const int fill = spec.width > length ? spec.width - length : 0;
    if (spec.left) {
        out += sign + body + std::string(fill, ' ');
    } else if (spec.zero) {
        out += sign + std::string(fill, '0') + body;
    } else {
        out += std::string(fill, ' ') + sign + body;
    }
}

// Digits are produced from the lowest up, each inserted in front. The loop runs at least once, so
// 0 gives "0". The precision is a minimum digit count: 7 with precision 3 gives "007".
std::string Digits(std::uint32_t value, unsigned base, bool upper, int precision) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string text;
    do {
        text.insert(text.begin(), digits[value % base]);
        value /= base;
    } while (value);
    if (precision >= 0 && int(text.size()) < precision) text.insert(0, std::size_t(precision) - text.size(), '0');
    return text;
}

}  // namespace

int wsprintfA(LPSTR buffer, LPCSTR format, ...) {
    if (!buffer || !format) return 0;
    std::va_list args;
    va_start(args, format);
    std::string out;
    for (const char* f = format; *f && out.size() < kLimit; ++f) {
        if (*f != '%') {
            out += *f;
            continue;
        }
        ++f;
        Spec spec;
        for (;; ++f) {
            if (*f == '-') spec.left = true;
            else if (*f == '0') spec.zero = true;
            else if (*f == '#') spec.prefix = true;
            else break;
        }
        while (*f >= '0' && *f <= '9') spec.width = spec.width * 10 + (*f++ - '0');
        if (*f == '.') {
            spec.precision = 0;
            ++f;
            while (*f >= '0' && *f <= '9') spec.precision = spec.precision * 10 + (*f++ - '0');
        }
        if (*f == 'l' || *f == 'h') ++f;  // every integer here is 32 bits
        switch (*f) {
        case '\0':
            // Stepping back lets the loop's own ++f land on the terminator again; without it the
            // loop would read past the end of the format.
            --f;  // a lone % at the end prints nothing
            break;
        case 'c':
            Pad(out, std::string(1, char(va_arg(args, int))), spec);
            break;
        case 's': {
            const char* s = va_arg(args, const char*);
            std::string text = s ? s : "(null)";
            if (spec.precision >= 0 && int(text.size()) > spec.precision) text.resize(std::size_t(spec.precision));
            Pad(out, text, spec);
            break;
        }
        case 'd':
        case 'i': {
            const std::int32_t v = va_arg(args, std::int32_t);
            // Negated as unsigned, because the lowest value has no positive counterpart in 32
            // bits: -2147483648 gives 2147483648.
            const std::uint32_t magnitude = v < 0 ? 0u - std::uint32_t(v) : std::uint32_t(v);
            Pad(out, Digits(magnitude, 10, false, spec.precision), spec, v < 0 ? "-" : "");
            break;
        }
        case 'u':
            Pad(out, Digits(va_arg(args, std::uint32_t), 10, false, spec.precision), spec);
            break;
        case 'x':
        case 'X': {
            const std::uint32_t v = va_arg(args, std::uint32_t);
            const bool upper = *f == 'X';
            // The prefix takes the place of a sign, so zeros follow it and it counts towards the
            // width: "%#06x" with 255 gives "0x00ff".
            Pad(out, Digits(v, 16, upper, spec.precision), spec, spec.prefix && v ? (upper ? "0X" : "0x") : "");
            break;
        }
        default:
            out += *f;  // %% and any character that is no conversion stand for themselves
            break;
        }
    }
    va_end(args);
    // The loop tests the limit only between characters and conversions, so one long string or wide
    // field can pass it; the cut here leaves room for the zero.
    if (out.size() > kLimit - 1) out.resize(kLimit - 1);
    std::memcpy(buffer, out.data(), out.size());
    buffer[out.size()] = 0;
    return int(out.size());
}
