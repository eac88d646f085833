#ifndef QVIDEOSHOWWIDGET_H
#define QVIDEOSHOWWIDGET_H

#include <QImage>
#include <QMutex>
#include <QWidget>

#include <atomic>
#include <memory>
#include <vector>

class QOpenGLFunctions_2_0;
class QVideoSurface;
class QWindow;

// Builds one shader of the type from its source; 0 when it does not compile.
unsigned int buildShader(const char* source, unsigned int shaderType);
// Builds the YUV program; 0 when a shader or the link fails (the out pointers
// are then left alone). Needs a current context.
unsigned int buildProgram(unsigned int* vertexShader, unsigned int* fragmentShader);

// The OpenGL view of the player's pane, drawn straight to a native window of
// its own (a QOpenGLWindow in a window container filling the view), as a
// stand-alone player draws to its window: a frame costs one pass over the
// picture and the swap of the picture's own window, never a pass over an
// offscreen buffer and a composition of the whole player window. Mouse and key
// events on the picture go on to the view's parent (the pane). Packed frames (32-bit B, G, R, X)
// become one BGRA texture on a quad; planar YUV 4:2:0 frames become three
// luminance textures converted by a small BT.601 program. Each kind keeps its
// own textures and allocated size, and the drawing state is set for the kind
// of the latest frame, so the two kinds may follow each other in any order.
//
// Threads: showImage and showYUVImage run on the engine's thread; they copy
// the frame into a one-frame mailbox (a newer frame replaces one the GUI thread
// has not taken yet) and wake the GUI thread, which uploads and paints. All
// OpenGL work runs on the GUI thread with the view's context current.
class QVideoShowWidget : public QWidget
{
    Q_OBJECT
public:
    explicit QVideoShowWidget(QWidget* parent = nullptr);
    ~QVideoShowWidget() override;

    // Engine thread: copy the frame and hand it over. Null data clears the view.
    void showImage(unsigned char* data, uint width, uint height, uint stride);
    void showYUVImage(unsigned char** planes, uint width, uint height, uint* strides);

    // Whether the picture's window has its OpenGL context (it can draw).
    bool isValid() const;
    // What the picture's window shows (null before it can draw).
    QImage grabFramebuffer();
    // The picture's native window.
    QWindow* surface() const;

    // Whether frames are wanted: follows the view's visibility; readable from any thread.
    bool wantsFrames() const { return m_visible.load(); }

    // What is on the textures (for tests and the pane).
    uint frameWidth() const { return m_frameWidth; }
    uint frameHeight() const { return m_frameHeight; }
    uint textureWidth() const { return m_textureWidth; }
    uint textureHeight() const { return m_textureHeight; }
    float texS() const { return m_texS; }
    float texT() const { return m_texT; }
    bool hasProgram() const { return m_program != 0; }
    // Frames replaced in the mailbox before the GUI thread took them.
    int droppedFrames() const { return m_dropped.load(); }
    int uploadedFrames() const { return m_uploaded; }
    // Frames drawn to the view at least once (an upload painted over before
    // it was drawn does not count).
    int presentedFrames() const { return m_presented; }

signals:
    // A sender that owns heap copies may hand them over through these; the
    // slots take ownership.
    void updateImage(unsigned char* data, uint width, uint height, uint stride);
    void updateYUVImage(unsigned char* imageDataY, unsigned char* imageDataU, unsigned char* imageDataV,
                        uint width, uint height, uint* stride);
    // The mailbox holds a frame.
    void frameWaiting();

public slots:
    // GUI thread: upload one frame and free its buffers (new[]-allocated).
    void OnUpdateImage(unsigned char* data, uint width, uint height, uint stride);
    void OnUpdateYUVImage(unsigned char* imageDataY, unsigned char* imageDataU, unsigned char* imageDataV,
                          uint width, uint height, uint* stride);

protected:
    // Called by the picture's window with its context current.
    void initializeGL();
    void resizeGL(int w, int h);
    void paintGL();
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private slots:
    void takeWaitingFrame();

private:
    struct Frame;
    std::unique_ptr<Frame> spareFrame();
    void recycle(std::unique_ptr<Frame> frame);
    void post(std::unique_ptr<Frame> frame);
    void uploadPacked(const unsigned char* data, uint width, uint height, uint stride);
    void uploadPlanar(const unsigned char* y, const unsigned char* u, const unsigned char* v, uint width,
                      uint height, const uint* strides);
    void clearPicture();
    QOpenGLFunctions_2_0* gl();
    void makeCurrent();
    void doneCurrent();
    friend class QVideoSurface;
    QVideoSurface* m_surface = nullptr;
    QWidget* m_container = nullptr;

    enum Kind { KindNone = 0, KindPacked = 1, KindPlanar = 2 };

    unsigned int m_texture = 0;
    unsigned int m_textureY = 0;
    unsigned int m_textureU = 0;
    unsigned int m_textureV = 0;
    unsigned int m_program = 0;
    unsigned int m_vertexShader = 0;
    unsigned int m_fragmentShader = 0;
    // The latest frame (of either kind) and its textures.
    uint m_frameWidth = 0;
    uint m_frameHeight = 0;
    uint m_textureWidth = 0;
    uint m_textureHeight = 0;
    float m_texS = 1.0f;
    float m_texT = 1.0f;

    // What each kind's textures were last allocated for.
    struct Allocation {
        uint frameWidth = 0;
        uint frameHeight = 0;
        uint textureWidth = 0;
        uint textureHeight = 0;
    };
    Allocation m_packed;
    Allocation m_planar;
    // The GL context made current for an upload, or null (and no context
    // current) when the widget cannot draw yet.
    QOpenGLFunctions_2_0* beginUpload();
    // Releases the context and makes the uploaded frame the one painted.
    void finishUpload(Kind kind, uint width, uint height, const Allocation& textures);
    Kind m_lastKind = KindNone;
    int m_uploaded = 0;
    int m_presented = 0;
    int m_lastPainted = 0;

    QMutex m_mailboxLock;
    std::unique_ptr<Frame> m_mailbox;
    std::vector<std::unique_ptr<Frame>> m_spare;
    std::atomic<int> m_dropped{0};
    std::atomic<bool> m_visible{false};
};

#endif
