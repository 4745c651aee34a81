#include "ScratchpadMemoryModel.h"

#include <algorithm>
#include <iterator>

#include "OneWireCrc.h"

namespace {

constexpr uint8_t kWriteScratchpad = 0x0F;
constexpr uint8_t kReadScratchpad = 0xAA;
constexpr uint8_t kCopyScratchpad = 0x55;
constexpr uint8_t kReadMemory = 0xF0;
constexpr uint8_t kAuthorizationAccepted = 0x80;
constexpr uint8_t kPartialFlag = 0x20;

constexpr ScratchpadMemoryKind kKinds[] = {
    {0x06, 512, 0, 32, false, false, false, 0, 0, 0},
    {0x08, 128, 0, 32, false, false, false, 0, 0, 0},
    {0x0A, 2048, 0, 32, false, false, false, 0, 0, 0},
    {0x0C, 8192, 0, 32, false, false, false, 0, 0, 0},
    {0x23, 512, 0, 32, true, false, false, 5000, 0, 0},
    {0x2D, 128, 16, 8, true, true, true, 10000, 0x80, 1},
    {0x43, 2560, 48, 32, true, true, true, 10000, 0x0A00, 8},
};

void appendInvertedCrc16(ByteString& answer, const ByteString& covered) {
  const auto crc = static_cast<uint16_t>(~oneWireCrc16(covered.data(), covered.size()));
  answer.push_back(static_cast<uint8_t>(crc & 0xFF));
  answer.push_back(static_cast<uint8_t>(crc >> 8));
}

}  // namespace

const ScratchpadMemoryKind* FindScratchpadMemoryKind(uint8_t family) {
  const auto kind = std::find_if(std::begin(kKinds), std::end(kKinds),
                                 [&](const ScratchpadMemoryKind& k) { return k.family == family; });
  return kind == std::end(kKinds) ? nullptr : kind;
}

ScratchpadMemoryModel::ScratchpadMemoryModel(const ScratchpadMemoryKind& kind, const FamilySettings& settings)
    : kind_(kind),
      dropWrites_(settings.dropWrites),
      memory_(kind.dataSize + kind.registerSize, 0xFF),
      scratchpad_(kind.scratchpadSize, 0xFF) {
  std::copy_n(settings.memory.begin(), std::min(settings.memory.size(), kind.dataSize), memory_.begin());
  if (kind.protectionAddress != 0) {
    // Fresh protection bytes (and the DS2431's copy protection byte after them) are 0: open.
    const size_t count = kind.dataSize / 32 / kind.pagesPerProtectionByte + 1;
    std::fill_n(memory_.begin() + static_cast<long>(kind.protectionAddress), count, 0x00);
    for (const int page : settings.protectedPages)
      memory_[kind.protectionAddress + static_cast<size_t>(page) / kind.pagesPerProtectionByte] = 0x55;
    for (const int page : settings.epromPages)
      memory_[kind.protectionAddress + static_cast<size_t>(page) / kind.pagesPerProtectionByte] = 0xAA;
  }
}

void ScratchpadMemoryModel::command(uint8_t code) {
  command_ = code;
  arguments_.clear();
  switch (code) {
    case kWriteScratchpad:
    case kCopyScratchpad:
    case kReadMemory: receive(); break;
    case kReadScratchpad: {
      const size_t offset = targetAddress_ % kind_.scratchpadSize;
      ByteString answer{static_cast<uint8_t>(targetAddress_ & 0xFF), static_cast<uint8_t>(targetAddress_ >> 8),
                        endingStatus_};
      answer.insert(answer.end(), scratchpad_.begin() + static_cast<long>(offset), scratchpad_.end());
      if (kind_.readCrc) {
        ByteString covered{kReadScratchpad};
        covered.insert(covered.end(), answer.begin(), answer.end());
        appendInvertedCrc16(answer, covered);
      }
      send(answer);
      break;
    }
    default: stop(); break;
  }
}

void ScratchpadMemoryModel::received(uint8_t byte) {
  arguments_.push_back(byte);
  if (arguments_.size() == 2 && command_ != kCopyScratchpad) return addressed();
  if (command_ == kCopyScratchpad && arguments_.size() == 3) return copy();
  if (command_ != kWriteScratchpad || arguments_.size() <= 2) return;
  scratchpad_[writeOffset_] = byte;
  endingStatus_ = static_cast<uint8_t>(writeOffset_);
  if (++writeOffset_ < kind_.scratchpadSize) return;
  if (!kind_.writeCrc) return stop();
  ByteString crc;
  appendInvertedCrc16(crc, [&] {
    ByteString covered{kWriteScratchpad};
    covered.insert(covered.end(), arguments_.begin(), arguments_.end());
    return covered;
  }());
  send(crc);
}

// The target address has arrived.
void ScratchpadMemoryModel::addressed() {
  const auto address = static_cast<uint16_t>(arguments_[0] | arguments_[1] << 8);
  if (command_ == kReadMemory) {
    if (address >= memory_.size()) return sendForever(0xFF);
    return send(ByteString(memory_.begin() + address, memory_.end()));
  }
  // Write Scratchpad: a new target clears the flags; the data starts at its offset.
  targetAddress_ = static_cast<uint16_t>(address % memory_.size());
  writeOffset_ = targetAddress_ % kind_.scratchpadSize;
  endingStatus_ = kPartialFlag;  // until a whole byte has arrived
}

bool ScratchpadMemoryModel::pageProtected(size_t address, bool* eprom) const {
  *eprom = false;
  if (kind_.protectionAddress == 0 || address >= kind_.dataSize) return false;
  const uint8_t byte = memory_[kind_.protectionAddress + address / 32 / kind_.pagesPerProtectionByte];
  *eprom = byte == 0xAA;
  return byte == 0x55;
}

void ScratchpadMemoryModel::copy() {
  const bool authorised = arguments_[0] == (targetAddress_ & 0xFF) && arguments_[1] == (targetAddress_ >> 8) &&
                          arguments_[2] == endingStatus_ && !(endingStatus_ & kPartialFlag);
  const size_t begin = targetAddress_ % kind_.scratchpadSize;
  const size_t end = (endingStatus_ & 0x1F) % kind_.scratchpadSize;
  const bool wholeRow = begin == 0 && end == kind_.scratchpadSize - 1;
  bool eprom = false;
  if (!authorised || end < begin || (kind_.wholeRowCopy && !wholeRow) || pageProtected(targetAddress_, &eprom))
    return sendForever(0xFF);
  endingStatus_ |= kAuthorizationAccepted;
  const size_t row = targetAddress_ - begin;
  if (!dropWrites_)
    for (size_t offset = begin; offset <= end; ++offset) {
      uint8_t& cell = memory_[row + offset];
      cell = eprom ? cell & scratchpad_[offset] : scratchpad_[offset];
    }
  if (kind_.programUs > 0) sendForever(0xAA, nowUs() + kind_.programUs);
  else stop();
}
