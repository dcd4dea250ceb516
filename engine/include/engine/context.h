// The engine context: every engine service a game needs, created together and torn down together.
//
// A host makes one `Context` before it enters the game and destroys it when the game's process
// would end. The context creates the file search path and writable folder, the texture cache, the
// font cache, the key-value store, the audio engine (with the backend the host chooses) and the
// director, and installs each as the current one, so engine code and game code reach them through
// their `current()` accessors (service.h). Tests create a fresh context per case. One context at a
// time: a second while one lives is a programming error (reported, and the process stops).
#pragma once

#include "engine/audio.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace engine {

class Director;
class FileUtils;
class FontCache;
class KeyValueStore;
class TextureCache;

struct ContextSettings {
    // Resource folders, searched in this order (earlier folders win).
    std::vector<std::string> resourcePaths;
    // The installation's writable folder (created when missing).
    std::string writablePath;
    // The sound backend; nullptr: the recording backend (no device, every call traced).
    std::unique_ptr<AudioBackend> audioBackend;
};

class Context {
public:
    explicit Context(ContextSettings settings);
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    Director& director() { return *m_director; }
    FileUtils& files() { return *m_files; }
    TextureCache& textures() { return *m_textures; }
    FontCache& fonts() { return *m_fonts; }
    KeyValueStore& store() { return *m_store; }
    AudioEngine& audio() { return *m_audio; }

    // Whether a context lives now (for tools that work with or without one, such as `storeValue`).
    static bool exists();

    // What the runner's `dump store`, `dump audio` and `dump files` report, from the current
    // services (the first two need a context).
    static nlohmann::json dumpStore();
    static nlohmann::json dumpAudio();
    static nlohmann::json dumpFiles(const std::string& writablePath);
    // Writes one persistent key and flushes, as another part of the app would; works with or
    // without a current context (then through the store file in `writablePath`).
    static void storeValue(const std::string& writablePath, const std::string& type,
                           const std::string& key, const nlohmann::json& value);

private:
    std::unique_ptr<FileUtils> m_files;
    std::unique_ptr<TextureCache> m_textures;
    std::unique_ptr<FontCache> m_fonts;
    std::unique_ptr<KeyValueStore> m_store;
    std::unique_ptr<AudioEngine> m_audio;
    std::unique_ptr<Director> m_director;
};

}  // namespace engine
