// The text table from outside: the input is the table file, looked up for every key it holds
// (and some it does not) in the first columns, as the story does.
#include "services/multi_language.h"

#include "engine/context.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/property_list.h"

#include <plist/plist.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The table's file, in a folder of its own that is also the resources of the engine context the
// lookups read files through.
const std::string& tablePath()
{
    static const std::string path = [] {
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("moonpetal-fuzz-texts-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        engine::ContextSettings settings;
        settings.resourcePaths = {folder.string()};
        settings.writablePath = (folder / "data").string();
        static engine::Context context(std::move(settings));
        return (folder / multi_language::kTableFile).string();
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    engine::setLogEnabled(false);
    std::ofstream(tablePath(), std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), std::streamsize(size));

    // The keys the file holds, read the safe way; then each of them and two it does not hold.
    std::vector<std::string> keys = {"Hello", std::string("Hel\0lo", 6)};
    std::string error;
    if (engine::PlistRoot root = engine::readPropertyList({data, size}, error); root && plist_get_node_type(root.get()) == PLIST_DICT) {
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(root.get(), &it);
        for (int n = 0; n < 16; ++n) {
            char* key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(root.get(), it, &key, &value);
            if (key) keys.push_back(key);
            std::free(key);
            if (!value) break;
        }
        std::free(it);
    }
    for (const std::string& key : keys)
        for (int column = -1; column < 4; ++column) (void)multi_language::lookUp(tablePath(), key, column);
    return 0;
}
