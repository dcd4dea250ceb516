// The device's host bridge backend: each `demoClass` call becomes a call of a static Java method
// of the host class, by the method's name, with no argument or one string.
//
// The host class is looked up once, at library load (a class found later from a native thread
// would miss the app's class loader), and kept as a global reference. A method the class lacks,
// or a Java exception thrown by it, is cleared and logged once per method name: the game never
// sees an error, as a host without that feature simply ignores the call.
#pragma once

#include "services/host_bridge.h"

#include <jni.h>

#include <set>
#include <string>
#include <string_view>

class JniHostBackend : public HostBackend {
public:
    // `hostClass` is a global reference (or nullptr: every call does nothing); not released here.
    JniHostBackend(JavaVM* vm, jclass hostClass) : m_vm(vm), m_class(hostClass) {}

    void callHost(std::string_view method, const std::optional<std::string>& arg) override;

private:
    // The calling thread's environment; attaches the thread when it is not yet attached.
    JNIEnv* environment();
    void logOnce(const std::string& method, const char* what);

    JavaVM* m_vm;
    jclass m_class;
    std::set<std::string> m_reported;
};

// The text as the virtual machine's string functions take it ("modified UTF-8"): a NUL byte as
// the two bytes C0 80, a character beyond the 16-bit range as its two surrogates of three bytes
// each. A byte sequence that is not UTF-8 becomes U+FFFD, so no text can trip the VM's checks.
std::string toModifiedUtf8(std::string_view text);
