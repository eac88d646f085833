/*
 * Draws video frames with OpenGL in a native window embedded in the widget. showImage() and
 * showYUVImage() copy a frame and post() it to a one-slot mailbox guarded by m_mailboxLock;
 * frameWaiting then makes takeWaitingFrame() upload it to textures, and the next paintGL() draws
 * them. Packed BGRA frames use the fixed pipeline, planar YUV frames a small shader program, and
 * m_lastKind tells the paint which. The signals updateImage and updateYUVImage reach the upload
 * without the mailbox. GL calls need the surface's context current, which beginUpload() arranges
 * for uploads and finishUpload() ends.
 */
#include "qvideoshowwidget.h"

#include "playerrules.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QOpenGLContext>
#include <QOpenGLFunctions_2_0>
#include <QOpenGLWindow>
#include <QResizeEvent>
#include <QSurfaceFormat>

#include <vector>

namespace {

const char kVertexShader[] =
    "attribute vec4 vPosition;\n"
    "attribute vec2 a_texCoord;\n"
    "varying vec2 tc;\n"
    "void main(void)\n"
    "{\n"
    "    gl_Position = vPosition;\n"
    "    tc = a_texCoord;\n"
    "}\n";

const char kFragmentShader[] =
    "varying vec2 tc;\n"
    "uniform sampler2D SamplerY;\n"
    "uniform sampler2D SamplerU;\n"
    "uniform sampler2D SamplerV;\n"
    "void main(void)\n"
    "{\n"
    "    vec3 yuv;\n"
    "    vec3 rgb;\n"
    "    yuv.x = texture2D(SamplerY, tc).r - 0.0625;\n"
    "    yuv.y = texture2D(SamplerU, tc).r - 0.5;\n"
    "    yuv.z = texture2D(SamplerV, tc).r - 0.5;\n"
    "    rgb = mat3(1.164, 1.164, 1.164, 0, -0.392, 2.017, 1.596, -0.813, 0) * yuv;\n"
    "    gl_FragColor = vec4(rgb, 1);\n"
    "}\n";

// The functions belong to the context current at the time and must not be deleted or kept for
// another one. Null means no current context, or one that cannot offer OpenGL 2.0 functions;
// callers then skip their drawing.
QOpenGLFunctions_2_0* currentFunctions()
{
    QOpenGLContext* ctx = QOpenGLContext::currentContext();
    if (!ctx)
        return nullptr;
    auto* f = ctx->versionFunctions<QOpenGLFunctions_2_0>();
    if (f && !f->initializeOpenGLFunctions())
        return nullptr;
    return f;
}

// Reserves storage without contents; the uploads fill it with glTexSubImage2D. The minifying
// filter has to be set, because the default one expects mipmaps and a texture without them counts
// as incomplete. The texture stays bound to the active unit.
void allocateTexture(QOpenGLFunctions_2_0* f, GLuint name, GLint internal, int w, int h, GLenum format)
{
    f->glBindTexture(GL_TEXTURE_2D, name);
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    f->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    f->glTexImage2D(GL_TEXTURE_2D, 0, internal, w, h, 0, format, GL_UNSIGNED_BYTE, nullptr);
}

} // namespace

// Needs a current context. Returns 0 on failure with the shader object already deleted, so the
// caller has nothing to release.
unsigned int buildShader(const char* source, unsigned int shaderType)
{
    QOpenGLFunctions_2_0* f = currentFunctions();
    if (!f)
        return 0;
    const GLuint shader = f->glCreateShader(shaderType);
    if (!shader)
        return 0;
    f->glShaderSource(shader, 1, &source, nullptr);
    f->glCompileShader(shader);
    GLint ok = 0;
    f->glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok)
        return shader;
    GLint length = 0;
    f->glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    if (length > 0) {
        std::vector<char> log(size_t(length) + 1);
        f->glGetShaderInfoLog(shader, length, nullptr, log.data());
    }
    f->glDeleteShader(shader);
    return 0;
}

// Returns 0 on failure with everything made so far deleted and the two outputs untouched. On
// success the caller owns the program and both shaders; the view deletes them in its destructor.
unsigned int buildProgram(unsigned int* vertexShader, unsigned int* fragmentShader)
{
    QOpenGLFunctions_2_0* f = currentFunctions();
    if (!f)
        return 0;
    const GLuint vs = buildShader(kVertexShader, GL_VERTEX_SHADER);
    const GLuint fs = vs ? buildShader(kFragmentShader, GL_FRAGMENT_SHADER) : 0;
    if (!vs || !fs) {
        if (vs)
            f->glDeleteShader(vs);
        return 0;
    }
    const GLuint program = f->glCreateProgram();
    if (!program) {
        f->glDeleteShader(vs);
        f->glDeleteShader(fs);
        return 0;
    }
    f->glAttachShader(program, vs);
    f->glAttachShader(program, fs);
    // Attribute locations take effect at link time, so they are bound before glLinkProgram().
    // paintGL() relies on 0 for positions and 1 for texture coordinates.
    f->glBindAttribLocation(program, 0, "vPosition");
    f->glBindAttribLocation(program, 1, "a_texCoord");
    f->glLinkProgram(program);
    GLint linked = 0;
    f->glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked) {
        if (vertexShader)
            *vertexShader = vs;
        if (fragmentShader)
            *fragmentShader = fs;
        return program;
    }
    GLint length = 0;
    f->glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    if (length > 0) {
        std::vector<char> log(size_t(length) + 1);
        f->glGetProgramInfoLog(program, length, nullptr, log.data());
    }
    // The program goes first: a shader still attached to a program is only marked for deletion
    // until it is released.
    f->glDeleteProgram(program);
    f->glDeleteShader(vs);
    f->glDeleteShader(fs);
    return 0;
}

// The picture's native window: draws through the view, and hands mouse and
// key events to the widget that would have had them without it.
class QVideoSurface : public QOpenGLWindow
{
public:
    explicit QVideoSurface(QVideoShowWidget* view)
        : QOpenGLWindow(QOpenGLWindow::NoPartialUpdate)
        , m_view(view)
    {
    }

protected:
    // QOpenGLWindow makes its context current before these three calls, so the view's methods can
    // go straight to gl().
    void initializeGL() override { m_view->initializeGL(); }
    void resizeGL(int w, int h) override { m_view->resizeGL(w, h); }
    void paintGL() override { m_view->paintGL(); }

    void mousePressEvent(QMouseEvent* e) override { forwardMouse(e); }
    void mouseReleaseEvent(QMouseEvent* e) override { forwardMouse(e); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { forwardMouse(e); }
    void mouseMoveEvent(QMouseEvent* e) override { forwardMouse(e); }
    void keyPressEvent(QKeyEvent* e) override { forwardKey(e); }
    void keyReleaseEvent(QKeyEvent* e) override { forwardKey(e); }

private:
    QWidget* target() const
    {
        // Climbs past widgets that let the mouse through. If the view is transparent and its
        // parent is not, the parent gets the events; a top-level widget is the last stop.
        QWidget* w = m_view;
        while (w && w->testAttribute(Qt::WA_TransparentForMouseEvents) && w->parentWidget())
            w = w->parentWidget();
        return w;
    }
    void forwardMouse(QMouseEvent* e)
    {
        QWidget* to = target();
        if (!to)
            return;
        // The position is mapped anew because the target may be an ancestor with another origin.
        // sendEvent() delivers before it returns, so the copy can live on the stack, and its
        // accepted flag is carried back to the original event.
        QMouseEvent copy(e->type(), to->mapFromGlobal(e->globalPos()), e->windowPos(), e->screenPos(), e->button(),
                         e->buttons(), e->modifiers(), e->source());
        QCoreApplication::sendEvent(to, &copy);
        e->setAccepted(copy.isAccepted());
    }
    void forwardKey(QKeyEvent* e)
    {
        QWidget* to = target();
        if (!to)
            return;
        QKeyEvent copy(e->type(), e->key(), e->modifiers(), e->text(), e->isAutoRepeat(), ushort(e->count()));
        QCoreApplication::sendEvent(to, &copy);
        e->setAccepted(copy.isAccepted());
    }

    QVideoShowWidget* m_view;
};

// One copied frame waiting for the GUI thread. Frames are recycled: their
// buffers keep their capacity, so steady playback allocates nothing.
struct QVideoShowWidget::Frame {
    // Packed frames use planes[0] and strides[0] only; the other entries may hold leftovers from
    // an earlier planar frame.
    bool planar = false;
    bool empty = false; // a packed frame without data: clear the view
    std::vector<unsigned char> planes[3];
    uint strides[3] = {0, 0, 0};
    uint width = 0;
    uint height = 0;
};

namespace {

// Whether the platform can make an OpenGL context at all (not so on the
// offscreen and minimal platforms): without one the view has no picture
// window and shows nothing.
bool openGLAvailable()
{
    // Tried once per process; later calls return the stored answer. The probe context is destroyed
    // as soon as the test ends.
    static const bool available = [] {
        QOpenGLContext probe;
        return probe.create();
    }();
    return available;
}

} // namespace

QVideoShowWidget::QVideoShowWidget(QWidget* parent)
    : QWidget(parent)
{
    setMouseTracking(true);
    connect(this, &QVideoShowWidget::updateImage, this, &QVideoShowWidget::OnUpdateImage);
    connect(this, &QVideoShowWidget::updateYUVImage, this, &QVideoShowWidget::OnUpdateYUVImage);
    // A frameWaiting emitted on another thread is queued to this widget's thread by the default
    // connection, which keeps the GL work on the GUI thread.
    connect(this, &QVideoShowWidget::frameWaiting, this, &QVideoShowWidget::takeWaitingFrame);
    // m_surface and m_container stay null from here on; isValid() then answers false and uploads
    // are skipped.
    if (!openGLAvailable())
        return;
    m_surface = new QVideoSurface(this);
    // Immediate-mode quads and a GLSL 1.10 program: a legacy context.
    QSurfaceFormat fmt = m_surface->format();
    fmt.setRenderableType(QSurfaceFormat::OpenGL);
    fmt.setProfile(QSurfaceFormat::CompatibilityProfile);
    fmt.setVersion(2, 0);
    // The format must be in place before the native window is created, hence before the window
    // goes into its container. The container takes ownership of the surface, and the view owns the
    // container.
    m_surface->setFormat(fmt);
    m_container = QWidget::createWindowContainer(m_surface, this);
    m_container->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_container->setFocusPolicy(Qt::NoFocus);
    m_container->setGeometry(rect());
}

QVideoShowWidget::~QVideoShowWidget()
{
    // GL objects can be deleted only with their context current. This body runs before QWidget
    // deletes the children, so the surface and its context still exist.
    if (isValid() && m_surface->isExposed()) {
        makeCurrent();
        if (QOpenGLFunctions_2_0* f = gl()) {
            if (m_program)
                f->glDeleteProgram(m_program);
            if (m_vertexShader)
                f->glDeleteShader(m_vertexShader);
            if (m_fragmentShader)
                f->glDeleteShader(m_fragmentShader);
            const GLuint textures[4] = {m_texture, m_textureY, m_textureU, m_textureV};
            for (GLuint t : textures)
                if (t)
                    f->glDeleteTextures(1, &t);
        }
        doneCurrent();
    }
}

QOpenGLFunctions_2_0* QVideoShowWidget::gl()
{
    return currentFunctions();
}

// Also false until the window has first been exposed, as its context is made only then; frames
// arriving earlier are dropped by beginUpload().
bool QVideoShowWidget::isValid() const
{
    return m_surface && m_surface->isValid();
}

QImage QVideoShowWidget::grabFramebuffer()
{
    if (!isValid())
        return QImage();
    // The window's buffer is swapped away after each paint: draw once more, then read.
    m_surface->makeCurrent();
    // A frame drawn here for the first time counts in m_presented, and the window's own next paint
    // does not count it again.
    paintGL();
    return m_surface->grabFramebuffer();
}

QWindow* QVideoShowWidget::surface() const
{
    return m_surface;
}

// Uses m_surface unchecked: call it only after isValid() has answered true.
void QVideoShowWidget::makeCurrent()
{
    m_surface->makeCurrent();
}

void QVideoShowWidget::doneCurrent()
{
    m_surface->doneCurrent();
}

void QVideoShowWidget::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    if (m_container)
        m_container->setGeometry(rect());
}

void QVideoShowWidget::showEvent(QShowEvent* e)
{
    // Follows show and hide events only; a view covered by another window still counts as visible.
    m_visible.store(true);
    QWidget::showEvent(e);
}

void QVideoShowWidget::hideEvent(QHideEvent* e)
{
    m_visible.store(false);
    QWidget::hideEvent(e);
}

// A recycled frame keeps its old field values as well as its buffers, so showImage() and
// showYUVImage() set each field that is read later.
std::unique_ptr<QVideoShowWidget::Frame> QVideoShowWidget::spareFrame()
{
    QMutexLocker lock(&m_mailboxLock);
    if (m_spare.empty())
        return std::make_unique<Frame>();
    std::unique_ptr<Frame> frame = std::move(m_spare.back());
    m_spare.pop_back();
    return frame;
}

void QVideoShowWidget::recycle(std::unique_ptr<Frame> frame)
{
    QMutexLocker lock(&m_mailboxLock);
    // At most two spares are kept; a further frame is freed. This takes m_mailboxLock, so it must
    // not be called with the lock held.
    if (frame && m_spare.size() < 2)
        m_spare.push_back(std::move(frame));
}

void QVideoShowWidget::showImage(unsigned char* data, uint width, uint height, uint stride)
{
    // The bytes are copied, so the caller may reuse its buffer on return. data must hold height *
    // stride bytes; the product is formed in size_t to avoid 32-bit overflow. Null data asks for a
    // cleared view.
    std::unique_ptr<Frame> frame = spareFrame();
    frame->planar = false;
    frame->empty = !data;
    frame->width = width;
    frame->height = height;
    frame->strides[0] = stride;
    if (data)
        frame->planes[0].assign(data, data + size_t(height) * stride);
    post(std::move(frame));
}

void QVideoShowWidget::showYUVImage(unsigned char** planes, uint width, uint height, uint* strides)
{
    std::unique_ptr<Frame> frame = spareFrame();
    frame->planar = true;
    frame->empty = false;
    frame->width = width;
    frame->height = height;
    // Each chroma plane has half the rows, rounded down: 480 luma rows go with 240 of U and 240 of
    // V. Rows are copied together with their padding.
    const uint rows[3] = {height, height / 2, height / 2};
    for (int i = 0; i < 3; ++i) {
        frame->strides[i] = strides ? strides[i] : 0;
        const unsigned char* src = planes ? planes[i] : nullptr;
        // One missing plane makes the whole frame empty. takeWaitingFrame() then keeps the picture
        // on screen, whereas an empty packed frame clears it.
        if (!src)
            frame->empty = true;
        else
            frame->planes[i].assign(src, src + size_t(rows[i]) * frame->strides[i]);
    }
    post(std::move(frame));
}

void QVideoShowWidget::post(std::unique_ptr<Frame> frame)
{
    // Three frames posted while the GUI thread is busy give one wake-up: the first finds the slot
    // empty and signals, the next two replace their predecessor and raise m_dropped by 2, and the
    // GUI thread takes the third. Recycling and signalling wait until the lock is released,
    // because recycle() takes it too, and so does takeWaitingFrame(), which runs at once when the
    // poster is on the GUI thread.
    bool wasEmpty = false;
    std::unique_ptr<Frame> replaced;
    {
        QMutexLocker lock(&m_mailboxLock);
        wasEmpty = !m_mailbox;
        replaced = std::move(m_mailbox);
        m_mailbox = std::move(frame);
    }
    if (replaced) {
        m_dropped.fetch_add(1);
        recycle(std::move(replaced));
    }
    // One wake-up per frame the GUI thread has not taken: a busy GUI thread
    // finds only the newest frame, never a pile of old ones.
    if (wasEmpty)
        emit frameWaiting();
}

void QVideoShowWidget::takeWaitingFrame()
{
    std::unique_ptr<Frame> frame;
    {
        QMutexLocker lock(&m_mailboxLock);
        // Only the swap happens under the lock, so a posting thread never waits for an upload.
        frame.swap(m_mailbox);
    }
    if (!frame)
        return;
    if (frame->planar) {
        if (!frame->empty)
            uploadPlanar(frame->planes[0].data(), frame->planes[1].data(), frame->planes[2].data(), frame->width,
                         frame->height, frame->strides);
    } else if (frame->empty) {
        clearPicture();
    } else {
        uploadPacked(frame->planes[0].data(), frame->width, frame->height, frame->strides[0]);
    }
    recycle(std::move(frame));
}

void QVideoShowWidget::clearPicture()
{
    // A zero frame size makes paintGL() stop after clearing. The textures and their recorded sizes
    // remain, ready for the next frame.
    m_frameWidth = m_frameHeight = 0;
    m_textureWidth = m_textureHeight = 0;
    m_lastKind = KindNone;
    if (m_surface)
        m_surface->update();
}

void QVideoShowWidget::OnUpdateImage(unsigned char* data, uint width, uint height, uint stride)
{
    if (!data) {
        clearPicture();
        return;
    }
    uploadPacked(data, width, height, stride);
    // The slot owns data, which must come from new[]. It is freed even when the upload was skipped
    // for want of a context.
    delete[] data;
}

// On success the context is left current, and the caller must end with finishUpload() or
// doneCurrent(). On null there is nothing to undo.
QOpenGLFunctions_2_0* QVideoShowWidget::beginUpload()
{
    if (!isValid())
        return nullptr;
    makeCurrent();
    QOpenGLFunctions_2_0* f = gl();
    if (!f)
        doneCurrent();
    return f;
}

void QVideoShowWidget::finishUpload(Kind kind, uint width, uint height, const Allocation& textures)
{
    doneCurrent();
    m_lastKind = kind;
    m_frameWidth = width;
    m_frameHeight = height;
    m_textureWidth = textures.textureWidth;
    m_textureHeight = textures.textureHeight;
    // The share of the texture that the picture covers: 600 pixels in an 800-texel texture give
    // 0.75. The texture size must not be zero.
    m_texS = float(width) / float(m_textureWidth);
    m_texT = float(height) / float(m_textureHeight);
    // Compared with m_lastPainted in paintGL(). update() merges requests, so two uploads before
    // one paint count as a single presented frame.
    ++m_uploaded;
    if (m_surface)
        m_surface->update();
}

void QVideoShowWidget::uploadPacked(const unsigned char* data, uint width, uint height, uint stride)
{
    QOpenGLFunctions_2_0* f = beginUpload();
    if (!f)
        return;
    // Made at the first packed frame, when a context is sure to be current, and reused from then
    // on.
    if (!m_texture) {
        f->glEnable(GL_TEXTURE_2D);
        f->glGenTextures(1, &m_texture);
    }
    f->glActiveTexture(GL_TEXTURE0);
    // Storage is renewed for a new picture size or for rows that no longer fit: 640 texels hold
    // 2560 bytes, so a stride of 2688 reallocates while a shorter one does not.
    if (width != m_packed.frameWidth || height != m_packed.frameHeight || 4 * m_packed.textureWidth < stride) {
        const QSize tex = PlayerRules::packedTextureSize(height, stride);
        m_packed = {width, height, uint(tex.width()), uint(tex.height())};
        allocateTexture(f, m_texture, GL_RGBA, tex.width(), tex.height(), GL_BGRA);
    }
    // Needed when the storage was kept, since another texture may have been bound since.
    f->glBindTexture(GL_TEXTURE_2D, m_texture);
    f->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Whole rows go up, padding included: 638 pixels with a stride of 2560 upload 640 texels, and
    // the texture coordinates cut off the last two. The texture must be at least this large, or GL
    // rejects the call.
    f->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(stride / 4), GLsizei(height), GL_BGRA, GL_UNSIGNED_BYTE,
                       data);
    finishUpload(KindPacked, width, height, m_packed);
}

void QVideoShowWidget::OnUpdateYUVImage(unsigned char* imageDataY, unsigned char* imageDataU,
                                        unsigned char* imageDataV, uint width, uint height, uint* stride)
{
    if (imageDataY && imageDataU && imageDataV && stride)
        uploadPlanar(imageDataY, imageDataU, imageDataV, width, height, stride);
    // The slot owns all four arrays, and they are freed even when one was missing and nothing was
    // uploaded; delete[] accepts null.
    delete[] imageDataY;
    delete[] imageDataU;
    delete[] imageDataV;
    delete[] stride;
}

void QVideoShowWidget::uploadPlanar(const unsigned char* imageDataY, const unsigned char* imageDataU,
                                    const unsigned char* imageDataV, uint width, uint height, const uint* stride)
{
    QOpenGLFunctions_2_0* f = beginUpload();
    if (!f)
        return;
    if (!m_program) {
        f->glEnable(GL_TEXTURE_2D);
        m_program = buildProgram(&m_vertexShader, &m_fragmentShader);
        if (!m_program) {
            // Nothing to draw planar frames with; the next one tries again.
            doneCurrent();
            return;
        }
        // Made only once the program exists, so a non-zero m_program means the three textures
        // exist too; paintGL() relies on that.
        f->glGenTextures(1, &m_textureY);
        f->glGenTextures(1, &m_textureU);
        f->glGenTextures(1, &m_textureV);
    }
    const uint s0 = stride[0], s1 = stride[1], s2 = stride[2];
    f->glActiveTexture(GL_TEXTURE0);
    // The chroma textures are half as wide as the luma one, so their strides are held against half
    // the width: with 640 texels, a U stride of 352 exceeds 320 and reallocates all three.
    if (width != m_planar.frameWidth || height != m_planar.frameHeight || s0 > m_planar.textureWidth
        || s1 > m_planar.textureWidth / 2 || s2 > m_planar.textureWidth / 2) {
        const QSize tex = PlayerRules::planarTextureSize(height, s0, s1, s2);
        m_planar = {width, height, uint(tex.width()), uint(tex.height())};
        allocateTexture(f, m_textureY, GL_LUMINANCE, tex.width(), tex.height(), GL_LUMINANCE);
        allocateTexture(f, m_textureU, GL_LUMINANCE, tex.width() / 2, tex.height() / 2, GL_LUMINANCE);
        allocateTexture(f, m_textureV, GL_LUMINANCE, tex.width() / 2, tex.height() / 2, GL_LUMINANCE);
    }
    // Plane rows can have any length. With the alignment of 4, rows of 90 bytes would be read as
    // 92 and the picture would slant. The 4 is restored below for other uploads.
    f->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    f->glBindTexture(GL_TEXTURE_2D, m_textureY);
    f->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(s0), GLsizei(height), GL_LUMINANCE, GL_UNSIGNED_BYTE,
                       imageDataY);
    f->glBindTexture(GL_TEXTURE_2D, m_textureU);
    f->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(s1), GLsizei(height / 2), GL_LUMINANCE, GL_UNSIGNED_BYTE,
                       imageDataU);
    f->glBindTexture(GL_TEXTURE_2D, m_textureV);
    f->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(s2), GLsizei(height / 2), GL_LUMINANCE, GL_UNSIGNED_BYTE,
                       imageDataV);
    f->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    finishUpload(KindPlanar, width, height, m_planar);
}

void QVideoShowWidget::initializeGL()
{
    QOpenGLFunctions_2_0* f = gl();
    if (!f)
        return;
    f->glClearColor(0, 0, 0, 1);
    f->glEnable(GL_TEXTURE_2D);
}

void QVideoShowWidget::resizeGL(int w, int h)
{
    if (QOpenGLFunctions_2_0* f = gl())
        f->glViewport(0, 0, w, h);
}

void QVideoShowWidget::paintGL()
{
    QOpenGLFunctions_2_0* f = gl();
    if (!f)
        return;
    f->glClearColor(0, 0, 0, 0);
    f->glClear(GL_COLOR_BUFFER_BIT);
    // Counts each uploaded frame once; repaints after an expose or a resize show the same frame
    // and leave m_presented alone.
    if (m_frameWidth && m_frameHeight && m_lastPainted != m_uploaded) {
        m_lastPainted = m_uploaded;
        ++m_presented;
    }
    if (m_frameWidth && m_frameHeight) {
        if (m_lastKind == KindPacked && m_texture) {
            // The fixed pipeline on unit 0: no program, whatever drew last.
            f->glUseProgram(0);
            f->glActiveTexture(GL_TEXTURE0);
            f->glEnable(GL_TEXTURE_2D);
            f->glBindTexture(GL_TEXTURE_2D, m_texture);
            // The fixed pipeline multiplies texels by the current colour by default; white leaves
            // them unchanged.
            f->glColor4f(1, 1, 1, 1);
            // Half a texel in from the right and bottom edges: linear filtering
            // never blends in the bytes beyond the picture.
            const float s = m_texS - 0.5f / float(m_textureWidth);
            const float t = m_texT - 0.5f / float(m_textureHeight);
            // The quad fills the viewport, so the picture takes the view's shape. Texture row 0 is
            // the first row uploaded and goes to the top edge. With 600 of 800 texels used, s *
            // 800 is 599.5, the centre of the last picture column.
            f->glBegin(GL_QUADS);
            f->glTexCoord2f(0, 0);
            f->glVertex3f(-1, 1, 1);
            f->glTexCoord2f(0, t);
            f->glVertex3f(-1, -1, 1);
            f->glTexCoord2f(s, t);
            f->glVertex3f(1, -1, 1);
            f->glTexCoord2f(s, 0);
            f->glVertex3f(1, 1, 1);
            f->glEnd();
        } else if (m_lastKind == KindPlanar && m_program) {
            static const GLfloat vertices[] = {-1, -1, 1, -1, -1, 1, 1, 1};
            // One luma texel in (half a chroma texel): no plane blends in its padding.
            const GLfloat s = m_texS - 1.0f / float(m_textureWidth);
            const GLfloat t = m_texT - 1.0f / float(m_textureHeight);
            // Paired with the corners in strip order: bottom left, bottom right, top left, top
            // right. With 600 of 800 luma texels used, s is 0.74875, which in the 400-texel chroma
            // textures is 299.5, the centre of their last used column.
            const GLfloat coords[] = {0, t, s, t, 0, 0, s, 0};
            f->glUseProgram(m_program);
            // Both arrays are client memory, read when glDrawArrays() runs; this holds only while
            // no buffer is bound to GL_ARRAY_BUFFER.
            f->glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, vertices);
            f->glEnableVertexAttribArray(0);
            f->glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, coords);
            f->glEnableVertexAttribArray(1);
            const GLuint textures[3] = {m_textureY, m_textureU, m_textureV};
            const char* samplers[3] = {"SamplerY", "SamplerU", "SamplerV"};
            for (int i = 0; i < 3; ++i) {
                // Each plane gets its own unit, and its sampler is given that unit's number, not
                // the texture's name.
                f->glActiveTexture(GLenum(GL_TEXTURE0 + i));
                f->glBindTexture(GL_TEXTURE_2D, textures[i]);
                f->glUniform1i(f->glGetUniformLocation(m_program, samplers[i]), i);
            }
            f->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
            // coords dies with this block; an array left enabled would let a later draw read
            // through a stale pointer.
            f->glDisableVertexAttribArray(0);
            f->glDisableVertexAttribArray(1);
            // Leave the state as the packed path and Qt's compositor expect it.
            f->glUseProgram(0);
            f->glActiveTexture(GL_TEXTURE0);
        }
    }
    f->glFlush();
}
