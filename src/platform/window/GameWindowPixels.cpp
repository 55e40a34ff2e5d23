// Reading back what a window drew: the same on every back end, since both GL flavours read
// the default framebuffer alike.
#include <stb/stb_image_write.h>

#include <algorithm>
#include <string>

#include "platform/core/FileRead.h"
#include "platform/window/GameWindow.h"
#include "platform/window/GlApi.h"

std::vector<unsigned char> GameWindow::ReadPixels() const {
  int w = Width(), h = Height();
  std::vector<unsigned char> px(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  if (!IsOpen() || px.empty()) return px;
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  // GL's first row is the bottom one; images start at the top.
  std::vector<unsigned char> flipped(px.size());
  size_t row = static_cast<size_t>(w) * 4;
  for (int y = 0; y < h; ++y)
    std::copy(px.begin() + static_cast<long>(static_cast<size_t>(y) * row),
              px.begin() + static_cast<long>(static_cast<size_t>(y + 1) * row),
              flipped.begin() + static_cast<long>(static_cast<size_t>(h - 1 - y) * row));
  return flipped;
}

bool GameWindow::SavePng(const std::string& path, std::string& error) const {
  auto px = ReadPixels();
  if (px.empty()) {
    error = "screenshot " + path + ": nothing to read";
    return false;
  }
  // Encoded in memory and written by us: the image writer's own file output ignores write
  // errors (a full disk would pass as saved).
  std::string png;
  auto append = [](void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
  };
  if (!stbi_write_png_to_func(append, &png, Width(), Height(), 4, px.data(), Width() * 4)) {
    error = "screenshot " + path + ": could not be encoded";
    return false;
  }
  std::string why;
  if (!WriteFileAtomically(path, png, why, 0644)) {
    error = "screenshot " + path + ": could not be written: " + why;
    return false;
  }
  return true;
}
