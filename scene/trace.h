// Game events, reported where the game makes the call. Nothing listens in the real
// program (the sink is null and every report is one comparison); the simulator installs
// a sink that writes them out.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace trace {

struct Field {
    enum class Kind { Number, Text, Flag, Size };
    const char* key;
    Kind kind;
    std::int64_t number = 0;   // Number, Flag
    const char* text = nullptr;  // Text: ASCII, written as given
    std::uint32_t width = 0, height = 0;  // Size
};

inline Field Number(const char* key, std::int64_t value) { return {key, Field::Kind::Number, value}; }
inline Field Text(const char* key, const char* value) { return {key, Field::Kind::Text, 0, value}; }
inline Field Flag(const char* key, bool value) { return {key, Field::Kind::Flag, value ? 1 : 0}; }
inline Field Size(const char* key, std::uint32_t width, std::uint32_t height) {
    return {key, Field::Kind::Size, 0, nullptr, width, height};
}

using Sink = void (*)(const char* event, const Field* fields, int count);
// Null unless a listener is installed.
extern Sink sink;

inline void Emit(const char* event, std::initializer_list<Field> fields = {}) {
    if (sink) sink(event, fields.begin(), int(fields.size()));
}

// Scene set-up: one sprite after its load (slot "title" or "vision").
inline void SpriteLoaded(const char* slot, int index, std::uint32_t entry, bool loaded, std::uint32_t pictureWidth,
                         std::uint32_t pictureHeight, std::uint32_t textureWidth, std::uint32_t textureHeight) {
    Emit("sprite", {Text("slot", slot), Number("index", index), Number("entry", entry), Flag("loaded", loaded),
                    Size("picture", pictureWidth, pictureHeight), Size("texture", textureWidth, textureHeight)});
}

// Scene set-up: the effect's load and the slot it went to (0xFFFF for none).
inline void WaveLoaded(const char* path, std::uint32_t slot) {
    Emit("wave", {Text("path", path), Number("slot", slot)});
}

}  // namespace trace
