#pragma once
// The owserver protocol's messages: a header of six big-endian 32-bit integers, then the
// payload. A request's header holds version, payload, type, flags, size and offset; a
// reply's the same with ret in place of the type. No sockets here.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ow {

enum MessageType : int32_t {
  kNop = 1, kRead = 2, kWrite = 3, kDir = 4, kSize = 5, kPresence = 6,
  kDirAll = 7, kGet = 8, kDirAllSlash = 9, kGetSlash = 10,
};

// The flags' bits.
constexpr uint32_t kBusListFlag = 0x2;
constexpr uint32_t kPersistenceFlag = 0x4;
constexpr uint32_t kAliasFlag = 0x8;
constexpr uint32_t kUncachedFlag = 0x20;
constexpr uint32_t kTrimFlag = 0x40;

// The return codes, negated in `ret`.
constexpr int32_t kNoSuchPath = -1;
constexpr int32_t kIoError = -5;
constexpr int32_t kAccessDenied = -13;
constexpr int32_t kNotADirectory = -20;
constexpr int32_t kIsADirectory = -21;
constexpr int32_t kBadValue = -22;
constexpr int32_t kPathTooLong = -36;
constexpr int32_t kUnknownType = -42;
constexpr int32_t kNotWritable = -95;

constexpr size_t kHeaderBytes = 24;
constexpr int32_t kLongestPayload = 64 * 1024;
constexpr size_t kLongestPath = 1024;
// A request passed on by another server: its version has this bit, and its tokens in the low 16 bits.
constexpr int32_t kServerMessage = 0x10000;
constexpr size_t kTokenBytes = 16;
constexpr int32_t kMostTokens = 256;

enum class TemperatureScale { Celsius, Fahrenheit, Kelvin, Rankine };

struct Header {
  int32_t version = 0;
  int32_t payload = 0;
  int32_t typeOrRet = 0;  // a request's type, a reply's ret
  uint32_t flags = 0;
  int32_t size = 0;
  int32_t offset = 0;
};

struct Request {
  Header header;
  std::string path;  // the payload up to its first NUL
  std::string data;  // a WRITE's value: the `size` bytes after the path's NUL
  bool pathWellFormed = true;  // false: bytes after the path's NUL where none belong

  int32_t type() const { return header.typeOrRet; }
  uint32_t flags() const { return header.flags; }
};

std::string EncodeHeader(const Header& header);
Header DecodeHeader(std::string_view bytes);  // the first kHeaderBytes of them

// A reply with `data`: its payload, and size and offset as READ gives them.
std::string ReplyBytes(int32_t ret, uint32_t flags, std::string_view data = {});
// A directory reply: the entries, then a NUL that the size leaves out.
std::string DirectoryReplyBytes(int32_t ret, uint32_t flags, std::string_view entries);
// What tells a client that its request waits for the bus: a payload of -1.
std::string PingBytes(uint32_t flags);

// One entry of a listing: its whole path, and whether it is a folder.
struct ListingEntry {
  std::string path;
  bool folder = false;
  bool operator==(const ListingEntry&) const = default;
};
// A listing's reply for DIR (a message an entry, then an empty one), DIRALL (the entries
// joined by commas) or DIRALLSLASH (folders ending in a slash); an error alone when ret < 0.
std::string ListingReplyBytes(int32_t type, int32_t ret, uint32_t flags, const std::vector<ListingEntry>& entries);

TemperatureScale ScaleOf(uint32_t flags);
// "C", "F", "K" or "R".
char ScaleLetter(TemperatureScale scale);
// The device format of bits 24-31: 0 "f.i" up to 5 "fic"; nullopt for any other.
std::optional<int> DeviceFormatOf(uint32_t flags);

// The request in `bytes` once it is all there: the header, then the payload it names.
class RequestReader {
 public:
  enum class State {
    NeedMore,  // nothing, or part of a request
    Ready,     // take() gives it
    Bad,       // a header no request has: a payload over kLongestPayload or negative
  };

  static size_t tokenBytes(const Header& header);

  // The caller bounds what it appends: the socket's read buffer holds the rest.
  void append(std::string_view bytes);
  State state() const;
  Request take();
  bool empty() const { return buffer_.empty(); }
  size_t size() const { return buffer_.size(); }

 private:
  std::string buffer_;
};

}  // namespace ow
