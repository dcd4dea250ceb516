// The persistent key-value store: a few typed settings that outlive the process.
//
// Keys are texts; each holds a bool, an int, a float or a string. Getters give the stored value
// or the default (false, 0, 0.0, "" unless the caller names one); bool, int and float read each
// other (an int read as bool is "not 0"), while a string key read as a number, or a number read
// as a string, gives the default. Setters change the store in memory; `flush` writes the whole
// store to one file in the writable folder, atomically, so the file always holds the last flushed
// store whole. The file is read on first use. A file that is unreadable, corrupt or cut short
// reads as an empty store, is logged once and is kept beside the store as "<name>.corrupt"
// instead of being overwritten. Every set and flush is a `store` trace event.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <variant>

namespace engine {

class FileUtils;

class KeyValueStore {
public:
    static constexpr const char* kDefaultFileName = "keyvalues.store";

    // A store kept in `fileName` inside the writable folder of `files` (the current FileUtils
    // at each use when null). Nothing is read until the first use.
    explicit KeyValueStore(FileUtils* files = nullptr, std::string fileName = kDefaultFileName);

    bool getBoolForKey(const std::string& key, bool defaultValue = false);
    int32_t getIntegerForKey(const std::string& key, int32_t defaultValue = 0);
    float getFloatForKey(const std::string& key, float defaultValue = 0.0f);
    std::string getStringForKey(const std::string& key, const std::string& defaultValue = {});
    bool hasKey(const std::string& key);

    // Each replaces the key's value and type in memory; `flush` makes it last.
    void setBoolForKey(const std::string& key, bool value);
    void setIntegerForKey(const std::string& key, int32_t value);
    void setFloatForKey(const std::string& key, float value);
    void setStringForKey(const std::string& key, const std::string& value);

    // Writes the whole store to its file; false (and one log line) when the write failed, in which
    // case the file still holds the previous store.
    bool flush();
    // Forgets what is in memory and reads the file again (a new process starting).
    void reload();

    // Every key with its type and value: {"key": {"type": "int", "value": 3}, ...}, sorted by key.
    nlohmann::json dump();
    // The full path of the store's file, or empty while no writable folder is set.
    std::string filePath() const;

    // The store of the current engine context (see service.h: none is a programming error).
    static KeyValueStore& current();
    // Makes `store` current (the context does; nullptr uninstalls). Not owned.
    static void setCurrent(KeyValueStore* store);

private:
    using Value = std::variant<bool, int32_t, float, std::string>;

    void ensureLoaded();
    void set(const std::string& key, Value value);
    const Value* find(const std::string& key);
    FileUtils& files() const;

    FileUtils* m_files;
    std::string m_fileName;
    std::map<std::string, Value> m_values;
    bool m_loaded = false;
};

}  // namespace engine
