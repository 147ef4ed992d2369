// Code page 932 both ways through glibc's iconv: one descriptor each way, each used under
// its own lock, since windows, boxes, dialogs and text are converted on several threads.
#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <mutex>

#include "platform/system/system.h"

namespace {

class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        if (cd_ == iconv_t(-1))
            std::fprintf(stderr, "sorvane: iconv can't convert %s to %s; only ASCII text comes through\n", from, to);
    }
    bool Usable() const { return cd_ != iconv_t(-1); }
    // Converts what it can into out; false when stopped at a character that is wrong or
    // can't be held, or one cut off at the end (errno says which), true when out is full
    // or everything is done.
    bool Step(const char*& in, std::size_t& inLeft, char*& out, std::size_t& outLeft) {
        char* source = const_cast<char*>(in);
        const bool ok = iconv(cd_, &source, &inLeft, &out, &outLeft) != std::size_t(-1) || errno == E2BIG;
        in = source;
        return ok;
    }
    void Reset() { iconv(cd_, nullptr, nullptr, nullptr, nullptr); }
    std::mutex& Lock() { return mutex_; }

private:
    iconv_t cd_;
    std::mutex mutex_;
};

// Made at the first use and never destroyed: a thread may still convert while the
// program's statics are being destroyed.
Converter& FromCp932() {
    static Converter* const converter = new Converter("UTF-32LE", "CP932");
    return *converter;
}
Converter& ToCp932() {
    static Converter* const converter = new Converter("CP932", "UTF-8");
    return *converter;
}

std::u32string Decode(std::string_view text, char32_t replacement, bool* complete) {
    std::u32string codes;
    if (complete) *complete = true;
    if (text.empty()) return codes;
    Converter& converter = FromCp932();
    if (!converter.Usable()) {
        for (const char c : text) {
            const bool ascii = static_cast<unsigned char>(c) < 0x80;
            codes += ascii ? char32_t(c) : replacement;
            if (!ascii && complete) *complete = false;
        }
        return codes;
    }
    std::lock_guard<std::mutex> hold(converter.Lock());
    converter.Reset();
    const char* in = text.data();
    std::size_t inLeft = text.size();
    unsigned char buffer[1024];
    while (inLeft > 0) {
        char* out = reinterpret_cast<char*>(buffer);
        std::size_t outLeft = sizeof buffer;
        const bool ok = converter.Step(in, inLeft, out, outLeft);
        for (const unsigned char* p = buffer; p + 4 <= reinterpret_cast<unsigned char*>(out); p += 4)
            codes += char32_t(p[0] | (p[1] << 8) | (p[2] << 16) | (char32_t(p[3]) << 24));
        if (ok) continue;
        // A byte that is no character, or a lead byte cut off at the end.
        codes += replacement;
        if (complete) *complete = false;
        ++in;
        --inLeft;
        converter.Reset();
    }
    return codes;
}


}  // namespace

void sys::AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

std::u32string sys::Cp932ToUtf32(std::string_view cp932, char32_t replacement) {
    return Decode(cp932, replacement, nullptr);
}

std::string sys::Cp932ToUtf8(std::string_view cp932, char32_t replacement) {
    std::string out;
    for (const char32_t c : Decode(cp932, replacement, nullptr)) AppendUtf8(out, c);
    return out;
}

bool sys::IsCp932(std::string_view cp932) {
    bool complete = true;
    Decode(cp932, U'\uFFFD', &complete);
    return complete;
}

std::string sys::Utf8ToCp932(std::string_view utf8, char unrepresentable) {
    std::string out;
    Converter& converter = ToCp932();
    if (!converter.Usable()) {
        for (std::size_t i = 0; i < utf8.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(utf8[i]);
            if (c < 0x80) {
                out += char(c);
                continue;
            }
            out += unrepresentable;
            while (i + 1 < utf8.size() && (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80) ++i;
        }
        return out;
    }
    std::lock_guard<std::mutex> hold(converter.Lock());
    converter.Reset();
    const char* in = utf8.data();
    std::size_t inLeft = utf8.size();
    char buffer[256];
    while (inLeft > 0) {
        char* target = buffer;
        std::size_t outLeft = sizeof buffer;
        const bool ok = converter.Step(in, inLeft, target, outLeft);
        out.append(buffer, std::size_t(target - buffer));
        if (ok) continue;
        out += unrepresentable;
        // Skips the rest of the character that could not be converted.
        do {
            ++in;
            --inLeft;
        } while (inLeft > 0 && (static_cast<unsigned char>(*in) & 0xC0) == 0x80);
        converter.Reset();
    }
    return out;
}
