#include "jni_host_backend.h"

void JniHostBackend::callHost(std::string_view method, const std::optional<std::string>& arg)
{
    JNIEnv* env = m_host.environment();
    if (!env) return;
    const std::string name(method);
    jmethodID id = m_host.method(env, name.c_str(), arg ? "(Ljava/lang/String;)V" : "()V");
    if (!id) return;
    jvalue args[1] = {};
    jstring text = nullptr;
    if (arg) {
        text = m_host.newString(env, *arg, name.c_str());
        if (!text) return;
        args[0].l = text;
    }
    env->CallStaticVoidMethodA(m_host.hostClass(), id, args);
    m_host.threw(env, name.c_str());
    // The thread may stay attached for the whole run: its local references are freed right here.
    if (text) env->DeleteLocalRef(text);
}
