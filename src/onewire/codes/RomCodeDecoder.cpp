/*
 * Decodes the echoes of a ROM read exchange into a code and a verdict, parses code text with its
 * optional dots, formats codes in each form, and builds the sentences shown for a reading and its
 * slot timing. DecodeRomRead treats the last 64 echoes as read slots and the 8 before them as the
 * command's. The text helpers show a code only when the verdict says one was read.
 */
#include "RomCodeDecoder.h"

#include <cctype>

#include <algorithm>

#include "FamilyTable.h"
#include "HexText.h"
#include "OneWireCodec.h"
#include "OneWireCrc8.h"
#include "ReadSlotHold.h"

namespace {

constexpr size_t kReadSlots = 64;
constexpr size_t kCommandSlots = 8;

// A set sampled bit means the slot read high, that is, a 1.
bool sampled(char echo) { return static_cast<unsigned char>(echo) & kSampledBitMask; }

}  // namespace

bool RomReading::hasCode() const {
  return verdict == RomVerdict::CrcCorrect || verdict == RomVerdict::CrcWrong;
}

// The read slots are the last 64 echoes; each carries one bit of the code,
// least significant bit of the family byte first.
RomReading DecodeRomRead(const std::string& echoes) {
  RomReading reading;
  reading.receivedCount = static_cast<int>(echoes.size());
  // A short reply returns with only receivedCount set and no code decoded.
  if (reading.receivedCount < kRomExchangeBytes) return reading;

  const auto slots = echoes.end() - kReadSlots;
  // With all 64 slots high, nothing drove the line.
  if (std::all_of(slots, echoes.end(), sampled)) {
    reading.verdict = RomVerdict::NoDevice;
    return reading;
  }
  if (std::none_of(slots, echoes.end(), sampled)) {
    // All read slots are low. If any of the 8 command slots before them read high, the line can
    // rise, so several devices pulled the bits low together; otherwise the line is held low.
    const bool lineRose = std::any_of(slots - kCommandSlots, slots, sampled);
    reading.verdict = lineRose ? RomVerdict::SeveralDevices : RomVerdict::LineHeldLow;
    return reading;
  }
  // Slot i is bit i of the code, least significant bit of byte 0 first: slot 9 sets bit 1 of byte
  // 1.
  for (size_t bit = 0; bit < kReadSlots; ++bit)
    if (sampled(slots[bit])) reading.code[bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
  // The CRC covers the first 7 bytes and is compared with readCrc() for the verdict.
  reading.computedCrc = OneWireCrc8(reading.code.data(), 7);
  reading.verdict =
      reading.computedCrc == reading.readCrc() ? RomVerdict::CrcCorrect : RomVerdict::CrcWrong;
  return reading;
}

std::string RomCodeText(const RomCode& code) { return HexText(code.data(), code.size()); }

std::string BusPathText(const RomCode& code) {
  return HexText(code[0]) + "." + HexText(code.data() + 1, 6);
}

// A dot may stand after the family and before the CRC, as the 1-Wire file systems
// write them: 28.EE94F7271601, 28EE94F7271601, 28.EE94F7271601.8D, 28.EE94F72716018D,
// 28EE94F7271601.8D and 28EE94F72716018D.
std::optional<RomCode> RomCodeFromText(const std::string& text) {
  std::string digits;
  bool dotAfterFamily = false, dotBeforeCrc = false;
  for (const char c : text) {
    if (c != '.') {
      // A 17th digit or any character that is not hex rejects the text.
      if (!std::isxdigit(static_cast<unsigned char>(c)) || digits.size() == 16) return std::nullopt;
      digits.push_back(c);
    } else if (digits.size() == 2 && !dotAfterFamily) {
      dotAfterFamily = true;
    } else if (digits.size() == 14 && !dotBeforeCrc) {
      dotBeforeCrc = true;
    } else {
      // A dot anywhere else, or a second dot in the same place, rejects the text:
      // "2.8EE94F7271601" fails here.
      return std::nullopt;
    }
  }
  if (digits.size() != 14 && digits.size() != 16) return std::nullopt;
  // A dot before the CRC needs the CRC digits after it, so "28.EE94F7271601." with its 14 digits
  // is rejected.
  if (dotBeforeCrc && digits.size() != 16) return std::nullopt;
  RomCode code{};
  // Pairs of digits fill the bytes in text order, family first.
  for (size_t i = 0; i < digits.size() / 2; ++i)
    code[i] = static_cast<uint8_t>(std::stoi(digits.substr(2 * i, 2), nullptr, 16));
  // Without CRC digits the eighth byte is computed, so such a code always carries a correct CRC.
  if (digits.size() == 14) code[7] = OneWireCrc8(code.data(), 7);
  return code;
}

std::string RomCodeFormText(const RomCode& code, RomCodeForm form) {
  const std::string hex = RomCodeText(code);
  // Fixed offsets of 2 family digits, 12 id digits and 2 CRC digits rely on RomCodeText giving 16
  // digits.
  const std::string family = hex.substr(0, 2), id = hex.substr(2, 12), crc = hex.substr(14, 2);
  switch (form) {
    case RomCodeForm::FamilyDotId: return family + '.' + id;
    case RomCodeForm::FamilyId: return family + id;
    case RomCodeForm::FamilyDotIdDotCrc: return family + '.' + id + '.' + crc;
    case RomCodeForm::FamilyDotIdCrc: return family + '.' + id + crc;
    case RomCodeForm::FamilyIdDotCrc: return family + id + '.' + crc;
    case RomCodeForm::FamilyIdCrc: return hex;
  }
  // Reached only for a form value outside the enumerators.
  return hex;
}

std::string RomCodeText(const RomReading& reading) {
  // Empty text whenever the verdict holds no code, such as no device, line held low, several
  // devices or an incomplete read.
  return reading.hasCode() ? RomCodeText(reading.code) : std::string();
}

std::string BusPathText(const RomReading& reading) {
  return reading.hasCode() ? BusPathText(reading.code) : std::string();
}

bool RomCodeCrcCorrect(const RomCode& code) { return OneWireCrc8(code.data(), 7) == code[7]; }

std::string RomVerdictText(const RomReading& reading) {
  switch (reading.verdict) {
    case RomVerdict::NoDevice:
      return "No device answered: every read slot came back high. A device answers only after a "
             "reset: press Reset/Detect before each read.";
    case RomVerdict::LineHeldLow:
      return "The line is held low: every read slot came back low (a short circuit or no "
             "pull-up).";
    case RomVerdict::SeveralDevices:
      return "Several devices answered at once: every read slot came back low, but the "
             "command's own slots did not, so the line is not held low. List the devices with "
             "1-Wire → Devices (F3).";
    case RomVerdict::Incomplete:
      return "Incomplete read: " + std::to_string(reading.receivedCount) + " of " +
             std::to_string(kRomExchangeBytes) + " bytes came back.";
    case RomVerdict::CrcCorrect:
    case RomVerdict::CrcWrong:
      break;
  }
  // The family, a dash, the id and then the CRC apart, for example "ROM code 28-EE94F7271601, CRC
  // 8D correct.".
  std::string text = "ROM code " + HexText(reading.family()) + "-" +
                     HexText(reading.code.data() + 1, 6) + ", CRC " + HexText(reading.readCrc());
  text += reading.verdict == RomVerdict::CrcCorrect
              ? " correct. "
              : " wrong (computed " + HexText(reading.computedCrc) + "). ";
  std::string family = FamilyText(reading.family());
  family[0] = 'F';  // starts a sentence
  text += family + ".";
  // The line ANDs the bits of devices answering together: the commonest cause.
  if (reading.verdict == RomVerdict::CrcWrong)
    text += " Several devices answering at once also give a wrong CRC: list them with "
            "1-Wire → Devices (F3).";
  return text;
}

std::string RomReadTimingText(const std::string& echoes, bool afterPresence) {
  // Both sizes are clamped, so a reply shorter than the command's 8 slots gives an empty run, not
  // an underflow. With 70 echoes, 62 follow the command and the last 62 are taken as read slots.
  const size_t afterCommand = echoes.size() - std::min(kCommandSlots, echoes.size());
  const std::string readSlots = echoes.substr(echoes.size() - std::min(kReadSlots, afterCommand));
  // When ShortestHold finds a hold among the read slots, its tooltip is the answer.
  if (const auto hold = ShortestHold(readSlots)) return HoldTooltipText(*hold);
  // A full 64 echoes, each equal to kReadSlot, means every read slot came back as sent.
  const bool allOnes = readSlots.size() == kReadSlots &&
                       readSlots.find_first_not_of(kReadSlot) == std::string::npos;
  // After a presence pulse, read slots that are all ones mean a device answered but its 0s were
  // not sampled. Without a presence there is nothing to say.
  return allOnes && afterPresence ? UnsampledZerosText() : std::string();
}
