// sorvane-tpx round trip: pack BMP files, list the archive, decode entries through the
// game's loader, and the exit codes.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <csignal>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <algorithm>
#include <vector>
#include <string>

#include "gfx/picture.h"
#include "platform/pixels/bitmap_pixels.h"
#include "platform/win32/gdi/gdi.h"
#include "tests/gfx/picture_images.h"
#include "tools/tpx/tpx_writer.h"

using namespace pictures_test;

namespace {

// RunIn changes folder before it starts the tool, so this path has to hold from any folder.
const std::string kTool = std::string(SORVANE_BINARY_DIR) + "/sorvane-tpx";

// Exit code and standard output of the tool run with args.
int RunTool(const std::string& args, std::string* out = nullptr) {
    // The shell splits args, so a caller's own quotes matter: "' 1'" reaches the tool as one
    // argument with a leading space, and "''" as an empty one. Standard error is dropped to keep
    // it out of the returned text.
    std::string command = kTool + " " + args + " 2>/dev/null";
    FILE* p = popen(command.c_str(), "r");
    if (!p) return -1;
    char buffer[256];
    std::string text;
    while (std::fgets(buffer, sizeof buffer, p)) text += buffer;
    int status = pclose(p);
    if (out) *out = text;
    // -1, also given when popen fails, marks a run that did not end by exiting; it can't be
    // mistaken for the 0, 1 or 2 the tests expect.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The tool run in folder with args under a shell prefix; its exit code and standard error.
int RunIn(const std::string& folder, const std::string& args, std::string& err, const std::string& prefix = "") {
    // The order of the redirections counts: standard error is first pointed at the pipe, then
    // standard output alone is thrown away. The other way round both would vanish. A prefix needs
    // its own closing semicolon, since the tool's path follows it directly, and the parentheses
    // keep its limits and traps in the shell that starts the tool.
    std::string command = "cd '" + folder + "' && (" + prefix + " '" + kTool + "' " + args + ") 2>&1 >/dev/null";
    FILE* p = popen(command.c_str(), "r");
    if (!p) return -1;
    char buffer[256];
    err.clear();
    while (std::fgets(buffer, sizeof buffer, p)) err += buffer;
    int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file's bytes, unaltered; one that can't be opened reads as empty.
Bytes Contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const std::filesystem::path& file, const Bytes& bytes) {
    // The unnamed stream is closed at the end of this statement, so the bytes are in the file
    // before a tool is started on it.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                std::streamsize(bytes.size()));
}

std::vector<std::string> Names(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
    // A directory is walked in no fixed order; sorted, the names can be compared with a literal
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

// An archive of one entry whose stream inflates to pieces times 16 MiB of zeros, while its
// header claims 64 KiB. Deflating 16 MiB once and repeating it (each piece ends with a full
// flush, so none refers to another) makes a stream of any length in a moment.
Bytes ZeroArchive(unsigned pieces) {
    constexpr std::size_t kPiece = std::size_t(16) << 20;
    z_stream zs{};
    // Negative window bits give raw deflate, without zlib's header and check value. Both are added
    // by hand below, because a check value worked out over one piece would be wrong for the
    // repeated stream.
    deflateInit2(&zs, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    // deflateBound needs the initialised stream. The 64 bytes more leave room for the flush
    // marker.
    Bytes zeros(kPiece), piece(deflateBound(&zs, kPiece) + 64);
    zs.next_in = zeros.data();
    zs.avail_in = uInt(kPiece);
    zs.next_out = piece.data();
    zs.avail_out = uInt(piece.size());
    // A full flush ends on a byte boundary and forgets the history, which is what lets copies of
    // the piece be joined end to end.
    deflate(&zs, Z_FULL_FLUSH);
    piece.resize(piece.size() - zs.avail_out);
    std::uint8_t last[16];
    zs.next_out = last;
    zs.avail_out = sizeof last;
    // With no input left this writes just the closing block. It is kept apart from the piece
    // because an inflater stops at it, so it may stand only once, after the last copy.
    deflate(&zs, Z_FINISH);
    const std::size_t lastSize = sizeof last - zs.avail_out;
    deflateEnd(&zs);
    Bytes stream = {0x78, 0xDA};
    for (unsigned i = 0; i < pieces; ++i) stream.insert(stream.end(), piece.begin(), piece.end());
    stream.insert(stream.end(), last, last + lastSize);
    // The check value of n zeros: a stays 1, b is n modulo 65521.
    const std::uint32_t adler = std::uint32_t((std::uint64_t(pieces) * kPiece) % 65521) << 16 | 1;
    // The check value goes out highest byte first. For 16 pieces: 16 MiB leaves 3840 modulo 65521,
    // so b is 16 * 3840 = 61440, or 0xF000, and the bytes are F0 00 00 01.
    for (int shift = 24; shift >= 0; shift -= 8) stream.push_back(std::uint8_t(adler >> shift));
    Bytes archive;
    kit::Put32(archive, std::uint32_t(stream.size()));
    // The false size. A reader that trusted it would expect 65536 bytes, so the size limit has to
    // be applied to what really comes out.
    kit::Put32(archive, 65536);
    archive.insert(archive.end(), stream.begin(), stream.end());
    return archive;
}

}  // namespace

// Each refusal names the file and the reason, exits 1, and leaves every file as it was
// with no temporary file behind.
TEST(PictureTool, RefusesWithTheReasonAndNeverDestroysAFile) {
    namespace fs = std::filesystem;
    // mkdtemp writes the name it chose over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/sorvane-tpx-XXXXXX";
    fs::path dir = mkdtemp(pattern);
    auto write = [&](const char* name, const Bytes& bytes) {
        std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                          std::streamsize(bytes.size()));
    };
    BmpLayout layout;
    layout.width = 7;
    layout.height = 5;
    Bytes image = MakeBmp(layout);  // 24-bit: 5 rows of 24 bytes from offset 54
    BmpLayout noisy;
    noisy.width = noisy.height = 96;
    // A multiplicative hash of the position, which deflate can hardly shrink: the 96 * 96 * 3 =
    // 27648 bytes of pixels keep the archive well above the file size limit of the last case, 4 or
    // 8 KiB depending on the shell's block size.
    noisy.pixel = [](int x, int y) { return (std::uint32_t(x * 96 + y) * 2654435761u) >> 8; };
    write("a.bmp", image);
    write("noise.bmp", MakeBmp(noisy));
    write("A.tpx", PackTpx({image}));
    write("out.tpx", PackTpx({image, image}));
    // A second name for the same file: comparing paths would not show that same.bmp and a.bmp are
    // one, yet writing either must be refused when the other is an input.
    fs::create_hard_link(dir / "a.bmp", dir / "same.bmp");
    // All three keep the BM signature, so the refusal comes from a later check. Filled with 0x5A,
    // the information header's size field reads 0x5A5A5A5A, the 1515870810 in the message; offset
    // 28 is the low byte of the bits per pixel.
    Bytes random(200, 0x5A), zeroed(200, 0), sixteen = image;
    random[0] = zeroed[0] = 'B';
    random[1] = zeroed[1] = 'M';
    sixteen[28] = 16;
    write("random.bmp", random);
    write("zeroed.bmp", zeroed);
    write("sixteen.bmp", sixteen);
    write("cut.bmp", Bytes(image.begin(), image.begin() + 100));
    write("short.bmp", Bytes(image.begin(), image.begin() + 12));

    // Names with contents: comparing two such maps shows a changed file, a lost one and a leftover
    // temporary file alike.
    std::map<fs::path, Bytes> before;
    for (const auto& entry : fs::directory_iterator(dir)) before[entry.path().filename()] = Contents(entry.path());

    const std::string same = "it is the same file as an input\n";
    struct Case {
        // said is the whole of standard error after the tool's name, newline included. The one
        // prefix used ignores SIGXFSZ, which the tool inherits, so that passing the limit makes
        // the write fail with an error to report instead of killing the process.
        std::string args, said, prefix = "";
    } cases[] = {
        {"extract A.tpx 0 A.tpx", "will not write A.tpx: " + same},
        {"decode A.tpx 0 A.tpx", "will not write A.tpx: " + same},
        {"pack a.bmp a.bmp", "will not write a.bmp: " + same},
        {"pack same.bmp noise.bmp a.bmp", "will not write same.bmp: " + same},
        {"pack out.tpx random.bmp", "random.bmp: its information header is 1515870810 bytes; the game reads 40\n"},
        {"pack out.tpx zeroed.bmp", "zeroed.bmp: its information header is 0 bytes; the game reads 40\n"},
        {"pack out.tpx sixteen.bmp", "sixteen.bmp: 16 bits a pixel; the game reads 1, 4, 8 or 24\n"},
        {"pack out.tpx a.bmp cut.bmp",
         "cut.bmp: its pixel rows (120 bytes from offset 54) pass its end (100 bytes)\n"},
        {"pack out.tpx short.bmp", "short.bmp: cut off: the BMP headers take 54 bytes, the image has 12\n"},
        {"pack out.tpx missing.bmp", "cannot read missing.bmp: No such file or directory\n"},
        {"list .", "cannot read .: Is a directory\n"},
        {"decode /nonexistent.tpx 0 x.bmp", "cannot read /nonexistent.tpx: No such file or directory\n"},
        {"extract A.tpx 0 /dev/null", "will not write /dev/null: not a regular file\n"},
        // A write cut short by a file size limit: the old archive stays whole.
        {"pack out.tpx noise.bmp", "cannot write out.tpx: File too large\n", "trap '' XFSZ; ulimit -f 8;"},
    };
    // The cases share one folder and the first snapshot, so damage done by one case shows up in
    // those after it too.
    for (const Case& c : cases) {
        std::string err;
        EXPECT_EQ(RunIn(dir, c.args, err, c.prefix), 1) << c.args;
        EXPECT_EQ(err, "sorvane-tpx: " + c.said) << c.args;
        std::map<fs::path, Bytes> after;
        for (const auto& entry : fs::directory_iterator(dir)) after[entry.path().filename()] = Contents(entry.path());
        EXPECT_TRUE(after == before) << c.args << ": a file changed, or one was left behind";
    }
    // The counterpart: with good inputs the same OUT is replaced, its entries in the order of the
    // arguments.
    std::string err;
    EXPECT_EQ(RunIn(dir, "pack out.tpx noise.bmp a.bmp", err), 0) << err;
    EXPECT_EQ(Contents(dir / "out.tpx"), PackTpx({MakeBmp(noisy), image}));
    fs::remove_all(dir);
}

// Two images are packed by the tool and checked three ways: the listing against an archive packed
// in this process, the decoded pixels through LoadImageA, and the extracted bytes against the
// input. The exit codes follow: 1 for a well-formed command that can't be carried out, 2 for a
// wrong command line.
TEST(PictureTool, PackListDecodeRoundTrip) {
    if (FILE* f = std::fopen(kTool.c_str(), "rb")) {
        std::fclose(f);
    } else {
        GTEST_SKIP() << "sorvane-tpx is not built";
    }
    BmpLayout a;
    a.width = 7;
    a.height = 5;
    // Each pixel has a colour of its own, up to 0xDE8EC4 at (6, 4), so a swapped row, column or
    // channel shows. The 21 bytes of a row also need padding to 24.
    a.pixel = [](int x, int y) { return std::uint32_t(x * 0x251300 + y * 0x0731) & 0xFFFFFF; };
    BmpLayout b;
    b.width = 9;
    b.height = 2;
    b.bits = 8;
    // Indices run to 8 * 20 + 1 = 161, within the 256 entries of the palette.
    b.pixel = [](int x, int y) { return std::uint32_t(x * 20 + y); };
    Bytes imageA = MakeBmp(a), imageB = MakeBmp(b);
    // The last two start empty; they lend the tool a path to write to and are removed with the
    // objects.
    ScratchFile fileA(imageA), fileB(imageB), archive(Bytes{}), decoded(Bytes{});
    ASSERT_EQ(RunTool(std::string("pack ") + archive.Path() + " " + fileA.Path() + " " + fileB.Path()), 0);

    std::string listing;
    ASSERT_EQ(RunTool(std::string("list ") + archive.Path(), &listing), 0);
    Bytes packed = PackTpx({imageA, imageB});
    // An entry is two 32-bit sizes, packed then unpacked, and its stream, so the second header
    // starts at 8 + packedA. Two bytes of each packed size are enough for images this small. The
    // listing gives index, offset, packed and unpacked size.
    std::uint32_t packedA = packed[0] | (packed[1] << 8), packedB = packed[8 + packedA] | (packed[9 + packedA] << 8);
    EXPECT_EQ(listing, "0 0 " + std::to_string(packedA) + " " + std::to_string(imageA.size()) + "\n1 " +
                           std::to_string(8 + packedA) + " " + std::to_string(packedB) + " " +
                           std::to_string(imageB.size()) + "\n");

    for (int entry = 0; entry < 2; ++entry) {
        const BmpLayout& s = entry == 0 ? a : b;
        ASSERT_EQ(RunTool(std::string("decode ") + archive.Path() + " " + std::to_string(entry) + " " + decoded.Path()), 0);
        HBITMAP bitmap = static_cast<HBITMAP>(
            LoadImageA(nullptr, decoded.Path(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
        ASSERT_NE(bitmap, nullptr);
        win32::DibView v;
        ASSERT_TRUE(win32::ViewOfBitmap(bitmap, v));
        // Decoding gives 24 bits a pixel for the 8-bit entry as well.
        EXPECT_EQ(v.pixels.format, win32::PixelFormat::B8G8R8);
        ASSERT_EQ(v.pixels.width, s.width);
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x) {
                // A palette image is compared by colour, not index: index 161 becomes 0xA1A1A1.
                std::uint32_t want = s.bits == 24 ? s.pixel(x, y) : s.colour(int(s.pixel(x, y))) & 0xFFFFFF;
                ASSERT_EQ(win32::ReadRaw(v.pixels.pixels + y * v.pixels.pitch, v.pixels.format, x), want);
            }
        DeleteObject(bitmap);
    }
    // Unlike decode, extract returns the stored file itself, so the 8-bit image comes back with
    // its palette.
    ASSERT_EQ(RunTool(std::string("extract ") + archive.Path() + " 1 " + decoded.Path()), 0);
    std::ifstream in(decoded.Path(), std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    Bytes extracted((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(extracted, imageB);

    EXPECT_EQ(RunTool(std::string("decode ") + archive.Path() + " 2 " + decoded.Path()), 1);
    EXPECT_EQ(RunTool(std::string("extract ") + archive.Path() + " 9 " + decoded.Path()), 1);
    EXPECT_EQ(RunTool(std::string("pack ") + decoded.Path() + " /nonexistent.bmp"), 1);
    EXPECT_EQ(RunTool("list /nonexistent.tpx"), 1);
    EXPECT_EQ(RunTool("list"), 2);
    EXPECT_EQ(RunTool("frobnicate a b"), 2);
    // An entry number is plain decimal digits.
    for (const char* bad : {"x", "+1", "' 1'", "'1 '", "0x1", "-0", "''", "4294967296"})
        EXPECT_EQ(RunTool(std::string("extract ") + archive.Path() + " " + bad + " " + decoded.Path()), 2) << bad;
    // Leading zeros are still plain digits: this is entry 1.
    EXPECT_EQ(RunTool(std::string("extract ") + archive.Path() + " 01 " + decoded.Path()), 0);
    EXPECT_EQ(RunTool(std::string("decode ") + archive.Path() + " x " + decoded.Path()), 2);
    // Asked for, the usage is the answer: on standard output, with success.
    std::string help;
    EXPECT_EQ(RunTool("--help", &help), 0);
    // Searching backwards from position 0 can match only there, so this asks whether the text
    // begins with the usage line.
    EXPECT_EQ(help.rfind("usage: sorvane-tpx list ARCHIVE\n", 0), 0u) << help;
    // A cut-off archive lists the entries before the cut and says so, whether the cut falls
    // in a header or in a stream.
    for (std::size_t into : {4, 8 + 2}) {
        // Past the first entry, 4 bytes end half-way through the second header; 8 + 2 leave that
        // header whole and two bytes of its stream.
        Bytes cut(packed.begin(), packed.begin() + long(8 + packedA + into));
        ScratchFile cutFile(cut);
        EXPECT_EQ(RunTool(std::string("list ") + cutFile.Path(), &listing), 1);
        EXPECT_EQ(listing, "0 0 " + std::to_string(packedA) + " " + std::to_string(imageA.size()) + "\n") << into;
    }
}

// A stream that inflates past the tool's limit is stopped there, without memory for more
// (the address space is limited to 1.5 GiB), and said so; nothing is written.
TEST(PictureTool, ExtractStopsAtItsLimit) {
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a sanitizer's shadow memory needs more address space than the limit leaves";
#endif
    namespace fs = std::filesystem;
    char pattern[] = "/tmp/sorvane-tpx-XXXXXX";
    fs::path dir = mkdtemp(pattern);
    // 64 pieces would be exactly 1 GiB; the 65th passes it.
    WriteFile(dir / "big.tpx", ZeroArchive(65));  // 1040 MiB
    std::string err;
    EXPECT_EQ(RunIn(dir, "extract big.tpx 0 out.bmp", err, "ulimit -v 1572864;"), 1);
    EXPECT_EQ(err, "sorvane-tpx: big.tpx: entry 0 inflates past 1 GiB\n");
    EXPECT_EQ(Names(dir), std::vector<std::string>{"big.tpx"});
    fs::remove_all(dir);
}

// OUT is replaced by a regular file: a symbolic link there, live or dangling, is replaced
// and never written through; a regular file keeps its mode and owner.
TEST(PictureTool, OutputReplacesLinksAndKeepsModeAndOwner) {
    namespace fs = std::filesystem;
    char pattern[] = "/tmp/sorvane-tpx-XXXXXX";
    fs::path dir = mkdtemp(pattern);
    BmpLayout layout;
    layout.width = 3;
    layout.height = 2;
    const Bytes image = MakeBmp(layout);
    WriteFile(dir / "a.tpx", PackTpx({image}));
    WriteFile(dir / "target", Bytes{'k', 'e', 'e', 'p'});
    // Link targets are relative, so they resolve inside the scratch folder.
    fs::create_symlink("target", dir / "live");
    fs::create_symlink("nowhere", dir / "dangling");
    for (const char* link : {"live", "dangling"}) {
        std::string err;
        EXPECT_EQ(RunIn(dir, std::string("extract a.tpx 0 ") + link, err), 0) << err;
        EXPECT_FALSE(fs::is_symlink(dir / link)) << link;
        EXPECT_EQ(Contents(dir / link), image) << link;
    }
    // Writing through the live link would have changed target; through the dangling one it would
    // have created nowhere.
    EXPECT_EQ(Contents(dir / "target"), (Bytes{'k', 'e', 'e', 'p'}));
    EXPECT_FALSE(fs::exists(dir / "nowhere"));

    WriteFile(dir / "kept.bmp", Bytes{1});
    // An unusual mode on purpose: a new file under the common umasks 022 or 077 would get 0644 or
    // 0600, so 0604 must have been carried over.
    ASSERT_EQ(::chmod((dir / "kept.bmp").c_str(), 0604), 0);
    // Giving a file to another user takes root, so ownership is checked only then.
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown((dir / "kept.bmp").c_str(), 4321, 4322), 0);
    }
    std::string err;
    EXPECT_EQ(RunIn(dir, "extract a.tpx 0 kept.bmp", err), 0) << err;
    struct stat info {};
    ASSERT_EQ(::stat((dir / "kept.bmp").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0604u);
    if (root) {
        EXPECT_EQ(info.st_uid, 4321u);
        EXPECT_EQ(info.st_gid, 4322u);
    }
    EXPECT_EQ(Contents(dir / "kept.bmp"), image);
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"a.tpx", "dangling", "kept.bmp", "live", "target"}));
    fs::remove_all(dir);
}

// SIGINT the moment the temporary file appears: it is removed, OUT is as it was, and the
// tool ends as killed by SIGINT.
TEST(PictureTool, AnInterruptedWriteLeavesNothingBehind) {
    namespace fs = std::filesystem;
    char pattern[] = "/tmp/sorvane-tpx-XXXXXX";
    fs::path dir = mkdtemp(pattern);
    // Enough output that the signal arrives while the tool is still writing.
    WriteFile(dir / "zeros.tpx", ZeroArchive(16));  // 256 MiB to write
    WriteFile(dir / "out.bmp", Bytes{'o', 'l', 'd'});
    int watch = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // The watch is set before the tool starts, or the file's creation could be missed.
    ASSERT_GE(inotify_add_watch(watch, dir.c_str(), IN_CREATE), 0);
    const std::string in = (dir / "zeros.tpx").string(), out = (dir / "out.bmp").string();
    // Started directly and not through a shell, so pid is the tool's own and waitpid reports how
    // the tool itself ended.
    const char* argv[] = {kTool.c_str(), "extract", in.c_str(), "0", out.c_str(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, kTool.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    alignas(inotify_event) char events[4096];
    bool seen = false;
    while (!seen) {
        ssize_t n = read(watch, events, sizeof events);
        if (n <= 0) break;
        // One read can return several events, each a fixed part followed by len bytes of name.
        for (char* at = events; at < events + n;) {
            auto* event = reinterpret_cast<inotify_event*>(at);
            // The name is padded with null bytes, where the string stops. The temporary file is
            // known by its prefix, a dot and OUT's name.
            if (event->len && std::string(event->name).rfind(".out.bmp.", 0) == 0) seen = true;
            at += sizeof(inotify_event) + event->len;
        }
    }
    ::kill(pid, SIGINT);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ::close(watch);
    EXPECT_TRUE(seen);
    // Exiting with a code of its own after the clean-up would not do: the tool has to die by the
    // signal, so that its parent sees an interruption.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"out.bmp", "zeros.tpx"}));
    EXPECT_EQ(Contents(dir / "out.bmp"), (Bytes{'o', 'l', 'd'}));
    fs::remove_all(dir);
}
