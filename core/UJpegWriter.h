// UJpegWriter.h — JPEG encoding of an RGB picture through libjpeg, for the screenshot that goes
// with an exception report.
#pragma once
#include <cstdint>
#include <string>

// A picture of 8-bit red, green and blue samples, rows `BytesPerLine` apart (not owned).
struct TRgbPicture {
    const uint8_t* Pixels = nullptr;
    int Width = 0, Height = 0;
    int BytesPerLine = 0;
};

// The JPEG file of the picture at `quality` (1-100). Throws Exception for an empty or
// inconsistent picture and with libjpeg's message when encoding fails.
std::string EncodeJpeg(const TRgbPicture& picture, int quality);
// Writes EncodeJpeg(picture, quality) to `fileName`, replacing an existing file only once the
// whole picture is written. Throws EFileError when the file cannot be written.
void SaveJpeg(const TRgbPicture& picture, int quality, const std::string& fileName);
