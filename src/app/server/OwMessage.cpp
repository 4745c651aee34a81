/*
 * Turns owserver messages into bytes and back: headers as six 4-byte big-endian fields, replies
 * for reads, directories, pings and listings, and the scale and device format packed into the
 * flags. `RequestReader` buffers what it is given; `state()` decides whether a whole request
 * (header, payload, tokens) is there, and `take()` parses it and erases exactly those bytes, so
 * the start of the next request stays buffered. `take()` decodes the header without length checks,
 * so it must only follow a Ready state.
 */
#include "OwMessage.h"

#include <cstring>

namespace ow {

namespace {

void putInt(std::string& out, uint32_t value) {
  // Most significant byte first: 0x01020304 gives the bytes 01 02 03 04.
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

uint32_t intAt(std::string_view bytes, size_t at) {
  uint32_t value = 0;
  // Each byte goes through uint8_t so a high byte does not sign-extend; bytes 00 00 01 00 give
  // 256. Needs four bytes from `at`.
  for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

}  // namespace

std::string EncodeHeader(const Header& header) {
  std::string out;
  // Negative fields go out in two's complement through the cast, so -1 becomes FF FF FF FF.
  for (const int32_t value : {header.version, header.payload, header.typeOrRet})
    putInt(out, static_cast<uint32_t>(value));
  putInt(out, header.flags);
  for (const int32_t value : {header.size, header.offset}) putInt(out, static_cast<uint32_t>(value));
  return out;
}

Header DecodeHeader(std::string_view bytes) {
  Header header;
  header.version = static_cast<int32_t>(intAt(bytes, 0));
  header.payload = static_cast<int32_t>(intAt(bytes, 4));
  header.typeOrRet = static_cast<int32_t>(intAt(bytes, 8));
  header.flags = intAt(bytes, 12);
  header.size = static_cast<int32_t>(intAt(bytes, 16));
  header.offset = static_cast<int32_t>(intAt(bytes, 20));
  return header;
}

std::string ReplyBytes(int32_t ret, uint32_t flags, std::string_view data) {
  const auto length = static_cast<int32_t>(data.size());
  // Five bytes of data give payload 5 and size 5, with version and offset 0.
  std::string out = EncodeHeader({0, length, ret, flags, length, 0});
  out.append(data);
  return out;
}

std::string DirectoryReplyBytes(int32_t ret, uint32_t flags, std::string_view entries) {
  const auto length = static_cast<int32_t>(entries.size());
  // Entries "abc" give payload 4 and size 3, followed by a, b, c and the NUL.
  std::string out = EncodeHeader({0, length + 1, ret, flags, length, 0});
  out.append(entries);
  out.push_back('\0');
  return out;
}

// The payload of -1 is sent as FF FF FF FF, with size 0.
std::string PingBytes(uint32_t flags) { return EncodeHeader({0, -1, 0, flags, 0, 0}); }

std::string ListingReplyBytes(int32_t type, int32_t ret, uint32_t flags, const std::vector<ListingEntry>& entries) {
  // For DIR an error is a bare header with no payload; for the other types it is ReplyBytes with
  // empty data, so both payload and size are 0.
  if (ret < 0) return type == kDir ? EncodeHeader({0, 0, ret, flags, 0, 0}) : ReplyBytes(ret, flags);
  if (type == kDir) {
    std::string out;
    for (const ListingEntry& entry : entries) out += DirectoryReplyBytes(0, flags, entry.path);
    // With no entries, only this terminating header is sent.
    return out + EncodeHeader({0, 0, 0, flags, 0, 0});
  }
  std::string joined;
  for (const ListingEntry& entry : entries) {
    // A comma goes only between entries: "/a" and the folder "/b" give "/a,/b/" for DIRALLSLASH
    // and "/a,/b" otherwise. Every type except DIR ends up here.
    if (!joined.empty()) joined += ',';
    joined += entry.path;
    if (type == kDirAllSlash && entry.folder) joined += '/';
  }
  return DirectoryReplyBytes(0, flags, joined);
}

// Bits 16 and 17 in enum order: flags 0x00020000 give 2, Kelvin.
TemperatureScale ScaleOf(uint32_t flags) { return static_cast<TemperatureScale>((flags >> 16) & 0x3); }

char ScaleLetter(TemperatureScale scale) {
  switch (scale) {
    case TemperatureScale::Celsius: return 'C';
    case TemperatureScale::Fahrenheit: return 'F';
    case TemperatureScale::Kelvin: return 'K';
    case TemperatureScale::Rankine: return 'R';
  }
  // Reached only by a value outside the four enumerators.
  return 'C';
}

std::optional<int> DeviceFormatOf(uint32_t flags) {
  // The shift of an unsigned value gives 0 to 255, so only the upper bound is checked: 0x05000000
  // gives 5, 0x06000000 nullopt.
  const int format = static_cast<int>(flags >> 24);
  if (format > 5) return std::nullopt;
  return format;
}

void RequestReader::append(std::string_view bytes) { buffer_.append(bytes); }

// A request that another server passed on (bit 16 of the version) carries that server's
// tokens after the payload, 16 bytes each, as many as the version's low 16 bits say.
size_t RequestReader::tokenBytes(const Header& header) {
  if (!(header.version & kServerMessage)) return 0;
  // A version of 0x10003 means 3 tokens, or 48 bytes.
  return static_cast<size_t>(header.version & 0xFFFF) * kTokenBytes;
}

RequestReader::State RequestReader::state() const {
  if (buffer_.size() < kHeaderBytes) return State::NeedMore;
  const Header header = DecodeHeader(buffer_);
  // A bad header is reported as soon as its 24 bytes are in, without waiting for a body it would
  // never complete.
  if (header.payload < 0 || header.payload > kLongestPayload) return State::Bad;
  // The token count is bounded even when kServerMessage is not set.
  if ((header.version & 0xFFFF) > kMostTokens) return State::Bad;
  // A payload of 10 with version 0x10002 needs 24 + 10 + 32 = 66 bytes.
  const size_t whole = kHeaderBytes + static_cast<size_t>(header.payload) + tokenBytes(header);
  return buffer_.size() >= whole ? State::Ready : State::NeedMore;
}

// A WRITE's payload is the path, its NUL and the value; the others' the path and its NUL.
Request RequestReader::take() {
  Request request;
  request.header = DecodeHeader(buffer_);
  const auto payload = static_cast<size_t>(request.header.payload);
  const std::string_view body(buffer_.data() + kHeaderBytes, payload);
  // Without a NUL, find gives npos and the whole payload becomes the path.
  const size_t end = body.find('\0');
  request.path = std::string(body.substr(0, end));
  const std::string_view rest = end == std::string_view::npos ? std::string_view{} : body.substr(end + 1);
  if (request.type() == kWrite) {
    // A negative size counts as zero.
    const size_t size = request.header.size < 0 ? 0 : static_cast<size_t>(request.header.size);
    request.data = std::string(rest.substr(0, size));
    // Bytes in `rest` past `size` are not checked.
    request.pathWellFormed = end != std::string_view::npos && size <= rest.size();
  } else {
    // Only NULs may follow the path, so "/a\0\0" is well formed and "/a\0x" is not; a payload with
    // no NUL is well formed too.
    request.pathWellFormed = rest.find_first_not_of('\0') == std::string_view::npos;
  }
  // The tokens are erased unread along with the header and payload.
  buffer_.erase(0, kHeaderBytes + payload + tokenBytes(request.header));
  return request;
}

}  // namespace ow
