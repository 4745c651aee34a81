#include "DeviceMemory.h"

#include <algorithm>

#include "AddOnlyMemory.h"
#include "DeviceErrors.h"
#include "Ds2430Memory.h"
#include "ScratchpadMemory.h"

Bytes DeviceMemory::read() {
  link_.confirmOnBus();
  return readRange(0, layout_.size);
}

Bytes DeviceMemory::readRange(size_t offset, size_t count) {
  switch (layout_.commands) {
    case MemoryCommands::Scratchpad:
      return ScratchpadMemory(link_, layout_).read(static_cast<uint16_t>(offset), count);
    case MemoryCommands::Ds2430:
      return Ds2430Memory(link_, layout_).read(static_cast<uint8_t>(offset), count);
    case MemoryCommands::AddOnly: break;
  }
  const Bytes all = AddOnlyMemory(link_, layout_).read();
  return Bytes(all.begin() + static_cast<long>(offset), all.begin() + static_cast<long>(offset + count));
}

std::vector<PageProtection> DeviceMemory::protection() {
  if (layout_.commands == MemoryCommands::Scratchpad) return ScratchpadMemory(link_, layout_).protection();
  return std::vector<PageProtection>(layout_.pageCount(), PageProtection::Open);
}

std::string DeviceMemory::problemWith(const MemoryLayout& layout, size_t offset, size_t length) {
  if (!layout.writable()) return kEpromNotProgrammableText;
  if (offset > layout.size || length > layout.size - offset)
    return "The write of " + std::to_string(length) + " bytes at offset " + std::to_string(offset) +
           " goes past the end of the " + std::to_string(layout.size) + "-byte memory.";
  return {};
}

void DeviceMemory::write(size_t offset, const Bytes& data) {
  bytesWritten_ = 0;
  if (const std::string problem = problemWith(layout_, offset, data.size()); !problem.empty())
    throw RequestRefusedError(problem);
  if (data.empty()) return;
  link_.confirmOnBus();
  refuseProtectedPages(offset, data);
  const size_t row = layout_.rowSize;
  const size_t first = offset / row * row;
  const size_t end = (offset + data.size() + row - 1) / row * row;
  // Whole rows are compared: the bytes kept around the data were written too.
  if (readRange(first, end - first) != writeRows(first, end, offset, data))
    throw WriteNotTakenError("The device did not take the write: the memory reads back differently.");
}

void DeviceMemory::refuseProtectedPages(size_t offset, const Bytes& data) {
  const std::vector<PageProtection> pages = protection();
  const size_t first = offset / layout_.pageSize;
  const size_t last = (offset + data.size() - 1) / layout_.pageSize;
  bool eprom = false;
  for (size_t page = first; page <= last; ++page) {
    if (pages[page] == PageProtection::WriteProtected)
      throw RequestRefusedError("Page " + std::to_string(page) + " is write-protected: nothing was written.");
    eprom = eprom || pages[page] == PageProtection::EpromMode;
  }
  if (!eprom) return;
  // A page in EPROM mode ANDs what is copied with what it holds: a bit can only be cleared.
  const Bytes old = readRange(offset, data.size());
  for (size_t i = 0; i < data.size(); ++i) {
    const size_t page = (offset + i) / layout_.pageSize;
    if (pages[page] == PageProtection::EpromMode && (data[i] & ~old[i]) != 0)
      throw RequestRefusedError("Page " + std::to_string(page) +
                                " is in EPROM mode, where bits can only be cleared, and the write would set some: "
                                "nothing was written.");
  }
}

Bytes DeviceMemory::writeRows(size_t first, size_t end, size_t offset, const Bytes& data) {
  const size_t row = layout_.rowSize;
  Bytes written;
  for (size_t start = first; start < end; start += row) {
    link_.checkStop();
    const size_t from = std::max(start, offset);
    const size_t to = std::min(start + row, offset + data.size());
    // Only a row that is partly changed needs its old bytes.
    Bytes bytes = from == start && to == start + row ? Bytes(row) : readRowTwice(start);
    std::copy(data.begin() + static_cast<long>(from - offset), data.begin() + static_cast<long>(to - offset),
              bytes.begin() + static_cast<long>(from - start));
    try {
      writeRow(start, bytes);
    } catch (const DeviceAnswerError&) {
      // Noise on the scratchpad's answer: nothing was copied, so the row goes once more.
      writeRow(start, bytes);
    }
    bytesWritten_ += to - from;
    written.insert(written.end(), bytes.begin(), bytes.end());
  }
  return written;
}

// Read Memory has no CRC: the old bytes kept around a write are taken when two reads agree.
Bytes DeviceMemory::readRowTwice(size_t start) {
  const Bytes once = readRange(start, layout_.rowSize);
  if (readRange(start, layout_.rowSize) != once)
    throw DeviceAnswerError("The memory read differently twice at offset " + std::to_string(start) + ".");
  return once;
}

void DeviceMemory::writeRow(size_t start, const Bytes& bytes) {
  // A row goes whole; a stop asked meanwhile ends the write before the next one.
  struct StopsHeld {
    explicit StopsHeld(DeviceLink& link) : link(link) { link.holdStops(true); }
    ~StopsHeld() { link.holdStops(false); }
    DeviceLink& link;
  } held(link_);
  if (layout_.commands == MemoryCommands::Ds2430) Ds2430Memory(link_, layout_).writeAll(bytes);
  else ScratchpadMemory(link_, layout_).writeRow(static_cast<uint16_t>(start), bytes);
}
