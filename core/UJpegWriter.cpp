#include "UJpegWriter.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>

#include "UException.h"
#include "UFormat.h"
#include "UTextFile.h"

namespace {

// libjpeg reports a fatal error through error_exit, which must not return; it jumps back to
// the encoder's frame (no C++ object lives between the two).
struct TJpegError {
    jpeg_error_mgr manager;
    std::jmp_buf back;
    char message[JMSG_LENGTH_MAX];
};

void JumpBack(j_common_ptr info) {
    auto* error = reinterpret_cast<TJpegError*>(info->err);
    (*info->err->format_message)(info, error->message);
    std::longjmp(error->back, 1);
}

// The libjpeg part, with nothing that needs a destructor: 0 on success, else the message is
// in `error` and nothing is left allocated but `*out`.
int Compress(const TRgbPicture& picture, int quality, TJpegError& error, unsigned char** out, unsigned long* size) {
    jpeg_compress_struct info;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JumpBack;
    if (setjmp(error.back)) {
        jpeg_destroy_compress(&info);
        return 1;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, out, size);
    info.image_width = JDIMENSION(picture.Width);
    info.image_height = JDIMENSION(picture.Height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(picture.Pixels + size_t(info.next_scanline) * size_t(picture.BytesPerLine));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return 0;
}

}  // namespace

std::string EncodeJpeg(const TRgbPicture& picture, int quality) {
    // JPEG's own limit on either side.
    constexpr int kMaxSide = 65500;
    if (picture.Pixels == nullptr || picture.Width <= 0 || picture.Height <= 0 || picture.Width > kMaxSide ||
        picture.Height > kMaxSide || picture.BytesPerLine < picture.Width * 3)
        throw Exception(Format("Cannot encode a picture of %d x %d pixels", picture.Width, picture.Height));
    if (quality < 1 || quality > 100) throw Exception(Format("JPEG quality %d is not between 1 and 100", quality));
    TJpegError error{};
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const int failed = Compress(picture, quality, error, &buffer, &size);
    std::string bytes = failed ? std::string() : std::string(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    if (failed) throw Exception(std::string("JPEG encoding failed: ") + error.message);
    return bytes;
}

void SaveJpeg(const TRgbPicture& picture, int quality, const std::string& fileName) {
    WriteFileBytesAtomic(fileName, EncodeJpeg(picture, quality));
}
