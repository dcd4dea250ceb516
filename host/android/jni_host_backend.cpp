#include "jni_host_backend.h"

#include "engine/log.h"

JNIEnv* JniHostBackend::environment()
{
    if (!m_vm) return nullptr;
    void* env = nullptr;
    if (m_vm->GetEnv(&env, JNI_VERSION_1_4) == JNI_OK) return static_cast<JNIEnv*>(env);
    JNIEnv* attached = nullptr;
    if (m_vm->AttachCurrentThread(reinterpret_cast<void**>(&attached), nullptr) != JNI_OK) return nullptr;
    return attached;
}

void JniHostBackend::logOnce(const std::string& method, const char* what)
{
    if (m_reported.insert(method).second) engine::log("host: %s %s", method.c_str(), what);
}

void JniHostBackend::callHost(std::string_view method, const std::optional<std::string>& arg)
{
    JNIEnv* env = environment();
    if (!env || !m_class) return;
    const std::string name(method);
    const char* signature = arg ? "(Ljava/lang/String;)V" : "()V";

    jmethodID id = env->GetStaticMethodID(m_class, name.c_str(), signature);
    if (!id || env->ExceptionCheck()) {
        env->ExceptionClear();
        logOnce(name, "is not a method of the host; call ignored");
        return;
    }
    jvalue args[1] = {};
    jstring text = nullptr;
    if (arg) {
        text = env->NewStringUTF(arg->c_str());
        if (!text) {
            env->ExceptionClear();
            return;
        }
        args[0].l = text;
    }
    env->CallStaticVoidMethodA(m_class, id, args);
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        logOnce(name, "threw in the host; ignored");
    }
    if (text) env->DeleteLocalRef(text);
}
