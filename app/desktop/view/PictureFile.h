#pragma once
// Pictures of the window or the view written as PNG through the program's one writer
// (AtomicFile): whole or not at all, with the refusals every other output has.
#include <QImage>
#include <string>

// true = written; false with "cannot write 'NAME': reason" in `error`.
bool pic_SavePng(const QImage& image, const std::string& path, std::string& error);
