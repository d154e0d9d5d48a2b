// UByteOrder.h — integers and doubles stored in byte buffers: little-endian, the order of the
// workbook, compound-file, zip and DBF formats, and big-endian, the order of index keys and memo
// block headers. Every read and write goes byte by byte, so it holds on any host and at any
// alignment; the pointer may be to uint8_t, char or std::byte. The caller checks the bounds.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

template <class B>
concept TByteType = sizeof(B) == 1 && (std::is_integral_v<B> || std::is_same_v<B, std::byte>);

namespace byteorder_detail {

template <class T, TByteType B>
constexpr T LoadLE(const B* p) {
    T v = 0;
    for (size_t i = sizeof(T); i-- > 0;) v = T(v << 8 | static_cast<uint8_t>(p[i]));
    return v;
}

template <class T, TByteType B>
constexpr T LoadBE(const B* p) {
    T v = 0;
    for (size_t i = 0; i < sizeof(T); ++i) v = T(v << 8 | static_cast<uint8_t>(p[i]));
    return v;
}

template <class T, TByteType B>
constexpr void StoreLE(B* p, T v) {
    for (size_t i = 0; i < sizeof(T); ++i) p[i] = static_cast<B>(static_cast<uint8_t>(v >> (8 * i)));
}

template <class T, TByteType B>
constexpr void StoreBE(B* p, T v) {
    for (size_t i = 0; i < sizeof(T); ++i) p[sizeof(T) - 1 - i] = static_cast<B>(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace byteorder_detail

// Little-endian reads.
template <TByteType B> constexpr uint16_t GetU16LE(const B* p) { return byteorder_detail::LoadLE<uint16_t>(p); }
template <TByteType B> constexpr uint32_t GetU32LE(const B* p) { return byteorder_detail::LoadLE<uint32_t>(p); }
template <TByteType B> constexpr uint64_t GetU64LE(const B* p) { return byteorder_detail::LoadLE<uint64_t>(p); }
template <TByteType B> constexpr int16_t GetI16LE(const B* p) { return int16_t(GetU16LE(p)); }
template <TByteType B> constexpr int32_t GetI32LE(const B* p) { return int32_t(GetU32LE(p)); }
template <TByteType B> constexpr int64_t GetI64LE(const B* p) { return int64_t(GetU64LE(p)); }
// An IEEE 754 double, as the workbook formats store numbers.
template <TByteType B> constexpr double GetF64LE(const B* p) { return std::bit_cast<double>(GetU64LE(p)); }

// Little-endian writes.
template <TByteType B> constexpr void PutU16LE(B* p, uint16_t v) { byteorder_detail::StoreLE(p, v); }
template <TByteType B> constexpr void PutU32LE(B* p, uint32_t v) { byteorder_detail::StoreLE(p, v); }
template <TByteType B> constexpr void PutU64LE(B* p, uint64_t v) { byteorder_detail::StoreLE(p, v); }
template <TByteType B> constexpr void PutI16LE(B* p, int16_t v) { PutU16LE(p, uint16_t(v)); }
template <TByteType B> constexpr void PutI32LE(B* p, int32_t v) { PutU32LE(p, uint32_t(v)); }
template <TByteType B> constexpr void PutF64LE(B* p, double v) { PutU64LE(p, std::bit_cast<uint64_t>(v)); }

// Big-endian reads and writes.
template <TByteType B> constexpr uint16_t GetU16BE(const B* p) { return byteorder_detail::LoadBE<uint16_t>(p); }
template <TByteType B> constexpr uint32_t GetU32BE(const B* p) { return byteorder_detail::LoadBE<uint32_t>(p); }
template <TByteType B> constexpr uint64_t GetU64BE(const B* p) { return byteorder_detail::LoadBE<uint64_t>(p); }
template <TByteType B> constexpr double GetF64BE(const B* p) { return std::bit_cast<double>(GetU64BE(p)); }
template <TByteType B> constexpr void PutU16BE(B* p, uint16_t v) { byteorder_detail::StoreBE(p, v); }
template <TByteType B> constexpr void PutU32BE(B* p, uint32_t v) { byteorder_detail::StoreBE(p, v); }
template <TByteType B> constexpr void PutU64BE(B* p, uint64_t v) { byteorder_detail::StoreBE(p, v); }

// Appends to a growing buffer of bytes (std::string, std::vector<uint8_t>).
template <class Buffer> void AppendU16LE(Buffer& out, uint16_t v) {
    using B = typename Buffer::value_type;
    out.push_back(static_cast<B>(static_cast<uint8_t>(v)));
    out.push_back(static_cast<B>(static_cast<uint8_t>(v >> 8)));
}
template <class Buffer> void AppendU32LE(Buffer& out, uint32_t v) {
    AppendU16LE(out, uint16_t(v));
    AppendU16LE(out, uint16_t(v >> 16));
}
template <class Buffer> void AppendF64LE(Buffer& out, double v) {
    const uint64_t bits = std::bit_cast<uint64_t>(v);
    AppendU32LE(out, uint32_t(bits));
    AppendU32LE(out, uint32_t(bits >> 32));
}
