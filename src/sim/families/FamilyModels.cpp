// Which simulated model answers a family's function commands.

#include "AddOnlyMemoryModel.h"
#include "Ds2406Model.h"
#include "Ds2408Model.h"
#include "Ds2413Model.h"
#include "Ds2423Model.h"
#include "Ds2430Model.h"
#include "Ds2438Model.h"
#include "Ds2450Model.h"
#include "ScratchpadMemoryModel.h"

std::unique_ptr<FunctionDevice> MakeFamilyModel(uint8_t family, const FamilySettings& settings) {
  switch (family) {
    case 0x3A:
    case 0x85: return std::make_unique<Ds2413Model>(settings);
    case 0x29: return std::make_unique<Ds2408Model>(settings);
    case 0x12: return std::make_unique<Ds2406Model>(settings);
    case 0x1D: return std::make_unique<Ds2423Model>(settings);
    case 0x26: return std::make_unique<Ds2438Model>(settings);
    case 0x20: return std::make_unique<Ds2450Model>(settings);
    case 0x14: return std::make_unique<Ds2430Model>(settings);
    default: break;
  }
  if (const ScratchpadMemoryKind* kind = FindScratchpadMemoryKind(family))
    return std::make_unique<ScratchpadMemoryModel>(*kind, settings);
  size_t size = 0;
  bool crc16 = false;
  if (FindAddOnlyMemory(family, &size, &crc16)) return std::make_unique<AddOnlyMemoryModel>(size, crc16, settings);
  return nullptr;
}
