// sorvane-content: writes the game's data folder, or a contact sheet of its pictures.
//   sorvane-content DATA_DIR
//   sorvane-content --contact-sheet OUT.png [SCALE]
//   sorvane-content --previews FOLDER
//   sorvane-content --icons FOLDER
#include "content/audio.h"
#include "content/bmp.h"
#include "content/contact_sheet.h"
#include "content/make_pictures.h"
#include "content/icons.h"
#include "tools/tpx/tpx_writer.h"

#include <QGuiApplication>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>

namespace {

// Qt's notes about the offscreen session (no runtime folder, no screen) are not ours to show;
// real warnings still are.
void QuietMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtDebugMsg || type == QtInfoMsg || message.startsWith("QStandardPaths:")) return;
    std::fprintf(stderr, "sorvane-content: %s\n", message.toLocal8Bit().constData());
}

bool WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "sorvane-content: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = std::fclose(f) == 0 && ok;
    if (!ok) std::fprintf(stderr, "sorvane-content: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
    return ok;
}

int WriteData(const std::filesystem::path& dir) {
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error || !std::filesystem::is_directory(dir)) {
        std::fprintf(stderr, "sorvane-content: cannot create the folder %s: %s\n", dir.c_str(),
                     error ? error.message().c_str() : "it is not a folder");
        return 1;
    }
    std::vector<Bytes> images;
    for (const content::Picture& p : content::MakePictures()) images.push_back(content::EncodeBmp(p));
    bool ok = WriteFile(dir / "grp.tpx", PackTpx(images));
    ok = ok && WriteFile(dir / "015.wav", content::MakeChimeWav());
    for (const auto& [name, bytes] : content::ComposeMusic()) ok = ok && WriteFile(dir / name, bytes);
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // Painting needs a font database but no display; and Qt's drawing routines are held to the
    // processor features every x86-64 machine has, so that the pictures come out the same everywhere.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("QT_NO_CPU_FEATURE", "sse3 ssse3 sse4.1 sse4.2 avx avx2 f16c fma bmi bmi2 avx512f avx512bw avx512vl", 1);
    if (argc < 2) {
        std::fprintf(stderr, "usage: sorvane-content DATA_DIR | --contact-sheet OUT.png [SCALE] | --previews FOLDER | --icons FOLDER\n");
        return 2;
    }
    qInstallMessageHandler(QuietMessages);
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    try {
        if (std::string(argv[1]) == "--contact-sheet") {
            if (argc < 3) return 2;
            double scale = argc > 3 ? std::atof(argv[3]) : 1.0;
            return content::WriteContactSheet(argv[2], scale) ? 0 : 1;
        }
        if (std::string(argv[1]) == "--icons") return argc > 2 && content::WriteIcons(argv[2]) ? 0 : 1;
        if (std::string(argv[1]) == "--previews") return argc > 2 && content::WritePreviews(argv[2]) ? 0 : 1;
        return WriteData(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sorvane-content: %s\n", e.what());
        return 1;
    }
}
