/*
 * Passes sound requests first to a time-keeping backend and then to the host's Java methods. The
 * time-keeping side alone answers whether something is playing, so a missing method or a Java
 * exception leaves the game's view of its sounds unchanged. Effects also need the host's handle:
 * `playEffect` stores it under the engine's id, `stopEffect` takes it out to name the sound to the
 * host, and `isEffectPlaying` drops it once the sound's time is over.
 */
#include "jni_audio_backend.h"

JniAudioBackend::JniAudioBackend(JavaVM* vm, jclass hostClass)
    : m_host(vm, hostClass), m_times(engine::createRecordingAudioBackend())
{
}

// Returns quietly when the environment or the method is missing, since `JavaHost` has already
// dealt with the logging. The other overloads do the same.
void JniAudioBackend::call(const char* name)
{
    JNIEnv* env = m_host.environment();
    if (!env) return;
    if (jmethodID id = m_host.method(env, name, "()V")) {
        env->CallStaticVoidMethodA(m_host.hostClass(), id, nullptr);
        m_host.threw(env, name);
    }
}

void JniAudioBackend::call(const char* name, float value)
{
    JNIEnv* env = m_host.environment();
    if (!env) return;
    if (jmethodID id = m_host.method(env, name, "(F)V")) {
        jvalue args[1] = {};
        args[0].f = value;
        env->CallStaticVoidMethodA(m_host.hostClass(), id, args);
        m_host.threw(env, name);
    }
}

void JniAudioBackend::call(const char* name, const std::string& path)
{
    JNIEnv* env = m_host.environment();
    if (!env) return;
    jmethodID id = m_host.method(env, name, "(Ljava/lang/String;)V");
    if (!id) return;
    jstring text = m_host.newString(env, path, name);
    if (!text) return;
    jvalue args[1] = {};
    args[0].l = text;
    env->CallStaticVoidMethodA(m_host.hostClass(), id, args);
    m_host.threw(env, name);
    // Local references last until control returns to Java, and one frame may make many calls, so
    // each string is freed at once.
    env->DeleteLocalRef(text);
}

// Returns 0 for every failure and also for a successful void call, so the result means something
// only when `returnsHandle` is true.
int JniAudioBackend::callPlay(const char* name, bool returnsHandle, const std::string& path, bool loop)
{
    // JNI looks a method up by its whole signature, return type included, so this choice must
    // agree with the Call function used below.
    const char* signature = returnsHandle ? "(Ljava/lang/String;Z)I" : "(Ljava/lang/String;Z)V";
    JNIEnv* env = m_host.environment();
    if (!env) return 0;
    jmethodID id = m_host.method(env, name, signature);
    if (!id) return 0;
    jstring text = m_host.newString(env, path, name);
    if (!text) return 0;
    jvalue args[2] = {};
    args[0].l = text;
    args[1].z = loop ? JNI_TRUE : JNI_FALSE;
    int result = 0;
    if (returnsHandle) {
        result = env->CallStaticIntMethodA(m_host.hostClass(), id, args);
    } else {
        env->CallStaticVoidMethodA(m_host.hostClass(), id, args);
    }
    // After an exception the returned value is not meaningful and must not be kept as a handle.
    if (m_host.threw(env, name)) result = 0;
    env->DeleteLocalRef(text);
    return result;
}

void JniAudioBackend::playMusic(const std::string& path, bool loop)
{
    m_times->playMusic(path, loop);
    if (path.empty()) {
        call("audioStopMusic");  // the new track is silence: the old one ends all the same
        return;
    }
    callPlay("audioPlayMusic", false, path, loop);
}

void JniAudioBackend::stopMusic()
{
    m_times->stopMusic();
    call("audioStopMusic");
}

void JniAudioBackend::pauseMusic()
{
    m_times->pauseMusic();
    call("audioPauseMusic");
}

void JniAudioBackend::resumeMusic()
{
    m_times->resumeMusic();
    call("audioResumeMusic");
}

void JniAudioBackend::setMusicVolume(float volume)
{
    m_times->setMusicVolume(volume);
    call("audioSetMusicVolume", volume);
}

void JniAudioBackend::playEffect(unsigned id, const std::string& path, bool loop)
{
    m_times->playEffect(id, path, loop);
    if (path.empty()) return;
    // A handle of 0 is not stored, so a later `stopEffect` for this id finds nothing and leaves
    // the host alone.
    if (const int handle = callPlay("audioPlayEffect", true, path, loop); handle != 0) {
        m_handles[id] = handle;
    }
}

void JniAudioBackend::stopEffect(unsigned id)
{
    m_times->stopEffect(id);
    const auto it = m_handles.find(id);
    if (it == m_handles.end()) return;
    const int handle = it->second;
    // Forgotten before the host is reached, so the handle is gone even if the call fails, and a
    // second stop of the same id ends at the lookup. The value is copied first because erasing
    // invalidates the iterator.
    m_handles.erase(it);
    JNIEnv* env = m_host.environment();
    if (!env) return;
    if (jmethodID method = m_host.method(env, "audioStopEffect", "(I)V")) {
        jvalue args[1] = {};
        args[0].i = handle;
        env->CallStaticVoidMethodA(m_host.hostClass(), method, args);
        m_host.threw(env, "audioStopEffect");
    }
}

bool JniAudioBackend::isEffectPlaying(unsigned id)
{
    if (m_times->isEffectPlaying(id)) return true;
    // Ended: the host may give its handle to another sound from now on.
    m_handles.erase(id);
    return false;
}

void JniAudioBackend::pauseEffects()
{
    m_times->pauseEffects();
    call("audioPauseEffects");
}

void JniAudioBackend::resumeEffects()
{
    m_times->resumeEffects();
    call("audioResumeEffects");
}

void JniAudioBackend::setEffectsVolume(float volume)
{
    m_times->setEffectsVolume(volume);
    call("audioSetEffectsVolume", volume);
}

void JniAudioBackend::preloadEffect(const std::string& path)
{
    m_times->preloadEffect(path);
    // An empty path still reaches the time-keeping backend, but the host has no file to load.
    if (!path.empty()) call("audioPreloadEffect", path);
}

void JniAudioBackend::unloadEffect(const std::string& path)
{
    m_times->unloadEffect(path);
    if (!path.empty()) call("audioUnloadEffect", path);
}
