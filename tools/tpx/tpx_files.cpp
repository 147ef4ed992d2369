// Reading inputs and replacing outputs safely, over POSIX calls that report errno.
#include "tools/tpx/tpx_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace tpx {
namespace {

// Reads whole files into memory and replaces output files in one step. ReadInput also returns the
// file's device and inode, which the caller collects and gives to CheckOutput before WriteOutput
// runs. Failures come back as a sentence with the system's reason, so errno has to be read or
// saved before another call can change it.
constexpr std::size_t kLargestFile = std::size_t(1) << 30;

std::string Reason() { return std::strerror(errno); }

// The folder of path ("." for a bare name) and its last part.
void Split(const std::string& path, std::string& folder, std::string& name) {
    std::size_t slash = path.rfind('/');
    // "a/b" gives "a" and "b"; "/b" keeps the root as its folder instead of an empty string.
    folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
}

bool WriteAll(int fd, const Bytes& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // write may take only part of the bytes, so the loop goes on from what was done; a signal
        // before any byte just repeats the call.
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write of zero bytes sets no errno, and the caller's message is made from it.
            if (n == 0) errno = EIO;
            return false;
        }
        done += std::size_t(n);
    }
    return true;
}

// OUT itself, or the file a symbolic link at OUT points to: the link is kept.
std::string Target(const std::string& path) {
    struct stat info {};
    // lstat looks at the link itself. A rename onto the link's own path would replace the link
    // rather than the file behind it.
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

}  // namespace

bool ReadInput(const std::string& path, Bytes& out, FileId& id, std::string& error) {
    // O_NONBLOCK keeps the open from waiting on a pipe without a writer; the type test below then
    // refuses it.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        error = "cannot read " + path + ": " + Reason();
        return false;
    }
    struct stat info {};
    // Asking the open descriptor, not the path, ties the checks and the identity to the very file
    // being read.
    bool ok = ::fstat(fd, &info) == 0;
    if (!ok) {
        error = "cannot read " + path + ": " + Reason();
    } else if (!S_ISREG(info.st_mode)) {
        error = "cannot read " + path + ": " + (S_ISDIR(info.st_mode) ? std::strerror(EISDIR) : "not a regular file");
        ok = false;
    } else if (std::uint64_t(info.st_size) > kLargestFile) {
        error = "cannot read " + path + ": larger than 1 GiB";
        ok = false;
    }
    if (ok) {
        id = {info.st_dev, info.st_ino};
        out.resize(std::size_t(info.st_size));
        std::size_t done = 0;
        while (ok && done < out.size()) {
            ssize_t n = ::read(fd, out.data() + done, out.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                error = "cannot read " + path + ": " + Reason();
                ok = false;
            }
            // If the file ends before its reported size, this is no error: the resize below keeps
            // the bytes that were read.
            if (n <= 0) break;
            done += std::size_t(n);
        }
        out.resize(done);
    }
    ::close(fd);
    return ok;
}

std::string CheckOutput(const std::string& path, const std::vector<FileId>& inputs) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return "";  // a new file: its folder is checked on writing
    // Comparing device and inode finds an input under another name too, through a hard or symbolic
    // link.
    for (const FileId& input : inputs)
        if (input.device == info.st_dev && input.inode == info.st_ino)
            return "will not write " + path + ": it is the same file as an input";
    if (!S_ISREG(info.st_mode))
        return "will not write " + path + ": " + (S_ISDIR(info.st_mode) ? std::strerror(EISDIR) : "not a regular file");
    return "";
}

bool WriteOutput(const std::string& path, const Bytes& bytes, std::string& error) {
    std::string target = Target(path);
    std::string folder, name;
    Split(target, folder, name);
    // The temporary file sits in the target's folder because rename can't cross file systems.
    std::string temporary = folder + "/." + name + ".XXXXXX";
    int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        error = "cannot write " + path + ": " + Reason();
        return false;
    }
    // The mode a new file would get, or the one OUT has.
    struct stat old {};
    // The mask can only be read by setting it, so it is put back at once. With 022 a new file gets
    // 0666 & ~022 = 0644; mkstemp alone would leave it 0600.
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode_t mode = ::stat(target.c_str(), &old) == 0 ? old.st_mode & 07777 : 0666 & ~mask;
    // The data is flushed before the rename, so that after a crash the name does not stand for
    // contents that never reached the disk.
    bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, bytes) && ::fsync(fd) == 0;
    // close and unlink may change errno, and the message should give the first failure.
    int saved = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (ok && ::rename(temporary.c_str(), target.c_str()) != 0) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        error = "cannot write " + path + ": " + std::strerror(saved);
        return false;
    }
    // The rename itself reaches the disk with the folder.
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // By now the new file is in place, so trouble with the folder is not reported.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace tpx
