// How engine and game code reach the engine's services.
//
// Each service (files, store, textures, fonts, audio, director) is reached one way:
// `Service::current()`, a reference to the one the engine context installed (context.h). A host
// creates the context before it enters the game and every test creates one (or installs the single
// service it tests with `setCurrent`). Reaching a service with none installed is a programming
// error: it is reported with the service's name and the process stops, rather than letting the code
// run on against a hidden stand-in whose state nobody sees. Three services can be asked whether
// one is installed (`hasCurrent`), for the work that also happens outside any context: the
// director, for the bookkeeping of nodes made or released without one; the texture cache, which
// the director tells its content scale; the files, for writes by path.
// Process-wide switches and budgets are in process_switches.h.
#pragma once

namespace engine {

// Logs "<service>::current() with no engine context" and aborts.
[[noreturn]] void serviceMissing(const char* service);

template <class Service>
Service& installedService(Service* installed, const char* name)
{
    if (!installed)
        serviceMissing(name);
    return *installed;
}

} // namespace engine
