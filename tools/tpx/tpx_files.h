// The tool's file handling: inputs read whole with the system's reason on failure, outputs
// written through a temporary file and a rename so that OUT is never left half-written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

#include "tools/tpx/tpx_writer.h"

namespace tpx {

// Identity of an input file, to refuse writing over it.
struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
};

// Reads a regular file of at most 1 GiB; on failure error says which file and why.
bool ReadInput(const std::string& path, Bytes& out, FileId& id, std::string& error);
// Empty when OUT may be written, else why not: it is one of the inputs, or something
// other than a regular file or a symbolic link.
std::string CheckOutput(const std::string& path, const std::vector<FileId>& inputs);
// Writes bytes to a temporary file beside OUT, flushes it to the disk and renames it over
// OUT: a symbolic link at OUT is replaced by the file, never written through; a regular
// OUT keeps its mode, and its owner where the user may give it. On failure, or when
// SIGINT, SIGTERM, SIGHUP or SIGQUIT ends the tool meanwhile, OUT is as it was and no
// temporary file is left; error says why.
bool WriteOutput(const std::string& path, const std::uint8_t* bytes, std::size_t size, std::string& error);
inline bool WriteOutput(const std::string& path, const Bytes& bytes, std::string& error) {
    return WriteOutput(path, bytes.data(), bytes.size(), error);
}

}  // namespace tpx
