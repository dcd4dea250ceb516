// Calls of the host's Java class from native code: the part the host bridge and the audio backend
// share.
//
// The class is looked up once, at library load (a class found later from a native thread would
// miss the app's class loader), and kept as a global reference by the glue. A method the class
// lacks, a text the virtual machine cannot take, or a Java exception thrown by a method, is
// cleared and logged once per method name: the game never sees an error, as a host without that
// feature simply ignores the call.
#pragma once

#include <jni.h>

#include <set>
#include <string>
#include <string_view>

class JavaHost {
public:
    // `hostClass` is a global reference (or nullptr: every lookup fails quietly); not released here.
    JavaHost(JavaVM* vm, jclass hostClass) : m_vm(vm), m_class(hostClass) {}

    jclass hostClass() const { return m_class; }
    // The calling thread's environment; attaches the thread when it is not yet attached. nullptr
    // without a class or when the thread cannot attach (logged once).
    JNIEnv* environment();
    // The static method `name` with `signature`, or nullptr (logged once, exception cleared).
    jmethodID method(JNIEnv* env, const char* name, const char* signature);
    // A new local string of `text` for the method `name`, or nullptr (logged once).
    jstring newString(JNIEnv* env, std::string_view text, const char* name);
    // After a call of `name`: true when it threw, and then the exception is cleared and logged once.
    bool threw(JNIEnv* env, const char* name);
    void logOnce(const std::string& method, const char* what);

private:
    JavaVM* m_vm;
    jclass m_class;
    std::set<std::string> m_reported;
};

// The text as the virtual machine's string functions take it ("modified UTF-8"): a NUL byte as
// the two bytes C0 80, a character beyond the 16-bit range as its two surrogates of three bytes
// each. A byte sequence that is not UTF-8 becomes U+FFFD, so no text can trip the VM's checks.
std::string toModifiedUtf8(std::string_view text);
