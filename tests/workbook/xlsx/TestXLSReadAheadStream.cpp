// The read-ahead stream hands out its source's bytes in order, raises the source's error after
// the chunks that came before it, and can be dropped before its source is read to the end.
#include <gtest/gtest.h>

#include <string>

#include "UException.h"
#include "UStreams.h"
#include "UXLSReadAheadStream.h"

namespace {

std::string Pattern(size_t size) {
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i) s[i] = char('a' + (i * 7 + i / 13) % 26);
    return s;
}

std::string ReadAll(TStream& stream, size_t step) {
    std::string out, buffer(step, '\0');
    for (;;) {
        const size_t got = stream.Read(buffer.data(), step);
        if (got == 0) return out;
        out.append(buffer, 0, got);
    }
}

// Hands out `good` bytes of its text, then fails.
class TFailingStream : public TMemoryStream {
public:
    TFailingStream(std::string bytes, size_t good) : TMemoryStream(std::move(bytes)), good_(good) {}
    size_t Read(void* buffer, size_t count) override {
        if (handed_ + count > good_) throw EFormatError("the part is damaged");
        handed_ += count;
        return TMemoryStream::Read(buffer, count);
    }

private:
    size_t good_, handed_ = 0;
};

}  // namespace

TEST(XLSReadAheadStream, HandsOutEveryByteInOrderWhateverTheSizes) {
    struct TCase {
        size_t size, chunk, depth, step;
    };
    const TCase cases[] = {{0, 16, 2, 5}, {1, 16, 2, 5}, {1000, 16, 2, 7}, {1000, 1000, 1, 4096},
                           {4096, 64, 3, 64}, {100000, 4096, 4, 333}};
    for (const TCase& c : cases) {
        const std::string text = Pattern(c.size);
        TMemoryStream source(text);
        TXLSReadAheadStream ahead(source, c.chunk, c.depth);
        EXPECT_EQ(ReadAll(ahead, c.step), text) << c.size << " bytes in chunks of " << c.chunk;
        EXPECT_EQ(ahead.Position(), int64_t(c.size));
        EXPECT_EQ(ahead.Read(nullptr, 0), 0u);
    }
}

TEST(XLSReadAheadStream, RaisesTheSourceErrorAfterTheWholeChunksBeforeIt) {
    TFailingStream source(Pattern(1000), 250);
    TXLSReadAheadStream ahead(source, 100, 2);
    std::string buffer(1000, '\0');
    size_t read = 0;
    try {
        for (;;) {
            const size_t got = ahead.Read(buffer.data() + read, 1000 - read);
            ASSERT_GT(got, 0u);
            read += got;
        }
    } catch (const EFormatError& e) {
        EXPECT_STREQ(e.what(), "the part is damaged");
    }
    // Two whole chunks came through; the one the error broke off did not.
    EXPECT_EQ(read, 200u);
    EXPECT_EQ(buffer.substr(0, 200), Pattern(1000).substr(0, 200));
}

TEST(XLSReadAheadStream, CanBeDroppedBeforeTheEndAndTellsOnlyItsPosition) {
    TMemoryStream source(Pattern(100000));
    {
        TXLSReadAheadStream ahead(source, 64, 2);
        char b[10];
        EXPECT_EQ(ahead.Read(b, sizeof b), sizeof b);
        EXPECT_EQ(ahead.Position(), 10);
        EXPECT_THROW(ahead.Seek(0, TSeekOrigin::Beginning), EFileError);
    }
    TMemoryStream untouched(Pattern(10));
    { TXLSReadAheadStream dropped(untouched, 4, 1); }
}
