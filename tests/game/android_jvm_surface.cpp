// The Java test host's GL surface (TestSurface.java): what GLSurfaceView gives a device host, made
// with EGL on Mesa with no window. One context current on the calling thread, drawing into a
// framebuffer object of the surface's size, as the device's own framebuffer would be drawn.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <jni.h>

#include <algorithm>
#include <vector>

namespace {

// Gives a Java test an OpenGL ES 2 context with no window: create makes the context and an
// offscreen framebuffer, read copies that framebuffer's pixels into a Java byte array, and destroy
// drops the context. JNI_OnLoad binds the three functions to the Java class by name and signature.
// They share one global surface, so one exists at a time, and read depends on create having left
// its context current and its framebuffer bound on the same thread.
struct Surface {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    int width = 0, height = 0;
};

Surface g_surface;

void JNICALL destroy(JNIEnv*, jclass)
{
    if (g_surface.display == EGL_NO_DISPLAY) return;
    eglMakeCurrent(g_surface.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (g_surface.context != EGL_NO_CONTEXT) eglDestroyContext(g_surface.display, g_surface.context);
    // The display is kept, so a later create skips straight to the context, and a repeated destroy
    // finds no context to delete.
    g_surface.context = EGL_NO_CONTEXT;
}

jboolean JNICALL create(JNIEnv* env, jclass cls, jint width, jint height)
{
    // A former context goes first, and with it the texture and framebuffer made in it, because
    // contexts here share their objects with no other.
    destroy(env, cls);
    if (g_surface.display == EGL_NO_DISPLAY) {
        auto platformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (!platformDisplay) return JNI_FALSE;
        g_surface.display = platformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (g_surface.display == EGL_NO_DISPLAY || !eglInitialize(g_surface.display, nullptr, nullptr)) return JNI_FALSE;
    }
    eglBindAPI(EGL_OPENGL_ES_API);
    const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(g_surface.display, configAttributes, &config, 1, &count) || count < 1) return JNI_FALSE;
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    g_surface.context = eglCreateContext(g_surface.display, config, EGL_NO_CONTEXT, contextAttributes);
    if (g_surface.context == EGL_NO_CONTEXT) return JNI_FALSE;
    // With no draw or read surface there is no default framebuffer, so the framebuffer object made
    // below has to be bound before anything is drawn or read.
    if (!eglMakeCurrent(g_surface.display, EGL_NO_SURFACE, EGL_NO_SURFACE, g_surface.context)) return JNI_FALSE;
    GLuint colour = 0, framebuffer = 0;
    glGenTextures(1, &colour);
    glBindTexture(GL_TEXTURE_2D, colour);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
    g_surface.width = width;
    g_surface.height = height;
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE ? JNI_TRUE : JNI_FALSE;
}

jbyteArray JNICALL read(JNIEnv* env, jclass)
{
    // Four bytes a pixel make each row a multiple of four, so the pack alignment below adds no
    // padding: a width of 3 gives rows of 12 bytes.
    const size_t row = size_t(g_surface.width) * 4;
    std::vector<jbyte> bottomUp(row * size_t(g_surface.height)), pixels(bottomUp.size());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, g_surface.width, g_surface.height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    // GL returns the bottom row first, and this loop turns the image over: with a height of 3,
    // output row 0 is taken from input row 2.
    for (int y = 0; y < g_surface.height; ++y)
        std::copy_n(bottomUp.data() + size_t(g_surface.height - 1 - y) * row, row, pixels.data() + size_t(y) * row);
    jbyteArray out = env->NewByteArray(jsize(pixels.size()));
    // When the array cannot be made, an OutOfMemoryError is pending and the null goes back to
    // Java, where the error is thrown.
    if (out) env->SetByteArrayRegion(out, 0, jsize(pixels.size()), pixels.data());
    return out;
}

}  // namespace

extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*)
{
    JNIEnv* env = nullptr;
    if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_4) != JNI_OK) return JNI_ERR;
    jclass cls = env->FindClass(MOONPETAL_TEST_SURFACE_CLASS);
    if (!cls) return JNI_ERR;
    const JNINativeMethod natives[] = {
        {const_cast<char*>("create"), const_cast<char*>("(II)Z"), reinterpret_cast<void*>(&create)},
        {const_cast<char*>("destroy"), const_cast<char*>("()V"), reinterpret_cast<void*>(&destroy)},
        {const_cast<char*>("read"), const_cast<char*>("()[B"), reinterpret_cast<void*>(&read)},
    };
    // The count has to match the length of the table above.
    const jint registered = env->RegisterNatives(cls, natives, 3);
    env->DeleteLocalRef(cls);
    return registered == JNI_OK ? JNI_VERSION_1_4 : JNI_ERR;
}
