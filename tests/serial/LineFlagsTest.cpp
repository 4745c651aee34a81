// The terminal flags a line configuration comes out as, by termios(3):
// CSIZE holds CS5..CS8; PARENB turns parity on, PARODD makes it odd, and with
// CMSPAR it sticks at 1 (PARODD, mark) or 0 (space); CSTOPB gives two stop
// bits (1.5 with five data bits); CRTSCTS is RTS/CTS flow; IXON is XON/XOFF
// on output, IXOFF on input; CBAUD holds a B-constant or BOTHER with the rate
// in c_ospeed.

#include <gtest/gtest.h>

// Not <termios.h>: the kernel's own termios2.
#include <asm/termbits.h>

#include "LinuxTermios2.h"

namespace {

struct FlagsCase {
  const char* name;
  LineConfig config;
  tcflag_t size;
  tcflag_t parity;  // PARENB, PARODD, CMSPAR
  bool twoStopBits;
  bool rtsCts;
  tcflag_t xonXoff;  // IXON, IXOFF
  tcflag_t rateCode;
  speed_t speed;
};

void PrintTo(const FlagsCase& c, std::ostream* out) { *out << c.name; }

class LineFlags : public ::testing::TestWithParam<FlagsCase> {};

// Settings a terminal may have had before: every flag the configuration decides is set the wrong way.
termios2 usedTerminal() {
  termios2 t{};
  t.c_cflag = CS8 | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | B38400 | HUPCL;
  t.c_iflag = IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR | ISTRIP | INPCK | BRKINT;
  t.c_oflag = OPOST | ONLCR;
  t.c_lflag = ICANON | ECHO | ECHOE | ISIG | IEXTEN;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 5;
  return t;
}

TEST_P(LineFlags, ComeOutAsTheTermiosDocumentationHasThem) {
  const FlagsCase& c = GetParam();
  termios2 t = usedTerminal();
  setLineFlags(t, c.config);

  EXPECT_EQ(t.c_cflag & CSIZE, c.size);
  EXPECT_EQ(t.c_cflag & (PARENB | PARODD | CMSPAR), c.parity);
  EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.twoStopBits);
  EXPECT_EQ((t.c_cflag & CRTSCTS) != 0, c.rtsCts);
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF | IXANY), c.xonXoff);
  EXPECT_EQ(t.c_cflag & CBAUD, c.rateCode);
  EXPECT_EQ(t.c_ospeed, c.speed);
  EXPECT_EQ(t.c_cflag & CIBAUD, 0u);  // input at the output rate
  EXPECT_EQ(t.c_cflag & (CREAD | CLOCAL), tcflag_t(CREAD | CLOCAL));
  EXPECT_TRUE(t.c_cflag & HUPCL);  // not the configuration's to decide

  // Raw: bytes pass unchanged and reads return at once.
  EXPECT_EQ(t.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP | INPCK | BRKINT), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ECHOE | ISIG | IEXTEN), 0u);
  EXPECT_EQ(t.c_cc[VMIN], 0);
  EXPECT_EQ(t.c_cc[VTIME], 0);
  EXPECT_EQ(t.c_cc[VSTART], 0x11);
  EXPECT_EQ(t.c_cc[VSTOP], 0x13);
}

LineConfig frame(TDataBits bits, TParityBits parity, TStopBits stop, int rate = 9600) {
  LineConfig config;
  config.dataBits = bits;
  config.parity = parity;
  config.stopBits = stop;
  config.bitsPerSecond = rate;
  return config;
}

LineConfig flow(bool rtsCts, bool xonXoffIn, bool xonXoffOut) {
  LineConfig config;
  config.rtsCtsHandshake = rtsCts;
  config.xonXoffIn = xonXoffIn;
  config.xonXoffOut = xonXoffOut;
  return config;
}

using B = TDataBits;
using P = TParityBits;
using S = TStopBits;

INSTANTIATE_TEST_SUITE_P(
    Configurations, LineFlags,
    ::testing::Values(
        FlagsCase{"EightNoneOne", frame(B::dbEight, P::prNone, S::sbOneStopBit), CS8, 0, false,
                  false, 0, B9600, 9600},
        FlagsCase{"SevenOddTwo", frame(B::dbSeven, P::prOdd, S::sbTwoStopBits), CS7,
                  PARENB | PARODD, true, false, 0, B9600, 9600},
        FlagsCase{"SevenEvenOne", frame(B::dbSeven, P::prEven, S::sbOneStopBit), CS7, PARENB,
                  false, false, 0, B9600, 9600},
        FlagsCase{"FiveMarkOneAndAHalf", frame(B::dbFive, P::prMark, S::sbOne5StopBits), CS5,
                  PARENB | PARODD | CMSPAR, true, false, 0, B9600, 9600},
        FlagsCase{"SixSpaceOne", frame(B::dbSix, P::prSpace, S::sbOneStopBit), CS6,
                  PARENB | CMSPAR, false, false, 0, B9600, 9600},
        FlagsCase{"Hardware", flow(true, false, false), CS8, 0, false, true, 0, B9600, 9600},
        FlagsCase{"Software", flow(false, true, true), CS8, 0, false, false, IXON | IXOFF, B9600,
                  9600},
        FlagsCase{"XonXoffInOnly", flow(false, true, false), CS8, 0, false, false, IXOFF, B9600,
                  9600},
        FlagsCase{"XonXoffOutOnly", flow(false, false, true), CS8, 0, false, false, IXON, B9600,
                  9600},
        FlagsCase{"Rate115200", frame(B::dbEight, P::prNone, S::sbOneStopBit, 115200), CS8, 0,
                  false, false, 0, B115200, 115200},
        FlagsCase{"Rate110", frame(B::dbEight, P::prNone, S::sbOneStopBit, 110), CS8, 0, false,
                  false, 0, B110, 110},
        FlagsCase{"Rate14400HasNoConstant", frame(B::dbEight, P::prNone, S::sbOneStopBit, 14400),
                  CS8, 0, false, false, 0, BOTHER, 14400},
        FlagsCase{"Rate256000HasNoConstant", frame(B::dbEight, P::prNone, S::sbOneStopBit, 256000),
                  CS8, 0, false, false, 0, BOTHER, 256000}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
