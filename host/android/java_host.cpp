/*
 * Turns text into the form JNI strings take and wraps the steps around a call of a static Java
 * method: obtaining the thread's environment, finding the method, building its string arguments
 * and clearing what it threw. A caller takes the environment first, stops at the first nullptr and
 * asks `threw` straight after the call, because JNI allows few calls while an exception is
 * pending. Failures share one set of reported names, so a method's first failure of any kind
 * silences its later ones.
 */
#include "java_host.h"

#include "engine/log.h"

#include <cstdint>

namespace {

// The device's headers declare the out-parameter of AttachCurrentThread as JNIEnv**, a desktop
// JDK's as void**; this converts to whichever the headers ask for.
struct EnvOut {
    JNIEnv** env;
    operator JNIEnv**() const { return env; }
    operator void**() const { return reinterpret_cast<void**>(env); }
};

// Writes at most three bytes, so `code` must not exceed 0xFFFF. Surrogates are encoded like other
// values, which strict UTF-8 forbids but the modified form needs.
void appendUtf8(std::string& out, uint32_t code)
{
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

}  // namespace

std::string toModifiedUtf8(std::string_view text)
{
    constexpr uint32_t kReplacement = 0xFFFD;
    std::string out;
    out.reserve(text.size());
    size_t at = 0;
    while (at < text.size()) {
        const auto lead = uint8_t(text[at]);
        if (lead == 0) {
            // The result is handed to JNI through `c_str()`, where a raw zero byte would end the
            // text early.
            out += "\xC0\x80";
            ++at;
            continue;
        }
        if (lead < 0x80) {
            out += char(lead);
            ++at;
            continue;
        }
        // The length and the smallest code point a sequence of that length may carry (anything
        // below is an overlong form).
        size_t length = 0;
        uint32_t code = 0, minimum = 0;
        if ((lead & 0xE0) == 0xC0) length = 2, code = lead & 0x1F, minimum = 0x80;
        else if ((lead & 0xF0) == 0xE0) length = 3, code = lead & 0x0F, minimum = 0x800;
        else if ((lead & 0xF8) == 0xF0) length = 4, code = lead & 0x07, minimum = 0x10000;
        // Counts the bytes that fit, lead included. E2 82 41 stops with `used` at 2, so one
        // replacement is written and 41 is then read as "A"; a byte that cannot lead skips only
        // itself.
        size_t used = 1;
        bool valid = length != 0;
        for (; valid && used < length; ++used) {
            if (at + used >= text.size() || (uint8_t(text[at + used]) & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            code = (code << 6) | (uint8_t(text[at + used]) & 0x3F);
        }
        if (valid && (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))) valid = false;
        // A broken sequence gives one replacement and resumes at the first byte that did not fit.
        at += valid ? length : used;
        if (!valid) code = kReplacement;
        if (code >= 0x10000) {
            // U+1F600 leaves 0xF600 here, which gives the surrogates D83D and DE00.
            code -= 0x10000;
            appendUtf8(out, 0xD800 | (code >> 10));
            appendUtf8(out, 0xDC00 | (code & 0x3FF));
        } else {
            appendUtf8(out, code);
        }
    }
    return out;
}

JNIEnv* JavaHost::environment()
{
    // Without a class there is nothing to call, so the thread is not attached either.
    if (!m_vm || !m_class) return nullptr;
    void* env = nullptr;
    if (m_vm->GetEnv(&env, JNI_VERSION_1_4) == JNI_OK && env) return static_cast<JNIEnv*>(env);
    JNIEnv* attached = nullptr;
    if (m_vm->AttachCurrentThread(EnvOut{&attached}, nullptr) != JNI_OK || !attached) {
        logOnce("(every method)", "not called: this thread cannot attach to the virtual machine");
        return nullptr;
    }
    return attached;
}

void JavaHost::logOnce(const std::string& method, const char* what)
{
    if (m_reported.insert(method).second) engine::log("host: %s %s", method.c_str(), what);
}

jmethodID JavaHost::method(JNIEnv* env, const char* name, const char* signature)
{
    jmethodID id = env->GetStaticMethodID(m_class, name, signature);
    if (!id || env->ExceptionCheck()) {
        env->ExceptionClear();
        logOnce(name, "is not a method of the host; call ignored");
        return nullptr;
    }
    return id;
}

// The caller owns the local reference returned and must delete it.
jstring JavaHost::newString(JNIEnv* env, std::string_view text, const char* name)
{
    jstring string = env->NewStringUTF(toModifiedUtf8(text).c_str());
    if (!string || env->ExceptionCheck()) {
        env->ExceptionClear();
        if (string) env->DeleteLocalRef(string);
        logOnce(name, "not called: its text could not be made");
        return nullptr;
    }
    return string;
}

bool JavaHost::threw(JNIEnv* env, const char* name)
{
    if (!env->ExceptionCheck()) return false;
    env->ExceptionClear();
    logOnce(name, "threw in the host; ignored");
    return true;
}
