/*
 * Finds resource files along an ordered list of folders, reads whole files into memory and
 * replaces files in one step through a temporary beside the target. Search folders and the
 * writable folder are stored with a trailing slash, so a path is made by plain joining. Lookups
 * settle on the first regular file that exists; reading does no lookup of its own and opens the
 * path it is given. Setting the writable folder also clears out temporaries left by earlier
 * writes, so it belongs before the first write. Failed reads and writes are logged and reported
 * through the return value.
 */
#include "engine/files.h"

#include "engine/process_switches.h"
#include "engine/service.h"

#include "engine/log.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace engine {

namespace {

// Borrowed, not owned: setCurrent only stores the pointer and nothing here deletes it, so whoever
// installs the object keeps it alive while it is current.
FileUtils* g_current = nullptr;

// Marks the temporary files of writes in progress; a file carrying it that is still there when
// the writable folder is set belongs to a write whose process died.
constexpr const char* kTempMarker = FileUtils::kTemporaryMarker;

// A file larger than this is not read into memory: nothing the game reads comes near it, and a
// bogus size must not turn into an allocation failure.
constexpr uint64_t kMaxReadBytes = uint64_t(1) << 30;

// An empty folder stays empty: adding a slash would turn a name looked up from the working
// directory into one under the root.
std::string withSlash(std::string folder)
{
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

// Follows symbolic links, so a link to a regular file counts and a folder does not. Whatever makes
// stat fail, a denied permission included, reads as "no such file".
bool isRegularFile(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// "save.txt" gives ".", "/save.txt" gives "/" and "/a/save.txt" gives "/a", so the result can be
// opened as a folder in each case.
std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// One write call may take fewer bytes than asked, so the loop goes on from where it stopped. Empty
// input succeeds at once. On false, errno still holds the reason, which the caller logs.
bool writeAll(int fd, std::span<const uint8_t> bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            // A signal arrived before anything was written; the same range is tried again.
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Makes the rename itself durable; a failure here is not worth failing the write for.
void syncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

void FileUtils::setSearchPaths(std::vector<std::string> folders)
{
    m_searchPaths.clear();
    for (auto& folder : folders) m_searchPaths.push_back(withSlash(std::move(folder)));
}

void FileUtils::addSearchPath(const std::string& folder, bool front)
{
    if (front)
        m_searchPaths.insert(m_searchPaths.begin(), withSlash(folder));
    else
        m_searchPaths.push_back(withSlash(folder));
}

// An absolute name is only checked, not searched for. For others the first folder holding the file
// wins, so the order of the search paths is their priority. An empty result means not found.
std::string FileUtils::fullPathForFilename(const std::string& name) const
{
    if (name.empty()) return {};
    if (name.front() == '/') return isRegularFile(name) ? name : std::string();
    for (const auto& folder : m_searchPaths) {
        std::string candidate = folder + name;
        if (isRegularFile(candidate)) return candidate;
    }
    return {};
}

// A relative path is tried from the working directory first, then on the search paths. True may
// therefore rest on a search folder: resolve the name with fullPathForFilename before giving it to
// readFile.
bool FileUtils::isFileExist(const std::string& path) const
{
    if (path.empty()) return false;
    if (isRegularFile(path)) return true;
    return path.front() != '/' && !fullPathForFilename(path).empty();
}

void FileUtils::setWritablePath(const std::string& folder)
{
    // Kept absolute: a full path to a saved picture must not be mistaken for a resource name
    // searched on the resource path.
    std::error_code error;
    m_writablePath = folder.empty() ? std::string() : withSlash(fs::absolute(folder, error).lexically_normal().string());
    // Without a working directory to build on, the folder is kept as it was given.
    if (error) m_writablePath = withSlash(folder);
    if (m_writablePath.empty()) return;
    fs::create_directories(m_writablePath, error);
    if (error) {
        log("cannot create the writable folder %s: %s", m_writablePath.c_str(),
            error.message().c_str());
        // The path stays set; later writes there report their own failures.
        return;
    }
    // Only the folder itself: writes never go to a subfolder the game did not create.
    removeLeftoverTemporaryFiles(m_writablePath);
}

// The marker cannot tell a running write from a dead one: sweeping during a write would take its
// temporary away and make its rename fail.
void FileUtils::removeLeftoverTemporaryFiles(const std::string& folder)
{
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.find(kTempMarker) != std::string::npos && entry.is_regular_file(error))
            fs::remove(entry.path(), error);
    }
}

// Compares normalised text without touching the disk, so links are not resolved. With
// "/data/game/" as the folder, "/data/game/a/../save.txt" gives "save.txt".
std::optional<std::string> FileUtils::relativeToWritable(const std::string& path) const
{
    if (m_writablePath.empty() || path.empty()) return std::nullopt;
    const std::string base = fs::path(m_writablePath).lexically_normal().string();
    const std::string full = fs::path(path).lexically_normal().string();
    // `base` ends in '/' after normalising a folder path written with one.
    const std::string prefix = withSlash(base);
    // The prefix ends in a slash, so "/data/gamer/x" does not pass as lying in "/data/game/". The
    // folder itself has no relative name and gives nullopt.
    if (full.size() <= prefix.size() || full.compare(0, prefix.size(), prefix) != 0)
        return std::nullopt;
    return full.substr(prefix.size());
}

std::vector<FileEntry> FileUtils::listWritableFiles() const
{
    std::vector<FileEntry> files;
    if (m_writablePath.empty()) return files;
    std::error_code error;
    fs::recursive_directory_iterator it(m_writablePath, error), end;
    for (; !error && it != end; it.increment(error)) {
        // Kept apart from `error`, which ends the walk: a file that vanishes meanwhile is skipped
        // and the rest still gets listed.
        std::error_code entryError;
        if (!it->is_regular_file(entryError)) continue;
        const uint64_t size = it->file_size(entryError);
        if (entryError) continue;
        const std::string relative =
            it->path().lexically_relative(fs::path(m_writablePath)).generic_string();
        files.push_back({relative, size});
    }
    // Directory order is unspecified; sorting makes the list repeatable.
    std::sort(files.begin(), files.end(),
              [](const FileEntry& a, const FileEntry& b) { return a.name < b.name; });
    return files;
}

std::optional<std::vector<uint8_t>> FileUtils::readFile(const std::string& path)
{
    if (path.empty()) {
        log("cannot read a file without a name");
        return std::nullopt;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        log("cannot read %s: %s", path.c_str(), std::strerror(errno));
        return std::nullopt;
    }
    struct stat st {};
    // Asks the open descriptor, so the file checked is the one read even if the path is replaced
    // meanwhile. A folder can be opened for reading too and is refused here.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<uint64_t>(st.st_size) > kMaxReadBytes) {
        log("cannot read %s: not a regular file of a readable size", path.c_str());
        ::close(fd);
        return std::nullopt;
    }
    // The size is only a hint: a file that grows while it is read gets what was there, up to
    // the limit.
    std::vector<uint8_t> bytes;
    // Caught here because the descriptor is a bare int that no destructor would close.
    try {
        bytes.reserve(static_cast<size_t>(st.st_size));
        uint8_t chunk[16384];
        for (;;) {
            const ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                log("cannot read %s: %s", path.c_str(), std::strerror(errno));
                ::close(fd);
                return std::nullopt;
            }
            // End of file. An empty file gives an empty vector, which callers can tell from the
            // nullopt of a failure.
            if (n == 0) break;
            if (bytes.size() + static_cast<size_t>(n) > kMaxReadBytes) {
                log("cannot read %s: larger than %llu bytes", path.c_str(),
                    static_cast<unsigned long long>(kMaxReadBytes));
                ::close(fd);
                return std::nullopt;
            }
            bytes.insert(bytes.end(), chunk, chunk + n);
        }
    } catch (const std::bad_alloc&) {
        log("cannot read %s: out of memory", path.c_str());
        ::close(fd);
        return std::nullopt;
    }
    ::close(fd);
    return bytes;
}

// The order matters: the data is synced to disk before the rename gives it the final name, so a
// crash leaves the old file or the complete new one. The temporary lies in the target's own folder
// because a rename cannot cross file systems.
bool FileUtils::writeFileAtomically(const std::string& path, std::span<const uint8_t> bytes)
{
    if (path.empty() || path.back() == '/') {
        log("cannot write a file without a name");
        return false;
    }
    static std::atomic<uint32_t> counter{0};
    // Process id and counter keep simultaneous writes apart: process 412 ends its first two names
    // in "412-0" and "412-1". O_EXCL below refuses a name that exists already.
    const std::string temp = path + kTempMarker + std::to_string(::getpid()) + "-" +
                             std::to_string(counter.fetch_add(1));
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        log("cannot write %s: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    const bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
    // Saved because the close below may overwrite the reason the write failed.
    const int savedErrno = errno;
    // close stands first in the condition so that it runs even after a failed write.
    if (::close(fd) != 0 || !written) {
        log("cannot write %s: %s", path.c_str(), std::strerror(written ? errno : savedErrno));
        ::unlink(temp.c_str());
        return false;
    }
    // The temporary is complete here and the target still has its old content.
    if (auto hook = processSwitches().beforeRename) hook(temp);
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        log("cannot write %s: %s", path.c_str(), std::strerror(errno));
        ::unlink(temp.c_str());
        return false;
    }
    syncFolder(folderOf(path));
    return true;
}

FileUtils& FileUtils::current() { return installedService(g_current, "FileUtils"); }

bool FileUtils::hasCurrent() { return g_current != nullptr; }

void FileUtils::setCurrent(FileUtils* files) { g_current = files; }

}  // namespace engine
