// The native side of the device host: what the Java host class calls, and how the game calls back.
//
// The host class (a build setting, MOONPETAL_ANDROID_HOST_CLASS, in JNI's slash form) declares
// these static native methods; library load registers every one of them that the class declares:
//
//   nativeSetPaths(String resources, String writable)   before nativeInit: the content folder and
//                                                       the app's writable folder
//   nativeInit(int width, int height)                   GL thread: the surface was created or
//                                                       changed (and after a lost context)
//   nativeRender()                                      GL thread: one frame
//   nativeTouchesBegin/Move/End(int id, float x, float y), nativeTouchesCancel(int id)
//   nativeKeyBack(), nativeOnPause(), nativeOnResume()
//   ScaleMyView(String), saveShareCallback(), isAdColonyAdAvailable(), AdColonyVideoShown()
//
// and the static methods the game calls: the host bridge's (showMore, hideMore,
// call_multilang(String) ...) and the sound's (jni_audio_backend.h). README.md is the guide.
//
// Threads: the GL thread is the game thread (hand_over.h). Everything else may come from any
// thread: it is handed over and runs on the game thread, whole and in order, before the next frame
// (at once when it already comes from the game thread between frames). Touch locations are pixels
// of the host's surface, mapped into the letterboxed frame (gles_presenter.h) when they run.
// Library unload ends the game and releases the engine context and the host class.
#include "gles_presenter.h"
#include "hand_over.h"
#include "jni_audio_backend.h"
#include "jni_host_backend.h"

#include "app/app_entry.h"

#include "engine/audio.h"
#include "engine/context.h"
#include "engine/director.h"
#include "engine/log.h"
#include "engine/message_box.h"
#include "engine/worker_pool.h"

#include <jni.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#ifndef MOONPETAL_ANDROID_HOST_CLASS
#define MOONPETAL_ANDROID_HOST_CLASS "org/moonpetal/salon/MoonpetalActivity"
#endif

namespace {

struct Glue {
    JavaVM* vm = nullptr;
    jclass hostClass = nullptr;   // global reference
    android_host::HandOver handOver;
    std::unique_ptr<JavaHost> messages;  // the host's message box
    // The game thread's, like everything below.
    std::string resources, writable;
    std::unique_ptr<engine::Context> context;
    android_host::GlesPresenter presenter;
};

// Never destroyed: at the process's exit the virtual machine is gone, and the game's last words
// (the music stopping) must not try to reach it. Library unload ends the game properly.
Glue& glue()
{
    static Glue* state = new Glue;
    return *state;
}

std::optional<std::string> textOf(JNIEnv* env, jstring text)
{
    if (!text) return std::nullopt;
    const char* chars = env->GetStringUTFChars(text, nullptr);
    if (!chars) {
        env->ExceptionClear();
        return std::nullopt;
    }
    std::string copy(chars);
    env->ReleaseStringUTFChars(text, chars);
    return copy;
}

// The director of the glue's own context: none before the first nativeInit.
engine::Director* director() { return glue().context ? &glue().context->director() : nullptr; }

// A task for the game thread; it runs only once the game has started (before, input means nothing).
void whenLaunched(std::function<void(engine::Director&)> task)
{
    glue().handOver.submit([task = std::move(task)] {
        if (app::isLaunched() && director()) task(*director());
    });
}

engine::Vec2 framePoint(jfloat x, jfloat y) { return glue().presenter.surfaceToFrame({x, y}); }

void JNICALL nativeSetPaths(JNIEnv* env, jclass, jstring resources, jstring writable)
{
    glue().handOver.submit([resources = textOf(env, resources).value_or(""), writable = textOf(env, writable).value_or("")] {
        glue().resources = resources;
        glue().writable = writable;
    });
}

// The engine's message box, shown by the host: messageBox(String text, String title).
void showMessageBox(const std::string& text, const std::string& title)
{
    JavaHost* host = glue().messages.get();
    JNIEnv* env = host ? host->environment() : nullptr;
    if (!env) return;
    jmethodID id = host->method(env, "messageBox", "(Ljava/lang/String;Ljava/lang/String;)V");
    if (!id) return;
    jstring javaText = host->newString(env, text, "messageBox");
    jstring javaTitle = javaText ? host->newString(env, title, "messageBox") : nullptr;
    if (javaTitle) {
        jvalue args[2] = {};
        args[0].l = javaText;
        args[1].l = javaTitle;
        env->CallStaticVoidMethodA(host->hostClass(), id, args);
        host->threw(env, "messageBox");
        env->DeleteLocalRef(javaTitle);
    }
    if (javaText) env->DeleteLocalRef(javaText);
}

void initialise(int width, int height)
{
    Glue& g = glue();
    if (!g.context) {
        if (g.writable.empty()) engine::log("android: nativeInit before nativeSetPaths gave a writable folder");
        engine::ContextSettings settings;
        if (!g.resources.empty()) settings.resourcePaths.push_back(g.resources);
        settings.writablePath = g.writable;
        settings.audioBackend = std::make_unique<JniAudioBackend>(g.vm, g.hostClass);
        g.context = std::make_unique<engine::Context>(std::move(settings));
        // A dense frame is drawn in bands on up to four cores; the pixels are those of one thread.
        g.context->director().setDrawThreads(engine::WorkerPool::defaultThreadCount());
    }
    // The presenter sizes the frame even when it cannot draw, so the game still maps touches.
    g.presenter.initialise(width, height);
    // The frame has the letterbox's pixels (up to 1536 x 2048): pictures and text at its density.
    g.context->director().setContentScale(
        engine::Director::contentScaleFor(g.presenter.frameWidth(), g.presenter.frameHeight()));
    app::rendererInitialised(g.presenter.frameWidth(), g.presenter.frameHeight());
}

void JNICALL nativeInit(JNIEnv*, jclass, jint width, jint height)
{
    if (!glue().handOver.runAsGameThread([&] { initialise(width, height); }))
        engine::log("android: nativeInit while another thread makes a frame; ignored");
}

void frame()
{
    if (!app::isLaunched() || !director()) return;
    // The frame draws itself into the presenter's next buffer, which is then shown.
    android_host::GlesPresenter& presenter = glue().presenter;
    director()->setRenderTarget(presenter.isReady() ? &presenter.frame() : nullptr);
    using Clock = std::chrono::steady_clock;
    director()->runFrameAt(std::chrono::duration<double>(Clock::now().time_since_epoch()).count());
    director()->setRenderTarget(nullptr);
    presenter.presentFrame();
}

void JNICALL nativeRender(JNIEnv*, jclass)
{
    if (!glue().handOver.runAsGameThread(frame)) engine::log("android: a frame inside a frame was skipped");
}

void JNICALL nativeTouchesBegin(JNIEnv*, jclass, jint id, jfloat x, jfloat y)
{
    whenLaunched([=](engine::Director& d) { d.touchBegan(id, framePoint(x, y)); });
}

void JNICALL nativeTouchesMove(JNIEnv*, jclass, jint id, jfloat x, jfloat y)
{
    whenLaunched([=](engine::Director& d) { d.touchMoved(id, framePoint(x, y)); });
}

void JNICALL nativeTouchesEnd(JNIEnv*, jclass, jint id, jfloat x, jfloat y)
{
    whenLaunched([=](engine::Director& d) { d.touchEnded(id, framePoint(x, y)); });
}

void JNICALL nativeTouchesCancel(JNIEnv*, jclass, jint id)
{
    whenLaunched([=](engine::Director& d) { d.touchCancelled(id); });
}

void JNICALL nativeKeyBack(JNIEnv*, jclass)
{
    whenLaunched([](engine::Director& d) { d.backKeyPressed(); });
}

void JNICALL nativeOnPause(JNIEnv*, jclass) { glue().handOver.submit(app::enteredBackground); }
void JNICALL nativeOnResume(JNIEnv*, jclass) { glue().handOver.submit(app::willEnterForeground); }

// The host's callbacks arrive before launch only from a broken host: ignored then.
void hostCallback(const char* name, std::optional<std::string> text)
{
    glue().handOver.submit([name, text = std::move(text)] {
        if (!app::isLaunched()) {
            engine::log("host: \"%s\" before the game started; ignored", name);
            return;
        }
        app::hostCallback(name, text);
    });
}

void JNICALL ScaleMyView(JNIEnv* env, jclass, jstring text) { hostCallback("ScaleMyView", textOf(env, text)); }
void JNICALL saveShareCallback(JNIEnv*, jclass) { hostCallback("saveShareCallback", std::nullopt); }
void JNICALL isAdColonyAdAvailable(JNIEnv*, jclass) { hostCallback("isAdColonyAdAvailable", std::nullopt); }
void JNICALL AdColonyVideoShown(JNIEnv*, jclass) { hostCallback("AdColonyVideoShown", std::nullopt); }

const JNINativeMethod kNatives[] = {
    {const_cast<char*>("nativeSetPaths"), const_cast<char*>("(Ljava/lang/String;Ljava/lang/String;)V"),
     reinterpret_cast<void*>(&nativeSetPaths)},
    {const_cast<char*>("nativeInit"), const_cast<char*>("(II)V"), reinterpret_cast<void*>(&nativeInit)},
    {const_cast<char*>("nativeRender"), const_cast<char*>("()V"), reinterpret_cast<void*>(&nativeRender)},
    {const_cast<char*>("nativeTouchesBegin"), const_cast<char*>("(IFF)V"), reinterpret_cast<void*>(&nativeTouchesBegin)},
    {const_cast<char*>("nativeTouchesMove"), const_cast<char*>("(IFF)V"), reinterpret_cast<void*>(&nativeTouchesMove)},
    {const_cast<char*>("nativeTouchesEnd"), const_cast<char*>("(IFF)V"), reinterpret_cast<void*>(&nativeTouchesEnd)},
    {const_cast<char*>("nativeTouchesCancel"), const_cast<char*>("(I)V"), reinterpret_cast<void*>(&nativeTouchesCancel)},
    {const_cast<char*>("nativeKeyBack"), const_cast<char*>("()V"), reinterpret_cast<void*>(&nativeKeyBack)},
    {const_cast<char*>("nativeOnPause"), const_cast<char*>("()V"), reinterpret_cast<void*>(&nativeOnPause)},
    {const_cast<char*>("nativeOnResume"), const_cast<char*>("()V"), reinterpret_cast<void*>(&nativeOnResume)},
    {const_cast<char*>("ScaleMyView"), const_cast<char*>("(Ljava/lang/String;)V"), reinterpret_cast<void*>(&ScaleMyView)},
    {const_cast<char*>("saveShareCallback"), const_cast<char*>("()V"), reinterpret_cast<void*>(&saveShareCallback)},
    {const_cast<char*>("isAdColonyAdAvailable"), const_cast<char*>("()V"), reinterpret_cast<void*>(&isAdColonyAdAvailable)},
    {const_cast<char*>("AdColonyVideoShown"), const_cast<char*>("()V"), reinterpret_cast<void*>(&AdColonyVideoShown)},
};

}  // namespace

namespace {

JNIEnv* environmentOf(JavaVM* vm)
{
    JNIEnv* env = nullptr;
    if (!vm || vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_4) != JNI_OK) return nullptr;
    return env;
}

void releaseHostClass(JNIEnv* env)
{
    Glue& g = glue();
    if (g.hostClass && env) env->DeleteGlobalRef(g.hostClass);
    g.hostClass = nullptr;
}

}  // namespace

extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*)
{
    Glue& g = glue();
    g.vm = vm;
    app::libraryLoad(vm);

    JNIEnv* env = environmentOf(vm);
    if (!env) {
        engine::log("android: no JNI environment at library load; the host bridge stays silent");
        return JNI_VERSION_1_4;
    }
    // A second load of the library in one process replaces the first one's class.
    releaseHostClass(env);
    jclass local = env->FindClass(MOONPETAL_ANDROID_HOST_CLASS);
    if (!local || env->ExceptionCheck()) {
        env->ExceptionClear();
        if (local) env->DeleteLocalRef(local);
        engine::log("android: host class %s not found; the host bridge stays silent", MOONPETAL_ANDROID_HOST_CLASS);
    } else {
        g.hostClass = static_cast<jclass>(env->NewGlobalRef(local));
        env->DeleteLocalRef(local);
        if (!g.hostClass) {
            env->ExceptionClear();
            engine::log("android: no global reference to the host class; the host bridge stays silent");
        }
    }
    if (g.hostClass) {
        // One by one, so a native the host class does not declare skips only itself.
        for (const JNINativeMethod& native : kNatives) {
            if (env->RegisterNatives(g.hostClass, &native, 1) != JNI_OK || env->ExceptionCheck()) {
                env->ExceptionClear();
                engine::log("android: %s%s is not declared by the host class", native.name, native.signature);
            }
        }
    }
    demoClass::setBackend(std::make_unique<JniHostBackend>(vm, g.hostClass));
    g.messages = std::make_unique<JavaHost>(vm, g.hostClass);
    engine::setMessageBoxHandler(showMessageBox);
    return JNI_VERSION_1_4;
}

// The class loader that loaded the library is going away: the game ends as the process would, then
// the engine context, and the host class is released.
extern "C" JNIEXPORT void JNICALL JNI_OnUnload(JavaVM* vm, void*)
{
    Glue& g = glue();
    g.handOver.discardPending();
    app::resetForRelaunch();
    demoClass::setBackend(nullptr);
    engine::setMessageBoxHandler(nullptr);
    g.messages.reset();
    g.context.reset();
    releaseHostClass(environmentOf(vm));
    app::libraryLoad(nullptr);
    g.vm = nullptr;
}
