#pragma once
// A picture as a PNG file, without an image library: 8-bit RGB rows in stored (uncompressed)
// deflate blocks. Text is drawn with a small built-in pixel font, enough for labels and
// legends.
#include <cstdint>
#include <string>
#include <vector>

struct RGB_IMAGE {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // rows top to bottom, 3 bytes a pixel

  RGB_IMAGE(int w, int h, uint32_t fill);
  void Set(int x, int y, uint32_t colour);  // 0xRRGGBB; outside the picture: nothing
  void Fill(int x, int y, int w, int h, uint32_t colour);
  // Draws text from the top left corner (x, y), each font pixel `scale` pixels wide; lower
  // case is drawn as upper case, characters the font lacks as blanks. Returns the width.
  int Text(int x, int y, const std::string& text, uint32_t colour, int scale = 1);
  static int TextWidth(const std::string& text, int scale = 1);
};

// The PNG file's bytes.
std::string png_Encode(const RGB_IMAGE& image);
// Writes the picture through the atomic writer. false = failed; `error` says why.
bool png_Write(const std::string& path, const RGB_IMAGE& image, std::string& error);
