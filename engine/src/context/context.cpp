/*
 * Builds the engine's services in order of dependence, publishes each as the current one, and
 * takes them down in reverse. g_context marks the one living context, which the constructor
 * enforces and exists() reports. The static helpers dump or change stored data; dumpFiles works on
 * its own file access, and storeValue uses the live store when there is one.
 */
#include "engine/context.h"

#include "engine/audio.h"
#include "engine/director.h"
#include "engine/files.h"
#include "engine/font.h"
#include "engine/store.h"
#include "engine/texture.h"

#include <cstdio>
#include <cstdlib>

namespace engine {

namespace {
const Context* g_context = nullptr;
}

Context::Context(ContextSettings settings)
{
    // Two contexts would install their services over each other's, and the first to go would
    // leave the other without any.
    if (g_context) {
        std::fprintf(stderr, "[moonpetal] a second engine::Context while one lives\n");
        std::abort();
    }
    g_context = this;

    m_files = std::make_unique<FileUtils>();
    m_files->setSearchPaths(settings.resourcePaths);
    // An empty path leaves the file service's own default in place.
    if (!settings.writablePath.empty()) m_files->setWritablePath(settings.writablePath);
    FileUtils::setCurrent(m_files.get());

    m_textures = std::make_unique<TextureCache>();
    TextureCache::setCurrent(m_textures.get());

    m_fonts = std::make_unique<FontCache>();
    FontCache::setCurrent(m_fonts.get());

    // The store keeps working through this file service, so the files are created before it and
    // released after it.
    m_store = std::make_unique<KeyValueStore>(m_files.get());
    KeyValueStore::setCurrent(m_store.get());

    m_audio = std::make_unique<AudioEngine>(std::move(settings.audioBackend));
    AudioEngine::setCurrent(m_audio.get());

    m_director = std::make_unique<Director>();
    Director::setCurrent(m_director.get());
    // A backend without a device learns from the frame clock when a sound has played to its end.
    Director* director = m_director.get();
    // Time is the frame count times the fixed step, so it advances with frames and not with the
    // wall clock. The lambda holds a plain pointer, which the destructor has to drop before the
    // director is destroyed.
    m_audio->setClock([director] { return double(director->getFrameCount()) * kFixedFrameStep; });
}

Context::~Context()
{
    // Scenes go first: their nodes hold textures and may stop sounds as they leave.
    m_director->end();
    // The clock reads the director, which goes next.
    m_audio->setClock(nullptr);
    Director::setCurrent(nullptr);
    m_director.reset();
    // Sounds are stopped while the audio service still exists, after the scenes had their chance
    // to stop their own.
    m_audio->stopAllEffects();
    m_audio->stopBackgroundMusic();
    AudioEngine::setCurrent(nullptr);
    m_audio.reset();
    KeyValueStore::setCurrent(nullptr);
    m_store.reset();
    FontCache::setCurrent(nullptr);
    m_fonts.reset();
    TextureCache::setCurrent(nullptr);
    m_textures.reset();
    FileUtils::setCurrent(nullptr);
    m_files.reset();
    // Cleared last, so exists() stays true while the services are being taken down, and a new
    // context can be made afterwards.
    g_context = nullptr;
}

bool Context::exists() { return g_context != nullptr; }

// Reads the current store, so a context must be alive; the same holds for dumpAudio.
nlohmann::json Context::dumpStore() { return KeyValueStore::current().dump(); }

nlohmann::json Context::dumpAudio() { return AudioEngine::current().dump(); }

nlohmann::json Context::dumpFiles(const std::string& writablePath)
{
    // A separate file service lets this list a folder without a context and leaves a live
    // context's paths alone.
    FileUtils files;
    files.setWritablePath(writablePath);
    nlohmann::json out = nlohmann::json::array();
    for (const FileEntry& entry : files.listWritableFiles())
        out.push_back({{"name", entry.name}, {"size", entry.size}});
    return out;
}

void Context::storeValue(const std::string& writablePath, const std::string& type, const std::string& key,
                         const nlohmann::json& value)
{
    // Any type name other than "bool", "int" or "float" is stored as a string. A JSON value that
    // does not convert to the chosen type throws before anything is flushed.
    auto write = [&](KeyValueStore& store) {
        if (type == "bool") store.setBoolForKey(key, value.get<bool>());
        else if (type == "int") store.setIntegerForKey(key, value.get<int32_t>());
        else if (type == "float") store.setFloatForKey(key, value.get<float>());
        else store.setStringForKey(key, value.get<std::string>());
        store.flush();
    };
    // With a context alive the value goes through its store and writablePath is not used, so the
    // running game's store holds the new value too.
    if (exists()) {
        write(KeyValueStore::current());
        return;
    }
    FileUtils files;
    files.setWritablePath(writablePath);
    // The temporary store points at the local file service, which is declared first and therefore
    // outlives it.
    KeyValueStore store(&files);
    write(store);
}

}  // namespace engine
