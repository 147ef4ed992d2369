// Where the X server's left-button presses fell, in device pixels of their window.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QPoint>
#include <array>
#include <cstdint>
#include <optional>

namespace qt {

// Qt hands widgets press positions rounded to whole logical pixels, which at 2x puts
// device pixel 301 at 151; the game wants the logical pixel the pointer is in, 150. The
// X server's own figures are kept here for the widget to look up. Elsewhere (Wayland
// gives fractional positions, the offscreen platform none) nothing is recorded.
class NativePresses : public QAbstractNativeEventFilter {
public:
    // Learns the X server's XInput opcode; nothing on other platforms.
    void Attach();
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    // The press of that native window at that server time, in its device pixels.
    std::optional<QPoint> Find(std::uintptr_t window, std::uint64_t timestamp) const;

private:
    void Keep(std::uintptr_t window, std::uint32_t time, QPoint at);

    struct Press {
        std::uintptr_t window = 0;
        std::uint32_t time = 0;
        QPoint at;
    };
    std::array<Press, 8> recent_{};  // a few are pending at most between two polls
    std::size_t next_ = 0;
    std::uint8_t xiOpcode_ = 0;
};

}  // namespace qt
