#pragma once
// A memory device's data memory as one block, whatever its command set: read it whole,
// see its pages' protection, write any bytes of it. Read Memory has no CRC, and an
// absent device reads as all FF: a verification pass for the code comes first. A write
// is checked before anything goes on the wire (past the end, read-only, a protected
// page) and its rows read back afterwards.

#include "DeviceLink.h"
#include "MemoryLayout.h"

class DeviceMemory {
 public:
  // The layout must be FindMemoryLayout's for the link's family.
  DeviceMemory(DeviceLink& link, const MemoryLayout& layout) : link_(link), layout_(layout) {}

  const MemoryLayout& layout() const { return layout_; }

  // The whole data memory (DS2431: 128 bytes; its registers are not part of it).
  // DeviceStepFailed NotOnBus when the device is not there.
  Bytes read();
  std::vector<PageProtection> protection();

  // Writes `data` at `offset`. Rows only partly written are read first, twice alike, and
  // merged. A row whose scratchpad answer breaks is written once more. RequestRefusedError
  // past the end, for an EPROM, into a write-protected page (its protection bytes read
  // first), or setting a bit in a page in EPROM mode (its bytes read too);
  // WriteNotTakenError when the rows written read back different.
  void write(size_t offset, const Bytes& data);
  // How many of the bytes asked the last write() copied, whether it ended or failed.
  size_t bytesWritten() const { return bytesWritten_; }

  // The refusal of a write past the end, or empty: checked without the bus.
  static std::string problemWith(const MemoryLayout& layout, size_t offset, size_t length);

 private:
  Bytes readRange(size_t offset, size_t count);
  Bytes readRowTwice(size_t start);
  void refuseProtectedPages(size_t offset, const Bytes& data);
  // The rows from `first` as written: the old bytes of rows partly changed, merged.
  Bytes writeRows(size_t first, size_t end, size_t offset, const Bytes& data);
  void writeRow(size_t start, const Bytes& bytes);

  DeviceLink& link_;
  const MemoryLayout& layout_;
  size_t bytesWritten_ = 0;
};
