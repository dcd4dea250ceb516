// The device's shared library has no code of its own: it is the moonpetal_android library whole
// (the JNI entry points, the presenter, the host's sound and bridge) with the game and the engine.
// A build system needs one source file to make a shared library; this is it.
