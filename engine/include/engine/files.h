// Files: the resource search path for reading and the writable folder for what the game saves.
//
// Resources are found by file name (names may contain blanks) in the search folders, earlier
// folders first, so a folder of real files placed before the generated one replaces placeholders
// by name. Writes go to a temporary file renamed into place, so a reader never sees half a file.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace engine {

class FileUtils {
public:
    void setSearchPaths(std::vector<std::string> folders);
    void addSearchPath(const std::string& folder, bool front = false);
    const std::vector<std::string>& searchPaths() const { return m_searchPaths; }

    // The full path of a resource, or empty when no search folder has it. An absolute path that
    // exists is returned as it is.
    std::string fullPathForFilename(const std::string& name) const;
    bool isFileExist(const std::string& path) const;

    // The writable folder, ending in '/'; created when set.
    void setWritablePath(const std::string& folder);
    const std::string& getWritablePath() const { return m_writablePath; }
    // The path relative to the writable folder, or nullopt when `path` is not inside it.
    std::optional<std::string> relativeToWritable(const std::string& path) const;

    // Whole-file reads and atomic writes; failures log one line.
    std::optional<std::vector<uint8_t>> readFile(const std::string& path) const;
    bool writeFileAtomically(const std::string& path, std::span<const uint8_t> bytes) const;

    // The files of the current engine context.
    static FileUtils& current();
    static void setCurrent(FileUtils* files);

private:
    std::vector<std::string> m_searchPaths;
    std::string m_writablePath;
};

}  // namespace engine
