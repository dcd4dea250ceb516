// Files: the resource search path for reading and the writable folder for what the game saves.
//
// Resources are found by file name (names may contain blanks) in the search folders, earlier
// folders first, so a folder of real files placed before the generated one replaces placeholders
// by name. Writes go to a temporary file beside the target that is flushed to the disk and then
// renamed into place, so a reader never sees half a file and a process killed in the middle of a
// write leaves the old file whole. One `FileUtils` belongs to each engine context; `current()`
// gives the one in use.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace engine {

// One file of the writable folder as `listWritableFiles` reports it.
struct FileEntry {
    std::string name;  // relative to the writable folder, '/' between folders
    uint64_t size = 0; // bytes
};

class FileUtils {
public:
    // Replaces the search folders; each is kept ending in '/' (an empty entry means the working
    // directory).
    void setSearchPaths(std::vector<std::string> folders);
    // Adds one folder at the end, or at the front when `front` (it then wins over the others).
    void addSearchPath(const std::string& folder, bool front = false);
    const std::vector<std::string>& searchPaths() const { return m_searchPaths; }

    // The full path of a resource: the first search folder holding a regular file of that name,
    // or empty when none has it. An absolute path that exists is returned as it is.
    std::string fullPathForFilename(const std::string& name) const;
    // True when `path` is an existing regular file: an absolute or working-directory path as it
    // is, otherwise a resource name on the search path.
    bool isFileExist(const std::string& path) const;

    // The writable folder, ending in '/'; created (with its parents) when set. Temporary files
    // left behind by writes that never finished are removed from it.
    void setWritablePath(const std::string& folder);
    // Removes the temporary files of unfinished writes from `folder` itself (not its subfolders),
    // as `setWritablePath` does for the writable folder: for a folder of its own that a host
    // writes into, at its start.
    static void removeLeftoverTemporaryFiles(const std::string& folder);
    const std::string& getWritablePath() const { return m_writablePath; }
    // The path relative to the writable folder, or nullopt when `path` is not inside it.
    std::optional<std::string> relativeToWritable(const std::string& path) const;
    // Every regular file under the writable folder, recursively, sorted by name.
    std::vector<FileEntry> listWritableFiles() const;

    // Reads the whole file at `path` (no search path lookup; needs no context); nullopt and one
    // log line when it cannot be read.
    static std::optional<std::vector<uint8_t>> readFile(const std::string& path);
    // Replaces the file at `path` with `bytes` atomically (temporary file, fsync, rename). The
    // folder must exist. False and one log line on failure; the old file is then unchanged.
    static bool writeFileAtomically(const std::string& path, std::span<const uint8_t> bytes);

    // The files of the current engine context (see service.h: none is a programming error).
    static FileUtils& current();
    // Whether one is installed: for writes by path, which tools make outside any engine context.
    static bool hasCurrent();
    // Makes `files` current (the context does; nullptr uninstalls). Not owned.
    static void setCurrent(FileUtils* files);

    // What the name of every temporary file of a write in progress contains.
    static constexpr const char* kTemporaryMarker = ".partial-";

private:
    std::vector<std::string> m_searchPaths;
    std::string m_writablePath;
};

}  // namespace engine
