#include "Ds2480bAdapter.h"

#include <utility>

#include "ByteExchange.h"
#include "OneWireCodec.h"
#include "RomCodeBits.h"

namespace {

constexpr char kTimingByte = '\xC1';
constexpr char kDataMode = '\xE1';
constexpr char kCommandMode = '\xE3';
constexpr char kResetFlex = '\xC5';
constexpr char kAcceleratorOn = '\xB5';
constexpr char kAcceleratorOff = '\xA5';
constexpr char kEndPulse = '\xF1';
constexpr uint8_t kBitFlex = 0x85;     // a single bit at flexible speed
constexpr uint8_t kBitOne = 0x10;
constexpr uint8_t kBitArmsPullup = 0x02;
constexpr uint8_t kReadRateCommand = 0x0F;
constexpr int kAcceleratorBytes = 16;

// A parameter write: 0 ppp vvv 1, answered with bit 0 cleared.
char parameterWrite(uint8_t parameter, uint8_t code) {
  return static_cast<char>((parameter << 4) | ((code & 7) << 1) | 1);
}
constexpr uint8_t kSlewRate = 1;
constexpr uint8_t kStrongPullupDuration = 3;
constexpr uint8_t kWrite1Low = 4;
constexpr uint8_t kSampleOffset = 5;
constexpr uint8_t kPullupUntilEnded = 7;

bool isResetReply(uint8_t reply) { return (reply & 0xE0) == 0xC0; }

std::chrono::milliseconds deadlineFor(size_t written, size_t replies) {
  return ExchangeDeadline(written + replies, LineSpeed::Reset);
}

char untimedEcho(bool bit) { return bit ? kUntimedOneEcho : kUntimedZeroEcho; }

}  // namespace

std::string Ds2480bDataBytes(const std::string& bytes) {
  std::string data;
  for (const char byte : bytes) {
    data.push_back(byte);
    if (byte == kCommandMode) data.push_back(byte);
  }
  return data;
}

Ds2480bAdapter::Ds2480bAdapter(CommandPort& port, Ds2480bLine line, Notice notice)
    : port_(port), line_(line), notice_(std::move(notice)) {}

bool Ds2480bAdapter::setUp() {
  pullupArmed_ = pullupOn_ = false;
  port_.sendBreak();
  port_.discardInput();
  std::string expected;
  std::string bytes(1, kTimingByte);
  for (const auto& [parameter, code] : {std::pair{kSlewRate, line_.slewRateCode},
                                        std::pair{kWrite1Low, line_.write1LowCode},
                                        std::pair{kSampleOffset, line_.sampleOffsetCode},
                                        std::pair{kStrongPullupDuration, kPullupUntilEnded}}) {
    bytes.push_back(parameterWrite(parameter, code));
    expected.push_back(static_cast<char>(bytes.back() & 0xFE));
  }
  bytes.push_back(static_cast<char>(kReadRateCommand));
  expected.push_back('\x00');  // 9600 bit/s
  countRoundTrip();
  port_.write(bytes);
  std::string replies = port_.read(expected.size(), deadlineFor(bytes.size(), expected.size()));
  // A chip the break did not reset took the timing byte for a reset, and answered it.
  if (!replies.empty() && isResetReply(static_cast<uint8_t>(replies[0])))
    replies = replies.substr(1) + port_.read(1, deadlineFor(0, 1));
  lastReplies_ = replies;
  return replies == expected;
}

std::string Ds2480bAdapter::transact(const std::string& bytes, size_t replyCount) {
  countRoundTrip();
  port_.discardInput();
  port_.write(bytes);
  lastReplies_ = port_.read(replyCount, deadlineFor(bytes.size(), replyCount));
  if (lastReplies_.size() != replyCount) throw LostSync{};
  return lastReplies_;
}

// A lost sync that the set-up cannot mend is an adapter that does not answer.
template <typename Operation>
auto Ds2480bAdapter::withResync(Operation operation) -> decltype(operation()) {
  try {
    return operation();
  } catch (const LostSync&) {
  }
  if (!resyncSaid_ && notice_) notice_("The DS2480B lost its sync: set up again");
  resyncSaid_ = true;
  if (!setUp()) throw NoEchoError(1, 0);
  try {
    return operation();
  } catch (const LostSync&) {
    throw NoEchoError(1, 0);
  }
}

ResetOutcome Ds2480bAdapter::reset() {
  try {
    return withResync([&] { return verdict(transact(std::string(1, kResetFlex), 1)[0]); });
  } catch (const NoEchoError&) {
    return ResetOutcome::NoEcho;
  }
}

ResetOutcome Ds2480bAdapter::verdict(char reply) const {
  const auto byte = static_cast<uint8_t>(reply);
  if (!isResetReply(byte)) throw LostSync{};
  switch (byte & 0x03) {
    case 0: return ResetOutcome::LineHeldLow;
    case 3: return ResetOutcome::NoPresence;
    default: return ResetOutcome::Presence;  // 2: a device in alarm answered too
  }
}

SlotBits Ds2480bAdapter::exchangeSlots(const std::string& slotBytes) {
  lastEchoes_.clear();
  pullupOn_ = std::exchange(pullupArmed_, false);
  if (slotBytes.empty()) return {};
  const Block slots = block(slotBytes);
  return withResync([&] { return takeBlock(slots, transact(slots.bytes, slots.replyCount())); });
}

// The chip answers the reset, then the block; the block is sent whatever the verdict.
ResetOutcome Ds2480bAdapter::resetAndExchange(const std::string& slotBytes) {
  lastEchoes_.clear();
  pullupArmed_ = pullupOn_ = false;
  const Block slots = block(slotBytes);
  try {
    return withResync([&] {
      const std::string replies = transact(kResetFlex + slots.bytes, 1 + slots.replyCount());
      const ResetOutcome outcome = verdict(replies[0]);
      if (outcome == ResetOutcome::Presence) takeBlock(slots, replies.substr(1));
      return outcome;
    });
  } catch (const NoEchoError&) {
    return ResetOutcome::NoEcho;
  }
}

// Read slots are written 1s; the line's level in each is the bit read. An armed pull-up
// takes the last bit as a single bit of its own.
Ds2480bAdapter::Block Ds2480bAdapter::block(const std::string& slotBytes) const {
  Block block;
  for (const char slot : slotBytes) block.written.push_back(slot != kWriteZeroSlot);
  const size_t count = block.written.size();
  const size_t singles = pullupOn_ && count > 0 ? 1 + (count - 1) % 8 : count % 8;
  block.dataBytes = (count - singles) / 8;
  std::string data;
  for (size_t byte = 0; byte < block.dataBytes; ++byte) {
    uint8_t value = 0;
    for (int bit = 0; bit < 8; ++bit)
      if (block.written[byte * 8 + bit]) value |= static_cast<uint8_t>(1u << bit);
    data.push_back(static_cast<char>(value));
  }
  for (size_t i = block.dataBytes * 8; i < count; ++i) {
    uint8_t command = kBitFlex | (block.written[i] ? kBitOne : 0);
    if (pullupOn_ && i + 1 == count) command |= kBitArmsPullup;
    block.commands.push_back(static_cast<char>(command));
  }
  if (block.dataBytes > 0) block.bytes = kDataMode + Ds2480bDataBytes(data) + kCommandMode;
  block.bytes += block.commands;
  return block;
}

SlotBits Ds2480bAdapter::takeBlock(const Block& block, const std::string& replies) {
  SlotBits bits;
  for (size_t byte = 0; byte < block.dataBytes; ++byte)
    for (int bit = 0; bit < 8; ++bit) bits.push_back((static_cast<uint8_t>(replies[byte]) >> bit) & 1);
  for (size_t i = 0; i < block.commands.size(); ++i) {
    const auto command = static_cast<uint8_t>(block.commands[i]);
    const auto reply = static_cast<uint8_t>(replies[block.dataBytes + i]);
    const uint8_t level = reply & 0x03;
    if ((reply & 0xFC) != (command & 0xFC) || level == 1 || level == 2) throw LostSync{};
    bits.push_back(level == 3);
  }
  // The chip drives a written 0 itself: a 1 read there is not the line.
  for (size_t i = 0; i < block.written.size(); ++i)
    if (!block.written[i] && bits[i]) throw LostSync{};
  lastEchoes_.clear();
  for (const bool bit : bits) lastEchoes_.push_back(untimedEcho(bit));
  return bits;
}

ResetOutcome Ds2480bAdapter::searchPass(uint8_t command, const RomCode& directions) {
  lastEchoes_.clear();
  pullupArmed_ = pullupOn_ = false;
  try {
    return withResync([&] { return searchOnce(command, directions); });
  } catch (const NoEchoError&) {
    return ResetOutcome::NoEcho;
  }
}

// The accelerator's 16 bytes hold two bits a ROM bit, least significant first: the
// discrepancy flag (sent 0) and the direction. The reply holds whether the devices
// disagreed there and the bit taken.
ResetOutcome Ds2480bAdapter::searchOnce(uint8_t command, const RomCode& directions) {
  std::string request(kAcceleratorBytes, '\0');
  for (int bitNumber = 1; bitNumber <= kRomBits; ++bitNumber)
    if (RomCodeBit(directions, bitNumber))
      request[(bitNumber - 1) / 4] = static_cast<char>(request[(bitNumber - 1) / 4] | (2 << ((bitNumber - 1) % 4 * 2)));
  const std::string bytes = kResetFlex + (kDataMode + Ds2480bDataBytes(std::string(1, static_cast<char>(command))) +
                            kCommandMode + kAcceleratorOn + kDataMode + Ds2480bDataBytes(request) +
                            kCommandMode + kAcceleratorOff);
  const std::string replies = transact(bytes, 2 + kAcceleratorBytes);
  const ResetOutcome outcome = verdict(replies[0]);
  if (outcome != ResetOutcome::Presence) return outcome;
  if (static_cast<uint8_t>(replies[1]) != command) throw LostSync{};

  std::string echoes;
  for (const char slot : SlotBytes(command)) echoes.push_back(untimedEcho(slot != kWriteZeroSlot));
  for (int bitNumber = 1; bitNumber <= kRomBits; ++bitNumber) {
    const int shift = (bitNumber - 1) % 4 * 2;
    const auto reply = static_cast<uint8_t>(replies[2 + (bitNumber - 1) / 4]);
    const bool disagreed = (reply >> shift) & 1;
    const bool taken = (reply >> (shift + 1)) & 1;
    bool bit = taken;
    bool complement = !taken;
    if (disagreed) {
      // Both read 1 (nobody answered) takes 1 too: told apart where 0 was asked.
      const bool nobody = taken && !RomCodeBit(directions, bitNumber);
      bit = complement = nobody;
    }
    echoes += std::string{untimedEcho(bit), untimedEcho(complement), untimedEcho(taken)};
  }
  lastEchoes_ = echoes;
  return outcome;
}

bool Ds2480bAdapter::armStrongPullup(std::chrono::microseconds) {
  // The duration is set to "until ended": the caller's wait says how long.
  pullupArmed_ = true;
  return true;
}

void Ds2480bAdapter::endStrongPullup() {
  pullupArmed_ = false;
  if (!std::exchange(pullupOn_, false)) return;
  try {
    const auto reply = static_cast<uint8_t>(transact(std::string(1, kEndPulse), 1)[0]);
    if ((reply & 0xE0) == 0xE0) return;
  } catch (const LostSync&) {
  }
  // A break ends the pulse too; a chip that does not answer it fails the next step.
  setUp();
}
