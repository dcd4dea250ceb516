// The device's host bridge backend: each `demoClass` call becomes a call of a static Java method
// of the host class, by the method's name, with no argument (`()V`) or one string
// (`(Ljava/lang/String;)V`). Missing or throwing methods are handled as java_host.h says.
#pragma once

#include "java_host.h"

#include "services/host_bridge.h"

class JniHostBackend : public HostBackend {
public:
    // `hostClass` is a global reference (or nullptr: every call does nothing); not released here.
    JniHostBackend(JavaVM* vm, jclass hostClass) : m_host(vm, hostClass) {}

    void callHost(std::string_view method, const std::optional<std::string>& arg) override;

private:
    JavaHost m_host;
};
