// The key-value store's file from outside: whatever it holds loads (or reads as empty), and the
// store it gives writes and reads back equal.
#include "engine/files.h"
#include "engine/log.h"
#include "engine/store.h"

#include <nlohmann/json.hpp>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// The store as text; keys and values are bytes, which JSON shows with replacement characters.
std::string contents(engine::KeyValueStore& store)
{
    return store.dump().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    engine::setLogEnabled(false);
    static const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("moonpetal-fuzz-store-" + std::to_string(::getpid()));
    static engine::FileUtils* files = [] {
        std::filesystem::create_directories(folder);
        auto* f = new engine::FileUtils();
        f->setWritablePath(folder.string());
        return f;
    }();
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) std::filesystem::remove_all(entry.path(), ec);
    engine::KeyValueStore store(files);
    std::ofstream(store.filePath(), std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), std::streamsize(size));

    store.reload();
    const std::string loaded = contents(store);
    if (!store.flush()) std::abort();
    store.reload();
    if (contents(store) != loaded) std::abort();
    // A change of every type writes and reads back too.
    store.setBoolForKey("b", true);
    store.setIntegerForKey("i", -7);
    store.setFloatForKey("f", 0.25f);
    store.setStringForKey(std::string(reinterpret_cast<const char*>(data), std::min<size_t>(size, 64)), "text");
    const std::string changed = contents(store);
    if (!store.flush()) std::abort();
    store.reload();
    if (contents(store) != changed) std::abort();
    return 0;
}
