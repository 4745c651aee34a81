#pragma once
// A memory device's data memory as one block, whatever its command set: read it whole,
// see its pages' protection, write any bytes of it. A write is checked before anything
// goes on the wire (past the end, read-only, a protected page) and read back afterwards.

#include "DeviceLink.h"
#include "MemoryLayout.h"

class DeviceMemory {
 public:
  // The layout must be FindMemoryLayout's for the link's family.
  DeviceMemory(DeviceLink& link, const MemoryLayout& layout) : link_(link), layout_(layout) {}

  const MemoryLayout& layout() const { return layout_; }

  // The whole data memory (DS2431: 128 bytes; its registers are not part of it).
  Bytes read();
  std::vector<PageProtection> protection();

  // Writes `data` at `offset`. Rows only partly written are read first and merged.
  // RequestRefusedError past the end, for an EPROM, into a write-protected page (its
  // protection bytes read first), or setting a bit in a page in EPROM mode (its bytes
  // read too); WriteNotTakenError when the read-back differs.
  void write(size_t offset, const Bytes& data);

  // The refusal of a write past the end, or empty: checked without the bus.
  static std::string problemWith(const MemoryLayout& layout, size_t offset, size_t length);

 private:
  Bytes readRange(size_t offset, size_t count);
  void refuseProtectedPages(size_t offset, const Bytes& data);
  void writeRows(size_t offset, const Bytes& data);

  DeviceLink& link_;
  const MemoryLayout& layout_;
};
