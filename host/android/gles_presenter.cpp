#include "gles_presenter.h"

#include "engine/director.h"
#include "engine/log.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace android_host {

namespace {

// Texture coordinates need more than half-float precision on frames over 1024 pixels, hence
// highp where the fragment stage has it. Premultiplied pixels go out as they are.
constexpr const char* kVertexShader = R"(
attribute vec2 a_position;
attribute vec2 a_texCoord;
varying vec2 v_texCoord;
void main()
{
    gl_Position = vec4(a_position, 0.0, 1.0);
    v_texCoord = a_texCoord;
}
)";

constexpr const char* kFragmentShader = R"(
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
uniform sampler2D u_frame;
varying vec2 v_texCoord;
void main()
{
    gl_FragColor = texture2D(u_frame, v_texCoord);
}
)";

// One strip over the whole viewport; the frame's row 0 (its top) is texture row 0.
constexpr float kQuad[] = {
    // x, y, s, t
    -1.0f, 1.0f, 0.0f, 0.0f,
    -1.0f, -1.0f, 0.0f, 1.0f,
    1.0f, 1.0f, 1.0f, 0.0f,
    1.0f, -1.0f, 1.0f, 1.0f,
};

GLuint compile(GLenum kind, const char* source)
{
    GLuint shader = glCreateShader(kind);
    if (!shader) return 0;
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        char info[512] = {};
        glGetShaderInfoLog(shader, sizeof info, nullptr, info);
        engine::log("android: the %s shader does not compile: %s", kind == GL_VERTEX_SHADER ? "vertex" : "fragment", info);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// The row where two frames of equal size first differ, searching from `from` in steps of `step`
// (+1 or -1) up to, not including, `to`; `to` when they do not.
int firstDifferentRow(const engine::Image& a, const engine::Image& b, int from, int to, int step)
{
    const size_t rowBytes = size_t(a.width()) * 4;
    for (int y = from; y != to; y += step) {
        if (std::memcmp(a.row(y), b.row(y), rowBytes) != 0) return y;
    }
    return to;
}

}  // namespace

PixelRect letterboxOf(int surfaceWidth, int surfaceHeight)
{
    const long w = std::max(surfaceWidth, 0), h = std::max(surfaceHeight, 0);
    PixelRect box;
    if (w * 4 <= h * 3) {
        box.width = int(w);
        box.height = int((w * 8 + 3) / 6);  // w * 4 / 3, rounded
    } else {
        box.height = int(h);
        box.width = int((h * 6 + 4) / 8);   // h * 3 / 4, rounded
    }
    box.x = int(w - box.width) / 2;
    box.y = int(h - box.height) / 2;
    return box;
}

PixelSize frameSizeFor(const PixelRect& letterbox, long maxPixels, int maxSide)
{
    PixelSize size{std::max(letterbox.width, 3), std::max(letterbox.height, 4)};
    if (long(size.width) * size.height <= maxPixels && size.height <= maxSide) return size;
    // The largest 3:4 frame inside both limits.
    int width = int(std::floor(std::sqrt(double(maxPixels) * 3.0 / 4.0)));
    width = std::min({width, size.width, maxSide * 3 / 4});
    width = std::max(width, 3);
    return {width, std::max((width * 8 + 3) / 6, 4)};
}

engine::Vec2 GlesPresenter::surfaceToFrame(engine::Vec2 p) const
{
    if (m_letterbox.width <= 0 || m_letterbox.height <= 0) return p;
    return {(p.x - float(m_letterbox.x)) * float(m_frameWidth) / float(m_letterbox.width),
            (p.y - float(m_letterbox.y)) * float(m_frameHeight) / float(m_letterbox.height)};
}

void GlesPresenter::releaseObjects()
{
    // Names of a lost context mean nothing in the new one, where the same numbers may already
    // belong to someone else: only names this context knows are deleted.
    if (m_program && glIsProgram(m_program)) glDeleteProgram(m_program);
    if (m_texture && glIsTexture(m_texture)) glDeleteTextures(1, &m_texture);
    if (m_vertices && glIsBuffer(m_vertices)) glDeleteBuffers(1, &m_vertices);
    m_program = m_texture = m_vertices = 0;
    m_inTexture = -1;
    m_ready = false;
}

bool GlesPresenter::initialise(int surfaceWidth, int surfaceHeight)
{
    releaseObjects();
    m_surfaceWidth = std::max(surfaceWidth, 1);
    m_surfaceHeight = std::max(surfaceHeight, 1);
    m_letterbox = letterboxOf(m_surfaceWidth, m_surfaceHeight);

    GLint maxTexture = 2048;  // every OpenGL ES 2 device has at least this
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    const PixelSize size = frameSizeFor(m_letterbox, kMaxFramePixels, std::max<int>(maxTexture, 64));
    if (size.width != m_frameWidth || size.height != m_frameHeight) {
        m_frameWidth = size.width;
        m_frameHeight = size.height;
        m_frames[0] = engine::Image(m_frameWidth, m_frameHeight);
        m_frames[1] = engine::Image(m_frameWidth, m_frameHeight);
        m_current = 0;
    }
    m_ready = makeObjects();
    if (!m_ready) releaseObjects();
    return m_ready;
}

bool GlesPresenter::makeObjects()
{
    const GLuint vertex = compile(GL_VERTEX_SHADER, kVertexShader);
    const GLuint fragment = compile(GL_FRAGMENT_SHADER, kFragmentShader);
    if (!vertex || !fragment) {
        if (vertex) glDeleteShader(vertex);
        if (fragment) glDeleteShader(fragment);
        if (!vertex && !fragment) engine::log("android: no GL context on this thread; nothing is drawn");
        return false;
    }
    m_program = glCreateProgram();
    glAttachShader(m_program, vertex);
    glAttachShader(m_program, fragment);
    glLinkProgram(m_program);
    // The program keeps them for as long as it lives.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint linked = GL_FALSE;
    glGetProgramiv(m_program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        engine::log("android: the presenter's program does not link");
        return false;
    }
    m_positionAttribute = glGetAttribLocation(m_program, "a_position");
    m_texCoordAttribute = glGetAttribLocation(m_program, "a_texCoord");
    glUseProgram(m_program);
    glUniform1i(glGetUniformLocation(m_program, "u_frame"), 0);

    glGenBuffers(1, &m_vertices);
    glBindBuffer(GL_ARRAY_BUFFER, m_vertices);
    glBufferData(GL_ARRAY_BUFFER, sizeof kQuad, kQuad, GL_STATIC_DRAW);

    // OpenGL ES 2's rules for a texture of any size: no mipmaps, edges clamped, and the internal
    // format the same as the pixels' format. A frame shown at its own size is sampled exactly.
    const bool oneToOne = m_frameWidth == m_letterbox.width && m_frameHeight == m_letterbox.height;
    const GLint filter = oneToOne ? GL_NEAREST : GL_LINEAR;
    glGenTextures(1, &m_texture);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, m_texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, m_frameWidth, m_frameHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    m_inTexture = -1;

    if (const GLenum error = glGetError(); error != GL_NO_ERROR) {
        engine::log("android: the presenter's GL objects failed (GL error 0x%04x)", unsigned(error));
        return false;
    }
    engine::log("android: surface %d x %d, frame %d x %d in a %d x %d letterbox at (%d, %d)", m_surfaceWidth,
                m_surfaceHeight, m_frameWidth, m_frameHeight, m_letterbox.width, m_letterbox.height, m_letterbox.x,
                m_letterbox.y);
    return true;
}

void GlesPresenter::upload()
{
    const engine::Image& next = m_frames[m_current];
    int top = 0, end = m_frameHeight;
    if (m_inTexture >= 0) {
        const engine::Image& held = m_frames[m_inTexture];
        top = firstDifferentRow(next, held, 0, m_frameHeight, 1);
        end = top == m_frameHeight ? top : firstDifferentRow(next, held, m_frameHeight - 1, top - 1, -1) + 1;
    }
    m_uploadedRows = end - top;
    if (m_uploadedRows > 0) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, top, m_frameWidth, m_uploadedRows, GL_RGBA, GL_UNSIGNED_BYTE,
                        next.row(top));
    }
    m_inTexture = m_current;
}

void GlesPresenter::present(engine::Director& director)
{
    if (!m_ready) return;
    director.drawScene(frame());
    presentFrame();
}

void GlesPresenter::presentFrame()
{
    if (!m_ready) return;
    // The host's framebuffer (or whichever one is bound) is drawn whole every frame: after a swap
    // its old contents are undefined, bars included.
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, m_surfaceWidth, m_surfaceHeight);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);

    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, m_texture);
    upload();

    // GL counts viewport rows from the bottom.
    glViewport(m_letterbox.x, m_surfaceHeight - m_letterbox.y - m_letterbox.height, m_letterbox.width,
               m_letterbox.height);
    glUseProgram(m_program);
    glBindBuffer(GL_ARRAY_BUFFER, m_vertices);
    glEnableVertexAttribArray(GLuint(m_positionAttribute));
    glEnableVertexAttribArray(GLuint(m_texCoordAttribute));
    glVertexAttribPointer(GLuint(m_positionAttribute), 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), nullptr);
    glVertexAttribPointer(GLuint(m_texCoordAttribute), 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float),
                          reinterpret_cast<const void*>(2 * sizeof(float)));
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    m_current ^= 1;
}

}  // namespace android_host
