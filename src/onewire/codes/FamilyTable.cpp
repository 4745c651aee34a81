/*
 * Maps the first byte of a ROM code to a list of parts and a function, using a fixed table kept in
 * ascending code order and searched by halves. FamilyName and FamilyText are built on that one
 * lookup and fall back to "unknown" for a byte the table lacks.
 */
#include "FamilyTable.h"

#include <algorithm>
#include <iterator>

#include "HexText.h"

namespace {

// Rows must stay in strictly ascending code order. The static_assert below fails the build
// otherwise, because the lower_bound lookup would miss rows in a table out of order.
constexpr FamilyEntry kFamilies[] = {
    {0x01, "DS2401, DS1990A", "silicon serial number"},
    {0x02, "DS1991", "multikey iButton with secure memory"},
    {0x04, "DS2404, DS1994", "4 kbit memory with real-time clock"},
    {0x05, "DS2405", "addressable switch"},
    {0x06, "DS1993", "4 kbit memory iButton"},
    {0x08, "DS1992", "1 kbit memory iButton"},
    {0x09, "DS2502, DS1982", "1 kbit add-only memory"},
    {0x0A, "DS1995", "16 kbit memory iButton"},
    {0x0B, "DS2505, DS1985", "16 kbit add-only memory"},
    {0x0C, "DS1996", "64 kbit memory iButton"},
    {0x0F, "DS2506, DS1986", "64 kbit add-only memory"},
    {0x10, "DS18S20, DS1920", "high-precision thermometer"},
    {0x11, "DS2501", "512-bit add-only memory"},
    {0x12, "DS2406, DS2407", "dual addressable switch with 1 kbit memory"},
    {0x14, "DS2430A, DS1971", "256-bit EEPROM"},
    {0x16, "DS1954, DS1957", "cryptographic iButton"},
    {0x18, "DS1963S", "4 kbit monetary iButton with SHA-1"},
    {0x1A, "DS1963L", "4 kbit monetary iButton"},
    {0x1B, "DS2436", "battery identification and monitor"},
    {0x1C, "DS28E04-100", "4 kbit EEPROM with two I/O ports"},
    {0x1D, "DS2423", "4 kbit RAM with counters"},
    {0x1E, "DS2437", "smart battery monitor"},
    {0x1F, "DS2409", "1-Wire coupler"},
    {0x20, "DS2450", "quad A/D converter"},
    {0x21, "DS1921", "temperature logger iButton"},
    {0x22, "DS1822", "econo thermometer"},
    {0x23, "DS2433, DS1973", "4 kbit EEPROM"},
    {0x24, "DS2415, DS1904", "real-time clock"},
    {0x26, "DS2438", "smart battery monitor"},
    {0x27, "DS2417", "real-time clock with interrupt"},
    {0x28, "DS18B20", "programmable-resolution thermometer"},
    {0x29, "DS2408", "8-channel addressable switch"},
    {0x2C, "DS2890", "digital potentiometer"},
    {0x2D, "DS2431, DS1972", "1 kbit EEPROM"},
    {0x2E, "DS2770", "battery monitor and charge controller"},
    {0x30, "DS2760, DS2761, DS2762", "battery monitor"},
    {0x31, "DS2720", "lithium-ion battery protector"},
    {0x32, "DS2780", "battery fuel gauge"},
    {0x33, "DS2432, DS1961S", "1 kbit EEPROM with SHA-1"},
    {0x34, "DS2703", "SHA-1 battery authenticator"},
    {0x35, "DS2755", "battery fuel gauge"},
    {0x36, "DS2740", "coulomb counter"},
    {0x37, "DS1977", "32 kbit password-protected EEPROM iButton"},
    {0x3A, "DS2413", "dual-channel addressable switch"},
    {0x3B, "DS1825, MAX31826, MAX31850", "thermometer or thermocouple converter with address pins"},
    {0x3D, "DS2781", "battery fuel gauge"},
    {0x41, "DS1922, DS1923", "temperature and humidity logger iButton"},
    {0x42, "DS28EA00", "thermometer with sequence detect and I/O ports"},
    {0x43, "DS28EC20", "20 kbit EEPROM"},
    {0x44, "DS28E10", "SHA-1 authenticator"},
    {0x51, "DS2751", "battery fuel gauge"},
    {0x85, "DS2413 clone", "dual-channel addressable switch"},
    {0x89, "DS2502-UNW, DS1982U", "1 kbit add-only memory"},
    {0x91, "DS2501-UNW, DS1981U", "512-bit add-only memory"},
};

// FindFamily searches by halves: every code once, in ascending order.
static_assert(std::adjacent_find(std::begin(kFamilies), std::end(kFamilies),
                                 [](const FamilyEntry& a, const FamilyEntry& b) {
                                   // The comparison is >= rather than >, so a repeated code fails
                                   // the assert just as a descending pair does. adjacent_find
                                   // returning end means every neighbouring pair rose.
                                   return a.code >= b.code;
                                 }) == std::end(kFamilies));

}  // namespace

const FamilyEntry* FindFamily(uint8_t code) {
  // lower_bound gives the first row whose code is not below the byte. For 0x07 it lands on the
  // 0x08 row, which the equality test then rejects.
  const auto entry = std::lower_bound(std::begin(kFamilies), std::end(kFamilies), code,
                                      [](const FamilyEntry& e, uint8_t c) { return e.code < c; });
  // The end test comes first: a byte above the last row yields end, which must not be
  // dereferenced.
  return entry != std::end(kFamilies) && entry->code == code ? entry : nullptr;
}

std::string FamilyName(uint8_t code) {
  const FamilyEntry* entry = FindFamily(code);
  // Parts and function are joined by one space. An unknown byte gives the lower-case word, which
  // FamilyText then appends after the hex.
  return entry ? std::string(entry->parts) + " " + entry->function : std::string("unknown");
}

// The byte goes through HexText, so it always shows as two upper-case digits: 0x0A gives "family
// 0A: ...".
std::string FamilyText(uint8_t code) { return "family " + HexText(code) + ": " + FamilyName(code); }
