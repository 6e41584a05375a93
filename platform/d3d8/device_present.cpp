// Present: the back buffer scaled with its aspect kept onto the window (flipped once, since
// surfaces hold Direct3D's top row first; skipped when there is no display to show it), frame capture (PNG files and the capture
// stream), the virtual clock and the frame limits of headless runs.
#include <SDL.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "platform/d3d8/device.h"
#include "platform/win32/capture_stream.h"
#include "platform/win32/sdl_bridge.h"
#include "platform/win32/virtual_clock.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace d3d8 {

// The back buffer as a single-sample image in the read framebuffer: resolved first when it
// is multisampled.
static void bindBackBufferForReading(GLuint readFramebuffer, GLuint drawFramebuffer,
                                     const Surface& backBuffer, GLuint resolveTexture)
{
    const D3DSURFACE_DESC& d = backBuffer.desc();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer);
    if (!resolveTexture) {
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
        // attach() works on the draw binding; borrow it for the read framebuffer.
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, readFramebuffer);
        backBuffer.attach(GL_COLOR_ATTACHMENT0);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFramebuffer);
        return;
    }
    // Resolve: the multisampled back buffer is read from the draw framebuffer's attachment.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, readFramebuffer);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                           resolveTexture, 0);
    GLuint source = 0;
    glGenFramebuffers(1, &source);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, source);
    backBuffer.attach(GL_COLOR_ATTACHMENT0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, readFramebuffer);
    glBlitFramebuffer(0, 0, GLint(d.Width), GLint(d.Height), 0, 0, GLint(d.Width),
                      GLint(d.Height), GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glDeleteFramebuffers(1, &source);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFramebuffer);
}

// Rows come out top row first, as surfaces are stored.
void Device::readBackBuffer()
{
    const D3DSURFACE_DESC& d = backBuffer_->desc();
    framePixels_.resize(std::size_t(d.Width) * d.Height * 4);
    glReadPixels(0, 0, GLsizei(d.Width), GLsizei(d.Height), GL_RGBA, GL_UNSIGNED_BYTE,
                 framePixels_.data());
}

void Device::captureFrame()
{
    const D3DSURFACE_DESC& d = backBuffer_->desc();
    // The picture is opaque.
    std::vector<unsigned char> rgb(std::size_t(d.Width) * d.Height * 3);
    for (std::size_t i = 0, n = std::size_t(d.Width) * d.Height; i < n; ++i)
        for (int c = 0; c < 3; ++c)
            rgb[i * 3 + c] = framePixels_[i * 4 + c];
    std::error_code ignored;
    std::filesystem::create_directories(options_.captureDirectory, ignored);
    char name[32];
    std::snprintf(name, sizeof name, "frame_%06u.png", presentedFrames_);
    const std::string path = (std::filesystem::path(options_.captureDirectory) / name).string();
    if (!stbi_write_png(path.c_str(), int(d.Width), int(d.Height), 3, rgb.data(),
                        int(d.Width) * 3))
        std::fprintf(stderr, "d3d8: cannot write the captured frame %s\n", path.c_str());
}

void Device::presentToWindow()
{
    if (!windowShown_) {
        glFlush();
        return;
    }
    const D3DSURFACE_DESC& d = backBuffer_->desc();
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(gl_->window, &width, &height);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    if (width > 0 && height > 0) {
        // The largest rectangle of the back buffer's aspect that fits, centred.
        const double scale = std::min(double(width) / d.Width, double(height) / d.Height);
        const GLint w = GLint(d.Width * scale + 0.5), h = GLint(d.Height * scale + 0.5);
        const GLint x = (width - w) / 2, y = (height - h) / 2;
        glBlitFramebuffer(0, 0, GLint(d.Width), GLint(d.Height), x, y + h, x + w, y,
                          GL_COLOR_BUFFER_BIT, GL_LINEAR);
    }
    SDL_GL_SwapWindow(gl_->window);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFramebuffer_);
    dirty_ |= kDirtyBlend;  // the colour mask was opened
}

HRESULT Device::Present(const RECT*, const RECT*, HWND, const RGNDATA*)
{
    if (lost_)
        return D3DERR_DEVICELOST;
    gl_->makeCurrent();
    bindBackBufferForReading(readFramebuffer_, drawFramebuffer_, *backBuffer_, resolveTexture_);
    // A present without a scene since the last one only flips buffers that were cleared (as
    // the show does to blank both buffers of a new swap chain): the window shows it, but it
    // is no frame of the show, so it is neither captured nor counted by the virtual clock,
    // and a lost device's restore leaves the captured frames as they would have been.
    const bool showFrame = sceneSincePresent_;
    sceneSincePresent_ = false;
    const bool streamed = showFrame && win32::captureStreamEnabled();
    if (showFrame && (streamed || !options_.captureDirectory.empty()))
        readBackBuffer();
    if (showFrame && !options_.captureDirectory.empty())
        captureFrame();
    if (streamed)
        win32::captureStreamWriteFrame(backBuffer_->desc().Width, backBuffer_->desc().Height,
                                       framePixels_.data());
    presentToWindow();
    if (!showFrame)
        return D3D_OK;
    win32::virtualClockAdvanceFrame();
    ++presentedFrames_;
    if (frameStats_)
        frameStats_->framePresented();
    if (options_.maxFrames && presentedFrames_ == options_.maxFrames)
        win32::requestClose(window_);
    if (options_.loseEvery && presentedFrames_ % options_.loseEvery == 0)
        lose();
    return D3D_OK;
}

}  // namespace d3d8
