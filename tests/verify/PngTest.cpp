// The PNG writer, read back by Python's zlib and struct (nothing of the writer's own).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "export/Png.h"
#include "tests/support/TestSupport.h"

namespace {

TEST(Png, DecodesToThePixelsDrawn) {
  testsupport::TempDir tmp;
  // A 300x200 image filled with white.
  RGB_IMAGE img(300, 200, 0xFFFFFF);
  // A 5x5 square at (10,20); the script samples (12,22) inside it and expects bytes 12 34 56, that
  // is RGB order.
  img.Fill(10, 20, 5, 5, 0x123456);
  img.Text(100, 100, "0.01 MM", 0x000000, 2);
  std::string error;
  ASSERT_TRUE(png_Write(tmp.File("a.png"), img, error)) << error;
  const std::string script = tmp.File("check.py");
  // The script walks the chunks, checks each CRC and joins the IDAT bodies before decompressing
  // them. Each row is one filter byte plus 3 bytes per pixel, so pixel x starts at offset 1 + 3x.
  // The text area must hold more than 60 black pixels.
  testsupport::WriteText(
      script,
      "import sys, zlib, struct\n"
      "d = open(sys.argv[1], 'rb').read()\n"
      "assert d[:8] == b'\\x89PNG\\r\\n\\x1a\\n'\n"
      "p, idat = 8, b''\n"
      "while p < len(d):\n"
      "  n, = struct.unpack('>I', d[p:p+4]); t = d[p+4:p+8]; body = d[p+8:p+8+n]\n"
      "  assert struct.unpack('>I', d[p+8+n:p+12+n])[0] == zlib.crc32(t + body)\n"
      "  if t == b'IHDR': w, h = struct.unpack('>II', body[:8])\n"
      "  if t == b'IDAT': idat += body\n"
      "  p += 12 + n\n"
      "raw = zlib.decompress(idat)\n"
      "assert (w, h) == (300, 200) and len(raw) == h * (3 * w + 1)\n"
      "px = lambda x, y: raw[y * (3 * w + 1) + 1 + 3 * x: y * (3 * w + 1) + 4 + 3 * x]\n"
      "assert px(12, 22) == bytes([0x12, 0x34, 0x56]), px(12, 22)\n"
      "assert px(0, 0) == b'\\xff\\xff\\xff'\n"
      "dark = sum(1 for y in range(100, 114) for x in range(100, 184) if px(x, y) == "
      "b'\\0\\0\\0')\n"
      "assert dark > 60, dark\n"
      "print('ok')\n");
  // stderr is merged into stdout, so an assertion message lands in buf.
  const std::string cmd = "python3 '" + script + "' '" + tmp.File("a.png") + "' 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char buf[512] = {0};
  const size_t got = fread(buf, 1, sizeof buf - 1, p);
  buf[got] = 0;
  // A failed assertion gives a nonzero exit status, and the captured output is shown with it.
  EXPECT_EQ(pclose(p), 0) << buf;
  EXPECT_STREQ(buf, "ok\n");
}

}  // namespace
